// Builder::RunTool: one external program of the build, its command line and
// output in the log, its failure in French.

#include <deque>

#include "builder/builder.h"
#include "builder/tool_env.h"
#include "builder/tool_output.h"
#include "platform/command_line.h"
#include "platform/process.h"

namespace builder {

bool Builder::RunTool(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                      ToolProgress progress) {
  Log("> " + WideToUtf8(QuoteCommandLine(args)));
  // On disk before the tool runs, however long it stays silent.
  FlushLogFile();

  // What a failure is judged by: this tool's, not an earlier one's.
  failure_facts = FailureFacts{};
  std::deque<std::string> last_lines;

  // Runs on the reader thread; Log and SetDetail take the lock themselves.
  NinjaFailure failure;
  const LineCallback on_line = [this, progress, &failure, &last_lines](std::string_view line) {
    Log(line);
    last_lines.emplace_back(line);
    if (last_lines.size() > kFailureOutputLines) last_lines.pop_front();
    if (progress == ToolProgress::None) return;
    NoteNinjaLine(failure, line);
    std::string detail;
    float fraction = -1.0f;
    if (ParseProgress(line, detail, fraction)) SetDetail(detail, fraction);
  };

  // Cut on the reader thread, as the bytes arrive; the unfinished last line
  // is only known to be whole once the tool has ended.
  LineSplitter splitter;
  const OutputCallback on_output = [this, &splitter, &on_line](std::string_view bytes) {
    SplitLines(splitter, bytes, on_line);
    // A full read while the tool is chatty, a line or two while it is
    // quiet: what it printed is on disk as soon as it was read.
    FlushLogFile();
  };
  const ProcessResult result =
      RunProcess(args, working_dir, EnvironmentBlock(MakeToolEnvironment(layout)), on_output, cancel_requested);
  FlushLines(splitter, on_line);
  if (!result.cancelled && (!result.started || result.exit_code != 0)) {
    failure_facts.program = WideToUtf8(args[0].substr(args[0].find_last_of(L"\\/") + 1));
    failure_facts.program_in_kit = InsideFolder(args[0], layout.kit);
    failure_facts.started = result.started;
    failure_facts.start_error = result.start_error;
    failure_facts.exit_code = result.exit_code;
    failure_facts.output.assign(last_lines.begin(), last_lines.end());
    failure_facts.target = failure.target;
    // The first line after FAILED: is the command itself.
    if (failure.output.size() > 1) failure_facts.target_lines.assign(failure.output.begin() + 1, failure.output.end());
  }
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
    const std::string explanation = ExitCodeExplanation(result.exit_code);
    const std::string quote = QuoteNinjaFailure(failure);
    Fail("La commande a échoué (code " + std::to_string(result.exit_code) + "). Le journal complet est dans " +
             PathText(layout.builder_log) + "." + (explanation.empty() ? "" : " " + explanation),
         quote);
    return false;
  }
  return true;
}

}  // namespace builder
