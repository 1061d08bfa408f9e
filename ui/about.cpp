#include "ui/about.h"

#include <algorithm>
#include <string>

#include "config/text.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "kelb2_version.h"
#include "ui/notices.h"
#include "ui/shell_note.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

// The id stays whatever the title says.
constexpr const char* kTitle = "À propos de Kelb 2 Vorovi###about";
constexpr const char* kButton = "À propos";
constexpr const char* kClose = "Fermer";
constexpr const char* kOpenProject = "Ouvrir la page du projet";
constexpr const char* kCopyAddress = "Copier l'adresse";

// The licences scroll from the keyboard and the pad whatever button has the
// focus. The window takes these keys for itself while it shows: the library's
// navigation would otherwise also act on them (Home, End and the page keys
// move the focus to the first or last button). Called inside the licences'
// child window, every frame: a key's owner lasts until the next frame.
void ScrollWithKeys() {
  const ImGuiID owner = ImGui::GetID("##keys");
  const ImGuiKey down[] = {ImGuiKey_DownArrow, ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadLStickDown,
                           ImGuiKey_GamepadRStickDown};
  const ImGuiKey up[] = {ImGuiKey_UpArrow, ImGuiKey_GamepadDpadUp, ImGuiKey_GamepadLStickUp, ImGuiKey_GamepadRStickUp};
  const ImGuiKey pages[] = {ImGuiKey_PageDown, ImGuiKey_GamepadR1, ImGuiKey_PageUp, ImGuiKey_GamepadL1,
                            ImGuiKey_Home, ImGuiKey_End};
  const auto pressed = [owner](ImGuiKey key) { return ImGui::IsKeyPressed(key, ImGuiInputFlags_Repeat, owner); };

  const float line = ImGui::GetTextLineHeightWithSpacing();
  const float page = std::max(ImGui::GetWindowHeight() - 2.0f * line, line);
  float step = 0.0f;
  for (ImGuiKey key : down) {
    if (pressed(key)) step += 3.0f * line;
    ImGui::SetKeyOwner(key, owner);
  }
  for (ImGuiKey key : up) {
    if (pressed(key)) step -= 3.0f * line;
    ImGui::SetKeyOwner(key, owner);
  }
  if (pressed(ImGuiKey_PageDown) || pressed(ImGuiKey_GamepadR1)) step += page;
  if (pressed(ImGuiKey_PageUp) || pressed(ImGuiKey_GamepadL1)) step -= page;
  if (step != 0.0f) ImGui::SetScrollY(std::clamp(ImGui::GetScrollY() + step, 0.0f, ImGui::GetScrollMaxY()));
  if (pressed(ImGuiKey_Home)) ImGui::SetScrollY(0.0f);
  if (pressed(ImGuiKey_End)) ImGui::SetScrollY(ImGui::GetScrollMaxY());
  for (ImGuiKey key : pages) ImGui::SetKeyOwner(key, owner);
}

void Licences() {
  const ImGuiStyle& style = ImGui::GetStyle();
  // What goes below the licences: the hint (two lines when the window is
  // narrow), then the row of buttons.
  const float below = 2.0f * ImGui::GetTextLineHeightWithSpacing() + 2.5f * ImGui::GetFontSize() +
                      3.0f * style.ItemSpacing.y;
  const float height = std::max(ImGui::GetContentRegionAvail().y - below, 4.0f * ImGui::GetTextLineHeightWithSpacing());
  // Preformatted text, lines of about 80 characters: it scrolls sideways
  // rather than wrap. Flattened into the window's navigation: the pane is
  // never a stop of its own between the buttons.
  if (ImGui::BeginChild("##licences", ImVec2(0.0f, height), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened,
                        ImGuiWindowFlags_HorizontalScrollbar)) {
    const std::string_view text = ThirdPartyNotices();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ScrollWithKeys();
  }
  ImGui::EndChild();
}

}  // namespace

void AboutButton(Ui& ui) {
  const float width = ImGui::CalcTextSize(kButton).x + ImGui::GetStyle().FramePadding.x;
  ImGui::SameLine();
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - width));
  // Out of Tab's round of the page's actions, which stays the same on every
  // page; the arrows and the pad still reach it, up from the page.
  ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
  if (SmallButton(kButton)) ui.about_open = true;
  ImGui::PopItemFlag();

  if (ui.about_open && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(viewport->WorkSize.x * 0.92f, viewport->WorkSize.y * 0.92f), ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(kTitle, nullptr,
                              ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings)) {
    return;
  }
  // Closed a frame after the key that closed it: the page drawn after this
  // window in that frame still sees it open, and so does not take the same
  // Escape or B for its own "Retour".
  if (!ui.about_open) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }

  Paragraph("Kelb2Recomp.exe construit le portage PC natif de Kelb 2 à partir de ton propre disque, puis le lance. "
            "C'est un projet de fans non officiel.");
  ColoredText(kSecondaryText, std::string("Lanceur ") + KELB2_VERSION + " · kit " +
                                  (ui.kit_version.empty() ? "inconnu" : ui.kit_version));
  ColoredText(kSecondaryText, std::string("Le projet : ") + KELB2_PROJECT_URL);
  ImGui::Spacing();
  Paragraph("Le lanceur contient du code d'autres projets, sous leurs licences (aussi dans LICENCES-TIERS.txt, à côté "
            "de Kelb2Recomp.exe) :");
  Licences();
  const std::wstring address = Utf8ToWide(KELB2_PROJECT_URL);
  if (ui.opened_target == address && ui.open_failed) {
    ColoredText(kWarning, "Windows n'a pas pu ouvrir l'adresse ici : copie-la pour l'ouvrir ailleurs.");
  } else {
    ColoredText(kSecondaryText, "Flèches, Page préc. et Page suiv., ou la croix de la manette : faire défiler · "
                                "Échap ou B : fermer");
  }

  bool close = SecondaryButton(kClose);
  ImGui::SetItemDefaultFocus();
  if (ImGui::IsWindowAppearing()) ImGui::SetNavCursorVisible(true);
  SameLineIfFits(kOpenProject);
  if (SecondaryButton(kOpenProject)) OpenWithShell(ui, address);
  SameLineIfFits(kCopyAddress);
  if (SecondaryButton(kCopyAddress)) ImGui::SetClipboardText(KELB2_PROJECT_URL);
  if (ImGui::IsKeyPressed(ImGuiKey_Escape, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false)) close = true;
  if (close) ui.about_open = false;
  ImGui::EndPopup();
}
