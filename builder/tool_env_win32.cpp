#include "builder/tool_env.h"

#include <windows.h>

namespace builder {

Environment ReadEnvironment() {
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return {};
  Environment environment = ParseEnvironmentBlock(block);
  FreeEnvironmentStringsW(block);
  return environment;
}

std::filesystem::path ShortPath(const std::filesystem::path& path) {
  const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::wstring buffer(needed, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), needed);
  if (length == 0 || length >= needed) return path;
  buffer.resize(length);
  return buffer;
}

}  // namespace builder
