// The shell helpers' parts that run without a desktop: where the folder picker
// opens, what the disc image dialog is given, and opening a file.
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell_dialog_setup.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct StartCase {
  const char* name;
  const wchar_t* start;  // under the fixture's folder
  const wchar_t* opens;  // likewise; null for the fixture's folder itself
};

// A folder "jeux" and a file "image.iso" side by side.
class PickFolderStartTest : public ::testing::TestWithParam<StartCase> {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / L"jeux");
    WriteFile(dir_.path() / L"image.iso", "iso");
  }
  TempDir dir_;
};

TEST_P(PickFolderStartTest, OpensAtNearestExistingFolder) {
  const fs::path opens = GetParam().opens ? dir_.path() / GetParam().opens : dir_.path();
  EXPECT_EQ(PickFolderStart(dir_.path() / GetParam().start), opens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickFolderStartTest,
    ::testing::Values(StartCase{"ExistingFolder", L"jeux", L"jeux"},
                      StartCase{"LastTwoLevelsMissing", L"jeux\\Kelb2PC\\construction", L"jeux"},
                      StartCase{"AccentedMissingFolder", L"jeux\\données", L"jeux"},
                      StartCase{"FileIsNotAFolder", L"image.iso", nullptr},
                      StartCase{"BelowAFile", L"image.iso\\sous-dossier", nullptr}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(PickFolderStart, EmptyPathLeavesTheDialogWhereItWas) { EXPECT_EQ(PickFolderStart(fs::path()), fs::path()); }

TEST(PickFolderStart, WalkStopsAtTheRootOfAMissingDrive) {
  wchar_t letter = 0;
  for (wchar_t c = L'Y'; c >= L'D' && !letter; --c) {
    if (GetDriveTypeW((std::wstring(1, c) + L":\\").c_str()) == DRIVE_NO_ROOT_DIR) letter = c;
  }
  ASSERT_NE(letter, 0) << "every drive letter is taken";
  const std::wstring root = std::wstring(1, letter) + L":\\";
  EXPECT_EQ(PickFolderStart(root + L"Jeux\\Kelb2PC"), fs::path(root));
}

std::vector<std::wstring> FilterPairs(const wchar_t* filter) {
  std::vector<std::wstring> parts;
  for (const wchar_t* p = filter; *p; p += parts.back().size() + 1) parts.emplace_back(p);
  return parts;
}

TEST(IsoFileDialogSettings, DiscImageFirstAllFilesSecondFromAClearedBuffer) {
  IsoPathBuffer file;
  file.fill(L'x');
  const HWND owner = reinterpret_cast<HWND>(0x1234);
  const std::wstring start = L"C:\\Users\\Élise\\Downloads";
  const OPENFILENAMEW settings = IsoFileDialogSettings(owner, file, start);

  EXPECT_EQ(settings.lStructSize, 152u);
  EXPECT_EQ(settings.hwndOwner, owner);
  EXPECT_EQ(FilterPairs(settings.lpstrFilter),
            (std::vector<std::wstring>{L"Image disque Xbox 360 (*.iso)", L"*.iso", L"Tous les fichiers (*.*)", L"*.*"}));
  EXPECT_EQ(settings.nFilterIndex, 1u);
  EXPECT_EQ(settings.lpstrCustomFilter, nullptr);
  EXPECT_EQ(settings.lpstrFile, file.data());
  EXPECT_EQ(settings.nMaxFile, 4096u);
  EXPECT_EQ(std::wstring(file.data()), L"") << "no initial file name";
  EXPECT_EQ(file.back(), L'\0');
  EXPECT_STREQ(settings.lpstrTitle, L"Choisis l'ISO de ton Kelb 2 (Xbox 360)");
  EXPECT_EQ(settings.Flags, 0x81808u);
  EXPECT_EQ(settings.lpstrInitialDir, start.c_str());
  EXPECT_EQ(settings.lpstrDefExt, nullptr);

  EXPECT_EQ(IsoFileDialogSettings(owner, file, L"").lpstrInitialDir, nullptr) << "where the dialog was last";
}

// A command script stands in for a document: "open" runs it, and it leaves a
// mark beside itself.
TEST(ShellOpen, OpensTheTargetGivenWithSpacesAndAccents) {
  TempDir dir;
  const fs::path folder = dir.path() / L"dossier à ouvrir";
  const fs::path script = folder / L"écrire la marque.cmd";
  WriteFile(script, "@echo ouvert> \"%~dp0marque.txt\"\r\n");

  EXPECT_TRUE(ShellOpen(script.wstring()));

  const fs::path mark = folder / L"marque.txt";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(mark));
  // The script may still hold the file; give it a moment before TempDir removes it.
  const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ReadFile(mark).find("ouvert") == std::string::npos && std::chrono::steady_clock::now() < settle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(ReadFile(mark).find("ouvert"), std::string::npos);
}

TEST(ShellOpen, SaysWhenThereIsNothingToOpen) {
  TempDir dir;
  EXPECT_FALSE(ShellOpen((dir.path() / L"absent" / L"journal.log").wstring()));
}

}  // namespace
