#include "platform/file_tree.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/held_folder.h"
#include "platform/machine.h"
#include "platform/unique_handle.h"

namespace fs = std::filesystem;

namespace {

// Deeper than any folder a build or a game makes: a walk that goes on
// further is going round in circles.
constexpr int kMaxDepth = 200;

struct Entry {
  std::wstring name;
  DWORD attributes = 0;
  std::uint64_t size = 0;
  DWORD reparse_tag = 0;  // with FILE_ATTRIBUTE_REPARSE_POINT
};

// Only a name surrogate (junction, symbolic link) leads elsewhere; a cloud
// file's placeholder or a deduplicated file is a reparse point too, and is
// the file itself.
bool LeadsElsewhere(const Entry& entry) {
  return (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(entry.reparse_tag);
}

// What an entry of a folder is to the walk.
enum class Kind {
  File,
  Folder,      // a folder of its own: entered
  Link,        // a junction or symbolic link Windows knows of: removed itself
  HiddenLink,  // under Wine, a Linux link: left alone
  Unreadable,
};

using Handle = UniqueHandle;

std::error_code LastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }

// Every call below takes its path in the long form: a build folder nests
// deeper than 260 characters.
std::wstring Long(const fs::path& path) { return LongPathForm(path).native(); }

// A Linux link seen through Wine may have no reparse attribute; where it
// really leads, against where its parent is, gives it away.
bool UnderWine() {
  static const bool wine = !WineVersion().empty();
  return wine;
}

bool ListFolder(const fs::path& folder, std::vector<Entry>& entries, std::error_code& ec) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(Long(folder / L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    ec = LastError();
    return false;
  }
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back(
        {name, data.dwFileAttributes, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, data.dwReserved0});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

std::optional<fs::path> FinalPath(const fs::path& path) {
  Handle handle(CreateFileW(Long(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    handle.release();
    return std::nullopt;
  }
  return FinalPathOf(handle.get());
}

// `final_path` receives where a folder really is, under Wine, for the check
// of its own entries.
Kind KindOf(const fs::path& path, const Entry& entry, const fs::path& parent_final, fs::path& final_path) {
  // Wine marks some Linux links as reparse points, but removing one, even
  // opened as itself, removes what it leads to.
  if (UnderWine() && (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Kind::HiddenLink;
  if (LeadsElsewhere(entry)) return Kind::Link;
  const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!UnderWine()) return folder ? Kind::Folder : Kind::File;
  const std::optional<fs::path> found = FinalPath(path);
  if (!found) return Kind::Unreadable;
  if (!SameName(found->native(), (parent_final / entry.name).native())) return Kind::HiddenLink;
  final_path = *found;
  return folder ? Kind::Folder : Kind::File;
}

std::uint64_t FolderBytes(const fs::path& folder, const fs::path& final_path, int depth) {
  std::vector<Entry> entries;
  std::error_code ec;
  if (depth > kMaxDepth || !ListFolder(folder, entries, ec)) return 0;
  std::uint64_t total = 0;
  for (const Entry& entry : entries) {
    const fs::path path = folder / entry.name;
    if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // A file's link leads to one file at most: not worth opening each file for.
      if (!LeadsElsewhere(entry) && !(UnderWine() && (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        total += entry.size;
      }
      continue;
    }
    fs::path inner_final;
    if (KindOf(path, entry, final_path, inner_final) == Kind::Folder) {
      total += FolderBytes(path, inner_final, depth + 1);
    }
  }
  return total;
}

// The link itself, opened without following it.
bool RemoveLink(const fs::path& path) {
  Handle handle(CreateFileW(Long(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    handle.release();
    return false;
  }
  FILE_DISPOSITION_INFO remove{TRUE};
  return SetFileInformationByHandle(handle.get(), FileDispositionInfo, &remove, sizeof remove) != 0;
}

bool RemoveFile(const fs::path& path, DWORD attributes) {
  const std::wstring name = Long(path);
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return DeleteFileW(name.c_str()) != 0;
}

bool RemoveEmptyFolder(const fs::path& path, DWORD attributes) {
  const std::wstring name = Long(path);
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return RemoveDirectoryW(name.c_str()) != 0;
}

// The first failure of a walk that goes on past it, and where it was.
struct Failures {
  std::error_code first;
  fs::path where;
  void Note(const std::error_code& failure, const fs::path& path) {
    if (first) return;
    first = failure;
    where = path;
  }
};

// Under Wine, a file of the walk opened once: where the handle leads tells a
// Linux link (left, as Wine would delete its target), and the same handle
// deletes the file. Opening it once more to check, then again to delete, cost
// two milliseconds a file. False with `kind` HiddenLink for a link.
bool RemoveCheckedFile(const fs::path& path, const Entry& entry, const fs::path& parent_final, Kind& kind) {
  kind = Kind::File;
  Handle handle(CreateFileW(Long(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    handle.release();
    return false;
  }
  const std::optional<fs::path> found = FinalPathOf(handle.get());
  if (!found || !SameName(found->native(), (parent_final / entry.name).native())) {
    kind = found ? Kind::HiddenLink : Kind::Unreadable;
    return false;
  }
  if (entry.attributes & FILE_ATTRIBUTE_READONLY) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = (entry.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) | FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle.get(), FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO remove{TRUE};
  return SetFileInformationByHandle(handle.get(), FileDispositionInfo, &remove, sizeof remove) != 0;
}

void RemoveEntries(const fs::path& folder, const fs::path& final_path, int depth, Failures& failures) {
  std::vector<Entry> entries;
  std::error_code list_ec;
  if (depth > kMaxDepth) {
    failures.Note(std::make_error_code(std::errc::filename_too_long), folder);
    return;
  }
  if (!ListFolder(folder, entries, list_ec)) {
    failures.Note(list_ec, folder);
    return;
  }
  for (const Entry& entry : entries) {
    const fs::path path = folder / entry.name;
    const bool plain_file = !(entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (UnderWine() && plain_file) {
      Kind kind = Kind::File;
      if (RemoveCheckedFile(path, entry, final_path, kind)) continue;
      failures.Note(kind == Kind::HiddenLink ? LinkLeftError() : LastError(), path);
      continue;
    }
    fs::path inner_final;
    switch (KindOf(path, entry, final_path, inner_final)) {
      case Kind::File:
        if (!RemoveFile(path, entry.attributes)) failures.Note(LastError(), path);
        break;
      case Kind::Folder:
        RemoveEntries(path, inner_final, depth + 1, failures);
        if (!RemoveEmptyFolder(path, entry.attributes)) failures.Note(LastError(), path);
        break;
      case Kind::Link:
        if (!RemoveLink(path)) failures.Note(LastError(), path);
        break;
      case Kind::HiddenLink:
        failures.Note(LinkLeftError(), path);
        break;
      case Kind::Unreadable:
        failures.Note(LastError(), path);
        break;
    }
  }
}

// A hard link: one more name of the same bytes.
bool HasOtherNames(const fs::path& path) {
  Handle handle(CreateFileW(Long(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    handle.release();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(handle.get(), &information) && information.nNumberOfLinks > 1;
}

// What the walk starts from, examined as an entry of its parent folder.
struct Start {
  Kind kind = Kind::Unreadable;
  bool missing = false;
  Entry entry;
  fs::path final_path;
  std::error_code error;
};

Start Examine(const fs::path& path) {
  Start start;
  start.entry.name = path.filename().wstring();
  start.entry.attributes = GetFileAttributesW(Long(path).c_str());
  if (start.entry.attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    start.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    start.error = {static_cast<int>(error), std::system_category()};
    return start;
  }
  if ((start.entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !UnderWine()) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(Long(path).c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      start.entry.reparse_tag = data.dwReserved0;
      FindClose(find);
    }
  }
  if (start.entry.name.empty() || path == path.root_path()) {
    start.error = std::make_error_code(std::errc::operation_not_permitted);  // a whole drive
    return start;
  }
  fs::path parent_final;
  if (UnderWine()) {
    const std::optional<fs::path> found = FinalPath(path.parent_path());
    // A parent that cannot be placed leaves the start unplaced too: not entered.
    if (!found) {
      start.error = LastError();
      return start;
    }
    parent_final = *found;
  }
  start.kind = KindOf(path, start.entry, parent_final, start.final_path);
  if (start.kind == Kind::Unreadable) start.error = LastError();
  return start;
}

fs::path WithoutFinalSeparator(const fs::path& path) {
  return path.has_filename() || path == path.root_path() ? path : path.parent_path();
}

}  // namespace

bool IsLinkOrJunction(const fs::path& path) {
  const Start start = Examine(WithoutFinalSeparator(path));
  return start.kind == Kind::Link || start.kind == Kind::HiddenLink;
}

fs::path LongPathForm(const fs::path& path) {
  const std::wstring& text = path.native();
  if (text.rfind(L"\\\\?\\", 0) == 0 || text.rfind(L"\\\\.\\", 0) == 0 || !path.is_absolute()) return path;
  // The long form is taken as it is written: no "/", no "." or "..", and
  // none of the final dots and spaces Windows drops from a plain path.
  fs::path normal = path.lexically_normal();
  normal.make_preferred();
  std::wstring full(normal.native().size() + 1, L'\0');
  DWORD length = GetFullPathNameW(normal.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(normal.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length > 0 && length < full.size()) {
    full.resize(length);
    normal = fs::path(full);
  }
  const std::wstring& clean = normal.native();
  if (clean.rfind(L"\\\\", 0) == 0) return fs::path(L"\\\\?\\UNC\\" + clean.substr(2));
  return fs::path(L"\\\\?\\" + clean);
}

std::error_code LinkLeftError() { return std::make_error_code(std::errc::too_many_symbolic_link_levels); }

FolderPlace PlaceFolder(const fs::path& folder) {
  FolderPlace place{WithoutFinalSeparator(folder), {}, true};
  if (!UnderWine()) return place;
  const std::optional<fs::path> found = FinalPath(place.folder);
  place.placed = found.has_value();
  if (found) place.final_path = *found;
  return place;
}

NameKind ExamineNameIn(const FolderPlace& place, const fs::path& name) {
  if (!place.placed) return NameKind::Unreadable;
  const fs::path path = place.folder / name;
  const DWORD attributes = GetFileAttributesW(Long(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NameKind::Missing : NameKind::Unreadable;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return ExamineName(path);
  // A file: one open tells its other names and, under Wine, where it leads.
  Handle handle(CreateFileW(Long(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    handle.release();
    return NameKind::Unreadable;
  }
  if (UnderWine()) {
    const std::optional<fs::path> found = FinalPathOf(handle.get());
    if (!found) return NameKind::Unreadable;
    if (!SameName(found->native(), (place.final_path / name).native())) return NameKind::LinuxLink;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle.get(), &information)) return NameKind::Unreadable;
  return information.nNumberOfLinks > 1 ? NameKind::SharedFile : NameKind::File;
}

NameKind ExamineName(const fs::path& given) {
  const fs::path path = WithoutFinalSeparator(given);
  const Start start = Examine(path);
  if (start.missing) return NameKind::Missing;
  switch (start.kind) {
    case Kind::File: return HasOtherNames(path) ? NameKind::SharedFile : NameKind::File;
    case Kind::Folder: return NameKind::Folder;
    case Kind::Link: return NameKind::Link;
    case Kind::HiddenLink: return NameKind::LinuxLink;
    case Kind::Unreadable: break;
  }
  return NameKind::Unreadable;
}

bool RemoveName(const fs::path& given, std::error_code& ec) {
  ec.clear();
  const fs::path path = WithoutFinalSeparator(given);
  const Start start = Examine(path);
  if (start.missing) return true;
  switch (start.kind) {
    case Kind::File:
      // Deleting a name leaves a hard link's other names and their bytes.
      if (!RemoveFile(path, start.entry.attributes)) ec = LastError();
      break;
    case Kind::Folder: ec = std::make_error_code(std::errc::is_a_directory); break;
    case Kind::Link:
      if (!RemoveLink(path)) ec = LastError();
      break;
    case Kind::HiddenLink: ec = LinkLeftError(); break;
    case Kind::Unreadable: ec = start.error; break;
  }
  return !ec;
}

bool MoveName(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  const Start start = Examine(WithoutFinalSeparator(from));
  if (start.missing || start.kind == Kind::Unreadable) {
    ec = start.error;
    return false;
  }
  // Wine renames what a Linux link leads to, wherever that is.
  if (start.kind == Kind::HiddenLink) {
    ec = LinkLeftError();
    return false;
  }
  // A link Windows knows of is moved itself; a name over which `to` is
  // renamed goes, never what it leads to. Write-through: the rename is on the
  // disk when the call returns, so a power cut after it cannot bring the old
  // name back.
  if (MoveFileExW(Long(from).c_str(), Long(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  ec = LastError();
  return false;
}

bool CopyOverName(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  // A file another program holds (the running game) is said before anything
  // is written beside it, as a copy into it would have said it.
  Handle held(CreateFileW(Long(to).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (held.get() == INVALID_HANDLE_VALUE) {
    held.release();
    if (GetLastError() == ERROR_SHARING_VIOLATION) {
      ec = LastError();
      return false;
    }
  }
  held.reset();
  const fs::path beside = to.parent_path() / (to.filename().native() + L".kelb2-nouveau");
  // What a killed copy left there goes first; a link there stays, and with
  // it nothing is copied (the copy would go through it).
  if (!RemoveName(beside, ec)) return false;
  const std::wstring new_name = Long(beside);
  if (!CopyFileW(Long(from).c_str(), new_name.c_str(), TRUE)) {
    ec = LastError();
    return false;
  }
  // CopyFileW keeps the source's attributes: a read-only file from the kit
  // would make the next replacement of this name fail.
  const DWORD attributes = GetFileAttributesW(new_name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(new_name.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  if (MoveFileExW(new_name.c_str(), Long(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  ec = LastError();
  DeleteFileW(new_name.c_str());
  return false;
}

std::uint64_t TreeBytes(const fs::path& given) {
  const fs::path path = WithoutFinalSeparator(given);
  const Start start = Examine(path);
  if (start.kind == Kind::File) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Long(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }
  return start.kind == Kind::Folder ? FolderBytes(path, start.final_path, 0) : 0;
}

bool RemoveTree(const fs::path& given, std::error_code& ec) {
  fs::path failed;
  return RemoveTree(given, ec, failed);
}

bool RemoveTree(const fs::path& given, std::error_code& ec, fs::path& first_failed) {
  ec.clear();
  first_failed.clear();
  const fs::path path = WithoutFinalSeparator(given);
  const Start start = Examine(path);
  if (start.missing) return true;
  Failures failures;
  switch (start.kind) {
    case Kind::File:
      if (!RemoveFile(path, start.entry.attributes)) failures.Note(LastError(), path);
      break;
    case Kind::Folder:
      RemoveEntries(path, start.final_path, 0, failures);
      if (!RemoveEmptyFolder(path, start.entry.attributes)) failures.Note(LastError(), path);
      break;
    case Kind::Link:
      if (!RemoveLink(path)) failures.Note(LastError(), path);
      break;
    case Kind::HiddenLink: failures.Note(LinkLeftError(), path); break;
    case Kind::Unreadable: failures.Note(start.error, path); break;
  }
  ec = failures.first;
  first_failed = failures.where;
  return !ec;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}
