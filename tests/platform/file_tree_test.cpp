// Walking and removing a folder never goes through a link: what a link leads
// to is neither counted nor removed. Under Wine the links are made on the
// Linux side, where they say nothing of themselves to Windows programs.

#include "platform/file_tree.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/linux_side.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class FileTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.path() / L"construction";
    WriteFile(folder_ / L"a.txt", "12345");
    WriteFile(folder_ / L"objets" / L"très" / L"profond" / L"b.obj", std::string(1000, 'x'));
    WriteFile(folder_ / L"lecture seule.txt", "abc");
    SetFileAttributesW((folder_ / L"lecture seule.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    fs::create_directories(folder_ / L"vide");
    // What a link may lead to: somebody's folder outside.
    outside_ = dir_.path() / L"dossier de quelqu'un";
    WriteFile(outside_ / L"précieux.txt", "à garder");
  }

  TempDir dir_;
  fs::path folder_, outside_;
};

TEST_F(FileTreeTest, CountsAndRemovesEverythingInside) {
  EXPECT_EQ(TreeBytes(folder_), 5u + 1000u + 3u);
  EXPECT_EQ(TreeBytes(folder_ / L"a.txt"), 5u);
  std::error_code ec;
  EXPECT_TRUE(RemoveTree(folder_, ec)) << ec.message();
  EXPECT_FALSE(fs::exists(folder_));
  EXPECT_TRUE(RemoveTree(folder_, ec)) << "a missing folder is no failure";
  EXPECT_TRUE(fs::exists(outside_ / L"précieux.txt"));
}

TEST_F(FileTreeTest, AHeldFileIsNamedAndTheRestStillGoes) {
  const fs::path held = folder_ / L"objets" / L"ouvert.obj";
  WriteFile(held, "");
  HANDLE handle = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  std::error_code ec;
  EXPECT_FALSE(RemoveTree(folder_, ec));
  EXPECT_TRUE(ec);
  CloseHandle(handle);
  EXPECT_TRUE(fs::exists(held));
  EXPECT_FALSE(fs::exists(folder_ / L"a.txt"));
  EXPECT_FALSE(fs::exists(folder_ / L"objets" / L"très"));
}

// Links inside, to a folder, to an empty folder and to a file, and the folder
// itself a link: what they lead to stays whole. Wine would remove what a
// Linux link leads to rather than the link: such links are left, and the
// removal says it did not finish.
TEST_F(FileTreeTest, WhatALinkLeadsToIsNeitherCountedNorRemoved) {
  LinuxSide linux_side;
  if (!linux_side.available()) GTEST_SKIP() << "links are made on the Linux side of Wine";
  const fs::path empty = dir_.path() / L"vide à garder";
  fs::create_directories(empty);
  ASSERT_TRUE(linux_side.Link(folder_ / L"objets" / L"partagé", outside_));
  ASSERT_TRUE(linux_side.Link(folder_ / L"objets" / L"vide", empty));
  ASSERT_TRUE(linux_side.Link(folder_ / L"un fichier", outside_ / L"précieux.txt"));
  ASSERT_TRUE(fs::exists(folder_ / L"objets" / L"partagé" / L"précieux.txt"));
  EXPECT_EQ(TreeBytes(folder_), 5u + 1000u + 3u + std::string("à garder").size());
  std::error_code ec;
  const bool removed = RemoveTree(folder_, ec);
  EXPECT_EQ(ReadFile(outside_ / L"précieux.txt"), "à garder");
  EXPECT_TRUE(fs::is_directory(empty));
  EXPECT_EQ(removed, !fs::exists(folder_));
  EXPECT_EQ(removed, !ec);
  EXPECT_FALSE(fs::exists(folder_ / L"a.txt"));
  EXPECT_FALSE(fs::exists(folder_ / L"objets" / L"très"));

  const fs::path linked = dir_.path() / L"cache";
  ASSERT_TRUE(linux_side.Link(linked, outside_));
  EXPECT_TRUE(IsLinkOrJunction(linked));
  EXPECT_FALSE(IsLinkOrJunction(outside_));
  EXPECT_EQ(TreeBytes(linked), 0u);
  EXPECT_EQ(RemoveTree(linked, ec), !fs::exists(linked));
  EXPECT_EQ(ReadFile(outside_ / L"précieux.txt"), "à garder");
}

// Deeper than 260 characters, where Wine no longer says where a handle
// leads: the walk still tells a link from a folder, removes everything else,
// and leaves what the link leads to.
TEST_F(FileTreeTest, ALongBranchGoesWholeAndALinkAtItsEndStays) {
  fs::path deep = folder_ / L"objets";
  while (deep.native().size() < 400) deep /= L"un dossier assez long pour la profondeur";
  ASSERT_TRUE(fs::create_directories(LongPathForm(deep)));
  std::ofstream(LongPathForm(deep / L"fin.obj")) << "objet";
  LinuxSide linux_side;
  if (linux_side.available()) {
    ASSERT_TRUE(linux_side.Link(deep / L"partagé", outside_));
  }
  EXPECT_EQ(ExamineName(deep / L"fin.obj"), NameKind::File);
  EXPECT_EQ(TreeBytes(folder_), 5u + 1000u + 3u + 5u);

  std::error_code ec;
  fs::path failed;
  const bool removed = RemoveTree(folder_, ec, failed);
  EXPECT_EQ(ReadFile(outside_ / L"précieux.txt"), "à garder");
  EXPECT_FALSE(fs::exists(LongPathForm(deep / L"fin.obj")));
  if (linux_side.available()) {
    EXPECT_FALSE(removed);
    EXPECT_EQ(ec, LinkLeftError()) << ec.message();
    EXPECT_EQ(failed, deep / L"partagé");
  } else {
    EXPECT_TRUE(removed) << ec.message();
    EXPECT_FALSE(fs::exists(folder_));
  }
}

// Removing, moving and replacing act on the name: a hard link's other name
// keeps its bytes, and under Wine what a Linux link leads to is never
// written, moved or removed.
TEST_F(FileTreeTest, NamesAreRemovedMovedAndReplacedNeverWhatTheyShareOrLeadTo) {
  const fs::path game = dir_.path() / L"jeu";
  const fs::path staged = outside_ / L"mod.dll";
  WriteFile(staged, "le mod");
  WriteFile(game / L"nouveau.dll", "le jeu");
  fs::create_directories(game / L"dossier");
  ASSERT_TRUE(CreateHardLinkW((game / L"lié.dll").c_str(), staged.c_str(), nullptr));
  EXPECT_EQ(ExamineName(game / L"lié.dll"), NameKind::SharedFile);
  EXPECT_EQ(ExamineName(game / L"nouveau.dll"), NameKind::File);
  EXPECT_EQ(ExamineName(game / L"dossier"), NameKind::Folder);
  EXPECT_EQ(ExamineName(game / L"absent.dll"), NameKind::Missing);

  std::error_code ec;
  ASSERT_TRUE(CopyOverName(game / L"nouveau.dll", game / L"lié.dll", ec)) << ec.message();
  EXPECT_EQ(ReadFile(game / L"lié.dll"), "le jeu");
  EXPECT_EQ(ReadFile(staged), "le mod");
  EXPECT_FALSE(fs::exists(game / L"lié.dll.kelb2-nouveau"));
  ASSERT_TRUE(CreateHardLinkW((game / L"second.dll").c_str(), staged.c_str(), nullptr));
  EXPECT_TRUE(RemoveName(game / L"second.dll", ec)) << ec.message();
  EXPECT_EQ(ReadFile(staged), "le mod");
  EXPECT_FALSE(RemoveName(game / L"dossier", ec));
  EXPECT_TRUE(fs::is_directory(game / L"dossier"));
  EXPECT_TRUE(RemoveName(game / L"absent.dll", ec));

  LinuxSide linux_side;
  if (!linux_side.available()) return;
  for (const wchar_t* name : {L"remplacé.dll", L"retiré.dll", L"déplacé.dll"}) {
    ASSERT_TRUE(linux_side.Link(game / name, staged));
    EXPECT_EQ(ExamineName(game / name), NameKind::LinuxLink) << WideToUtf8(name);
  }
  ASSERT_TRUE(CopyOverName(game / L"nouveau.dll", game / L"remplacé.dll", ec)) << ec.message();
  EXPECT_EQ(ExamineName(game / L"remplacé.dll"), NameKind::File);
  EXPECT_FALSE(RemoveName(game / L"retiré.dll", ec));
  EXPECT_EQ(ec, LinkLeftError());
  EXPECT_FALSE(MoveName(game / L"déplacé.dll", game / L"ailleurs.dll", ec));
  EXPECT_EQ(ec, LinkLeftError());
  EXPECT_EQ(ReadFile(staged), "le mod");
  EXPECT_FALSE(fs::exists(game / L"ailleurs.dll"));
}

TEST(FileTree, NeverADrivesRoot) {
  std::error_code ec;
  EXPECT_FALSE(RemoveTree(L"C:\\", ec));
  EXPECT_TRUE(ec);
  EXPECT_TRUE(fs::exists(L"C:\\windows"));
}

}  // namespace
