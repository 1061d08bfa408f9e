#include "config/layout.h"

#include <gtest/gtest.h>

#include "support/known_folders.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestKnownFolders(dir_.path());
  }
  void TearDown() override { UseRealKnownFolders(); }

  TempDir dir_;
  fs::path root_ = dir_.path() / L"Lanceur";
};

TEST_F(LayoutTest, DefaultsComeFromKnownFolders) {
  const Layout l = MakeLayout(root_, Settings{});
  EXPECT_EQ(l.root, root_);
  EXPECT_EQ(l.kit, root_ / L"kit");
  EXPECT_EQ(l.kit_project, root_ / L"kit" / L"project");
  EXPECT_EQ(l.sdk, root_ / L"kit" / L"sdk");
  EXPECT_EQ(l.llvm, root_ / L"kit" / L"tools" / L"llvm");
  EXPECT_EQ(l.cmake, root_ / L"kit" / L"tools" / L"cmake");
  EXPECT_EQ(l.ninja, root_ / L"kit" / L"tools" / L"ninja");
  EXPECT_EQ(l.xwin, root_ / L"kit" / L"tools" / L"xwin");
  EXPECT_EQ(l.redist, root_ / L"kit" / L"redist");
  EXPECT_EQ(l.game, TestKnownFolders().program_files / L"Kelb2PC");
  EXPECT_EQ(l.construction, l.game / L"construction");
  EXPECT_EQ(l.msvc, l.construction / L"msvc");
  EXPECT_EQ(l.build_project, l.construction / L"project");
  EXPECT_EQ(l.objects, l.construction / L"objets");
  EXPECT_EQ(l.dlss_dir, l.construction / L"dlss");
  EXPECT_EQ(l.cache, TestKnownFolders().local_app_data / L"Kelb2PC");
  EXPECT_EQ(l.user, TestKnownFolders().saved_games / L"Kelb2 Vorovi");
  EXPECT_EQ(l.settings_file, TestKnownFolders().roaming / L"Kelb2 Vorovi" / L"Kelb2Recomp.cfg");
  EXPECT_EQ(l.builder_log, l.construction / L"builder.log");
}

TEST_F(LayoutTest, ChosenFoldersMoveTheBuildButNotTheSaves) {
  Settings s;
  s.game_dir = L"D:\\Jeux\\Kelb2";
  s.cache_dir = L"E:\\Cache Kelb2";
  const Layout l = MakeLayout(root_, s);
  EXPECT_EQ(l.game, fs::path(L"D:\\Jeux\\Kelb2"));
  EXPECT_EQ(l.construction, fs::path(L"D:\\Jeux\\Kelb2\\construction"));
  EXPECT_EQ(l.builder_log, fs::path(L"D:\\Jeux\\Kelb2\\construction\\builder.log"));
  EXPECT_EQ(l.cache, fs::path(L"E:\\Cache Kelb2"));
  EXPECT_EQ(l.user, TestKnownFolders().saved_games / L"Kelb2 Vorovi");
}

TEST_F(LayoutTest, SavesFallBackToProfileThenToTheGameFolder) {
  TestKnownFolders().saved_games.clear();
  EXPECT_EQ(MakeLayout(root_, Settings{}).user, TestKnownFolders().profile / L"Saved Games" / L"Kelb2 Vorovi");

  TestKnownFolders().profile.clear();
  const Layout l = MakeLayout(root_, Settings{});
  EXPECT_EQ(l.user, l.game / L"user");
}

TEST_F(LayoutTest, WithoutAnyKnownFolderEverythingSitsNextToTheLauncher) {
  TestKnownFolders() = {};
  const Layout l = MakeLayout(root_, Settings{});
  EXPECT_EQ(l.game, root_ / L"game");
  EXPECT_EQ(l.cache, root_ / L"cache");
  EXPECT_EQ(l.user, root_ / L"game" / L"user");
  EXPECT_EQ(l.settings_file, root_ / L"Kelb2Recomp.cfg");
}

TEST_F(LayoutTest, MovingTheLauncherMovesOnlyTheKit) {
  const Layout a = MakeLayout(root_, Settings{});
  const Layout b = MakeLayout(dir_.path() / L"Ailleurs", Settings{});
  EXPECT_NE(a.root, b.root);
  EXPECT_NE(a.kit, b.kit);
  EXPECT_NE(a.kit_project, b.kit_project);
  EXPECT_NE(a.sdk, b.sdk);
  EXPECT_NE(a.llvm, b.llvm);
  EXPECT_NE(a.cmake, b.cmake);
  EXPECT_NE(a.ninja, b.ninja);
  EXPECT_NE(a.xwin, b.xwin);
  EXPECT_NE(a.redist, b.redist);
  EXPECT_EQ(a.game, b.game);
  EXPECT_EQ(a.construction, b.construction);
  EXPECT_EQ(a.msvc, b.msvc);
  EXPECT_EQ(a.build_project, b.build_project);
  EXPECT_EQ(a.objects, b.objects);
  EXPECT_EQ(a.dlss_dir, b.dlss_dir);
  EXPECT_EQ(a.cache, b.cache);
  EXPECT_EQ(a.user, b.user);
  EXPECT_EQ(a.settings_file, b.settings_file);
  EXPECT_EQ(a.builder_log, b.builder_log);
}

TEST(KnownFolder, FindsTheRealFoldersOfThisMachine) {
  for (KnownFolderId id : {KnownFolderId::ProgramFiles, KnownFolderId::LocalAppData,
                           KnownFolderId::RoamingAppData, KnownFolderId::SavedGames, KnownFolderId::Profile}) {
    const fs::path folder = KnownFolder(id, L"");
    EXPECT_FALSE(folder.empty()) << static_cast<int>(id);
    EXPECT_TRUE(fs::is_directory(folder)) << WideToUtf8(folder.native());
  }
}

TEST(LauncherDir, IsTheFolderOfTheRunningProgram) {
  const fs::path dir = LauncherDir();
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(fs::exists(dir / L"config_tests.exe"));
}

TEST(Utf8, RoundTripsAstralAndAccentedText) {
  const std::wstring wide = L"C:\\Jeux\\Élodie — été \U0001F3AE\\\u4E2D\u6587";
  const std::string utf8 = WideToUtf8(wide);
  EXPECT_EQ(utf8, "C:\\Jeux\\\xC3\x89lodie \xE2\x80\x94 \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xAE\\\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(Utf8ToWide(utf8), wide);
  EXPECT_EQ(Utf8ToWide(""), L"");
  EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), L"a\uFFFD" L"b");
}

// SettingsFilePath with a stand-in for the roaming application-data folder.
class SettingsLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    roaming = dir_.path() / L"Roaming";
    fs::create_directories(roaming);
    fs::create_directories(root_);
    UseTestKnownFolders({.roaming = roaming});
  }
  void TearDown() override { UseRealKnownFolders(); }

  TempDir dir_;
  fs::path roaming;
  fs::path root_ = dir_.path() / L"launcher";
  fs::path legacy_ = root_ / L"Kelb2Recomp.cfg";
};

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
  TestKnownFolders().roaming.clear();
  EXPECT_EQ(SettingsFilePath(root_), legacy_);
}

TEST_F(SettingsLocation, FolderThatCannotBeMadeFallsBackToLegacy) {
  WriteFile(roaming / L"Kelb2 Vorovi", "a file where the folder should be");
  EXPECT_EQ(SettingsFilePath(root_), legacy_);
}

}  // namespace
