#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/game_config.h"
#include "config/kit.h"
#include "config/layout.h"
#include "config/settings.h"
#include "config/space_needed.h"
#include "platform/elevation.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/shell.h"
#include "platform/volume.h"
#include "ui/actions.h"
#include "ui/chooser.h"
#include "ui/folder_warnings.h"
#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;

namespace {

bool HasNonAscii(const std::wstring& path) {
  for (wchar_t unit : path) {
    if (unit > 127) return true;
  }
  return false;
}

// Asks again what the row shows of `folder`: everything when the folder
// changed, the free space and the write test when they are a few seconds old.
void AskAboutFolder(FolderFacts& facts, const fs::path& folder, std::size_t build_reach) {
  const double now = ImGui::GetTime();
  const bool changed = facts.folder != folder;
  // The frame the loop draws for the refresh may come a hair early.
  if (!changed && now - facts.asked_at < kFolderRefreshSeconds - 0.1) return;
  if (changed) {
    facts.folder = folder;
    facts.warnings = FolderWarnings(folder, AskVolume(folder), SyncedFolders(), ControlledFolders(), build_reach);
  }
  facts.asked_at = now;
  facts.free_bytes = FreeSpace(folder);
  std::error_code ec;
  facts.exists = fs::exists(folder, ec);
  facts.writable = facts.exists && IsFolderWritable(folder);
}

void FolderRow(Ui& ui, const char* id, const char* title, const char* description, fs::path& field,
               const fs::path& default_dir, std::uint64_t space_needed, FolderFacts& facts, std::size_t build_reach) {
  const fs::path effective = field.empty() ? default_dir : field;
  AskAboutFolder(facts, effective, build_reach);

  ImGui::PushFont(ui.bold_font, ui.font_size * 1.05f);
  ImGui::TextUnformatted(title);
  ImGui::PopFont();
  ColoredParagraph(kSecondaryText, description);

  // Both rows have a "Changer…" and a "Par défaut".
  ImGui::PushID(id);
  AlignTextToSmallButton();
  ColoredText(ImGui::GetStyle().Colors[ImGuiCol_Text], WideToUtf8(effective.wstring()));
  SameLineIfFits("Changer…");
  const ChooserTarget target = std::string_view(id) == "game" ? ChooserTarget::GameFolder : ChooserTarget::CacheFolder;
  if (SmallButton("Changer…")) {
    if (UseBuiltInChooser(ui)) {
      OpenChooser(ui, target);
    } else {
      fs::path chosen = PickFolder(ui.hwnd, Utf8ToWide(title), effective);
      if (!chosen.empty()) field = std::move(chosen);
    }
  }
  if (!UseBuiltInChooser(ui)) {
    SameLineIfFits("Parcourir dans le lanceur");
    if (SmallButton("Parcourir dans le lanceur")) OpenChooser(ui, target);
  }
  if (!field.empty()) {
    SameLineIfFits("Par défaut");
    if (SmallButton("Par défaut")) field.clear();
  }
  ImGui::PopID();

  // Not enough room does not block: the build refuses to start without it,
  // and the user may free space meanwhile.
  ColoredText(facts.free_bytes < space_needed ? kError : kSecondaryText,
              "Espace libre : " + FormatGigabytes(facts.free_bytes) + " (il faut " + FormatGigabytes(space_needed) +
                  ")");

  if (!facts.exists) {
    ColoredParagraph(kSecondaryText,
                     "Ce dossier sera créé (avec une autorisation administrateur si Windows l'exige).");
  } else if (!facts.writable) {
    ColoredParagraph(kSecondaryText,
                     "Dossier protégé : Windows demandera une autorisation administrateur, une seule fois.");
  }

  if (HasNonAscii(effective.wstring())) {
    ColoredParagraph(kWarning,
                     "Ce chemin contient des accents ou des caractères spéciaux : certains outils de compilation les "
                     "gèrent mal. Préfère un chemin simple, comme C:\\Jeux\\Kelb2.");
  }
  for (const std::string& warning : facts.warnings) ColoredParagraph(kWarning, warning);
  ImGui::Spacing();
  ImGui::Spacing();
}

// Links are followed: a junction to a writable folder is that folder.
bool FolderReady(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  return !ec && fs::is_directory(status) && IsFolderWritable(folder);
}

// Creates the folder with the user's rights, and asks Windows for more only
// when that is not enough. False when the folder is still not usable;
// `refusal` then says why when the preparation refused it.
bool PrepareFolder(const Ui& ui, const fs::path& folder, std::string& refusal) {
  std::error_code ec;
  fs::create_directories(folder, ec);  // the readiness test below says what went wrong
  if (FolderReady(folder)) return true;
  return PrepareDirElevated(ui.hwnd, folder, *ui.layout.facts, refusal);
}

void ValidateAndContinue(Ui& ui) {
  ui.status = {};
  const Layout chosen = MakeLayout(ui.root, ui.settings, *ui.layout.facts);
  const std::pair<const fs::path*, const char*> folders[] = {{&chosen.game, "du jeu"}, {&chosen.cache, "du cache"}};
  for (const auto& [folder, word] : folders) {
    std::string refusal;
    if (PrepareFolder(ui, *folder, refusal)) continue;
    Say(ui,
        std::string("Le dossier ") + word + " n'a pas pu être préparé : " + WideToUtf8(folder->wstring()) + ". " +
            (refusal.empty() ? "Accepte la demande d'autorisation de Windows, ou choisis un autre dossier." : refusal),
        Tone::Error);
    return;
  }

  ui.folders.from_home = false;
  ui.folders.facts = {};  // the folders exist now: asked afresh when the page opens again
  SaveSettings(ui.settings, chosen.settings_file);
  ui.layout = MakeLayout(ui.root, ui.settings, *ui.layout.facts);
  if (!ui.settings.iso.empty() && GameInstalled(ui.layout)) {
    // The game's configuration and saves follow the new folders; a failure
    // here shows again, with its message, when the user presses "JOUER".
    std::string ignored;
    WriteGameConfig(ui.layout, ui.settings, ignored);
    ui.page = Page::Home;
  } else {
    ui.page = Page::Iso;
  }
}

// Back to the ready page with the folders it had: nothing was saved yet.
void GoBack(Ui& ui) {
  ui.settings = ui.folders.settings_before;
  ui.folders.from_home = false;
  ui.status = {};
  ui.page = Page::Home;
}

}  // namespace

void PageFolders(Ui& ui) {
  PageTitle(ui, "Où installer ?");
  // Known folders are registry reads: once per launcher, not per frame.
  if (ui.folders.defaults[0].empty()) {
    ui.folders.defaults = {DefaultGameDir(ui.root, *ui.layout.facts), DefaultCacheDir(ui.root, *ui.layout.facts)};
  }
  // The build's paths all lie under the game folder; the cache gets nothing deep.
  if (ui.folders.build_path_reach == 0) ui.folders.build_path_reach = BuildPathReach(ui.layout.kit_project);
  FolderRow(ui, "game", "Dossier du jeu",
            "Le jeu et ce qui sert à le construire (bibliothèques Microsoft, code recompilé). Tes sauvegardes n'y "
            "sont pas : elles vont dans le dossier Parties enregistrées (Saved Games) de ton profil.",
            ui.settings.game_dir, ui.folders.defaults[0], kGameSpaceNeeded, ui.folders.facts[0], ui.folders.build_path_reach);
  FolderRow(ui, "cache", "Dossier du cache", "Les fichiers temporaires du jeu pendant qu'il tourne (shaders…).",
            ui.settings.cache_dir, ui.folders.defaults[1], kCacheSpaceNeeded, ui.folders.facts[1], 0);
  Checkbox(
      "Effacer les objets de compilation à la fin (libère environ 3 Go ; une reconstruction sera plus longue)",
      &ui.settings.clean_after);
  ImGui::Spacing();
  ImGui::Spacing();
  if (!ui.status.text.empty() && ui.status.page == ui.page) {
    StatusParagraph(ui);
    ImGui::Spacing();
  }
  if (PrimaryButton(ui, "Continuer")) ValidateAndContinue(ui);
  // Only when opened from the ready page: a first run has nowhere to go back to.
  if (ui.folders.from_home) {
    SameLineIfFits("Retour");
    if (SecondaryButton("Retour") || BackKeyPressed()) GoBack(ui);
  }
}
