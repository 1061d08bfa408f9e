// The staged install: the new game copied beside the old one, swapped in
// name by name with a journal, and a kill or a held file at any point
// leaving a whole game, the old one or the new.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "builder/builder_access.h"
#include "builder/builder_fixture.h"
#include "builder/install_fixture.h"
#include "builder/staged_install.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "disc/sha1.h"
#include "support/linux_side.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::BuildStep;
using builder::StepState;
using builder_fixture::HasLine;
using builder_fixture::Step;
using install_fixture::InstallTest;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

// Stand-ins for the copy and the rename that fail on their N-th call, as a
// full disk, another program or a kill would make them.
struct Fault {
  int copy_at = 0;  // 0: never
  int move_at = 0;
  bool kill = false;  // the launcher stops there, leaving the disk as it is
  fs::path refuse_from;     // a rename from here fails, as a file held by another program
  int kill_after_move = 0;  // the launcher stops just after this rename, done or refused
  int copies = 0;
  int moves = 0;
  int refused_at = 0;  // which rename refuse_from stopped
};
Fault fault;
struct Killed {};

bool FaultyCopy(const fs::path& from, const fs::path& to, std::string& sha1, std::error_code& ec) {
  if (++fault.copies == fault.copy_at) {
    ec.assign(ERROR_DISK_FULL, std::system_category());
    return false;
  }
  return builder::CopyFileHashing(from, to, sha1, ec);
}

bool FaultyMove(const fs::path& from, const fs::path& to, std::error_code& ec) {
  const int n = ++fault.moves;
  if (n == fault.move_at && fault.kill) throw Killed{};
  bool moved = false;
  if (n == fault.move_at || (!fault.refuse_from.empty() && from == fault.refuse_from)) {
    if (n != fault.move_at) fault.refused_at = n;
    ec.assign(ERROR_SHARING_VIOLATION, std::system_category());
  } else {
    moved = builder::MoveFileReplacing(from, to, ec);
  }
  if (n == fault.kill_after_move) throw Killed{};
  return moved;
}

// A game installed once, files of the user's own beside it, and a new build
// of every file waiting in the kit.
class StagedInstallTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    ASSERT_TRUE(Build().succeeded);
    first_sha1_ = LoadSettings(MakeTestLayout().settings_file).sha1;
    WriteFile(Installed(L"sauvegarde posée à la main.sav"), "à moi");
    WriteFile(Installed(L"mods") / L"mod.dll", "mon mod");
    WriteFile(Installed(L"kelb2_screenshot.png"), "capture");
    previous_ = GameFolderContent();
    PutNewBuildInKit("version 2");
    check_.xex.push_back(0x42);  // another disc, so the settings would change
    fault = Fault{};
  }

  // Every file the build installs changes, and ends with `version`.
  void PutNewBuildInKit(const std::string& version) const {
    for (const fs::path& file : {KitGame(L"kelb2.exe"), KitGame(L"kelb2_engine.dll"),
                                 KitGame(L"gamecontrollerdb.txt"), KitRedist(L"kelb2_redist.dll")}) {
      WriteFile(file, ReadFile(file) + version);
    }
  }

  // Every file in the game folder and below it, but the build's folder.
  std::map<std::wstring, std::string> GameFolderContent() const {
    std::map<std::wstring, std::string> content;
    const fs::path game = MakeTestLayout().game;
    for (auto it = fs::recursive_directory_iterator(game); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == L"construction") {
        it.disable_recursion_pending();
      } else if (it->is_regular_file()) {
        content[it->path().lexically_relative(game).wstring()] = ReadFile(it->path());
      }
    }
    return content;
  }

  builder::BuildState BuildWithFaults() {
    builder::Builder builder(MakeTestLayout());
    builder::BuilderAccess::SetInstallFileOps(builder, {FaultyCopy, FaultyMove});
    builder.Start(check_, settings_);
    return WaitUntilFinished(builder);
  }

  void ExpectPreviousGame() const {
    const Layout l = MakeTestLayout();
    EXPECT_TRUE(GameFolderContent() == previous_) << "the game folder is not the previous game byte for byte";
    EXPECT_TRUE(GameInstalled(l));
    EXPECT_EQ(LoadSettings(l.settings_file).sha1, first_sha1_);
    EXPECT_FALSE(fs::exists(l.construction / L"installation-nouvelle"));
    EXPECT_FALSE(fs::exists(l.construction / L"installation-precedente"));
  }

  // Every file of the new build in place, as its marker lists it, and the
  // user's own files as they were.
  void ExpectNewGame(const std::string& version) const {
    const Layout l = MakeTestLayout();
    std::vector<InstalledFile> files;
    ASSERT_TRUE(ReadInstallMarker(l.game, files));
    for (const InstalledFile& file : files) {
      EXPECT_EQ(FileSha1Hex(l.game / Utf8ToWide(file.name)), file.sha1) << file.name;
    }
    for (const wchar_t* name : {L"kelb2.exe", L"kelb2_engine.dll", L"gamecontrollerdb.txt", L"kelb2_redist.dll"}) {
      EXPECT_THAT(ReadFile(Installed(name)), EndsWith(version)) << WideToUtf8(name);
    }
    const std::map<std::wstring, std::string> content = GameFolderContent();
    for (const wchar_t* name : {L"sauvegarde posée à la main.sav", L"mods\\mod.dll", L"kelb2_screenshot.png"}) {
      EXPECT_EQ(content.at(name), previous_.at(name)) << WideToUtf8(name);
    }
    EXPECT_FALSE(fs::exists(l.construction / L"installation-nouvelle"));
    EXPECT_FALSE(fs::exists(l.construction / L"installation-precedente"));
  }

  // The swap refused at its very last rename, the install marker's arrival:
  // every other file was swapped and an undo has the most to put back.
  void RefuseTheMarkersArrival() const {
    fault.refuse_from = builder::MakeInstallFolders(MakeTestLayout()).staging / kInstallMarkerName;
  }

  // Where a kill stops the clean-up after a swap, in RemoveInstallLeftovers'
  // order: the staging folder, then the old files aside, the journal last.
  enum class CleanUp { NotStarted, StagingRemoved, OldFilesRemoved };
  void LeaveCleanUpKilledAt(CleanUp point) const {
    const builder::InstallFolders folders = builder::MakeInstallFolders(MakeTestLayout());
    if (point >= CleanUp::StagingRemoved) fs::remove_all(folders.staging);
    if (point >= CleanUp::OldFilesRemoved) {
      for (const auto& [name, content] : previous_) fs::remove(folders.backup / name);
    }
  }

  std::string first_sha1_;
  std::map<std::wstring, std::string> previous_;
};

const char* const kUndone = "L'installation interrompue a été annulée : le jeu installé avant a été remis en place.";
const char* const kFinished = "L'installation interrompue a été terminée : la nouvelle version du jeu est en place.";
// Where a swap keeps what it needs to finish or undo itself after a kill.
const wchar_t* const kJournalFile = L"kelb2-echange.txt";

// Regular files directly in `folder`, with their content.
std::map<std::wstring, std::string> FilesIn(const fs::path& folder) {
  std::map<std::wstring, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().wstring()] = ReadFile(entry.path());
  }
  return files;
}

// As Windows holds a running game's files, or an antivirus one it scans.
TEST_F(StagedInstallTest, FileHeldOpenLeavesThePreviousGameAndSaysWhy) {
  for (const wchar_t* name : {L"kelb2.exe", L"kelb2_engine.dll", L"gamecontrollerdb.txt", L"kelb2_redist.dll",
                              L"kelb2.toml", kInstallMarkerName}) {
    SCOPED_TRACE(WideToUtf8(name));
    HANDLE held = CreateFileW(Installed(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const BuildState s = Build();
    CloseHandle(held);

    EXPECT_FALSE(s.succeeded);
    EXPECT_THAT(s.error, StartsWith("Impossible de remplacer " + WideToUtf8(name) + " dans le dossier du jeu : "));
    EXPECT_THAT(s.error, EndsWith(". Le jeu ou un autre programme l'utilise : ferme-le et réessaie. Le jeu "
                                  "installé avant est inchangé et reste jouable."));
    EXPECT_EQ(Step(s, BuildStep::Install), StepState::Failed);
    ExpectPreviousGame();
  }
}

// Every copy into the staging folder and every rename of the swap, made to
// fail in turn; the run that meets no fault installs the new game, which is
// then the previous one for the next kind of fault.
TEST_F(StagedInstallTest, FailureAtAnyCopyOrRenameLeavesThePreviousGame) {
  for (const bool at_copy : {true, false}) {
    SCOPED_TRACE(at_copy ? "copy" : "rename");
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      fault = Fault{};
      (at_copy ? fault.copy_at : fault.move_at) = n;
      const BuildState s = BuildWithFaults();
      if ((at_copy ? fault.copies : fault.moves) < n) {
        ASSERT_TRUE(s.succeeded) << s.error;
        break;
      }
      ASSERT_FALSE(s.succeeded);
      EXPECT_THAT(s.error, at_copy ? StartsWith("Copie impossible de ") : StartsWith("Impossible de remplacer "));
      EXPECT_THAT(s.error, EndsWith(" Le jeu installé avant est inchangé et reste jouable."));
      ExpectPreviousGame();
      ASSERT_LT(n, 50) << "the install never ran out of files";
    }
    EXPECT_THAT(ReadFile(Installed(L"kelb2.exe")), EndsWith("version 2"));
    EXPECT_EQ(ReadFile(Installed(L"sauvegarde posée à la main.sav")), "à moi");
    previous_ = GameFolderContent();
    first_sha1_ = LoadSettings(MakeTestLayout().settings_file).sha1;
    check_.xex.push_back(0x43);
  }
}

// A mod manager's hard link in place of an installed file: a rebuild that
// fails, then one that succeeds, replace the name only; the file it shares,
// outside the game folder, keeps its bytes. Under Wine a Linux link can be
// neither moved aside nor put back: a rebuild leaves it, and its target, as
// they are and says what to do; once it is gone the rebuild goes through.
TEST_F(StagedInstallTest, ARebuildReplacesLinkedFilesByNameOnly) {
  LinuxSide linux_side;
  const fs::path mods = dir_.path() / L"mods du gestionnaire";
  WriteFile(mods / L"engine.dll", "le moteur moddé");
  fs::remove(Installed(L"kelb2_engine.dll"));
  ASSERT_TRUE(CreateHardLinkW(Installed(L"kelb2_engine.dll").c_str(), (mods / L"engine.dll").c_str(), nullptr));
  RefuseTheMarkersArrival();
  EXPECT_FALSE(BuildWithFaults().succeeded);
  EXPECT_EQ(ReadFile(mods / L"engine.dll"), "le moteur moddé");
  EXPECT_EQ(ReadFile(Installed(L"kelb2_engine.dll")), "le moteur moddé") << "the failed rebuild put the link back";

  if (linux_side.available()) {
    WriteFile(mods / L"audio_mod.dll", "MZ le mod audio");
    fs::remove(Installed(L"kelb2_redist.dll"));
    ASSERT_TRUE(linux_side.Link(Installed(L"kelb2_redist.dll"), mods / L"audio_mod.dll"));
    const BuildState refused = Build();
    EXPECT_FALSE(refused.succeeded);
    EXPECT_THAT(refused.error, StartsWith("kelb2_redist.dll est, dans le dossier du jeu, un lien"));
    EXPECT_THAT(refused.error, EndsWith(" Le jeu installé avant est inchangé et reste jouable."));
    EXPECT_EQ(ReadFile(mods / L"audio_mod.dll"), "MZ le mod audio");
    EXPECT_EQ(ReadFile(mods / L"engine.dll"), "le moteur moddé");
    ASSERT_EQ(linux_side.Run("rm -f " + linux_side.Quoted(Installed(L"kelb2_redist.dll")) + "\n"), 0);
  }
  const BuildState s = Build();
  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(ReadFile(mods / L"engine.dll"), "le moteur moddé");
  if (linux_side.available()) {
    EXPECT_EQ(ReadFile(mods / L"audio_mod.dll"), "MZ le mod audio");
  }
  EXPECT_THAT(ReadFile(Installed(L"kelb2_engine.dll")), EndsWith("version 2"));
  EXPECT_THAT(ReadFile(Installed(L"kelb2_redist.dll")), EndsWith("version 2"));
}

// The launcher stopped between two renames (power cut, task manager): the
// next start puts the previous game back whole, and then finds nothing left.
TEST_F(StagedInstallTest, KillBetweenTwoRenamesThenAStartRestoresAWholeGame) {
  const Layout l = MakeTestLayout();
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed at rename " + std::to_string(n));
    fault = Fault{};
    fault.move_at = n;
    fault.kill = true;
    const BuildState s = BuildWithFaults();
    if (fault.moves < n) {
      ASSERT_TRUE(s.succeeded) << s.error;
      break;
    }
    EXPECT_FALSE(s.succeeded);
    EXPECT_FALSE(GameInstalled(l) && GameFolderContent() != previous_) << "a half-swapped folder passes for installed";

    EXPECT_EQ(builder::RecoverInterruptedInstall(l).notice,
              "L'installation interrompue a été annulée : le jeu installé avant a été remis en place.");
    ExpectPreviousGame();
    EXPECT_EQ(builder::RecoverInterruptedInstall(l).notice, "") << "a second start found something left";
    ASSERT_LT(n, 50);
  }
}

TEST_F(StagedInstallTest, KillWhileStagingIsClearedAtTheNextStart) {
  const Layout l = MakeTestLayout();
  fault.copy_at = 3;
  // A killed copy: the stand-in for the copy throws like the rename does.
  struct KillingCopy {
    static bool Copy(const fs::path& from, const fs::path& to, std::string& sha1, std::error_code& ec) {
      if (++fault.copies == fault.copy_at) throw Killed{};
      return builder::CopyFileHashing(from, to, sha1, ec);
    }
  };
  builder::Builder builder(l);
  builder::BuilderAccess::SetInstallFileOps(builder, {KillingCopy::Copy, builder::MoveFileReplacing});
  builder.Start(check_, settings_);
  EXPECT_FALSE(WaitUntilFinished(builder).succeeded);
  ASSERT_TRUE(fs::exists(l.construction / L"installation-nouvelle"));

  EXPECT_EQ(builder::RecoverInterruptedInstall(l).notice,
            "Les fichiers laissés par une installation interrompue ont été effacés.");
  ExpectPreviousGame();
}

// A held file refused the marker its place, so the undo puts every other old
// file back; the launcher is then stopped after each rename from the refusal
// on, and at each point of the clean-up that follows the undo. The staging
// folder gone, the old marker back in the game folder looks like a finished
// swap: only the journal tells that the swap was going backwards.
TEST_F(StagedInstallTest, UndoKilledAtAnyPointIsFinishedAsAnUndo) {
  const Layout l = MakeTestLayout();
  RefuseTheMarkersArrival();
  EXPECT_FALSE(BuildWithFaults().succeeded);
  ExpectPreviousGame();
  const int refused_at = fault.refused_at;
  const int last_move = fault.moves;
  ASSERT_GT(refused_at, 0);
  ASSERT_GT(last_move, refused_at + 2) << "the undo put too little back";

  struct KillPoint {
    int after_move;
    CleanUp clean_up;
  };
  std::vector<KillPoint> points;
  for (int move = refused_at; move <= last_move; ++move) points.push_back({move, CleanUp::NotStarted});
  points.push_back({last_move, CleanUp::StagingRemoved});
  points.push_back({last_move, CleanUp::OldFilesRemoved});
  for (const KillPoint& point : points) {
    SCOPED_TRACE("killed after rename " + std::to_string(point.after_move) + ", clean-up point " +
                 std::to_string(static_cast<int>(point.clean_up)));
    fault = Fault{};
    RefuseTheMarkersArrival();
    fault.kill_after_move = point.after_move;
    EXPECT_FALSE(BuildWithFaults().succeeded);
    LeaveCleanUpKilledAt(point.clean_up);

    EXPECT_EQ(builder::RecoverInterruptedInstall(l).notice, kUndone);
    ExpectPreviousGame();
    EXPECT_EQ(builder::InstallNoticeAtStart(l), "") << "a second start found something left";
  }
}

// Once the marker is in place the new game is whole: a kill then, or during
// the clean-up of the old files, is finished forward at the next start.
TEST_F(StagedInstallTest, SwapKilledAfterTheMarkerArrivedIsFinished) {
  const Layout l = MakeTestLayout();
  RefuseTheMarkersArrival();
  EXPECT_FALSE(BuildWithFaults().succeeded);
  const int marker_move = fault.refused_at;
  ASSERT_GT(marker_move, 0);

  int version = 2;
  for (const CleanUp clean_up : {CleanUp::NotStarted, CleanUp::StagingRemoved, CleanUp::OldFilesRemoved}) {
    SCOPED_TRACE("clean-up point " + std::to_string(static_cast<int>(clean_up)));
    if (version > 2) PutNewBuildInKit("version " + std::to_string(version));
    fault = Fault{};
    fault.kill_after_move = marker_move;
    EXPECT_FALSE(BuildWithFaults().succeeded);
    LeaveCleanUpKilledAt(clean_up);

    EXPECT_EQ(builder::InstallNoticeAtStart(l), kFinished);
    ExpectNewGame("version " + std::to_string(version));
    EXPECT_EQ(builder::RecoverInterruptedInstall(l).notice, "") << "a second start found something left";
    previous_ = GameFolderContent();
    ++version;
  }
}

// A launcher from before the journal said which way the swap went left its
// journal behind: the marker's place still decides, as it did then.
TEST_F(StagedInstallTest, JournalWithoutADirectionIsStillFollowed) {
  const Layout l = MakeTestLayout();
  const builder::InstallFolders folders = builder::MakeInstallFolders(l);
  RefuseTheMarkersArrival();
  EXPECT_FALSE(BuildWithFaults().succeeded);
  const int marker_move = fault.refused_at;
  ASSERT_GT(marker_move, 0);

  for (const bool marker_arrived : {false, true}) {
    SCOPED_TRACE(marker_arrived ? "killed after the marker arrived" : "killed in the middle of the swap");
    fault = Fault{};
    fault.kill_after_move = marker_arrived ? marker_move : 3;
    EXPECT_FALSE(BuildWithFaults().succeeded);
    const fs::path journal = folders.backup / kJournalFile;
    const std::string text = ReadFile(journal);
    const std::string direction = "kelb2-echange 2\nsens installation\n";
    ASSERT_THAT(text, StartsWith(direction));
    WriteFile(journal, "kelb2-echange 1\n" + text.substr(direction.size()));
    if (marker_arrived) LeaveCleanUpKilledAt(CleanUp::StagingRemoved);

    EXPECT_EQ(builder::RecoverInterruptedInstall(l).notice, marker_arrived ? kFinished : kUndone);
    if (marker_arrived) {
      ExpectNewGame("version 2");
    } else {
      ExpectPreviousGame();
    }
  }
}

// What stands where a killed install's old file must go back: the half
// installed game running its new file, or a folder of that name.
struct ObstacleCase {
  const char* name;
  bool folder;
};

class BlockedRecoveryTest : public StagedInstallTest, public ::testing::WithParamInterface<ObstacleCase> {};

// The recovery a build starts with cannot put an old file back: the build
// stops before staging anything, the old file and the journal stay in the
// backup folder, and once the obstacle is gone a start puts the old game back.
TEST_P(BlockedRecoveryTest, BuildStopsAndKeepsTheOldFilesUntilTheyCanGoBack) {
  const Layout l = MakeTestLayout();
  const builder::InstallFolders folders = builder::MakeInstallFolders(l);
  fault.move_at = 3;  // killed once the first file is swapped: its old one waits aside
  fault.kill = true;
  EXPECT_FALSE(BuildWithFaults().succeeded);
  std::wstring aside;
  for (const auto& [name, content] : FilesIn(folders.backup)) {
    if (previous_.count(name)) aside = name;
  }
  ASSERT_FALSE(aside.empty());

  HANDLE held = INVALID_HANDLE_VALUE;
  if (GetParam().folder) {
    fs::remove(Installed(aside.c_str()));
    fs::create_directory(Installed(aside.c_str()));
  }
  const std::map<std::wstring, std::string> game_before = GameFolderContent();
  const std::map<std::wstring, std::string> staging_before = FilesIn(folders.staging);
  if (!GetParam().folder) {
    held = CreateFileW(Installed(aside.c_str()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  }
  const BuildState s = Build();
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

  EXPECT_FALSE(s.succeeded);
  EXPECT_EQ(s.error, "Une installation interrompue n'a pas pu être annulée : les fichiers de l'ancien jeu sont "
                     "gardés dans " + PathText(folders.backup) + ". Ferme le jeu et tout programme qui utilise ses "
                     "fichiers, puis relance la construction.");
  EXPECT_EQ(Step(s, BuildStep::Install), StepState::Failed);
  EXPECT_EQ(ReadFile(folders.backup / aside), previous_.at(aside));
  EXPECT_TRUE(fs::exists(folders.backup / kJournalFile));
  EXPECT_TRUE(GameFolderContent() == game_before) << "the game folder changed";
  EXPECT_TRUE(FilesIn(folders.staging) == staging_before) << "the build staged files";
  EXPECT_EQ(LoadSettings(l.settings_file).sha1, first_sha1_);

  if (GetParam().folder) fs::remove(Installed(aside.c_str()));
  EXPECT_EQ(builder::RecoverInterruptedInstall(l).notice, kUndone);
  ExpectPreviousGame();
}

INSTANTIATE_TEST_SUITE_P(Obstacles, BlockedRecoveryTest,
                         ::testing::Values(ObstacleCase{"NewFileHeldOpen", false},
                                           ObstacleCase{"FolderInItsPlace", true}),
                         [](const ::testing::TestParamInfo<ObstacleCase>& info) { return info.param.name; });

// Whoever calls the swap, a backup folder that an unsettled swap left is
// never cleared for the next one.
TEST_F(StagedInstallTest, SwapLeavesAnEarlierSwapsBackupFolderAlone) {
  const Layout l = MakeTestLayout();
  const builder::InstallFolders folders = builder::MakeInstallFolders(l);
  fault.move_at = 3;
  fault.kill = true;
  EXPECT_FALSE(BuildWithFaults().succeeded);
  const std::map<std::wstring, std::string> backup_before = FilesIn(folders.backup);
  ASSERT_TRUE(fs::exists(folders.staging / kInstallMarkerName));

  const builder::SwapResult r = builder::SwapStagedFiles(folders, {{kInstallMarkerName}}, builder::InstallFileOps{});
  EXPECT_FALSE(r.succeeded);
  EXPECT_FALSE(r.restored);
  EXPECT_TRUE(FilesIn(folders.backup) == backup_before) << "the earlier swap's backup folder changed";

  EXPECT_EQ(builder::RecoverInterruptedInstall(l).notice, kUndone);
  ExpectPreviousGame();
}

}  // namespace
