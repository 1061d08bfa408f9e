#include "builder/log_file.h"

#include <windows.h>

#include "config/text.h"

namespace builder {

namespace {

// Only the first failure is kept: it is the one that explains the rest.
// Never throws: a run that ends for want of memory still closes its log.
void KeepFailure(LogFile& log, const char* call) noexcept {
  if (!log.failure.empty()) return;
  const DWORD error = GetLastError();
  try {
    log.failure = std::string(call) + " : " + SystemMessage(error);
  } catch (...) {
    log.failure.clear();
  }
}

}  // namespace

void AddLogLine(LogFile& log, std::string_view line) {
  log.pending.append(line);
  log.pending += '\n';
}

void FlushLog(LogFile& log) {
  if (log.pending.empty()) return;
  if (!log.handle) {
    HANDLE handle = CreateFileW(log.path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      log.handle = handle;
    } else {
      KeepFailure(log, "CreateFileW");
    }
  }
  if (log.handle) {
    // Whole lines in one write: a reader never sees half of one.
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(log.handle), log.pending.data(), static_cast<DWORD>(log.pending.size()),
                   &written, nullptr)) {
      KeepFailure(log, "WriteFile");
    }
  }
  log.pending.clear();
}

void CloseLog(LogFile& log) {
  FlushLog(log);
  if (log.handle) CloseHandle(static_cast<HANDLE>(log.handle));
  log.handle = nullptr;
}

}  // namespace builder
