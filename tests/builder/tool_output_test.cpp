/*
 * Checks how the output of build tools is turned into something to show the user. Raw chunks go
 * through SplitLines, which keeps an unfinished line in the LineSplitter between calls, and
 * FlushLines hands over the remainder at the end. Single lines are then read for a progress
 * counter or, in order, for Ninja's first failure, which NinjaFailure gathers until it is quoted.
 * Exit codes are put into words separately. Except for two short tests of their own, the checks
 * run over tables of cases.
 */
#include "builder/tool_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

struct SplitCase {
  // Becomes part of the test's name in GoogleTest, so it must be unique within the table and hold
  // only letters, digits and underscores.
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
};

class LineSplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitterTest, GivesEachNonEmptyLineOnce) {
  builder::LineSplitter splitter;
  std::vector<std::string> lines;
  // The view owns no characters, so each line is copied before the callback returns.
  const builder::LineCallback collect = [&](std::string_view line) { lines.emplace_back(line); };
  for (const std::string& chunk : GetParam().chunks) builder::SplitLines(splitter, chunk, collect);
  // Needed for a last line without a terminator, such as "second" in the first case. When the
  // input ended in a line break, nothing is left and no line is added.
  builder::FlushLines(splitter, collect);
  EXPECT_EQ(lines, GetParam().lines);
}

// Carriage return and line feed each end a line, and empty lines are dropped. So "a\r" followed by
// "\nb\r" gives "a" at once, and the line feed opening the next chunk only ends an empty line. The
// byte case has explicit lengths, 5 and 4, to carry its null, and its literal is split after \xff
// because the A would otherwise be read as another hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineSplitterTest,
    ::testing::Values(
        SplitCase{"CrLfTwiceThenUnterminated", {"mot\r\n\r\nsecond"}, {"mot", "second"}},
        SplitCase{"LinesCutAcrossChunks", {"li", "gne 1\nlig", "ne 2\n"}, {"ligne 1", "ligne 2"}},
        SplitCase{"CrAndLfInDifferentChunks", {"a\r", "\nb\r", "\n"}, {"a", "b"}},
        SplitCase{"LoneCrRewrites", {"etat 1\retat 2\retat 3\r"}, {"etat 1", "etat 2", "etat 3"}},
        SplitCase{"BlankLinesDropped", {"\n\n\r\r\nx\n\n"}, {"x"}},
        SplitCase{"BytesPassUnchanged", {std::string("\xff" "A\0\xfe\n", 5)}, {std::string("\xff" "A\0\xfe", 4)}},
        SplitCase{"NothingAtAll", {}, {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(LineSplitter, UnterminatedLineWaitsForTheEnd) {
  builder::LineSplitter splitter;
  std::vector<std::string> lines;
  const builder::LineCallback collect = [&](std::string_view line) { lines.emplace_back(line); };
  builder::SplitLines(splitter, "mot\r\n\r\nsecond", collect);
  // The table above compares only the final result; this checks the moment. "mot" arrives at once,
  // while "second" is held back because a later chunk could still continue it.
  EXPECT_THAT(lines, ElementsAre("mot"));
  builder::FlushLines(splitter, collect);
  EXPECT_THAT(lines, ElementsAre("mot", "second"));
}

// With found false, detail and fraction repeat the test's starting values, "avant" and 0.5,
// because a refused line must leave both outputs untouched.
struct ProgressCase {
  const char* name;
  std::string line;
  bool found;
  std::string detail;
  float fraction;
};

class ParseProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ParseProgressTest, ReadsOnlyALeadingCounter) {
  const ProgressCase& c = GetParam();
  std::string detail = "avant";
  float fraction = 0.5f;
  EXPECT_EQ(builder::ParseProgress(c.line, detail, fraction), c.found);
  EXPECT_EQ(detail, c.detail);
  EXPECT_FLOAT_EQ(fraction, c.fraction);
}

// "[3/12] Building" gives 3 / 12 = 0.25 and keeps the space after the bracket in the detail. A
// total of zero still counts as found, but gives -1 in place of a division by zero. Ninja's own
// "[0/1] Re-" lines are refused although their counter is well formed. The twenty-digit numbers
// exceed 64 bits and must still be accepted, with a fraction of 1.
INSTANTIATE_TEST_SUITE_P(Cases, ParseProgressTest,
                         ::testing::Values(ProgressCase{"CounterAndText", "[3/12] Building", true, " Building", 0.25f},
                                           ProgressCase{"ZeroTotal", "[0/0] rien", true, " rien", -1.0f},
                                           ProgressCase{"CounterOnly", "[12/12]", true, "", 1.0f},
                                           ProgressCase{"NinjasOwnGlobCheck", "[0/1] Re-checking globbed directories...",
                                                        false, "avant", 0.5f},
                                           ProgressCase{"NinjasOwnRerun", "[0/1] Re-running CMake...", false, "avant",
                                                        0.5f},
                                           ProgressCase{"CounterNotAtTheStart", "x [3/12] y", false, "avant", 0.5f},
                                           ProgressCase{"LeadingSpace", " [3/12] y", false, "avant", 0.5f},
                                           ProgressCase{"MissingTotal", "[3/] y", false, "avant", 0.5f},
                                           ProgressCase{"NegativeCount", "[-1/12] y", false, "avant", 0.5f},
                                           ProgressCase{"MissingDone", "[/12] y", false, "avant", 0.5f},
                                           ProgressCase{"Unclosed", "[3/12 y", false, "avant", 0.5f},
                                           ProgressCase{"CutAfterSlash", "[3/", false, "avant", 0.5f},
                                           ProgressCase{"BeyondIntegers", "[99999999999999999999/99999999999999999999] z",
                                                        true, " z", 1.0f}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

// What users actually meet, in words; other status codes in hexadecimal;
// codes a program chose itself, nothing.
TEST(ExitCodeExplanation, StatusCodesInWords) {
  // The top bit alone does not decide: 0x80000003 is shown in hexadecimal, but 0xFFFFFFFF, which
  // is what a program returning -1 leaves, gives an empty text. So do small codes such as 1 and
  // 22.
  const struct {
    std::uint32_t code;
    const char* text;
  } cases[] = {
      {0xC0000005, "Code Windows 0xC0000005 : le programme a planté (accès mémoire invalide)."},
      {0xC0000135, "Code Windows 0xC0000135 : une DLL nécessaire au programme est introuvable."},
      {0xC0000139, "Code Windows 0xC0000139 : une fonction manque dans une DLL (version de DLL inadaptée)."},
      {0xC000007B, "Code Windows 0xC000007B : programme ou DLL invalide, ou d'une autre architecture (32 bits mêlé "
                   "à 64 bits)."},
      {0xC0000142, "Code Windows 0xC0000142 : l'initialisation d'une DLL a échoué."},
      {0xC000001D, "Code Windows 0xC000001D : instruction inconnue : le processeur n'a pas une instruction que le "
                   "programme utilise (AVX, par exemple)."},
      {0xC00000FD, "Code Windows 0xC00000FD : dépassement de pile."},
      {0xC0000017, "Code Windows 0xC0000017 : mémoire insuffisante."},
      {0xC0000409, "Code Windows 0xC0000409 : le programme s'est arrêté lui-même en urgence (dépassement de tampon "
                   "ou erreur fatale)."},
      {0xC000013A, "Code Windows 0xC000013A : le programme a été interrompu (Ctrl+C ou fermeture)."},
      {0xC0001234, "Code Windows 0xC0001234."},
      {0x80000003, "Code Windows 0x80000003."},
      {0, ""},
      {1, ""},
      {22, ""},
      {0x7FFFFFFF, ""},
      {0xFFFFFFFF, ""},
  };
  for (const auto& c : cases) {
    // Names the failing code in the report, in decimal, since one loop runs through all the cases.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(builder::ExitCodeExplanation(c.code), c.text);
  }
}

// Ninja's report as it streams by: the first failure's target and the first
// lines of its command's output, never the command itself nor what Ninja
// says after.
TEST(NinjaFailure, QuotesTheFirstFailedStep) {
  // In the second case "FAILED: parts/b.obj " gives the target without its trailing space, the
  // clang++ line after it is skipped as the command, and the next two lines are quoted until
  // "ninja: " ends the output. A second FAILED line ends it as well, and so does the fifth quoted
  // line. A step that printed nothing still gives its target and a colon, while an empty quote
  // means that no step failed.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string quote;
  } cases[] = {
      {"no failure", {"[1/2] Building CXX object a.obj", "[2/2] Linking CXX executable kelb2.exe"}, ""},
      {"failure with output",
       {"[1/3] Building CXX object a.obj", "FAILED: parts/b.obj ", "C:\\llvm\\clang++.exe -c b.cpp",
        "b.cpp(3): error: type inconnu", "1 error generated.", "ninja: build stopped: subcommand failed."},
       "Échec de parts/b.obj : « b.cpp(3): error: type inconnu » « 1 error generated. »"},
      {"only the first of two failures",
       {"FAILED: a.obj", "cmd a", "erreur a", "FAILED: b.obj", "cmd b", "erreur b"},
       "Échec de a.obj : « erreur a »"},
      {"a few lines at most",
       {"FAILED: c.obj", "cmd", "1", "2", "3", "4", "5", "6", "7"},
       "Échec de c.obj : « 1 » « 2 » « 3 » « 4 » « 5 »"},
      {"a failure that printed nothing", {"FAILED: d.obj", "cmd", "ninja: build stopped: subcommand failed."},
       "Échec de d.obj :"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, because it remembers the first failure and would ignore those of
    // later cases.
    builder::NinjaFailure failure;
    // The order matters: the command is recognised only by its place, right after the FAILED line.
    for (const std::string& line : c.lines) builder::NoteNinjaLine(failure, line);
    EXPECT_EQ(builder::QuoteNinjaFailure(failure), c.quote);
  }
}

}  // namespace
