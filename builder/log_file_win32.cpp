#include "builder/log_file.h"

#include <windows.h>

namespace builder {

void AddLogLine(LogFile& log, std::string_view line) {
  log.pending.append(line);
  log.pending += '\n';
}

void FlushLog(LogFile& log) {
  if (log.pending.empty()) return;
  if (!log.handle) {
    HANDLE handle = CreateFileW(log.path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) log.handle = handle;
  }
  if (log.handle) {
    // Whole lines in one write: a reader never sees half of one.
    DWORD written = 0;
    WriteFile(static_cast<HANDLE>(log.handle), log.pending.data(), static_cast<DWORD>(log.pending.size()), &written,
              nullptr);
  }
  log.pending.clear();
}

void CloseLog(LogFile& log) {
  FlushLog(log);
  if (log.handle) CloseHandle(static_cast<HANDLE>(log.handle));
  log.handle = nullptr;
}

}  // namespace builder
