#include <string>
#include <system_error>

#include "config/kit.h"
#include "imgui.h"
#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

void TitleLines(const Ui& ui) {
  ImGui::PushFont(ui.bold_font, ui.font_size * 2.2f);
  ColoredText(kAccent, "Kelb 2");
  ImGui::SameLine();
  ImGui::TextUnformatted("Vorovi");
  ImGui::PopFont();

  // The builder's layout has the same kit folder as ours.
  ColoredText(kSecondaryText, "Projet de fans non officiel — kit " + KitVersion(ui.layout));
  ImGui::Separator();
  ImGui::Spacing();
}

// Covers every page: without the whole kit nothing can be built or checked,
// and the user must restart the launcher after repairing it.
void IncompleteKit(const Ui& ui) {
  PageTitle(ui, "Installation incomplète");
  ColoredParagraph(kError, "Fichier manquant : " + ui.kit_missing +
                               ". Décompresse à nouveau tout le .zip dans un dossier, puis relance "
                               "Kelb2Recomp.exe.");
}

}  // namespace

Page FirstPage(const Settings& settings, const Layout& layout) {
  if (!settings.iso.empty() && GameInstalled(layout)) return Page::Home;
  // Only a file known to be absent makes a first run; one we cannot examine
  // is there, merely unreadable.
  std::error_code ec;
  const bool exists = std::filesystem::exists(layout.settings_file, ec);
  if (!exists && !ec) return Page::Folders;
  return Page::Iso;
}

void DrawUi(Ui& ui) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(viewport->WorkSize, ImGuiCond_Always);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("##main", nullptr, kFlags);

  TitleLines(ui);
  if (ui.page != ui.notice_page) ui.notice.clear();
  if (!ui.notice.empty()) ColoredParagraph(kWarning, ui.notice);
  if (!ui.kit_missing.empty()) {
    IncompleteKit(ui);
  } else {
    switch (ui.page) {
      case Page::Home: PageHome(ui); break;
      case Page::Folders: PageFolders(ui); break;
      case Page::Iso: PageIso(ui); break;
      case Page::Dlss: PageDlss(ui); break;
      case Page::Microsoft: PageMicrosoft(ui); break;
      case Page::Build: PageBuild(ui); break;
    }
  }

  ImGui::End();
}
