#include "builder/file_copy.h"

#include <windows.h>

#include <memory>

#include "disc/sha1.h"
#include "platform/file_tree.h"
#include "platform/unique_handle.h"

namespace fs = std::filesystem;

namespace builder {

bool IsSharingViolation(const std::error_code& ec) {
  return ec.category() == std::system_category() &&
         (ec.value() == ERROR_SHARING_VIOLATION || ec.value() == ERROR_LOCK_VIOLATION);
}

bool CopyFileOverwriting(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  // Whatever holds the name (a hard link, a link, the user's file) is
  // replaced, never written into.
  if (ExamineName(to) != NameKind::Missing) return CopyOverName(from, to, ec);
  const std::wstring new_name = LongPathForm(to).native();
  if (!CopyFileW(LongPathForm(from).c_str(), new_name.c_str(), TRUE)) {
    ec.assign(static_cast<int>(GetLastError()), std::system_category());
    return false;
  }
  // CopyFileW keeps the source's attributes: a read-only file from the kit
  // would make the next copy or install over it fail.
  const DWORD attributes = GetFileAttributesW(new_name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !SetFileAttributesW(new_name.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    ec.assign(static_cast<int>(GetLastError()), std::system_category());
    return false;
  }
  return true;
}

namespace {

using Handle = UniqueHandle;

Handle Open(const fs::path& path, DWORD access, DWORD sharing, DWORD disposition) {
  HANDLE handle = CreateFileW(LongPathForm(path).c_str(), access, sharing, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

std::error_code LastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }

// One buffer for every copy of a thread, made once and never zeroed: a
// buffer made for each file cost more than the copy (Wine touches each page
// of it on every read).
char* CopyBuffer(DWORD& size) {
  constexpr DWORD kSize = 1u << 20;
  thread_local const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kSize);
  size = kSize;
  return buffer.get();
}

// Copies `from` into the new file `to`, hashing what it writes.
bool CopyNewFileHashing(const fs::path& from, const fs::path& to, std::string& sha1, std::error_code& ec) {
  const Handle in = Open(from, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!in) {
    ec = LastError();
    return false;
  }
  // CREATE_NEW: never through anything already at that name.
  Handle out = Open(to, GENERIC_WRITE, 0, CREATE_NEW);
  if (!out) {
    ec = LastError();
    return false;
  }
  DWORD size = 0;
  char* buffer = CopyBuffer(size);
  Sha1 hash;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), buffer, size, &got, nullptr)) {
      ec = LastError();
      break;
    }
    if (got == 0) break;
    DWORD written = 0;
    if (!WriteFile(out.get(), buffer, got, &written, nullptr) || written != got) {
      ec = LastError();
      if (!ec) ec = std::make_error_code(std::errc::io_error);
      break;
    }
    hash.Update(buffer, got);
  }
  out.reset();
  if (ec) {
    DeleteFileW(LongPathForm(to).c_str());
    return false;
  }
  sha1 = HexDigest(hash.Final());
  return true;
}

}  // namespace

bool CopyFileHashing(const fs::path& from, const fs::path& to, std::string& sha1, std::error_code& ec) {
  ec.clear();
  sha1.clear();
  if (ExamineName(to) == NameKind::Missing) return CopyNewFileHashing(from, to, sha1, ec);
  // A name already there is replaced, never written into.
  const fs::path beside = to.parent_path() / (to.filename().native() + L".kelb2-nouveau");
  if (!RemoveName(beside, ec) || !CopyNewFileHashing(from, beside, sha1, ec)) return false;
  if (MoveFileExW(LongPathForm(beside).c_str(), LongPathForm(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  ec = LastError();
  DeleteFileW(LongPathForm(beside).c_str());
  return false;
}

bool MoveFileReplacing(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  // Write-through: the rename is on the disk when the call returns, so a power
  // cut after it cannot bring the old name back.
  if (MoveFileExW(LongPathForm(from).c_str(), LongPathForm(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  ec = LastError();
  return false;
}

bool CopyTreeOverwriting(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  fs::create_directories(to, ec);
  if (ec) return false;
  fs::recursive_directory_iterator it(from, ec);
  if (ec) return false;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    const fs::path target = to / it->path().lexically_relative(from);
    const fs::file_status status = it->status(ec);
    if (ec) return false;
    if (fs::is_directory(status)) {
      // A link in the copy's place would take every file below it elsewhere.
      const NameKind there = ExamineName(target);
      if (there == NameKind::Link || there == NameKind::LinuxLink) {
        ec = LinkLeftError();
        return false;
      }
      fs::create_directory(target, ec);
    } else if (fs::is_regular_file(status)) {
      CopyFileOverwriting(it->path(), target, ec);
    } else {
      ec = std::make_error_code(std::errc::not_supported);
    }
    if (ec) return false;
  }
  return !ec;
}

}  // namespace builder
