/*
 * Runs builds, DLSS-only runs and single tools on a Builder over a copy of the reference kit, then
 * checks the state reported, the log and the files left. Build() starts a run on the builder's
 * worker and polls snapshots until it has finished. To look at a run midway, a test closes
 * free_space_gate, waits for the worker to arrive there, acts, and opens it again. RunToolTest
 * plays the worker itself through BuilderAccess, while OverallFraction and RemainingSeconds are
 * fed states made by hand. The fakes are shared by the whole process, so the fixture resets them
 * around each test.
 */
#include "builder/builder.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "builder/builder_access.h"
#include "builder/builder_fixture.h"
#include "config/kit.h"
#include "disc/sha1.h"
#include "fakes/taskbar_fake.h"
#include "support/installed_game.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::BuildStep;
using builder::Builder;
using builder::StepState;
using builder_fixture::BuilderTest;
using builder_fixture::Lines;
using builder_fixture::Step;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// 64 bits wide, because the 6 GiB limit used below does not fit in 32.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST_F(BuilderTest, FirstStepLogsTheRunAndWritesTheGamesExecutable) {
  // The later steps run as well, but their outcome is not judged here.
  const BuildState s = Build();
  const Layout l = MakeTestLayout();

  EXPECT_EQ(Step(s, BuildStep::ReadGame), StepState::Done);
  const std::vector<std::string> log = LogFile();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "=== Kelb 2 Vorovi — construction (kit 0000000000000000000000000000000000000000-refkit) ===");
  EXPECT_EQ(log[1], "Jeu : " + PathText(l.game) + " ; cache : " + PathText(l.cache));
  EXPECT_EQ(log[2], "default.xex : 64 octets, SHA-1 " + Sha1Hex(check_.xex));
  // Compared with an explicit range of bytes, since the content holds zeros; the first of the 64
  // is one.
  EXPECT_EQ(ReadFile(l.build_project / L"assets" / L"default.xex"),
            std::string(check_.xex.begin(), check_.xex.end()));
  EXPECT_EQ(ReadFile(l.build_project / L"CMakeLists.txt"), ReadFile(l.kit_project / L"CMakeLists.txt"));
  // The snapshot and the file agree line for line as long as a run stays within the number of
  // lines kept in memory.
  EXPECT_EQ(s.log, std::vector<std::string>(log.begin(), log.end()));
}

// True when `expected` appear in `log` in this order, other lines between them.
::testing::AssertionResult InOrder(const std::vector<std::string>& log, const std::vector<std::string>& expected) {
  // One forward pass is enough: taking the earliest match for each line leaves the most room for
  // those after it.
  auto at = log.begin();
  for (const std::string& line : expected) {
    at = std::find(at, log.end(), line);
    if (at == log.end()) return ::testing::AssertionFailure() << "missing or out of order: " << line;
    // Steps past the match, so a line expected twice must also be logged twice.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// Doubles each backslash, as a basic TOML string requires: C:\Jeux is written C:\\Jeux. Going byte
// by byte is fine in UTF-8, where no part of a longer character equals a backslash, and a Windows
// file name cannot hold a quote.
std::string TomlEscaped(const fs::path& path) {
  std::string out;
  for (char c : WideToUtf8(path.native())) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

TEST_F(BuilderTest, FullBuildInstallsTheGameAndRecordsIt) {
  UseReferenceKitCurl();
  // Logged as 64 Go. At 2 Go a task the memory would allow 32 tasks, so the 4 processors set the
  // limit, and both the log line and --parallel show 4.
  Steer(L"KELB2_TEST_AVAILABLE_MEMORY", L"65536");
  Steer(L"KELB2_TEST_PROCESSORS", L"4");
  settings_.dlss = DlssChoice::Yes;
  // Spaces, parentheses and an accent, to follow the path through the TOML file and the saved
  // settings. No file is created there: the run gets the executable from check_, and the path is
  // only recorded.
  settings_.iso = dir_.path() / L"Jeux Xbox" / L"Kelb 2 (Élodie).iso";
  const Layout l = MakeTestLayout();
  const BuildState s = Build();

  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_FALSE(s.cancelled);
  EXPECT_EQ(s.error, "");
  EXPECT_THAT(s.steps, Each(StepState::Done));

  const std::vector<std::string> log = LogFile();
  EXPECT_EQ(s.log, log);
  const std::wstring cmake = (l.cmake / L"bin" / L"cmake.exe").wstring();
  // Other lines may come between these, since the tools print their own output; only the order is
  // fixed.
  EXPECT_TRUE(InOrder(
      log, {"=== Kelb 2 Vorovi — construction (kit 0000000000000000000000000000000000000000-refkit) ===",
            "Jeu : " + PathText(l.game) + " ; cache : " + PathText(l.cache),
            "default.xex : 64 octets, SHA-1 " + Sha1Hex(check_.xex),
            "xwin (kit de référence) : manifeste 18",
            "nvngx_dlss.dll téléchargé et vérifié (fichier officiel de NVIDIA).",
            "nvngx_dlss_LICENSE.txt téléchargé et vérifié (fichier officiel de NVIDIA).",
            "-- Build files have been written to: " + PathText(l.objects),
            "Compilation : 4 tâches en parallèle (64 Go disponibles, 2 Go par tâche)",
            "> " + WideToUtf8(cmake) + " --build " + WideToUtf8(l.objects.wstring()) + " --parallel 4",
            "Installé : 6 fichiers dans " + PathText(l.game)}));
  // Ninja's own counter on its link line.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    // The numbers in the counter are left open, as they depend on how many commands Ninja has to
    // run.
    return line.starts_with('[') && line.ends_with("] Linking CXX executable bin/kelb2.exe");
  }));
  // Unlike the check above, these three must be adjacent and close the log.
  EXPECT_THAT(std::vector<std::string>(log.end() - 3, log.end()),
              ElementsAre("Installé : 6 fichiers dans " + PathText(l.game),
                          "Configuration du jeu écrite : " + PathText(l.game / L"kelb2.toml"), "Construction terminée."));

  // The six files compared from here on are those the log counts; kelb2.toml is not among them and
  // has a log line of its own.
  const fs::path kit_game = l.kit_project / L"game";
  EXPECT_EQ(ReadFile(l.game / L"kelb2.exe"), ReadFile(kit_game / L"kelb2.exe"));
  EXPECT_EQ(ReadFile(l.game / L"kelb2_engine.dll"), ReadFile(kit_game / L"kelb2_engine.dll"));
  EXPECT_EQ(ReadFile(l.game / L"gamecontrollerdb.txt"), ReadFile(kit_game / L"gamecontrollerdb.txt"));
  EXPECT_EQ(ReadFile(l.game / L"kelb2_redist.dll"), ReadFile(l.redist / L"kelb2_redist.dll"));
  EXPECT_EQ(ReadFile(l.game / L"nvngx_dlss.dll"), ReadFile(ServedDlssFile("lib/Windows_x86_64/rel/nvngx_dlss.dll")));
  EXPECT_EQ(ReadFile(l.game / L"nvngx_dlss_LICENSE.txt"), ReadFile(ServedDlssFile("LICENSE.txt")));
  EXPECT_EQ(ReadFile(l.game / L"kelb2.toml"),
            "[title]\ngame_root = \"" + TomlEscaped(settings_.iso) + "\"\n\n[app]\ncache_root = \"" +
                TomlEscaped(l.cache) + "\"\nuser_root = \"" + TomlEscaped(l.user) + "\"\n");

  // Read back from disk. The SHA-1 and the kit's version were not set by this test: the run adds
  // them to the user's own choices.
  const Settings saved = LoadSettings(l.settings_file);
  EXPECT_EQ(saved.sha1, Sha1Hex(check_.xex));
  EXPECT_EQ(saved.kit_built, "0000000000000000000000000000000000000000-refkit");
  EXPECT_EQ(saved.iso, settings_.iso);
  EXPECT_EQ(DlssChoiceText(saved.dlss), "yes");
}

TEST_F(BuilderTest, StepsThatHaveNothingToDoAreSkipped) {
  // Creates empty version folders and no library; their presence is enough for the step to be
  // skipped.
  InstallMsLibraries();
  const BuildState s = Build();
  EXPECT_EQ(Step(s, BuildStep::MsLibraries), StepState::Skipped);
  EXPECT_EQ(Step(s, BuildStep::Dlss), StepState::Skipped);  // not chosen
  EXPECT_THAT(s.log, Contains("Bibliothèques Microsoft déjà présentes."));
}

TEST_F(BuilderTest, DlssChosenButNotOfferedByTheKitIsSkipped) {
  InstallMsLibraries();
  // Without this file the kit does not offer DLSS, and the user's Yes alone must not make the step
  // run or fail.
  fs::remove(MakeTestLayout().sdk / L"DLSS.txt");
  settings_.dlss = DlssChoice::Yes;
  EXPECT_EQ(Step(Build(), BuildStep::Dlss), StepState::Skipped);
}

// What the checks made before the first step find, and what they say.
struct CheckCase {
  const char* name;
  // Called after the fixture's SetUp and before the run, so it can remove kit files or change what
  // the fakes answer.
  std::function<void(const Layout&)> arrange;
  std::function<std::string(const Layout&)> message;  // empty: the checks pass
};

// TestWithParam would bring in a second ::testing::Test base beside the one from BuilderTest, so
// only the parameter interface is added.
class BuilderCheckTest : public BuilderTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(BuilderCheckTest, FailsTheFirstStepBeforeItRuns) {
  const Layout l = MakeTestLayout();
  GetParam().arrange(l);
  const std::string message = GetParam().message(l);
  const BuildState s = Build();

  // An empty message means the checks let the run through. The first step being done is then proof
  // enough, and later steps are not looked at.
  if (message.empty()) {
    EXPECT_EQ(Step(s, BuildStep::ReadGame), StepState::Done) << s.error;
    return;
  }
  EXPECT_FALSE(s.succeeded);
  EXPECT_FALSE(s.cancelled);
  EXPECT_EQ(s.error, message);
  // The failure is charged to the first step, and the five others stay untouched.
  EXPECT_THAT(s.steps, ElementsAre(StepState::Failed, StepState::Pending, StepState::Pending, StepState::Pending,
                                   StepState::Pending, StepState::Pending));
  EXPECT_TRUE(builder_fixture::HasLine(s.log, "ERREUR : " + message));  // an advice may follow it
  // The checks come before the project is copied, so a refused run leaves no working copy behind.
  EXPECT_FALSE(fs::exists(l.build_project));
}

std::string CacheTooSmall(const Layout&) { return "Il faut au moins 1 Go d'espace libre pour le dossier du cache."; }
// The installed game is two bytes long, which sets the room that its staged copy needs.
void Installed(const Layout& l) { WriteInstalledGame(l.game); }

// The limits are inclusive: exactly 6 GiB for the game and 1 GiB for the cache pass, one byte less
// in either fails. With a game already installed, the game folder needs only the size of the
// staged copy, so 2 bytes pass and 1 fails, with the message rounding up to 1 Mo. The cache limit
// stays the same in both situations.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderCheckTest,
    ::testing::Values(
        CheckCase{"KitFileMissing",
                  [](const Layout& l) {
                    // Two files are missing, but the message must name just the first one found.
                    fs::remove(l.ninja / L"ninja.exe");
                    fs::remove(l.xwin / L"xwin.exe");
                  },
                  [](const Layout&) {
                    return std::string(
                        "Fichier du kit manquant : kit/tools/ninja/ninja.exe. Décompresse à nouveau tout le .zip.");
                  }},
        CheckCase{"GameFolderNotWritable", [](const Layout& l) { fake_files::Get().unwritable.insert(l.game); },
                  [](const Layout& l) {
                    return "Impossible d'écrire dans le dossier du jeu : " + PathText(l.game) +
                           ". Retourne à la page des dossiers pour l'autoriser ou en choisir un autre.";
                  }},
        CheckCase{"CacheFolderNotWritable", [](const Layout& l) { fake_files::Get().unwritable.insert(l.cache); },
                  [](const Layout& l) {
                    return "Impossible d'écrire dans le dossier du cache : " + PathText(l.cache) +
                           ". Retourne à la page des dossiers pour l'autoriser ou en choisir un autre.";
                  }},
        CheckCase{"GameFolderTooSmall", [](const Layout& l) { fake_files::Get().free_bytes_at[l.game] = 6 * kGiB - 1; },
                  [](const Layout&) {
                    return std::string(
                        "Il faut au moins 6 Go d'espace libre pour le dossier du jeu (construction comprise).");
                  }},
        CheckCase{"CacheFolderTooSmall", [](const Layout& l) { fake_files::Get().free_bytes_at[l.cache] = kGiB - 1; },
                  CacheTooSmall},
        CheckCase{"ExactlyEnoughRoom",
                  [](const Layout& l) {
                    fake_files::Get().free_bytes_at[l.game] = 6 * kGiB;
                    fake_files::Get().free_bytes_at[l.cache] = kGiB;
                  },
                  [](const Layout&) { return std::string(); }},
        CheckCase{"InstalledGameNeedsRoomOnlyForTheStagedCopy",
                  [](const Layout& l) {
                    Installed(l);  // two bytes
                    fake_files::Get().free_bytes_at[l.game] = 2;
                  },
                  [](const Layout&) { return std::string(); }},
        CheckCase{"InstalledGameWithoutRoomForTheStagedCopy",
                  [](const Layout& l) {
                    Installed(l);
                    fake_files::Get().free_bytes_at[l.game] = 1;
                  },
                  [](const Layout&) {
                    return std::string("Il faut au moins 1 Mo d'espace libre dans le dossier du jeu pour y "
                                       "préparer la nouvelle version.");
                  }},
        CheckCase{"InstalledGameStillNeedsCacheRoom",
                  [](const Layout& l) {
                    Installed(l);
                    fake_files::Get().free_bytes_at[l.cache] = kGiB - 1;
                  },
                  CacheTooSmall}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST_F(BuilderTest, StartWhileRunningIsIgnored) {
  // Holds the worker at its free space query, so the run is certain to be going when the second
  // start comes.
  fake_files::Get().free_space_gate.Close();
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  fake_files::Get().free_space_gate.WaitForArrival();
  const BuildState before = builder.Snapshot();

  Settings other = settings_;
  other.game_dir = dir_.path() / L"Autre jeu";
  builder.Start(check_, other);
  // Both ways to start a run must be refused, not only the one that began this run.
  builder.StartDlssOnly(other);
  const BuildState after = builder.Snapshot();
  EXPECT_TRUE(builder.running);
  EXPECT_FALSE(after.finished);
  // A second start that had been accepted would have reset the log or added a new header.
  EXPECT_EQ(after.log, before.log);
  EXPECT_GT(after.elapsed, 0.0);

  fake_files::Get().free_space_gate.Open();
  WaitUntilFinished(builder);
  // The other settings left no trace: their game folder was not created.
  EXPECT_FALSE(fs::exists(other.game_dir));
  EXPECT_EQ(Step(builder.Snapshot(), BuildStep::ReadGame), StepState::Done);
}

TEST_F(BuilderTest, RestartResetsTheRunAndAppendsToTheLogFile) {
  // No room at all for the cache, so the first run fails in its checks and leaves an error behind
  // to be cleared.
  fake_files::Get().free_bytes_at[MakeTestLayout().cache] = 0;
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  const BuildState first = WaitUntilFinished(builder);
  ASSERT_FALSE(first.error.empty());

  fake_files::Get().free_bytes_at.clear();
  // Closed before the second start, so the snapshot shows the state just after the reset and
  // before the checks can change it.
  fake_files::Get().free_space_gate.Close();
  builder.Start(check_, settings_);
  fake_files::Get().free_space_gate.WaitForArrival();
  const BuildState s = builder.Snapshot();
  // Opened before the first assertion: one that returned with the gate closed would leave the
  // destructor waiting for a worker that cannot move on.
  fake_files::Get().free_space_gate.Open();

  EXPECT_FALSE(s.finished);
  EXPECT_FALSE(s.succeeded);
  EXPECT_FALSE(s.cancelled);
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(s.detail, "");
  EXPECT_THAT(s.steps, Each(StepState::Pending));
  // The header and the folders line. The line about default.xex is not there yet, nor is anything
  // from the first run.
  ASSERT_EQ(s.log.size(), 2u);
  EXPECT_THAT(s.log[0], StartsWith("=== Kelb 2 Vorovi — construction"));

  WaitUntilFinished(builder);
  const std::vector<std::string> log = LogFile();
  std::vector<size_t> headers;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("=== ", 0) == 0) headers.push_back(i);
  }
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0], 0u);
  // The line just before the second header is still the first run's error, so the file was
  // appended to and not truncated.
  EXPECT_EQ(log[headers[1] - 1], "ERREUR : " + first.error);
}

TEST_F(BuilderTest, KeepsTheLast2000LinesAndWritesThemAll) {
  const Layout l = MakeTestLayout();
  // Log is called with no run started, so the test makes the log's folder itself.
  fs::create_directories(l.construction);
  Builder builder(l);
  for (int i = 1; i <= 2500; ++i) builder.Log("ligne " + std::to_string(i));
  // Lines reach the file in batches; all of them once the run has ended.
  builder.Finish(true);

  const BuildState s = builder.Snapshot();
  ASSERT_EQ(s.log.size(), 2000u);
  EXPECT_EQ(s.log.front(), "ligne 501");
  EXPECT_EQ(s.log.back(), "ligne 2500");
  const std::string text = ReadFile(l.builder_log);
  // Lines end with a single LF in the file, with no CR added on Windows.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 2500u);
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(lines[i], "ligne " + std::to_string(i + 1));
}

TEST_F(BuilderTest, CancelStopsAtTheNextCheckpointWithoutAnError) {
  fake_files::Get().free_space_gate.Close();
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  fake_files::Get().free_space_gate.WaitForArrival();
  // Set while the worker is held, so the request is in place before the free space answer comes
  // back.
  builder.cancel_requested = true;
  fake_files::Get().free_space_gate.Open();
  const BuildState s = WaitUntilFinished(builder);

  EXPECT_TRUE(s.cancelled);
  EXPECT_FALSE(s.succeeded);
  EXPECT_EQ(s.error, "");
  // The step under way is still completed; the request takes effect at the checkpoint after it.
  EXPECT_EQ(Step(s, BuildStep::ReadGame), StepState::Done);
  EXPECT_EQ(s.log.back(), "Construction annulée.");
  EXPECT_THAT(s.log, Not(Contains(StartsWith("ERREUR"))));
  EXPECT_FALSE(builder.running);
}

TEST_F(BuilderTest, DestroyingTheBuilderCancelsTheRunAndWaitsForIt) {
  fake_files::Get().free_space_gate.Close();
  // Lives outside the block because it is joined only after the builder has been destroyed.
  std::thread opener;
  {
    Builder builder(MakeTestLayout());
    builder.Start(check_, settings_);
    fake_files::Get().free_space_gate.WaitForArrival();
    // The destructor blocks this thread while the worker is held at the gate, so another thread
    // has to open it. The 200 ms give the destructor time to ask for the cancel first; opened
    // earlier, the gate would let the build go on.
    opener = std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      fake_files::Get().free_space_gate.Open();
    });
  }
  // The run had ended by the time the destructor returned.
  EXPECT_EQ(LogFile().back(), "Construction annulée.");
  opener.join();
}

// A laptop left to build stays awake while the run goes, and may sleep again
// once it has ended, however it ended.
TEST_F(BuilderTest, TheMachineStaysAwakeWhileARunGoesHoweverItEnds) {
  // The kit case comes last because fake_files::Reset does not bring back the removed program, and
  // any case after it would fail for that same reason.
  const struct {
    const char* name;
    std::function<void()> arrange;
    bool cancel;
  } cases[] = {
      {"cancelled", [] {}, true},
      {"worker exception", [] { fake_files::Get().free_space_throws = true; }, false},
      {"kit file missing", [&] { fs::remove(MakeTestLayout().sdk / L"bin" / L"kavrit.exe"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_files::Reset();
    taskbar_fake::Reset();
    c.arrange();
    fake_files::Get().free_space_gate.Close();
    Builder builder(MakeTestLayout());
    builder.Start(check_, settings_);
    // Only this case needs the worker held, so that the awake request can be seen before the
    // cancel. The other two end by themselves.
    if (c.cancel) {
      fake_files::Get().free_space_gate.WaitForArrival();
      EXPECT_EQ(taskbar_fake::Get().awake, std::vector<bool>{true}) << "awake while it runs";
      builder.cancel_requested = true;
    }
    fake_files::Get().free_space_gate.Open();
    const BuildState s = WaitUntilFinished(builder);
    EXPECT_FALSE(s.succeeded);
    // The worker says so after its last report: wait for it to be done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taskbar_fake::Get().awake.size() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One request to stay awake and one release, with nothing repeated, for each of the three
    // endings.
    EXPECT_EQ(taskbar_fake::Get().awake, (std::vector<bool>{true, false}));
  }
}

TEST(OverallFraction, WeighsEachStepByWhatItUsuallyTakes) {
  using S = StepState;
  // The steps are given in the order of BuildStep, so index 1 is the libraries and index 4 the
  // compilation.
  const auto state = [](std::array<S, builder::kStepCount> steps, int current, float fraction) {
    BuildState s;
    s.steps = steps;
    s.current_step = current;
    s.fraction = fraction;
    return s;
  };
  // The expected values come from step weights of 2, 15, 2, 3, 75 and 3, which make 100. Half the
  // libraries gives 2 + 7.5 = 9.5. Skipped steps leave the total too: without 15 and 2 it is 83,
  // and a quarter of the compilation adds 18.75 to the 5 already done. A failed step counts in
  // full whatever its fraction: 2 + 15 + 3 + 75 = 95 of 98. With all steps skipped the total is
  // zero, and the result must be 0 and not a division by it.
  const struct {
    const char* name;
    BuildState s;
    double expected;
  } cases[] = {
      {"not started", state({S::Pending, S::Pending, S::Pending, S::Pending, S::Pending, S::Pending}, 0, 0.0f), 0.0},
      {"libraries half downloaded",
       state({S::Done, S::Running, S::Pending, S::Pending, S::Pending, S::Pending}, 1, 0.5f), 9.5 / 100.0},
      {"no percentage yet: the step counts nothing",
       state({S::Done, S::Running, S::Pending, S::Pending, S::Pending, S::Pending}, 1, -1.0f), 2.0 / 100.0},
      // Passed-by steps weigh nothing: the compilation is then almost all.
      {"compiling a quarter, libraries and DLSS passed by",
       state({S::Done, S::Skipped, S::Skipped, S::Done, S::Running, S::Pending}, 4, 0.25f), (5.0 + 18.75) / 83.0},
      {"failed while compiling", state({S::Done, S::Done, S::Skipped, S::Done, S::Failed, S::Pending}, 4, 0.4f),
       95.0 / 98.0},
      {"all done", state({S::Done, S::Done, S::Done, S::Done, S::Done, S::Done}, 5, 1.0f), 1.0},
      {"everything passed by", state({S::Skipped, S::Skipped, S::Skipped, S::Skipped, S::Skipped, S::Skipped}, 0, 0.0f),
       0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(builder::OverallFraction(c.s), c.expected, 1e-9) << c.name;
}

// An estimate only once the compilation has a rate to judge from.
TEST(RemainingSeconds, FromTheCompilationsOwnRateOnly) {
  // The step starts 100 seconds into the run, so a rate wrongly taken from the run's start would
  // show: 400 seconds instead of 300 would give 1200 left and not 900.
  const auto compiling = [](double spent, float fraction) {
    BuildState s;
    s.steps[static_cast<size_t>(BuildStep::Compile)] = StepState::Running;
    s.current_step = static_cast<std::int32_t>(BuildStep::Compile);
    s.step_started = 100.0;
    s.elapsed = 100.0 + spent;
    s.fraction = fraction;
    return s;
  };
  // A quarter in 300 seconds leaves three quarters, so 900 more, plus a fixed 20 for what follows
  // the compilation; at 1.0 only those 20 remain. Twenty seconds spent or 2 % done is too little
  // to judge from, and a fraction of -1 means there is no count at all.
  const struct {
    const char* name;
    BuildState s;
    double expected;  // negative: none
  } cases[] = {
      {"a quarter in five minutes", compiling(300.0, 0.25f), 900.0 + 20.0},
      {"too early", compiling(20.0, 0.25f), -1.0},
      {"too little done", compiling(300.0, 0.02f), -1.0},
      {"no count", compiling(300.0, -1.0f), -1.0},
      {"all compiled", compiling(300.0, 1.0f), 20.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(builder::RemainingSeconds(c.s), c.expected, 1e-6) << c.name;

  // The numbers would give an estimate, but the current step is not the compilation, so none is
  // made.
  BuildState downloading = compiling(300.0, 0.5f);
  downloading.current_step = static_cast<std::int32_t>(BuildStep::MsLibraries);
  EXPECT_LT(builder::RemainingSeconds(downloading), 0.0);
  // Likewise, a finished run has nothing left to estimate, even if its last state still looks like
  // compiling.
  BuildState ended = compiling(300.0, 0.5f);
  ended.finished = true;
  EXPECT_LT(builder::RemainingSeconds(ended), 0.0);
}

// The worker's filesystem calls can throw; that must end the run, not the
// launcher.
TEST_F(BuilderTest, ExceptionOnTheWorkerEndsTheRunWithTheSystemsMessage) {
  fake_files::Get().free_space_throws = true;
  const BuildState s = Build();
  EXPECT_FALSE(s.succeeded);
  EXPECT_THAT(s.error, StartsWith("Erreur inattendue : "));
  // The system's message names the path it failed on, and that must survive into the error shown
  // to the user.
  EXPECT_THAT(s.error, HasSubstr(PathText(MakeTestLayout().game)));
  EXPECT_EQ(Step(s, BuildStep::ReadGame), StepState::Failed);
  // The exception takes the same way out as an ordinary failure, so its error closes the log as
  // well.
  EXPECT_EQ(s.log.back(), "ERREUR : " + s.error);
}

TEST_F(BuilderTest, SecondBuildOverwritesTheWorkingCopyAndKeepsItsOwnFiles) {
  const Layout l = MakeTestLayout();
  Build();
  // One file changes in the kit and one exists only in the working copy. The second build must
  // take the new version of the first without clearing the folder, or the generated sources would
  // be lost.
  WriteFile(l.kit_project / L"CMakeLists.txt", "# projet du kit, version 2\n");
  WriteFile(l.build_project / L"generated" / L"recompiled_0.cpp", "// généré par la construction précédente\n");
  const BuildState s = Build();

  EXPECT_EQ(Step(s, BuildStep::ReadGame), StepState::Done) << s.error;
  EXPECT_EQ(ReadFile(l.build_project / L"CMakeLists.txt"), "# projet du kit, version 2\n");
  EXPECT_EQ(ReadFile(l.build_project / L"generated" / L"recompiled_0.cpp"),
            "// généré par la construction précédente\n");
}

// Another disc of the same size replaces the executable left by the last
// build; the same disc leaves it as it was.
TEST_F(BuilderTest, WorkingCopysExecutableFollowsTheDisc) {
  const fs::path xex = MakeTestLayout().build_project / L"assets" / L"default.xex";
  const std::string same(check_.xex.begin(), check_.xex.end());
  // Same size but other content, so comparing sizes alone would wrongly keep it.
  WriteFile(xex, std::string(check_.xex.size(), 'x'));
  Build();
  EXPECT_EQ(ReadFile(xex), same);
  const auto written = fs::last_write_time(xex);
  // Long enough for a rewrite to get a different time stamp; without the pause, an unneeded write
  // could go unnoticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Build();
  EXPECT_EQ(ReadFile(xex), same);
  EXPECT_EQ(fs::last_write_time(xex), written);
}

TEST_F(BuilderTest, ProjectFileThatCannotBeReplacedFailsTheFirstStep) {
  const Layout l = MakeTestLayout();
  Build();
  const fs::path locked_file = l.build_project / L"CMakeLists.txt";
  // A share mode of 0 refuses every other open of the file until the handle is closed, so the
  // second build cannot replace it. The first build is what put the file there.
  HANDLE locked = CreateFileW(locked_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  const BuildState s = Build();
  CloseHandle(locked);

  EXPECT_THAT(s.error, StartsWith("Copie du projet impossible : "));
  // Something must follow the prefix, namely the reason; its wording is left open.
  EXPECT_GT(s.error.size(), std::string("Copie du projet impossible : ").size());
  EXPECT_EQ(Step(s, BuildStep::ReadGame), StepState::Failed);
}

TEST_F(BuilderTest, GameExecutableThatCannotBeWrittenFailsTheFirstStep) {
  const fs::path target = MakeTestLayout().build_project / L"assets" / L"default.xex";
  fs::create_directories(target);  // a folder where the file must go
  const BuildState s = Build();
  EXPECT_EQ(s.error, "Impossible d'écrire " + PathText(target) + ".");
  EXPECT_EQ(Step(s, BuildStep::ReadGame), StepState::Failed);
}

TEST_F(BuilderTest, DlssOnlyRunWithoutDlssRemovesItsFilesAndSucceeds) {
  const Layout l = MakeTestLayout();
  // A full build would be refused for this missing file, so success shows that the kit check was
  // passed over.
  fs::remove(l.ninja / L"ninja.exe");  // no kit check in this run
  WriteFile(l.game / L"kelb2.exe", "MZ");
  WriteFile(l.game / L"nvngx_dlss.dll", "MZ");
  WriteFile(l.game / L"nvngx_dlss_LICENSE.txt", "licence");
  // Lists all three files, so the test can see the two DLSS entries leave the marker along with
  // the files themselves.
  WriteFile(l.game / kInstallMarkerName, InstallMarkerText({{"kelb2.exe", 2, std::string(40, '0')},
                                                            {"nvngx_dlss.dll", 2, std::string(40, '0')},
                                                            {"nvngx_dlss_LICENSE.txt", 7, std::string(40, '0')}}));
  settings_.dlss = DlssChoice::No;
  settings_.iso = dir_.path() / L"kelb2.iso";

  Builder builder(l);
  builder.StartDlssOnly(settings_);
  const BuildState s = WaitUntilFinished(builder);

  EXPECT_TRUE(s.succeeded) << s.error;
  // A DLSS-only run does its work in the last step and marks the five others as skipped.
  EXPECT_THAT(s.steps, ElementsAre(StepState::Skipped, StepState::Skipped, StepState::Skipped, StepState::Skipped,
                                   StepState::Skipped, StepState::Done));
  EXPECT_FALSE(fs::exists(l.game / L"nvngx_dlss.dll"));
  EXPECT_FALSE(fs::exists(l.game / L"nvngx_dlss_LICENSE.txt"));
  EXPECT_TRUE(fs::exists(l.game / L"kelb2.exe"));
  std::vector<InstalledFile> listed;
  ASSERT_TRUE(ReadInstallMarker(l.game, listed));
  // The marker is rewritten to match the folder. Entries left for removed files would describe an
  // install that is no longer there.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "kelb2.exe");
  EXPECT_THAT(std::vector<std::string>(s.log.end() - 4, s.log.end()),
              ElementsAre("nvngx_dlss.dll retiré du dossier du jeu.",
                          "nvngx_dlss_LICENSE.txt retiré du dossier du jeu.",
                          "NVIDIA DLSS : 0 fichier(s) installé(s).", "Terminé."));
  const Settings saved = LoadSettings(l.settings_file);
  EXPECT_EQ(DlssChoiceText(saved.dlss), "no");
  EXPECT_EQ(saved.iso, settings_.iso);
}

// A failure message sends the user to the log: when the log cannot be
// written, the run says so once, with the system's reason, and a failed
// run's error carries it; the next run starts without it.
TEST_F(BuilderTest, LogThatCannotBeWrittenIsSaidOnceAndInAFailedRunsError) {
  const Layout l = MakeTestLayout();
  fs::create_directories(l.game);
  // A file stands where the log's folder should be, so opening the log fails with the path not
  // found error that the expected text quotes. The game folder is made separately and stays
  // writable.
  WriteFile(l.construction, "un fichier à la place du dossier");
  UseCurl(dir_.path() / L"System32" / L"curl.exe");  // missing: a DLSS download fails
  std::string reason = SystemMessage(ERROR_PATH_NOT_FOUND);
  // The sentence adds its own closing bracket and full stop, so the one ending the system's
  // message is dropped.
  if (reason.ends_with('.')) reason.pop_back();
  const std::string said =
      "Le journal n'a pas pu être écrit dans " + PathText(l.builder_log) + " (CreateFileW : " + reason + ").";
  const std::string download_failed =
      "Le téléchargement de NVIDIA DLSS a échoué. Le journal complet est dans " + PathText(l.builder_log) + ".";

  const struct {
    const char* dlss;
    bool succeeded;
    std::string error;
  } cases[] = {{"no", true, ""}, {"yes", false, download_failed + " " + said}};
  // One builder serves all three runs, so a log failure carried over from one to the next would be
  // noticed.
  Builder builder(l);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dlss);
    settings_.dlss = ParseDlssChoice(c.dlss);
    builder.StartDlssOnly(settings_);
    const BuildState s = WaitUntilFinished(builder);
    EXPECT_EQ(s.succeeded, c.succeeded);
    EXPECT_EQ(s.log_failure, said);
    // A run that succeeds keeps an empty error and tells of the log only in log_failure; a failed
    // one has the same sentence added after its own message.
    EXPECT_EQ(s.error, c.error);
  }

  fs::remove(l.construction);
  fs::create_directories(l.construction);
  // The last case left DLSS chosen, so the download fails again. This time the log can be written,
  // and the error must come without the extra sentence.
  builder.StartDlssOnly(settings_);
  const BuildState s = WaitUntilFinished(builder);
  EXPECT_EQ(s.log_failure, "");
  EXPECT_EQ(s.error, download_failed);
  EXPECT_THAT(LogFile(), Contains("ERREUR : " + download_failed));
}

// A step's tool, as the later steps run theirs: its command line and output
// in the log, and a failure in French.
class RunToolTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    // These tests start no run that would create the folder, yet the log has to be writable.
    fs::create_directories(MakeTestLayout().construction);
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"REFKIT_REFKIT_TOOL", nullptr);
    BuilderTest::TearDown();
  }
  bool Run(Builder& builder, const std::wstring& script, builder::ToolProgress progress = builder::ToolProgress::None) {
    // Set in this process, because RunTool takes no environment: the tool gets it from there.
    // TearDown clears it, so no script reaches the next test.
    SetEnvironmentVariableW(L"REFKIT_REFKIT_TOOL", script.c_str());
    return builder::BuilderAccess::RunTool(builder, {RefkitTool().wstring(), L"--essai"}, {}, progress);
  }
  static bool HasLine(const Builder& builder, const std::string& line) {
    // Takes a new snapshot on each call, as a tool may be adding lines from another thread.
    const std::vector<std::string> log = builder.Snapshot().log;
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  std::string CommandLine() const { return "> " + WideToUtf8(RefkitTool().wstring()) + " --essai"; }
};

TEST_F(RunToolTest, ExitCodeIsReportedUnsignedAfterTheToolsOutput) {
  Builder builder(MakeTestLayout());
  // RunTool is not told which step it works for; the failure is put on the step marked as running
  // here.
  builder.SetStep(BuildStep::Configure, StepState::Running);
  EXPECT_FALSE(Run(builder, L"say=erreur de l'outil;exit=3221225477"));
  const BuildState s = builder.Snapshot();
  // The code is shown in decimal, and the advice repeats it in hexadecimal: 3221225477 is
  // 0xC0000005.
  const std::string message = "La commande a échoué (code 3221225477). Le journal complet est dans " +
                              PathText(MakeTestLayout().builder_log) +
                              ". Code Windows 0xC0000005 : le programme a planté (accès mémoire invalide).";
  EXPECT_EQ(s.error, message);
  EXPECT_THAT(s.log, ElementsAre(CommandLine(), "erreur de l'outil", "ERREUR : " + message));
  EXPECT_EQ(Step(s, BuildStep::Configure), StepState::Failed);
}

TEST_F(RunToolTest, MissingProgramIsReportedAfterItsCommandLine) {
  Builder builder(MakeTestLayout());
  const fs::path missing = dir_.path() / L"outils" / L"absent.exe";
  EXPECT_FALSE(builder::BuilderAccess::RunTool(builder, {missing.wstring()}, {}, builder::ToolProgress::None));
  const std::string message =
      "Impossible de lancer " + WideToUtf8(missing.wstring()) + " (erreur 2) : CreateProcessW : " + SystemMessage(2);
  // The command line is logged before the launch is tried, so the log shows what was attempted
  // even when nothing could start.
  EXPECT_THAT(builder.Snapshot().log, ElementsAre("> " + WideToUtf8(missing.wstring()), "ERREUR : " + message));
}

TEST_F(RunToolTest, SuccessfulToolLogsEveryLineAndNoError) {
  Builder builder(MakeTestLayout());
  EXPECT_TRUE(Run(builder, L"say=un;say=deux"));
  const BuildState s = builder.Snapshot();
  EXPECT_THAT(s.log, ElementsAre(CommandLine(), "un", "deux"));
  EXPECT_EQ(s.error, "");
  // The file holds the same lines as the snapshot, although no run was finished here to close it.
  EXPECT_THAT(LogFile(), ElementsAre(CommandLine(), "un", "deux"));
}

TEST_F(RunToolTest, CancelWhileAToolRunsLeavesTheStepRunning) {
  Builder builder(MakeTestLayout());
  builder.SetStep(BuildStep::Configure, StepState::Running);
  std::thread worker([&] {
    // A cancelled tool makes RunTool return false without ending the run, so the thread calls
    // Finish itself, as the builder's worker would.
    if (!Run(builder, L"say=démarré;sleep=30000")) builder.Finish(false);
  });
  while (!HasLine(builder, "démarré")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The tool has printed its line by now, so the cancel reaches a process that is truly running
  // and not one about to start.
  builder.cancel_requested = true;
  worker.join();

  const BuildState s = builder.Snapshot();
  EXPECT_TRUE(s.finished);
  EXPECT_TRUE(s.cancelled);
  EXPECT_FALSE(s.succeeded);
  EXPECT_EQ(s.error, "");
  // A cancel is not a failure, so the step keeps the state it had and no error is logged.
  EXPECT_EQ(Step(s, BuildStep::Configure), StepState::Running);
  EXPECT_EQ(s.log.back(), "Construction annulée.");
  EXPECT_THAT(s.log, Not(Contains(StartsWith("ERREUR"))));
}

// The log is kept open while a tool runs, yet a reader sees each line the
// tool printed before it went quiet: what a user reads after a crash or a
// kill is complete up to there.
TEST_F(RunToolTest, LinesOfAToolThatGoesQuietAreOnDiskWhileItRuns) {
  Builder builder(MakeTestLayout());
  std::thread worker([&] { Run(builder, L"say=un;say=deux;sleep=30000"); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::string> log;
  while (std::chrono::steady_clock::now() < deadline && log.size() < 3) {
    // Reads the file and not the snapshot, which would show the lines even if they were still
    // waiting to be written.
    log = LogFile();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Read while the tool still sleeps; cancelling ends it.
  builder.cancel_requested = true;
  // Joined before the check, and the check uses the copy taken while the tool slept, so lines
  // written at the end cannot make it pass.
  worker.join();
  EXPECT_THAT(log, ElementsAre(CommandLine(), "un", "deux"));
}

// Which lines are counters is the parser's business (tool_output_test); here,
// that one reaches the build page.
TEST_F(RunToolTest, LeadingCounterBecomesTheDetailAndFraction) {
  Builder builder(MakeTestLayout());
  // Values that differ from the expected ones, so both are seen to be replaced: 3 of 12 becomes
  // 0.25, and the text after the bracket keeps its space.
  builder.SetDetail("avant", 0.5f);
  ASSERT_TRUE(Run(builder, L"say=[3/12] Building a.obj", builder::ToolProgress::Counters));
  const BuildState s = builder.Snapshot();
  EXPECT_EQ(s.detail, " Building a.obj");
  EXPECT_FLOAT_EQ(s.fraction, 0.25f);
}

TEST_F(RunToolTest, CountersAreIgnoredWithoutProgress) {
  Builder builder(MakeTestLayout());
  builder.SetDetail("Configuration…", -1.0f);
  // Nearly the same line as in the test above, but without Counters it is plain output and must
  // not replace the step's own detail.
  ASSERT_TRUE(Run(builder, L"say=[3/12] Building", builder::ToolProgress::None));
  EXPECT_EQ(builder.Snapshot().detail, "Configuration…");
}

}  // namespace
