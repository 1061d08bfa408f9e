#pragma once
// The building blocks every page draws with: colour roles, page title,
// paragraphs, the four kinds of button, and the duration text.

#include <string>
#include <string_view>

#include "imgui.h"

struct Ui;

inline constexpr ImVec4 kAccent{0.94f, 0.45f, 0.12f, 1.00f};
inline constexpr ImVec4 kSecondaryText{0.62f, 0.64f, 0.68f, 1.00f};
inline constexpr ImVec4 kError{0.92f, 0.33f, 0.30f, 1.00f};
inline constexpr ImVec4 kWarning{0.96f, 0.72f, 0.22f, 1.00f};
inline constexpr ImVec4 kSuccess{0.35f, 0.78f, 0.42f, 1.00f};

// The title in the bold font, 1.6 times the base size, then vertical spacing.
void PageTitle(const Ui& ui, std::string_view title);

// Text wrapped at the right edge of the window.
void Paragraph(std::string_view text);
void ColoredParagraph(const ImVec4& color, std::string_view text);

// One line of coloured text, not wrapped.
void ColoredText(const ImVec4& color, std::string_view text);

// Accent-coloured, in the bold font at 1.15 times the base size, 2.2 font
// sizes high; `width` 0 fits the label. A disabled one is greyed out and
// ignores clicks.
bool PrimaryButton(const Ui& ui, const char* label, float width = 0.0f, bool enabled = true);

// Normal font, 2.5 font sizes high, fitted to the label.
bool SecondaryButton(const char* label);

// The library's default button and small button.
bool PlainButton(const char* label);
bool SmallButton(const char* label);

// "12 min 05 s" under an hour, "2 h 02 min" from an hour on; the seconds are
// truncated toward zero.
std::string FormatDuration(double seconds);
