// RunProcess with the reference kit's steerable program: what reaches the
// tool, what comes back from it, and how it ends.
#include "platform/process.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "builder/tool_env.h"
#include "config/same_file.h"
#include "config/text.h"
#include "support/processes.h"
#include "support/refkit.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using ::testing::Contains;
using ::testing::Not;

using Clock = std::chrono::steady_clock;

struct ToolRun {
  ProcessResult result;
  std::string output;
  // The output's lines; the steerable program ends each with a line feed.
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

std::wstring LauncherEnvironmentWith(const std::wstring& name, const std::wstring& value) {
  builder::Environment environment = builder::ReadEnvironment();
  environment[name] = value;
  return builder::EnvironmentBlock(environment);
}

// Runs the reference kit's steerable program with `script` (its actions).
ToolRun RunRefkit(const std::wstring& script, std::vector<std::wstring> args = {},
                  const fs::path& working_dir = {}, const std::atomic<bool>* cancel = nullptr) {
  static const std::atomic<bool> never{false};
  args.insert(args.begin(), RefkitTool().wstring());
  ToolRun run;
  run.result = RunProcess(args, working_dir, LauncherEnvironmentWith(L"REFKIT_REFKIT_TOOL", script),
                          [&](std::string_view bytes) { run.output.append(bytes); }, cancel ? *cancel : never);
  return run;
}

// Whatever else the launcher holds open and inheritable (a file another
// thread writes, a library's handle) must not leak into a tool, which could
// keep it open past the launcher's own use of it.
TEST(RunProcess, ToolInheritsOnlyItsOwnOutputAndInput) {
  TempDir dir;
  WriteFile(dir.path() / L"secret.txt", "contenu du lanceur");
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE held = CreateFileW((dir.path() / L"secret.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ToolRun run =
      RunRefkit(L"handle=" + std::to_wstring(reinterpret_cast<uintptr_t>(held)) + L";say=fin");
  CloseHandle(held);

  ASSERT_TRUE(run.result.started) << run.result.error;
  EXPECT_EQ(run.result.exit_code, 0u) << run.output;
  EXPECT_EQ(run.output.find("contenu du lanceur"), std::string::npos) << run.output;
  EXPECT_THAT(run.lines(), ::testing::Contains("fin"));
}

TEST(RunProcess, OutputBytesReachTheCallbackUnconverted) {
  const ToolRun run = RunRefkit(L"hex=ff410de90d0a;say=é");
  EXPECT_TRUE(run.result.started);
  EXPECT_EQ(run.result.exit_code, 0u);
  EXPECT_EQ(run.output, "\xff" "A\r\xe9\r\n" "é\n");
}

TEST(RunProcess, ManyLinesArriveInOrder) {
  const std::vector<std::string> lines = RunRefkit(L"lines=20000").lines();
  ASSERT_EQ(lines.size(), 20000u);
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], "ligne " + std::to_string(i + 1));
}

TEST(RunProcess, ExitCodesReadBackUnsigned) {
  EXPECT_EQ(RunRefkit(L"exit=22").result.exit_code, 22u);
  EXPECT_EQ(RunRefkit(L"exit=3221225477").result.exit_code, 3221225477u);
  EXPECT_EQ(RunRefkit(L"crash").result.exit_code, 0xC0000005u);
}

TEST(RunProcess, MissingProgramIsNotStartedWithErrorTwo) {
  TempDir dir;
  const fs::path missing = dir.path() / L"absent.exe";
  const ProcessResult result = RunProcess({missing.wstring()}, {}, builder::EnvironmentBlock(builder::ReadEnvironment()),
                                          [](std::string_view) {}, std::atomic<bool>{false});
  EXPECT_FALSE(result.started);
  // The system's own words follow.
  EXPECT_EQ(result.error,
            "Impossible de lancer " + WideToUtf8(missing.wstring()) + " (erreur 2) : CreateProcessW : " + SystemMessage(2));
}

TEST(RunProcess, ArgumentsReachTheToolUnchanged) {
  const std::vector<std::wstring> args = {L"C:\\Program Files\\jeu\\", L"", L"a \"b\" c", L"\\\\serveur\\", L"é"};
  const std::vector<std::string> lines = RunRefkit(L"args", args).lines();
  ASSERT_EQ(lines.size(), args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    EXPECT_EQ(lines[i + 1], "arg" + std::to_string(i + 1) + "=" + WideToUtf8(args[i]));
  }
}

TEST(RunProcess, RunsInTheWorkingFolder) {
  TempDir dir;
  const std::vector<std::string> lines = RunRefkit(L"cwd", {}, dir.path()).lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(SameFile(fs::path(Utf8ToWide(lines[0].substr(4))), dir.path())) << lines[0];
}

TEST(RunProcess, ToolSeesExactlyTheGivenEnvironment) {
  builder::Environment environment;
  environment[L"SYSTEMROOT"] = builder::ReadEnvironment()[L"SYSTEMROOT"];
  environment[L"REFKIT_REFKIT_TOOL"] = L"env";
  environment[L"KELB2_ESSAI"] = L"valeur é";
  ToolRun run;
  run.result = RunProcess({RefkitTool().wstring()}, {}, builder::EnvironmentBlock(environment),
                          [&](std::string_view bytes) { run.output.append(bytes); }, std::atomic<bool>{false});
  ASSERT_EQ(run.result.exit_code, 0u);
  EXPECT_THAT(run.lines(), Contains("KELB2_ESSAI=valeur é"));
  EXPECT_THAT(run.lines(), Not(Contains(::testing::StartsWith("TEMP="))));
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
  const bool started = ReadPids(pids, child, grandchild);
  const auto cancelled_at = Clock::now();
  cancel = true;
  runner.join();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelled_at);

  ASSERT_TRUE(started);
  EXPECT_TRUE(run.result.cancelled);
  EXPECT_LT(took.count(), 400);
  EXPECT_TRUE(ProcessGone(child));
  EXPECT_TRUE(ProcessGone(grandchild));
}

// A build of half an hour leaves the PC usable: the tool runs below normal
// priority (and on Windows, what it starts inherits that, inside a job that
// holds it there).
TEST(RunProcess, ToolsRunBelowNormalPriority) {
  EXPECT_THAT(RunRefkit(L"priority").lines(),
              Contains("priority=" + std::to_string(BELOW_NORMAL_PRIORITY_CLASS)));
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
  EXPECT_EQ(run.output, "fini\n");
  EXPECT_LT(took.count(), 5000);
  DWORD child = 0, grandchild = 0;
  ASSERT_TRUE(ReadPids(pids, child, grandchild));
  EXPECT_TRUE(ProcessGone(grandchild));
}

TEST(RunProcess, ToolThatEndsOnItsOwnIsNotCancelled) {
  const ToolRun run = RunRefkit(L"sleep=300;say=fini");
  EXPECT_FALSE(run.result.cancelled);
  EXPECT_EQ(run.result.exit_code, 0u);
  EXPECT_EQ(run.output, "fini\n");
}

// A callback that throws must not end the process nor block the tool on a
// full pipe: the rest of the output is drained and the loss reported.
TEST(RunProcess, CallbackFailureIsReportedAndTheToolStillEnds) {
  int calls = 0;
  const ProcessResult result = RunProcess(
      {RefkitTool().wstring()}, {}, LauncherEnvironmentWith(L"REFKIT_REFKIT_TOOL", L"lines=50000"),
      [&](std::string_view) {
        if (++calls == 3) throw std::runtime_error("plus de place");
      },
      std::atomic<bool>{false});
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(calls, 3);
  EXPECT_THAT(result.error, ::testing::HasSubstr("n'a pas pu être lue : plus de place"));
}

}  // namespace
