#include "builder/log_file.h"

#include <windows.h>

#include <string>

namespace builder {

void AppendLogLine(const std::filesystem::path& file, std::string_view line) {
  HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  // One write for the line and its end, so a reader never sees one without
  // the other.
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text += '\n';
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(handle);
}

}  // namespace builder
