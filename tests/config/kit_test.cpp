/*
 * Checks the questions asked of the disk about the build kit and the installed game: is the kit
 * complete, which version is it, are the optional libraries there, is the game whole. MakeKit lays
 * out a kit of empty files, minus those a test names, and returns the Layout the checks take.
 * Tests then add, change or remove files and ask again with the same Layout, so an answer must
 * come from the disk at each call.
 */
#include "config/kit.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/install_marker.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The order matters: when several files are missing, the check is expected to name the one that
// comes first here.
const char* const kKitFiles[] = {
    "kit/project/CMakeLists.txt", "kit/project/kelb2_manifest.toml", "kit/sdk/bin/kavrit.exe",
    "kit/tools/llvm/bin/clang++.exe", "kit/tools/llvm/bin/lld-link.exe", "kit/tools/cmake/bin/cmake.exe",
    "kit/tools/ninja/ninja.exe", "kit/tools/xwin/xwin.exe",
};

class KitTest : public ::testing::Test {
 protected:
  // Only adds files: one left by an earlier call stays even if it is listed as missing, so a loop
  // has to clear root_ first.
  Layout MakeKit(const std::vector<std::string>& missing = {}) {
    for (const char* file : kKitFiles) {
      if (std::find(missing.begin(), missing.end(), file) == missing.end()) WriteFile(root_ / file, "");
    }
    Settings s;
    s.game_dir = dir_.path() / L"jeu";
    return MakeLayout(root_, s);
  }
  TempDir dir_;
  // Built from dir_, which must therefore stay declared above it.
  fs::path root_ = dir_.path() / L"Kelb2 Vorovi é";
};

TEST_F(KitTest, CompleteKitPassesAndLeavesTheMessage) {
  const Layout l = MakeKit();
  // Seeded with a word to show that success leaves the caller's message untouched.
  std::string message = "avant";
  EXPECT_TRUE(CheckKit(l, message));
  EXPECT_EQ(message, "avant");
}

TEST_F(KitTest, NamesTheFirstMissingFileInTableOrder) {
  // The second row lists xwin before ninja but expects ninja, which comes earlier in kKitFiles:
  // the order of the missing list plays no part.
  const struct {
    std::vector<std::string> missing;
    const char* expected;
  } cases[] = {
      {{"kit/tools/ninja/ninja.exe"}, "kit/tools/ninja/ninja.exe"},
      {{"kit/tools/xwin/xwin.exe", "kit/tools/ninja/ninja.exe"}, "kit/tools/ninja/ninja.exe"},
      {{"kit/sdk/bin/kavrit.exe", "kit/project/CMakeLists.txt"}, "kit/project/CMakeLists.txt"},
      {{"kit/tools/xwin/xwin.exe"}, "kit/tools/xwin/xwin.exe"},
      {{"kit/tools/llvm/bin/lld-link.exe"}, "kit/tools/llvm/bin/lld-link.exe"},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_);
    const Layout l = MakeKit(c.missing);
    std::string message;
    EXPECT_FALSE(CheckKit(l, message));
    EXPECT_EQ(message, c.expected);
  }
}

TEST_F(KitTest, WholeKitMissingNamesTheFirstFile) {
  std::string message;
  EXPECT_FALSE(CheckKit(MakeLayout(root_, Settings{}), message));
  EXPECT_EQ(message, "kit/project/CMakeLists.txt");
}

TEST_F(KitTest, VersionIsTheLastCommitLine) {
  // The last line starting with "Commit", in that exact case, decides. Its value is what follows
  // the first colon, trimmed of spaces and \r, so "Commits: x:y" gives "x:y"; without a colon the
  // whole line is the value. An empty last value gives "inconnue" and does not fall back to an
  // earlier line.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Kit Kelb 2\nCommit: 4f2a9c1\nDate: 2026\n", "4f2a9c1"},
      {"Commit:   4f2a9c1  \r\n", "4f2a9c1"},
      {"Commit: 4f2a9c1 \r", "4f2a9c1"},
      {"Commit: aaa\nCommit: bbb\n", "bbb"},
      {"Commit: aaa\nCommit:\n", "inconnue"},
      {"Commit: aaa\nCommit:   \n", "inconnue"},
      {"Commit 4f2a9c1", "Commit 4f2a9c1"},
      {"commit: 4f2a9c1\n", "inconnue"},
      {"Commits: x:y\n", "x:y"},
      {"Comm\n", "inconnue"},
      {"", "inconnue"},
  };
  const Layout l = MakeKit();
  for (const auto& c : cases) {
    WriteFile(l.kit / L"VERSION.txt", c.text);
    EXPECT_EQ(KitVersion(l), c.expected) << c.text;
  }
  fs::remove(l.kit / L"VERSION.txt");
  EXPECT_EQ(KitVersion(l), "inconnue");
}

TEST_F(KitTest, MicrosoftLibrariesNeedBothMarkers) {
  const Layout l = MakeKit();
  EXPECT_FALSE(MsLibsPresent(l));
  // Empty folders are enough, but one of the two alone is not.
  fs::create_directories(l.msvc / L"VC" / L"Tools" / L"MSVC");
  EXPECT_FALSE(MsLibsPresent(l));
  fs::create_directories(l.msvc / L"Windows Kits" / L"10" / L"Lib");
  EXPECT_TRUE(MsLibsPresent(l));
}

TEST_F(KitTest, PresenceTestsFollowTheirMarkerFiles) {
  const Layout l = MakeKit();
  EXPECT_FALSE(KitHasDlss(l));
  EXPECT_FALSE(DlssInstalled(l));
  WriteFile(l.sdk / L"DLSS.txt", "");
  EXPECT_TRUE(KitHasDlss(l));
  // The library counts once an install listed it, as it listed it.
  WriteFile(l.game / L"nvngx_dlss.dll", "MZ");
  EXPECT_FALSE(DlssInstalled(l));
  // The listed size of 2 matches the bytes "MZ". kelb2.exe is listed but was never written, so the
  // answer depends on the library's own entry and file.
  WriteFile(l.game / kInstallMarkerName, InstallMarkerText({{"kelb2.exe", 2, std::string(40, '0')},
                                                            {"nvngx_dlss.dll", 2, std::string(40, '0')}}));
  EXPECT_TRUE(DlssInstalled(l));
  // Now 12 bytes against the 2 listed, so the library no longer counts as installed.
  WriteFile(l.game / L"nvngx_dlss.dll", "MZ plus long");
  EXPECT_FALSE(DlssInstalled(l));
}

// A kill in the middle of a copy leaves a kelb2.exe of the right name and
// the wrong size: only the marker, written last, says the install is whole.
TEST_F(KitTest, GameInstalledOnlyWhenTheMarkerMatchesTheFiles) {
  // Both entries carry the same hash although the files differ, so the first row passes only if
  // sizes are compared and not contents: "exe!" is 4 bytes and "ok" is 2. Cutting 3 characters off
  // the marker removes its final newline, which makes it unreadable. A readable marker that does
  // not list kelb2.exe does not count either.
  const std::string sha1(40, '0');
  const std::string marker = InstallMarkerText({{"kelb2.exe", 4, sha1}, {"moteur.dll", 2, sha1}});
  const struct {
    const char* name;
    const char* exe;  // nullptr: absent
    const char* dll;
    std::string marker;  // empty: absent
    bool installed;
    bool files_present;
  } cases[] = {
      {"Whole", "exe!", "ok", marker, true, true},
      {"NothingYet", nullptr, nullptr, "", false, false},
      {"ExeWithoutMarker", "exe!", "ok", "", false, true},
      {"ExeCutShort", "ex", "ok", marker, false, true},
      {"LibraryMissing", "exe!", nullptr, marker, false, true},
      {"MarkerCutShort", "exe!", "ok", marker.substr(0, marker.size() - 3), false, true},
      {"MarkerWithoutTheGame", "exe!", "ok", InstallMarkerText({{"moteur.dll", 2, sha1}}), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, so that no file of an earlier row makes a later one look
    // installed.
    TempDir dir;
    Settings s;
    s.game_dir = dir.path() / L"jeu";
    const Layout l = MakeLayout(root_, s);
    fs::create_directories(l.game);
    if (c.exe) WriteFile(l.game / L"kelb2.exe", c.exe);
    if (c.dll) WriteFile(l.game / L"moteur.dll", c.dll);
    if (!c.marker.empty()) WriteFile(l.game / kInstallMarkerName, c.marker);
    EXPECT_EQ(GameInstalled(l), c.installed);
    // Expected true wherever kelb2.exe exists, even cut short or without a marker.
    EXPECT_EQ(GameFilesPresent(l), c.files_present);
  }
}

}  // namespace
