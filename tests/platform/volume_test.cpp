// The volume questions and the machine's description, as Windows (or Wine)
// answers them for the test's own folders.

#include "platform/volume.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/machine.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(AskVolume, LocalFolderAndOneNotCreatedYetAreOnTheSameFixedVolume) {
  TempDir dir;
  const VolumeFacts here = AskVolume(dir.path());
  EXPECT_EQ(here.drive, DriveKind::Fixed);
  EXPECT_FALSE(here.file_system.empty());
  EXPECT_FALSE(here.linux_root);

  const fs::path later = dir.path() / L"pas encore" / L"créé";
  const VolumeFacts there = AskVolume(later);
  EXPECT_EQ(there.drive, here.drive);
  EXPECT_EQ(there.file_system, here.file_system);
  EXPECT_FALSE(fs::exists(later));
}

TEST(AskVolume, DriveThatDoesNotExistSaysNothing) {
  const VolumeFacts facts = AskVolume(L"Q:\\Kelb2");
  EXPECT_TRUE(facts.file_system.empty());
  EXPECT_EQ(facts.drive, DriveKind::Other);
  EXPECT_FALSE(facts.linux_root);
}

// Wine maps Z: to the Linux root in every new prefix.
TEST(AskVolume, UnderWineTheLinuxRootDriveIsKnown) {
  if (WineVersion().empty()) GTEST_SKIP() << "not under Wine";
  EXPECT_TRUE(AskVolume(L"Z:\\tmp").linux_root);
  EXPECT_TRUE(AskVolume(L"Z:\\").linux_root);
}

TEST(Machine, DescribesWindowsAndWine) {
  const std::string windows = WindowsVersionText();
  EXPECT_EQ(windows.rfind("Windows ", 0), 0u) << windows;
  EXPECT_EQ(std::count(windows.begin(), windows.end(), '.'), 2) << windows;
  const std::string wine = WineVersion();
  if (!wine.empty()) {
    EXPECT_TRUE(wine[0] >= '1' && wine[0] <= '9') << wine;
  }
  EXPECT_FALSE(UserName().empty());
}

}  // namespace
