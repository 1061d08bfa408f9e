// Installation and the end of a successful build, with the reference kit's
// demo game as the build's output.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "builder/builder_access.h"
#include "builder/builder_fixture.h"
#include "builder/install_fixture.h"
#include "builder/dlss_files.h"
#include "builder/staged_install.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "disc/sha1.h"
#include "support/linux_side.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::BuildStep;
using builder::PinnedFile;
using builder::StepState;
using builder_fixture::HasLine;
using builder_fixture::Step;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

using install_fixture::InstallTest;

// Runs full builds whose output is the kit's demo game and checks what the install step copies,
// lists, records and cleans up. KitGame and KitRedist are the sources, Installed is the result in
// the game folder. Tests change a source, or block a destination with a lock or a folder, before
// calling Build; some build twice to have an earlier install to replace. The final BuildState then
// tells whether the obstacle stopped the build or was only reported.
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
  // The equalities above would also hold if both sides were still the old file; this proves that
  // the new content arrived.
  EXPECT_THAT(ReadFile(Installed(L"kelb2.exe")), EndsWith("version 2"));
}

struct OutputCase {
  const char* name;
  const wchar_t* output;  // where the build puts the game, below the build folder
  // Also the expected outcome of the whole build, since without kelb2.exe the install step fails.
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

// Depth is no obstacle, as the first case shows, but a CMakeFiles folder anywhere on the path
// rules the game out, whether at the top or below another folder.
INSTANTIATE_TEST_SUITE_P(Cases, InstallOutputTest,
                         ::testing::Values(OutputCase{"Deep", L"sortie/x64/Release", true},
                                           OutputCase{"InsideCMakeFiles", L"CMakeFiles/kelb2.dir", false},
                                           OutputCase{"DeepInsideCMakeFiles", L"sortie/CMakeFiles/bin", false}),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST_F(InstallTest, OnlyTheGamesExecutablesLibrariesAndControllerMappingsAreInstalled) {
  // Two of these have the extension of a program or library, in capitals, and are still left out:
  // the extension alone does not make a file part of the game.
  for (const wchar_t* name : {L"OUTIL.EXE", L"moteur.DLL", L"notes.txt"}) {
    WriteFile(KitGame(name), "autre fichier");
  }
  // Subfolders of the build output are not searched for libraries to install.
  WriteFile(KitGame(L"données") / L"extra.dll", "dans un sous-dossier");
  WriteFile(KitRedist(L"LISEZMOI.txt"), "pas une bibliothèque");
  WriteFile(KitRedist(L"autre.DLL"), "extension en capitales");
  const BuildState s = Build();

  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_THAT(GameFolder(), ElementsAre(L"gamecontrollerdb.txt", kInstallMarkerName, L"kelb2.exe", L"kelb2.toml", L"kelb2_engine.dll",
                                        L"kelb2_redist.dll"));
  // The four are kelb2.exe, the engine, the redistributable library and the controller mappings.
  // The marker and kelb2.toml are in the folder too but are not counted.
  EXPECT_TRUE(HasLine(s.log, "Installé : 4 fichiers dans " + PathText(MakeTestLayout().game)));
}

// A successful build the settings cannot record would be forgotten at the
// next start: the page says so, with the system's reason.
TEST_F(InstallTest, SettingsThatCannotBeSavedAreSaidOnTheBuildsPage) {
  // The first build creates the settings file that is then made read-only.
  ASSERT_TRUE(Build().succeeded);
  const Layout l = MakeTestLayout();
  ASSERT_TRUE(SetFileAttributesW(l.settings_file.c_str(), FILE_ATTRIBUTE_READONLY));
  // One more byte makes the second build's input differ from the first one's.
  check_.xex.push_back(0x42);
  const BuildState s = Build();
  SetFileAttributesW(l.settings_file.c_str(), FILE_ATTRIBUTE_NORMAL);

  // The game is installed, so the build counts as a success and the problem goes into the notice,
  // not the error.
  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(s.notice, "Les réglages n'ont pas pu être enregistrés dans " + PathText(l.settings_file) + " : " +
                          SystemMessage(ERROR_ACCESS_DENIED) +
                          " Au prochain démarrage, le lanceur ne saura pas ce qui est installé.");
  EXPECT_TRUE(HasLine(s.log, "ATTENTION : " + s.notice));
}

TEST_F(InstallTest, CleanUpRemovesOnlyWhatARebuildMakesAgain) {
  const Layout l = MakeTestLayout();
  settings_.clean_after = true;
  // Written beforehand so that its folder is there to be removed. The DLSS download below is the
  // opposite case: it must survive the cleaning.
  WriteFile(l.build_project / L"generated" / L"recompiled_0.cpp", "// généré");
  WriteFile(l.dlss_dir / L"nvngx_dlss.dll", "téléchargé");
  const BuildState s = Build();

  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_FALSE(fs::exists(l.objects));
  EXPECT_FALSE(fs::exists(l.build_project / L"generated"));
  // The project file and the game's executable in assets are inputs of the next build, so they
  // stay while the generated code beside them goes.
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
  // A file cannot replace a folder of the same name, which makes this one destination fail.
  fs::create_directories(l.game / L"kelb2.toml");  // a folder where the file must go
  const BuildState s = Build();

  EXPECT_FALSE(s.succeeded);
  EXPECT_THAT(s.error, StartsWith("Impossible de remplacer kelb2.toml dans le dossier du jeu : "));
  EXPECT_EQ(Step(s, BuildStep::Install), StepState::Failed);
  // The configuration is dealt with before the game's files, so this failure leaves no
  // half-installed game.
  EXPECT_FALSE(fs::exists(Installed(L"kelb2.exe")));
  EXPECT_TRUE(fs::is_directory(l.game / L"kelb2.toml"));
  // A failed build must not be recorded as the installed one, so the hash stays empty.
  EXPECT_EQ(LoadSettings(l.settings_file).sha1, "");
}

TEST_F(InstallTest, VerifiedDlssFileThatCannotBeCopiedIsLoggedAndTheBuildSucceeds) {
  settings_.dlss = DlssChoice::Yes;
  const Layout l = MakeTestLayout();
  // With both downloads already in place and verified, the DLSS step ends as Done without fetching
  // anything, and only the copy can fail.
  for (const PinnedFile& file : builder::DlssFiles()) {
    WriteFile(l.dlss_dir / Utf8ToWide(file.local_name), ReadFile(ServedDlssFile(file.remote_path)));
  }
  WriteFile(Installed(L"nvngx_dlss.dll"), "version en cours d'utilisation");
  // Share mode 0 stops the builder from opening or replacing the library for the whole run.
  HANDLE in_use = CreateFileW(Installed(L"nvngx_dlss.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(in_use, INVALID_HANDLE_VALUE);
  const BuildState s = Build();
  CloseHandle(in_use);

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(Step(s, BuildStep::Dlss), StepState::Done);
  EXPECT_EQ(std::count_if(s.log.begin(), s.log.end(),
                          [](const std::string& line) {
                            // rfind with position 0 can match only at the start of the line, so
                            // this is a prefix test; the system's reason follows the prefix.
                            return line.rfind("ERREUR : copie impossible de nvngx_dlss.dll : ", 0) == 0;
                          }),
            1);
  // The usual four files and the licence. The library that could not be copied is not counted.
  EXPECT_TRUE(HasLine(s.log, "Installé : 5 fichiers dans " + PathText(l.game)));
  EXPECT_EQ(ReadFile(Installed(L"nvngx_dlss_LICENSE.txt")), ReadFile(l.dlss_dir / L"nvngx_dlss_LICENSE.txt"));
  // The marker lists what is there: the licence, not the library left as it was.
  std::vector<InstalledFile> listed;
  ASSERT_TRUE(ReadInstallMarker(l.game, listed));
  const auto lists = [&](const char* name) {
    return std::any_of(listed.begin(), listed.end(), [&](const InstalledFile& f) { return f.name == name; });
  };
  EXPECT_TRUE(lists("nvngx_dlss_LICENSE.txt"));
  EXPECT_FALSE(lists("nvngx_dlss.dll"));
  EXPECT_TRUE(GameInstalled(l));
}

}  // namespace
