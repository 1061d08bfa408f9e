#pragma once
// Every child process the launcher starts: a build tool run hidden inside a
// job with its merged output read through one pipe, and the game started on
// its own.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A piece of a tool's output, bytes as the tool wrote them; pieces cut lines
// anywhere.
using OutputCallback = std::function<void(std::string_view bytes)>;

struct ProcessResult {
  bool started = false;         // the child was created and resumed
  bool cancelled = false;       // `cancel` was seen while it ran and the job was ended
  std::uint32_t exit_code = 1;  // once the child has ended
  std::string error;            // why it did not start, or why its output was lost (UTF-8)
  std::uint32_t start_error = 0;  // the Windows error code that kept it from starting
};

// Runs args[0] (a full path, or a bare name Windows looks up itself), and
// whatever it starts, below normal priority, with the other arguments, in
// `working_dir` (the launcher's own when empty), with exactly
// `environment_block` ("NAME=value\0...\0\0", as CreateProcessW takes it). `on_output` is called on a reader thread. `cancel` is looked at every
// 100 ms. Returns once the child has ended and every handle is closed.
ProcessResult RunProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                         const std::wstring& environment_block, const OutputCallback& on_output,
                         const std::atomic<bool>& cancel);

// Starts args[0] with the whole list as its command line, in `working_dir`,
// with its own window (a console program runs without one) and the
// launcher's environment. True when the process was created; it is neither
// waited for nor tracked.
bool StartDetachedProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir);

// A process started on its own that the launcher still follows (the game):
// the system's handle, kept until ReleaseProcess.
struct FollowedProcess {
  void* handle = nullptr;
};

// The same start as StartDetachedProcess, the process kept to be followed.
bool StartFollowedProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                          FollowedProcess& process);
// True once it has ended, with its exit code; waits at most `milliseconds`.
bool ProcessEnded(const FollowedProcess& process, std::uint32_t milliseconds, std::uint32_t& exit_code);
void ReleaseProcess(FollowedProcess& process);

// Whether a process of this very program file runs now, whoever started it
// (the launcher before a restart, a shortcut, Steam).
bool ProgramRunning(const std::filesystem::path& program);

// The programs that hold `file` open, by the names Windows shows for them;
// empty when none or when Windows cannot tell (Wine never can).
std::vector<std::string> ProgramsUsing(const std::filesystem::path& file);
