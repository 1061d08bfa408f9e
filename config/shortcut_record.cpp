#include "config/shortcut_record.h"

#include "config/text.h"

std::string ShortcutRecordText(const std::vector<MadeShortcut>& shortcuts) {
  std::string text;
  for (const MadeShortcut& shortcut : shortcuts) {
    text += WideToUtf8(shortcut.link.wstring()) + '\t' + WideToUtf8(shortcut.target.wstring()) + '\t' +
            WideToUtf8(shortcut.arguments) + '\n';
  }
  return text;
}

std::vector<MadeShortcut> ParseShortcutRecord(std::string_view text) {
  std::vector<MadeShortcut> shortcuts;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find('\t');
    const size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos || first == 0 || second == first + 1) continue;
    shortcuts.push_back({Utf8ToWide(line.substr(0, first)), Utf8ToWide(line.substr(first + 1, second - first - 1)),
                         Utf8ToWide(line.substr(second + 1))});
  }
  return shortcuts;
}
