// Steps Configure and Compile: the kit's CMake generates the build files of
// the working copy with the kit's Ninja and LLVM tools, pointed at the
// downloaded Microsoft libraries, then builds kelb2.exe.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "builder/builder.h"
#include "builder/cmake_cache.h"
#include "builder/jobs.h"
#include "builder/tool_env.h"
#include "platform/file_tree.h"
#include "platform/machine.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

// The compiler flags travel as one CMake cache string that CMake splits at
// spaces: a system root with a space (no short name on that volume) must be
// quoted to stay one word.
std::wstring SystemRootText(const fs::path& msvc) {
  std::wstring text = ShortPath(msvc).generic_wstring();
  if (text.find(L' ') != std::wstring::npos) text = L"\"" + text + L"\"";
  return text;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool UnderWine() {
  static const bool wine = !WineVersion().empty();
  return wine;
}

std::string JobsText(int jobs) { return std::to_string(jobs) + (jobs > 1 ? " tâches" : " tâche"); }

}  // namespace

StepOutcome Builder::ConfigureProject(RunInput&) {
  SetDetail("Configuration…", -1.0f);

  const fs::path llvm_bin = layout.llvm / L"bin";
  const fs::path compiler = llvm_bin / L"clang++.exe";
  const std::wstring compile_flags = L"-Xmicrosoft-windows-sys-root " + SystemRootText(layout.msvc);
  const std::wstring link_flags = compile_flags + L" -fuse-ld=lld";
  const fs::path cache_file = layout.objects / L"CMakeCache.txt";

  // Build files made by another kit (moved, or replaced by a newer one) name
  // that kit's tools; CMake would keep using them.
  std::error_code ec;
  if (fs::exists(cache_file, ec)) {
    const std::string cached_compiler = ReadCacheValue(cache_file, "CMAKE_CXX_COMPILER");
    const bool same_kit =
        SamePathLoose(cached_compiler, PathText(compiler)) &&
        SamePathLoose(ReadCacheValue(cache_file, "CMAKE_PREFIX_PATH"), PathText(layout.sdk));
    if (!same_kit) {
      Log("Construction précédente faite avec un autre kit (" + cached_compiler +
          ") : les fichiers de compilation sont refaits.");
      if (!RemoveTree(layout.objects, ec)) {
        Fail("Impossible de vider " + PathText(layout.objects) + " : " + ErrorText(ec) +
             ". Ferme le jeu s'il est ouvert, puis réessaie.");
        return StepOutcome::Failed;
      }
    }
  }

  const auto generic = [](const fs::path& path) { return path.generic_wstring(); };
  const std::vector<std::wstring> args = {
      (layout.cmake / L"bin" / L"cmake.exe").wstring(),
      L"-S",
      layout.build_project.wstring(),
      L"-B",
      layout.objects.wstring(),
      L"-G",
      L"Ninja",
      L"-DCMAKE_BUILD_TYPE=Release",
      L"-DCMAKE_TRY_COMPILE_CONFIGURATION=Release",
      L"-DCMAKE_MAKE_PROGRAM=" + generic(layout.ninja / L"ninja.exe"),
      L"-DCMAKE_C_COMPILER=" + generic(llvm_bin / L"clang.exe"),
      L"-DCMAKE_CXX_COMPILER=" + generic(compiler),
      L"-DCMAKE_RC_COMPILER=" + generic(llvm_bin / L"llvm-rc.exe"),
      L"-DCMAKE_AR=" + generic(llvm_bin / L"llvm-ar.exe"),
      L"-DCMAKE_LINKER=" + generic(llvm_bin / L"lld-link.exe"),
      L"-DCMAKE_C_FLAGS=" + compile_flags,
      L"-DCMAKE_CXX_FLAGS=" + compile_flags,
      L"-DCMAKE_EXE_LINKER_FLAGS=" + link_flags,
      L"-DCMAKE_SHARED_LINKER_FLAGS=" + link_flags,
      L"-DCMAKE_MODULE_LINKER_FLAGS=" + link_flags,
      L"-DCMAKE_PREFIX_PATH=" + generic(layout.sdk),
      // Links take the most memory of all: one at a time, whatever the
      // compile's job count (a pool of Ninja's that CMake gives link steps).
      L"-DCMAKE_JOB_POOLS=link=1",
      L"-DCMAKE_JOB_POOL_LINK=link",
  };
  if (!RunTool(args, layout.build_project, ToolProgress::None)) return StepOutcome::Failed;

  // Checked after every configuration, a reused cache included: the kit's
  // tools must not have been swapped for a Visual Studio or SDK found on the
  // machine.
  std::string line;
  if (FindInstalledToolchain(cache_file, line)) {
    Log("Visual Studio ou SDK Windows installé détecté : " + line);
    Fail("La configuration utilise un Visual Studio ou un SDK Windows installé au lieu des outils du kit. "
         "Envoie construction\\builder.log au mainteneur.");
    return StepOutcome::Failed;
  }
  return StepOutcome::Done;
}

// As many jobs as the memory free now allows; a compile that runs out of
// memory all the same starts again once with half of them (Ninja goes on
// where it stopped: nothing compiled is compiled again). A stop is never
// taken for a failure to mend.
StepOutcome Builder::CompileProject(RunInput&) {
  SetDetail("Recompilation du code du jeu…", -1.0f);

  const MachineForJobs machine = ReadMachineForJobs();
  memory_per_job_mib = MemoryPerJobMiB(ReadText(layout.kit / L"VERSION.txt"));
  compile_jobs = CompileJobs(machine.available_bytes, machine.processors, memory_per_job_mib);
  compile_out_of_memory = false;
  Log(CompileJobsLine(compile_jobs, machine.available_bytes, memory_per_job_mib));
  bool retried = false;
  while (!RunCompile(compile_jobs)) {
    compile_out_of_memory = !cancel_requested && failure_facts.started &&
                            RanOutOfMemory(failure_facts.output, failure_facts.exit_code, UnderWine());
    if (!compile_out_of_memory || retried || compile_jobs == 1) return StepOutcome::Failed;
    retried = true;
    compile_jobs = std::max(1, compile_jobs / 2);
    const std::string again = "Mémoire insuffisante : reprise avec " + JobsText(compile_jobs);
    Log(again);
    ForgetError();
    SetStep(BuildStep::Compile, StepState::Running);
    SetDetail(again, -1.0f);
  }
  return StepOutcome::Done;
}

bool Builder::RunCompile(int jobs) {
  const std::vector<std::wstring> args = {
      (layout.cmake / L"bin" / L"cmake.exe").wstring(),
      L"--build",
      layout.objects.wstring(),
      L"--parallel",
      std::to_wstring(jobs),
  };
  return RunTool(args, layout.build_project, ToolProgress::Counters);
}

}  // namespace builder
