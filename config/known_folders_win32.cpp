#include "config/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

KnownFolderLookup g_lookup = nullptr;

REFKNOWNFOLDERID FolderGuid(KnownFolderId id) {
  switch (id) {
    case KnownFolderId::ProgramFiles: return FOLDERID_ProgramFiles;
    case KnownFolderId::LocalAppData: return FOLDERID_LocalAppData;
    case KnownFolderId::RoamingAppData: return FOLDERID_RoamingAppData;
    case KnownFolderId::SavedGames: return FOLDERID_SavedGames;
    case KnownFolderId::Downloads: return FOLDERID_Downloads;
    case KnownFolderId::Documents: return FOLDERID_Documents;
    case KnownFolderId::Desktop: return FOLDERID_Desktop;
    case KnownFolderId::Programs: return FOLDERID_Programs;
    case KnownFolderId::Profile: break;
  }
  return FOLDERID_Profile;
}

}  // namespace

fs::path KnownFolder(KnownFolderId id, const wchar_t* env_var) {
  std::wstring result;
  PWSTR path = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FolderGuid(id), 0, nullptr, &path)) && path) result = path;
  CoTaskMemFree(path);

  if (result.empty() && env_var && *env_var) {
    wchar_t buffer[260] = {};
    const DWORD n = GetEnvironmentVariableW(env_var, buffer, 260);
    // A longer value does not fit: n is then the size it would need.
    if (n != 0 && n < 260) result.assign(buffer, n);
  }
  return result;
}

void SetKnownFolderLookup(KnownFolderLookup lookup) { g_lookup = lookup; }

fs::path FindKnownFolder(KnownFolderId id, const wchar_t* env_var) {
  return g_lookup ? g_lookup(id, env_var) : KnownFolder(id, env_var);
}

fs::path LauncherDir() {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return fs::path(std::wstring(buffer.data(), n)).parent_path();
}
