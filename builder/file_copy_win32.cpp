#include "builder/file_copy.h"

#include <windows.h>

#include "platform/file_tree.h"

namespace fs = std::filesystem;

namespace builder {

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

bool MoveFileReplacing(const fs::path& from, const fs::path& to, std::error_code& ec) {
  return MoveName(from, to, ec);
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
