#pragma once
// A headless Dear ImGui for page tests: a context with no renderer, the
// launcher's look and fallback fonts, frames driven by the test, widgets
// found by label in the last frame and clicked with mouse events, and the
// text the frame drew read back from its draw lists.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"

struct ImGuiContext;
struct Ui;

class UiHarness {
 public:
  // An item that has an id and so can be clicked: buttons, checkboxes...
  struct Widget {
    ImGuiID id = 0;
    std::string label;  // as given to the library, "##" suffix included
    ImVec2 min, max;
    bool disabled = false;
    bool checkable = false;
    bool checked = false;
  };

  // Glyphs drawn on one line in one colour and size, spaces restored.
  struct TextRun {
    std::string text;
    ImVec4 color;
    float size = 0.0f;  // pixel height of the font as drawn
    ImVec2 pos;         // pen position of the first glyph
    float right = 0.0f; // right edge of the last glyph
  };

  explicit UiHarness(ImVec2 display_size = ImVec2(880.0f, 680.0f));
  ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  // The font titles and primary buttons use, as start-up would set it.
  ImFont* bold_font() const { return bold_font_; }

  // One frame: NewFrame, `draw`, Render; then the widgets and the texts of
  // that frame replace those of the previous one.
  void Frame(const std::function<void()>& draw);
  void Frame(Ui& ui);  // DrawUi

  const std::vector<Widget>& widgets() const { return widgets_; }
  // The first widget whose visible label (the part before "##") is `label`,
  // or whose whole label is (a field known by its "##id").
  const Widget* Find(std::string_view label) const;

  // Moves the mouse onto the widget, presses and releases the left button:
  // three frames, the click registering in the last. False (and no frames)
  // when the last frame has no such widget.
  bool Click(std::string_view label, const std::function<void()>& draw);
  bool Click(std::string_view label, Ui& ui);

  // Presses and releases a key of the keyboard or of the pad, a frame each,
  // as a person does: the press acts in the first frame. Returns the visible
  // label of the item the press activated (Return, Space, pad A), empty when
  // it activated none.
  std::string Press(ImGuiKey key, const std::function<void()>& draw);
  std::string Press(ImGuiKey key, Ui& ui);
  // Presses `move` until the widget labelled `label` has the focus, at most
  // `tries` times; false when it never does.
  bool MoveFocusTo(std::string_view label, ImGuiKey move, Ui& ui, int tries = 12);
  // The visible label of the widget with the keyboard and pad focus in the
  // last frame; empty when none has it.
  std::string FocusedLabel() const;
  // The visible label of the last frame's widget `id` (a field's "##id" when
  // it has nothing else); "#" and the id when the frame has no such widget.
  std::string LabelOf(ImGuiID id) const;

  const std::vector<TextRun>& texts() const { return texts_; }
  // Every run of the last frame, one per line, in drawing order.
  std::string AllText() const;
  // Whether the last frame drew `text`, a wrapped paragraph included: runs
  // are joined by a space and blanks compared collapsed.
  bool Shows(std::string_view text) const;
  // The colour `text` was drawn in, when it was drawn.
  std::optional<ImVec4> ColorOf(std::string_view text) const;
  // The colours of the last frame's vertices inside the widget's rectangle
  // (its fill, its edge, its label), as drawn: transparency applied.
  std::vector<ImVec4> ColorsIn(const Widget& widget) const;

  // Hooks from the library, called while a frame is built.
  void OnItemAdd(ImGuiID id, const ImVec2& min, const ImVec2& max, bool disabled);
  void OnItemInfo(ImGuiID id, const char* label, int status_flags);

 private:
  void ReadTexts();
  void CompleteTextureRequests();

  ImGuiContext* context_ = nullptr;
  ImFont* bold_font_ = nullptr;
  std::vector<Widget> building_;
  std::vector<Widget> widgets_;
  std::vector<TextRun> texts_;
};

// Blanks collapsed to single spaces and trimmed: wrapping and layout decide
// where lines break, not the text.
std::string CollapseBlanks(std::string_view text);

// Equal as drawn: the draw lists keep colours in bytes.
bool SameColor(const ImVec4& a, const ImVec4& b);
