/*
 * Asks Windows for the launcher's variables, a path's short form and the system folder. None of
 * these functions reports an error: each falls back on an empty map, the path it was given or the
 * usual System32 folder.
 */
#include "builder/tool_env.h"

#include <windows.h>

namespace builder {

Environment ReadEnvironment() {
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return {};
  // The map holds its own copies, so the block can be freed right after.
  Environment environment = ParseEnvironmentBlock(block);
  FreeEnvironmentStringsW(block);
  return environment;
}

std::filesystem::path ShortPath(const std::filesystem::path& path) {
  const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::wstring buffer(needed, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), needed);
  // The first call counts the terminator, the second does not: 5 then 4 for "C:\A". A length that
  // reaches needed means the buffer was too small.
  if (length == 0 || length >= needed) return path;
  buffer.resize(length);
  return buffer;
}

std::filesystem::path CurlProgram() {
#ifdef KELB2_TEST_SETTINGS
  std::wstring stand_in(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"KELB2_TEST_CURL", stand_in.data(), static_cast<DWORD>(stand_in.size()));
  if (length > 0 && length < stand_in.size()) return stand_in.substr(0, length);
#endif
  wchar_t system[MAX_PATH] = L"C:\\Windows\\System32";
  const UINT length_system = GetSystemDirectoryW(system, MAX_PATH);
  if (length_system == 0 || length_system >= MAX_PATH) return std::filesystem::path(L"C:\\Windows\\System32") / L"curl.exe";
  return std::filesystem::path(std::wstring(system, length_system)) / L"curl.exe";
}

}  // namespace builder
