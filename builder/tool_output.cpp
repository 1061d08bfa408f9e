#include "builder/tool_output.h"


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

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one or more digits at `at`, advancing past them.
bool ReadNumber(std::string_view line, size_t& at, double& number) {
  const size_t start = at;
  number = 0;
  while (at < line.size() && IsDigit(line[at])) number = number * 10 + (line[at++] - '0');
  return at > start;
}

}  // namespace

bool ParseProgress(std::string_view line, std::string& detail, float& fraction) {
  // Every line of a build goes through here: a few character tests, no
  // pattern matching.
  size_t at = 0;
  double done = 0;
  double total = 0;
  if (line.empty() || line[at++] != '[') return false;
  if (!ReadNumber(line, at, done) || at >= line.size() || line[at++] != '/') return false;
  if (!ReadNumber(line, at, total) || at >= line.size() || line[at++] != ']') return false;
  detail.assign(line.substr(at));
  fraction = total > 0 ? static_cast<float>(done / total) : -1.0f;
  return true;
}

}  // namespace builder
