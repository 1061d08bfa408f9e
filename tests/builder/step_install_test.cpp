// Installation and the end of a successful build, with the reference kit's
// demo game as the build's output.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "builder/builder_access.h"
#include "builder/builder_fixture.h"
#include "builder/dlss_files.h"
#include "builder/staged_install.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "disc/sha1.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::BuildStep;
using builder::PinnedFile;
using builder::StepState;
using builder_fixture::BuilderTest;
using builder_fixture::HasLine;
using builder_fixture::Step;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

class InstallTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    InstallMsLibraries();
  }
  // What the kit's project gives as the built game, and its runtime library.
  fs::path KitGame(const wchar_t* name) const { return MakeTestLayout().kit_project / L"game" / name; }
  fs::path KitRedist(const wchar_t* name) const { return MakeTestLayout().redist / name; }
  fs::path Installed(const wchar_t* name) const { return MakeTestLayout().game / name; }

  // The game folder's own files (the build's folder excluded).
  std::set<std::wstring> GameFolder() const {
    std::set<std::wstring> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(MakeTestLayout().game)) {
      if (entry.path().filename() != L"construction") names.insert(entry.path().filename().wstring());
    }
    return names;
  }
};

TEST_F(InstallTest, RebuildReplacesEveryInstalledFileWithTheNewOne) {
  ASSERT_TRUE(Build().succeeded);
  for (const fs::path& file : {KitGame(L"kelb2.exe"), KitGame(L"kelb2_engine.dll"), KitGame(L"gamecontrollerdb.txt"),
                               KitRedist(L"kelb2_redist.dll")}) {
    WriteFile(file, ReadFile(file) + "version 2");
  }
  const BuildState s = Build();

  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(ReadFile(Installed(L"kelb2.exe")), ReadFile(KitGame(L"kelb2.exe")));
  EXPECT_EQ(ReadFile(Installed(L"kelb2_engine.dll")), ReadFile(KitGame(L"kelb2_engine.dll")));
  EXPECT_EQ(ReadFile(Installed(L"gamecontrollerdb.txt")), ReadFile(KitGame(L"gamecontrollerdb.txt")));
  EXPECT_EQ(ReadFile(Installed(L"kelb2_redist.dll")), ReadFile(KitRedist(L"kelb2_redist.dll")));
  EXPECT_THAT(ReadFile(Installed(L"kelb2.exe")), EndsWith("version 2"));
}

struct OutputCase {
  const char* name;
  const wchar_t* output;  // where the build puts the game, below the build folder
  bool found;
};

class InstallOutputTest : public InstallTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(InstallOutputTest, GameIsTakenFromAnyFolderButCMakeFiles) {
  UseStandInCmake();
  Steer(L"REFKIT_CMAKE_BUILD", std::wstring(L"out=") + GetParam().output);
  const BuildState s = Build();

  EXPECT_EQ(s.succeeded, GetParam().found) << s.error;
  EXPECT_EQ(fs::exists(Installed(L"kelb2.exe")), GetParam().found);
  if (!GetParam().found) {
    EXPECT_EQ(s.error, "kelb2.exe introuvable après la compilation.");
    EXPECT_EQ(Step(s, BuildStep::Install), StepState::Failed);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallOutputTest,
                         ::testing::Values(OutputCase{"Deep", L"sortie/x64/Release", true},
                                           OutputCase{"InsideCMakeFiles", L"CMakeFiles/kelb2.dir", false},
                                           OutputCase{"DeepInsideCMakeFiles", L"sortie/CMakeFiles/bin", false}),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST_F(InstallTest, OnlyTheGamesExecutablesLibrariesAndControllerMappingsAreInstalled) {
  for (const wchar_t* name : {L"OUTIL.EXE", L"moteur.DLL", L"notes.txt"}) {
    WriteFile(KitGame(name), "autre fichier");
  }
  WriteFile(KitGame(L"données") / L"extra.dll", "dans un sous-dossier");
  WriteFile(KitRedist(L"LISEZMOI.txt"), "pas une bibliothèque");
  WriteFile(KitRedist(L"autre.DLL"), "extension en capitales");
  const BuildState s = Build();

  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_THAT(GameFolder(), ElementsAre(L"gamecontrollerdb.txt", kInstallMarkerName, L"kelb2.exe", L"kelb2.toml", L"kelb2_engine.dll",
                                        L"kelb2_redist.dll"));
  EXPECT_TRUE(HasLine(s.log, "Installé : 4 fichiers dans " + PathText(MakeTestLayout().game)));
}

// Stand-ins for the copy and the rename that fail on their N-th call, as a
// full disk, another program or a kill would make them.
struct Fault {
  int copy_at = 0;  // 0: never
  int move_at = 0;
  bool kill = false;  // the launcher stops there, leaving the disk as it is
  int copies = 0;
  int moves = 0;
};
Fault fault;
struct Killed {};

bool FaultyCopy(const fs::path& from, const fs::path& to, std::error_code& ec) {
  if (++fault.copies == fault.copy_at) {
    ec.assign(ERROR_DISK_FULL, std::system_category());
    return false;
  }
  return builder::CopyFileOverwriting(from, to, ec);
}

bool FaultyMove(const fs::path& from, const fs::path& to, std::error_code& ec) {
  if (++fault.moves == fault.move_at) {
    if (fault.kill) throw Killed{};
    ec.assign(ERROR_SHARING_VIOLATION, std::system_category());
    return false;
  }
  return builder::MoveFileReplacing(from, to, ec);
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
    for (const fs::path& file : {KitGame(L"kelb2.exe"), KitGame(L"kelb2_engine.dll"),
                                 KitGame(L"gamecontrollerdb.txt"), KitRedist(L"kelb2_redist.dll")}) {
      WriteFile(file, ReadFile(file) + "version 2");
    }
    check_.xex.push_back(0x42);  // another disc, so the settings would change
    fault = Fault{};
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

  std::string first_sha1_;
  std::map<std::wstring, std::string> previous_;
};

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

    EXPECT_EQ(builder::RecoverInterruptedInstall(l),
              "L'installation interrompue a été annulée : le jeu installé avant a été remis en place.");
    ExpectPreviousGame();
    EXPECT_EQ(builder::RecoverInterruptedInstall(l), "") << "a second start found something left";
    ASSERT_LT(n, 50);
  }
}

TEST_F(StagedInstallTest, KillWhileStagingIsClearedAtTheNextStart) {
  const Layout l = MakeTestLayout();
  fault.copy_at = 3;
  // A killed copy: the stand-in for the copy throws like the rename does.
  struct KillingCopy {
    static bool Copy(const fs::path& from, const fs::path& to, std::error_code& ec) {
      if (++fault.copies == fault.copy_at) throw Killed{};
      return builder::CopyFileOverwriting(from, to, ec);
    }
  };
  builder::Builder builder(l);
  builder::BuilderAccess::SetInstallFileOps(builder, {KillingCopy::Copy, builder::MoveFileReplacing});
  builder.Start(check_, settings_);
  EXPECT_FALSE(WaitUntilFinished(builder).succeeded);
  ASSERT_TRUE(fs::exists(l.construction / L"installation-nouvelle"));

  EXPECT_EQ(builder::RecoverInterruptedInstall(l),
            "Les fichiers laissés par une installation interrompue ont été effacés.");
  ExpectPreviousGame();
}

// A successful build the settings cannot record would be forgotten at the
// next start: the page says so, with the system's reason.
TEST_F(InstallTest, SettingsThatCannotBeSavedAreSaidOnTheBuildsPage) {
  ASSERT_TRUE(Build().succeeded);
  const Layout l = MakeTestLayout();
  ASSERT_TRUE(SetFileAttributesW(l.settings_file.c_str(), FILE_ATTRIBUTE_READONLY));
  check_.xex.push_back(0x42);
  const BuildState s = Build();
  SetFileAttributesW(l.settings_file.c_str(), FILE_ATTRIBUTE_NORMAL);

  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(s.notice, "Les réglages n'ont pas pu être enregistrés dans " + PathText(l.settings_file) + " : " +
                          SystemMessage(ERROR_ACCESS_DENIED) +
                          " Au prochain démarrage, le lanceur ne saura pas ce qui est installé.");
  EXPECT_TRUE(HasLine(s.log, "ATTENTION : " + s.notice));
}

TEST_F(InstallTest, CleanUpRemovesOnlyWhatARebuildMakesAgain) {
  const Layout l = MakeTestLayout();
  settings_.clean_after = true;
  WriteFile(l.build_project / L"generated" / L"recompiled_0.cpp", "// généré");
  WriteFile(l.dlss_dir / L"nvngx_dlss.dll", "téléchargé");
  const BuildState s = Build();

  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_FALSE(fs::exists(l.objets));
  EXPECT_FALSE(fs::exists(l.build_project / L"generated"));
  EXPECT_TRUE(fs::exists(l.build_project / L"CMakeLists.txt"));
  EXPECT_TRUE(fs::exists(l.build_project / L"assets" / L"default.xex"));
  EXPECT_TRUE(MsLibsPresent(l));
  EXPECT_TRUE(fs::exists(l.dlss_dir / L"nvngx_dlss.dll"));
  EXPECT_TRUE(fs::exists(l.builder_log));
  EXPECT_TRUE(fs::exists(Installed(L"kelb2.exe")));
  EXPECT_THAT(std::vector<std::string>(s.log.end() - 2, s.log.end()),
              ElementsAre("Objets de compilation effacés.", "Construction terminée."));
}

TEST_F(InstallTest, GameConfigurationThatCannotBeReplacedInstallsNothing) {
  const Layout l = MakeTestLayout();
  fs::create_directories(l.game / L"kelb2.toml");  // a folder where the file must go
  const BuildState s = Build();

  EXPECT_FALSE(s.succeeded);
  EXPECT_THAT(s.error, StartsWith("Impossible de remplacer kelb2.toml dans le dossier du jeu : "));
  EXPECT_EQ(Step(s, BuildStep::Install), StepState::Failed);
  EXPECT_FALSE(fs::exists(Installed(L"kelb2.exe")));
  EXPECT_TRUE(fs::is_directory(l.game / L"kelb2.toml"));
  EXPECT_EQ(LoadSettings(l.settings_file).sha1, "");
}

TEST_F(InstallTest, VerifiedDlssFileThatCannotBeCopiedIsLoggedAndTheBuildSucceeds) {
  settings_.dlss = "yes";
  const Layout l = MakeTestLayout();
  for (const PinnedFile& file : builder::DlssFiles()) {
    WriteFile(l.dlss_dir / Utf8ToWide(file.local_name), ReadFile(ServedDlssFile(file.remote_path)));
  }
  WriteFile(Installed(L"nvngx_dlss.dll"), "version en cours d'utilisation");
  HANDLE in_use = CreateFileW(Installed(L"nvngx_dlss.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(in_use, INVALID_HANDLE_VALUE);
  const BuildState s = Build();
  CloseHandle(in_use);

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(Step(s, BuildStep::Dlss), StepState::Done);
  EXPECT_EQ(std::count_if(s.log.begin(), s.log.end(),
                          [](const std::string& line) {
                            return line.rfind("ERREUR : copie impossible de nvngx_dlss.dll : ", 0) == 0;
                          }),
            1);
  EXPECT_TRUE(HasLine(s.log, "Installé : 5 fichiers dans " + PathText(l.game)));
  EXPECT_EQ(ReadFile(Installed(L"nvngx_dlss_LICENSE.txt")), ReadFile(l.dlss_dir / L"nvngx_dlss_LICENSE.txt"));
}

}  // namespace
