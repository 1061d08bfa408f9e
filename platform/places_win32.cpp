#include "platform/places.h"

#include <windows.h>

#include "config/text.h"
#include "platform/machine.h"

namespace fs = std::filesystem;

namespace {

std::wstring Environment(const wchar_t* name) {
  wchar_t value[512];
  const DWORD length = GetEnvironmentVariableW(name, value, 512);
  return length == 0 || length >= 512 ? std::wstring() : std::wstring(value, length);
}

// A card reader or a disc drive without its medium would otherwise make
// Windows ask the user to insert one, blocking the interface until answered.
class NoCriticalErrorPrompt {
 public:
  NoCriticalErrorPrompt() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_); }
  ~NoCriticalErrorPrompt() { SetThreadErrorMode(previous_, nullptr); }
  NoCriticalErrorPrompt(const NoCriticalErrorPrompt&) = delete;
  NoCriticalErrorPrompt& operator=(const NoCriticalErrorPrompt&) = delete;

 private:
  DWORD previous_ = 0;
};

DriveFacts AskDrive(const std::wstring& root) {
  DriveFacts drive;
  drive.root = root;
  if (GetDriveTypeW(root.c_str()) == DRIVE_REMOTE) return drive;
  // Wine refuses the volume's name for Z: (the Linux root) yet gives its free
  // space: either answer means the drive is there.
  wchar_t label[MAX_PATH + 1] = {};
  if (GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) {
    drive.label = label;
    drive.ready = true;
  }
  ULARGE_INTEGER free_bytes{};
  if (GetDiskFreeSpaceExW(root.c_str(), &free_bytes, nullptr, nullptr)) {
    drive.free_bytes = free_bytes.QuadPart;
    drive.ready = true;
  }
  return drive;
}

LocalTime LocalTimeOf(const FILETIME& utc) {
  LocalTime time;
  FILETIME local{};
  SYSTEMTIME parts{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &parts)) return time;
  time.year = parts.wYear;
  time.month = parts.wMonth;
  time.day = parts.wDay;
  time.hour = parts.wHour;
  time.minute = parts.wMinute;
  return time;
}

}  // namespace

PlaceSources AskPlaceSources() {
  PlaceSources sources;
  sources.linux_home = WineHomeFolder();
  if (!sources.linux_home.empty()) {
    sources.linux_root = sources.linux_home.root_path();
    sources.linux_user = Environment(L"USER");
    if (sources.linux_user.empty()) sources.linux_user = sources.linux_home.filename().wstring();
  }
  NoCriticalErrorPrompt no_prompt;
  wchar_t roots[26 * 4 + 1] = {};
  const DWORD length = GetLogicalDriveStringsW(26 * 4, roots);
  if (length == 0 || length > 26 * 4) return sources;
  for (const wchar_t* root = roots; *root != L'\0'; root += wcslen(root) + 1) sources.drives.push_back(AskDrive(root));
  return sources;
}

std::string ListingError(unsigned long code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
      return "Ce dossier ne peut pas être lu : l'accès est refusé.";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DIRECTORY:
      return "Ce dossier n'existe plus : le disque ou la carte a peut-être été retiré.";
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_TOO_MANY_LINKS:
      return "Ce dossier est un lien qui ne mène nulle part (des liens qui tournent en rond).";
    default:
      return "Ce dossier ne peut pas être lu : " + SystemMessage(code) + ".";
  }
}

FolderListing ListFolder(const fs::path& folder) {
  FolderListing listing;
  NoCriticalErrorPrompt no_prompt;
  const std::wstring pattern = (folder / L"*").wstring();
  WIN32_FIND_DATAW data;
  // The basic form skips the short names, which Wine computes name by name.
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A drive's root has no "." entry: empty, it answers "no file".
    std::error_code ec;
    if (code == ERROR_FILE_NOT_FOUND && fs::is_directory(folder, ec)) return listing;
    listing.error = ListingError(code);
    return listing;
  }
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    FolderEntry entry;
    entry.name = data.cFileName;
    entry.label = WideToUtf8(entry.name);
    entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    entry.modified = LocalTimeOf(data.ftLastWriteTime);
    listing.entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &data));
  const DWORD code = GetLastError();
  FindClose(find);
  if (code != ERROR_NO_MORE_FILES) {
    listing.entries.clear();
    listing.error = ListingError(code);
    return listing;
  }
  SortEntries(listing.entries);
  return listing;
}
