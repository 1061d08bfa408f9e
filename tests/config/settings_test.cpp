#include "config/settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "config/layout.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(ParseSettings, ReadsEveryKeyAndCrLfLikeLf) {
  const std::string lf =
      "iso=C:\\Jeux\\kelb2.iso\ngame_dir=D:\\Kelb2\ncache_dir=E:\\cache\nclean_after=1\n"
      "sha1=0123456789abcdef0123456789abcdef01234567\nkit_built=abc123\ndlss=yes\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  for (const std::string& text : {lf, crlf}) {
    const Settings s = ParseSettings(text);
    EXPECT_EQ(s.iso, fs::path(L"C:\\Jeux\\kelb2.iso"));
    EXPECT_EQ(s.game_dir, fs::path(L"D:\\Kelb2"));
    EXPECT_EQ(s.cache_dir, fs::path(L"E:\\cache"));
    EXPECT_TRUE(s.clean_after);
    EXPECT_EQ(s.sha1, "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(s.kit_built, "abc123");
    EXPECT_EQ(s.dlss, "yes");
  }
}

TEST(ParseSettings, CleanAfterIsTrueOnlyForExactlyOne) {
  const struct {
    const char* value;
    bool expected;
  } cases[] = {{"1", true}, {"yes", false}, {"1 ", false}, {"", false}, {"0", false}, {"true", false}};
  for (const auto& c : cases) {
    // Starts from true so that a false result is the line's doing.
    const Settings s = ParseSettings(std::string("clean_after=1\nclean_after=") + c.value + "\n");
    EXPECT_EQ(s.clean_after, c.expected) << '"' << c.value << '"';
  }
}

TEST(ParseSettings, KeysMatchExactly) {
  const Settings s = ParseSettings("ISO=C:\\a.iso\n iso=C:\\b.iso\n# iso=C:\\c.iso\nnothing here\n=x\ndlss =yes\n");
  EXPECT_TRUE(s.iso.empty());
  EXPECT_TRUE(s.dlss.empty());
}

TEST(ParseSettings, ValueKeepsEverythingAfterTheFirstEquals) {
  const Settings s = ParseSettings("iso=C:\\a=b\\c.iso\nkit_built==v=2\n");
  EXPECT_EQ(s.iso, fs::path(L"C:\\a=b\\c.iso"));
  EXPECT_EQ(s.kit_built, "=v=2");
}

TEST(ParseSettings, LastDuplicateWinsAndLastLineNeedsNoLineFeed) {
  const Settings s = ParseSettings("sha1=aaa\n\n\nsha1=bbb\r\ndlss=no");
  EXPECT_EQ(s.sha1, "bbb");
  EXPECT_EQ(s.dlss, "no");
}

TEST(Settings, EmptyOrMissingFileGivesDefaults) {
  TempDir dir;
  WriteFile(dir.path() / L"empty.cfg", "");
  for (const fs::path& file : {dir.path() / L"empty.cfg", dir.path() / L"missing.cfg"}) {
    const Settings s = LoadSettings(file);
    EXPECT_TRUE(s.iso.empty() && s.game_dir.empty() && s.cache_dir.empty());
    EXPECT_FALSE(s.clean_after);
    EXPECT_TRUE(s.sha1.empty() && s.kit_built.empty() && s.dlss.empty());
  }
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
  saved.dlss = "no";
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
  s.dlss = "yes";
  SaveSettings(s, file);
  EXPECT_EQ(LoadSettings(file).dlss, "yes");
  EXPECT_TRUE(LoadSettings(file).iso.empty());
}

// SettingsFilePath with a stand-in for the roaming application-data folder.
class SettingsLocation : public ::testing::Test {
 protected:
  static fs::path roaming;
  static fs::path Lookup(KnownFolderId id, const wchar_t*) {
    return id == KnownFolderId::RoamingAppData ? roaming : fs::path();
  }
  void SetUp() override {
    roaming = dir_.path() / L"Roaming";
    fs::create_directories(roaming);
    fs::create_directories(root_);
    SetKnownFolderLookup(&Lookup);
  }
  void TearDown() override { SetKnownFolderLookup(nullptr); }

  TempDir dir_;
  fs::path root_ = dir_.path() / L"launcher";
  fs::path legacy_ = root_ / L"Kelb2Recomp.cfg";
};
fs::path SettingsLocation::roaming;

TEST_F(SettingsLocation, LegacyFileIsCopiedOnceAndKept) {
  WriteFile(legacy_, "sha1=ancien\n");
  const fs::path target = SettingsFilePath(root_);
  EXPECT_EQ(target, roaming / L"Kelb2 Vorovi" / L"Kelb2Recomp.cfg");
  EXPECT_EQ(ReadFile(target), "sha1=ancien\n");
  EXPECT_TRUE(fs::exists(legacy_));

  WriteFile(legacy_, "sha1=plus récent\n");
  EXPECT_EQ(SettingsFilePath(root_), target);
  EXPECT_EQ(ReadFile(target), "sha1=ancien\n");
}

TEST_F(SettingsLocation, NewInstallCreatesTheFolder) {
  const fs::path target = SettingsFilePath(root_);
  EXPECT_EQ(target, roaming / L"Kelb2 Vorovi" / L"Kelb2Recomp.cfg");
  EXPECT_TRUE(fs::is_directory(target.parent_path()));
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(SettingsLocation, WithoutRoamingFolderTheFileSitsNextToTheLauncher) {
  roaming.clear();
  EXPECT_EQ(SettingsFilePath(root_), legacy_);
}

TEST_F(SettingsLocation, FolderThatCannotBeMadeFallsBackToLegacy) {
  WriteFile(roaming / L"Kelb2 Vorovi", "a file where the folder should be");
  EXPECT_EQ(SettingsFilePath(root_), legacy_);
}

}  // namespace
