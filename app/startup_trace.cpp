#include "app/startup_trace.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdio>

#ifdef KELB2_TEST_SETTINGS

namespace {

struct Mark {
  const char* phase = "";
  double ms = 0.0;
};

std::array<Mark, 32> g_marks;
std::size_t g_mark_count = 0;
bool g_written = false;

double Hundreds(const FILETIME& time) {
  return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The wall clock against the process's creation time, both from the clock
// the system keeps (the performance counter starts elsewhere).
double MsSinceCreation() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  GetSystemTimePreciseAsFileTime(&now);
  return (Hundreds(now) - Hundreds(created)) / 10000.0;
}

}  // namespace

void MarkStartup(const char* phase) {
  if (g_written || g_mark_count == g_marks.size()) return;
  g_marks[g_mark_count++] = Mark{phase, MsSinceCreation()};
}

void WriteStartupTrace() {
  if (g_written) return;
  g_written = true;
  wchar_t file[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"KELB2_TEST_STARTUP_TRACE", file, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  FILE* out = _wfopen(file, L"wb");
  if (!out) return;
  for (std::size_t i = 0; i < g_mark_count; ++i) std::fprintf(out, "%.1f\t%s\n", g_marks[i].ms, g_marks[i].phase);
  std::fclose(out);
}

#else

void MarkStartup(const char*) {}
void WriteStartupTrace() {}

#endif
