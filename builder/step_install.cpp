// Step Install and the end of a successful build: the built game, the files
// that go beside it, the DLSS files and kelb2.toml staged, then swapped into
// the game folder all together or not at all; the build recorded in the
// settings once the new game is in place.

#include <algorithm>
#include <system_error>
#include <vector>

#include "builder/builder.h"
#include "builder/dlss_files.h"
#include "builder/file_copy.h"
#include "builder/staged_install.h"
#include "config/file_write.h"
#include "config/game_config.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "builder/uninstall.h"
#include "disc/sha1.h"
#include "platform/file_tree.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

// What the game needs beside it; the names are the build's own, in their
// exact case, so a stray upper-case tool or other text file stays out.
bool IsGameFile(const fs::path& file) {
  const fs::path extension = file.extension();
  return extension.native() == L".exe" || extension.native() == L".dll" ||
         file.filename().native() == L"gamecontrollerdb.txt";
}

bool IsBuiltGameFile(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_regular_file(ec) && IsGameFile(entry.path());
}

bool IsRuntimeLibrary(const fs::directory_entry& entry) { return entry.path().extension().native() == L".dll"; }

// Copies `from` into the staging folder under its own name, checks the copy's
// size, and adds it to the marker's list with the SHA-1 of what the copy
// wrote: each byte is read once and written once.
bool StageFile(const fs::path& from, const fs::path& staging, const InstallFileOps& ops,
               std::vector<InstalledFile>& installed, std::error_code& ec) {
  const fs::path to = staging / from.filename();
  std::string sha1;
  if (!ops.copy(from, to, sha1, ec)) return false;
  const std::uintmax_t size = fs::file_size(from, ec);
  if (ec) return false;
  if (fs::file_size(to, ec) != size || ec || sha1.empty()) {
    if (!ec) ec = std::make_error_code(std::errc::io_error);
    return false;
  }
  installed.push_back({WideToUtf8(from.filename().native()), size, sha1});
  return true;
}

// The system's words already end with a full stop; ours do not.
std::string Sentence(const std::string& text) { return text.ends_with('.') ? text : text + "."; }

// Stages every file of `folder` that `wanted` picks and adds it to the swap.
// A copy that fails stops it: the run's error, without the word on the
// previous game; "" otherwise. `list_ec` is the listing's own error.
std::string StageFolder(const fs::path& folder, bool (*wanted)(const fs::directory_entry&), const fs::path& staging,
                        const InstallFileOps& ops, std::vector<InstalledFile>& installed,
                        std::vector<SwapEntry>& swap, std::error_code& list_ec) {
  fs::directory_iterator it(folder, list_ec);
  for (const fs::directory_iterator end; !list_ec && it != end; it.increment(list_ec)) {
    const fs::path& from = it->path();
    if (!wanted(*it)) continue;
    std::error_code copy_ec;
    if (!StageFile(from, staging, ops, installed, copy_ec)) {
      return "Copie impossible de " + WideToUtf8(from.filename().native()) + " : " + Sentence(ErrorText(copy_ec));
    }
    swap.push_back({from.filename().native()});
  }
  return "";
}

// The run's error when the swap stopped; `unchanged` is said only when the
// previous game is whole again.
std::string SwapFailureText(const SwapResult& result, const std::string& unchanged) {
  if (result.ec == LinkLeftError()) {
    return WideToUtf8(result.failed_name) + " est, dans le dossier du jeu, un lien vers un fichier d'ailleurs (posé "
           "par un gestionnaire de mods ?) : le lanceur ne le remplace pas, pour ne rien changer à ce qu'il désigne. "
           "Retire ce lien, puis relance la construction." + unchanged;
  }
  std::string text = "Impossible de remplacer " + WideToUtf8(result.failed_name) + " dans le dossier du jeu : " +
                     Sentence(ErrorText(result.ec));
  if (IsSharingViolation(result.ec)) text += " Le jeu ou un autre programme l'utilise : ferme-le et réessaie.";
  if (!result.restored) {
    text += " L'ancien jeu n'a pas pu être remis en place entièrement : ferme le jeu, puis relance le lanceur "
            "pour le réparer.";
  } else {
    text += unchanged;
  }
  return text;
}

std::string NotBuiltText(const Layout& layout) {
  return WideToUtf8(std::wstring(layout.facts->executable)) + " introuvable après la compilation.";
}

bool WasSkipped(const SwapResult& result, const std::wstring& name) {
  return std::find(result.skipped.begin(), result.skipped.end(), name) != result.skipped.end();
}

}  // namespace

// CMake keeps copies of its own try-compiles and intermediate files in
// CMakeFiles folders; an executable there is never the game.
bool FindOutputFolder(const Layout& layout, fs::path& folder) {
  std::error_code ec;
  fs::recursive_directory_iterator it(layout.objects, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (name.native() == L"CMakeFiles") {
      it.disable_recursion_pending();
    } else if (name.native() == layout.facts->executable) {
      folder = it->path().parent_path();
      return true;
    }
  }
  return false;
}

StepOutcome Builder::InstallGame(RunInput& input) {
  Settings& settings = input.settings;
  SetDetail("Installation…", -1.0f);

  fs::path output;
  if (!FindOutputFolder(layout, output)) {
    Fail(NotBuiltText(layout));
    return StepOutcome::Failed;
  }

  std::error_code ec;
  fs::create_directories(layout.game, ec);
  const InstallFolders folders = MakeInstallFolders(layout);
  // A start normally clears what a killed install left; a leftover here would
  // otherwise be mistaken for this run's. Old files it could not put back
  // must stay where they wait: this run would clear that folder for its own.
  const InstallRecovery recovery = RecoverInterruptedInstall(layout);
  if (!recovery.settled) {
    Fail("Une installation interrompue n'a pas pu être annulée : les fichiers de l'ancien jeu sont gardés dans " +
         PathText(folders.backup) + ". Ferme le jeu et tout programme qui utilise ses fichiers, puis relance la "
         "construction.");
    return StepOutcome::Failed;
  }
  if (!recovery.notice.empty()) Log(recovery.notice);
  // A marker that another program holds open cannot be read, yet says a
  // whole game is there.
  const bool had_game = GameInstalled(layout) || fs::exists(layout.game / kInstallMarkerName, ec);
  const std::string unchanged = had_game ? " Le jeu installé avant est inchangé et reste jouable." : "";

  RemoveTree(folders.staging, ec);
  fs::create_directories(folders.staging, ec);
  if (ec) {
    NoteSystemError(ec);
    Fail("Impossible de préparer l'installation dans " + PathText(folders.staging) + " : " + Sentence(ErrorText(ec)) +
         unchanged);
    return StepOutcome::Failed;
  }
  // Every failure from here leaves the game folder as it was.
  std::vector<SwapEntry> swap;
  const std::string failure = StageInstall(settings, output, folders, unchanged, swap);
  if (!failure.empty()) {
    RemoveInstallLeftovers(folders);
    Fail(failure);
    return StepOutcome::Failed;
  }

  const SwapResult result = SwapStagedFiles(folders, swap, install_ops);
  if (!result.succeeded) {
    Fail(SwapFailureText(result, unchanged));
    return StepOutcome::Failed;
  }
  UnlistSkippedDlssFiles(swap, result);
  // A new game replaces whatever an unfinished uninstall meant to take away.
  ForgetUnfinishedUninstall(layout);
  const int installed = LogSwapOutcome(swap, result);
  Log("Installé : " + std::to_string(installed) + " fichiers dans " + PathText(layout.game));
  Log("Configuration du jeu écrite : " + PathText(GameConfigFile(layout)));

  if (settings.clean_after) {
    // The downloads (msvc, dlss) and the rest of the working copy stay: only
    // what a rebuild can make again is removed.
    RemoveTree(layout.objects, ec);
    RemoveTree(layout.build_project / L"generated", ec);
    Log("Objets de compilation effacés.");
  }

  settings.sha1 = input.sha1;
  settings.kit_built = KitVersion(layout);
  SaveSettingsOrSay(settings);
  // The old files go only now: until the settings name the new build, a
  // start can still tell what happened.
  RemoveInstallLeftovers(folders);
  return StepOutcome::Done;
}

std::string Builder::StageInstall(const Settings& settings, const fs::path& output, const InstallFolders& folders,
                                  const std::string& unchanged, std::vector<SwapEntry>& swap) {
  std::vector<InstalledFile> installed;
  std::error_code ec;
  std::string failure = StageFolder(output, IsBuiltGameFile, folders.staging, install_ops, installed, swap, ec);
  if (!failure.empty()) return failure + unchanged;
  // The folder was listed a moment ago to find kelb2.exe: failing to list it
  // now must not pass for an installation.
  if (ec) return "Erreur inattendue : " + ErrorText(ec) + " (" + PathText(output) + ")";
  if (!fs::exists(folders.staging / layout.facts->executable, ec)) return NotBuiltText(layout);

  // The kit's runtime libraries. Only the copy into the staging folder can
  // fail now (a full disk): skipping one would leave an old library beside
  // the new game.
  failure = StageFolder(layout.redist, IsRuntimeLibrary, folders.staging, install_ops, installed, swap, ec);
  if (!failure.empty()) return failure + unchanged;

  // DLSS files are optional: one that cannot be swapped stays as it was and
  // the rest of the game is still installed.
  for (const SwapEntry& entry : PlaceDlssFiles(settings, folders.staging, installed)) swap.push_back(entry);

  std::string message;
  const std::wstring config_name(layout.facts->config_file);
  if (!WriteGameConfig(layout, settings, folders.staging / config_name, message)) return message;
  swap.push_back({config_name});
  std::error_code ec_marker;
  if (!WriteFileReplacing(folders.staging / kInstallMarkerName, InstallMarkerText(installed), ec_marker)) {
    NoteSystemError(ec_marker);
    return "Impossible d'écrire " + PathText(folders.staging / kInstallMarkerName) + " : " +
           Sentence(ErrorText(ec_marker)) + unchanged;
  }
  swap.push_back({kInstallMarkerName});
  return "";
}

std::vector<SwapEntry> Builder::PlaceDlssFiles(const Settings& settings, const fs::path& folder,
                                               std::vector<InstalledFile>& listed) {
  // Only NVIDIA's own files go next to the game, whatever lies in the
  // download folder, and together: the library without its licence (a
  // download that failed halfway) is no install of DLSS.
  bool verified = settings.dlss == DlssChoice::Yes;
  for (const PinnedFile& file : DlssFiles()) {
    std::string message;
    verified = verified && !file.blob_sha1.empty() &&
               VerifyPinnedFile(layout.dlss_dir / Utf8ToWide(file.local_name), file, message);
  }
  std::vector<SwapEntry> entries;
  for (const PinnedFile& file : DlssFiles()) {
    const std::wstring name = Utf8ToWide(file.local_name);
    const fs::path source = layout.dlss_dir / name;
    std::error_code ec;
    if (verified) {
      std::string sha1;
      if (install_ops.copy(source, folder / name, sha1, ec)) {
        entries.push_back({name, true, true});
        listed.push_back({file.local_name, file.size, sha1});
      } else {
        Log("ERREUR : copie impossible de " + file.local_name + " : " + ErrorText(ec));
      }
    } else if (ExamineName(layout.game / name) != NameKind::Missing) {
      // Without DLSS, or without the download a failed step left out: the
      // game goes without it, and so does the game folder.
      entries.push_back({name, false, true});
    }
  }
  return entries;
}

void Builder::ListDlssFilesInPlace(const std::vector<InstalledFile>& placed, const std::vector<std::string>& kept) {
  std::vector<InstalledFile> files;
  if (!ReadInstallMarker(layout.game, files)) {
    Log("ERREUR : " + PathText(layout.game / kInstallMarkerName) + " n'a pas pu être relu : les fichiers de NVIDIA "
        "n'y sont pas inscrits.");
    return;
  }
  std::erase_if(files, [&](const InstalledFile& f) {
    return IsDlssFile(f.name) && std::find(kept.begin(), kept.end(), f.name) == kept.end();
  });
  files.insert(files.end(), placed.begin(), placed.end());
  std::error_code ec;
  if (!WriteFileReplacing(layout.game / kInstallMarkerName, InstallMarkerText(files), ec)) {
    Log("ERREUR : impossible de mettre à jour " + PathText(layout.game / kInstallMarkerName) + " : " + ErrorText(ec));
  }
}

void Builder::UnlistSkippedDlssFiles(const std::vector<SwapEntry>& swap, const SwapResult& result) {
  // The marker was written before the swap: a DLSS file the swap had to leave
  // as it was is not the one it lists.
  std::vector<InstalledFile> files;
  if (result.skipped.empty() || !ReadInstallMarker(layout.game, files)) return;
  std::vector<InstalledFile> placed;
  for (const InstalledFile& file : files) {
    const std::wstring name = Utf8ToWide(file.name);
    const bool staged = std::any_of(swap.begin(), swap.end(), [&](const SwapEntry& e) { return e.name == name && e.staged; });
    if (IsDlssFile(file.name) && staged && !WasSkipped(result, name)) placed.push_back(file);
  }
  ListDlssFilesInPlace(placed);
}

int Builder::LogSwapOutcome(const std::vector<SwapEntry>& swap, const SwapResult& result) {
  for (size_t i = 0; i < result.skipped.size(); ++i) {
    const auto entry = std::find_if(swap.begin(), swap.end(),
                                    [&](const SwapEntry& e) { return e.name == result.skipped[i]; });
    const bool staged = entry != swap.end() && entry->staged;
    Log(std::string(staged ? "ERREUR : copie impossible de " : "ERREUR : impossible de retirer ") +
        WideToUtf8(result.skipped[i]) + " : " + ErrorText(result.skipped_errors[i]));
  }
  int installed = 0;
  for (const SwapEntry& entry : swap) {
    if (WasSkipped(result, entry.name)) continue;
    if (!entry.staged) {
      Log(WideToUtf8(entry.name) + " retiré du dossier du jeu.");
    } else if (entry.name != layout.facts->config_file && entry.name != kInstallMarkerName) {
      ++installed;
    }
  }
  return installed;
}

void AdoptUnlistedDlssFiles(const fs::path& game) {
  std::vector<InstalledFile> files;
  if (!ReadInstallMarker(game, files)) return;
  bool adopted = false;
  for (const PinnedFile& file : DlssFiles()) {
    const bool listed = std::any_of(files.begin(), files.end(), [&](const InstalledFile& f) { return f.name == file.local_name; });
    const fs::path there = game / Utf8ToWide(file.local_name);
    std::string message;
    if (listed || file.blob_sha1.empty() || ExamineName(there) != NameKind::File ||
        !VerifyPinnedFile(there, file, message)) {
      continue;
    }
    files.push_back({file.local_name, file.size, FileSha1Hex(there)});
    adopted = true;
  }
  if (adopted) WriteFileReplacing(game / kInstallMarkerName, InstallMarkerText(files));
}

StepOutcome Builder::InstallDlssAlone(RunInput& input) {
  std::string failure;
  const int copied = InstallDlssFiles(input.settings, failure);
  if (!failure.empty()) {
    RecordDlssInstalled(input.settings);
    Fail(failure);
    return StepOutcome::Failed;
  }
  Log("NVIDIA DLSS : " + std::to_string(copied) + " fichier(s) installé(s).");
  return StepOutcome::Done;
}

int Builder::InstallDlssFiles(const Settings& settings, std::string& message) {
  std::vector<InstalledFile> placed;
  std::vector<std::string> kept;  // could not be taken away: still the game's
  int copied = 0;
  for (const SwapEntry& entry : PlaceDlssFiles(settings, layout.game, placed)) {
    std::error_code ec;
    if (entry.staged) {
      ++copied;
    } else if (RemoveName(layout.game / entry.name, ec)) {
      Log(WideToUtf8(entry.name) + " retiré du dossier du jeu.");
    } else {
      message = "Impossible de retirer " + PathText(layout.game / entry.name) + " : " + Sentence(ErrorText(ec)) +
                " Ferme le jeu ou ce qui utilise ce fichier, puis réessaie.";
      kept.push_back(WideToUtf8(entry.name));
    }
  }
  ListDlssFilesInPlace(placed, kept);
  return copied;
}

}  // namespace builder
