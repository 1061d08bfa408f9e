/*
 * Draws the page shown once the game is ready: the paths in use, the play button, the maintenance
 * buttons, then the Steam, shortcut and DLSS parts. It is redrawn on each frame from the shared Ui
 * state, so a button either acts at once or sets a flag that a later part of the page reads. The
 * helpers that open other pages prepare the state those pages start from, then set ui.page; the
 * rest of this page still draws in that frame.
 */
#include <string>

#include "config/layout.h"
#include "config/text.h"
#include "platform/shell.h"
#include "ui/actions.h"
#include "ui/game_launch.h"
#include "ui/pages.h"
#include "ui/shell_note.h"
#include "ui/steam_entry.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

void PathLine(const char* name, const std::filesystem::path& path) {
  ColoredText(kSecondaryText, name + WideToUtf8(path.wstring()));
}

// The folders page keeps what it had so that "Retour" there can undo it.
void OpenFolders(Ui& ui) {
  ui.folders.from_home = true;
  // FolderRow edits ui.settings in place, so this copy has to be taken before the folders page
  // first draws.
  ui.folders.settings_before = ui.settings;
  ui.page = Page::Folders;
}

// Both the job and its report are dropped, so the page opens without the result of an earlier
// visit.
void OpenVerifyPage(Ui& ui) {
  ui.verify.job.reset();
  ui.verify.report.reset();
  ui.page = Page::Verify;
}

// Choices return to their defaults and the plan is emptied, so nothing picked on an earlier visit
// carries over.
void OpenUninstallPage(Ui& ui) {
  ui.uninstall.choices = {};
  ui.uninstall.plan.reset();
  ui.page = Page::Uninstall;
}

void OpenDlssPage(Ui& ui) {
  // Makes the DLSS page act on the installed game: its "Retour" then leads here rather than to the
  // disc page. Continue on the disc page sets it back to false.
  ui.build.dlss_only = true;
  // The licence box starts ticked only when the saved choice is Yes; with any other value the user
  // has to tick it before installing.
  ui.nvidia_consent = ui.settings.dlss == DlssChoice::Yes;
  ui.page = Page::Dlss;
}

// Steam rewrites its list of games when it closes: it is closed first, never
// written to while it runs.
void SteamQuestion(Ui& ui) {
  // Comes before the flags are read, so any change it makes to them shows in this same frame.
  FinishAddingToSteam(ui);
  if (SteamClosing(ui)) {
    ColoredParagraph(kSecondaryText, "Fermeture de Steam… Le jeu y sera ajouté dès que Steam sera fermé.");
  }
  if (ui.home.steam_question) {
    ColoredParagraph(kWarning, "Steam est ouvert : il réécrit sa liste de jeux en se fermant, et l'ajout serait perdu.");
    if (PlainButton("Fermer Steam et ajouter")) CloseSteamThenAdd(ui);
    SameLineIfFits("Annuler");
    if (PlainButton("Annuler")) ui.home.steam_question = false;
  }
  // The restart offer waits while the question is up, and comes back if "Annuler" is pressed,
  // since its flag is left set.
  if (ui.home.steam_restart_offered && !ui.home.steam_question) {
    if (PlainButton("Relancer Steam")) {
      // Cleared before the attempt, so the button goes away even when the start fails and only the
      // warning remains.
      ui.home.steam_restart_offered = false;
      if (!StartSteam(FindSteam())) Say(ui, "Steam n'a pas pu être relancé.", Tone::Warning);
    }
  }
}

}  // namespace

void PageHome(Ui& ui) {
  PageTitle(ui, "Prêt à jouer");
  PathLine("ISO : ", ui.settings.iso);
  PathLine("Jeu : ", ui.layout.game);
  PathLine("Cache : ", ui.layout.cache);
  PathLine("Sauvegardes : ", ui.layout.user);

  // Only a build records a kit version: a launcher that never built says nothing.
  const std::string& kit = ui.kit_version;
  // Tests for a difference, not an order: going back to an older kit shows the same notice.
  if (!ui.settings.kit_built.empty() && ui.settings.kit_built != kit) {
    ImGui::Spacing();
    ColoredParagraph(kWarning, "Une nouvelle version du projet est installée (" + kit +
                                   "). Reconstruis le jeu pour en profiter ; tes sauvegardes sont conservées.");
  }

  ImGui::Spacing();
  ImGui::Spacing();
  if (PrimaryButton(ui, "JOUER", ImGui::GetContentRegionAvail().x)) LaunchGame(ui);
  // Unlike the folders page, this does not compare ui.status.page, so a message set on another
  // page shows here too.
  if (!ui.status.text.empty()) {
    ImGui::Spacing();
    StatusParagraph(ui);
  }

  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  if (PlainButton("Reconstruire le jeu")) RebuildGame(ui);
  SameLineIfFits("Changer d'ISO");
  if (PlainButton("Changer d'ISO")) ChangeIso(ui);
  SameLineIfFits("Dossiers…");
  if (PlainButton("Dossiers…")) OpenFolders(ui);
  SameLineIfFits("Ouvrir le dossier du jeu");
  if (PlainButton("Ouvrir le dossier du jeu")) OpenWithShell(ui, ui.layout.game.wstring());
  SameLineIfFits("Copier le rapport");
  if (PlainButton("Copier le rapport")) CopySupportReport(ui);
  // Under Wine a shortcut becomes a menu entry of the Linux desktop, which
  // breaks once the prefix moves: made only when asked twice.
  SameLineIfFits("Créer les raccourcis");
  if (PlainButton(ui.under_wine ? "Créer les raccourcis…" : "Créer les raccourcis")) {
    if (ui.under_wine) {
      ui.home.shortcuts_offered = true;
    } else {
      MakeShortcuts(ui);
    }
  }
  SameLineIfFits("Ajouter à Steam");
  // Pressed again while Steam closes, it would start a second closing.
  ImGui::BeginDisabled(SteamClosing(ui));
  if (PlainButton("Ajouter à Steam")) AddToSteam(ui);
  ImGui::EndDisabled();
  SameLineIfFits("Vérifier l'installation");
  if (PlainButton("Vérifier l'installation")) OpenVerifyPage(ui);
  SameLineIfFits("Désinstaller le jeu…");
  if (PlainButton("Désinstaller le jeu…")) OpenUninstallPage(ui);
  ShellNote(ui, ui.layout.game.wstring());
  SteamQuestion(ui);
  // Drawn after the button that sets the flag, so the explanation appears in the frame of the
  // first press. It stays until the second button is pressed.
  if (ui.under_wine && ui.home.shortcuts_offered) {
    ColoredParagraph(kSecondaryText,
                     "Sous Wine ou Proton, les raccourcis deviennent une entrée du menu de Linux et un raccourci sur "
                     "le bureau de Linux, qui ne marcheront plus si le préfixe Wine est déplacé. Pour Steam, ajoute "
                     "plutôt le lanceur avec l'option de lancement --play.");
    if (PlainButton("Créer les raccourcis quand même")) {
      ui.home.shortcuts_offered = false;
      MakeShortcuts(ui);
    }
  }

  if (ui.game_facts.kit_has_dlss) {
    ImGui::Spacing();
    ImGui::AlignTextToFramePadding();  // level with the button beside it
    ColoredText(kSecondaryText,
                std::string("NVIDIA DLSS : ") + (ui.game_facts.dlss_installed ? "installé" : "non installé"));
    SameLineIfFits("NVIDIA DLSS…");
    if (PlainButton("NVIDIA DLSS…")) OpenDlssPage(ui);
  }
}
