#include "config/toml_edit.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "config/text.h"

namespace {

using KeyPath = std::vector<std::string>;

std::string_view TrimLeft(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  const size_t last = text.find_last_not_of(" \t");
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

bool IsBareKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The escape at the start of `text` (its backslash already taken), decoded
// onto `out`. TOML 1.0's escapes only: \x and \e came later, and a reader of
// TOML 1.0 refuses the file that holds them.
bool TakeEscape(std::string_view& text, std::string& out) {
  if (text.empty()) return false;
  const char letter = text.front();
  text.remove_prefix(1);
  switch (letter) {
    case 'b': out += '\b'; return true;
    case 't': out += '\t'; return true;
    case 'n': out += '\n'; return true;
    case 'f': out += '\f'; return true;
    case 'r': out += '\r'; return true;
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case 'u':
    case 'U': {
      const size_t digits = letter == 'u' ? 4 : 8;
      if (text.size() < digits) return false;
      char32_t code = 0;
      for (size_t i = 0; i < digits; ++i) {
        const char c = text[i];
        const int value = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (value < 0) return false;
        code = code * 16 + static_cast<char32_t>(value);
      }
      // Unicode scalar values only: no surrogate halves, nothing past U+10FFFF.
      if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
      text.remove_prefix(digits);
      AppendUtf8(out, code);
      return true;
    }
    default:
      return false;
  }
}

// One key part at the start of `text` (bare, "basic" or 'literal'), taken off
// it. A basic key stands for what its escapes mean: "game\u005Froot" is
// game_root to the game, so it must be to the editor too.
bool TakeKeyPart(std::string_view& text, std::string& part) {
  text = TrimLeft(text);
  if (text.empty()) return false;
  part.clear();
  const char quote = text.front();
  if (quote == '\'') {
    const size_t end = text.find('\'', 1);
    if (end == std::string_view::npos) return false;
    part.assign(text.substr(1, end - 1));
    text.remove_prefix(end + 1);
    return true;
  }
  if (quote == '"') {
    std::string_view rest = text.substr(1);
    while (!rest.empty() && rest.front() != '"') {
      const char c = rest.front();
      rest.remove_prefix(1);
      if (c != '\\') {
        part += c;
      } else if (!TakeEscape(rest, part)) {
        return false;
      }
    }
    if (rest.empty()) return false;
    text = rest.substr(1);
    return true;
  }
  size_t end = 0;
  while (end < text.size() && IsBareKeyChar(text[end])) ++end;
  if (end == 0) return false;
  part.assign(text.substr(0, end));
  text.remove_prefix(end);
  return true;
}

// A dotted key ("a", "a.b", "\"a\" . 'b'") at the start of `text`.
bool TakeKeyPath(std::string_view& text, KeyPath& path) {
  path.clear();
  for (;;) {
    std::string part;
    if (!TakeKeyPart(text, part)) return false;
    path.push_back(std::move(part));
    text = TrimLeft(text);
    if (text.empty() || text.front() != '.') return true;
    text.remove_prefix(1);
  }
}

// Where a value's text stands at the end of a line: inside a multi-line
// string, or inside brackets that close on a later line.
struct ValueState {
  char multiline_quote = 0;  // '"' or '\'' while in a """ or ''' string
  int depth = 0;             // open [ and { of arrays and inline tables
  bool broken = false;       // a string left open on its line, or too many quotes: not TOML

  bool open() const { return multiline_quote != 0 || depth > 0; }
};

// Follows `text` (value text, or a whole continuation line) to its end.
void FollowValue(std::string_view text, ValueState& state) {
  size_t i = 0;
  while (i < text.size()) {
    if (state.multiline_quote) {
      const char quote = state.multiline_quote;
      if (quote == '"' && text[i] == '\\') {
        i += 2;
        continue;
      }
      if (text[i] != quote) {
        ++i;
        continue;
      }
      // A run of three to five quotes closes the string, the first one or two
      // ending its text ("""say "hi""""); a run of one or two is text; six or
      // more cannot be read either way.
      size_t run = 0;
      while (i + run < text.size() && text[i + run] == quote) ++run;
      if (run > 5) {
        state.broken = true;
        return;
      }
      if (run >= 3) state.multiline_quote = 0;
      i += run;
      continue;
    }
    const char c = text[i];
    if (c == '#') return;
    if (c == '"' || c == '\'') {
      if (text.substr(i, 3) == std::string(3, c)) {
        state.multiline_quote = c;
        i += 3;
        continue;
      }
      size_t end = i + 1;
      while (end < text.size() && text[end] != c) end += (c == '"' && text[end] == '\\') ? 2 : 1;
      if (end >= text.size()) {
        state.broken = true;
        return;
      }
      i = end + 1;
      continue;
    }
    if (c == '[' || c == '{') ++state.depth;
    if ((c == ']' || c == '}') && state.depth > 0) --state.depth;
    ++i;
  }
}

// What one line is to the editor.
struct Line {
  enum class Kind { Other, Header, ArrayHeader, Key, Continuation, Unreadable } kind = Kind::Other;
  KeyPath path;          // the table of a header; the whole path of a key (table included)
  std::string key_text;  // a key line's key, as written
};

bool StartsWith(const KeyPath& path, const KeyPath& prefix) {
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

std::vector<Line> ReadLines(const std::vector<std::string>& lines) {
  std::vector<Line> read(lines.size());
  KeyPath table;
  ValueState value;
  for (size_t i = 0; i < lines.size(); ++i) {
    Line& line = read[i];
    if (value.open()) {
      line.kind = Line::Kind::Continuation;
      FollowValue(lines[i], value);
      if (value.broken) line.kind = Line::Kind::Unreadable;
      continue;
    }
    std::string_view text = Trim(lines[i]);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      const bool array = text.size() > 1 && text[1] == '[';
      text.remove_prefix(array ? 2 : 1);
      if (!TakeKeyPath(text, line.path)) {
        line.kind = Line::Kind::Unreadable;
        continue;
      }
      text = TrimLeft(text);
      if (text.substr(0, array ? 2 : 1) != (array ? "]]" : "]")) {
        line.kind = Line::Kind::Unreadable;
        continue;
      }
      const std::string_view rest = TrimLeft(text.substr(array ? 2 : 1));
      if (!rest.empty() && rest.front() != '#') {
        line.kind = Line::Kind::Unreadable;
        continue;
      }
      line.kind = array ? Line::Kind::ArrayHeader : Line::Kind::Header;
      table = line.path;
      // Keys below an array of tables belong to one of its elements: never
      // the plain table the launcher edits, whatever their names.
      if (array) table.insert(table.begin(), std::string("\x01[[array]]"));
      continue;
    }
    const std::string_view key_start = text;
    KeyPath key;
    if (!TakeKeyPath(text, key) || (text = TrimLeft(text)).empty() || text.front() != '=') {
      line.kind = Line::Kind::Unreadable;
      continue;
    }
    line.kind = Line::Kind::Key;
    line.key_text = std::string(Trim(key_start.substr(0, key_start.size() - text.size())));
    line.path = table;
    line.path.insert(line.path.end(), key.begin(), key.end());
    FollowValue(text.substr(1), value);
    if (value.broken) line.kind = Line::Kind::Unreadable;
  }
  if (value.open() && !read.empty()) read.back().kind = Line::Kind::Unreadable;
  return read;
}

// Where the key and its table stand in the file.
struct KeyPlaces {
  std::optional<size_t> found;           // the key's line
  std::optional<size_t> section_header;  // the [section] header
  std::optional<size_t> last_dotted;     // the last root line that defines section.something
};

// False, with the reason in `message`, when the file defines the key or its
// table in a way that line edits cannot keep readable.
bool FindKeyPlaces(const std::vector<Line>& read, std::string_view section, std::string_view key, KeyPlaces& places,
                   std::string& message) {
  const KeyPath table = {std::string(section)};
  const KeyPath target = {std::string(section), std::string(key)};
  const std::string name = std::string(section) + "." + std::string(key);
  std::optional<size_t> first_header;
  for (size_t i = 0; i < read.size(); ++i) {
    const Line& line = read[i];
    const std::string at_line = "la ligne " + std::to_string(i + 1);
    if (line.kind == Line::Kind::Unreadable) {
      message = at_line + " n'a pas pu être lue";
      return false;
    }
    if (line.kind == Line::Kind::Header || line.kind == Line::Kind::ArrayHeader) {
      if (!first_header) first_header = i;
      if (StartsWith(line.path, target) || (line.kind == Line::Kind::ArrayHeader && line.path == table)) {
        message = at_line + " fait de " + name + " un tableau";
        return false;
      }
      if (line.kind == Line::Kind::Header && line.path == table) {
        // A table is defined once: by one header, or by the dotted keys at the
        // top of the file. A reader refuses the file that opens it again.
        if (places.section_header || places.last_dotted) {
          message = at_line + " définit " + std::string(section) + " une seconde fois";
          return false;
        }
        places.section_header = i;
      }
      continue;
    }
    if (line.kind != Line::Kind::Key) continue;
    if (!first_header && StartsWith(line.path, table)) places.last_dotted = i;
    if (line.path == target) {
      // Editing one of two definitions would still leave a file no reader
      // accepts, and the launcher would claim it had set the key.
      if (places.found) {
        message = at_line + " définit " + name + " une seconde fois";
        return false;
      }
      places.found = i;
      continue;
    }
    // section = { … }, or section.key.x = …: the key cannot be set line by line.
    if (line.path == table || StartsWith(line.path, target)) {
      message = at_line + " définit " + std::string(section) + " d'une façon que le lanceur ne sait pas modifier";
      return false;
    }
  }
  return true;
}

// The line after `at` and the continuation lines of its value.
size_t AfterValue(const std::vector<Line>& read, size_t at) {
  ++at;
  while (at < read.size() && read[at].kind == Line::Kind::Continuation) ++at;
  return at;
}

}  // namespace

bool SetTomlKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                std::string_view value, std::string& message) {
  const std::vector<Line> read = ReadLines(lines);
  KeyPlaces places;
  if (!FindKeyPlaces(read, section, key, places, message)) return false;

  if (places.found) {
    // The key keeps the form it was written in; a value spread over several
    // lines goes with it.
    const size_t end = AfterValue(read, *places.found);
    lines[*places.found] = read[*places.found].key_text + " = " + std::string(value);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*places.found + 1),
                lines.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
  }
  const std::string new_line = std::string(key) + " = " + std::string(value);
  if (places.last_dotted) {
    // The table is defined by dotted keys before any header: a [section]
    // header would define it a second time.
    const size_t at = AfterValue(read, *places.last_dotted);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(section) + "." + new_line);
    return true;
  }
  if (!places.section_header) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(new_line);
    return true;
  }
  const size_t header = *places.section_header;
  size_t at = header + 1;
  while (at < read.size() && read[at].kind != Line::Kind::Header && read[at].kind != Line::Kind::ArrayHeader) ++at;
  while (at > header + 1 && Trim(lines[at - 1]).empty()) --at;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), new_line);
  return true;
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
  // A byte-order mark is allowed before the first key; kept, it would be
  // taken for part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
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
