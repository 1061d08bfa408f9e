// The record of the shortcuts the launcher made: written and read back, and
// a damaged line never widens what an uninstall removes.

#include "config/shortcut_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ShortcutRecord, WhatIsWrittenIsReadBack) {
  const std::vector<MadeShortcut> made = {
      {L"C:\\Users\\Élise\\Desktop\\Kelb 2 Vorovi.lnk", L"D:\\Jeux à moi\\Kelb2Recomp.exe", L"--play"},
      {L"C:\\Users\\Élise\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Kelb 2 Vorovi.lnk",
       L"D:\\Jeux à moi\\Kelb2Recomp.exe", L""},
  };
  const std::vector<MadeShortcut> read = ParseShortcutRecord(ShortcutRecordText(made));
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].link, made[i].link);
    EXPECT_EQ(read[i].target, made[i].target);
    EXPECT_EQ(read[i].arguments, made[i].arguments);
  }
}

TEST(ShortcutRecord, LinesThatDoNotReadAreLeftOut) {
  const struct {
    const char* name;
    std::string text;
    size_t read;
  } cases[] = {
      {"empty", "", 0},
      {"one field", "C:\\a.lnk\n", 0},
      {"no target", "C:\\a.lnk\t\t--play\n", 0},
      {"no link", "\tC:\\x.exe\t--play\n", 0},
      {"Windows line ends, no last one", "C:\\a.lnk\tC:\\x.exe\t--play\r\nC:\\b.lnk\tC:\\x.exe\t--play", 2},
      {"a bad line among good ones", "C:\\a.lnk\tC:\\x.exe\t--play\nmauvaise ligne\nC:\\b.lnk\tC:\\x.exe\t\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MadeShortcut> read = ParseShortcutRecord(c.text);
    EXPECT_EQ(read.size(), c.read);
    for (const MadeShortcut& shortcut : read) EXPECT_EQ(shortcut.arguments.find(L'\r'), std::wstring::npos);
  }
}

}  // namespace
