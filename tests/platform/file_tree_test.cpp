// Walking and removing a folder never goes through a link: what a link leads
// to is neither counted nor removed. Under Wine the links are made on the
// Linux side, where they say nothing of themselves to Windows programs.

#include "platform/file_tree.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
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

TEST(FileTree, NeverADrivesRoot) {
  std::error_code ec;
  EXPECT_FALSE(RemoveTree(L"C:\\", ec));
  EXPECT_TRUE(ec);
  EXPECT_TRUE(fs::exists(L"C:\\windows"));
}

}  // namespace
