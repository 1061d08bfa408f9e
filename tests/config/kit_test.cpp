#include "config/kit.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char* const kKitFiles[] = {
    "kit/project/CMakeLists.txt", "kit/project/kelb2_manifest.toml", "kit/sdk/bin/kavrit.exe",
    "kit/tools/llvm/bin/clang++.exe", "kit/tools/llvm/bin/lld-link.exe", "kit/tools/cmake/bin/cmake.exe",
    "kit/tools/ninja/ninja.exe", "kit/tools/xwin/xwin.exe",
};

class KitTest : public ::testing::Test {
 protected:
  Layout MakeKit(const std::vector<std::string>& missing = {}) {
    for (const char* file : kKitFiles) {
      if (std::find(missing.begin(), missing.end(), file) == missing.end()) WriteFile(root_ / file, "");
    }
    Settings s;
    s.game_dir = dir_.path() / L"jeu";
    return MakeLayout(root_, s);
  }
  TempDir dir_;
  fs::path root_ = dir_.path() / L"Kelb2 Vorovi é";
};

TEST_F(KitTest, CompleteKitPassesAndLeavesTheMessage) {
  const Layout l = MakeKit();
  std::string message = "avant";
  EXPECT_TRUE(CheckKit(l, message));
  EXPECT_EQ(message, "avant");
}

TEST_F(KitTest, NamesTheFirstMissingFileInTableOrder) {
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
  fs::create_directories(l.msvc / L"VC" / L"Tools" / L"MSVC");
  EXPECT_FALSE(MsLibsPresent(l));
  fs::create_directories(l.msvc / L"Windows Kits" / L"10" / L"Lib");
  EXPECT_TRUE(MsLibsPresent(l));
}

TEST_F(KitTest, PresenceTestsFollowTheirMarkerFiles) {
  const Layout l = MakeKit();
  EXPECT_FALSE(GameInstalled(l));
  EXPECT_FALSE(KitHasDlss(l));
  EXPECT_FALSE(DlssInstalled(l));
  WriteFile(l.game / L"kelb2.exe", "");
  WriteFile(l.sdk / L"DLSS.txt", "");
  WriteFile(l.game / L"nvngx_dlss.dll", "");
  EXPECT_TRUE(GameInstalled(l));
  EXPECT_TRUE(KitHasDlss(l));
  EXPECT_TRUE(DlssInstalled(l));
}

}  // namespace
