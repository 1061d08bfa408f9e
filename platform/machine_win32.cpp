#include "platform/machine.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "config/text.h"

namespace {

FARPROC NtdllFunction(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? GetProcAddress(ntdll, name) : nullptr;
}

constexpr wchar_t kControlledAccessKey[] =
    L"SOFTWARE\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\Controlled Folder Access";
constexpr wchar_t kControlledAccessPolicyKey[] =
    L"SOFTWARE\\Policies\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\Controlled Folder Access";

// The mode a policy sets wins over the one chosen in Windows Security.
DWORD ControlledAccessMode() {
  for (const wchar_t* key : {kControlledAccessPolicyKey, kControlledAccessKey}) {
    DWORD mode = 0;
    DWORD size = sizeof mode;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"EnableControlledFolderAccess", RRF_RT_REG_DWORD, nullptr, &mode,
                     &size) == ERROR_SUCCESS) {
      return mode;
    }
  }
  return 0;
}

// The folders added to the protected ones: the key's value names are their paths.
void AddedControlledFolders(std::vector<std::filesystem::path>& folders) {
  for (const wchar_t* key : {kControlledAccessPolicyKey, kControlledAccessKey}) {
    HKEY handle = nullptr;
    const std::wstring path = std::wstring(key) + L"\\ProtectedFolders";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) continue;
    for (DWORD index = 0;; ++index) {
      wchar_t name[32768];
      DWORD length = 32768;
      if (RegEnumValueW(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (length > 0) folders.emplace_back(std::wstring(name, length));
    }
    RegCloseKey(handle);
  }
}

}  // namespace

std::vector<std::filesystem::path> ControlledFolders() {
  // 1 blocks everything; 3 blocks only writes to whole disks, 2 and 4 only audit.
  constexpr DWORD kBlock = 1;
  std::vector<std::filesystem::path> folders;
  if (ControlledAccessMode() != kBlock) return folders;
  const KNOWNFOLDERID* const guarded[] = {
      &FOLDERID_Documents,       &FOLDERID_Pictures,       &FOLDERID_Videos,       &FOLDERID_Music,
      &FOLDERID_Desktop,         &FOLDERID_Favorites,      &FOLDERID_PublicDocuments, &FOLDERID_PublicPictures,
      &FOLDERID_PublicVideos,    &FOLDERID_PublicMusic,    &FOLDERID_PublicDesktop,
  };
  for (const KNOWNFOLDERID* id : guarded) {
    PWSTR path = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &path)) && path) folders.emplace_back(path);
    CoTaskMemFree(path);
  }
  AddedControlledFolders(folders);
  return folders;
}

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

std::optional<std::uint64_t> AvailableMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return status.ullAvailPhys;
}

unsigned LogicalProcessors() { return GetActiveProcessorCount(ALL_PROCESSOR_GROUPS); }
