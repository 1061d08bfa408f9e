// The compile's job count from the memory free and the kit's budget, and
// what tells a compile that ran out of memory from one that failed.

#include "builder/jobs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The 64-bit literal matters: 64 * kGiB is 2^36, which would not fit in 32 bits.
constexpr std::uint64_t kGiB = 1ull << 30;

// Units differ between the two memory figures: the available memory is in bytes, the budget per
// job in MiB. An empty optional means the memory could not be read, which is not the same as zero
// bytes free.
struct JobsCase {
  // Becomes the suffix of the generated test's name, so it must be unique in its list and made of
  // letters and digits only.
  const char* name;
  std::optional<std::uint64_t> available;
  unsigned processors;
  std::uint64_t budget_mib;
  int expected;
};

class CompileJobsTest : public ::testing::TestWithParam<JobsCase> {};

TEST_P(CompileJobsTest, FollowsMemoryAndProcessors) {
  const JobsCase& c = GetParam();
  EXPECT_EQ(builder::CompileJobs(c.available, c.processors, c.budget_mib), c.expected);
}

// The count is the free memory less a 1.5 GiB reserve, divided by the budget and rounded down,
// then held between 1 and the processor count. With 3072 MiB, (11 - 1.5) / 3 = 3.17 gives 3; on
// the desktop (64 - 1.5) / 2 = 31 is cut to 8; with 2 GiB free, 0.5 / 2 = 0 is raised to 1. A zero
// budget must not divide by zero: taken as 1 MiB, the remaining 1.5 GiB would allow 1536 jobs, cut
// to 4.
INSTANTIATE_TEST_SUITE_P(
    Machines, CompileJobsTest,
    ::testing::Values(
        // A handheld in Game Mode: 11 GiB free, 8 threads: (11 - 1.5) / 2 = 4.
        JobsCase{"DeckInGameMode", 11 * kGiB, 8, 2048, 4},
        JobsCase{"DeckWithTheKitsBudget", 11 * kGiB, 8, 3072, 3},
        // A desktop: memory to spare, the processors decide.
        JobsCase{"DesktopWithMemoryToSpare", 64 * kGiB, 8, 2048, 8},
        // A small machine: never fewer than one, even below the reserve.
        JobsCase{"TwoGibibytesSixteenThreads", 2 * kGiB, 16, 2048, 1},
        JobsCase{"LessThanTheReserve", kGiB, 4, 2048, 1},
        // Unreadable memory: the processors, never more than Ninja's own count.
        JobsCase{"MemoryUnreadable", std::nullopt, 6, 2048, 6},
        JobsCase{"NothingKnown", std::nullopt, 0, 2048, 1},
        JobsCase{"HugeBudget", 64 * kGiB, 8, builder::kLargestMemoryPerJobMiB, 1},
        JobsCase{"ZeroBudgetCountsAsOne", 3 * kGiB, 4, 0, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Pairs the text of a kit's version file with the budget, in MiB, that must be read from it.
struct BudgetCase {
  const char* name;
  const char* version_text;
  std::uint64_t expected;
};

class MemoryPerJobTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(MemoryPerJobTest, ReadsTheKitsLine) {
  EXPECT_EQ(builder::MemoryPerJobMiB(GetParam().version_text), GetParam().expected);
}

// Only a plain positive number at the start of a line counts; a missing, malformed, negative,
// empty or zero value falls back to the default. The two oversized values part ways:
// 99999999999999999 fits in 64 bits and is lowered to the largest budget, while the 24-digit one
// does not fit and is treated as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Lines, MemoryPerJobTest,
    ::testing::Values(BudgetCase{"Given", "Kelb 2 kit\nCommit: abc\nMemoryPerJob: 3072\n", 3072},
                      BudgetCase{"WithoutSpaceAndWithCrLf", "MemoryPerJob:4096\r\n", 4096},
                      BudgetCase{"Missing", "Kelb 2 kit\nCommit: abc\n", builder::kDefaultMemoryPerJobMiB},
                      BudgetCase{"Malformed", "MemoryPerJob: 3 Go\n", builder::kDefaultMemoryPerJobMiB},
                      BudgetCase{"Negative", "MemoryPerJob: -1\n", builder::kDefaultMemoryPerJobMiB},
                      BudgetCase{"Empty", "MemoryPerJob:\n", builder::kDefaultMemoryPerJobMiB},
                      BudgetCase{"Zero", "MemoryPerJob: 0\n", builder::kDefaultMemoryPerJobMiB},
                      BudgetCase{"Huge", "MemoryPerJob: 99999999999999999\n", builder::kLargestMemoryPerJobMiB},
                      BudgetCase{"TooManyDigits", "MemoryPerJob: 123456789012345678901234\n",
                                 builder::kDefaultMemoryPerJobMiB},
                      BudgetCase{"OnlyAtTheStartOfALine", "# MemoryPerJob: 9000\n", builder::kDefaultMemoryPerJobMiB}),
    [](const auto& info) { return std::string(info.param.name); });

// The line only reports the figures it is given, so the job counts here need not agree with what
// CompileJobs would return.
TEST(CompileJobsLine, SaysTheFiguresInFrench) {
  EXPECT_EQ(builder::CompileJobsLine(4, 11 * kGiB, 2048),
            "Compilation : 4 tâches en parallèle (11 Go disponibles, 2 Go par tâche)");
  // Covers the singular "tâche" and the decimal comma: kGiB + kGiB / 2 is 1.5 GiB, printed as
  // "1,5", while whole figures carry no decimal.
  EXPECT_EQ(builder::CompileJobsLine(1, kGiB + kGiB / 2, 3072),
            "Compilation : 1 tâche en parallèle (1,5 Go disponibles, 3 Go par tâche)");
  // Without a memory reading the text says so instead of showing a zero, and the budget is still
  // given.
  EXPECT_EQ(builder::CompileJobsLine(6, std::nullopt, 2048),
            "Compilation : 6 tâches en parallèle (mémoire inconnue, 2 Go par tâche)");
}

// One finished build as the caller sees it: the lines printed, the exit code and whether it ran
// under Wine. The exit code is unsigned because Windows status values such as 0xC0000017 exceed a
// signed 32-bit integer.
struct MemoryCase {
  const char* name;
  std::vector<std::string> output;
  std::uint32_t exit_code;
  // Decides the silent case: the same output with exit code 1 is blamed on memory under Wine and
  // not on Windows.
  bool under_wine;
  bool expected;
};

class RanOutOfMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(RanOutOfMemoryTest, Recognises) {
  const MemoryCase& c = GetParam();
  EXPECT_EQ(builder::RanOutOfMemory(c.output, c.exit_code, c.under_wine), c.expected);
}

// Wraps a tool's own messages in what Ninja prints around a failed compile. An empty list gives a
// silent failure: the compiler's command line is followed directly by Ninja's closing line.
std::vector<std::string> FailedWith(std::vector<std::string> printed) {
  std::vector<std::string> lines = {"[3/12] Building CXX object parts/part_3.obj",
                                    "FAILED: parts/part_4.obj",
                                    "C:\\kit\\llvm\\bin\\clang++.exe -c part_4.cpp -o parts/part_4.obj"};
  // The messages go in after the failed command and before the closing line, where a real tool's
  // output would stand.
  lines.insert(lines.end(), printed.begin(), printed.end());
  lines.push_back("ninja: build stopped: subcommand failed.");
  return lines;
}

// Either the text or the exit code alone can be enough: two cases have no output and differ only
// in their status. The driver's -1073741523 is 0xC000012D read as a signed number, the same status
// as in ToolEndedAtTheCommitmentLimit. Near misses guard the text match: "Not enough space" counts
// but "not enough space on the disk" does not, and "bad_alloc" inside a quoted source line is
// ignored. A silent failure under Wine counts only when the failed command is the compiler.
INSTANTIATE_TEST_SUITE_P(
    Failures, RanOutOfMemoryTest,
    ::testing::Values(
        MemoryCase{"LlvmError", FailedWith({"LLVM ERROR: out of memory", "Allocation failed"}), 1, false, true},
        MemoryCase{"BadAlloc",
                   FailedWith({"terminate called after throwing an instance of 'std::bad_alloc'", "  what():  "
                                                                                                  "std::bad_alloc"}),
                   1, false, true},
        MemoryCase{"LinkerNotEnoughSpace", FailedWith({"lld-link: error: failed to write the output file: Not enough "
                                                        "space"}),
                   1, false, true},
        MemoryCase{"WindowsNotEnoughMemory",
                   FailedWith({"clang++: error: unable to execute command: Not enough memory resources are available "
                                "to process this command."}),
                   1, false, true},
        MemoryCase{"CommitmentLimitInTheDriversWords",
                   FailedWith({"clang++: error: clang frontend command failed with exit code -1073741523"}), 1, false,
                   true},
        MemoryCase{"ToolEndedWithNoMemory", {"ninja: build stopped."}, 0xC0000017u, false, true},
        MemoryCase{"ToolEndedAtTheCommitmentLimit", {}, 0xC000012Du, false, true},
        MemoryCase{"KilledSilentlyUnderWine", FailedWith({}), 1, true, true},
        // Not for memory: ordinary errors, a full disk, source that speaks of memory.
        MemoryCase{"CompileError", FailedWith({"part_4.cpp:12:3: error: use of undeclared identifier 'x'"}), 1, false,
                   false},
        MemoryCase{"DiskFull", FailedWith({"lld-link: error: There is not enough space on the disk."}), 1, false,
                   false},
        MemoryCase{"SourceQuotingMemory",
                   FailedWith({"part_4.cpp:40:5: error: no matching function for call to 'Reserve'",
                                "   40 |     throw std::bad_alloc(); // out of memory", "      |     ^~~~~"}),
                   1, false, false},
        MemoryCase{"SilentFailureOnWindows", FailedWith({}), 1, false, false},
        // The recompiler failing without a word is no compiler killed for memory.
        MemoryCase{"SilentRecompilerUnderWine",
                   {"FAILED: recompiled/kelb2_recompiled.cpp", "C:\\kit\\sdk\\bin\\kavrit.exe --recompile default.xex out.cpp",
                    "ninja: build stopped: subcommand failed."},
                   1, true, false},
        MemoryCase{"AccessViolation", {}, 0xC0000005u, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
