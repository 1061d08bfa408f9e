#include "config/steam_shortcuts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace {

// Type bytes of Steam's binary key-value format.
constexpr unsigned char kMap = 0x00;
constexpr unsigned char kString = 0x01;
constexpr unsigned char kInt32 = 0x02;
constexpr unsigned char kEnd = 0x08;

// Bytes of the fixed-size values the format knows: 32-bit integer, float and
// colour, 64-bit integers. Steam writes only 32-bit integers in this file
// today; another writer's field of another such type is still carried over
// rather than making the whole file unreadable. -1: not a fixed-size type.
int FixedSize(unsigned char type) {
  switch (type) {
    case kInt32:
    case 0x03:
    case 0x06:
      return 4;
    case 0x07:
    case 0x0A:
      return 8;
    default:
      return -1;
  }
}

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Continues a CRC-32 kept in its inverted running form (start: 0xFFFFFFFF).
std::uint32_t CrcUpdate(std::uint32_t crc, std::string_view bytes) {
  for (const char byte : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Keys are compared as Steam compares them: its own versions and other tools
// write "AppName" or "appname", "DevkitGameID" or "devkitgameid".
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

enum class Problem { None, CutShort, WrongRoot, UnknownType, AfterEnd };

struct Cursor {
  std::string_view data;
  std::size_t at = 0;
  Problem problem = Problem::None;
  std::size_t problem_at = 0;
  unsigned char problem_type = 0;
};

bool Fail(Cursor& cursor, Problem problem, std::size_t at) {
  cursor.problem = problem;
  cursor.problem_at = at;
  return false;
}

bool ReadByte(Cursor& cursor, unsigned char& byte) {
  if (cursor.at >= cursor.data.size()) return Fail(cursor, Problem::CutShort, cursor.data.size());
  byte = static_cast<unsigned char>(cursor.data[cursor.at++]);
  return true;
}

// A key or a string value: NUL-terminated.
bool ReadText(Cursor& cursor, std::string_view& text) {
  const std::size_t end = cursor.data.find('\0', cursor.at);
  if (end == std::string_view::npos) return Fail(cursor, Problem::CutShort, cursor.data.size());
  text = cursor.data.substr(cursor.at, end - cursor.at);
  cursor.at = end + 1;
  return true;
}

// A value other than a map, after its key.
bool SkipScalar(Cursor& cursor, unsigned char type, std::size_t type_at) {
  if (type == kString) {
    std::string_view value;
    return ReadText(cursor, value);
  }
  const int size = FixedSize(type);
  if (size < 0) {
    cursor.problem_type = type;
    return Fail(cursor, Problem::UnknownType, type_at);
  }
  if (cursor.data.size() - cursor.at < static_cast<std::size_t>(size)) {
    return Fail(cursor, Problem::CutShort, cursor.data.size());
  }
  cursor.at += size;
  return true;
}

// The content of a map after its key, up to and including its end. Nesting
// is a counter, not recursion, so no file can exhaust the stack. `marked`
// tells whether the map holds, directly, the launcher's DevkitGameID.
bool SkipMap(Cursor& cursor, bool& marked) {
  marked = false;
  for (std::size_t depth = 1; depth > 0;) {
    const std::size_t type_at = cursor.at;
    unsigned char type = 0;
    if (!ReadByte(cursor, type)) return false;
    if (type == kEnd) {
      --depth;
      continue;
    }
    std::string_view key;
    if (!ReadText(cursor, key)) return false;
    if (type == kMap) {
      ++depth;
    } else if (type == kString && depth == 1 && SameKey(key, "DevkitGameID")) {
      std::string_view value;
      if (!ReadText(cursor, value)) return false;
      if (value == kSteamShortcutMark) marked = true;
    } else if (!SkipScalar(cursor, type, type_at)) {
      return false;
    }
  }
  return true;
}

// Indexes are decimal numbers of any length: comparing and counting on the
// digits themselves, a file that holds "99999999999999999999" still gets a
// fresh index instead of an overflow or a clash.
bool IsIndex(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string_view WithoutLeadingZeros(std::string_view index) {
  const std::size_t first = index.find_first_not_of('0');
  return first == std::string_view::npos ? index.substr(index.size() - 1) : index.substr(first);
}

bool IndexLess(std::string_view a, std::string_view b) {
  a = WithoutLeadingZeros(a);
  b = WithoutLeadingZeros(b);
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::string IndexAfter(std::string_view index) {
  std::string next(WithoutLeadingZeros(index));
  std::size_t i = next.size();
  while (i > 0 && next[i - 1] == '9') next[--i] = '0';
  if (i == 0) {
    next.insert(next.begin(), '1');
  } else {
    ++next[i - 1];
  }
  return next;
}

void AppendKey(std::string& out, unsigned char type, std::string_view key) {
  out += static_cast<char>(type);
  out += key;
  out += '\0';
}

void AppendString(std::string& out, std::string_view key, std::string_view value) {
  AppendKey(out, kString, key);
  out += value;
  out += '\0';
}

void AppendInt(std::string& out, std::string_view key, std::uint32_t value) {
  AppendKey(out, kInt32, key);
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A field of an entry: its key and all its bytes, type byte first.
struct Field {
  std::string_view key;
  std::string_view bytes;
};

// The fields of a map already read whole once: its content after its key,
// end byte included.
std::vector<Field> Fields(std::string_view content) {
  std::vector<Field> fields;
  Cursor cursor{content};
  for (;;) {
    const std::size_t start = cursor.at;
    unsigned char type = 0;
    std::string_view key;
    if (!ReadByte(cursor, type) || type == kEnd || !ReadText(cursor, key)) break;
    bool marked = false;
    if (type == kMap ? !SkipMap(cursor, marked) : !SkipScalar(cursor, type, start)) break;
    fields.push_back({key, content.substr(start, cursor.at - start)});
  }
  return fields;
}

// What the launcher writes of its entry each time: what it starts and how
// Steam names it.
constexpr std::array<std::string_view, 8> kOwnKeys = {"appid", "AppName",      "Exe",           "StartDir",
                                                      "icon",  "ShortcutPath", "LaunchOptions", "DevkitGameID"};

// The launcher's entry, its fields in the order Steam itself writes them.
// What the user set on an earlier entry of the launcher's (hidden, overlay,
// categories, last played, and whatever fields newer Steams add) is kept.
void AppendEntry(std::string& out, std::string_view index, const SteamShortcut& shortcut,
                 const std::vector<Field>& earlier = {}) {
  std::vector<std::string_view> kept;
  // The earlier entry's field of that key when there is one, else `fallback`.
  const auto keep = [&](std::string_view key, auto fallback) {
    kept.push_back(key);
    for (const Field& field : earlier) {
      if (SameKey(field.key, key)) {
        out.append(field.bytes);
        return;
      }
    }
    fallback();
  };
  AppendKey(out, kMap, index);
  AppendInt(out, "appid", SteamShortcutId(shortcut));
  AppendString(out, "AppName", shortcut.app_name);
  AppendString(out, "Exe", shortcut.exe);
  AppendString(out, "StartDir", shortcut.start_dir);
  AppendString(out, "icon", shortcut.icon);
  AppendString(out, "ShortcutPath", "");
  AppendString(out, "LaunchOptions", shortcut.launch_options);
  keep("IsHidden", [&] { AppendInt(out, "IsHidden", 0); });
  keep("AllowDesktopConfig", [&] { AppendInt(out, "AllowDesktopConfig", 1); });
  keep("AllowOverlay", [&] { AppendInt(out, "AllowOverlay", 1); });
  keep("OpenVR", [&] { AppendInt(out, "OpenVR", 0); });
  keep("Devkit", [&] { AppendInt(out, "Devkit", 0); });
  AppendString(out, "DevkitGameID", kSteamShortcutMark);
  keep("DevkitOverrideAppID", [&] { AppendInt(out, "DevkitOverrideAppID", 0); });
  keep("LastPlayTime", [&] { AppendInt(out, "LastPlayTime", 0); });
  keep("FlatpakAppID", [&] { AppendString(out, "FlatpakAppID", ""); });
  keep("tags", [&] {
    AppendKey(out, kMap, "tags");
    out += static_cast<char>(kEnd);
  });
  const auto known = [&](std::string_view key) {
    const auto same = [key](std::string_view other) { return SameKey(key, other); };
    return std::any_of(kOwnKeys.begin(), kOwnKeys.end(), same) || std::any_of(kept.begin(), kept.end(), same);
  };
  for (const Field& field : earlier) {
    if (!known(field.key)) out.append(field.bytes);
  }
  out += static_cast<char>(kEnd);
}

std::string Hex(unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {'0', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

std::string ProblemText(const Cursor& cursor) {
  std::string reason;
  switch (cursor.problem) {
    case Problem::CutShort:
      reason = "il s'arrête avant sa fin, après " + std::to_string(cursor.problem_at) + " octets";
      break;
    case Problem::WrongRoot:
      reason = "il ne commence pas par la liste « shortcuts »";
      break;
    case Problem::UnknownType:
      reason = "une valeur de type inconnu (" + Hex(cursor.problem_type) + ") se trouve à l'octet " +
               std::to_string(cursor.problem_at);
      break;
    case Problem::AfterEnd:
    case Problem::None:
      reason = "des données suivent la fin de la liste, à partir de l'octet " + std::to_string(cursor.problem_at);
      break;
  }
  return "Le fichier des raccourcis de Steam est illisible : " + reason + ".";
}

}  // namespace

std::uint32_t SteamShortcutId(const SteamShortcut& shortcut) {
  const std::uint32_t crc = CrcUpdate(CrcUpdate(0xFFFFFFFFu, shortcut.exe), shortcut.app_name) ^ 0xFFFFFFFFu;
  return crc | 0x80000000u;
}

namespace {

// The list with the launcher's entries dropped and, given `shortcut`, its
// entry put in the first one's place or appended.
std::string Rewrite(std::string_view file, const SteamShortcut* shortcut, std::string& message) {
  std::string out;
  if (file.empty()) {
    AppendKey(out, kMap, "shortcuts");
    if (shortcut) AppendEntry(out, "0", *shortcut);
    out += static_cast<char>(kEnd);
    out += static_cast<char>(kEnd);
    return out;
  }

  Cursor cursor{file};
  const auto fail = [&] {
    message = ProblemText(cursor);
    return std::string();
  };
  unsigned char type = 0;
  std::string_view key;
  if (!ReadByte(cursor, type) || !ReadText(cursor, key)) {
    // A file that does not even open a list is some other file, not a cut one.
    if (type != kMap) Fail(cursor, Problem::WrongRoot, 0);
    return fail();
  }
  if (type != kMap || !SameKey(key, "shortcuts")) {
    Fail(cursor, Problem::WrongRoot, 0);
    return fail();
  }
  out.reserve(file.size() + 512);
  out.append(file.substr(0, cursor.at));

  std::string_view largest_index;
  bool placed = false;
  for (;;) {
    const std::size_t start = cursor.at;
    if (!ReadByte(cursor, type)) return fail();
    if (type == kEnd) break;
    if (!ReadText(cursor, key)) return fail();
    bool marked = false;
    if (type == kMap ? !SkipMap(cursor, marked) : !SkipScalar(cursor, type, start)) return fail();
    if (IsIndex(key) && (largest_index.empty() || IndexLess(largest_index, key))) largest_index = key;
    if (!marked) {
      out.append(file.substr(start, cursor.at - start));
    } else if (!placed && shortcut) {
      const std::size_t content = start + 1 + key.size() + 1;
      AppendEntry(out, key, *shortcut, Fields(file.substr(content, cursor.at - content)));
      placed = true;
    }
  }
  // The list ends, then the file's own top level, and nothing may follow.
  const std::size_t after_list = cursor.at;
  if (!ReadByte(cursor, type)) return fail();
  if (type != kEnd) {
    Fail(cursor, Problem::AfterEnd, after_list);
    return fail();
  }
  if (cursor.at != file.size()) {
    Fail(cursor, Problem::AfterEnd, cursor.at);
    return fail();
  }

  if (!placed && shortcut) {
    AppendEntry(out, largest_index.empty() ? std::string("0") : IndexAfter(largest_index), *shortcut);
  }
  out += static_cast<char>(kEnd);
  out += static_cast<char>(kEnd);
  return out;
}

}  // namespace

std::string WithSteamShortcut(std::string_view file, const SteamShortcut& shortcut, std::string& message) {
  message.clear();
  const struct {
    const char* key;
    const std::string& value;
  } fields[] = {{"AppName", shortcut.app_name},
                {"Exe", shortcut.exe},
                {"StartDir", shortcut.start_dir},
                {"icon", shortcut.icon},
                {"LaunchOptions", shortcut.launch_options}};
  for (const auto& field : fields) {
    if (field.value.find('\0') != std::string::npos) {
      message = std::string("Le raccourci Steam ne peut pas être écrit : son champ ") + field.key +
                " contient un caractère nul.";
      return {};
    }
  }

  return Rewrite(file, &shortcut, message);
}

std::string WithoutSteamShortcut(std::string_view file, std::string& message) {
  message.clear();
  return Rewrite(file, nullptr, message);
}

bool HoldsSteamShortcut(std::string_view file) {
  if (file.empty()) return false;
  // Without its entries the list keeps every other byte: any change was one.
  std::string message;
  const std::string without = Rewrite(file, nullptr, message);
  return !without.empty() && without != file;
}
