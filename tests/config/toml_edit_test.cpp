#include "config/toml_edit.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>

namespace {

std::string Edit(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  std::vector<std::string> lines = SplitTomlLines(text);
  std::string message;
  EXPECT_TRUE(SetTomlKey(lines, section, key, value, message)) << message;
  return JoinTomlLines(lines);
}

TEST(SetTomlKey, PlacesTheKeyWhereAReaderExpectsIt) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"empty file gets the section", "", "[title]\ngame_root = \"v\"\n"},
      {"other section: blank line then ours", "[app]\nx = 1\n", "[app]\nx = 1\n\n[title]\ngame_root = \"v\"\n"},
      {"no blank line added after a blank last line", "[app]\n\n", "[app]\n\n[title]\ngame_root = \"v\"\n"},
      {"existing key replaced in place", "# top\n[title]\ngame_root = \"old\" # note\nother = 2\n",
       "# top\n[title]\ngame_root = \"v\"\nother = 2\n"},
      {"tabs and no spaces around =", "[title]\n\tgame_root=\"old\"\n", "[title]\ngame_root = \"v\"\n"},
      {"blank before = still matches", "[title]\ngame_root \t = 1\n", "[title]\ngame_root = \"v\"\n"},
      {"inserted after the section's last line, before the blanks",
       "[title]\nname = \"k\"\n\n\n[app]\nx = 1\n", "[title]\nname = \"k\"\ngame_root = \"v\"\n\n\n[app]\nx = 1\n"},
      {"inserted at the end of the last section", "[title]\nname = \"k\"\n\n",
       "[title]\nname = \"k\"\ngame_root = \"v\"\n\n"},
      {"right after a bare header", "[title]\n\n[app]\n", "[title]\ngame_root = \"v\"\n\n[app]\n"},
      {"longer name is another key", "[title]\ngame_root_old = 1\n",
       "[title]\ngame_root_old = 1\ngame_root = \"v\"\n"},
      {"key of another section is left alone", "[app]\ngame_root = 1\n",
       "[app]\ngame_root = 1\n\n[title]\ngame_root = \"v\"\n"},
      {"key before any header belongs to no section", "game_root = 1\n",
       "game_root = 1\n\n[title]\ngame_root = \"v\"\n"},
      {"header with inner spaces is ours", "[ title ]\ngame_root = 1\n", "[ title ]\ngame_root = \"v\"\n"},
      {"indented header with a trailing comment is ours", "  [title] # jeu\nx = 1\n",
       "  [title] # jeu\nx = 1\ngame_root = \"v\"\n"},
      {"only the first key line is replaced", "[title]\ngame_root = 1\ngame_root = 2\n",
       "[title]\ngame_root = \"v\"\ngame_root = 2\n"},
      {"sub-table header ends the section", "[title]\na = 1\n[title.sub]\nb = 2\n",
       "[title]\na = 1\ngame_root = \"v\"\n[title.sub]\nb = 2\n"},
      {"case matters", "[Title]\nGame_root = 1\n", "[Title]\nGame_root = 1\n\n[title]\ngame_root = \"v\"\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Edit(c.before, "title", "game_root", "\"v\""), c.after) << c.name;
  }
}

// Valid TOML written in the forms a person or another tool may use: the edit
// finds the key, keeps every other line, and the game's parser reads the
// result with the new value and nothing lost.
TEST(SetTomlKey, OtherFormsOfTheSameKeyAreRecognised) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF[title]\ngame_root = 1\n", "[title]\ngame_root = \"v\"\n"},
      {"spaces inside the brackets", "[ title ]  # jeu\nx = 1\n", "[ title ]  # jeu\nx = 1\ngame_root = \"v\"\n"},
      {"quoted header", "[\"title\"]\ngame_root = 1\n", "[\"title\"]\ngame_root = \"v\"\n"},
      {"quoted key", "[title]\n\"game_root\" = 1\nx = 2\n", "[title]\n\"game_root\" = \"v\"\nx = 2\n"},
      {"literal key", "[title]\n'game_root'=1\n", "[title]\n'game_root' = \"v\"\n"},
      {"dotted key at the top", "title.game_root = 1\n[app]\nx = 1\n", "title.game_root = \"v\"\n[app]\nx = 1\n"},
      {"dotted key with spaces", "title . \"game_root\" = 1\n", "title . \"game_root\" = \"v\"\n"},
      {"table made by dotted keys gets one more", "title.name = \"k\"\nother = 1\n[app]\n",
       "title.name = \"k\"\ntitle.game_root = \"v\"\nother = 1\n[app]\n"},
      {"sub-table only", "[title.sub]\na = 1\n", "[title.sub]\na = 1\n\n[title]\ngame_root = \"v\"\n"},
      {"multi-line value replaced whole", "[title]\ngame_root = \"\"\"\nC:\\x\n\"\"\"\nx = 1\n",
       "[title]\ngame_root = \"v\"\nx = 1\n"},
      {"header inside a multi-line string is text", "s = '''\n[title]\ngame_root = 1\n'''\n",
       "s = '''\n[title]\ngame_root = 1\n'''\n\n[title]\ngame_root = \"v\"\n"},
      {"nested array over several lines", "[title]\nx = [\n  [1, 2],\n  [3],\n]\n",
       "[title]\nx = [\n  [1, 2],\n  [3],\n]\ngame_root = \"v\"\n"},
      {"array of tables elsewhere", "[[mods]]\ntitle = 1\n[title]\n", "[[mods]]\ntitle = 1\n[title]\ngame_root = \"v\"\n"},
      {"key inside an array of tables is not ours", "[[title.list]]\ngame_root = 1\n",
       "[[title.list]]\ngame_root = 1\n\n[title]\ngame_root = \"v\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after = Edit(c.before, "title", "game_root", "\"v\"");
    EXPECT_EQ(after, c.after);
    try {
      const toml::table table = toml::parse(after);
      EXPECT_EQ(table["title"]["game_root"].value<std::string>(), "v");
    } catch (const toml::parse_error& error) {
      ADD_FAILURE() << "the result does not parse: " << error.description();
    }
  }
}

// Where a line-by-line edit would make a file the game cannot read, the file
// is left exactly as it was and the reason given.
TEST(SetTomlKey, RefusesWhatItCannotEditSafely) {
  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"inline table", "title = { name = \"k\" }\n",
       "la ligne 1 définit title d'une façon que le lanceur ne sait pas modifier"},
      {"key used as a table", "[title.game_root]\nx = 1\n", "la ligne 1 fait de title.game_root un tableau"},
      {"key used as a dotted table", "[title]\ngame_root.x = 1\n",
       "la ligne 2 définit title d'une façon que le lanceur ne sait pas modifier"},
      {"array of tables", "[[title]]\nx = 1\n", "la ligne 1 fait de title.game_root un tableau"},
      {"multi-line string never closed", "[app]\ns = \"\"\"\nx\n", "la ligne 3 n'a pas pu être lue"},
      {"string never closed", "[title]\nname = \"k\n", "la ligne 2 n'a pas pu être lue"},
      {"not TOML", "[app]\nceci n'est pas du TOML\n", "la ligne 2 n'a pas pu être lue"},
      {"header not closed", "[title\n", "la ligne 1 n'a pas pu être lue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = SplitTomlLines(c.text);
    const std::vector<std::string> before = lines;
    std::string message;
    EXPECT_FALSE(SetTomlKey(lines, "title", "game_root", "\"v\"", message));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(lines, before);
  }
}

TEST(SetTomlKey, RepeatedSectionGetsTheKeyInItsLastCopy) {
  EXPECT_EQ(Edit("[title]\na = 1\n\n[app]\n[title]\nb = 2\n", "title", "game_root", "1"),
            "[title]\na = 1\n\n[app]\n[title]\nb = 2\ngame_root = 1\n");
}

TEST(SplitTomlLines, DropsOneCarriageReturnPerLine) {
  EXPECT_EQ(SplitTomlLines("a\r\nb\r\r\n\nc"), (std::vector<std::string>{"a", "b\r", "", "c"}));
  EXPECT_EQ(JoinTomlLines({"a", "", "b"}), "a\n\nb\n");
}

TEST(TomlQuote, EscapesWhatABasicStringCannotHold) {
  const struct {
    std::string text;
    const char* quoted;
  } cases[] = {
      {"C:\\Jeux\\kelb2.iso", "\"C:\\\\Jeux\\\\kelb2.iso\""},
      {"a \"b\"", "\"a \\\"b\\\"\""},
      {"Jeux vidéo — été", "\"Jeux vidéo — été\""},
      {std::string("a\tb\x01\x7F", 6), "\"a\\u0009b\\u0001\\u007F\\u0000\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(TomlQuote(c.text), c.quoted);
}

TEST(TomlQuote, AParserReadsTheTextBack) {
  for (const std::string& text : std::vector<std::string>{"C:\\Program Files\\Kelb2PC", "D:\\a \"b\" \\\\c\\", "E:\\Élodie \xF0\x9F\x8E\xAE",
                                 std::string("x\x01y\nz", 5)}) {
    const toml::table table = toml::parse("k = " + TomlQuote(text) + "\n");
    EXPECT_EQ(table["k"].value<std::string>(), text);
  }
}

}  // namespace
