#include "platform/file_tree.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Deeper than any folder a build or a game makes: a walk that goes on
// further is going round in circles.
constexpr int kMaxDepth = 200;

struct Entry {
  std::wstring name;
  DWORD attributes = 0;
  std::uint64_t size = 0;
};

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::error_code LastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }

bool ListFolder(const fs::path& folder, std::vector<Entry>& entries, std::error_code& ec) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    ec = LastError();
    return false;
  }
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({name, data.dwFileAttributes,
                       (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

std::optional<std::wstring> FinalPath(const fs::path& path) {
  Handle handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    handle.release();
    return std::nullopt;
  }
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= buffer.size()) return std::nullopt;
  buffer.resize(length);
  return buffer;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring Child(const std::wstring& folder, const std::wstring& name) {
  return folder.ends_with(L'\\') ? folder + name : folder + L"\\" + name;
}

// A folder entry is entered only when it is a folder of its own: no reparse
// point (a junction, a symbolic link), and, for Wine's links that say
// nothing of themselves, opened it is where its parent says it is.
// `final_path` receives where it really is, for its own entries' check.
bool IsPlainFolder(const fs::path& path, const Entry& entry, const std::wstring& parent_final,
                   std::wstring& final_path) {
  if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY) || (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  const std::optional<std::wstring> found = FinalPath(path);
  if (!found) return false;
  final_path = *found;
  return SameName(final_path, Child(parent_final, entry.name));
}

std::uint64_t FolderBytes(const fs::path& folder, const std::wstring& final_path, int depth) {
  std::vector<Entry> entries;
  std::error_code ec;
  if (depth > kMaxDepth || !ListFolder(folder, entries, ec)) return 0;
  std::uint64_t total = 0;
  for (const Entry& entry : entries) {
    const fs::path path = folder / entry.name;
    std::wstring inner_final;
    if (IsPlainFolder(path, entry, final_path, inner_final)) {
      total += FolderBytes(path, inner_final, depth + 1);
    } else if (!(entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      total += entry.size;
    }
  }
  return total;
}

// The link itself, opened without following it: removing it by name would,
// under Wine, reach what it leads to. Wine 8 cannot remove a Linux link to a
// folder this way either (it tries the folder it leads to, which is not
// empty): the link then stays, and the walk says it failed.
bool RemoveLink(const fs::path& path) {
  Handle handle(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    handle.release();
    return false;
  }
  FILE_DISPOSITION_INFO remove{TRUE};
  return SetFileInformationByHandle(handle.get(), FileDispositionInfo, &remove, sizeof remove) != 0;
}

bool RemoveFile(const fs::path& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return DeleteFileW(path.c_str()) != 0;
}

void Note(std::error_code& first, const std::error_code& failure) {
  if (!first) first = failure;
}

void RemoveEntries(const fs::path& folder, const std::wstring& final_path, int depth, std::error_code& ec) {
  std::vector<Entry> entries;
  std::error_code list_ec;
  if (depth > kMaxDepth) {
    Note(ec, std::make_error_code(std::errc::filename_too_long));
    return;
  }
  if (!ListFolder(folder, entries, list_ec)) {
    Note(ec, list_ec);
    return;
  }
  for (const Entry& entry : entries) {
    const fs::path path = folder / entry.name;
    std::wstring inner_final;
    bool removed = false;
    if (IsPlainFolder(path, entry, final_path, inner_final)) {
      RemoveEntries(path, inner_final, depth + 1, ec);
      removed = RemoveDirectoryW(path.c_str()) != 0;
    } else if (entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
      removed = RemoveLink(path);
    } else {
      removed = RemoveFile(path, entry.attributes);
    }
    if (!removed) Note(ec, LastError());
  }
}

// What the walk starts from: a file, a link (a reparse point, or one of
// Wine's silent links, found where its parent's real path says it is not),
// or a folder of its own with its real path.
struct Start {
  enum Kind { Missing, File, Link, Folder, Unreadable } kind = Missing;
  DWORD attributes = 0;
  std::wstring final_path;
  DWORD error = 0;
};

Start Examine(const fs::path& path) {
  Start start;
  start.attributes = GetFileAttributesW(path.c_str());
  if (start.attributes == INVALID_FILE_ATTRIBUTES) {
    start.error = GetLastError();
    start.kind = start.error == ERROR_FILE_NOT_FOUND || start.error == ERROR_PATH_NOT_FOUND ? Start::Missing
                                                                                             : Start::Unreadable;
    return start;
  }
  if (!(start.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    start.kind = Start::File;
    return start;
  }
  if (start.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    start.kind = Start::Link;
    return start;
  }
  const std::optional<std::wstring> final_path = FinalPath(path);
  if (!final_path) {
    start.error = GetLastError();
    start.kind = Start::Unreadable;
    return start;
  }
  start.final_path = *final_path;
  const std::optional<std::wstring> parent_final = FinalPath(path.parent_path());
  const bool elsewhere = parent_final && !SameName(*final_path, Child(*parent_final, path.filename().wstring()));
  start.kind = elsewhere ? Start::Link : Start::Folder;
  return start;
}

fs::path WithoutFinalSeparator(const fs::path& path) { return path.has_filename() ? path : path.parent_path(); }

}  // namespace

std::uint64_t TreeBytes(const fs::path& given) {
  const fs::path path = WithoutFinalSeparator(given);
  const Start start = Examine(path);
  if (start.kind == Start::File) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }
  return start.kind == Start::Folder ? FolderBytes(path, start.final_path, 0) : 0;
}

bool RemoveTree(const fs::path& given, std::error_code& ec) {
  ec.clear();
  const fs::path path = WithoutFinalSeparator(given);
  const Start start = Examine(path);
  bool removed = true;
  switch (start.kind) {
    case Start::Missing:
      return true;
    case Start::Unreadable:
      ec = {static_cast<int>(start.error), std::system_category()};
      return false;
    case Start::File:
      removed = RemoveFile(path, start.attributes);
      break;
    case Start::Link:
      removed = RemoveLink(path);
      break;
    case Start::Folder:
      RemoveEntries(path, start.final_path, 0, ec);
      removed = RemoveDirectoryW(path.c_str()) != 0;
      break;
  }
  if (!removed) Note(ec, LastError());
  return !ec;
}
