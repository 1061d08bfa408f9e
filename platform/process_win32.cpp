#include "platform/process.h"

#include <windows.h>

#include <exception>
#include <thread>
#include <vector>

#include "config/text.h"
#include "platform/command_line.h"

namespace {

// Keeps reading so that a child never blocks on a full pipe once its lines
// can no longer be handed over.
void DrainPipe(HANDLE pipe) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
}

// The failure of a Windows call: our text, then the system's own words.
std::string WithSystemWords(const std::string& text, DWORD code) { return text + " : " + SystemMessage(code); }

// An attribute list that lets a child inherit exactly `handles` (each
// inheritable, none twice), instead of every inheritable handle the launcher
// holds at that moment: another thread's pipe, a file being written, a
// handle a system library opened. Null when it cannot be made; `storage`
// owns it and DeleteProcThreadAttributeList must be called on it.
LPPROC_THREAD_ATTRIBUTE_LIST HandleList(std::vector<char>& storage, HANDLE* handles, size_t count) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  storage.assign(size, 0);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return nullptr;
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                 nullptr, nullptr)) {
    DeleteProcThreadAttributeList(list);
    return nullptr;
  }
  return list;
}

}  // namespace

void ReadPipe(void* pipe, const OutputCallback& on_output) {
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    on_output(std::string_view(buffer, got));
  }
}

ProcessResult RunProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                         const std::wstring& environment_block, const OutputCallback& on_output,
                         const std::atomic<bool>& cancel) {
  ProcessResult result;
  const std::string program = args.empty() ? std::string() : WideToUtf8(args[0]);

  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
    result.error = WithSystemWords("CreatePipe a échoué", GetLastError());
    return result;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  // Kill-on-close: whatever the tool leaves running (a compiler server, a
  // stuck grandchild holding our pipe) ends when we close the job.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }

  // A tool never reads the launcher's input; it gets an empty one of its own
  // (the launcher, a windowed program, has none to give).
  HANDLE no_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                0, nullptr);
  HANDLE inherited[] = {write_end, no_input};
  const size_t inherited_count = no_input == INVALID_HANDLE_VALUE ? 1 : 2;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = no_input == INVALID_HANDLE_VALUE ? nullptr : no_input;
  startup.StartupInfo.hStdOutput = write_end;
  startup.StartupInfo.hStdError = write_end;
  std::vector<char> list_storage;
  startup.lpAttributeList = HandleList(list_storage, inherited, inherited_count);

  std::wstring command_line = QuoteCommandLine(args);
  std::wstring block = environment_block;
  PROCESS_INFORMATION process{};
  BOOL created = FALSE;
  DWORD create_error = 0;
  if (startup.lpAttributeList) {
    created = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                                 EXTENDED_STARTUPINFO_PRESENT,
                             block.data(), working_dir.empty() ? nullptr : working_dir.c_str(),
                             &startup.StartupInfo, &process);
    create_error = created ? 0 : GetLastError();
    DeleteProcThreadAttributeList(startup.lpAttributeList);
  } else {
    create_error = GetLastError();
  }
  // Only the child may hold the write end now: the pipe then breaks as soon
  // as the last process that inherited it is gone.
  CloseHandle(write_end);
  if (no_input != INVALID_HANDLE_VALUE) CloseHandle(no_input);

  if (!created) {
    result.error = WithSystemWords(
        "Impossible de lancer " + program + " (erreur " + std::to_string(create_error) + ") : CreateProcessW", create_error);
    CloseHandle(read_end);
    if (job) CloseHandle(job);
    return result;
  }

  // Assigned while still suspended, so every process it starts is in the job.
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  result.started = true;

  // Written by the reader thread only, read after it has been joined.
  std::string reader_error;
  std::thread reader;
  try {
    reader = std::thread([read_end, &on_output, &reader_error, &program] {
      try {
        ReadPipe(read_end, on_output);
      } catch (...) {
        try {
          reader_error =
              "La sortie de " + program + " n'a pas pu être lue : " + ExceptionText(std::current_exception());
        } catch (...) {
          reader_error = "sortie perdue";  // short enough to need no allocation
        }
        DrainPipe(read_end);
      }
    });
  } catch (...) {
    // Nobody would read the pipe: the child would block on it forever.
    result.error = "Impossible de lire la sortie de " + program + " : " + ExceptionText(std::current_exception());
    if (job) TerminateJobObject(job, 1);
    else TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    if (GetExitCodeProcess(process.hProcess, &code)) result.exit_code = code;
    CloseHandle(process.hProcess);
    if (job) CloseHandle(job);
    CloseHandle(read_end);
    return result;
  }

  for (;;) {
    if (WaitForSingleObject(process.hProcess, 100) != WAIT_TIMEOUT) break;
    if (cancel.load()) {
      result.cancelled = true;
      // Repeated while the child lives: a process the tool was creating
      // during one termination can have joined the job after it.
      if (job) TerminateJobObject(job, 1);
    }
  }

  DWORD code = 1;
  if (GetExitCodeProcess(process.hProcess, &code)) result.exit_code = code;
  CloseHandle(process.hProcess);
  // Before the join: closing the job kills what the tool left behind, which
  // releases the last copies of the pipe's write end and lets the reader end.
  if (job) CloseHandle(job);
  reader.join();
  CloseHandle(read_end);
  if (!reader_error.empty()) result.error = std::move(reader_error);
  return result;
}

bool StartDetachedProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir) {
  // CreateProcessW may write into the command line, so it gets its own buffer.
  std::wstring command_line = QuoteCommandLine(args);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, working_dir.c_str(),
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
