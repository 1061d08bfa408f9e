// FreeSpace and IsFolderWritable, the two folder questions the build asks.
#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

bool IsEmptyFolder(const fs::path& folder) { return fs::directory_iterator(folder) == fs::directory_iterator(); }

TEST(FreeSpace, FolderNotCreatedYetGivesItsVolumesSpace) {
  TempDir dir;
  const std::uint64_t existing = FreeSpace(dir.path());
  const std::uint64_t future = FreeSpace(dir.path() / L"pas" / L"encore" / L"créé");
  ASSERT_GT(existing, 0u);
  // Other programs write meanwhile; the same volume is all that matters.
  const std::uint64_t difference = existing > future ? existing - future : future - existing;
  EXPECT_LT(difference, std::uint64_t{256} << 20);
  EXPECT_FALSE(fs::exists(dir.path() / L"pas"));
}

TEST(FreeSpace, DriveThatDoesNotExistGivesZero) {
  // Asked of each root: Wine can answer GetLogicalDrives with 0 while its
  // drive manager is still starting.
  wchar_t letter = 0;
  for (wchar_t c = L'Y'; c >= L'D' && !letter; --c) {
    const std::wstring root = std::wstring(1, c) + L":\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) letter = c;
  }
  ASSERT_NE(letter, 0) << "every drive letter is taken";
  EXPECT_EQ(FreeSpace(std::wstring(1, letter) + L":\\Jeux\\Kelb2PC"), 0u);
}

TEST(IsFolderWritable, WritableFolderIsLeftAsItWas) {
  TempDir dir;
  EXPECT_TRUE(IsFolderWritable(dir.path()));
  EXPECT_TRUE(IsEmptyFolder(dir.path()));
}

TEST(IsFolderWritable, MissingFolderIsNotWritableAndNotCreated) {
  TempDir dir;
  EXPECT_FALSE(IsFolderWritable(dir.path() / L"absent"));
  EXPECT_FALSE(fs::exists(dir.path() / L"absent"));
}

TEST(IsFolderWritable, LeftoverProbeFileIsReplacedAndRemoved) {
  TempDir dir;
  WriteFile(dir.path() / L".kelb2recomp_ecriture.tmp", "laissé par un autre programme");
  EXPECT_TRUE(IsFolderWritable(dir.path()));
  EXPECT_TRUE(IsEmptyFolder(dir.path()));
}

}  // namespace
