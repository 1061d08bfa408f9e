#include "builder/tool_output.h"

#include <cstdlib>
#include <regex>

namespace builder {

void SplitLines(LineSplitter& splitter, std::string_view bytes, const LineCallback& on_line) {
  std::string& pending = splitter.pending;
  pending.append(bytes);
  // Consumed lines are dropped once per chunk rather than one by one: a
  // chunk holds many short lines when a compiler is chatty.
  size_t start = 0;
  for (;;) {
    const size_t end = pending.find_first_of("\r\n", start);
    if (end == std::string::npos) break;
    if (end > start) on_line(std::string_view(pending).substr(start, end - start));
    start = end + 1;
  }
  pending.erase(0, start);
}

void FlushLines(LineSplitter& splitter, const LineCallback& on_line) {
  if (!splitter.pending.empty()) on_line(splitter.pending);
  splitter.pending.clear();
}

bool ParseProgress(std::string_view line, std::string& detail, float& fraction) {
  static const std::regex pattern(R"(^\[(\d+)/(\d+)\])", std::regex::ECMAScript);
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(line.begin(), line.end(), match, pattern, std::regex_constants::match_continuous)) {
    return false;
  }
  const double done = std::strtod(match[1].str().c_str(), nullptr);
  const double total = std::strtod(match[2].str().c_str(), nullptr);
  detail.assign(match[0].second, line.end());
  fraction = total > 0 ? static_cast<float>(done / total) : -1.0f;
  return true;
}

}  // namespace builder
