#pragma once
// One external program as a hidden child process: its merged stdout and
// stderr read line by line through one pipe, the child and everything it
// starts kept in a job that dies with the run, and cancellation.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "build/tool_env.h"
#include "build/tool_runner.h"

namespace builder {

struct ProcessResult {
  bool started = false;         // the child was created and resumed
  bool cancelled = false;       // `cancel` was seen while it ran and the job was ended
  std::uint32_t exit_code = 1;  // once the child has ended
  std::string error;            // why it did not start, or why its output was lost (UTF-8)
};

// Runs args[0] (a full path, or a bare name Windows looks up itself) with the
// other arguments, in `working_dir` (the launcher's own when empty), with
// exactly `environment`. `on_line` is called on a reader thread, one line at a
// time. `cancel` is looked at every 100 ms. Returns once the child has ended
// and every handle is closed.
ProcessResult RunProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                         const Environment& environment, const LineCallback& on_line,
                         const std::atomic<bool>& cancel);

// The reader thread's body: reads `pipe` (a HANDLE to a pipe's read end) in
// 4096-byte chunks until every writer has gone, handing over each line.
void ReadPipeLines(void* pipe, const LineCallback& on_line);

}  // namespace builder
