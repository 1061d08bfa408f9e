#pragma once
// What a failed run tells the user beyond the step's own sentence: what most
// likely happened, in one sentence, and what to do about it, in another,
// judged from what the failing tool left behind (how it ended, its last
// lines) and from the run. Standard library only.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace builder {

enum class FailureKind {
  Unknown,           // nothing more to say than the step's sentence
  NoNetwork,         // the server could not be reached
  NameNotResolved,   // the server's name could not be looked up
  TimedOut,          // the server did not answer in time
  SecureConnection,  // the TLS handshake or the certificate failed
  DiskFull,
  EndedByWindows,    // a crash or another status code the system ended the tool with
  Antivirus,         // a program refused, or vanished since the kit was checked
  UntestedDisc,      // the compilation failed on a disc version nobody tested
  OutOfMemory,       // the compilation ran out of memory, after its one retry with fewer jobs
};

// What the run knows of the last thing that failed.
struct FailureFacts {
  std::string program;             // the tool's file name ("xwin.exe"), "" when no tool failed
  bool program_in_kit = false;     // it lies in the kit, which was whole when the run began
  bool started = true;
  std::uint32_t start_error = 0;   // the Windows error that kept it from starting
  std::uint32_t exit_code = 0;
  std::vector<std::string> output;  // its last lines, oldest first
  std::uint32_t system_error = 0;   // a file operation's Windows error, tool or not
  std::string target;                    // what the build tool names as failed ("…/recompiled_3.cpp.obj")
  std::vector<std::string> target_lines;  // what it printed for it, the command excluded
};
inline constexpr size_t kFailureOutputLines = 20;

// A file of the kit found missing once the run began, although the launcher
// found the kit whole when it started: `name` was taken away since.
FailureFacts VanishedFromKit(std::string name);

struct FailureContext {
  bool downloading = false;  // the failing step fetches files from the internet
  bool compiling = false;    // the failing step recompiles and compiles the game
  bool untested_disc = false;
  bool out_of_memory = false;              // the compile's failure was for memory (see jobs.h)
  int jobs = 0;                            // the compile's last job count
  std::uint64_t memory_per_job_bytes = 0;  // the kit's budget per job
  std::string folder;        // the game folder, as shown to the user
  std::string space_needed;  // what the build needs there ("6 Go")…
  std::uint64_t space_needed_bytes = 0;  // …and in bytes
  std::uint64_t free_bytes = std::numeric_limits<std::uint64_t>::max();  // free there now
  std::string error;         // the run's error as already shown
};

struct FailureAdvice {
  FailureKind kind = FailureKind::Unknown;
  std::string happened;  // for Unknown, "" unless a tool failed: then which, and its own words
  std::string to_do;
};

FailureAdvice AdviseFailure(const FailureFacts& facts, const FailureContext& context);

// "1,4 Go", "230 Mo": a free space as the advice gives it.
std::string SpaceText(std::uint64_t bytes);

}  // namespace builder
