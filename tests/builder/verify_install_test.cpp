// Verifying the installed game against its marker, and repairing it from the
// build folder's output: a file changed, one deleted, one held by another
// program, the game running.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/builder_fixture.h"
#include "builder/verify_install.h"
#include "config/install_marker.h"
#include "disc/sha1.h"
#include "support/linux_side.h"

namespace fs = std::filesystem;

namespace {

using builder::FileVerdict;
using builder_fixture::BuilderTest;

constexpr const char* kNames[] = {"kelb2.exe", "kelb2_runtime.dll", "gamecontrollerdb.txt"};

class VerifyInstallTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    layout_ = MakeTestLayout();
    output_ = layout_.objects / L"bin";
    std::vector<InstalledFile> files;
    for (const char* name : kNames) {
      // Larger than one read, so that a file is hashed in several pieces.
      const std::string content = std::string(name) + std::string(1500000, 'k');
      for (const fs::path& folder : {layout_.game, output_}) WriteFile(folder / name, content);
      files.push_back({name, content.size(), Sha1Hex(std::vector<std::uint8_t>(content.begin(), content.end()))});
    }
    WriteFile(layout_.game / kInstallMarkerName, InstallMarkerText(files));
    WriteFile(layout_.game / L"kelb2.toml", "[title]\n");
  }

  builder::VerifyReport Verify() {
    builder::VerifyProgress progress;
    std::atomic<bool> cancel{false};
    return builder::VerifyInstall(layout_, progress, cancel);
  }

  static std::vector<FileVerdict> Verdicts(const builder::VerifyReport& report) {
    std::vector<FileVerdict> verdicts;
    for (const builder::VerifiedFile& file : report.files) verdicts.push_back(file.verdict);
    return verdicts;
  }

  Layout layout_;
  fs::path output_;  // where the build left the game
};

TEST_F(VerifyInstallTest, ChangedDeletedAndHeldFilesAreToldApartAndRepairedFromTheBuild) {
  builder::VerifyProgress progress;
  std::atomic<bool> cancel{false};
  builder::VerifyReport report = builder::VerifyInstall(layout_, progress, cancel);
  EXPECT_TRUE(report.marker_read);
  EXPECT_EQ(Verdicts(report), (std::vector<FileVerdict>{FileVerdict::Intact, FileVerdict::Intact, FileVerdict::Intact}));
  EXPECT_EQ(progress.files_done, 3);
  EXPECT_EQ(progress.bytes_done, fs::file_size(layout_.game / L"kelb2.exe") +
                                     fs::file_size(layout_.game / L"kelb2_runtime.dll") +
                                     fs::file_size(layout_.game / L"gamecontrollerdb.txt"));

  // The same size, one byte changed; another file gone; the configuration,
  // which the launcher rewrites, is never a fault.
  std::string exe = ReadFile(layout_.game / L"kelb2.exe");
  exe[1000000] = 'X';
  WriteFile(layout_.game / L"kelb2.exe", exe);
  fs::remove(layout_.game / L"kelb2_runtime.dll");
  WriteFile(layout_.game / L"kelb2.toml", "[title]\ngame_root = 'ailleurs'\n");
  HANDLE held = CreateFileW((layout_.game / L"gamecontrollerdb.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  report = Verify();
  EXPECT_EQ(Verdicts(report),
            (std::vector<FileVerdict>{FileVerdict::Modified, FileVerdict::Missing, FileVerdict::Unreadable}));

  // Held, it cannot be put back either; closed, everything can.
  std::string message;
  EXPECT_FALSE(builder::RepairFromBuildOutput(layout_, report, message));
  EXPECT_NE(message.find("Impossible de remettre"), std::string::npos) << message;
  CloseHandle(held);
  ASSERT_TRUE(builder::RepairFromBuildOutput(layout_, report, message)) << message;
  EXPECT_EQ(message, "3 fichiers remis depuis le dossier de construction.");
  EXPECT_EQ(Verdicts(Verify()), (std::vector<FileVerdict>{FileVerdict::Intact, FileVerdict::Intact, FileVerdict::Intact}));
  EXPECT_EQ(ReadFile(layout_.game / L"kelb2.toml"), "[title]\ngame_root = 'ailleurs'\n");
}

// A build folder cleaned or rebuilt since: nothing is copied, a rebuild is asked for.
TEST_F(VerifyInstallTest, RepairNeedsTheBuildOutputAsItWasInstalled) {
  fs::remove(layout_.game / L"kelb2_runtime.dll");
  WriteFile(layout_.game / L"gamecontrollerdb.txt", "autre");
  const builder::VerifyReport report = Verify();
  WriteFile(output_ / L"kelb2_runtime.dll", "une autre construction");
  std::string message;
  EXPECT_FALSE(builder::RepairFromBuildOutput(layout_, report, message));
  EXPECT_EQ(message, "Le dossier de construction n'a plus kelb2_runtime.dll tel qu'il a été installé : il faut "
                     "reconstruire le jeu.");
  EXPECT_FALSE(fs::exists(layout_.game / L"kelb2_runtime.dll"));
  EXPECT_EQ(ReadFile(layout_.game / L"gamecontrollerdb.txt"), "autre");  // untouched: all or nothing

  fs::remove_all(layout_.objects);
  EXPECT_FALSE(builder::RepairFromBuildOutput(layout_, report, message));
  EXPECT_EQ(message, "Le dossier de construction ne contient plus le jeu : il faut le reconstruire.");
}

// The running game has its files open: nothing is put back under it.
TEST_F(VerifyInstallTest, RepairIsRefusedWhileTheGameRuns) {
  WriteFile(layout_.game / L"gamecontrollerdb.txt", "autre");
  const builder::VerifyReport report = Verify();
  // The game running: a program that waits, copied in its place.
  fs::copy_file(RefkitTool(), layout_.game / L"kelb2.exe", fs::copy_options::overwrite_existing);
  std::wstring command = L"\"" + (layout_.game / L"kelb2.exe").wstring() + L"\" --refkit-sleep 30000";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  std::string message;
  EXPECT_FALSE(builder::RepairFromBuildOutput(layout_, report, message));
  EXPECT_EQ(message, "Le jeu est ouvert : ferme-le, puis recommence. Rien n'a été remplacé.");
  EXPECT_EQ(ReadFile(layout_.game / L"gamecontrollerdb.txt"), "autre");

  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_TRUE(builder::RepairFromBuildOutput(layout_, report, message)) << message;
  EXPECT_EQ(message, "1 fichier remis depuis le dossier de construction.");
}

// A mod manager's hard link and, under Wine, a Linux link in place of a
// listed file: whatever their bytes, they are not the game's. A repair puts
// the game's file in place of the name; the files they share or lead to,
// outside the game folder, keep their bytes.
TEST_F(VerifyInstallTest, ALinkInPlaceOfAGameFileIsToldAndRepairedByNameOnly) {
  LinuxSide linux_side;
  const fs::path mods = dir_.path() / L"mods";
  WriteFile(mods / L"staged.dll", "le mod, même taille ?");
  const fs::path hard = layout_.game / L"kelb2_runtime.dll";
  fs::remove(hard);
  ASSERT_TRUE(CreateHardLinkW(hard.c_str(), (mods / L"staged.dll").c_str(), nullptr));
  // The same bytes as installed, under a second name: still not the game's own.
  const fs::path shared_copy = mods / L"gamecontrollerdb.txt";
  fs::copy_file(layout_.game / L"gamecontrollerdb.txt", shared_copy);
  fs::remove(layout_.game / L"gamecontrollerdb.txt");
  ASSERT_TRUE(CreateHardLinkW((layout_.game / L"gamecontrollerdb.txt").c_str(), shared_copy.c_str(), nullptr));
  std::vector<FileVerdict> expected = {FileVerdict::Intact, FileVerdict::Linked, FileVerdict::Linked};
  const fs::path dotfile = dir_.path() / L"dotfiles" / L"kelb2.exe";
  if (linux_side.available()) {
    WriteFile(dotfile, ReadFile(layout_.game / L"kelb2.exe"));
    fs::remove(layout_.game / L"kelb2.exe");
    ASSERT_TRUE(linux_side.Link(layout_.game / L"kelb2.exe", dotfile));
    expected[0] = FileVerdict::Linked;
  }
  const std::string dotfile_bytes = linux_side.available() ? ReadFile(dotfile) : "";
  const builder::VerifyReport report = Verify();
  EXPECT_EQ(Verdicts(report), expected);

  std::string message;
  ASSERT_TRUE(builder::RepairFromBuildOutput(layout_, report, message)) << message;
  EXPECT_EQ(Verdicts(Verify()), (std::vector<FileVerdict>{FileVerdict::Intact, FileVerdict::Intact, FileVerdict::Intact}));
  EXPECT_EQ(ReadFile(mods / L"staged.dll"), "le mod, même taille ?");
  EXPECT_EQ(ReadFile(shared_copy), ReadFile(output_ / L"gamecontrollerdb.txt"));
  if (linux_side.available()) {
    EXPECT_EQ(ReadFile(dotfile), dotfile_bytes);
  }
  // Nothing of the repair is left beside the game.
  for (const auto& entry : fs::directory_iterator(layout_.game)) {
    EXPECT_EQ(entry.path().filename().wstring().find(L"kelb2-nouveau"), std::wstring::npos) << entry.path();
  }
}

TEST_F(VerifyInstallTest, AStopEndsTheCheckWithWhatWasChecked) {
  builder::VerifyProgress progress;
  std::atomic<bool> cancel{true};
  const builder::VerifyReport report = builder::VerifyInstall(layout_, progress, cancel);
  EXPECT_TRUE(report.cancelled);
  EXPECT_TRUE(report.files.empty());
}

TEST_F(VerifyInstallTest, WithoutAMarkerThereIsNothingToVerify) {
  fs::remove(layout_.game / kInstallMarkerName);
  EXPECT_FALSE(Verify().marker_read);
}

}  // namespace
