// Steam's shortcuts file with the launcher's entry put in: read back by a
// reader of the test's own, the other entries compared byte for byte, and
// files that cannot be read refused whole.

#include "config/steam_shortcuts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

// One value of the file as this reader sees it, with the bytes it came from.
struct Node {
  unsigned char type = 0;
  std::string key;
  std::string text;
  std::uint64_t number = 0;
  std::vector<Node> children;
  std::string raw;
};

bool ReadCString(std::string_view data, std::size_t& at, std::string& text) {
  const std::size_t end = data.find('\0', at);
  if (end == std::string_view::npos) return false;
  text = data.substr(at, end - at);
  at = end + 1;
  return true;
}

bool ReadLittleEndian(std::string_view data, std::size_t& at, int bytes, std::uint64_t& number) {
  if (data.size() - at < static_cast<std::size_t>(bytes)) return false;
  number = 0;
  for (int i = bytes - 1; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(data[at + i]);
  at += bytes;
  return true;
}

bool ReadNode(std::string_view data, std::size_t& at, Node& node) {
  const std::size_t start = at;
  if (at >= data.size()) return false;
  node.type = static_cast<unsigned char>(data[at++]);
  if (!ReadCString(data, at, node.key)) return false;
  switch (node.type) {
    case 0x00:
      while (at < data.size() && data[at] != '\x08') {
        node.children.emplace_back();
        if (!ReadNode(data, at, node.children.back())) return false;
      }
      if (at++ >= data.size()) return false;
      break;
    case 0x01:
      if (!ReadCString(data, at, node.text)) return false;
      break;
    case 0x02:
    case 0x03:
      if (!ReadLittleEndian(data, at, 4, node.number)) return false;
      break;
    case 0x07:
      if (!ReadLittleEndian(data, at, 8, node.number)) return false;
      break;
    default:
      return false;
  }
  node.raw = data.substr(start, at - start);
  return true;
}

// The whole file: one list, the top level's end, nothing after.
bool ReadFile(std::string_view data, Node& root) {
  std::size_t at = 0;
  return ReadNode(data, at, root) && root.type == 0x00 && at + 1 == data.size() && data[at] == '\x08';
}

const Node* Field(const Node& entry, std::string_view key) {
  for (const Node& child : entry.children) {
    if (child.key == key) return &child;
  }
  return nullptr;
}

// Fixtures, written the long way round from the format's rules.
std::string Value(char type, std::string_view key, std::string_view payload) {
  return type + std::string(key) + '\0' + std::string(payload);
}
std::string Str(std::string_view key, std::string_view value) { return Value('\x01', key, std::string(value) + '\0'); }
std::string Int(std::string_view key, std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return Value('\x02', key, bytes);
}
std::string Map(std::string_view key, const std::vector<std::string>& content) {
  std::string bytes;
  for (const std::string& part : content) bytes += part;
  return Value('\x00', key, bytes + '\x08');
}
std::string File(const std::vector<std::string>& entries) { return Map("shortcuts", entries) + '\x08'; }

// Entries laid out as Steam writes them, byte by byte: the first one from an
// older Steam with lower-case keys, none with an id that is the CRC of its
// target, tags, and fields this code knows nothing of ("sortas").
// clang-format off
const std::string kEmulator =
    "\x00" "0\x00"
    "\x02" "appid\x00" "\x01\x02\x03\x84"
    "\x01" "appname\x00" "Émulateur\x00"
    "\x01" "exe\x00" "\"C:\\Emu\\emu.exe\"\x00"
    "\x01" "StartDir\x00" "\"C:\\Emu\\\"\x00"
    "\x01" "icon\x00" "\x00"
    "\x01" "ShortcutPath\x00" "\x00"
    "\x01" "LaunchOptions\x00" "-f\x00"
    "\x02" "IsHidden\x00" "\x00\x00\x00\x00"
    "\x02" "AllowDesktopConfig\x00" "\x01\x00\x00\x00"
    "\x02" "OpenVR\x00" "\x00\x00\x00\x00"
    "\x02" "LastPlayTime\x00" "\x10\x32\x54\x65"
    "\x00" "tags\x00"
    "\x01" "0\x00" "favorite\x00"
    "\x01" "1\x00" "Rétro\x00"
    "\x08"
    "\x08"s;
const std::string kBrowser =
    "\x00" "1\x00"
    "\x02" "appid\x00" "\xff\xff\xff\xff"
    "\x01" "AppName\x00" "Navigateur\x00"
    "\x01" "Exe\x00" "\"C:\\Program Files\\Nav\\nav.exe\"\x00"
    "\x01" "StartDir\x00" "\"C:\\Program Files\\Nav\\\"\x00"
    "\x01" "icon\x00" "C:\\Program Files\\Nav\\nav.ico\x00"
    "\x01" "ShortcutPath\x00" "\x00"
    "\x01" "LaunchOptions\x00" "--kiosk \"https://exemple.fr\"\x00"
    "\x02" "IsHidden\x00" "\x01\x00\x00\x00"
    "\x02" "AllowDesktopConfig\x00" "\x01\x00\x00\x00"
    "\x02" "AllowOverlay\x00" "\x00\x00\x00\x00"
    "\x02" "OpenVR\x00" "\x00\x00\x00\x00"
    "\x02" "Devkit\x00" "\x00\x00\x00\x00"
    "\x01" "DevkitGameID\x00" "\x00"
    "\x02" "DevkitOverrideAppID\x00" "\x00\x00\x00\x00"
    "\x02" "LastPlayTime\x00" "\x00\x00\x00\x00"
    "\x01" "FlatpakAppID\x00" "\x00"
    "\x01" "sortas\x00" "Nav\x00"
    "\x00" "tags\x00" "\x08"
    "\x08"s;
const std::string kOtherTool =
    "\x00" "2\x00"
    "\x02" "appid\x00" "\x07\x00\x00\x00"
    "\x01" "AppName\x00" "Autre lanceur\x00"
    "\x01" "Exe\x00" "autre.exe\x00"
    "\x01" "DevkitGameID\x00" "autre-lanceur\x00"
    "\x08"s;
// clang-format on
const std::string kSteamFile =
    "\x00"
    "shortcuts\x00"s +
    kEmulator + kBrowser + kOtherTool + "\x08\x08";

const SteamShortcut kShortcut{"Kelb 2", "\"C:\\Jeux\\Kelb2Recomp.exe\"", "\"C:\\Jeux\\\"", "C:\\Jeux\\Kelb2Recomp.exe",
                              "--plein-ecran"};
// zlib.crc32(b'"C:\\Jeux\\Kelb2Recomp.exe"Kelb 2') is 0x1E064625, with the top bit set.
constexpr std::uint32_t kShortcutId = 0x9E064625u;

// An entry of the launcher's from an earlier run, before the game moved.
std::string OldEntry(std::string_view index, std::string_view mark_key) {
  return Map(index, {Int("appid", 0x80000001u), Str("AppName", "Kelb 2 (ancien)"), Str("Exe", "\"D:\\Kelb2.exe\""),
                     Str(mark_key, "kelb2-vorovi")});
}

// The launcher's entry holds the record, its id, its mark and Steam's usual
// fields, nothing else.
void ExpectOurEntry(const Node& entry, const SteamShortcut& shortcut, std::uint32_t id) {
  EXPECT_EQ(entry.type, 0x00);
  const struct {
    const char* key;
    unsigned char type;
    std::string text;
    std::uint64_t number;
  } fields[] = {
      {"appid", 0x02, "", id},
      {"AppName", 0x01, shortcut.app_name, 0},
      {"Exe", 0x01, shortcut.exe, 0},
      {"StartDir", 0x01, shortcut.start_dir, 0},
      {"icon", 0x01, shortcut.icon, 0},
      {"ShortcutPath", 0x01, "", 0},
      {"LaunchOptions", 0x01, shortcut.launch_options, 0},
      {"IsHidden", 0x02, "", 0},
      {"AllowDesktopConfig", 0x02, "", 1},
      {"AllowOverlay", 0x02, "", 1},
      {"OpenVR", 0x02, "", 0},
      {"Devkit", 0x02, "", 0},
      {"DevkitGameID", 0x01, "kelb2-vorovi", 0},
      {"DevkitOverrideAppID", 0x02, "", 0},
      {"LastPlayTime", 0x02, "", 0},
      {"FlatpakAppID", 0x01, "", 0},
  };
  for (const auto& expected : fields) {
    SCOPED_TRACE(expected.key);
    const Node* field = Field(entry, expected.key);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->type, expected.type);
    EXPECT_EQ(field->text, expected.text);
    EXPECT_EQ(field->number, expected.number);
  }
  const Node* tags = Field(entry, "tags");
  ASSERT_NE(tags, nullptr);
  EXPECT_EQ(tags->type, 0x00);
  EXPECT_TRUE(tags->children.empty());
  EXPECT_EQ(entry.children.size(), std::size(fields) + 1);
}

// What the list must hold afterwards, in order: another entry's exact bytes,
// or (no bytes) the launcher's entry.
struct Expected {
  std::string key;
  std::string raw;
};

TEST(SteamShortcuts, PutsItsEntryInAndLeavesTheOthersAlone) {
  const std::string ours_first = OldEntry("0", "DevkitGameID");
  const std::string ours_again = OldEntry("2", "DevkitGameID");
  const std::string emulator_at_1 = Map("1", {Str("AppName", "Émulateur"), Str("Exe", "emu.exe")});
  const std::string mark_elsewhere =
      Map("0", {Str("sortas", "kelb2-vorovi"), Map("tags", {Str("DevkitGameID", "kelb2-vorovi")}),
                Str("DevkitGameID", "kelb2-vorovi-2")});
  const std::string wide_values =
      Map("0", {Str("AppName", "Autre"), Value('\x07', "Grand", "\x01\x02\x03\x04\x05\x06\x07\x08"),
                Value('\x03', "Flottant", "\x00\x00\x80\x3f"s)});
  const struct {
    const char* name;
    std::string file;
    std::vector<Expected> list;
  } cases[] = {
      {"no file yet", "", {{"0", ""}}},
      {"a list with no entry", File({}), {{"0", ""}}},
      {"a file as Steam writes it", kSteamFile, {{"0", kEmulator}, {"1", kBrowser}, {"2", kOtherTool}, {"3", ""}}},
      {"our entry from an earlier run, its mark in lower case",
       File({kEmulator, OldEntry("1", "devkitgameid"), kOtherTool}),
       {{"0", kEmulator}, {"1", ""}, {"2", kOtherTool}}},
      {"our entry twice: the first is kept, the second dropped",
       File({ours_first, emulator_at_1, ours_again}),
       {{"0", ""}, {"1", emulator_at_1}}},
      {"the mark only in a tag, another field or another value",
       File({mark_elsewhere}),
       {{"0", mark_elsewhere}, {"1", ""}}},
      {"gaps, leading zeros, names and a bare value among the indexes",
       File({Map("3", {}), Map("010", {}), Map("x7", {}), Map("-20", {}), Map("", {}), Str("9", "valeur")}),
       {{"3", Map("3", {})},
        {"010", Map("010", {})},
        {"x7", Map("x7", {})},
        {"-20", Map("-20", {})},
        {"", Map("", {})},
        {"9", Str("9", "valeur")},
        {"11", ""}}},
      {"an index past 64 bits",
       File({Map("99999999999999999999", {})}),
       {{"99999999999999999999", Map("99999999999999999999", {})}, {"100000000000000000000", ""}}},
      {"a root named in capitals, 64-bit and float values",
       Map("Shortcuts", {wide_values}) + '\x08',
       {{"0", wide_values}, {"1", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message = "ancien message";
    const std::string result = WithSteamShortcut(c.file, kShortcut, message);
    EXPECT_EQ(message, "");
    Node root;
    ASSERT_TRUE(ReadFile(result, root));
    EXPECT_TRUE(root.key == "shortcuts" || root.key == "Shortcuts");
    ASSERT_EQ(root.children.size(), c.list.size());
    for (std::size_t i = 0; i < c.list.size(); ++i) {
      SCOPED_TRACE(c.list[i].key);
      EXPECT_EQ(root.children[i].key, c.list[i].key);
      if (c.list[i].raw.empty()) {
        ExpectOurEntry(root.children[i], kShortcut, kShortcutId);
      } else {
        EXPECT_EQ(root.children[i].raw, c.list[i].raw);
      }
    }
    // Writing the entry again changes nothing: there is never a second one.
    EXPECT_EQ(WithSteamShortcut(result, kShortcut, message), result);
  }
}

// The game moved: the entry follows under the same index, with the id of its
// new target, which the pictures of the library are named after.
TEST(SteamShortcuts, AMovedGameKeepsItsPlace) {
  std::string message;
  const std::string before = WithSteamShortcut(kSteamFile, kShortcut, message);
  SteamShortcut moved = kShortcut;
  moved.exe = "\"D:\\Jeux\\Élodie\\Kelb2Recomp.exe\"";
  moved.app_name = "Kelb 2 — Élodie";
  const std::string after = WithSteamShortcut(before, moved, message);
  EXPECT_EQ(message, "");
  Node root;
  ASSERT_TRUE(ReadFile(after, root));
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.children[3].key, "3");
  ExpectOurEntry(root.children[3], moved, 0xA24C3700u);
  EXPECT_EQ(root.children[0].raw, kEmulator);
  EXPECT_EQ(root.children[1].raw, kBrowser);
  EXPECT_EQ(root.children[2].raw, kOtherTool);
}

// What the user set on the entry in Steam stays when the launcher writes it
// again (after a move, say): hidden, overlay, categories, last played, and a
// field a newer Steam added; what it starts and its name are the launcher's.
TEST(SteamShortcuts, WritingItAgainKeepsWhatTheUserSet) {
  const std::string earlier =
      Map("0", {Int("appid", 0x80000001u), Str("appname", "Kelb 2 (ancien)"), Str("exe", "\"D:\\Kelb2.exe\""),
                Int("IsHidden", 1), Int("AllowOverlay", 0), Str("DevkitGameID", "kelb2-vorovi"),
                Int("LastPlayTime", 1765000000u), Map("tags", {Str("0", "favorite"), Str("1", "Course")}),
                Str("sortas", "Kelb"), Map("Tags", {Str("0", "doublon")})});
  std::string message;
  const std::string result = WithSteamShortcut(File({kEmulator, earlier}), kShortcut, message);
  EXPECT_EQ(message, "");
  Node root;
  ASSERT_TRUE(ReadFile(result, root));
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].raw, kEmulator);
  const Node& entry = root.children[1];
  const struct {
    const char* key;
    std::string text;
    std::uint64_t number;
  } fields[] = {
      {"appid", "", kShortcutId},       {"AppName", kShortcut.app_name, 0}, {"Exe", kShortcut.exe, 0},
      {"LaunchOptions", kShortcut.launch_options, 0},                       {"IsHidden", "", 1},
      {"AllowOverlay", "", 0},          {"AllowDesktopConfig", "", 1},     {"LastPlayTime", "", 1765000000u},
      {"sortas", "Kelb", 0},            {"DevkitGameID", "kelb2-vorovi", 0},
  };
  for (const auto& expected : fields) {
    SCOPED_TRACE(expected.key);
    const Node* field = Field(entry, expected.key);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, expected.text);
    EXPECT_EQ(field->number, expected.number);
  }
  const Node* tags = Field(entry, "tags");
  ASSERT_NE(tags, nullptr);
  ASSERT_EQ(tags->children.size(), 2u);
  EXPECT_EQ(tags->children[0].text, "favorite");
  // One field of each name: the old names in other letters and the second list of tags are gone.
  for (const char* key : {"appname", "exe", "Tags"}) EXPECT_EQ(Field(entry, key), nullptr) << key;
  EXPECT_EQ(entry.children.size(), 18u);
  EXPECT_EQ(WithSteamShortcut(result, kShortcut, message), result);
}

// Expected values from an independent CRC-32 (Python's zlib.crc32) of the
// UTF-8 bytes of Exe, quotes included, followed by AppName.
TEST(SteamShortcuts, IdIsTheCrcOfTargetAndNameWithTheTopBitSet) {
  const struct {
    const char* exe;
    const char* app_name;
    std::uint32_t id;
  } cases[] = {
      {"\"C:\\Jeux\\Kelb2Recomp.exe\"", "Kelb 2", kShortcutId},                   // CRC 0x1E064625
      {"\"D:\\Jeux\\Élodie\\Kelb2Recomp.exe\"", "Kelb 2 — Élodie", 0xA24C3700u},  // CRC 0x224C3700
      {"\"C:\\Jeux\\Kelb2Recomp.exe\"", "Kelb2", 0xFB674CCEu},                    // top bit already set
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.app_name);
    SteamShortcut shortcut;
    shortcut.exe = c.exe;
    shortcut.app_name = c.app_name;
    EXPECT_EQ(SteamShortcutId(shortcut), c.id);
  }
}

// A file cut anywhere is refused, never "repaired" into a shorter list.
TEST(SteamShortcuts, RefusesAFileCutAnywhere) {
  for (std::size_t size = 1; size < kSteamFile.size(); ++size) {
    SCOPED_TRACE(size);
    std::string message;
    EXPECT_EQ(WithSteamShortcut(std::string_view(kSteamFile).substr(0, size), kShortcut, message), "");
    EXPECT_NE(message.find("s'arrête avant sa fin"), std::string::npos) << message;
  }
}

TEST(SteamShortcuts, RefusesAFileItCannotRead) {
  const struct {
    const char* name;
    std::string file;
    const char* reason;
  } cases[] = {
      {"another list", Map("config", {}) + '\x08', "« shortcuts »"},
      {"a string at the top", Str("shortcuts", "x") + '\x08', "« shortcuts »"},
      {"Steam's text format", "\"shortcuts\"\n{\n}\n", "« shortcuts »"},
      {"a wide string", File({Map("0", {Value('\x05', "w", "a\x00\x00\x00"s)})}),
       "type inconnu (0x05) se trouve à l'octet 14"},
      {"an unknown type inside the tags", File({Map("0", {Map("tags", {Value('\x09', "0", "")})})}),
       "type inconnu (0x09) se trouve à l'octet 20"},
      {"an unknown type directly in the list", File({Value('\x0B', "0", "")}),
       "type inconnu (0x0B) se trouve à l'octet 11"},
      {"a byte after the end", kSteamFile + '\x08', "suivent la fin de la liste"},
      {"a second value at the top", Map("shortcuts", {}) + Str("x", "y") + '\x08', "suivent la fin de la liste"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    EXPECT_EQ(WithSteamShortcut(c.file, kShortcut, message), "");
    EXPECT_EQ(message.rfind("Le fichier des raccourcis de Steam est illisible : ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

// Steam's strings end at the first NUL: a field holding one would be cut and
// the id would no longer match the stored target.
TEST(SteamShortcuts, RefusesAFieldWithANul) {
  const struct {
    const char* key;
    std::string SteamShortcut::*field;
  } cases[] = {{"AppName", &SteamShortcut::app_name},
               {"Exe", &SteamShortcut::exe},
               {"StartDir", &SteamShortcut::start_dir},
               {"icon", &SteamShortcut::icon},
               {"LaunchOptions", &SteamShortcut::launch_options}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    SteamShortcut shortcut = kShortcut;
    shortcut.*c.field += std::string(1, '\0') + "x";
    std::string message;
    EXPECT_EQ(WithSteamShortcut(kSteamFile, shortcut, message), "");
    EXPECT_NE(message.find(std::string("champ ") + c.key + " contient un caractère nul"), std::string::npos) << message;
  }
}

// An uninstall takes the launcher's entry back out, and nothing else.
TEST(SteamShortcuts, WithoutItsEntryTheOthersStayByteForByte) {
  const struct {
    const char* name;
    std::string file;
    std::string expected;
  } cases[] = {
      {"ours among others", File({kEmulator, OldEntry("1", "DevkitGameID"), kBrowser}), File({kEmulator, kBrowser})},
      {"ours twice, lower-case key", File({OldEntry("0", "devkitgameid"), kOtherTool, OldEntry("7", "DevkitGameID")}),
       File({kOtherTool})},
      {"not there", kSteamFile, kSteamFile},
      {"empty", "", File({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message = "ancien message";
    EXPECT_EQ(WithoutSteamShortcut(c.file, message), c.expected);
    EXPECT_EQ(message, "");
  }
  std::string message;
  EXPECT_EQ(WithoutSteamShortcut(kSteamFile.substr(0, kSteamFile.size() - 3), message), "");
  EXPECT_FALSE(message.empty());
}

// Decides whether "Ajouter à Steam" keeps a copy of the list: only one that
// has never held the launcher's entry.
TEST(SteamShortcuts, TellsWhetherItsEntryIsThere) {
  const std::string ours = File({kEmulator, OldEntry("1", "DevkitGameID"), kBrowser});
  const struct {
    const char* name;
    std::string file;
    bool holds;
  } cases[] = {
      {"ours among others", ours, true},
      {"ours, lower-case key", File({OldEntry("0", "devkitgameid")}), true},
      {"another tool's mark only", kSteamFile, false},
      {"an empty list", File({}), false},
      {"no file", "", false},
      {"ours in a file cut short", ours.substr(0, ours.size() - 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HoldsSteamShortcut(c.file), c.holds);
  }
}

}  // namespace
