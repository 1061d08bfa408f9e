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
#include "disc/sha1.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

// The folder of the first kelb2.exe below the build folder. CMake keeps
// copies of its own try-compiles and intermediate files in CMakeFiles
// folders; an executable there is never the game.
bool FindOutputFolder(const fs::path& objets, fs::path& folder) {
  std::error_code ec;
  fs::recursive_directory_iterator it(objets, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (name.native() == L"CMakeFiles") {
      it.disable_recursion_pending();
    } else if (name.native() == L"kelb2.exe") {
      folder = it->path().parent_path();
      return true;
    }
  }
  return false;
}

// What the game needs beside it; the names are the build's own, in their
// exact case, so a stray upper-case tool or other text file stays out.
bool IsGameFile(const fs::path& file) {
  const fs::path extension = file.extension();
  return extension.native() == L".exe" || extension.native() == L".dll" ||
         file.filename().native() == L"gamecontrollerdb.txt";
}

// Copies `from` into the staging folder under its own name, checks the copy's
// size, and adds it to the marker's list.
bool StageFile(const fs::path& from, const fs::path& staging, const InstallFileOps& ops,
               std::vector<InstalledFile>& installed, std::error_code& ec) {
  const fs::path to = staging / from.filename();
  if (!ops.copy(from, to, ec)) return false;
  const std::uintmax_t size = fs::file_size(from, ec);
  if (ec) return false;
  if (fs::file_size(to, ec) != size || ec) {
    if (!ec) ec = std::make_error_code(std::errc::io_error);
    return false;
  }
  const std::string sha1 = FileSha1Hex(to);
  if (sha1.empty()) {
    ec = std::make_error_code(std::errc::io_error);
    return false;
  }
  installed.push_back({WideToUtf8(from.filename().native()), size, sha1});
  return true;
}

// The system's words already end with a full stop; ours do not.
std::string Sentence(const std::string& text) { return text.ends_with('.') ? text : text + "."; }

bool IsSharingViolation(const std::error_code& ec) {
  return ec.category() == std::system_category() && (ec.value() == 32 || ec.value() == 33);  // sharing, lock
}

}  // namespace

bool Builder::InstallGame(Settings& settings, const std::string& sha1) {
  SetStep(BuildStep::Install, StepState::Running);
  SetDetail("Installation…", -1.0f);

  fs::path output;
  if (!FindOutputFolder(layout.objets, output)) return FailRun("kelb2.exe introuvable après la compilation.");

  std::error_code ec;
  fs::create_directories(layout.game, ec);
  const InstallFolders folders = MakeInstallFolders(layout);
  // A start normally clears what a killed install left; a leftover here would
  // otherwise be mistaken for this run's. Old files it could not put back
  // must stay where they wait: this run would clear that folder for its own.
  const InstallRecovery recovery = RecoverInterruptedInstall(layout);
  if (!recovery.settled) {
    return FailRun("Une installation interrompue n'a pas pu être annulée : les fichiers de l'ancien jeu sont gardés "
                   "dans " + PathText(folders.backup) + ". Ferme le jeu et tout programme qui utilise ses fichiers, "
                   "puis relance la construction.");
  }
  if (!recovery.notice.empty()) Log(recovery.notice);
  // A marker that another program holds open cannot be read, yet says a
  // whole game is there.
  const bool had_game = GameInstalled(layout) || fs::exists(layout.game / kInstallMarkerName, ec);
  const std::string unchanged = had_game ? " Le jeu installé avant est inchangé et reste jouable." : "";

  fs::remove_all(folders.staging, ec);
  fs::create_directories(folders.staging, ec);
  if (ec) {
    return FailRun("Impossible de préparer l'installation dans " + PathText(folders.staging) + " : " +
                   Sentence(ErrorText(ec)) + unchanged);
  }
  // Every failure from here leaves the game folder as it was.
  const auto fail_staged = [&](const std::string& message) {
    RemoveInstallLeftovers(folders);
    return FailRun(message);
  };

  std::vector<InstalledFile> installed;
  std::vector<SwapEntry> swap;
  fs::directory_iterator it(output, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path& from = it->path();
    std::error_code file_ec;
    if (!it->is_regular_file(file_ec) || !IsGameFile(from)) continue;
    if (!StageFile(from, folders.staging, install_ops, installed, file_ec)) {
      return fail_staged("Copie impossible de " + WideToUtf8(from.filename().native()) + " : " +
                         Sentence(ErrorText(file_ec)) + unchanged);
    }
    swap.push_back({from.filename().native()});
  }
  // The folder was listed a moment ago to find kelb2.exe: failing to list it
  // now must not pass for an installation.
  if (ec) return fail_staged("Erreur inattendue : " + ErrorText(ec) + " (" + PathText(output) + ")");
  if (!fs::exists(folders.staging / L"kelb2.exe", ec)) {
    return fail_staged("kelb2.exe introuvable après la compilation.");
  }

  // The kit's runtime libraries. Only the copy into the staging folder can
  // fail now (a full disk): skipping one would leave an old library beside
  // the new game.
  fs::directory_iterator redist(layout.redist, ec);
  for (const fs::directory_iterator end; !ec && redist != end; redist.increment(ec)) {
    const fs::path& from = redist->path();
    if (from.extension().native() != L".dll") continue;
    std::error_code copy_ec;
    if (!StageFile(from, folders.staging, install_ops, installed, copy_ec)) {
      return fail_staged("Copie impossible de " + WideToUtf8(from.filename().native()) + " : " +
                         Sentence(ErrorText(copy_ec)) + unchanged);
    }
    swap.push_back({from.filename().native()});
  }
  int count = static_cast<int>(swap.size());

  // DLSS files are optional: one that cannot be swapped stays as it was and
  // the rest of the game is still installed.
  std::vector<std::string> removed_dlss;
  for (const PinnedFile& file : DlssFiles()) {
    const std::wstring name = Utf8ToWide(file.local_name);
    if (settings.dlss == "yes") {
      const fs::path source = layout.dlss_dir / name;
      std::string message;
      if (file.blob_sha1.empty() || !VerifyPinnedFile(source, file, message)) continue;
      std::error_code copy_ec;
      if (install_ops.copy(source, folders.staging / name, copy_ec)) {
        swap.push_back({name, true, true});
        ++count;
      } else {
        Log("ERREUR : copie impossible de " + file.local_name + " : " + ErrorText(copy_ec));
      }
    } else if (fs::exists(layout.game / name, ec)) {
      swap.push_back({name, false, true});
      removed_dlss.push_back(file.local_name);
    }
  }

  std::string message;
  if (!WriteGameConfig(layout, settings, folders.staging / L"kelb2.toml", message)) return fail_staged(message);
  swap.push_back({L"kelb2.toml"});
  if (!WriteFileReplacing(folders.staging / kInstallMarkerName, InstallMarkerText(installed))) {
    return fail_staged("Impossible d'écrire " + PathText(folders.staging / kInstallMarkerName) + "." + unchanged);
  }
  swap.push_back({kInstallMarkerName});

  const SwapResult result = SwapStagedFiles(folders, swap, install_ops);
  if (!result.succeeded) {
    std::string text = "Impossible de remplacer " + WideToUtf8(result.failed_name) + " dans le dossier du jeu : " +
                       Sentence(ErrorText(result.ec));
    if (IsSharingViolation(result.ec)) text += " Le jeu ou un autre programme l'utilise : ferme-le et réessaie.";
    if (!result.restored) {
      text += " L'ancien jeu n'a pas pu être remis en place entièrement : ferme le jeu, puis relance le lanceur "
              "pour le réparer.";
    } else {
      text += unchanged;
    }
    return FailRun(text);
  }
  for (size_t i = 0; i < result.skipped.size(); ++i) {
    const std::string name = WideToUtf8(result.skipped[i]);
    const auto entry = std::find_if(swap.begin(), swap.end(),
                                    [&](const SwapEntry& e) { return e.name == result.skipped[i]; });
    const bool staged = entry != swap.end() && entry->staged;
    Log(std::string(staged ? "ERREUR : copie impossible de " : "ERREUR : impossible de retirer ") + name + " : " +
        ErrorText(result.skipped_errors[i]));
    if (staged) --count;
    removed_dlss.erase(std::remove(removed_dlss.begin(), removed_dlss.end(), name), removed_dlss.end());
  }
  for (const std::string& name : removed_dlss) Log(name + " retiré du dossier du jeu.");
  Log("Installé : " + std::to_string(count) + " fichiers dans " + PathText(layout.game));
  SetStep(BuildStep::Install, StepState::Done);
  Log("Configuration du jeu écrite : " + PathText(layout.game / L"kelb2.toml"));

  if (settings.clean_after) {
    // The downloads (msvc, dlss) and the rest of the working copy stay: only
    // what a rebuild can make again is removed.
    fs::remove_all(layout.objets, ec);
    fs::remove_all(layout.build_project / L"generated", ec);
    Log("Objets de compilation effacés.");
  }

  settings.sha1 = sha1;
  settings.kit_built = KitVersion(layout);
  SaveSettingsOrSay(settings);
  // The old files go only now: until the settings name the new build, a
  // start can still tell what happened.
  RemoveInstallLeftovers(folders);
  Log("Construction terminée.");
  Finish(true);
  return true;
}

int Builder::InstallDlssFiles(const Settings& settings) {
  int copied = 0;
  for (const PinnedFile& file : DlssFiles()) {
    const fs::path target = layout.game / Utf8ToWide(file.local_name);
    std::error_code ec;
    if (settings.dlss == "yes") {
      // Only NVIDIA's own file goes next to the game, whatever lies in the
      // download folder.
      const fs::path source = layout.dlss_dir / Utf8ToWide(file.local_name);
      std::string message;
      if (file.blob_sha1.empty() || !VerifyPinnedFile(source, file, message)) continue;
      if (CopyFileOverwriting(source, target, ec)) {
        ++copied;
      } else {
        Log("ERREUR : copie impossible de " + file.local_name + " : " + ErrorText(ec));
      }
    } else if (fs::remove(target, ec)) {
      Log(file.local_name + " retiré du dossier du jeu.");
    }
  }
  return copied;
}

}  // namespace builder
