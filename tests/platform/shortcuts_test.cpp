// Shell shortcuts made and read back for real (Wine's shell links), in a
// folder of the test's own.

#include "platform/shortcuts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/game.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(Shortcuts, WhatIsSavedIsReadBack) {
  TempDir dir;
  const fs::path link = dir.path() / L"Bureau d'Élise" / L"Kelb 2 Vorovi.lnk";
  fs::create_directories(link.parent_path());
  ShellShortcut made;
  made.target = dir.path() / L"Lanceur à moi" / L"Kelb2Recomp.exe";
  made.arguments = L"--play";
  made.working_dir = made.target.parent_path();
  made.icon = made.target;
  made.description = L"Lance Kelb 2";
  made.app_id = kKelb2.app_user_model_id;
  std::string error;
  ASSERT_TRUE(SaveShortcut(link, made, error)) << error;

  ShellShortcut read;
  ASSERT_TRUE(ReadShortcut(link, read));
  EXPECT_EQ(read.target, made.target);
  EXPECT_EQ(read.arguments, L"--play");
  EXPECT_EQ(read.working_dir, made.working_dir);

  // Saved again over itself: the same shortcut, with what changed.
  made.arguments = L"--play --autre";
  ASSERT_TRUE(SaveShortcut(link, made, error)) << error;
  ASSERT_TRUE(ReadShortcut(link, read));
  EXPECT_EQ(read.arguments, L"--play --autre");
}

TEST(Shortcuts, WhatIsNotAShortcutIsNotRead) {
  TempDir dir;
  ShellShortcut read;
  EXPECT_FALSE(ReadShortcut(dir.path() / L"absent.lnk", read));
  WriteFile(dir.path() / L"texte.lnk", "ceci n'est pas un raccourci");
  EXPECT_FALSE(ReadShortcut(dir.path() / L"texte.lnk", read));
}

TEST(Shortcuts, ALinkIntoAFolderThatIsNotThereIsAFailureWithItsCall) {
  TempDir dir;
  ShellShortcut shortcut;
  shortcut.target = dir.path() / L"a.exe";
  std::string error;
  EXPECT_FALSE(SaveShortcut(dir.path() / L"absent" / L"x.lnk", shortcut, error));
  EXPECT_NE(error.find("IPersistFile::Save"), std::string::npos) << error;
}

}  // namespace
