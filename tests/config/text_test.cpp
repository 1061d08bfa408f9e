// UTF-8 and UTF-16 as the launcher converts them (its own code, so that the
// settings parser also builds natively), checked against Windows' own
// conversions, and the words given to errors.
#include "config/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::wstring SystemUtf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

struct TextCase {
  const char* name;
  std::string utf8;
};

class WellFormedText : public ::testing::TestWithParam<TextCase> {};

TEST_P(WellFormedText, ConvertsAsWindowsDoesAndBack) {
  const std::string& utf8 = GetParam().utf8;
  const std::wstring wide = Utf8ToWide(utf8);
  EXPECT_EQ(wide, SystemUtf8ToWide(utf8));
  EXPECT_EQ(WideToUtf8(wide), utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WellFormedText,
    ::testing::Values(TextCase{"empty", ""}, TextCase{"ascii", "C:\\Jeux\\kelb2.iso"},
                      TextCase{"accents_and_dash", "D:\\Jeux vidéo\\Kelb2 — PC\\Élodie"},
                      TextCase{"chinese", "E:\\\xE4\xB8\xAD\xE6\x96\x87"},
                      TextCase{"astral_needs_a_surrogate_pair", "kelb2 \xF0\x9F\x8E\xAE.iso"},
                      TextCase{"nul_inside", std::string("a\0b", 3)}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A settings file edited by hand can hold anything: each bad sequence
// becomes U+FFFD, the rest is kept, and the result converts back unchanged.
class MalformedUtf8 : public ::testing::TestWithParam<TextCase> {};

TEST_P(MalformedUtf8, BecomesReplacementCharacters) {
  const std::wstring wide = Utf8ToWide("a" + GetParam().utf8 + "z");
  ASSERT_GE(wide.size(), 3u);
  EXPECT_EQ(wide.front(), L'a');
  EXPECT_EQ(wide.back(), L'z');
  EXPECT_NE(wide.find(L'\uFFFD'), std::wstring::npos);
  EXPECT_EQ(Utf8ToWide(WideToUtf8(wide)), wide);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedUtf8,
                         ::testing::Values(TextCase{"lone_continuation", "\x80"}, TextCase{"latin1_e_acute", "\xE9"},
                                           TextCase{"cut_sequence", "\xE2\x80"},
                                           TextCase{"overlong_slash", "\xC0\xAF"},
                                           TextCase{"encoded_surrogate", "\xED\xA0\x80"},
                                           TextCase{"beyond_unicode", "\xF4\x90\x80\x80"},
                                           TextCase{"invalid_lead", "\xFF"}),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(WideToUtf8, UnpairedSurrogateBecomesAReplacementCharacter) {
  EXPECT_EQ(WideToUtf8(std::wstring{L'a', wchar_t(0xD83C), L'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(WideToUtf8(std::wstring{wchar_t(0xDF2E)}), "\xEF\xBF\xBD");
}

// Each unit knows its bytes: one per character in a single-byte code page,
// two for a double-byte character (Shift-JIS here), so that what is found in
// the units can be taken out of the bytes.
TEST(ReadCodePage, EachUnitKnowsItsBytes) {
  const CodePageText french = ReadCodePage("\xC9t\xE9", 1252);
  EXPECT_EQ(french.units, L"\u00C9t\u00E9");
  EXPECT_EQ(french.byte_begin, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(french.byte_end, (std::vector<std::size_t>{1, 2, 3}));

  const CodePageText japanese = ReadCodePage("a\x82\xA0" "b", 932);
  EXPECT_EQ(japanese.units, L"a\u3042b");
  EXPECT_EQ(japanese.byte_begin, (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(japanese.byte_end, (std::vector<std::size_t>{1, 3, 4}));
}

TEST(FrenchSpacing, BindsTheSignsToTheWordsTheyFollowOrOpen) {
  const struct {
    const char* text;
    const char* spaced;
  } cases[] = {
      {"Espace libre : 3 Go", "Espace libre\u00A0: 3 Go"},
      {"choisis « Continuer sans DLSS ».", "choisis «\u00A0Continuer sans DLSS\u00A0»."},
      {"Prêt ? Oui ; bonne course !", "Prêt\u00A0? Oui\u00A0; bonne course\u00A0!"},
      // Only the one space next to the sign; a path's colon has none.
      {"C:\\Jeux  : fin", "C:\\Jeux \u00A0: fin"},
      {"« »", "«\u00A0»"},
      {" :", "\u00A0:"},
      {"«", "«"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FrenchSpacing(c.text), c.spaced) << c.text;
}

TEST(PathText, UsesSlashesAndUtf8) {
  EXPECT_EQ(PathText(fs::path(L"C:\\Jeux vidéo\\Kelb2")), "C:/Jeux vidéo/Kelb2");
  EXPECT_EQ(PathFromUtf8(PathUtf8(fs::path(L"D:\\Élodie\\x.iso"))), fs::path(L"D:\\Élodie\\x.iso"));
}

TEST(SystemMessage, GivesTheSystemsWordsWithoutTheLineBreak) {
  const std::string text = SystemMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text, "erreur 2");
  EXPECT_EQ(SystemMessage(0x2BADC0DE), "erreur 732807390");
}

// Without a code, the thread's last error is the one put into words.
TEST(Win32Failure, NamesTheCallThenTheSystemsWords) {
  EXPECT_EQ(Win32Failure("CreatePipe", ERROR_ACCESS_DENIED), "CreatePipe : " + SystemMessage(ERROR_ACCESS_DENIED));
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Win32Failure("CreateWindowExW"), "CreateWindowExW : " + SystemMessage(ERROR_FILE_NOT_FOUND));
}

TEST(ExceptionText, NamesTheFailureAndThePath) {
  const auto text = [](auto error) { return ExceptionText(std::make_exception_ptr(error)); };
  const std::error_code denied(ERROR_ACCESS_DENIED, std::system_category());
  EXPECT_EQ(text(fs::filesystem_error("x", fs::path(L"C:\\Jeux\\été"), denied)),
            SystemMessage(ERROR_ACCESS_DENIED) + " (C:/Jeux/été)");
  EXPECT_EQ(text(std::bad_alloc()), "mémoire insuffisante");
  EXPECT_EQ(text(std::runtime_error("plus de place")), "plus de place");
  EXPECT_EQ(text(42), "erreur inconnue");
}

}  // namespace
