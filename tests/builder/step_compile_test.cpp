// The configuration and compilation steps against the reference kit's
// cmake.exe, which writes a real CMakeCache.txt and "links" the demo game.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder/builder_fixture.h"
#include "builder/cmake_cache.h"
#include "config/same_file.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::BuildStep;
using builder::Builder;
using builder::StepState;
using builder_fixture::BuilderTest;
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
  fs::path CacheFile() const { return MakeTestLayout().objets / L"CMakeCache.txt"; }
  static std::string KitChange(const std::string& compiler) {
    return "Construction précédente faite avec un autre kit (" + compiler +
           ") : les fichiers de compilation sont refaits.";
  }
};

// What CMake received, read back from the cache the reference kit's cmake.exe
// writes from its arguments.
TEST_F(CompileTest, ConfiguresWithTheKitsToolsAndTheDownloadedLibraries) {
  Steer(L"REFKIT_CMAKE", L"cwd");
  const BuildState s = Build();
  const Layout l = MakeTestLayout();
  ASSERT_TRUE(s.succeeded) << s.error;

  const auto cached = [&](std::string_view name) { return builder::ReadCacheValue(CacheFile(), name); };
  EXPECT_TRUE(HasLine(s.log, "cwd=" + WideToUtf8(l.build_project.wstring())));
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

  const std::string build_command = "> " + WideToUtf8((l.cmake / L"bin" / L"cmake.exe").wstring()) + " --build " +
                                    WideToUtf8(l.objets.wstring());
  EXPECT_TRUE(HasLine(s.log, build_command));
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
  const fs::path marker = l.objets / L"CMakeFiles" / L"kelb2.dir" / L"ancien.obj";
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
  const fs::path held_file = l.objets / L"bin" / L"kelb2.exe";
  WriteFile(held_file, "MZ");
  HANDLE held = CreateFileW(held_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const BuildState s = Build();
  CloseHandle(held);

  EXPECT_THAT(s.error, StartsWith("Impossible de vider " + PathText(l.objets) + " : "));
  EXPECT_THAT(s.error, ::testing::EndsWith(". Ferme le jeu s'il est ouvert, puis réessaie."));
  EXPECT_THAT(s.steps, ElementsAre(StepState::Done, StepState::Skipped, StepState::Skipped, StepState::Failed,
                                   StepState::Pending, StepState::Pending));
  EXPECT_FALSE(HasLine(s.log, "> " + WideToUtf8((l.cmake / L"bin" / L"cmake.exe").wstring())));
}

TEST_F(CompileTest, ConfigurationThatFoundAnInstalledSdkIsRefused) {
  const std::string head = "CMAKE_MT:FILEPATH=C:/PROGRAM FILES (X86)/Windows Kits/10/bin/10.0.22621.0/x64/";
  const std::string line = head + std::string(250 - head.size(), 'm');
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
  const wchar_t* variable;
  BuildStep failed;
  const char* code;
};

class CompileToolFailureTest : public CompileTest, public ::testing::WithParamInterface<ToolFailureCase> {};

TEST_P(CompileToolFailureTest, FailingToolEndsTheRunAtItsStep) {
  Steer(GetParam().variable, std::wstring(L"say=erreur de l'outil;exit=") + Utf8ToWide(GetParam().code));
  const BuildState s = Build();

  EXPECT_FALSE(s.succeeded);
  EXPECT_FALSE(s.cancelled);
  EXPECT_EQ(s.error, std::string("La commande a échoué (code ") + GetParam().code +
                         "). Le journal complet est dans " + PathText(MakeTestLayout().builder_log) + ".");
  EXPECT_EQ(Step(s, GetParam().failed), StepState::Failed);
  EXPECT_EQ(Step(s, BuildStep::Install), StepState::Pending);
  EXPECT_EQ(s.log.back(), "ERREUR : " + s.error);
  EXPECT_FALSE(fs::exists(MakeTestLayout().game / L"kelb2.exe"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompileToolFailureTest,
                         ::testing::Values(ToolFailureCase{"Configure", L"REFKIT_CMAKE", BuildStep::Configure, "1"},
                                           ToolFailureCase{"Compile", L"REFKIT_CMAKE_BUILD", BuildStep::Compile, "2"}),
                         [](const ::testing::TestParamInfo<ToolFailureCase>& info) { return info.param.name; });

TEST_F(CompileTest, CompilationShowsTheCompilersCountersAsProgress) {
  Steer(L"REFKIT_CMAKE_BUILD", L"say=[5/20] Building CXX object part_5.cpp.obj;sleep=1500");
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  const bool seen = WaitFor(builder, [](const BuildState& s) {
    return s.current_step == static_cast<int>(BuildStep::Compile) && s.fraction == 0.25f &&
           s.detail == " Building CXX object part_5.cpp.obj";
  });
  const BuildState s = WaitUntilFinished(builder);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(s.succeeded) << s.error;
}

TEST_F(CompileTest, CancelDuringCompilationLeavesTheStepRunning) {
  Steer(L"REFKIT_CMAKE_BUILD", L"say=compilation en cours;sleep=30000");
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  ASSERT_TRUE(WaitFor(builder, [](const BuildState& s) { return HasLine(s.log, "compilation en cours"); }));
  builder.cancel_requested = true;
  const BuildState s = WaitUntilFinished(builder);

  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(Step(s, BuildStep::Compile), StepState::Running);
  EXPECT_EQ(Step(s, BuildStep::Install), StepState::Pending);
  EXPECT_THAT(s.log, ::testing::Not(Contains(StartsWith("ERREUR"))));
  EXPECT_EQ(s.log.back(), "Construction annulée.");
}

}  // namespace
