#include "platform/folder_grant.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <optional>
#include <vector>

#include "config/install_marker.h"
#include "platform/command_line.h"

namespace fs = std::filesystem;

namespace {

// GetFinalPathNameByHandleW answers in the long form: "\\?\C:\x" or
// "\\?\UNC\server\share\x".
std::wstring WithoutLongPrefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// Where an existing entry really is: links and junctions followed, short
// names expanded. Nothing when it cannot be opened.
std::optional<fs::path> FinalPath(const fs::path& existing) {
  HANDLE handle = CreateFileW(existing.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(handle);
  if (length == 0 || length >= buffer.size()) return std::nullopt;
  buffer.resize(length);
  return fs::path(WithoutLongPrefix(buffer));
}

// `path` made absolute the way Windows itself reads it ("/" turned into "\",
// "." and ".." removed before the file system is asked), with its longest
// existing part replaced by its final path.
fs::path ResolvedPath(const fs::path& path) {
  fs::path absolute = path;
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (length > 0 && length < buffer.size()) absolute = buffer.substr(0, length);

  fs::path existing = absolute;
  std::vector<fs::path> missing;  // innermost last
  for (;;) {
    if (const std::optional<fs::path> final_path = FinalPath(existing)) {
      fs::path resolved = *final_path;
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) resolved /= *it;
      return resolved;
    }
    if (!existing.has_parent_path() || existing.parent_path() == existing) return absolute;
    if (!existing.filename().empty()) missing.push_back(existing.filename());
    existing = existing.parent_path();
  }
}

// The path's parts as Windows compares them; a trailing separator is no part.
std::vector<std::wstring> Parts(const fs::path& path) {
  std::vector<std::wstring> parts;
  for (const fs::path& part : path) {
    if (!part.empty()) parts.push_back(part.wstring());
  }
  return parts;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// True when `path` is `folder`, or lies inside it when `or_inside` is set.
// Both are resolved.
bool IsAt(const fs::path& path, const fs::path& folder, bool or_inside) {
  const std::vector<std::wstring> p = Parts(path);
  const std::vector<std::wstring> f = Parts(folder);
  if (f.empty() || p.size() < f.size() || (!or_inside && p.size() != f.size())) return false;
  for (size_t i = 0; i < f.size(); ++i) {
    if (!SameName(p[i], f[i])) return false;
  }
  return true;
}

bool IsVolumeRoot(const fs::path& resolved) {
  if (!resolved.has_relative_path()) return true;
  // Also a network share or a volume mounted in a folder.
  std::wstring volume(32768, L'\0');
  if (!GetVolumePathNameW(resolved.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return false;
  volume.resize(wcslen(volume.c_str()));
  return IsAt(resolved, ResolvedPath(volume), false);
}

std::optional<fs::path> KnownFolderPath(REFKNOWNFOLDERID id) {
  PWSTR text = nullptr;
  std::optional<fs::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &text))) folder = fs::path(text);
  CoTaskMemFree(text);
  return folder;
}

}  // namespace

bool IsGrantRefused(const fs::path& folder) {
  // A relative path is read against whatever folder the elevated copy was
  // started in: nobody can say beforehand where it leads.
  if (!folder.is_absolute()) return true;
  const fs::path resolved = ResolvedPath(folder);
  if (IsVolumeRoot(resolved)) return true;

  // Without knowing where Windows is, nothing can be shown to be outside it.
  wchar_t windows[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return true;
  if (IsAt(resolved, ResolvedPath(std::wstring(windows, length)), true)) return true;

  // Folders shared by every user or run by the system: opening one of them,
  // or a folder that holds one, lets any local user plant programs that
  // others or services start. Inside some of them, too.
  struct Place {
    const KNOWNFOLDERID* id;
    bool inside_too;
  };
  const Place places[] = {
      {&FOLDERID_Windows, true},           {&FOLDERID_System, true},
      {&FOLDERID_SystemX86, true},         {&FOLDERID_ProgramData, false},
      {&FOLDERID_Public, true},            {&FOLDERID_UserProfiles, false},
      {&FOLDERID_Profile, false},          {&FOLDERID_ProgramFilesCommon, true},
      {&FOLDERID_ProgramFilesCommonX86, true}, {&FOLDERID_ProgramFilesCommonX64, true},
      {&FOLDERID_CommonStartMenu, true},   {&FOLDERID_StartMenu, true},
      {&FOLDERID_CommonStartup, true},     {&FOLDERID_Startup, true},
      {&FOLDERID_ProgramFiles, false},     {&FOLDERID_ProgramFilesX86, false},
      {&FOLDERID_ProgramFilesX64, false},
  };
  for (const Place& place : places) {
    const std::optional<fs::path> known = KnownFolderPath(*place.id);
    if (!known) continue;
    const fs::path known_resolved = ResolvedPath(*known);
    if (IsAt(known_resolved, resolved, true)) return true;
    if (place.inside_too && IsAt(resolved, known_resolved, true)) return true;
  }

  // Another user's profile (their start-up programs, their documents); the
  // user's own profile is theirs to open below its top.
  const std::optional<fs::path> profiles = KnownFolderPath(FOLDERID_UserProfiles);
  const std::optional<fs::path> own = KnownFolderPath(FOLDERID_Profile);
  if (!profiles || !own) return true;
  return IsAt(resolved, ResolvedPath(*profiles), true) && !IsAt(resolved, ResolvedPath(*own), true);
}

bool HoldsOnlyWhatMayBeOpened(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  if (it == fs::directory_iterator()) return true;
  std::vector<InstalledFile> files;
  return ReadInstallMarker(folder, files);
}

std::wstring GrantCommandLine(const fs::path& system_folder, const fs::path& folder) {
  return QuoteCommandLine({(system_folder / L"icacls.exe").wstring(), folder.wstring(), L"/grant",
                           L"*S-1-5-32-545:(OI)(CI)M", L"/Q"});
}
