#include "platform/command_line.h"

std::wstring QuoteCommandLine(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    if (i > 0) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
      line += arg;
      continue;
    }
    // Backslashes are literal except in a run that ends at a double quote
    // (which they escape) or at the closing quote we add: those runs double.
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
      if (c == L'\\') {
        ++backslashes;
      } else if (c == L'"') {
        line.append(2 * backslashes + 1, L'\\');
        line += L'"';
        backslashes = 0;
      } else {
        line.append(backslashes, L'\\');
        line += c;
        backslashes = 0;
      }
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
  }
  return line;
}
