// Step Install and the end of a successful build: the built game and the
// files that go beside it copied into the game folder, the DLSS files added or
// removed, kelb2.toml written, the build recorded in the settings.

#include <system_error>

#include "builder/builder.h"
#include "builder/dlss_files.h"
#include "builder/file_copy.h"
#include "config/game_config.h"
#include "config/kit.h"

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

}  // namespace

bool Builder::InstallGame(Settings& settings, const std::string& sha1) {
  SetStep(BuildStep::Install, StepState::Running);
  SetDetail("Installation…", -1.0f);

  fs::path output;
  if (!FindOutputFolder(layout.objets, output)) return FailRun("kelb2.exe introuvable après la compilation.");

  std::error_code ec;
  fs::create_directories(layout.game, ec);
  int count = 0;
  fs::directory_iterator it(output, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path& from = it->path();
    std::error_code file_ec;
    if (!it->is_regular_file(file_ec) || !IsGameFile(from)) continue;
    if (!CopyFileOverwriting(from, layout.game / from.filename(), file_ec)) {
      return FailRun("Copie impossible de " + WideToUtf8(from.filename().native()) + " : " + ErrorText(file_ec) +
                     ". Le jeu est peut-être encore ouvert ?");
    }
    ++count;
  }
  // The folder was listed a moment ago to find kelb2.exe: failing to list it
  // now must not pass for an installation.
  if (ec) return FailRun("Erreur inattendue : " + ErrorText(ec) + " (" + PathText(output) + ")");

  // The kit's runtime libraries; one that cannot be copied is simply not
  // counted.
  fs::directory_iterator redist(layout.redist, ec);
  for (const fs::directory_iterator end; !ec && redist != end; redist.increment(ec)) {
    const fs::path& from = redist->path();
    if (from.extension().native() != L".dll") continue;
    std::error_code copy_ec;
    if (CopyFileOverwriting(from, layout.game / from.filename(), copy_ec)) ++count;
  }

  count += InstallDlssFiles(settings);
  Log("Installé : " + std::to_string(count) + " fichiers dans " + PathText(layout.game));
  SetStep(BuildStep::Install, StepState::Done);

  std::string message;
  if (!WriteGameConfig(layout, settings, message)) return FailRun(message);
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
  SaveSettings(settings, layout.settings_file);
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
