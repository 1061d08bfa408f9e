// The steps after ReadGame, until each lands in its own file: a run that
// reaches one of them ends with a message saying so, never with a success
// that installed nothing.

#include <system_error>

#include "build/builder.h"

namespace builder {

namespace {

constexpr const char* kDlssFileNames[] = {"nvngx_dlss.dll", "nvngx_dlss_LICENSE.txt"};

std::string NotYetAvailable(BuildStep step) {
  return std::string("Cette version du lanceur ne sait pas encore faire l'étape « ") +
         StepName(static_cast<int>(step)) + " ».";
}

}  // namespace

bool Builder::DownloadMsLibraries() {
  SetStep(BuildStep::MsLibraries, StepState::Running);
  Fail(NotYetAvailable(BuildStep::MsLibraries));
  Finish(false);
  return false;
}

bool Builder::DownloadDlss() {
  Fail(NotYetAvailable(BuildStep::Dlss));
  return false;
}

bool Builder::ConfigureProject() {
  SetStep(BuildStep::Configure, StepState::Running);
  Fail(NotYetAvailable(BuildStep::Configure));
  Finish(false);
  return false;
}

bool Builder::CompileProject() {
  SetStep(BuildStep::Compile, StepState::Running);
  Fail(NotYetAvailable(BuildStep::Compile));
  Finish(false);
  return false;
}

bool Builder::InstallGame(Settings&, const std::string&) {
  SetStep(BuildStep::Install, StepState::Running);
  Fail(NotYetAvailable(BuildStep::Install));
  Finish(false);
  return false;
}

int Builder::InstallDlssFiles(const Settings& settings) {
  // Only the removal is here yet: with DLSS chosen, the download above has
  // already ended the run.
  if (settings.dlss == "yes") return 0;
  for (const char* name : kDlssFileNames) {
    std::error_code ec;
    if (std::filesystem::remove(layout.game / Utf8ToWide(name), ec)) {
      Log(std::string(name) + " retiré du dossier du jeu.");
    }
  }
  return 0;
}

}  // namespace builder
