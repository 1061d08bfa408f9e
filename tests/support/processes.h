#pragma once
// Questions about the processes a test's tools started, asked from outside.

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

// Runs `command_line` without a window and waits for it: its exit code, or
// -1 when it could not be started.
inline int RunAndWait(std::wstring command_line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

inline bool ProcessGone(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;
  const bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
}

// "<child pid> <grandchild pid>", written by the reference kit's steerable
// program (pidfile=…;grandchild=…) once the grandchild runs; false after 20 s.
inline bool ReadPids(const std::filesystem::path& file, DWORD& child, DWORD& grandchild) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::istringstream text(ReadFile(file));
    if (text >> child >> grandchild) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The running processes whose executable lies below `folder` (a test's own
// kit), so that tests running side by side do not see each other's.
inline std::vector<std::wstring> ProcessesBelow(const std::filesystem::path& folder) {
  std::vector<std::wstring> found;
  const std::wstring prefix = std::filesystem::weakly_canonical(folder).wstring();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t image[32768];
    DWORD size = 32768;
    if (QueryFullProcessImageNameW(process, 0, image, &size)) {
      const std::wstring path(image, size);
      if (CompareStringOrdinal(path.c_str(), static_cast<int>(std::min(path.size(), prefix.size())), prefix.c_str(),
                               static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL) {
        found.push_back(path);
      }
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}
