#include <string>
#include <system_error>

#include "builder/builder.h"
#include "config/kit.h"
#include "config/text.h"
#include "imgui.h"
#include "ui/about.h"
#include "ui/actions.h"
#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

// A kit id is a 40-character commit: the header shows its start, the whole
// of it on hover.
constexpr size_t kShortKitId = 12;

void TitleLines(Ui& ui) {
  ImGui::PushFont(ui.bold_font, ui.font_size * 2.2f);
  ColoredText(kAccent, "Kelb 2");
  ImGui::SameLine();
  ImGui::TextUnformatted("Vorovi");
  ImGui::PopFont();
  AboutButton(ui);

  // The builder's layout has the same kit folder as ours.
  if (ui.kit_version.empty()) ui.kit_version = KitVersion(ui.layout);
  const bool shortened = ui.kit_version.size() > kShortKitId;
  // KitVersion's "inconnue" agrees with "version", not with "kit".
  const std::string kit = ui.kit_version == "inconnue" ? "inconnu" : ui.kit_version.substr(0, kShortKitId);
  ColoredText(kSecondaryText, "Projet de fans non officiel — kit " + kit + (shortened ? "…" : ""));
  if (shortened) ImGui::SetItemTooltip("%s", ui.kit_version.c_str());
  ImGui::Separator();
  ImGui::Spacing();
}

// Covers every page: without the whole kit nothing can be built or checked,
// and the user must restart the launcher after repairing it.
void IncompleteKit(const Ui& ui) {
  // The launcher on its own, downloaded without the zip around it: unzipping
  // again would not help.
  if (ui.kit_absent) {
    PageTitle(ui, "Le kit de construction manque");
    ColoredParagraph(kError, "Ce lanceur est seul : le dossier « kit » qui sert à construire le jeu devrait être à "
                             "côté de lui, dans " + WideToUtf8(ui.layout.kit.wstring()) + ".");
    Paragraph("Télécharge le .zip complet du projet (Kelb2Recomp-" + std::string(kLauncherVersion) +
              "-win64.zip, qui contient le dossier kit), décompresse-le tout entier dans un dossier, puis lance le "
              "Kelb2Recomp.exe qui s'y trouve.");
    return;
  }
  PageTitle(ui, "Installation incomplète");
  ColoredParagraph(kError, "Fichier manquant : " + ui.kit_missing +
                               ". Décompresse à nouveau tout le .zip dans un dossier, puis relance "
                               "Kelb2Recomp.exe.");
}

void StopQuestion(Ui& ui) {
  constexpr const char* kTitle = "Arrêter la construction ?";
  if (!ui.builder->running.load()) {
    // Ended meanwhile: nothing left to stop, and a closing window may go.
    if (ui.build.stop_question && ui.build.close_after_stop) ui.close_now = true;
    ui.build.stop_question = ui.build.close_after_stop = false;
  }
  if (ui.build.stop_question && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) return;
  if (!ui.build.stop_question) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  // The question sizes itself to its text: the wrapping width is set here.
  ImGui::PushTextWrapPos(ImGui::GetMainViewport()->WorkSize.x * 0.6f);
  ImGui::TextUnformatted(FrenchSpacing("La construction en cours sera interrompue ; elle pourra être relancée plus "
                                       "tard. Un jeu déjà installé n'est pas touché.")
                             .c_str());
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  bool keep_going = SecondaryButton("Continuer la construction");
  ImGui::SetItemDefaultFocus();
  if (ImGui::IsWindowAppearing()) ImGui::SetNavCursorVisible(true);
  SameLineIfFits("Arrêter et fermer");
  if (SecondaryButton(ui.build.close_after_stop ? "Arrêter et fermer" : "Arrêter")) {
    ui.builder->cancel_requested.store(true);
    if (ui.build.close_after_stop) ui.close_now = true;
    ui.build.stop_question = ui.build.close_after_stop = false;
    ImGui::CloseCurrentPopup();
  }
  if (ImGui::IsKeyPressed(ImGuiKey_Escape, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false)) {
    keep_going = true;
  }
  if (keep_going) {
    ui.build.stop_question = ui.build.close_after_stop = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace

Page FirstPage(const Settings& settings, const Layout& layout) {
  // An uninstall the launcher was killed in, or that a held file stopped, is
  // finished from its own page.
  if (builder::UninstallUnfinished(layout)) return Page::Uninstall;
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
  // A page taller than the window scrolls; nothing is ever wider.
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("##main", nullptr, kFlags);

  TitleLines(ui);
  if (ui.page != ui.notice.page) ui.notice = {};
  if (!ui.notice.text.empty()) ColoredParagraph(kWarning, ui.notice.text);
  if (!ui.kit_missing.empty()) {
    IncompleteKit(ui);
  } else {
    // What a page shows of the game folder is asked as it opens (StartPageFocus
    // then records it as opened); its frames only read the answers.
    if (ui.page != ui.focused_page) AskGameFacts(ui);
    NoteInputDevice(ui);
    StartPageFocus(ui);
    const bool choosing = ui.chooser.target != ChooserTarget::None;
    if (choosing) {
      DrawChooser(ui);
    } else {
      switch (ui.page) {
        case Page::Home: PageHome(ui); break;
        case Page::Folders: PageFolders(ui); break;
        case Page::Iso: PageIso(ui); break;
        case Page::Dlss: PageDlss(ui); break;
        case Page::Microsoft: PageMicrosoft(ui); break;
        case Page::Build: PageBuild(ui); break;
        case Page::Uninstall: PageUninstall(ui); break;
        case Page::Verify: PageVerify(ui); break;
      }
      PadHints();
    }
    FinishPageFocus(ui);
    // Back from the chooser, the page's first action has the focus again.
    if (choosing && ui.chooser.target == ChooserTarget::None) ui.focus_pending = true;
    StopQuestion(ui);
  }

  ImGui::End();
}
