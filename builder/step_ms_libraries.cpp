// Step MsLibraries: the kit's xwin.exe downloads Microsoft's compiler
// libraries and the Windows SDK into construction/msvc, once per game folder.

#include <system_error>

#include "builder/builder.h"
#include "config/kit.h"
#include "platform/file_tree.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

// Microsoft retires manifest versions; the older one keeps a build possible
// when the newer one is refused.
constexpr const wchar_t* kXwinManifestVersions[] = {L"18", L"17"};

}  // namespace

StepOutcome Builder::DownloadMsLibraries(RunInput&) {
  if (MsLibsPresent(layout)) {
    Log("Bibliothèques Microsoft déjà présentes.");
    return StepOutcome::Skipped;
  }
  SetDetail("Téléchargement depuis les serveurs de Microsoft…", -1.0f);

  bool downloaded = false;
  for (const wchar_t* version : kXwinManifestVersions) {
    // Every attempt starts from an empty folder: a half download must not
    // pass the presence test afterwards.
    std::error_code ec;
    RemoveTree(layout.msvc, ec);
    const std::vector<std::wstring> args = {
        (layout.xwin / L"xwin.exe").wstring(),
        L"--accept-license",
        L"--manifest-version",
        version,
        L"--temp",
        L"splat",
        L"--output",
        layout.msvc.wstring(),
        L"--use-winsysroot-style",
        L"--preserve-ms-arch-notation",
        L"--disable-symlinks",
    };
    downloaded = RunTool(args, layout.construction, ToolProgress::None);
    if (downloaded || cancel_requested) break;
    Log("Nouvel essai avec une autre version des bibliothèques…");
    // The failed attempt is not the run's failure yet.
    ForgetError();
    SetStep(BuildStep::MsLibraries, StepState::Running);
  }
  if (cancel_requested) return StepOutcome::Failed;
  if (downloaded && MsLibsPresent(layout)) return StepOutcome::Done;
  if (!HasError()) Fail("Le téléchargement des bibliothèques Microsoft a échoué.");
  return StepOutcome::Failed;
}

}  // namespace builder
