#include "platform/volume.h"

#include <windows.h>

#include <iterator>
#include <string>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

DriveKind KindOf(UINT type) {
  switch (type) {
    case DRIVE_FIXED:
      return DriveKind::Fixed;
    case DRIVE_REMOVABLE:
      return DriveKind::Removable;
    case DRIVE_REMOTE:
      return DriveKind::Network;
    default:
      return DriveKind::Other;
  }
}

// Wine exports its path translation from kernel32; Windows has no such
// function, and there no drive can be the Linux root.
bool MappedToLinuxRoot(const std::wstring& volume_root) {
  using UnixNameFn = char*(__cdecl*)(const wchar_t*);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return false;
  const auto unix_name = reinterpret_cast<UnixNameFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  if (!unix_name) return false;
  char* name = unix_name(volume_root.c_str());
  if (!name) return false;
  const std::string text = name;
  HeapFree(GetProcessHeap(), 0, name);
  return text.find_first_not_of("/.") == std::string::npos;
}

}  // namespace

VolumeFacts AskVolume(const fs::path& folder) {
  VolumeFacts facts;
  const fs::path existing = NearestExisting(folder);
  if (existing.empty()) return facts;
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(existing.c_str(), root, MAX_PATH)) return facts;

  facts.drive = KindOf(GetDriveTypeW(root));
  wchar_t file_system[MAX_PATH + 1] = {};
  if (GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, file_system, MAX_PATH)) {
    facts.file_system = file_system;
  }
  facts.linux_root = MappedToLinuxRoot(root);
  return facts;
}

std::vector<fs::path> SyncedFolders() {
  std::vector<fs::path> folders;
  for (const wchar_t* name : {L"OneDrive", L"OneDriveConsumer", L"OneDriveCommercial"}) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
    if (length > 0 && length < std::size(value)) folders.emplace_back(std::wstring(value, length));
  }
  return folders;
}
