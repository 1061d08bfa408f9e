#include "builder/file_copy.h"

#include <windows.h>

namespace fs = std::filesystem;

namespace builder {

bool CopyFileOverwriting(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  if (CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
  ec.assign(static_cast<int>(GetLastError()), std::system_category());
  return false;
}

bool MoveFileReplacing(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  ec.assign(static_cast<int>(GetLastError()), std::system_category());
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
