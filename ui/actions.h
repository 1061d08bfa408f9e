#pragma once
// What more than one page does, each written once: checking the chosen disc
// image in the background, the way from an accepted one to a full build, the
// DLSS-only run, the report on the clipboard, and the facts of the installed
// game that pages show.

#include <filesystem>
#include <string>

#include "disc/iso_check.h"
#include "ui/ui.h"

// Checks a copy of Ui::iso.image on a task of its own; Ui::iso.checking follows
// it, and only the disc page collects the result. A check still running is
// waited for first, since releasing its handle joins it.
void StartIsoCheck(Ui& ui);

// Makes `image` the chosen disc image (from the picker, the path field or a
// file dropped on the window) and starts checking it.
void ChooseIsoPath(Ui& ui, std::filesystem::path image);

// Puts Ui::iso.image in the disc page's path field, replacing what was typed
// there: the field shows the image being used, however it was chosen. A path
// too long for the field leaves it empty.
void ShowIsoInField(Ui& ui);
// The same with another path, which is not chosen: only offered for editing.
void ShowPathInField(Ui& ui, const std::filesystem::path& path);
// "Reconstruire le jeu": the recorded image checked again on the disc page,
// from where "Continuer" builds.
void RebuildGame(Ui& ui);
// "Créer les raccourcis": a desktop and a Start-menu shortcut that start the
// game through "--play", recorded so that an uninstall takes them back.
void MakeShortcuts(Ui& ui);
// "Changer d'ISO": the disc page, empty, for another image.
void ChangeIso(Ui& ui);

// A file dropped on the window: on the disc page it is chosen as if picked;
// elsewhere it would skip the folders or interrupt a build, and is ignored.
void DropFile(Ui& ui, const std::filesystem::path& file);

// Where the disc image picker opens: the folder of the last image, else the
// user's Downloads, else Documents; empty when none of them is known.
std::filesystem::path IsoPickerStart(const Ui& ui);

// What identifies the checked disc without saying anything about the user:
// the SHA-1 of default.xex, the image's size, its title and media ids, the
// launcher's and the kit's versions. No path.
std::string DiscFingerprint(const Ui& ui, const disc::IsoCheck& check);

// Starts the builder with the collected check and the settings with
// Ui::iso.image as their disc image, and shows the build page. Ui::settings
// keep the installed game's image: the build records the new one only when
// it succeeds, and the build page reads it back then. Needs an accepted check.
void StartBuild(Ui& ui);

// After an accepted disc, and after the DLSS question asked on the way: the
// DLSS page while the kit offers DLSS and nothing was chosen yet, then the
// Microsoft page while their libraries are missing, else the full build.
void ContinueAfterDisc(Ui& ui);

// Adds DLSS to (`add`), or removes it from, the installed game, and shows
// the build page.
void StartDlssOnlyRun(Ui& ui, bool add);

// "Copier le rapport": the support report, for the last run, on the
// clipboard, and the line saying so in Ui::status.
void CopySupportReport(Ui& ui);

// Puts `text` on the status line of the page being shown (the page an action
// has just opened, when it changed it).
void Say(Ui& ui, std::string text, Tone tone = Tone::Note);

// Asks the game folder and the kit again for Ui::game_facts. DrawUi calls it
// when a page opens and the build page when a run ends; pages only read the
// answers.
void AskGameFacts(Ui& ui);

// Whether the kit offers NVIDIA DLSS and this launcher can install it.
bool DlssOffered(const Layout& layout);
