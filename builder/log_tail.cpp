// Reading the end of a build log back, for the support report.
#include "builder/log_file.h"

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace builder {

std::vector<std::string> LastLogLines(const fs::path& log, std::size_t count) {
  // The tail is all that is wanted: the log of a long build runs to megabytes.
  constexpr std::streamoff kTailBytes = 64 * 1024;
  std::ifstream in(log, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff start = size > kTailBytes ? size - kTailBytes : 0;
  in.seekg(start);
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::vector<std::string> lines;
  size_t begin = 0;
  if (start > 0) begin = tail.find('\n') == std::string::npos ? tail.size() : tail.find('\n') + 1;  // a cut line
  while (begin < tail.size()) {
    size_t end = tail.find('\n', begin);
    if (end == std::string::npos) end = tail.size();
    std::string line = tail.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    begin = end + 1;
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

}  // namespace builder
