/*
 * Checks a line-based editor that sets one key in TOML text while keeping the other lines as they
 * were written. The usual path is to split the text into lines, let SetTomlKey change them or
 * refuse with a message, then join them again. Results are compared as exact text and, in several
 * tests, also parsed with toml++, so a change that looks right but reads differently still fails.
 * The later tests cover the splitting and joining on their own, and the quoting that turns plain
 * text into a TOML value.
 */
#include "config/toml_edit.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>

namespace {

// The value must already be TOML, quotes included: the callers pass "\"v\"", not "v". The check is
// an EXPECT because an ASSERT cannot be used in a function that returns a value, so after a
// refusal the joined lines are still returned and the caller's comparison fails as well.
std::string Edit(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  std::vector<std::string> lines = SplitTomlLines(text);
  std::string message;
  EXPECT_TRUE(SetTomlKey(lines, section, key, value, message)) << message;
  return JoinTomlLines(lines);
}

// What a real TOML reader makes of `text`: an empty table, and a failure of
// the test, when it refuses it.
toml::table ReadBack(const std::string& text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& error) {
    // The whole text is printed because the parser's description alone does not show which edit
    // produced it.
    ADD_FAILURE() << "does not parse: " << error.description() << "\n" << text;
    // With an empty table the caller's lookup finds no value, so its own comparison fails instead
    // of the exception ending the test.
    return {};
  }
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
      {"sub-table header ends the section", "[title]\na = 1\n[title.sub]\nb = 2\n",
       "[title]\na = 1\ngame_root = \"v\"\n[title.sub]\nb = 2\n"},
      {"case matters", "[Title]\nGame_root = 1\n", "[Title]\nGame_root = 1\n\n[title]\ngame_root = \"v\"\n"},
  };
  for (const auto& c : cases) {
    // An EXPECT lets the remaining cases run after a mismatch, and the name tells which one
    // failed.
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
      {"escaped key", "[title]\n\"game\\u005froot\" = 1\n", "[title]\n\"game\\u005froot\" = \"v\"\n"},
      {"long escape in a dotted key at the top", "title.\"game\\U0000005Froot\" = 1\n",
       "title.\"game\\U0000005Froot\" = \"v\"\n"},
      {"escaped header", "[\"tit\\u006Ce\"]\ngame_root = 1\n", "[\"tit\\u006Ce\"]\ngame_root = \"v\"\n"},
      {"a literal key has no escapes", "[title]\n'game\\u005froot' = 1\n",
       "[title]\n'game\\u005froot' = 1\ngame_root = \"v\"\n"},
      {"escape naming another key", "[title]\n\"game\\u0020root\" = 1\n",
       "[title]\n\"game\\u0020root\" = 1\ngame_root = \"v\"\n"},
      {"dotted key at the top", "title.game_root = 1\n[app]\nx = 1\n", "title.game_root = \"v\"\n[app]\nx = 1\n"},
      {"dotted key with spaces", "title . \"game_root\" = 1\n", "title . \"game_root\" = \"v\"\n"},
      {"table made by dotted keys gets one more", "title.name = \"k\"\nother = 1\n[app]\n",
       "title.name = \"k\"\ntitle.game_root = \"v\"\nother = 1\n[app]\n"},
      {"sub-table only", "[title.sub]\na = 1\n", "[title.sub]\na = 1\n\n[title]\ngame_root = \"v\"\n"},
      {"multi-line value replaced whole", "[title]\ngame_root = \"\"\"\nC:\\x\n\"\"\"\nx = 1\n",
       "[title]\ngame_root = \"v\"\nx = 1\n"},
      {"multi-line value closed by five quotes replaced whole",
       "[title]\ngame_root = \"\"\"\nC:\\\\x\"\"\"\"\"\nx = 1\n", "[title]\ngame_root = \"v\"\nx = 1\n"},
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
    // A missing table or key gives an empty optional, which is unequal to "v", so the case fails
    // without a crash. The string is copied out before the temporary table is destroyed.
    EXPECT_EQ(ReadBack(after)["title"]["game_root"].value<std::string>(), "v");
  }
}

// A basic key means what its escapes spell, as it does to the game's reader.
TEST(SetTomlKey, EscapesInAKeyAreReadAsTheGameReadsThem) {
  // The left side is the key as it stands in the file, in raw strings so that the backslashes
  // reach the editor; the right side is the decoded name in UTF-8. Both hex cases are covered, and
  // \U0010FFFF, the highest code point, becomes the four bytes F4 8F BF BF.
  const struct {
    const char* written;
    const char* meant;
  } cases[] = {
      {R"("\b\t\n\f\r")", "\b\t\n\f\r"},
      {R"("a\"b\\c")", "a\"b\\c"},
      {R"("\u00e9t\u00C9 \u2014")", "étÉ —"},
      {R"("\U0001F3AE\U0010FFFF")", "\xF0\x9F\x8E\xAE\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // The editor is given the decoded name and has to find the escaped line. If it did not, it
    // would add a second line and the text comparison below would fail.
    const std::string after = Edit(std::string("[title]\n") + c.written + " = 1\nx = 2\n", "title", c.meant, "\"v\"");
    EXPECT_EQ(after, std::string("[title]\n") + c.written + " = \"v\"\nx = 2\n");
    EXPECT_EQ(ReadBack(after)["title"][c.meant].value<std::string>(), "v");
  }
}

// Multi-line strings in the shapes TOML's conformance suite checks: runs of
// quotes inside and at the close, escapes before them, backslashes at line
// ends. Each sits in [title] before game_root: a string read as still open
// would hide the key, one read as closed too early would expose the lines it
// holds.
TEST(SetTomlKey, MultiLineStringsEndWhereTheGameEndsThem) {
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"basic, closed by four quotes", R"(""""un "mot"""")"},
      {"basic, closed by five quotes", R"("""""deux""""")"},
      {"literal, closed by four", R"(''''l'un'''')"},
      {"literal, closed by five", R"('''''deux''''')"},
      {"quotes beside spaces", R"(""" "un" ""deux"" """)"},
      {"apostrophes in a basic string", R"("""a'''b""")"},
      {"quotes in a literal string", R"('''a"""b''')"},
      {"escaped quote then five quotes", R"("""dit \"""""")"},
      {"escaped quote then two, on a line of its own", "\"\"\"a \\\"\"\"\nb\"\"\""},
      {"empty basic", R"("""""")"},
      {"empty literal", R"('''''')"},
      {"seven quotes hold one", R"(""""""")"},
      {"eight apostrophes hold two", R"('''''''')"},
      {"newline right after the opening", "\"\"\"\n\"\"\""},
      {"backslashes at line ends, some before spaces", "\"\"\"\\\n   \\\n   \\  \n   \"\"\""},
      {"backslash before a CRLF line end", "\"\"\"\\\r\n\"\"\""},
      {"escaped backslash at a line end", "\"\"\"a \\\\\nb\"\"\""},
      {"escaped backslash, then one that joins lines", "\"\"\"a \\\\\\\nb\"\"\""},
      {"backslash ends a literal string's text", R"('''C:\jeux\''')"},
      {"a header and our key as text, closed by five quotes", "\"\"\"\n[title]\ngame_root = \"faux\"\n\"\"\"\"\""},
      {"the same in a literal string", "'''\n[app]\ngame_root = 'faux'\n'''''"},
      {"one apostrophe on a line", "'''\nIl dit ' une fois.\n'''"},
      {"in an array, a comment after", "[ \"\"\"a\"\"\"\"\", '''b'''', # fin\n]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = std::string("[title]\ns = ") + c.value + "\ngame_root = \"old\"\nt = 1\n";
    std::vector<std::string> lines = SplitTomlLines(before);
    std::string message;
    // Edit is not used here because a refused case has to be skipped: the comparisons below would
    // only repeat the failure.
    if (!SetTomlKey(lines, "title", "game_root", "\"v\"", message)) {
      ADD_FAILURE() << message;
      continue;
    }
    // The expected text goes through the same split, so the CRLF case compares equal although its
    // carriage return has been dropped.
    EXPECT_EQ(lines, SplitTomlLines(std::string("[title]\ns = ") + c.value + "\ngame_root = \"v\"\nt = 1\n"));
    // Starts from the original as parsed and changes only game_root, so the comparison of whole
    // tables also proves that s and t still have their old values.
    toml::table expected = ReadBack(before);
    // as_table() returns null when title is missing or not a table, as after a failed ReadBack,
    // and the next line dereferences it. An ASSERT ends the whole test, not just this case.
    ASSERT_NE(expected["title"].as_table(), nullptr);
    expected["title"].as_table()->insert_or_assign("game_root", "v");
    EXPECT_EQ(ReadBack(JoinTomlLines(lines)), expected);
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
    // Copied before the call, because SetTomlKey works on the vector in place and a refusal must
    // leave no partial edit in it.
    const std::vector<std::string> before = lines;
    std::string message;
    EXPECT_FALSE(SetTomlKey(lines, "title", "game_root", "\"v\"", message));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(lines, before);
  }
}

// Files the game's reader refuses too: editing them would either miss the
// key the game sees or claim a change the game never reads.
TEST(SetTomlKey, RefusesAFileTheGameCannotRead) {
  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"escape TOML 1.0 does not have", "[title]\n\"game\\x5froot\" = 1\n", "la ligne 2 n'a pas pu être lue"},
      {"unknown escape", "[title]\n\"game\\aroot\" = 1\n", "la ligne 2 n'a pas pu être lue"},
      {"short \\u escape", "[title]\n\"game\\u05f\" = 1\n", "la ligne 2 n'a pas pu être lue"},
      {"\\U escape with too few digits", "[title]\n\"game\\U005Froot\" = 1\n", "la ligne 2 n'a pas pu être lue"},
      {"surrogate half", "[title]\n\"\\uD800\" = 1\n", "la ligne 2 n'a pas pu être lue"},
      {"past U+10FFFF", "[title]\n\"\\U00110000\" = 1\n", "la ligne 2 n'a pas pu être lue"},
      {"bad escape in a header", "[\"tit\\le\"]\n", "la ligne 1 n'a pas pu être lue"},
      {"key defined twice", "[title]\ngame_root = 1\ngame_root = 2\n",
       "la ligne 3 définit title.game_root une seconde fois"},
      {"key defined twice, once escaped", "[title]\ngame_root = \"a\"\nx = 1\n\"game\\u005froot\" = \"b\"\n",
       "la ligne 4 définit title.game_root une seconde fois"},
      {"dotted key defined twice", "title.game_root = 1\ntitle . 'game_root' = 2\n",
       "la ligne 2 définit title.game_root une seconde fois"},
      {"table opened twice", "[title]\na = 1\n\n[app]\n[title]\nb = 2\n", "la ligne 5 définit title une seconde fois"},
      {"table opened twice, written differently", "[title]\n[ \"tit\\u006ce\" ]\n",
       "la ligne 2 définit title une seconde fois"},
      {"dotted keys at the top, then the header", "title.game_root = \"a\"\n[title]\ngame_root = \"b\"\n",
       "la ligne 2 définit title une seconde fois"},
      {"six quotes", "s = \"\"\"x\"\"\"\"\"\"\n[title]\n", "la ligne 1 n'a pas pu être lue"},
      {"six apostrophes on a later line", "s = '''\nx''''''\n[title]\n", "la ligne 2 n'a pas pu être lue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = SplitTomlLines(c.text);
    const std::vector<std::string> before = lines;
    std::string message;
    EXPECT_FALSE(SetTomlKey(lines, "title", "game_root", "\"v\"", message));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(lines, before);
    // Ties the refusal to the real parser: a case that toml++ accepts does not belong in this
    // table. The cast discards the result, as only the exception matters.
    EXPECT_THROW((void)toml::parse(c.text), toml::parse_error);
  }
}

// Only the carriage return next to the line feed goes, so "b\r\r\n" keeps one. The last line
// counts even without a line feed, and joining ends each line with "\n", so a CRLF file comes back
// with plain line feeds and a final one.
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

// Round trip through toml++, which does not depend on how the escapes are spelled. The path ending
// in a backslash matters: left single, that backslash would escape the closing quote. The line
// feed in the last text must be escaped too, because a basic string cannot span lines.
TEST(TomlQuote, AParserReadsTheTextBack) {
  for (const std::string& text : std::vector<std::string>{"C:\\Program Files\\Kelb2PC", "D:\\a \"b\" \\\\c\\", "E:\\Élodie \xF0\x9F\x8E\xAE",
                                 std::string("x\x01y\nz", 5)}) {
    const toml::table table = toml::parse("k = " + TomlQuote(text) + "\n");
    EXPECT_EQ(table["k"].value<std::string>(), text);
  }
}

}  // namespace
