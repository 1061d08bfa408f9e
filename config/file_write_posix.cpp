// The same promise where rename() replaces in one step: the native builds
// (sanitizers, fuzzing) of the settings code.
#include "config/file_write.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

bool WriteFileReplacing(const fs::path& file, std::string_view content) {
  std::error_code ec;
  return WriteFileReplacing(file, content, ec);
}

bool WriteFileReplacing(const fs::path& file, std::string_view content, std::error_code& ec) {
  ec.clear();
  fs::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      ec = std::make_error_code(std::errc::io_error);
      return false;
    }
  }
  fs::rename(temp, file, ec);
  if (!ec) return true;
  std::error_code ignored;
  fs::remove(temp, ignored);
  return false;
}
