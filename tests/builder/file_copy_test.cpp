/*
 * Exercises the builder's three copy calls on real files: one that overwrites a single file, one
 * that also returns the SHA-1 of the bytes written, and one that merges a whole tree. Tests lay
 * out a source under "kit" and an older state under "copie", run the copy, then read the
 * destination back. Failures must come back as false with the error code set, so the tests check
 * both. Real Windows locks, attributes and hard links provide the awkward destinations.
 */
#include "builder/file_copy.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "disc/sha1.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using builder::CopyFileOverwriting;
using builder::CopyTreeOverwriting;

class FileCopyTest : public ::testing::Test {
 protected:
  // A name may contain a subfolder, as in "src/main.cpp", because Windows paths accept the forward
  // slash; an empty name gives the folder itself.
  fs::path From(const wchar_t* name) const { return dir_.path() / L"kit" / name; }
  fs::path To(const wchar_t* name) const { return dir_.path() / L"copie" / name; }

  TempDir dir_;
  // GoogleTest builds a new fixture for each test, so no error leaks between tests, but calls
  // within one test share this object.
  std::error_code ec_;
};

TEST_F(FileCopyTest, FileReplacesChangedContent) {
  WriteFile(From(L"a.txt"), "nouveau contenu");
  WriteFile(To(L"a.txt"), "ancien");
  ASSERT_TRUE(CopyFileOverwriting(From(L"a.txt"), To(L"a.txt"), ec_)) << ec_.message();
  EXPECT_EQ(ReadFile(To(L"a.txt")), "nouveau contenu");
}

// The install's copy gives the SHA-1 of what it wrote, for files of several
// buffers and for an empty one, and replaces a file already there by name: a
// hard link's other name keeps its bytes.
TEST_F(FileCopyTest, HashingCopyGivesTheSha1OfWhatItWroteAndReplacesByName) {
  // 3 * 1048576 + 17 = 3145745 bytes: the odd 17 leave a short last piece after the whole
  // mebibytes.
  const std::string big(3 * 1048576 + 17, 'g');
  WriteFile(From(L"kelb2.exe"), big);
  WriteFile(From(L"vide.dll"), "");
  WriteFile(dir_.path() / L"mods" / L"partagé.dll", "le mod");
  fs::create_directories(To(L""));
  // The destination becomes a second name for the mod's file. Writing through it in place would
  // change the mod too, which the later read of that file would reveal. The link needs its folder
  // to exist beforehand.
  ASSERT_TRUE(CreateHardLinkW(To(L"vide.dll").c_str(), (dir_.path() / L"mods" / L"partagé.dll").c_str(), nullptr));
  std::string sha1;
  ASSERT_TRUE(builder::CopyFileHashing(From(L"kelb2.exe"), To(L"kelb2.exe"), sha1, ec_)) << ec_.message();
  EXPECT_EQ(ReadFile(To(L"kelb2.exe")), big);
  EXPECT_EQ(sha1, Sha1Hex(std::vector<std::uint8_t>(big.begin(), big.end())));
  ASSERT_TRUE(builder::CopyFileHashing(From(L"vide.dll"), To(L"vide.dll"), sha1, ec_)) << ec_.message();
  // The string still held the big file's digest before this call, so a match also proves that the
  // output was replaced.
  EXPECT_EQ(sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(ReadFile(To(L"vide.dll")), "");
  EXPECT_EQ(ReadFile(dir_.path() / L"mods" / L"partagé.dll"), "le mod");
  EXPECT_FALSE(builder::CopyFileHashing(From(L"absent.dll"), To(L"absent.dll"), sha1, ec_));
  EXPECT_TRUE(ec_);
  // A missing source must not leave an empty destination behind.
  EXPECT_FALSE(fs::exists(To(L"absent.dll")));
}

// The game still running holds its executable: the copy must say so.
TEST_F(FileCopyTest, LockedDestinationFailsWithTheSystemsReason) {
  WriteFile(From(L"kelb2.exe"), "neuf");
  WriteFile(To(L"kelb2.exe"), "ouvert");
  // Share mode 0 refuses every other open of the file until the handle is closed.
  HANDLE locked = CreateFileW(To(L"kelb2.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CopyFileOverwriting(From(L"kelb2.exe"), To(L"kelb2.exe"), ec_));
  // Released before the content check below, which could not open the file otherwise.
  CloseHandle(locked);
  EXPECT_EQ(ec_, std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
  EXPECT_EQ(ReadFile(To(L"kelb2.exe")), "ouvert");
}

// A kit unpacked from a read-only medium: were the attribute kept, the next
// copy over the installed file would fail.
TEST_F(FileCopyTest, CopyOfAReadOnlyFileIsWritableAndCanBeReplaced) {
  WriteFile(From(L"kelb2_redist.dll"), "v1");
  ASSERT_TRUE(SetFileAttributesW(From(L"kelb2_redist.dll").c_str(), FILE_ATTRIBUTE_READONLY));
  WriteFile(From(L"src/lecture seule.h"), "#pragma once");
  ASSERT_TRUE(SetFileAttributesW(From(L"src/lecture seule.h").c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directories(To(L""));

  ASSERT_TRUE(CopyFileOverwriting(From(L"kelb2_redist.dll"), To(L"kelb2_redist.dll"), ec_)) << ec_.message();
  ASSERT_TRUE(CopyTreeOverwriting(From(L"src"), To(L"src"), ec_)) << ec_.message();
  for (const fs::path& copy : {To(L"kelb2_redist.dll"), To(L"src/lecture seule.h")}) {
    // On a missing file the call returns a value with every bit set, so an absent copy fails this
    // check as well.
    EXPECT_FALSE(GetFileAttributesW(copy.c_str()) & FILE_ATTRIBUTE_READONLY) << copy;
  }
  // The source itself must be writable again before the test can put "v2" in it.
  ASSERT_TRUE(SetFileAttributesW(From(L"kelb2_redist.dll").c_str(), FILE_ATTRIBUTE_NORMAL));
  WriteFile(From(L"kelb2_redist.dll"), "v2");
  ASSERT_TRUE(CopyFileOverwriting(From(L"kelb2_redist.dll"), To(L"kelb2_redist.dll"), ec_)) << ec_.message();
  EXPECT_EQ(ReadFile(To(L"kelb2_redist.dll")), "v2");
  SetFileAttributesW(From(L"src/lecture seule.h").c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go
}

// A tree copy is a merge: shared names take the kit's content, missing subfolders are created at
// any depth, and files the kit lacks stay, whether in a shared folder (src/local.txt) or in one of
// their own (generated).
TEST_F(FileCopyTest, TreeOverwritesCommonFilesAndKeepsFilesOnlyInTheCopy) {
  WriteFile(From(L"CMakeLists.txt"), "projet v2");
  WriteFile(From(L"src/main.cpp"), "int main() { return 2; }");
  WriteFile(From(L"src/deep/er/x.h"), "#pragma once");
  WriteFile(To(L"CMakeLists.txt"), "projet v1");
  WriteFile(To(L"src/main.cpp"), "int main() { return 1; }");
  WriteFile(To(L"generated/recompiled.cpp"), "// généré");
  WriteFile(To(L"src/local.txt"), "à garder");

  ASSERT_TRUE(CopyTreeOverwriting(dir_.path() / L"kit", dir_.path() / L"copie", ec_)) << ec_.message();
  EXPECT_EQ(ReadFile(To(L"CMakeLists.txt")), "projet v2");
  EXPECT_EQ(ReadFile(To(L"src/main.cpp")), "int main() { return 2; }");
  EXPECT_EQ(ReadFile(To(L"src/deep/er/x.h")), "#pragma once");
  EXPECT_EQ(ReadFile(To(L"generated/recompiled.cpp")), "// généré");
  EXPECT_EQ(ReadFile(To(L"src/local.txt")), "à garder");
}

// Neither x nor x/y exists beforehand, so the copy has to create more than one level of
// destination.
TEST_F(FileCopyTest, TreeIntoAFolderThatDoesNotExistYet) {
  WriteFile(From(L"a/b.txt"), "b");
  ASSERT_TRUE(CopyTreeOverwriting(dir_.path() / L"kit", dir_.path() / L"x" / L"y", ec_)) << ec_.message();
  EXPECT_EQ(ReadFile(dir_.path() / L"x" / L"y" / L"a" / L"b.txt"), "b");
}

TEST_F(FileCopyTest, TreeStopsAtAFileThatCannotBeReplaced) {
  WriteFile(From(L"a.txt"), "fichier");
  fs::create_directories(To(L"a.txt"));  // a folder where the file must go
  EXPECT_FALSE(CopyTreeOverwriting(dir_.path() / L"kit", dir_.path() / L"copie", ec_));
  EXPECT_TRUE(ec_);
}

TEST_F(FileCopyTest, TreeFromAMissingFolderFails) {
  EXPECT_FALSE(CopyTreeOverwriting(dir_.path() / L"absent", dir_.path() / L"copie", ec_));
  EXPECT_TRUE(ec_);
}

}  // namespace
