#include "config/toml_edit.h"

#include <cstdio>
#include <optional>

namespace {

std::string_view TrimLeft(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// "[title] # comment" -> "[title]"; "[title" -> "".
std::string_view HeaderOf(std::string_view trimmed) {
  const size_t close = trimmed.find(']');
  return close == std::string_view::npos ? std::string_view() : trimmed.substr(0, close + 1);
}

bool IsKeyLine(std::string_view trimmed, std::string_view key) {
  if (trimmed.substr(0, key.size()) != key) return false;
  const std::string_view rest = TrimLeft(trimmed.substr(key.size()));
  return !rest.empty() && rest.front() == '=';
}

bool IsHeaderLine(std::string_view line) {
  const std::string_view trimmed = TrimLeft(line);
  return !trimmed.empty() && trimmed.front() == '[';
}

}  // namespace

void SetTomlKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                std::string_view value) {
  const std::string header = "[" + std::string(section) + "]";
  const std::string new_line = std::string(key) + " = " + std::string(value);

  std::string_view current;
  std::optional<size_t> last_header;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view trimmed = TrimLeft(lines[i]);
    if (!trimmed.empty() && trimmed.front() == '[') {
      current = HeaderOf(trimmed);
      if (current == header) last_header = i;
      continue;
    }
    if (current == header && IsKeyLine(trimmed, key)) {
      lines[i] = new_line;
      return;
    }
  }

  if (!last_header) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(header);
    lines.push_back(new_line);
    return;
  }
  size_t at = *last_header + 1;
  while (at < lines.size() && !IsHeaderLine(lines[at])) ++at;
  while (at > *last_header + 1 && lines[at - 1].empty()) --at;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), new_line);
}

std::string TomlQuote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // TOML forbids raw control characters in a basic string. Windows paths
      // never hold them, so real paths come out unchanged.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::vector<std::string> SplitTomlLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

std::string JoinTomlLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
