// How fast a chatty tool's output reaches the build log: 200 000 lines
// through Builder::RunTool (log file opened per line, 2000-line tail) against
// the same tool's output through the same pipe into a sink that drops it,
// measured in the same run. Also checks that the log kept every line, in order.
// Then what running tools below normal priority costs a build on an idle
// machine: a tool that keeps a core busy, run by RunProcess (below normal,
// in its job) against the same tool started plainly at normal priority.
//
//   run_tool_bench REFKIT_TOOL WORK_FOLDER

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "builder/builder.h"
#include "builder/tool_env.h"
#include "builder/tool_output.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace builder {
struct BuilderAccess {
  static bool RunTool(Builder& b, const std::vector<std::wstring>& args) {
    return b.RunTool(args, {}, ToolProgress::Counters);
  }
};
}  // namespace builder

namespace {

constexpr int kLines = 200000;
constexpr int kRuns = 3;

double Best(const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Every line of the log after the command line must be "ligne i", in order.
bool LogIsComplete(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line.rfind("> ", 0) != 0) return false;
  for (int i = 1; i <= kLines; ++i) {
    if (!std::getline(in, line) || line != "ligne " + std::to_string(i)) return false;
  }
  return !std::getline(in, line);
}

// The tool started plainly, at normal priority, and waited for.
void RunAtNormalPriority(const fs::path& tool) {
  std::wstring command = L"\"" + tool.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    return;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// The cost of below-normal priority on a busy tool, as a ratio of wall times.
void ComparePriorities(const fs::path& tool) {
  SetEnvironmentVariableW(L"REFKIT_REFKIT_TOOL", L"work=3000");
  const std::atomic<bool> never{false};
  const double below = Best([&] {
    RunProcess({tool.wstring()}, {}, builder::EnvironmentBlock(builder::ReadEnvironment()), [](std::string_view) {},
               never);
  });
  const double normal = Best([&] { RunAtNormalPriority(tool); });
  std::printf("Busy tool through RunProcess (below normal):     %.3f s\n", below);
  std::printf("Same tool at normal priority:                    %.3f s\n", normal);
  std::printf("ratio below normal / normal = %.3f (wall time; target at most 1.03)\n", below / normal);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: run_tool_bench REFKIT_TOOL WORK_FOLDER\n");
    return 2;
  }
  const fs::path tool = argv[1];
  const fs::path work = argv[2];
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work / L"construction");

  const std::wstring script = L"lines=" + std::to_wstring(kLines);
  SetEnvironmentVariableW(L"REFKIT_REFKIT_TOOL", script.c_str());
  const std::vector<std::wstring> args = {tool.wstring()};

  // The null sink: same tool, same environment, same pipe and line
  // splitting, lines dropped.
  long long sink_lines = 0;
  const double sink = Best([&] {
    sink_lines = 0;
    const std::atomic<bool> never{false};
    const builder::LineCallback count = [&](std::string_view) { ++sink_lines; };
    builder::LineSplitter splitter;
    RunProcess(
        args, {}, builder::EnvironmentBlock(builder::ReadEnvironment()),
        [&](std::string_view bytes) { builder::SplitLines(splitter, bytes, count); }, never);
    builder::FlushLines(splitter, count);
  });
  if (sink_lines != kLines) {
    std::fprintf(stderr, "run_tool_bench: the sink saw %lld lines\n", sink_lines);
    return 1;
  }

  Layout layout;
  layout.construction = work / L"construction";
  layout.builder_log = layout.construction / L"builder.log";
  bool complete = true;
  size_t tail = 0;
  double logged = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    fs::remove(layout.builder_log, ec);
    builder::Builder b(layout);
    const auto start = std::chrono::steady_clock::now();
    const bool ran = builder::BuilderAccess::RunTool(b, args);
    logged = std::min(logged, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    tail = b.Snapshot().log.size();
    complete = complete && ran && LogIsComplete(layout.builder_log);
  }

  const double sink_rate = kLines / sink;
  const double logged_rate = kLines / logged;
  std::printf("RunTool, %d lines into builder.log and the tail: %.3f s (%.0f lines/s)\n", kLines, logged, logged_rate);
  std::printf("Same tool through the pipe into a null sink:     %.3f s (%.0f lines/s)\n", sink, sink_rate);
  std::printf("Log complete and in order: %s; tail kept %zu lines\n", complete ? "yes" : "NO", tail);
  std::printf("ratio RunTool / null sink = %.2f (lines per second)\n", logged_rate / sink_rate);
  ComparePriorities(tool);
  return complete ? 0 : 1;
}
