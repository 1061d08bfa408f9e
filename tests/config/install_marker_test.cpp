/*
 * Checks that ParseInstallMarker reads back what InstallMarkerText writes and refuses a damaged
 * text or one whose names could leave the game folder. After the header, a line holds a size, a
 * lower-case SHA-1 and a bare file name.
 */
#include "config/install_marker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kSha1 = "0123456789abcdef0123456789abcdef01234567";

TEST(InstallMarker, ReadsBackWhatItWrote) {
  // A size of zero is valid, and the name runs to the end of its line, so its spaces do not split
  // it.
  const std::vector<InstalledFile> files = {{"kelb2.exe", 314572800, kSha1}, {"Bibliothèque du jeu.dll", 0, kSha1}};
  std::vector<InstalledFile> read;
  ASSERT_TRUE(ParseInstallMarker(InstallMarkerText(files), read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, "kelb2.exe");
  EXPECT_EQ(read[0].size, 314572800u);
  EXPECT_EQ(read[0].sha1, kSha1);
  EXPECT_EQ(read[1].name, "Bibliothèque du jeu.dll");
}

// Whatever a marker names is later moved or removed in the game folder: a
// name that leads elsewhere, or a file cut short, is no marker at all.
TEST(InstallMarker, RefusesWhatIsNotAWholeMarker) {
  const std::string header = "kelb2-installation 1\n";
  // Most rows spoil one detail of a valid entry. Version 12 begins like version 1, so a prefix
  // match on the header would wrongly accept it; substr(1) leaves 39 digits instead of 40.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"Empty", ""},
      {"HeaderCutShort", "kelb2-installation 1"},
      {"OtherVersion", "kelb2-installation 12\n"},
      {"LastLineCutShort", header + "4 " + kSha1 + " kelb2.exe"},
      {"ParentFolder", header + "4 " + kSha1 + " ..\n"},
      {"Backslash", header + "4 " + kSha1 + " ..\\kelb2.exe\n"},
      {"Slash", header + "4 " + kSha1 + " sous/kelb2.exe\n"},
      {"DriveLetter", header + "4 " + kSha1 + " C:kelb2.exe\n"},
      {"NoName", header + "4 " + kSha1 + " \n"},
      {"SizeNotANumber", header + "4x " + kSha1 + " kelb2.exe\n"},
      {"NegativeSize", header + "-4 " + kSha1 + " kelb2.exe\n"},
      {"ShortSha1", header + "4 " + kSha1.substr(1) + " kelb2.exe\n"},
      {"UpperCaseSha1", header + "4 0123456789ABCDEF0123456789abcdef01234567 kelb2.exe\n"},
      {"EmptyLine", header + "\n"},
  };
  for (const auto& c : cases) {
    std::vector<InstalledFile> files;
    EXPECT_FALSE(ParseInstallMarker(c.text, files)) << c.name;
  }
}

}  // namespace
