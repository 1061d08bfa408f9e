/*
 * Checks the text work around running a tool, without starting one: quoting arguments into a
 * command line, cutting output into lines, and reading a progress counter. Each has a table of
 * named cases fed to one parameterized test. Quoting is also judged by CommandLineToArgvW on
 * random arguments, so it does not rest on fixed strings alone. A LineSplitter holds the
 * unfinished line between chunks, so SplitLines is called per chunk and FlushLines once after the
 * last.
 */
#include "build/tool_runner.h"

#include <windows.h>
#include <shellapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using builder::QuoteCommandLine;
using ::testing::ElementsAre;

struct QuoteCase {
  // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
  // digits or underscores.
  const char* name;
  std::vector<std::wstring> args;
  std::wstring line;
};

class QuoteCommandLineTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteCommandLineTest, QuotesOnlyWhatNeedsIt) { EXPECT_EQ(QuoteCommandLine(GetParam().args), GetParam().line); }

// Backslashes are doubled only where a quote follows. In BackslashesBeforeAQuote the two become
// four, plus one that escapes the quote, so five in all; a final backslash is doubled because the
// closing quote comes next; those before the b in BackslashesInsideQuotedArgument stay two.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteCommandLineTest,
    ::testing::Values(
        QuoteCase{"PlainArgumentsStayAsTheyAre", {L"C:\\kit\\xwin.exe", L"--output"}, L"C:\\kit\\xwin.exe --output"},
        QuoteCase{"SpaceAndFinalBackslash", {L"C:\\Program Files\\jeu\\"}, L"\"C:\\Program Files\\jeu\\\\\""},
        QuoteCase{"BackslashesBeforeAQuote", {L"a\\\\\"b"}, L"\"a\\\\\\\\\\\"b\""},
        QuoteCase{"EmptyArgument", {L"x", L"", L"y"}, L"x \"\" y"},
        QuoteCase{"Tab", {L"tab\there"}, L"\"tab\there\""},
        QuoteCase{"BackslashesInsideQuotedArgument", {L"a\\\\b c"}, L"\"a\\\\b c\""},
        QuoteCase{"FlagsWithSpaces", {L"-DCMAKE_C_FLAGS=-Xmicrosoft-windows-sys-root C:/JEU~1/msvc"},
                  L"\"-DCMAKE_C_FLAGS=-Xmicrosoft-windows-sys-root C:/JEU~1/msvc\""},
        QuoteCase{"NoArguments", {}, L""}),
    [](const ::testing::TestParamInfo<QuoteCase>& info) { return info.param.name; });

// The line must not be empty, since CommandLineToArgvW would then return the running program's
// path. The strings are copied before LocalFree releases the single block that holds them all.
std::vector<std::wstring> SplitBack(const std::wstring& line) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> args(argv, argv + count);
  LocalFree(argv);
  return args;
}

// Whatever the arguments hold, Windows' own splitting gives them back.
TEST(QuoteCommandLineRoundTrip, CommandLineToArgvWGivesTheArgumentsBack) {
  // Mostly the characters that quoting must handle, so that runs of backslashes, quotes and blanks
  // come up often.
  const std::wstring pieces[] = {L" ", L"\t", L"\"", L"\\", L"\\\\", L"a", L"-D", L"é", L"\U0001F600", L"="};
  // A fixed seed, so a failing round can be run again.
  std::mt19937 random(20261215);
  for (int round = 0; round < 3000; ++round) {
    // The first argument is split by other rules, in which a backslash escapes nothing, so a plain
    // program name takes that place.
    std::vector<std::wstring> args = {L"prog.exe"};
    const int count = std::uniform_int_distribution<int>(1, 5)(random);
    for (int i = 0; i < count; ++i) {
      std::wstring arg;
      // Zero is in range, so empty arguments occur too.
      const int length = std::uniform_int_distribution<int>(0, 8)(random);
      for (int j = 0; j < length; ++j) {
        arg += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
      }
      args.push_back(arg);
    }
    const std::wstring line = QuoteCommandLine(args);
    ASSERT_EQ(SplitBack(line), args) << "round " << round;
  }
}

struct SplitCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
};

class LineSplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitterTest, GivesEachNonEmptyLineOnce) {
  builder::LineSplitter splitter;
  std::vector<std::string> lines;
  const builder::LineCallback collect = [&](std::string_view line) { lines.emplace_back(line); };
  for (const std::string& chunk : GetParam().chunks) builder::SplitLines(splitter, chunk, collect);
  // Delivers what no line end has closed, such as "second" in the first case.
  builder::FlushLines(splitter, collect);
  EXPECT_EQ(lines, GetParam().lines);
}

// A CR ends a line at once, so an LF opening the next chunk only closes an empty line, which is
// dropped. BytesPassUnchanged gives its lengths, 5 and 4, because the zero byte would otherwise
// end the string early.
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
  // "second" is held back, as the next chunk might continue it.
  EXPECT_THAT(lines, ElementsAre("mot"));
  builder::FlushLines(splitter, collect);
  EXPECT_THAT(lines, ElementsAre("mot", "second"));
}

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
  // Starting values that no case parses to, so a line that is refused must be seen to leave both
  // alone.
  std::string detail = "avant";
  float fraction = 0.5f;
  EXPECT_EQ(builder::ParseProgress(c.line, detail, fraction), c.found);
  EXPECT_EQ(detail, c.detail);
  EXPECT_FLOAT_EQ(fraction, c.fraction);
}

// 3 of 12 gives 0.25, and the detail keeps the space after the bracket. A total of zero still
// counts as found, but gives -1 instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(Cases, ParseProgressTest,
                         ::testing::Values(ProgressCase{"CounterAndText", "[3/12] Building", true, " Building", 0.25f},
                                           ProgressCase{"ZeroTotal", "[0/0] rien", true, " rien", -1.0f},
                                           ProgressCase{"CounterOnly", "[12/12]", true, "", 1.0f},
                                           ProgressCase{"CounterNotAtTheStart", "x [3/12] y", false, "avant", 0.5f},
                                           ProgressCase{"LeadingSpace", " [3/12] y", false, "avant", 0.5f},
                                           ProgressCase{"MissingTotal", "[3/] y", false, "avant", 0.5f},
                                           ProgressCase{"NegativeCount", "[-1/12] y", false, "avant", 0.5f}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

}  // namespace
