// The configuration and compilation steps against the reference kit's
// cmake.exe, which writes a real CMakeCache.txt and "links" the demo game.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder/builder_fixture.h"
#include "support/processes.h"
#include "builder/cmake_cache.h"
#include "config/same_file.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::BuildStep;
using builder::Builder;
using builder::StepState;
using builder_fixture::BuilderTest;
using builder_fixture::CountLines;
using builder_fixture::HasLine;
using builder_fixture::Step;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;

class CompileTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    InstallMsLibraries();
  }
  fs::path CacheFile() const { return MakeTestLayout().objects / L"CMakeCache.txt"; }
  static std::string KitChange(const std::string& compiler) {
    return "Construction précédente faite avec un autre kit (" + compiler +
           ") : les fichiers de compilation sont refaits.";
  }
};

// What CMake received, read back from the cache the reference kit's cmake.exe
// writes from its arguments.
TEST_F(CompileTest, ConfiguresWithTheKitsToolsAndTheDownloadedLibraries) {
  const BuildState s = Build();
  const Layout l = MakeTestLayout();
  ASSERT_TRUE(s.succeeded) << s.error;

  const auto cached = [&](std::string_view name) { return builder::ReadCacheValue(CacheFile(), name); };
  EXPECT_TRUE(builder::SamePathLoose(cached("CMAKE_HOME_DIRECTORY"), PathText(l.build_project)));
  EXPECT_EQ(cached("CMAKE_GENERATOR"), "Ninja");
  EXPECT_EQ(cached("CMAKE_BUILD_TYPE"), "Release");
  EXPECT_TRUE(builder::SamePathLoose(cached("CMAKE_MAKE_PROGRAM"), PathText(l.ninja / L"ninja.exe")));
  EXPECT_TRUE(builder::SamePathLoose(cached("CMAKE_PREFIX_PATH"), PathText(l.sdk)));
  // Every compiler tool is one of the kit's own LLVM programs.
  for (const char* tool : {"CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER", "CMAKE_RC_COMPILER", "CMAKE_AR", "CMAKE_LINKER"}) {
    const fs::path program = Utf8ToWide(cached(tool));
    EXPECT_TRUE(builder::SamePathLoose(PathText(program.parent_path()), PathText(l.llvm / L"bin"))) << tool;
    EXPECT_TRUE(fs::is_regular_file(program)) << tool;
  }
  // The compilers and linkers look for Windows' headers and libraries only in
  // the downloaded folder.
  for (const char* flags : {"CMAKE_C_FLAGS", "CMAKE_CXX_FLAGS", "CMAKE_EXE_LINKER_FLAGS", "CMAKE_SHARED_LINKER_FLAGS",
                            "CMAKE_MODULE_LINKER_FLAGS"}) {
    const std::string value = cached(flags);
    const std::string option = "-Xmicrosoft-windows-sys-root ";
    ASSERT_TRUE(value.starts_with(option)) << flags << ": " << value;
    std::string root = value.substr(option.size(), value.find(" -fuse-ld") - option.size());
    if (root.starts_with('"')) root = root.substr(1, root.size() - 2);
    EXPECT_TRUE(SameFile(Utf8ToWide(root), l.msvc)) << flags << ": " << value;
    EXPECT_EQ(value.ends_with(" -fuse-ld=lld"), std::string_view(flags).ends_with("LINKER_FLAGS")) << flags;
  }

  // Links one at a time, whatever the compile's job count.
  EXPECT_EQ(cached("CMAKE_JOB_POOLS"), "link=1");
  EXPECT_EQ(cached("CMAKE_JOB_POOL_LINK"), "link");

  const std::string build_command = "> " + WideToUtf8((l.cmake / L"bin" / L"cmake.exe").wstring()) + " --build " +
                                    WideToUtf8(l.objects.wstring()) + " --parallel ";
  EXPECT_THAT(s.log, Contains(StartsWith(build_command)));
  EXPECT_EQ(Step(s, BuildStep::Configure), StepState::Done);
  EXPECT_EQ(Step(s, BuildStep::Compile), StepState::Done);
}

// A build folder left by an earlier configuration, and whether it is kept.
struct CacheCase {
  const char* name;
  std::function<std::string(const Layout&)> cache;  // empty: no cache file
  bool kept;
  std::function<std::string(const Layout&)> cached_compiler;  // in the kit-change line
};

class CompileCacheTest : public CompileTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(CompileCacheTest, BuildFolderOfAnotherKitIsEmptied) {
  const Layout l = MakeTestLayout();
  const std::string cache = GetParam().cache(l);
  if (!cache.empty()) WriteFile(CacheFile(), cache);
  const fs::path marker = l.objects / L"CMakeFiles" / L"kelb2.dir" / L"ancien.obj";
  WriteFile(marker, "objet");
  const BuildState s = Build();

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(fs::exists(marker), GetParam().kept);
  EXPECT_EQ(std::count_if(s.log.begin(), s.log.end(),
                          [](const std::string& line) { return line.rfind("Construction précédente", 0) == 0; }),
            GetParam().kept ? 0 : 1);
  if (!GetParam().kept) {
    EXPECT_TRUE(HasLine(s.log, KitChange(GetParam().cached_compiler(l))));
  }
}

std::string CacheOf(const std::string& compiler, const std::string& prefix) {
  std::string text = "# This is the CMakeCache file.\n";
  if (!compiler.empty()) text += "CMAKE_CXX_COMPILER:FILEPATH=" + compiler + "\r\n";
  return text + "CMAKE_PREFIX_PATH:STRING=" + prefix + "\r\n";
}
std::string KitCompiler(const Layout& l) { return PathText(l.llvm / L"bin" / L"clang++.exe"); }
std::string Upper(std::string text) {
  for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}
std::string Native(std::string text) {
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}
const std::string kOtherCompiler = "C:/Ancien kit/tools/llvm/bin/clang++.exe";

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileCacheTest,
    ::testing::Values(
        CacheCase{"NoCache", [](const Layout&) { return std::string(); }, true, nullptr},
        CacheCase{"SameKit", [](const Layout& l) { return CacheOf(KitCompiler(l), PathText(l.sdk)); }, true, nullptr},
        CacheCase{"SameKitSpelledOtherwise",
                  [](const Layout& l) { return CacheOf(Native(Upper(KitCompiler(l))), Native(Upper(PathText(l.sdk)))); },
                  true, nullptr},
        CacheCase{"KitMoved", [](const Layout& l) { return CacheOf(kOtherCompiler, PathText(l.sdk)); }, false,
                  [](const Layout&) { return kOtherCompiler; }},
        CacheCase{"OtherSdk", [](const Layout& l) { return CacheOf(KitCompiler(l), "C:/Ancien kit/sdk"); }, false,
                  KitCompiler},
        CacheCase{"NoCompilerEntry", [](const Layout& l) { return CacheOf("", PathText(l.sdk)); }, false,
                  [](const Layout&) { return std::string(); }}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return info.param.name; });

TEST_F(CompileTest, BuildFolderThatCannotBeEmptiedEndsTheRun) {
  const Layout l = MakeTestLayout();
  WriteFile(CacheFile(), CacheOf(kOtherCompiler, PathText(l.sdk)));
  const fs::path held_file = l.objects / L"bin" / L"kelb2.exe";
  WriteFile(held_file, "MZ");
  HANDLE held = CreateFileW(held_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const BuildState s = Build();
  CloseHandle(held);

  EXPECT_THAT(s.error, StartsWith("Impossible de vider " + PathText(l.objects) + " : "));
  EXPECT_THAT(s.error, ::testing::EndsWith(". Ferme le jeu s'il est ouvert, puis réessaie."));
  EXPECT_THAT(s.steps, ElementsAre(StepState::Done, StepState::Skipped, StepState::Skipped, StepState::Failed,
                                   StepState::Pending, StepState::Pending));
  EXPECT_FALSE(HasLine(s.log, "> " + WideToUtf8((l.cmake / L"bin" / L"cmake.exe").wstring())));
}

TEST_F(CompileTest, ConfigurationThatFoundAnInstalledSdkIsRefused) {
  const std::string head = "CMAKE_MT:FILEPATH=C:/PROGRAM FILES (X86)/Windows Kits/10/bin/10.0.22621.0/x64/";
  const std::string line = head + std::string(250 - head.size(), 'm');
  UseStandInCmake();
  Steer(L"REFKIT_CMAKE", L"cache-line=" + Utf8ToWide(line));
  const BuildState s = Build();

  EXPECT_EQ(s.error,
            "La configuration utilise un Visual Studio ou un SDK Windows installé au lieu des outils du kit. "
            "Envoie construction\\builder.log au mainteneur.");
  EXPECT_TRUE(HasLine(s.log, "Visual Studio ou SDK Windows installé détecté : " + line.substr(0, 200) + "..."));
  EXPECT_EQ(Step(s, BuildStep::Configure), StepState::Failed);
  EXPECT_EQ(Step(s, BuildStep::Compile), StepState::Pending);
}

struct ToolFailureCase {
  const char* name;
  bool stand_in_cmake;  // a sound project cannot make the real one fail to configure
  const wchar_t* variable;
  BuildStep failed;
  const char* code;
};

class CompileToolFailureTest : public CompileTest, public ::testing::WithParamInterface<ToolFailureCase> {};

TEST_P(CompileToolFailureTest, FailingToolEndsTheRunAtItsStep) {
  if (GetParam().stand_in_cmake) UseStandInCmake();
  Steer(GetParam().variable, L"say=erreur de l'outil;exit=7");
  const BuildState s = Build();

  EXPECT_FALSE(s.succeeded);
  EXPECT_FALSE(s.cancelled);
  const std::string expected = std::string("La commande a échoué (code ") + GetParam().code +
                               "). Le journal complet est dans " + PathText(MakeTestLayout().builder_log) + ".";
  if (GetParam().failed == BuildStep::Compile) {
    // Ninja's report follows: the failed target and what the tool printed.
    EXPECT_TRUE(s.error.starts_with(expected + " Échec de ")) << s.error;
    EXPECT_NE(s.error.find("« erreur de l'outil »"), std::string::npos) << s.error;
  } else {
    EXPECT_EQ(s.error, expected);
  }
  EXPECT_EQ(Step(s, GetParam().failed), StepState::Failed);
  EXPECT_EQ(Step(s, BuildStep::Install), StepState::Pending);
  // The fixture's disc is of no tested version: a failed recompilation is
  // blamed on it; any other failure gets the tool's own words. Either way
  // in a last line of advice.
  const bool blamed = GetParam().failed == BuildStep::Compile;
  EXPECT_EQ(s.advice.kind, blamed ? builder::FailureKind::UntestedDisc : builder::FailureKind::Unknown);
  ASSERT_GE(s.log.size(), 2u);
  EXPECT_EQ(s.log[s.log.size() - 2], "ERREUR : " + s.error);
  EXPECT_TRUE(s.log.back().starts_with("CONSEIL : ")) << s.log.back();
  EXPECT_EQ(CountLines(s.log, "ERREUR : " + s.error), 1u);
  EXPECT_TRUE(HasLine(s.log, "erreur de l'outil"));
  EXPECT_FALSE(fs::exists(MakeTestLayout().game / L"kelb2.exe"));
}

// The recompiler failing inside the real Ninja: CMake's own exit code, and
// Ninja's report of the failed step in the log.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompileToolFailureTest,
    ::testing::Values(ToolFailureCase{"Configure", true, L"REFKIT_CMAKE", BuildStep::Configure, "7"},
                      ToolFailureCase{"RecompilerInsideNinja", false, L"REFKIT_KAVRIT", BuildStep::Compile, "1"}),
    [](const ::testing::TestParamInfo<ToolFailureCase>& info) { return info.param.name; });

TEST_F(CompileTest, FailedRecompilationShowsNinjasReport) {
  Steer(L"REFKIT_KAVRIT", L"say=erreur de l'outil;exit=7");
  const BuildState s = Build();
  ASSERT_FALSE(s.succeeded);
  EXPECT_THAT(s.log, Contains(StartsWith("FAILED: ")));
  EXPECT_THAT(s.log, Contains(StartsWith("ninja: build stopped")));
}

TEST_F(CompileTest, CompilationShowsNinjasCountersAsProgress) {
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  const bool seen = WaitFor(builder, [](const BuildState& s) {
    return s.current_step == static_cast<int>(BuildStep::Compile) && s.fraction > 0.0f && s.fraction < 1.0f &&
           s.detail.starts_with(" Building CXX object parts/part_");
  });
  const BuildState s = WaitUntilFinished(builder);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(s.succeeded) << s.error;
  // Ninja's own counter on its link line.
  EXPECT_TRUE(std::any_of(s.log.begin(), s.log.end(), [](const std::string& line) {
    return line.starts_with('[') && line.ends_with("] Linking CXX executable bin/kelb2.exe");
  }));
}

// The job count follows the memory free and the kit's budget per job, and
// the real Ninja never runs more of the compile's commands at once (each
// stand-in compile notes how many run beside it).
TEST_F(CompileTest, NoMoreCompileCommandsRunAtOnceThanTheMemoryAllows) {
  const fs::path version = root_ / L"kit" / L"VERSION.txt";
  WriteFile(version, ReadFile(version) + "MemoryPerJob: 3072\n");
  Steer(L"KELB2_TEST_PROCESSORS", L"8");
  const struct {
    const wchar_t* available_mib;  // the reserve, then room for this many jobs of 3 Go, and a little more
    const char* line;
    const char* most;
  } cases[] = {
      {L"7780", "Compilation : 2 tâches en parallèle (7,5 Go disponibles, 3 Go par tâche)", "2"},
      {L"4700", "Compilation : 1 tâche en parallèle (4,5 Go disponibles, 3 Go par tâche)", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const fs::path running = dir_.path() / (L"en cours " + std::wstring(c.available_mib));
    Steer(L"KELB2_TEST_AVAILABLE_MEMORY", c.available_mib);
    Steer(L"REFKIT_KAVRIT_PART", L"count=" + running.wstring());
    fs::remove_all(MakeTestLayout().objects);
    const BuildState s = Build();
    ASSERT_TRUE(s.succeeded) << s.error;
    EXPECT_TRUE(HasLine(LogFile(), c.line));
    EXPECT_EQ(ReadFile(running / L"most.txt"), c.most);
  }
}

// A compile that runs out of memory starts again once with half the jobs,
// and Ninja goes on from there (here, the stand-in cmake fails its first
// --build only).
TEST_F(CompileTest, AnOutOfMemoryCompileIsRetriedOnceWithHalfTheJobs) {
  UseStandInCmake();
  Steer(L"KELB2_TEST_PROCESSORS", L"8");
  Steer(L"KELB2_TEST_AVAILABLE_MEMORY", L"9828");  // four jobs of 2 Go
  Steer(L"REFKIT_CMAKE_BUILD",
        L"once=" + (dir_.path() / L"premier essai").wstring() + L";say=LLVM ERROR: out of memory;exit=1;else");
  const BuildState s = Build();
  ASSERT_TRUE(s.succeeded) << s.error;
  const std::vector<std::string> log = LogFile();
  const auto builds_with = [&](const char* jobs) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.starts_with("> ") && line.find(" --build ") != std::string::npos &&
             line.ends_with(std::string(" --parallel ") + jobs);
    });
  };
  EXPECT_EQ(builds_with("4"), 1);
  EXPECT_EQ(builds_with("2"), 1);
  EXPECT_TRUE(HasLine(log, "Mémoire insuffisante : reprise avec 2 tâches"));
}

// Failing for memory again after the retry: the advice says what the build
// needs and what to close. Any other failure is not retried.
TEST_F(CompileTest, OutOfMemoryAgainAfterTheRetryIsExplained) {
  UseStandInCmake();
  Steer(L"KELB2_TEST_PROCESSORS", L"8");
  Steer(L"KELB2_TEST_AVAILABLE_MEMORY", L"5700");  // two jobs of 2 Go
  Steer(L"REFKIT_CMAKE_BUILD", L"say=LLVM ERROR: out of memory;exit=1");
  BuildState s = Build();
  ASSERT_FALSE(s.succeeded);
  EXPECT_EQ(CountLines(s.log, "Mémoire insuffisante : reprise avec 1 tâche"), 1u);
  EXPECT_EQ(s.advice.kind, builder::FailureKind::OutOfMemory);
  EXPECT_EQ(s.advice.happened, "La compilation a manqué de mémoire, même avec une seule tâche à la fois.");
  EXPECT_THAT(s.advice.to_do, StartsWith("Elle demande environ 3,5 Go de mémoire libre : ferme les autres programmes"));

  Steer(L"REFKIT_CMAKE_BUILD", L"say=part_4.cpp:12:3: error: use of undeclared identifier 'x';exit=1");
  s = Build();
  ASSERT_FALSE(s.succeeded);
  EXPECT_EQ(CountLines(s.log, "Mémoire insuffisante : reprise avec 1 tâche"), 0u);
  EXPECT_NE(s.advice.kind, builder::FailureKind::OutOfMemory);
}

// A stop during the retry is a stop: not retried, not advised.
TEST_F(CompileTest, AStopDuringTheRetryEndsTheRun) {
  UseStandInCmake();
  Steer(L"KELB2_TEST_PROCESSORS", L"8");
  Steer(L"KELB2_TEST_AVAILABLE_MEMORY", L"9828");
  Steer(L"REFKIT_CMAKE_BUILD", L"once=" + (dir_.path() / L"premier essai").wstring() +
                                   L";say=LLVM ERROR: out of memory;exit=1;else;sleep=30000");
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  ASSERT_TRUE(WaitFor(builder, [](const BuildState& s) { return s.detail == "Mémoire insuffisante : reprise avec 2 tâches"; }));
  builder.cancel_requested = true;
  const BuildState s = WaitUntilFinished(builder);
  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(s.advice.kind, builder::FailureKind::Unknown);
  const std::vector<std::string> log = LogFile();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find(" --build ") != std::string::npos; }),
            2);
}

// A first build with the real CMake and Ninja from folders whose names hold
// spaces, accents and an em dash, by a launcher started from a Visual Studio
// prompt; then the same build again, with nothing changed.
TEST_F(CompileTest, FirstBuildFromAwkwardFoldersThenARebuildWithNothingToDo) {
  root_ = dir_.path() / L"Lanceur été — Kelb 2";
  CopyRefkit(root_);
  settings_.game_dir = dir_.path() / L"Jeux vidéo — Kelb 2";
  settings_.cache_dir = dir_.path() / L"Cache été";
  Steer(L"VCINSTALLDIR", L"C:\\VS\\VC\\");
  Steer(L"VSINSTALLDIR", L"C:\\VS\\");
  Steer(L"WindowsSdkDir", L"C:\\Kits\\10\\");
  Steer(L"INCLUDE", L"C:\\VS\\include");
  Steer(L"CMAKE_GENERATOR", L"Visual Studio 17 2022");
  const Layout l = MakeTestLayout();
  Builder builder(l);
  builder.Start(check_, settings_);
  const bool counted = WaitFor(builder, [](const BuildState& s) {
    return s.current_step == static_cast<int>(BuildStep::Compile) && s.fraction > 0.0f && s.fraction < 1.0f;
  });
  BuildState s = WaitUntilFinished(builder);
  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_TRUE(counted);
  for (const wchar_t* file : {L"kelb2.exe", L"kelb2_engine.dll", L"gamecontrollerdb.txt"}) {
    EXPECT_TRUE(fs::exists(l.game / file)) << WideToUtf8(file);
  }

  // CMake keeps its cache, Ninja has nothing to do, the game is installed again.
  fs::remove(l.game / L"kelb2.exe");
  builder.Start(check_, settings_);
  s = WaitUntilFinished(builder);
  ASSERT_TRUE(s.succeeded) << s.error;
  EXPECT_TRUE(HasLine(s.log, "ninja: no work to do."));
  EXPECT_THAT(s.log, ::testing::Not(Contains(StartsWith("Construction précédente faite avec un autre kit"))));
  EXPECT_TRUE(fs::exists(l.game / L"kelb2.exe"));
}

// Cancelled while Ninja runs the recompiler, which has a child of its own:
// CMake, Ninja, the recompiler and its child all end, the step stays where it
// was, and the next build goes through (no lock or half-written state left).
TEST_F(CompileTest, CancelDuringCompilationEndsEveryProcessAndTheNextBuildWorks) {
  const fs::path pids = dir_.path() / L"pids.txt";
  Steer(L"REFKIT_KAVRIT", L"pidfile=" + pids.wstring() + L";grandchild=60000;sleep=60000");
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  DWORD recompiler = 0;
  DWORD grandchild = 0;
  ASSERT_TRUE(ReadPids(pids, recompiler, grandchild));
  ASSERT_FALSE(ProcessesBelow(root_ / L"kit").empty());
  const auto cancelled_at = std::chrono::steady_clock::now();
  builder.cancel_requested = true;
  const BuildState s = WaitUntilFinished(builder);
  const auto took = std::chrono::steady_clock::now() - cancelled_at;

  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(ProcessGone(recompiler));
  EXPECT_TRUE(ProcessGone(grandchild));
  EXPECT_THAT(ProcessesBelow(root_ / L"kit"), ::testing::IsEmpty());
  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(Step(s, BuildStep::Compile), StepState::Running);
  EXPECT_EQ(Step(s, BuildStep::Install), StepState::Pending);
  EXPECT_THAT(s.log, ::testing::Not(Contains(StartsWith("ERREUR"))));
  EXPECT_EQ(s.log.back(), "Construction annulée.");

  Steer(L"REFKIT_KAVRIT", L"");
  const BuildState again = Build();
  EXPECT_TRUE(again.succeeded) << again.error;
  EXPECT_TRUE(fs::exists(MakeTestLayout().game / L"kelb2.exe"));
}

}  // namespace
