#include "platform/machine.h"

#include <windows.h>

#include <string>

#include "config/text.h"

namespace {

FARPROC NtdllFunction(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? GetProcAddress(ntdll, name) : nullptr;
}

}  // namespace

std::string WindowsVersionText() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto get_version = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(NtdllFunction("RtlGetVersion")));
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!get_version || get_version(&info) != 0) return "Windows (version inconnue)";
  return "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
         std::to_string(info.dwBuildNumber);
}

std::string WineVersion() {
  using WineGetVersionFn = const char*(__cdecl*)();
  const auto get_version =
      reinterpret_cast<WineGetVersionFn>(reinterpret_cast<void*>(NtdllFunction("wine_get_version")));
  const char* version = get_version ? get_version() : nullptr;
  return version ? version : "";
}

std::string UserName() {
  wchar_t name[256 + 1] = {};
  DWORD size = 256 + 1;
  if (!GetUserNameW(name, &size)) return "";
  return WideToUtf8(name);
}

std::filesystem::path WineHomeFolder() {
  // Wine gives every process its NT form, \??\Z:\home\alice.
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(L"WINEHOMEDIR", value, 32768);
  if (length == 0 || length >= 32768) return {};
  std::wstring home(value, length);
  if (home.rfind(L"\\??\\", 0) == 0) home.erase(0, 4);
  return home;
}
