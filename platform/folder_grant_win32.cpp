#include "platform/folder_grant.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <aclapi.h>

#include <cwchar>
#include <optional>
#include <vector>

#include "config/text.h"
#include "platform/held_folder.h"

namespace fs = std::filesystem;

namespace {

// Where an existing entry really is: links and junctions followed, short
// names expanded. Nothing when it cannot be opened.
std::optional<fs::path> FinalPath(const fs::path& existing) {
  const UniqueHandle handle(CreateFileW(existing.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) return std::nullopt;
  return FinalPathOf(handle.get());
}

// `path` made absolute the way Windows itself reads it ("/" turned into "\",
// "." and ".." removed before the file system is asked).
std::wstring FullPath(const fs::path& path) {
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (length == 0 || length >= buffer.size()) return path.wstring();
  buffer.resize(length);
  return buffer;
}

// `path` made absolute, with its longest existing part replaced by its final
// path.
fs::path ResolvedPath(const fs::path& path) {
  const fs::path absolute = FullPath(path);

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

bool IsVolumeRoot(const fs::path& resolved) {
  if (!resolved.has_relative_path()) return true;
  // Also a network share or a volume mounted in a folder.
  std::wstring volume(32768, L'\0');
  if (!GetVolumePathNameW(resolved.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return false;
  volume.resize(wcslen(volume.c_str()));
  return IsAt(resolved, ResolvedPath(volume));
}

std::optional<fs::path> KnownFolderPath(REFKNOWNFOLDERID id) {
  PWSTR text = nullptr;
  std::optional<fs::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &text))) folder = fs::path(text);
  CoTaskMemFree(text);
  return folder;
}

std::string RefusedPlaceText(const Game& game) {
  return "Ce dossier appartient à Windows, à un utilisateur ou à tous les utilisateurs, et le lanceur ne l'ouvre pas "
         "à tous : choisis un nouveau dossier, par exemple " + WideToUtf8(std::wstring(game.install_folder)) +
         " sous Program Files.";
}

// Where a folder open to every user may be made: straight in a place meant
// to hold programs' folders, or at a volume's root. Anywhere else the folder
// that would hold it belongs to a program, which may load what appears in it
// (a plug-ins folder it looks for, a folder on the system's search path).
bool MayHoldNewFolder(const fs::path& parent) {
  if (IsVolumeRoot(parent)) return true;
  for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramData}) {
    const std::optional<fs::path> known = KnownFolderPath(*id);
    if (known && IsAt(parent, ResolvedPath(*known))) return true;
  }
  return false;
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
  if (IsAtOrInside(resolved, ResolvedPath(std::wstring(windows, length)))) return true;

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
      {&FOLDERID_Public, true},            {&FOLDERID_UserProfiles, true},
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
    if (IsAtOrInside(known_resolved, resolved)) return true;
    if (place.inside_too && IsAtOrInside(resolved, known_resolved)) return true;
  }

  // Everything in the user profiles: the elevated copy may run as another
  // person (an administrator who typed a password), whose "own" profile is
  // not the user's, and a user's own profile never needs elevation.
  return !KnownFolderPath(FOLDERID_UserProfiles);
}

bool IsNetworkPath(const fs::path& folder) {
  const std::wstring& text = folder.native();
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (text.size() >= 2 && separator(text[0]) && separator(text[1])) return true;
  // A letter mapped to a share, or given by subst to one.
  if (text.size() >= 2 && text[1] == L':') {
    const std::wstring root = text.substr(0, 2) + L"\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_REMOTE) return true;
  }
  return ResolvedPath(folder).native().rfind(L"\\\\", 0) == 0;
}

std::string GrantRefusal(const fs::path& folder, const Game& game) {
  if (IsNetworkPath(folder)) {
    return "Un dossier réseau ne peut pas être préparé : choisis un dossier sur un disque de cet ordinateur.";
  }
  if (IsGrantRefused(folder)) return RefusedPlaceText(game);
  HeldFolder held;
  std::string why;
  // What cannot be opened with the user's rights is left for the elevated
  // copy to judge.
  if (!HoldFolder(FullPath(folder), nullptr, held, why)) return held.unopened ? "" : why;
  if (!held.whole) {
    const std::optional<fs::path> parent = FinalPathOf(held.folder());
    return parent && MayHoldNewFolder(*parent) ? "" : NotWhereToCreateText(game);
  }
  std::vector<HeldFile> files;
  return HoldInstallFiles(held.folder(), game, files, why) ? "" : why;
}

PACL DaclGrantingUsersModify(PACL dacl, bool folder) {
  BYTE users[SECURITY_MAX_SID_SIZE];
  DWORD users_size = sizeof users;
  if (!CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &users_size)) return nullptr;
  EXPLICIT_ACCESSW entry{};
  entry.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;  // "modify"
  entry.grfAccessMode = GRANT_ACCESS;
  entry.grfInheritance = folder ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(users);
  PACL updated = nullptr;
  return SetEntriesInAclW(1, &entry, dacl, &updated) == ERROR_SUCCESS ? updated : nullptr;
}

bool GrantUsersModify(const GrantTarget& target) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(target.handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const PACL updated_dacl = DaclGrantingUsersModify(dacl, target.folder);
  // The DACL's protection from inheritance and its inherited state are the
  // object's own and stay as they were.
  constexpr SECURITY_DESCRIPTOR_CONTROL kKept = SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  SECURITY_DESCRIPTOR updated;
  // Set on this handle alone: SetSecurityInfo would also rewrite the rights
  // of what the folder already holds, reaching each entry by its name again.
  const bool granted = updated_dacl && GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                       InitializeSecurityDescriptor(&updated, SECURITY_DESCRIPTOR_REVISION) &&
                       SetSecurityDescriptorDacl(&updated, TRUE, updated_dacl, FALSE) &&
                       SetSecurityDescriptorControl(&updated, kKept, control & kKept) &&
                       SetKernelObjectSecurity(target.handle, DACL_SECURITY_INFORMATION, &updated);
  LocalFree(updated_dacl);
  LocalFree(descriptor);
  return granted;
}

int PrepareHeldFolder(const fs::path& folder, const Game& game, GrantFunction grant) {
  // Judged before anything is created: a refused place stays as it was.
  if (IsNetworkPath(folder) || IsGrantRefused(folder)) return kPrepareNotAFolder;
  const fs::path expected = ResolvedPath(folder);
  HeldFolder held;
  std::string why;
  if (!HoldFolder(FullPath(folder), MayHoldNewFolder, held, why)) return kPrepareNotAFolder;
  // Whatever fails from here takes away the folders this run made, through
  // the handles that hold them: a retry must not find them and take them for
  // someone else's.
  const auto fail = [&](int code) {
    RemoveCreatedFolders(held);
    return code;
  };

  // Judged again on where the held folder really is, now that nothing on its
  // way can change any more.
  const std::optional<fs::path> final_path = FinalPathOf(held.folder());
  if (!final_path || !IsAt(*final_path, expected) || IsGrantRefused(*final_path)) {
    return fail(kPrepareNotAFolder);
  }
  // A folder this run did not create is opened only when it is this game's
  // install: the grant would let every user replace what it holds, and add
  // files beside it that another program may load.
  std::vector<HeldFile> files;
  if (!held.created && !HoldInstallFiles(held.folder(), game, files, why)) return kPrepareNotAFolder;

  if (!grant({held.folder(), *final_path, true})) return fail(kPrepareGrantFailed);
  for (const HeldFile& file : files) {
    const std::optional<fs::path> file_path = FinalPathOf(file.handle.get());
    if (!file_path || !grant({file.handle.get(), *file_path, false})) return kPrepareGrantFailed;
  }
  return kPrepared;
}
