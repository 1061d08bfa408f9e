#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/text.h"
#include "imgui_internal.h"
#include "ui/ui.h"

namespace {

constexpr ImVec4 kAccentHovered{1.00f, 0.56f, 0.25f, 1.00f};
constexpr ImVec4 kAccentActive{0.82f, 0.38f, 0.08f, 1.00f};
// A primary button's label, in font sizes.
constexpr float kPrimaryScale = 1.15f;
// Extra room between the lines of a paragraph, in font sizes.
constexpr float kParagraphLineGap = 0.22f;

void Unformatted(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

// Every wrapped text goes through here: the lines break the French way.
void WrappedUnformatted(std::string_view text) { Unformatted(FrenchSpacing(text)); }

// The frame in which a text field last had the focus.
int g_text_field_frame = -1;

// The status line last drawn: a new one is scrolled into view once.
std::string g_status_shown;

// The actions the keyboard and pad can reach, in the order they were drawn:
// this frame's, and the last one's.
struct Action {
  ImGuiID id = 0;
  ImGuiWindow* window = nullptr;
  ImRect rect;  // where it was drawn, on screen
};
std::vector<Action> g_actions;
std::vector<Action> g_last_actions;
int g_actions_frame = -1;

// The lists follow the frames, whatever is drawn in them: this frame's
// starts empty, and last frame's is the one just ended.
void FollowActionFrames() {
  const int frame = ImGui::GetFrameCount();
  if (frame == g_actions_frame) return;
  if (frame == g_actions_frame + 1) {
    g_last_actions.swap(g_actions);
  } else {
    g_last_actions.clear();  // frames went by without a page
  }
  g_actions.clear();
  g_actions_frame = frame;
}

const Action* DrawnThisFrame(ImGuiID id) {
  for (const Action& a : g_actions) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

// Without this the library keeps the focus on an id nothing draws any more:
// Tab and the arrows then go nowhere. Only an action drawn last frame counts
// as gone; an item focused by its own page (the chooser's) is left alone.
void RefocusVanishedAction(Ui& ui) {
  FollowActionFrames();
  ImGuiContext& g = *GImGui;
  if (g.NavId == 0 || g.NavIdIsAlive || g.NavLayer != ImGuiNavLayer_Main || g.NavWindow == nullptr) return;
  if (g.NavWindow->RootWindow != ImGui::GetCurrentWindow()->RootWindow) return;
  auto it = std::find_if(g_last_actions.begin(), g_last_actions.end(),
                         [&](const Action& a) { return a.id == g.NavId; });
  if (it == g_last_actions.end() || DrawnThisFrame(g.NavId)) return;
  for (++it; it != g_last_actions.end(); ++it) {
    if (const Action* next = DrawnThisFrame(it->id)) {
      ImGui::SetFocusID(next->id, next->window);
      // Below the window's edge, the next Return would press what is not seen.
      ImGui::ScrollToRect(next->window, next->rect, ImGuiScrollFlags_KeepVisibleEdgeY);
      return;
    }
  }
  ui.focus_pending = true;  // the page's first, as when it opened, from the next frame
}

void GiveFocusToFirstAction(Ui& ui) {
  ui.focus_pending = false;
  ImGuiContext& g = *GImGui;
  const ImGuiID target = ui.focus_target != 0 ? ui.focus_target : g.NavInitResult.ID;
  // Applied now rather than by the library on the next frame, so that the
  // first key pressed on the page already acts on it.
  g.NavInitRequest = false;
  g.NavInitResult.ID = 0;
  if (target == 0) return;
  ImGui::SetFocusID(target, ImGui::GetCurrentWindow());
  // The focused item shows its frame at once: a page opened by a key press or
  // the pad must say where the next Return will land.
  ImGui::SetNavCursorVisible(true);
}

}  // namespace

void PageTitle(const Ui& ui, std::string_view title) {
  ImGui::PushFont(ui.bold_font, ui.font_size * 1.6f);
  ImGui::PushTextWrapPos(0.0f);
  WrappedUnformatted(title);
  ImGui::PopTextWrapPos();
  ImGui::PopFont();
  ImGui::Spacing();
}

void Paragraph(std::string_view original) {
  // Line by line, so that the gap between lines can be set: the library
  // draws a wrapped text at the font's own line height.
  const std::string spaced = FrenchSpacing(original);
  const std::string_view text = spaced;
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  const float width = std::max(ImGui::GetContentRegionAvail().x, size);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                      ImVec2(ImGui::GetStyle().ItemSpacing.x, kParagraphLineGap * size));
  const char* line = text.data();
  const char* const end = text.data() + text.size();
  do {
    const char* line_end = font->CalcWordWrapPosition(size, line, end, width);
    if (line_end == line) line_end = std::min(end, line + 1);  // a glyph wider than the window
    const char* newline = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(line_end - line)));
    if (newline) line_end = newline;
    ImGui::TextUnformatted(line, line_end);
    line = line_end;
    while (line < end && (*line == ' ' || *line == '\n')) {
      const bool was_newline = *line == '\n';
      ++line;
      if (was_newline) break;
    }
  } while (line < end);
  ImGui::PopStyleVar();
}

void ColoredParagraph(const ImVec4& color, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  Paragraph(text);
  ImGui::PopStyleColor();
}

void ColoredText(const ImVec4& color, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::PushTextWrapPos(0.0f);
  WrappedUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

bool PrimaryButton(Ui& ui, const char* label, float width, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  // Disabled, it loses its colour: a faded orange still reads as pressable.
  ImGui::PushStyleColor(ImGuiCol_Button, enabled ? kAccent : kDisabledButton);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, enabled ? kAccentHovered : kDisabledButton);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, enabled ? kAccentActive : kDisabledButton);
  ImGui::PushFont(ui.bold_font, ui.font_size * kPrimaryScale);
  // A label wider than the window would be cut: the button then takes the
  // whole width and the library trims the label with an ellipsis.
  const float avail = ImGui::GetContentRegionAvail().x;
  const float fitted = ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
  if (std::max(width, fitted) > avail) width = avail;
  const bool clicked = ImGui::Button(label, ImVec2(width, 2.2f * ImGui::GetFontSize()));
  NoteAction();
  ImGui::PopFont();
  ImGui::PopStyleColor(3);
  ImGui::EndDisabled();
  if (enabled && ui.focus_pending && ui.focus_target == 0) {
    ui.focus_target = ImGui::GetItemID();
    ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
  }
  return clicked;
}

bool SecondaryButton(const char* label) {
  const bool clicked = ImGui::Button(label, ImVec2(0.0f, 2.5f * ImGui::GetFontSize()));
  NoteAction();
  return clicked;
}

bool PlainButton(const char* label) {
  const bool clicked = ImGui::Button(label);
  NoteAction();
  return clicked;
}

namespace {

// The library's small button has no vertical padding at all, which cuts the
// descenders of some faces ("Changer…").
ImVec2 SmallButtonPadding() {
  return ImVec2(0.5f * ImGui::GetStyle().FramePadding.x, 0.15f * ImGui::GetFontSize());
}

}  // namespace

void AlignTextToSmallButton() {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, SmallButtonPadding());
  ImGui::AlignTextToFramePadding();
  ImGui::PopStyleVar();
}

bool SmallButton(const char* label) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, SmallButtonPadding());
  const bool clicked = ImGui::Button(label);
  NoteAction();
  ImGui::PopStyleVar();
  return clicked;
}

void SameLineIfFits(const char* next_label) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float next = ImGui::CalcTextSize(next_label, nullptr, true).x + 2.0f * style.FramePadding.x;
  const float right = ImGui::GetItemRectMax().x + style.ItemSpacing.x + next;
  if (right <= ImGui::GetCurrentWindow()->WorkRect.Max.x) ImGui::SameLine();
}

void SameLineIfFitsPrimary(const Ui& ui, const char* next_label) {
  ImGui::PushFont(ui.bold_font, ui.font_size * kPrimaryScale);
  SameLineIfFits(next_label);
  ImGui::PopFont();
}

bool Checkbox(const char* label, bool* value) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  ImGuiContext& g = *GImGui;
  const ImGuiStyle& style = g.Style;
  const ImGuiID id = window->GetID(label);
  const float box = ImGui::GetFrameHeight();
  const float text_x = box + style.ItemInnerSpacing.x;
  const float wrap_width = std::max(ImGui::GetContentRegionAvail().x - text_x, 4.0f * g.FontSize);
  const std::string text = FrenchSpacing(std::string_view(label, ImGui::FindRenderedTextEnd(label)));
  const ImVec2 text_size = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false, wrap_width);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + text_x + text_size.x,
                              pos.y + std::max(box, text_size.y + 2.0f * style.FramePadding.y)));
  ImGui::ItemSize(bb, style.FramePadding.y);
  const bool shown = ImGui::ItemAdd(bb, id);
  NoteAction();
  if (!shown) return false;

  bool hovered = false;
  bool held = false;
  const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  if (pressed) {
    *value = !*value;
    ImGui::MarkItemEdited(id);
  }
  const ImRect check(pos, ImVec2(pos.x + box, pos.y + box));
  ImGui::RenderNavCursor(bb, id);
  ImGui::RenderFrame(check.Min, check.Max,
                     ImGui::GetColorU32(held && hovered ? ImGuiCol_FrameBgActive
                                        : hovered       ? ImGuiCol_FrameBgHovered
                                                        : ImGuiCol_FrameBg),
                     false, style.FrameRounding);
  // The edge makes an empty box stand out from the dark background.
  window->DrawList->AddRect(check.Min, check.Max, ImGui::GetColorU32(kCheckboxEdge), style.FrameRounding, 0,
                            std::max(1.0f, box / 16.0f));
  if (*value) {
    const float pad = std::max(1.0f, box / 6.0f);
    ImGui::RenderCheckMark(window->DrawList, ImVec2(check.Min.x + pad, check.Min.y + pad),
                           ImGui::GetColorU32(ImGuiCol_CheckMark), box - 2.0f * pad);
  }
  ImGui::RenderTextWrapped(ImVec2(pos.x + text_x, pos.y + style.FramePadding.y), text.c_str(),
                           text.c_str() + text.size(), wrap_width);
  IMGUI_TEST_ENGINE_ITEM_INFO(id, label,
                              g.LastItemData.StatusFlags | ImGuiItemStatusFlags_Checkable |
                                  (*value ? ImGuiItemStatusFlags_Checked : 0));
  return pressed;
}

void StatusParagraph(const Ui& ui) {
  if (ui.status.text.empty() || ui.status.page != ui.page) {
    g_status_shown.clear();
    return;
  }
  const ImVec4& color = ui.status.tone == Tone::Error     ? kError
                        : ui.status.tone == Tone::Warning ? kWarning
                                                          : kSecondaryText;
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ColoredParagraph(color, ui.status.text);
  // Said below the buttons of a long page, a new line could fall under the
  // window's edge, and the user would not know what their press did.
  if (g_status_shown == ui.status.text) return;
  g_status_shown = ui.status.text;
  const ImRect said(top, ImVec2(top.x + 1.0f, ImGui::GetCursorScreenPos().y));
  ImGui::ScrollToRect(ImGui::GetCurrentWindow(), said, ImGuiScrollFlags_KeepVisibleEdgeY);
}

bool BackKeyPressed() {
  if (ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) return false;
  return ImGui::IsKeyPressed(ImGuiKey_Escape, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false);
}

void StartPageFocus(Ui& ui) {
  if (ui.focused_page != ui.page) {
    ui.focused_page = ui.page;
    ui.focus_pending = true;
    ui.opened_target.clear();
    // A page's status line was about that page.
    if (ui.status.page != ui.page) ui.status = {};
    ImGui::SetScrollY(0.0f);
  }
  if (!ui.focus_pending) return;
  // The library's own search for a window's first item runs while the page
  // draws; FinishPageFocus takes its answer when no primary button claimed
  // the focus.
  ui.focus_target = 0;
  ImGui::SetWindowFocus();
  ImGui::NavInitWindow(ImGui::GetCurrentWindow(), true);
}

void FinishPageFocus(Ui& ui) {
  if (ui.focus_pending) {
    GiveFocusToFirstAction(ui);
  } else {
    RefocusVanishedAction(ui);
  }
}

void NoteAction() {
  FollowActionFrames();
  const ImGuiContext& g = *GImGui;
  const ImGuiLastItemData& item = g.LastItemData;
  // A call that drew nothing (a window skipping its items) leaves the last
  // item's data as they were.
  if (item.ID == 0 || ImGui::GetCurrentWindow()->SkipItems) return;
  if ((item.ItemFlags & ImGuiItemFlags_Disabled) != 0 || (item.ItemFlags & ImGuiItemFlags_NoNav) != 0) return;
  if (!g_actions.empty() && g_actions.back().id == item.ID) return;
  g_actions.push_back({item.ID, ImGui::GetCurrentWindow(), item.NavRect});
}

ImGuiID FocusedItem() { return GImGui->NavId; }

void NoteTextField() {
  NoteAction();
  if (ImGui::IsItemFocused() || ImGui::IsItemActive()) g_text_field_frame = ImGui::GetFrameCount();
}

void PadHints() {
  if ((ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) == 0) return;
  ImGui::Spacing();
  ImGui::Separator();
  if (g_text_field_frame == ImGui::GetFrameCount()) {
    ColoredText(kSecondaryText, "Manette : A pour écrire, puis Steam + X pour ouvrir le clavier de Steam · Entrée "
                                "pour valider");
    return;
  }
  ColoredText(kSecondaryText, "Manette : croix ou stick pour se déplacer · A pour valider · B pour revenir");
}

std::string FormatDuration(double seconds) {
  const int s = static_cast<int>(seconds);
  char text[32];
  if (s < 3600) {
    std::snprintf(text, sizeof text, "%d min %02d s", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%d h %02d min", s / 3600, (s / 60) % 60);
  }
  return text;
}

std::string FormatRemaining(double seconds) {
  if (seconds < 60.0) return "moins d'une minute restante";
  const int minutes = static_cast<int>(std::lround(seconds / 60.0));
  char text[48];
  if (minutes < 60) {
    std::snprintf(text, sizeof text, "environ %d min restantes", minutes);
  } else {
    std::snprintf(text, sizeof text, "environ %d h %02d restantes", minutes / 60, minutes % 60);
  }
  return text;
}

double SteadyEstimate(double shown, double elapsed, double raw) {
  if (shown < 0.0) return raw;
  // A minute per second, however long the page went undrawn (a minimised
  // window): back in sight, it is right at once.
  const double largest_step = 60.0 * std::max(1.0, elapsed);
  const double expected = shown - elapsed;
  return std::max(0.0, std::clamp(raw, expected - largest_step, expected + largest_step));
}

std::string FormatGigabytes(std::uint64_t bytes) {
  // Tenths counted in integers: no locale, and no rounding up to "1024,0".
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  const std::uint64_t tenths = (bytes / (kGiB / 1024) * 10 + 512) / 1024;
  char text[40];
  std::snprintf(text, sizeof text, "%llu,%llu Go", static_cast<unsigned long long>(tenths / 10),
                static_cast<unsigned long long>(tenths % 10));
  return text;
}

std::string FormatSize(std::uint64_t bytes) {
  char text[40] = "";
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu octet%s", static_cast<unsigned long long>(bytes), bytes > 1 ? "s" : "");
    return text;
  }
  const std::uint64_t kibibytes = (bytes + 512) / 1024;
  if (kibibytes < 1024) {
    std::snprintf(text, sizeof text, "%llu Ko", static_cast<unsigned long long>(kibibytes));
    return text;
  }
  // Tenths in integers, as FormatGigabytes counts them: no locale, no "1024,0".
  const char* const units[] = {"Mo", "Go", "To", "Po"};
  std::uint64_t unit = std::uint64_t{1} << 20;
  for (const char* name : units) {
    const std::uint64_t tenths = (bytes / (unit / 1024) * 10 + 512) / 1024;
    if (tenths < 10240 || name == units[3]) {
      std::snprintf(text, sizeof text, "%llu,%llu %s", static_cast<unsigned long long>(tenths / 10),
                    static_cast<unsigned long long>(tenths % 10), name);
      return text;
    }
    unit <<= 10;
  }
  return text;
}
