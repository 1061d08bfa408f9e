#include "config/file_write.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each call its own temporary name: two writers of one file (the page and
// the worker both save the settings) must never write into the same one.
fs::path TemporaryName(const fs::path& file) {
  static std::atomic<unsigned> counter{0};
  fs::path temp = file;
  temp += L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L".tmp";
  return temp;
}

bool WriteAll(HANDLE out, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(out, content.data(), chunk, &written, nullptr) || written != chunk) return false;
    content.remove_prefix(chunk);
  }
  return true;
}

// Replacing a file fails for a moment while another writer replaces it too,
// or a reader (the game, an antivirus) has it open: a short wait is enough.
bool MoveReplacing(const fs::path& from, const fs::path& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    const bool transient = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!transient || attempt == 50) return false;
    Sleep(10);
  }
}

}  // namespace

bool WriteFileReplacing(const fs::path& file, std::string_view content) {
  std::error_code ec;
  return WriteFileReplacing(file, content, ec);
}

bool WriteFileReplacing(const fs::path& file, std::string_view content, std::error_code& ec) {
  ec.clear();
  const auto failed = [&ec](DWORD code) {
    ec.assign(static_cast<int>(code), std::system_category());
    return false;
  };
  // A read-only file stays as it is. Windows refuses to move over it anyway;
  // Wine would not, so the test is made here.
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    return failed(ERROR_ACCESS_DENIED);
  }

  const fs::path temp = TemporaryName(file);
  HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return failed(GetLastError());
  // On the disk before the new name points at it: after a power cut, a name
  // moved over unflushed data can lead to an empty or garbled file.
  const bool written = WriteAll(out, content) && FlushFileBuffers(out);
  const DWORD write_error = written ? 0 : GetLastError();
  CloseHandle(out);
  if (written && MoveReplacing(temp, file)) return true;
  const DWORD error = written ? GetLastError() : write_error;
  DeleteFileW(temp.c_str());
  return failed(error);
}
