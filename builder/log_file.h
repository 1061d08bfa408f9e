#pragma once
// The build log of one run: kept open while the run lasts, shared so the
// user can open it while it grows, and written in batches. What the run has
// flushed is on disk whatever happens to the process afterwards.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace builder {

struct LogFile {
  std::filesystem::path path;
  void* handle = nullptr;  // HANDLE, opened on the first flush
  std::string pending;     // whole lines, each with its line feed
  // The first open or write that failed, by the call's name and the system's
  // words ("CreateFileW : Accès refusé."); "" while every line got through.
  std::string failure;
};

// Adds `line` and one line feed to what the next flush writes.
void AddLogLine(LogFile& log, std::string_view line);

// Appends what is pending to the file, creating it; a file that cannot be
// opened or written loses those lines, keeps the first failure in `failure`
// and is tried again at the next flush.
void FlushLog(LogFile& log);

// Flushes and closes; the next flush opens the file again.
void CloseLog(LogFile& log);

// The last `count` lines of a log file, without their line ends; empty when
// it cannot be read. Only the file's end is read.
std::vector<std::string> LastLogLines(const std::filesystem::path& log, std::size_t count);

}  // namespace builder
