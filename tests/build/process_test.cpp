/*
 * Starts real child processes through builder::RunProcess and checks how their output is cut into
 * lines, how exit codes, arguments, folder and environment pass through, and how a run ends. Most
 * tests go through RunRefkit, which hands a script to the reference tool in an environment
 * variable and keeps the callback's lines beside the result. Tests that need another program, a
 * bare environment or a throwing callback call RunProcess directly. Where a grandchild matters,
 * the tool writes the pids to a file; ReadPids polls it and ProcessGone then asks the system about
 * them.
 */
#include "build/process_win32.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "build/refkit.h"
#include "build/same_file.h"
#include "build/tool_env.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using builder::ProcessResult;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

using Clock = std::chrono::steady_clock;

struct ToolRun {
  ProcessResult result;
  std::vector<std::string> lines;
};

// Runs the reference kit's steerable program with `script` (its actions).
ToolRun RunRefkit(const std::wstring& script, std::vector<std::wstring> args = {},
                  const fs::path& working_dir = {}, const std::atomic<bool>* cancel = nullptr) {
  // Used when the caller passes no flag. Being an lvalue of the same type as *cancel, it lets the
  // conditional below yield a reference to the caller's own flag, so a change made during the run
  // is seen.
  static const std::atomic<bool> never{false};
  // The script goes into a private copy of the environment, so this process's own variables stay
  // as they are and need no restoring.
  builder::Environment environment = builder::ReadEnvironment();
  environment[L"REFKIT_REFKIT_TOOL"] = script;
  args.insert(args.begin(), RefkitTool().wstring());
  ToolRun run;
  run.result = builder::RunProcess(args, working_dir, environment,
                                   [&](std::string_view line) { run.lines.emplace_back(line); },
                                   cancel ? *cancel : never);
  return run;
}

// An id that cannot be opened counts as gone. One that opens may still belong to an ended process,
// kept by somebody's handle, so the handle's signalled state decides; the zero timeout makes this
// a probe and not a wait.
bool ProcessGone(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;
  const bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
}

// "<child pid> <grandchild pid>", written by the tool once the grandchild runs.
bool ReadPids(const fs::path& file, DWORD& child, DWORD& grandchild) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    // A fresh stream on each pass, because one that failed on a missing number would stay failed.
    // Both numbers must be read before the pids are used.
    std::istringstream text(ReadFile(file));
    if (text >> child >> grandchild) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(RunProcess, CrLfAndAFinalUnterminatedLineGiveTwoLines) {
  // Each CR LF pair ends one line, the empty line between the pairs is dropped, and the rest
  // without a line end is delivered when the output closes.
  const ToolRun run = RunRefkit(L"hex=6d6f740d0a0d0a7365636f6e64");  // "mot\r\n\r\nsecond"
  EXPECT_TRUE(run.result.started);
  EXPECT_EQ(run.result.exit_code, 0u);
  EXPECT_THAT(run.lines, ElementsAre("mot", "second"));
}

TEST(RunProcess, LoneCarriageReturnsGiveOneLinePerState) {
  const ToolRun run = RunRefkit(L"rewrite=3;say=fin");
  EXPECT_THAT(run.lines, ElementsAre("etat 1", "etat 2", "etat 3", "fin"));
}

TEST(RunProcess, OutputBytesReachTheCallbackUnconverted) {
  const ToolRun run = RunRefkit(L"hex=ff41e90a;say=é");
  // The literal is split after \xff because a hex escape swallows all hex digits that follow, and
  // A is one. Neither ff nor e9 is valid UTF-8 here, so a conversion would alter them.
  EXPECT_THAT(run.lines, ElementsAre("\xff" "A\xe9", "é"));
}

TEST(RunProcess, ManyLinesArriveInOrder) {
  const ToolRun run = RunRefkit(L"lines=20000");
  ASSERT_EQ(run.lines.size(), 20000u);
  for (size_t i = 0; i < run.lines.size(); ++i) ASSERT_EQ(run.lines[i], "ligne " + std::to_string(i + 1));
}

TEST(RunProcess, ExitCodesReadBackUnsigned) {
  EXPECT_EQ(RunRefkit(L"exit=22").result.exit_code, 22u);
  // 3221225477 is 0xC0000005, which would read as negative in a signed 32-bit integer. The next
  // line gets the same code from the crash action instead of a requested exit.
  EXPECT_EQ(RunRefkit(L"exit=3221225477").result.exit_code, 3221225477u);
  EXPECT_EQ(RunRefkit(L"crash").result.exit_code, 0xC0000005u);
}

TEST(RunProcess, MissingProgramIsNotStartedWithErrorTwo) {
  TempDir dir;
  const fs::path missing = dir.path() / L"absent.exe";
  const ProcessResult result = builder::RunProcess({missing.wstring()}, {}, builder::ReadEnvironment(),
                                                   [](std::string_view) {}, std::atomic<bool>{false});
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.error, "Impossible de lancer " + WideToUtf8(missing.wstring()) + " (erreur 2)");
}

TEST(RunProcess, ArgumentsReachTheToolUnchanged) {
  const std::vector<std::wstring> args = {L"C:\\Program Files\\jeu\\", L"", L"a \"b\" c", L"\\\\serveur\\", L"é"};
  const ToolRun run = RunRefkit(L"args", args);
  // The tool's first line is not compared; args[i] is on line i + 1. The empty args[1], for
  // instance, must give "arg2=" on lines[2], which shows that it was not lost on the way.
  ASSERT_EQ(run.lines.size(), args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    EXPECT_EQ(run.lines[i + 1], "arg" + std::to_string(i + 1) + "=" + WideToUtf8(args[i]));
  }
}

TEST(RunProcess, RunsInTheWorkingFolder) {
  TempDir dir;
  const ToolRun run = RunRefkit(L"cwd", {}, dir.path());
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_TRUE(SameFile(fs::path(Utf8ToWide(run.lines[0].substr(4))), dir.path())) << run.lines[0];
}

TEST(RunProcess, ToolSeesExactlyTheGivenEnvironment) {
  builder::Environment environment;
  environment[L"SYSTEMROOT"] = builder::ReadEnvironment()[L"SYSTEMROOT"];
  environment[L"REFKIT_REFKIT_TOOL"] = L"env";
  environment[L"KELB2_ESSAI"] = L"valeur é";
  std::vector<std::string> lines;
  const ProcessResult result =
      builder::RunProcess({RefkitTool().wstring()}, {}, environment,
                          [&](std::string_view line) { lines.emplace_back(line); }, std::atomic<bool>{false});
  ASSERT_EQ(result.exit_code, 0u);
  EXPECT_THAT(lines, Contains("KELB2_ESSAI=valeur é"));
  // TEMP is normally set in the real environment, so its absence shows that nothing was inherited
  // beyond the map given.
  EXPECT_THAT(lines, Not(Contains(::testing::StartsWith("TEMP="))));
}

// A tool that starts a child of its own and is cancelled: both end at once,
// not when the grandchild would have finished.
TEST(RunProcess, CancellingEndsTheToolAndItsChildren) {
  TempDir dir;
  const fs::path pids = dir.path() / L"pids.txt";
  std::atomic<bool> cancel{false};
  ToolRun run;
  std::thread runner([&] {
    run = RunRefkit(L"pidfile=" + pids.wstring() + L";grandchild=30000;sleep=30000", {}, {}, &cancel);
  });
  DWORD child = 0, grandchild = 0;
  // Waiting for the pids means the grandchild exists before the cancel. The outcome is only kept
  // here: an assertion that returned before the join would destroy a joinable thread, which ends
  // the whole test program.
  const bool started = ReadPids(pids, child, grandchild);
  const auto cancelled_at = Clock::now();
  cancel = true;
  runner.join();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelled_at);

  ASSERT_TRUE(started);
  EXPECT_TRUE(run.result.cancelled);
  // Far below the 30 seconds that both the tool and its grandchild would otherwise sleep.
  EXPECT_LT(took.count(), 400);
  EXPECT_TRUE(ProcessGone(child));
  EXPECT_TRUE(ProcessGone(grandchild));
}

// The grandchild holds the pipe open, yet the run ends with the tool.
TEST(RunProcess, BackgroundProcessLeftByTheToolDoesNotKeepItWaiting) {
  TempDir dir;
  const fs::path pids = dir.path() / L"pids.txt";
  const auto start = Clock::now();
  const ToolRun run = RunRefkit(L"pidfile=" + pids.wstring() + L";grandchild=30000;say=fini");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);

  EXPECT_EQ(run.result.exit_code, 0u);
  EXPECT_FALSE(run.result.cancelled);
  EXPECT_THAT(run.lines, ElementsAre("fini"));
  EXPECT_LT(took.count(), 5000);
  DWORD child = 0, grandchild = 0;
  ASSERT_TRUE(ReadPids(pids, child, grandchild));
  // Its 30 second sleep is not over yet, so it was ended along with the run.
  EXPECT_TRUE(ProcessGone(grandchild));
}

TEST(RunProcess, ToolThatEndsOnItsOwnIsNotCancelled) {
  const ToolRun run = RunRefkit(L"sleep=300;say=fini");
  EXPECT_FALSE(run.result.cancelled);
  EXPECT_EQ(run.result.exit_code, 0u);
  EXPECT_THAT(run.lines, ElementsAre("fini"));
}

// A callback that throws must not end the process nor block the tool on a
// full pipe: the rest of the output is drained and the loss reported.
TEST(RunProcess, CallbackFailureIsReportedAndTheToolStillEnds) {
  builder::Environment environment = builder::ReadEnvironment();
  environment[L"REFKIT_REFKIT_TOOL"] = L"lines=50000";
  int calls = 0;
  const ProcessResult result = builder::RunProcess(
      {RefkitTool().wstring()}, {}, environment,
      [&](std::string_view) {
        if (++calls == 3) throw std::runtime_error("plus de place");
      },
      std::atomic<bool>{false});
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0u);
  // The callback is not called again after it threw, though thousands of lines were still to come.
  EXPECT_EQ(calls, 3);
  EXPECT_THAT(result.error, ::testing::HasSubstr("n'a pas pu être lue : plus de place"));
}

}  // namespace
