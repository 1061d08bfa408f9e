// QuoteCommandLine: every program the launcher starts gets its arguments back
// exactly as they were given.
#include "platform/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct QuoteCase {
  const char* name;
  std::vector<std::wstring> args;
  std::wstring line;
};

class QuoteCommandLineTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteCommandLineTest, QuotesOnlyWhatNeedsIt) { EXPECT_EQ(QuoteCommandLine(GetParam().args), GetParam().line); }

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

std::vector<std::wstring> SplitBack(const std::wstring& line) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> args(argv, argv + count);
  LocalFree(argv);
  return args;
}

// Whatever the arguments hold, Windows' own splitting gives them back.
TEST(QuoteCommandLineRoundTrip, CommandLineToArgvWGivesTheArgumentsBack) {
  const std::wstring pieces[] = {L" ", L"\t", L"\"", L"\\", L"\\\\", L"a", L"-D", L"é", L"\U0001F600", L"="};
  std::mt19937 random(20261215);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::wstring> args = {L"prog.exe"};
    const int count = std::uniform_int_distribution<int>(1, 5)(random);
    for (int i = 0; i < count; ++i) {
      std::wstring arg;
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

}  // namespace
