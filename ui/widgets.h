#pragma once
// The building blocks every page draws with: colour roles, page title,
// paragraphs, the four kinds of button, checkboxes, the keyboard and pad
// focus of a page, and the duration and size texts.

#include <cstdint>
#include <string>
#include <string_view>

#include "imgui.h"

struct Ui;

inline constexpr ImVec4 kAccent{0.94f, 0.45f, 0.12f, 1.00f};
inline constexpr ImVec4 kSecondaryText{0.62f, 0.64f, 0.68f, 1.00f};
inline constexpr ImVec4 kError{0.92f, 0.33f, 0.30f, 1.00f};
inline constexpr ImVec4 kWarning{0.96f, 0.72f, 0.22f, 1.00f};
inline constexpr ImVec4 kSuccess{0.35f, 0.78f, 0.42f, 1.00f};
// A disabled primary button, grey like the window's other buttons.
inline constexpr ImVec4 kDisabledButton{0.20f, 0.21f, 0.23f, 1.00f};
// The edge of a checkbox's box, ticked or not.
inline constexpr ImVec4 kCheckboxEdge{0.55f, 0.57f, 0.61f, 1.00f};
// The build page's step rows: the running one stands out, ended ones recede.
inline constexpr ImVec4 kStepRunning{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ImVec4 kStepEnded{0.85f, 0.86f, 0.88f, 1.00f};

// The title in the bold font, 1.6 times the base size, then vertical spacing.
void PageTitle(const Ui& ui, std::string_view title);

// Text wrapped at the right edge of the window, with a little more room
// between its lines than the font gives.
void Paragraph(std::string_view text);
void ColoredParagraph(const ImVec4& color, std::string_view text);

// Coloured text that wraps like a paragraph, for single lines that may meet a
// narrow window (paths, notes).
void ColoredText(const ImVec4& color, std::string_view text);

// Accent-coloured, in the bold font at 1.15 times the base size, 2.2 font
// sizes high; `width` 0 fits the label. A disabled one is greyed out and
// ignores clicks. The first enabled one of a page takes the keyboard focus
// when the page opens.
bool PrimaryButton(Ui& ui, const char* label, float width = 0.0f, bool enabled = true);

// Normal font, 2.5 font sizes high, fitted to the label.
bool SecondaryButton(const char* label);

// The library's default button, and a small one with just enough room
// around its label.
bool PlainButton(const char* label);
bool SmallButton(const char* label);
// Before a text that a small button follows on its line: both on one baseline.
void AlignTextToSmallButton();

// Between two buttons of a row: the next one goes on the same line when a
// button labelled `next_label` (normal font) still fits, else on the next.
void SameLineIfFits(const char* next_label);
// The same before a primary button, measured in its font.
void SameLineIfFitsPrimary(const Ui& ui, const char* next_label);

// A checkbox whose label wraps at the window's edge; the label is part of
// the box, so a click on it ticks too.
bool Checkbox(const char* label, bool* value);

// Ui::status when it was said on the page being drawn, in its tone's colour.
void StatusParagraph(const Ui& ui);

// Escape on the keyboard or B on a pad, when no field is being edited: what
// a page's "Retour" does.
bool BackKeyPressed();

// Called by DrawUi once per frame before the page: when the page has changed
// since the last frame, the page is scrolled to its top and the keyboard
// focus goes to its first enabled primary button (see FinishPageFocus).
void StartPageFocus(Ui& ui);

// Called by DrawUi once per frame after the page: a page without an enabled
// primary button gives the focus to its first item that can take it, and
// when the focused action went away (a button replaced by what it did), the
// focus goes to the next action drawn after it, else to the page's first.
void FinishPageFocus(Ui& ui);

// Called right after an item the keyboard and pad can reach that is drawn
// with the library's own call (the buttons and checkboxes here call it):
// FinishPageFocus knows from it what comes after a vanished action.
void NoteAction();

// The item that has the keyboard and pad focus (an ImGuiID); 0 when none.
ImGuiID FocusedItem();

// A line of what the pad's buttons do, shown while one is connected. While
// a text field has the focus it says how to open Steam's on-screen keyboard,
// whose text arrives as typed keys.
void PadHints();

// Called right after a text field: PadHints then knows when one has the focus
// (and FinishPageFocus that it is an action).
void NoteTextField();

// "12 min 05 s" under an hour, "2 h 02 min" from an hour on; the seconds are
// truncated toward zero.
std::string FormatDuration(double seconds);

// A remaining time as the build page says it: "moins d'une minute
// restante", "environ 12 min restantes", "environ 1 h 05 restantes".
std::string FormatRemaining(double seconds);

// The next remaining-time estimate to show, `elapsed` seconds after the last
// one (`shown`; negative: none yet): the new reckoning `raw`, kept within a
// minute per second passed of where the last one would be by now, so that it
// never jumps about.
double SteadyEstimate(double shown, double elapsed, double raw);

// "73,1 Go": bytes in gibibytes with one decimal, written the French way.
std::string FormatGigabytes(std::uint64_t bytes);

// "0 octet", "17 octets", "512 Ko", "12,3 Mo", "7,3 Go": binary units, one
// decimal from the megabyte on, written the French way.
std::string FormatSize(std::uint64_t bytes);
