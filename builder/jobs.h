#pragma once
// How many compile commands may run at once on this machine, and whether a
// failed compile ran out of memory. Recompiled game code comes in very large
// translation units: Ninja's own job count (the processors, plus two) knows
// nothing of memory, and on a handheld or a small laptop it makes the system
// kill compilers, or freeze. Standard library only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace builder {

// What one compile command may take, when the kit does not say.
inline constexpr std::uint64_t kDefaultMemoryPerJobMiB = 2048;
// Left to the system and the launcher itself.
inline constexpr std::uint64_t kMemoryReserve = 1536ull << 20;
// A figure beyond this in the kit is not a budget but a typing error.
inline constexpr std::uint64_t kLargestMemoryPerJobMiB = 1ull << 20;

// The budget per compile command, in mebibytes, from the kit's VERSION.txt:
// the first line that starts with "MemoryPerJob:" followed by a whole number
// ("MemoryPerJob: 3072"). Missing, malformed or zero: the default; larger
// than kLargestMemoryPerJobMiB: that.
std::uint64_t MemoryPerJobMiB(std::string_view version_text);

// max(1, min(processors, (available - reserve) / budget)). Memory that cannot
// be read leaves the processors alone, which never exceeds Ninja's own
// count; unknown processors count as one.
int CompileJobs(std::optional<std::uint64_t> available_bytes, unsigned processors, std::uint64_t memory_per_job_mib);

// "Compilation : 4 tâches en parallèle (10,5 Go disponibles, 2 Go par tâche)"
// for the log and the page's details.
std::string CompileJobsLine(int jobs, std::optional<std::uint64_t> available_bytes, std::uint64_t memory_per_job_mib);

// What the job count is made from: the memory free now and the logical
// processors. Test builds take them from KELB2_TEST_AVAILABLE_MEMORY
// (mebibytes) and KELB2_TEST_PROCESSORS.
struct MachineForJobs {
  std::optional<std::uint64_t> available_bytes;
  unsigned processors = 0;
};
MachineForJobs ReadMachineForJobs();

// Whether a failed compile ran out of memory, from the last lines of the
// build's output and the exit code of what failed: the compilers' and the
// linker's own words ("LLVM ERROR: out of memory", "std::bad_alloc", "Not
// enough space"…), the status Windows ends a process with when its memory
// runs out, and under Wine a compiler or linker that Linux killed, which
// fails with no word at all. Lines that quote the source being compiled
// never count.
bool RanOutOfMemory(const std::vector<std::string>& output, std::uint32_t exit_code, bool under_wine);

}  // namespace builder
