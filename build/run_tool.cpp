// Builder::RunTool: one external program of the build, its command line and
// output in the log, its failure in French.

#include "build/builder.h"
#include "build/process_win32.h"
#include "build/tool_env.h"
#include "build/tool_runner.h"

namespace builder {

bool Builder::RunTool(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                      bool progress) {
  Log("> " + WideToUtf8(QuoteCommandLine(args)));

  // Runs on the reader thread; Log and SetDetail take the lock themselves.
  const LineCallback on_line = [this, progress](std::string_view line) {
    Log(line);
    if (!progress) return;
    std::string detail;
    float fraction = -1.0f;
    if (ParseProgress(line, detail, fraction)) SetDetail(detail, fraction);
  };

  const ProcessResult result =
      RunProcess(args, working_dir, MakeToolEnvironment(layout), on_line, cancel_requested);
  if (!result.started) {
    Fail(result.error);
    return false;
  }
  // The build's own cancellation handling reports it.
  if (result.cancelled) return false;
  // The tool ran, but part of its output never reached the log.
  if (!result.error.empty()) {
    Fail(result.error);
    return false;
  }
  if (result.exit_code != 0) {
    Fail("La commande a échoué (code " + std::to_string(result.exit_code) + "). Le journal complet est dans " +
         PathText(layout.builder_log) + ".");
    return false;
  }
  return true;
}

}  // namespace builder
