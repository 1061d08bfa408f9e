/*
 * Measures the free memory and logical processors that CompileJobs divides into a job count; with
 * KELB2_TEST_SETTINGS defined, the environment can replace either figure independently of the
 * other.
 */
#include "builder/jobs.h"

#include <windows.h>

#include <string>

#include "platform/machine.h"

namespace builder {

namespace {

#ifdef KELB2_TEST_SETTINGS
// A whole number from the environment; nothing when unset or not a number.
std::optional<std::uint64_t> TestNumber(const wchar_t* name) {
  wchar_t text[32];
  const DWORD length = GetEnvironmentVariableW(name, text, 32);
  // Zero means unset or empty; 32 or more is the size the call wanted, with the value not copied,
  // so `text` must not be read.
  if (length == 0 || length >= 32) return std::nullopt;
  std::uint64_t value = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - L'0');
  }
  return value;
}
#endif

}  // namespace

MachineForJobs ReadMachineForJobs() {
  MachineForJobs machine{AvailableMemory(), LogicalProcessors()};
#ifdef KELB2_TEST_SETTINGS
  // A set "0" still replaces the measured figure: CompileJobs then finds no usable memory and
  // clamps to one job.
  if (const auto mebibytes = TestNumber(L"KELB2_TEST_AVAILABLE_MEMORY")) machine.available_bytes = *mebibytes << 20;
  if (const auto processors = TestNumber(L"KELB2_TEST_PROCESSORS")) machine.processors = static_cast<unsigned>(*processors);
#endif
  return machine;
}

}  // namespace builder
