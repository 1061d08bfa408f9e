#include "ui/widgets.h"

#include <cstdio>

#include "ui/ui.h"

namespace {

constexpr ImVec4 kAccentHovered{1.00f, 0.56f, 0.25f, 1.00f};
constexpr ImVec4 kAccentActive{0.82f, 0.38f, 0.08f, 1.00f};

void Unformatted(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

}  // namespace

void PageTitle(const Ui& ui, std::string_view title) {
  ImGui::PushFont(ui.bold_font, ui.font_size * 1.6f);
  Unformatted(title);
  ImGui::PopFont();
  ImGui::Spacing();
}

void Paragraph(std::string_view text) {
  ImGui::PushTextWrapPos(0.0f);
  Unformatted(text);
  ImGui::PopTextWrapPos();
}

void ColoredParagraph(const ImVec4& color, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  Paragraph(text);
  ImGui::PopStyleColor();
}

void ColoredText(const ImVec4& color, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  Unformatted(text);
  ImGui::PopStyleColor();
}

bool PrimaryButton(const Ui& ui, const char* label, float width, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  ImGui::PushStyleColor(ImGuiCol_Button, kAccent);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kAccentHovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, kAccentActive);
  ImGui::PushFont(ui.bold_font, ui.font_size * 1.15f);
  const bool clicked = ImGui::Button(label, ImVec2(width, 2.2f * ImGui::GetFontSize()));
  ImGui::PopFont();
  ImGui::PopStyleColor(3);
  ImGui::EndDisabled();
  return clicked;
}

bool SecondaryButton(const char* label) { return ImGui::Button(label, ImVec2(0.0f, 2.5f * ImGui::GetFontSize())); }

bool PlainButton(const char* label) { return ImGui::Button(label); }

bool SmallButton(const char* label) { return ImGui::SmallButton(label); }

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
