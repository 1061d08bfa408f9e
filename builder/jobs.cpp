#include "builder/jobs.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace builder {

namespace {

// STATUS_NO_MEMORY and STATUS_COMMITMENT_LIMIT, in the spellings tools print
// them: hexadecimal, unsigned and signed decimal.
constexpr std::array<std::string_view, 6> kMemoryStatuses = {
    "0xc0000017", "3221225495", "-1073741801", "0xc000012d", "3221225773", "-1073741523"};
constexpr std::array<std::uint32_t, 2> kMemoryExitCodes = {0xC0000017u, 0xC000012Du};

// What compilers, linkers and the C runtime say when an allocation fails.
constexpr std::array<std::string_view, 9> kMemoryWords = {
    "out of memory",           // LLVM ("LLVM ERROR: out of memory"), lld, MSVC's C1060
    "std::bad_alloc",          // an uncaught allocation failure
    "memory exhausted",        // GCC's "virtual memory exhausted", bison
    "cannot allocate memory",  // ENOMEM from a POSIX layer
    "not enough memory",       // Windows' ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources…"
    "insufficient memory",
    "failed to allocate",      // "failed to allocate N bytes"
    "mémoire insuffisante",    // the same in French Windows' words
    "not enough space",        // the C runtime's ENOMEM ("Not enough space")
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

// A compiler quotes the source around a diagnostic ("   42 |   throw
// std::bad_alloc();", "      |   ^~~~"): whatever it says is the game's code.
bool QuotesSource(std::string_view line) {
  size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  at = line.find_first_not_of(' ', at);
  return at != std::string_view::npos && line[at] == '|';
}

bool SaysOutOfMemory(const std::string& lower) {
  for (std::string_view word : kMemoryWords) {
    const size_t at = lower.find(word);
    if (at == std::string::npos) continue;
    // "There is not enough space on the disk." is a full disk.
    if (word == "not enough space" && lower.compare(at + word.size(), 12, " on the disk") == 0) continue;
    return true;
  }
  return std::any_of(kMemoryStatuses.begin(), kMemoryStatuses.end(),
                     [&](std::string_view status) { return lower.find(status) != std::string::npos; });
}

// Whether a command line runs the kit's compiler or linker, the programs that
// take memory by the gigabyte.
bool CompilesOrLinks(const std::string& command) {
  const std::string lower = Lower(command);
  for (std::string_view program : {"clang", "lld", "link.exe", "cl.exe"}) {
    if (lower.find(program) != std::string::npos) return true;
  }
  return false;
}

// Ninja's report of a failed command is "FAILED: <outputs>", the command
// line, then what the command printed. A compiler or linker that Linux
// killed for memory under Wine printed nothing before the next report or
// Ninja's summary; they always say why they fail otherwise.
bool CompilerFailedSilently(const std::vector<std::string>& output) {
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i].rfind("FAILED: ", 0) != 0) continue;
    const size_t command = i + 1;
    const size_t after = command + 1;
    const bool silent = command < output.size() &&
                        (after == output.size() || output[after].rfind("ninja: ", 0) == 0 ||
                         output[after].rfind("FAILED: ", 0) == 0 || output[after].rfind("[", 0) == 0);
    if (silent && CompilesOrLinks(output[command])) return true;
  }
  return false;
}

}  // namespace

std::uint64_t MemoryPerJobMiB(std::string_view version_text) {
  constexpr std::string_view kKey = "MemoryPerJob:";
  size_t start = 0;
  while (start < version_text.size()) {
    size_t end = version_text.find('\n', start);
    if (end == std::string_view::npos) end = version_text.size();
    std::string_view line = version_text.substr(start, end - start);
    start = end + 1;
    if (line.rfind(kKey, 0) != 0) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() || line.size() > 19 ||
        !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return kDefaultMemoryPerJobMiB;
    }
    std::uint64_t value = 0;
    for (char c : line) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value == 0) return kDefaultMemoryPerJobMiB;
    return std::min(value, kLargestMemoryPerJobMiB);
  }
  return kDefaultMemoryPerJobMiB;
}

int CompileJobs(std::optional<std::uint64_t> available_bytes, unsigned processors, std::uint64_t memory_per_job_mib) {
  const std::uint64_t cores = std::max(1u, processors);
  if (!available_bytes) return static_cast<int>(std::min<std::uint64_t>(cores, 4096));
  const std::uint64_t budget = std::max<std::uint64_t>(1, memory_per_job_mib) << 20;
  const std::uint64_t usable = *available_bytes > kMemoryReserve ? *available_bytes - kMemoryReserve : 0;
  const std::uint64_t by_memory = usable / budget;
  return static_cast<int>(std::clamp<std::uint64_t>(std::min(cores, by_memory), 1, 4096));
}

std::string CompileJobsLine(int jobs, std::optional<std::uint64_t> available_bytes, std::uint64_t memory_per_job_mib) {
  const auto gigabytes = [](std::uint64_t bytes) {
    const std::uint64_t tenths = bytes * 10 / (1ull << 30);
    char text[32];
    if (tenths % 10 == 0) {
      std::snprintf(text, sizeof text, "%llu Go", static_cast<unsigned long long>(tenths / 10));
    } else {
      std::snprintf(text, sizeof text, "%llu,%llu Go", static_cast<unsigned long long>(tenths / 10),
                    static_cast<unsigned long long>(tenths % 10));
    }
    return std::string(text);
  };
  const std::string memory = available_bytes ? gigabytes(*available_bytes) + " disponibles" : "mémoire inconnue";
  return "Compilation : " + std::to_string(jobs) + (jobs > 1 ? " tâches" : " tâche") + " en parallèle (" + memory +
         ", " + gigabytes(memory_per_job_mib << 20) + " par tâche)";
}

bool RanOutOfMemory(const std::vector<std::string>& output, std::uint32_t exit_code, bool under_wine) {
  if (std::find(kMemoryExitCodes.begin(), kMemoryExitCodes.end(), exit_code) != kMemoryExitCodes.end()) return true;
  for (const std::string& line : output) {
    if (!QuotesSource(line) && SaysOutOfMemory(Lower(line))) return true;
  }
  return under_wine && CompilerFailedSilently(output);
}

}  // namespace builder
