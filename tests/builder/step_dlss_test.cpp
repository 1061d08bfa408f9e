// The DLSS step against the reference kit's curl.exe, which serves the DLSS
// stand-in files that this test program's pins accept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder/builder_fixture.h"
#include "builder/dlss_files.h"
#include "builder/uninstall.h"
#include "builder/verify_install.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "platform/command_line.h"
#include "support/installed_game.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::BuildStep;
using builder::Builder;
using builder::DlssFiles;
using builder::PinnedFile;
using builder::StepState;
using builder_fixture::BuilderTest;
using builder_fixture::CountLines;
using builder_fixture::HasLine;
using builder_fixture::LinesFrom;
using builder_fixture::Step;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr const char* kWithout = "NVIDIA DLSS ne sera pas installé ; le jeu fonctionne sans.";
constexpr const char* kDll = "nvngx_dlss.dll";
constexpr const char* kLicence = "nvngx_dlss_LICENSE.txt";

// The order of DlssFiles() matters to the whole suite: index 0 is the library and index 1 its
// licence, and the step fetches them in that order.
TEST(DlssFilesTest, AddressIsTheRawFileOfThePinnedCommit) {
  EXPECT_EQ(builder::DlssFileUrl(DlssFiles()[0]),
            "https://raw.githubusercontent.com/NVIDIA/DLSS/9981c6350dc58c0ce21f024fd65e31e851c31689/"
            "lib/Windows_x86_64/rel/nvngx_dlss.dll");
  // The licence is renamed on its way down. Tests find the served bytes by remote_path, and the
  // copies in the download and game folders by local_name.
  EXPECT_EQ(DlssFiles()[1].remote_path, "LICENSE.txt");
  EXPECT_EQ(DlssFiles()[1].local_name, kLicence);
}

class DlssTest : public BuilderTest {
 protected:
  // With the Microsoft libraries already there and the kit's curl selected, a full build reaches
  // its end unless a test disturbs the DLSS step.
  void SetUp() override {
    BuilderTest::SetUp();
    settings_.dlss = DlssChoice::Yes;
    InstallMsLibraries();
    UseReferenceKitCurl();
  }

  // These are the kit's own copies, which OwnServer() only reads, so they remain the expected
  // content even when a test alters its server.
  static fs::path Served(const PinnedFile& file) { return ServedDlssFile(file.remote_path); }
  fs::path Downloaded(const char* name) const { return MakeTestLayout().dlss_dir / Utf8ToWide(name); }
  fs::path Installed(const char* name) const { return MakeTestLayout().game / Utf8ToWide(name); }

  // A server of our own, holding the stand-ins until a test changes them.
  fs::path OwnServer() {
    // The folders repeat the URL path after the host: NVIDIA, DLSS, the commit, then the remote
    // path. A file in any other place would be answered with a 404.
    const fs::path server = dir_.path() / L"serveur";
    for (const PinnedFile& file : DlssFiles()) {
      WriteFile(server / L"NVIDIA" / L"DLSS" / builder::kDlssCommit / Utf8ToWide(file.remote_path),
                ReadFile(Served(file)));
    }
    // Tests go on changing the folder after this returns; that works because the files are looked
    // up when curl.exe runs, not here.
    Steer(L"REFKIT_CURL_ROOT", server.wstring());
    return server;
  }

  // Builds the exact line the log shows for one download, so a changed, missing or reordered
  // argument fails the comparison. The output is a ".part" file, which gets its final name only
  // once verified, and --fail makes curl exit with code 22 on an HTTP error instead of saving the
  // error page.
  std::string Command(const PinnedFile& file) const {
    const fs::path part = MakeTestLayout().dlss_dir / Utf8ToWide(file.local_name + ".part");
    return "> " + WideToUtf8(QuoteCommandLine({(RefkitDir() / L"curl.exe").wstring(), L"-L", L"--fail", L"--retry", L"3", L"--silent",
                                                         L"--show-error", L"-o", part.wstring(),
                                                         Utf8ToWide(builder::DlssFileUrl(file))}));
  }

  // The names the install marker of the game folder lists.
  std::vector<std::string> Listed() const {
    std::vector<InstalledFile> files;
    ReadInstallMarker(MakeTestLayout().game, files);
    std::vector<std::string> names;
    for (const InstalledFile& f : files) names.push_back(f.name);
    return names;
  }

  // An installed game whose marker lists the DLSS library too, as an
  // install with DLSS leaves it.
  void InstallGameWithDll(const std::string& dll) {
    // The marker's sizes agree with the files written here: "MZ" is 2 bytes, and the library's
    // size is taken from its text.
    const fs::path game = MakeTestLayout().game;
    WriteFile(game / L"kelb2.exe", "MZ");
    WriteFile(game / Utf8ToWide(kDll), dll);
    WriteFile(game / kInstallMarkerName,
              InstallMarkerText({{"kelb2.exe", 2, std::string(40, '0')}, {kDll, dll.size(), std::string(40, '0')}}));
  }

  // StartDlssOnly returns while the work is still going on, so the builder has to live until
  // WaitUntilFinished hands back the final state.
  BuildState RunDlssOnly() {
    Builder builder(MakeTestLayout());
    builder.StartDlssOnly(settings_);
    return WaitUntilFinished(builder);
  }
};

// Counts the echoed command lines. Requiring "-L " after the program name keeps out error lines
// that merely name curl.exe, such as the one saying it was not found.
size_t CurlRuns(const BuildState& s) {
  return static_cast<size_t>(
      std::count_if(s.log.begin(), s.log.end(), [](const std::string& line) { return line.find("curl.exe -L ") != std::string::npos; }));
}

TEST_F(DlssTest, DownloadsBothFilesVerifiesAndInstallsThem) {
  WriteInstalledGame(MakeTestLayout().game);
  const BuildState s = RunDlssOnly();

  EXPECT_TRUE(s.succeeded) << s.error;
  // The order is ReadGame, MsLibraries, Dlss, the two compilation steps, then Install. A DLSS-only
  // run marks the build's own steps Skipped and carries out the third and the last.
  EXPECT_THAT(s.steps, ElementsAre(StepState::Skipped, StepState::Skipped, StepState::Done, StepState::Skipped,
                                   StepState::Skipped, StepState::Done));
  const auto& files = DlssFiles();
  // The limit of 100 is far above the six lines expected, so this also proves that nothing else is
  // logged up to the end of the run.
  EXPECT_THAT(LinesFrom(s.log, Command(files[0]), 100),
              ElementsAre(Command(files[0]), "nvngx_dlss.dll téléchargé et vérifié (fichier officiel de NVIDIA).",
                          Command(files[1]),
                          "nvngx_dlss_LICENSE.txt téléchargé et vérifié (fichier officiel de NVIDIA).",
                          "NVIDIA DLSS : 2 fichier(s) installé(s).", "Terminé."));
  for (const PinnedFile& file : files) {
    EXPECT_EQ(ReadFile(Downloaded(file.local_name.c_str())), ReadFile(Served(file)));
    EXPECT_EQ(ReadFile(Installed(file.local_name.c_str())), ReadFile(Served(file)));
    EXPECT_FALSE(fs::exists(Downloaded((file.local_name + ".part").c_str())));
  }
  // The two files are added to the marker beside kelb2.exe: a DLSS-only install must keep the
  // entries of the game already there, or they would no longer count as installed.
  EXPECT_THAT(Listed(), ElementsAre("kelb2.exe", kDll, kLicence));
  EXPECT_TRUE(DlssInstalled(MakeTestLayout()));
}

// Installed with the game, NVIDIA's files are the game's: checked by
// "Vérifier l'installation", put back from their verified download, and
// taken away by the uninstall.
TEST_F(DlssTest, InstalledFilesAreVerifiedRepairedAndUninstalledWithTheGame) {
  const Layout l = MakeTestLayout();
  ASSERT_TRUE(Build().succeeded);
  // A full build lists its own files as well, so only the presence of these two is checked.
  EXPECT_THAT(Listed(), ::testing::IsSupersetOf({kDll, kLicence}));
  EXPECT_TRUE(DlssInstalled(l));

  WriteFile(Installed(kDll), "MZ une autre version");
  builder::VerifyProgress progress;
  std::atomic<bool> cancel{false};
  const builder::VerifyReport report = builder::VerifyInstall(l, progress, cancel);
  const auto dll = std::find_if(report.files.begin(), report.files.end(),
                                [](const builder::VerifiedFile& f) { return f.name == kDll; });
  ASSERT_NE(dll, report.files.end());
  EXPECT_EQ(dll->verdict, builder::FileVerdict::Modified);
  // The marker still names the library at this point. Being listed is not enough for
  // DlssInstalled: the changed file makes it false.
  EXPECT_FALSE(DlssInstalled(l));
  std::string message;
  ASSERT_TRUE(builder::RepairFromBuildOutput(l, report, message)) << message;
  EXPECT_EQ(ReadFile(Installed(kDll)), ReadFile(Served(DlssFiles()[0])));

  ASSERT_TRUE(builder::UninstallGame(l, message)) << message;
  EXPECT_FALSE(fs::exists(Installed(kDll)));
  EXPECT_FALSE(fs::exists(Installed(kLicence)));
}

// What is already in the download folder, and which files are fetched again.
struct ExistingCase {
  const char* name;
  // The cases are plain lambdas without access to the fixture, so they are handed both destination
  // paths and the served bytes to copy or damage.
  std::function<void(const fs::path& dll, const fs::path& licence, const std::string& served_dll,
                     const std::string& served_licence)>
      arrange;
  // A file left out of this list must be reported as already downloaded and verified.
  std::vector<std::string> fetched;  // local names
};

class DlssExistingTest : public DlssTest, public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(DlssExistingTest, FetchesOnlyWhatDoesNotVerify) {
  GetParam().arrange(Downloaded(kDll), Downloaded(kLicence), ReadFile(Served(DlssFiles()[0])),
                     ReadFile(Served(DlssFiles()[1])));
  const BuildState s = RunDlssOnly();

  EXPECT_TRUE(s.succeeded) << s.error;
  // HasLine below tells only that a command appears, not how often. The count catches a file
  // fetched twice.
  EXPECT_EQ(CurlRuns(s), GetParam().fetched.size());
  for (const PinnedFile& file : DlssFiles()) {
    const bool fetched = std::find(GetParam().fetched.begin(), GetParam().fetched.end(), file.local_name) !=
                         GetParam().fetched.end();
    // For each file one of the two log lines must appear and the other must not, and whichever way
    // was taken the download folder ends up with the served bytes.
    EXPECT_EQ(HasLine(s.log, Command(file)), fetched) << file.local_name;
    EXPECT_EQ(HasLine(s.log, file.local_name + " déjà téléchargé et vérifié."), !fetched) << file.local_name;
    EXPECT_EQ(ReadFile(Downloaded(file.local_name.c_str())), ReadFile(Served(file)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DlssExistingTest,
    ::testing::Values(
        ExistingCase{"BothVerified",
                     [](const fs::path& dll, const fs::path& licence, const std::string& served_dll,
                        const std::string& served_licence) {
                       WriteFile(dll, served_dll);
                       WriteFile(licence, served_licence);
                     },
                     {}},
        ExistingCase{"LicenceMissing",
                     [](const fs::path& dll, const fs::path&, const std::string& served_dll,
                        const std::string&) { WriteFile(dll, served_dll); },
                     {kLicence}},
        ExistingCase{"LibraryOfAnotherSize",
                     [](const fs::path& dll, const fs::path&, const std::string&, const std::string&) {
                       // The licence is not written in this case, so it is fetched too, for being
                       // absent rather than damaged.
                       WriteFile(dll, "MZ abîmé");
                     },
                     {kDll, kLicence}},
        ExistingCase{"LibraryOfTheSameSizeDamaged",
                     [](const fs::path& dll, const fs::path&, const std::string& served_dll,
                        const std::string&) {
                       std::string damaged = served_dll;
                       // Flips one bit of the middle byte, for example 0x41 to 0x61. The size
                       // stays the same, so only a comparison of the content can find the damage.
                       damaged[damaged.size() / 2] ^= 0x20;
                       WriteFile(dll, damaged);
                     },
                     {kDll, kLicence}}),
    [](const ::testing::TestParamInfo<ExistingCase>& info) { return info.param.name; });

TEST_F(DlssTest, ServerErrorLeavesAFullBuildWithoutDlss) {
  // The folder exists but holds nothing, so the first request already gets a 404.
  const fs::path empty_server = dir_.path() / L"serveur vide";
  fs::create_directories(empty_server);
  Steer(L"REFKIT_CURL_ROOT", empty_server.wstring());
  InstallGameWithDll("MZ la version d'avant");  // a rebuild
  const BuildState s = Build();

  EXPECT_TRUE(s.succeeded) << s.error;
  // A DLSS failure in a full build is told by the step's state and the log; the error field stays
  // empty because the build itself did not fail.
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(Step(s, BuildStep::Dlss), StepState::Failed);
  EXPECT_EQ(Step(s, BuildStep::Install), StepState::Done);
  const std::string command = Command(DlssFiles()[0]);
  EXPECT_THAT(LinesFrom(s.log, command, 4),
              ElementsAre(command, "curl: (22) The requested URL returned error: 404",
                          "ERREUR : La commande a échoué (code 22). Le journal complet est dans " +
                              PathText(MakeTestLayout().builder_log) + ".",
                          kWithout));
  EXPECT_EQ(CurlRuns(s), 1u);  // the licence is not tried after the library failed
  // Built without DLSS, as the step said: the library from before goes too.
  EXPECT_FALSE(fs::exists(Installed(kDll)));
  EXPECT_FALSE(DlssInstalled(MakeTestLayout()));
  EXPECT_THAT(Listed(), ::testing::Not(Contains(kDll)));
  EXPECT_EQ(s.log.back(), "Construction terminée.");
}

// The library downloaded and checked, its licence not: NVIDIA's files go
// together or not at all, and the build goes on without them.
TEST_F(DlssTest, ALicenceThatFailsLeavesTheLibraryOutToo) {
  const fs::path server = OwnServer();
  // Done after OwnServer() has copied both files, so the library still downloads and only the
  // second request fails.
  fs::remove(server / L"NVIDIA" / L"DLSS" / builder::kDlssCommit / L"LICENSE.txt");
  const BuildState s = Build();

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(Step(s, BuildStep::Dlss), StepState::Failed);
  EXPECT_TRUE(HasLine(s.log, kWithout));
  EXPECT_FALSE(fs::exists(Installed(kDll)));
  EXPECT_FALSE(fs::exists(Installed(kLicence)));
  EXPECT_THAT(Listed(), ::testing::Not(Contains(kDll)));
}

// Taking DLSS away while something holds the library: the run says which
// file and why, and the marker and the settings still say it is there.
TEST_F(DlssTest, ALibraryThatCannotBeTakenAwayFailsTheRunAndStaysListed) {
  const Layout l = MakeTestLayout();
  InstallGameWithDll("MZ la version installée");
  // With the choice set to No, the same DLSS-only run removes the installed files instead of
  // downloading them.
  settings_.dlss = DlssChoice::No;
  // Sharing allows reading but not deletion, so the builder can still read the library while
  // Windows refuses to delete it until the handle is closed.
  HANDLE held = CreateFileW(Installed(kDll).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const BuildState s = RunDlssOnly();
  CloseHandle(held);

  EXPECT_FALSE(s.succeeded);
  // Only the start is compared, since what follows is the reason given by the system.
  EXPECT_THAT(s.error, StartsWith("Impossible de retirer " + PathText(Installed(kDll)) + " : "));
  EXPECT_TRUE(fs::exists(Installed(kDll)));
  EXPECT_THAT(Listed(), Contains(kDll));
  // The run was asked for No, yet "yes" is saved: the settings follow what is still in the game
  // folder.
  EXPECT_EQ(DlssChoiceText(LoadSettings(l.settings_file).dlss), "yes");
}

// An install from before the marker listed NVIDIA's files: at the next start
// the pinned ones are adopted; a library the user dropped in is not.
TEST_F(DlssTest, FilesAnOlderInstallLeftUnlistedAreAdoptedWhenTheyArePinned) {
  const Layout l = MakeTestLayout();
  WriteInstalledGame(l.game);
  for (const PinnedFile& file : DlssFiles()) {
    WriteFile(Installed(file.local_name.c_str()), ReadFile(Served(file)));
  }
  builder::AdoptUnlistedDlssFiles(l.game);
  EXPECT_THAT(Listed(), ElementsAre("kelb2.exe", kDll, kLicence));
  EXPECT_TRUE(DlssInstalled(l));

  // Rewrites the marker with the game alone, so both NVIDIA files are unlisted again while they
  // stay on disk for the second half.
  WriteInstalledGame(l.game);
  WriteFile(Installed(kDll), "MZ une version d'ailleurs");
  builder::AdoptUnlistedDlssFiles(l.game);
  // Adoption judges each file by itself, unlike a download, where both files are needed. The
  // pinned licence is listed although the library beside it is refused.
  EXPECT_THAT(Listed(), ElementsAre("kelb2.exe", kLicence));
  EXPECT_FALSE(DlssInstalled(l));
}

// Windows before 10 version 1803 has no curl.exe.
TEST_F(DlssTest, MissingCurlLeavesAFullBuildWithoutDlss) {
  // Nothing creates this file, so the builder is pointed at a curl.exe that does not exist.
  const fs::path curl = dir_.path() / L"System32" / L"curl.exe";
  UseCurl(curl);
  const BuildState s = Build();

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(Step(s, BuildStep::Dlss), StepState::Failed);
  // The absence is noticed before a command is logged or started.
  EXPECT_EQ(CurlRuns(s), 0u);
  EXPECT_THAT(s.log, Contains("ERREUR : " + PathText(curl) +
                              " est introuvable. Windows le fournit depuis Windows 10 version 1803 ; sans lui, "
                              "NVIDIA DLSS ne peut pas être téléchargé."));
  EXPECT_TRUE(HasLine(s.log, kWithout));
}

// A curl.exe in the current folder (or beside the launcher, where downloads
// land) is never the one run: without the test setting, only the system's.
TEST_F(DlssTest, CurlIsNeverFoundByTheSearchOrder) {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // The length returned by GetSystemDirectoryW leaves out the terminating null, so it is exactly
  // the number of characters to take from the buffer.
  const fs::path system_curl = fs::path(std::wstring(system, length)) / L"curl.exe";
  // With the system's own, this would download from the real host.
  if (fs::exists(system_curl)) GTEST_SKIP() << "this Windows has its own curl.exe";
  SetEnvironmentVariableW(L"KELB2_TEST_CURL", nullptr);
  const fs::path previous = fs::current_path();
  // This folder holds a curl.exe that works. If the search reached the current folder, the
  // download would go through and the checks below would fail.
  SetCurrentDirectoryW(RefkitDir().c_str());
  const BuildState s = RunDlssOnly();
  // The current folder belongs to the whole process, so it is put back before anything else relies
  // on it.
  SetCurrentDirectoryW(previous.c_str());

  EXPECT_FALSE(s.succeeded);
  EXPECT_EQ(CurlRuns(s), 0u);
  EXPECT_THAT(s.log, Contains(StartsWith("ERREUR : " + PathText(system_curl) + " est introuvable.")));
  EXPECT_FALSE(fs::exists(Downloaded("nvngx_dlss.dll")));
}

TEST_F(DlssTest, LeftoverPartialDownloadIsDeletedBeforeTheNextOne) {
  WriteFile(Downloaded("nvngx_dlss.dll.part"), "début d'un téléchargement interrompu");
  const fs::path server = OwnServer();
  fs::remove_all(server / L"NVIDIA");  // the next download fails and writes nothing
  const BuildState s = RunDlssOnly();

  EXPECT_FALSE(s.succeeded);
  EXPECT_EQ(CurlRuns(s), 1u);
  // As the failed download writes no file, the leftover can only be gone because the step deleted
  // it before starting curl.
  EXPECT_FALSE(fs::exists(Downloaded("nvngx_dlss.dll.part")));
}

TEST_F(DlssTest, BodyOfTheRightSizeButOtherContentIsRefused) {
  const fs::path server = OwnServer();
  const fs::path served_dll = server / L"NVIDIA" / L"DLSS" / builder::kDlssCommit / L"lib" / L"Windows_x86_64" /
                              L"rel" / L"nvngx_dlss.dll";
  std::string body = ReadFile(served_dll);
  // Changes one bit of the first byte, for example 0x4D to 0x4C, and keeps the length, so the
  // refusal has to come from the hash.
  body[0] ^= 0x01;
  WriteFile(served_dll, body);
  const BuildState s = RunDlssOnly();

  EXPECT_FALSE(s.succeeded);
  // The run's error is the general one and points to the log; the precise reason, a different
  // hash, is found only there.
  EXPECT_EQ(s.error, "Le téléchargement de NVIDIA DLSS a échoué. Le journal complet est dans " +
                         PathText(MakeTestLayout().builder_log) + ".");
  EXPECT_TRUE(HasLine(s.log,
                      "ERREUR : nvngx_dlss.dll ne correspond pas au fichier officiel de NVIDIA (empreinte différente)"));
  // A refused body is kept under neither name, so a later run cannot take it for a finished
  // download.
  EXPECT_FALSE(fs::exists(Downloaded("nvngx_dlss.dll.part")));
  EXPECT_FALSE(fs::exists(Downloaded(kDll)));
  EXPECT_EQ(CurlRuns(s), 1u);
  EXPECT_FALSE(fs::exists(Installed(kDll)));
}

TEST_F(DlssTest, DestinationThatCannotBeReplacedKeepsTheVerifiedDownload) {
  WriteFile(Downloaded(kDll), "ancienne version");
  // Share mode 0 keeps everyone else from opening the file, so it can be neither verified nor
  // replaced. The step therefore downloads afresh, and fails only at the final rename.
  HANDLE held = CreateFileW(Downloaded(kDll).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const BuildState s = RunDlssOnly();
  // Has to come before the last check, because the old file cannot be read while this handle is
  // open.
  CloseHandle(held);

  EXPECT_FALSE(s.succeeded);
  const fs::path part = Downloaded("nvngx_dlss.dll.part");
  EXPECT_THAT(s.log, Contains(StartsWith("ERREUR : impossible de renommer " + PathText(part) + " : ")));
  // Unlike a body with the wrong content, this one passed its check, so the failed rename leaves
  // it complete under the ".part" name.
  EXPECT_EQ(ReadFile(part), ReadFile(Served(DlssFiles()[0])));
  EXPECT_EQ(ReadFile(Downloaded(kDll)), "ancienne version");
}

// The ready page saves the choice before the run; after a failed download
// the settings say what the game folder holds, not what was asked.
TEST_F(DlssTest, FailedDlssOnlyRunRecordsWhatIsReallyInstalled) {
  const struct {
    const char* name;
    bool installed_before;
    const char* recorded;
  } cases[] = {{"NotInstalled", false, "no"}, {"AlreadyInstalled", true, "yes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Layout l = MakeTestLayout();
    // Both cases share one test folder, so the library is removed first to give each the same
    // start.
    fs::remove(Installed(kDll));
    WriteInstalledGame(l.game);
    if (c.installed_before) InstallGameWithDll("version installée avant");
    SaveSettings(settings_, l.settings_file);  // dlss=yes, as the page saved it
    const fs::path server = OwnServer();
    fs::remove_all(server / L"NVIDIA");
    // A verified copy in the download folder would let the step succeed without the server, so the
    // folder is emptied.
    fs::remove_all(l.dlss_dir);
    const BuildState s = RunDlssOnly();

    EXPECT_FALSE(s.succeeded);
    EXPECT_EQ(DlssChoiceText(LoadSettings(l.settings_file).dlss), c.recorded);
    // The build's own steps were passed by from the start; the download
    // failed; nothing was installed.
    for (BuildStep passed : {BuildStep::ReadGame, BuildStep::MsLibraries, BuildStep::Configure, BuildStep::Compile}) {
      EXPECT_EQ(s.steps[static_cast<size_t>(passed)], StepState::Skipped) << static_cast<int>(passed);
    }
    EXPECT_EQ(s.steps[static_cast<size_t>(BuildStep::Dlss)], StepState::Failed);
    // Pending, not Skipped: the install was part of this run, which stopped before reaching it.
    EXPECT_EQ(s.steps[static_cast<size_t>(BuildStep::Install)], StepState::Pending);
  }
}

}  // namespace
