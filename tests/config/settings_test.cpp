#include "config/settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "config/text.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

Settings EveryKey() {
  Settings s;
  s.iso = L"C:\\Jeux\\kelb2.iso";
  s.game_dir = L"D:\\Kelb2";
  s.cache_dir = L"E:\\cache";
  s.clean_after = true;
  s.sha1 = "0123456789abcdef0123456789abcdef01234567";
  s.kit_built = "abc123";
  s.dlss = DlssChoice::Yes;
  return s;
}

Settings With(void (*change)(Settings&)) {
  Settings s;
  change(s);
  return s;
}

// `text` in UTF-16 with its byte-order mark.
std::string Utf16(std::wstring_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const wchar_t c : text) {
    const char high = static_cast<char>(c >> 8);
    const char low = static_cast<char>(c & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

struct ParseCase {
  const char* name;
  std::string text;
  Settings expected;
};

class ParseSettingsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSettingsTest, GivesTheseSettings) {
  EXPECT_EQ(SettingsText(ParseSettings(GetParam().text)), SettingsText(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSettingsTest,
    ::testing::Values(
        ParseCase{"every_key", "iso=C:\\Jeux\\kelb2.iso\ngame_dir=D:\\Kelb2\ncache_dir=E:\\cache\nclean_after=1\n"
                               "sha1=0123456789abcdef0123456789abcdef01234567\nkit_built=abc123\ndlss=yes\n",
                  EveryKey()},
        ParseCase{"crlf_like_lf",
                  "iso=C:\\Jeux\\kelb2.iso\r\ngame_dir=D:\\Kelb2\r\ncache_dir=E:\\cache\r\nclean_after=1\r\n"
                  "sha1=0123456789abcdef0123456789abcdef01234567\r\nkit_built=abc123\r\ndlss=yes\r\n",
                  EveryKey()},
        // clean_after is true only for exactly "1"; each case starts from
        // true, so that false is the last line's doing.
        ParseCase{"clean_after_yes", "clean_after=1\nclean_after=yes\n", Settings{}},
        ParseCase{"clean_after_one_and_blank", "clean_after=1\nclean_after=1 \n", Settings{}},
        ParseCase{"clean_after_empty", "clean_after=1\nclean_after=\n", Settings{}},
        ParseCase{"clean_after_zero", "clean_after=1\nclean_after=0\n", Settings{}},
        ParseCase{"clean_after_true", "clean_after=1\nclean_after=true\n", Settings{}},
        ParseCase{"keys_match_exactly", "ISO=C:\\a.iso\n iso=C:\\b.iso\n# iso=C:\\c.iso\nnothing here\n=x\ndlss =yes\n",
                  Settings{}},
        ParseCase{"value_is_all_after_the_first_equals", "iso=C:\\a=b\\c.iso\nkit_built==v=2\n",
                  With([](Settings& s) {
                    s.iso = L"C:\\a=b\\c.iso";
                    s.kit_built = "=v=2";
                  })},
        // Notepad's "UTF-8" and "Unicode" encodings.
        ParseCase{"utf8_byte_order_mark", "\xEF\xBB\xBFiso=C:\\Jeux\\été.iso\ndlss=yes\n",
                  With([](Settings& s) {
                    s.iso = L"C:\\Jeux\\été.iso";
                    s.dlss = DlssChoice::Yes;
                  })},
        ParseCase{"utf16_little_endian", Utf16(L"iso=C:\\Jeux\\été \U0001F3AE.iso\r\ndlss=yes\r\n", false),
                  With([](Settings& s) {
                    s.iso = L"C:\\Jeux\\été \U0001F3AE.iso";
                    s.dlss = DlssChoice::Yes;
                  })},
        // Any other answer was taken for a no, and is written back as one.
        ParseCase{"dlss_other_answer_is_a_no", "dlss=oui\n", With([](Settings& s) { s.dlss = DlssChoice::No; })},
        ParseCase{"utf16_big_endian", Utf16(L"dlss=no\n", true), With([](Settings& s) { s.dlss = DlssChoice::No; })},
        ParseCase{"last_duplicate_wins_and_last_line_needs_no_line_feed", "sha1=aaa\n\n\nsha1=bbb\r\ndlss=no",
                  With([](Settings& s) {
                    s.sha1 = "bbb";
                    s.dlss = DlssChoice::No;
                  })}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(Settings, EmptyOrMissingFileGivesDefaults) {
  TempDir dir;
  WriteFile(dir.path() / L"empty.cfg", "");
  for (const fs::path& file : {dir.path() / L"empty.cfg", dir.path() / L"missing.cfg"}) {
    const Settings s = LoadSettings(file);
    EXPECT_TRUE(s.iso.empty() && s.game_dir.empty() && s.cache_dir.empty());
    EXPECT_FALSE(s.clean_after);
    EXPECT_TRUE(s.sha1.empty() && s.kit_built.empty() && s.dlss == DlssChoice::NotAsked);
  }
}

// A missing file is a first run; one that exists but cannot be read must be
// mentioned, or the user wonders where their choices went.
TEST(Settings, UnreadableFileIsMentionedMissingOneIsNot) {
  TempDir dir;
  const fs::path file = dir.path() / L"Kelb2Recomp.cfg";
  std::string problem;
  LoadSettings(file, problem);
  EXPECT_EQ(problem, "");

  SaveSettings(EveryKey(), file);
  HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Settings s = LoadSettings(file, problem);
  CloseHandle(held);
  EXPECT_TRUE(s.iso.empty());
  EXPECT_EQ(problem, "Le fichier des réglages " + WideToUtf8(file.generic_wstring()) +
                         " n'a pas pu être lu : les réglages par défaut sont utilisés.");
}

TEST(Settings, SavingDefaultsWritesExactlySevenLines) {
  TempDir dir;
  const fs::path file = dir.path() / L"Kelb2Recomp.cfg";
  SaveSettings(Settings{}, file);
  EXPECT_EQ(ReadFile(file), "iso=\ngame_dir=\ncache_dir=\nclean_after=0\nsha1=\nkit_built=\ndlss=\n");
}

TEST(Settings, AccentedAndAstralPathsSurviveSaveAndLoad) {
  TempDir dir;
  // The settings file itself sits in an accented folder too.
  const fs::path file = dir.path() / L"Réglages été" / L"Kelb2Recomp.cfg";
  fs::create_directories(file.parent_path());

  Settings saved;
  saved.iso = L"C:\\Jeux\\Élodie\\kelb2 \U0001F3AE.iso";
  saved.game_dir = L"D:\\Jeux vidéo\\Kelb2 — PC";
  saved.cache_dir = L"E:\\\u4E2D\u6587\\cache";
  saved.clean_after = true;
  saved.sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  saved.kit_built = "f00d";
  saved.dlss = DlssChoice::No;
  SaveSettings(saved, file);

  EXPECT_EQ(ReadFile(file).substr(0, 4), "iso=");  // no byte-order mark
  const Settings loaded = LoadSettings(file);
  EXPECT_EQ(loaded.iso, saved.iso);
  EXPECT_EQ(loaded.game_dir, saved.game_dir);
  EXPECT_EQ(loaded.cache_dir, saved.cache_dir);
  EXPECT_EQ(loaded.clean_after, saved.clean_after);
  EXPECT_EQ(loaded.sha1, saved.sha1);
  EXPECT_EQ(loaded.kit_built, saved.kit_built);
  EXPECT_EQ(loaded.dlss, saved.dlss);
}

// A save that cannot replace the file must keep the previous content whole
// and leave no temporary file behind.
class SaveOntoProtectedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(file_, "iso=C:\\ancien.iso\n");
    update_.iso = L"C:\\nouveau.iso";
  }
  void ExpectOldContentAlone() {
    EXPECT_EQ(ReadFile(file_), "iso=C:\\ancien.iso\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
  }
  TempDir dir_;
  fs::path file_ = dir_.path() / L"Kelb2Recomp.cfg";
  Settings update_;
};

TEST_F(SaveOntoProtectedFile, ReadOnly) {
  ASSERT_TRUE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY));
  SaveSettings(update_, file_);
  SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
  ExpectOldContentAlone();
}

TEST_F(SaveOntoProtectedFile, LockedByAnotherHandle) {
  HANDLE lock = CreateFileW(file_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  SaveSettings(update_, file_);
  CloseHandle(lock);
  ExpectOldContentAlone();
}

TEST(Settings, SaveReplacesAnExistingFile) {
  TempDir dir;
  const fs::path file = dir.path() / L"Kelb2Recomp.cfg";
  WriteFile(file, "iso=C:\\ancien.iso\nsha1=zzz\n");
  Settings s;
  s.dlss = DlssChoice::Yes;
  SaveSettings(s, file);
  EXPECT_EQ(DlssChoiceText(LoadSettings(file).dlss), "yes");
  EXPECT_TRUE(LoadSettings(file).iso.empty());
}

}  // namespace
