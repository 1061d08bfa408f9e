#include "platform/process.h"

#include <windows.h>
#include <restartmanager.h>
#include <tlhelp32.h>

#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "config/same_file.h"
#include "config/text.h"
#include "platform/command_line.h"
#include "platform/unique_handle.h"

namespace {

// A Windows call that failed and the code it left, kept together from the
// moment of failure: closing handles afterwards may change the last error.
struct Win32Error {
  const char* call = "";
  DWORD code = 0;
};

// Every reason a child did not start reads the same way, whichever call failed.
std::string StartFailureText(const std::string& program, const Win32Error& error) {
  return "Impossible de lancer " + program + " (erreur " + std::to_string(error.code) +
         ") : " + Win32Failure(error.call, error.code);
}

// A started child: its process, the job it runs in (null when none could be
// made) and the read end of its output pipe.
struct Child {
  UniqueHandle process;
  UniqueHandle job;
  UniqueHandle output;
};

// Only the write end is inheritable: a child holding the read end too would
// keep the pipe from ever breaking.
bool CreateOutputPipe(UniqueHandle& read_end, UniqueHandle& write_end, Win32Error& error) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) {
    error = {"CreatePipe", GetLastError()};
    return false;
  }
  read_end.reset(read);
  write_end.reset(write);
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// Kill-on-close: whatever the tool leaves running (a compiler server, a
// stuck grandchild holding our pipe) ends when we close the job. Below
// normal priority, for the tool and everything it starts: a build of half an
// hour must leave the PC usable, and on an idle machine it costs nothing.
// Null when no job can be made; the tool then runs without one.
UniqueHandle CreateKillOnCloseJob() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_PRIORITY_CLASS;
    limits.BasicLimitInformation.PriorityClass = BELOW_NORMAL_PRIORITY_CLASS;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  return job;
}

// A tool never reads the launcher's input; it gets an empty one of its own
// (the launcher, a windowed program, has none to give). Null when NUL cannot
// be opened.
UniqueHandle OpenEmptyInput() {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                             0, nullptr);
  return UniqueHandle(input == INVALID_HANDLE_VALUE ? nullptr : input);
}

// An attribute list that lets a child inherit exactly `handles` (each
// inheritable, none twice), instead of every inheritable handle the launcher
// holds at that moment: another thread's pipe, a file being written, a
// handle a system library opened. Null, with the failed call in `error`,
// when it cannot be made; `storage` owns it and DeleteProcThreadAttributeList
// must be called on it.
LPPROC_THREAD_ATTRIBUTE_LIST HandleList(std::vector<char>& storage, HANDLE* handles, size_t count,
                                        Win32Error& error) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  storage.assign(size, 0);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    error = {"InitializeProcThreadAttributeList", GetLastError()};
    return nullptr;
  }
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                 nullptr, nullptr)) {
    error = {"UpdateProcThreadAttribute", GetLastError()};
    DeleteProcThreadAttributeList(list);
    return nullptr;
  }
  return list;
}

// Creates the child hidden and suspended, with `output` as its stdout and
// stderr and `input` (which may be null) as its stdin, inheriting nothing else.
bool CreateSuspended(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                     const std::wstring& environment_block, HANDLE output, HANDLE input,
                     PROCESS_INFORMATION& process, Win32Error& error) {
  HANDLE inherited[] = {output, input};
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = output;
  std::vector<char> list_storage;
  startup.lpAttributeList = HandleList(list_storage, inherited, input ? 2 : 1, error);
  if (!startup.lpAttributeList) return false;

  // CreateProcessW takes both as writable buffers (it may write into the
  // command line), so each gets its own copy.
  std::wstring command_line = QuoteCommandLine(args);
  std::wstring block = environment_block;
  const BOOL created = CreateProcessW(
      nullptr, command_line.data(), nullptr, nullptr, TRUE,
      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, block.data(),
      working_dir.empty() ? nullptr : working_dir.c_str(), &startup.StartupInfo, &process);
  if (!created) error = {"CreateProcessW", GetLastError()};
  DeleteProcThreadAttributeList(startup.lpAttributeList);
  return created;
}

// Starts the child inside its job with its merged output on a fresh pipe.
// False, with the failed call in `error` and every handle closed, when it
// could not be started.
bool StartChild(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                const std::wstring& environment_block, Child& child, Win32Error& error) {
  UniqueHandle write_end;
  if (!CreateOutputPipe(child.output, write_end, error)) return false;
  child.job = CreateKillOnCloseJob();
  const UniqueHandle no_input = OpenEmptyInput();
  PROCESS_INFORMATION process{};
  const bool created =
      CreateSuspended(args, working_dir, environment_block, write_end.get(), no_input.get(), process, error);
  // Only the child may hold the write end now: the pipe then breaks as soon
  // as the last process that inherited it is gone.
  write_end.reset();
  if (!created) {
    child = {};
    return false;
  }
  // Assigned while still suspended, so every process it starts is in the job.
  if (child.job) AssignProcessToJobObject(child.job.get(), process.hProcess);
  // Set on the process itself as well, before it runs: Wine does not apply the
  // job's class (nor, there, do the tool's own children inherit it), and a
  // tool may run without a job.
  SetPriorityClass(process.hProcess, BELOW_NORMAL_PRIORITY_CLASS);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  child.process.reset(process.hProcess);
  return true;
}

// Reads `pipe` in 4096-byte pieces until every writer has gone.
void ReadPipe(HANDLE pipe, const OutputCallback& on_output) {
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    on_output(std::string_view(buffer, got));
  }
}

// Keeps reading so that a child never blocks on a full pipe once its lines
// can no longer be handed over.
void DrainPipe(HANDLE pipe) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
}

// The reader thread's body; nothing escapes it. A callback that throws loses
// the rest of the output, not the run: `reader_error` says so.
void ReadOutput(HANDLE pipe, const OutputCallback& on_output, const std::string& program, std::string& reader_error) {
  try {
    ReadPipe(pipe, on_output);
  } catch (...) {
    try {
      reader_error = "La sortie de " + program + " n'a pas pu être lue : " + ExceptionText(std::current_exception());
    } catch (...) {
      reader_error = "sortie perdue";  // short enough to need no allocation
    }
    DrainPipe(pipe);
  }
}

// Waits for the child to end, looking at `cancel` every 100 ms. True when
// the run was cancelled.
bool WaitForChild(const Child& child, const std::atomic<bool>& cancel) {
  bool cancelled = false;
  while (WaitForSingleObject(child.process.get(), 100) == WAIT_TIMEOUT) {
    if (!cancel.load()) continue;
    cancelled = true;
    // Repeated while the child lives: a process the tool was creating
    // during one termination can have joined the job after it.
    if (child.job) TerminateJobObject(child.job.get(), 1);
  }
  return cancelled;
}

// The ended child's exit code; every handle of it is closed and the reader
// joined. The job is closed before the join: that kills what the tool left
// behind, which releases the last copies of the pipe's write end and lets
// the reader end.
std::uint32_t EndChild(Child& child, std::thread& reader) {
  DWORD code = 1;
  if (!GetExitCodeProcess(child.process.get(), &code)) code = 1;
  child.process.reset();
  child.job.reset();
  if (reader.joinable()) reader.join();
  child.output.reset();
  return code;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                         const std::wstring& environment_block, const OutputCallback& on_output,
                         const std::atomic<bool>& cancel) {
  ProcessResult result;
  const std::string program = args.empty() ? std::string() : WideToUtf8(args[0]);
  Child child;
  Win32Error failed;
  if (!StartChild(args, working_dir, environment_block, child, failed)) {
    result.error = StartFailureText(program, failed);
    result.start_error = failed.code;
    return result;
  }
  result.started = true;

  // Written by the reader thread only, read after it has been joined.
  std::string reader_error;
  std::thread reader;
  try {
    reader = std::thread(ReadOutput, child.output.get(), std::cref(on_output), std::cref(program),
                         std::ref(reader_error));
  } catch (...) {
    // Nobody would read the pipe: the child would block on it forever.
    result.error = "Impossible de lire la sortie de " + program + " : " + ExceptionText(std::current_exception());
    if (child.job) TerminateJobObject(child.job.get(), 1);
    else TerminateProcess(child.process.get(), 1);
    WaitForSingleObject(child.process.get(), INFINITE);
    result.exit_code = EndChild(child, reader);
    return result;
  }

  result.cancelled = WaitForChild(child, cancel);
  result.exit_code = EndChild(child, reader);
  if (!reader_error.empty()) result.error = std::move(reader_error);
  return result;
}

namespace {

bool StartProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir, DWORD flags,
                  FollowedProcess& followed) {
  // CreateProcessW may write into the command line, so it gets its own buffer.
  std::wstring command_line = QuoteCommandLine(args);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, flags, nullptr, working_dir.c_str(),
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  followed.handle = process.hProcess;
  return true;
}

}  // namespace

bool StartDetachedProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir) {
  FollowedProcess process;
  // A console program would open a console window that takes the keyboard
  // from the launcher, and keeps it when it closes.
  if (!StartProcess(args, working_dir, CREATE_NO_WINDOW, process)) return false;
  ReleaseProcess(process);
  return true;
}

bool StartFollowedProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
                          FollowedProcess& followed) {
  return StartProcess(args, working_dir, 0, followed);
}

bool ProcessEnded(const FollowedProcess& process, std::uint32_t milliseconds, std::uint32_t& exit_code) {
  if (!process.handle || WaitForSingleObject(process.handle, milliseconds) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  exit_code = GetExitCodeProcess(process.handle, &code) ? code : 0;
  return true;
}

void ReleaseProcess(FollowedProcess& process) {
  if (process.handle) CloseHandle(process.handle);
  process.handle = nullptr;
}

bool ProgramRunning(const std::filesystem::path& program) {
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE) return false;
  // The name first, cheaply; the full path only of the processes so named.
  const std::wstring name = UpperForCompare(program.filename().wstring());
  bool found = false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more && !found;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (UpperForCompare(entry.szExeFile) != name) continue;
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process) continue;
    wchar_t path[32768];
    DWORD length = 32768;
    if (QueryFullProcessImageNameW(process.get(), 0, path, &length)) {
      found = SameFile(std::wstring(path, length), program);
    }
  }
  return found;
}

// The Restart Manager is asked only when a file could not be removed: its
// library is loaded then, not at every start.
std::vector<std::string> ProgramsUsing(const std::filesystem::path& file) {
  HMODULE library = LoadLibraryW(L"rstrtmgr.dll");
  if (!library) return {};
  const auto start = reinterpret_cast<decltype(&RmStartSession)>(
      reinterpret_cast<void*>(GetProcAddress(library, "RmStartSession")));
  const auto add = reinterpret_cast<decltype(&RmRegisterResources)>(
      reinterpret_cast<void*>(GetProcAddress(library, "RmRegisterResources")));
  const auto list = reinterpret_cast<decltype(&RmGetList)>(reinterpret_cast<void*>(GetProcAddress(library, "RmGetList")));
  const auto end = reinterpret_cast<decltype(&RmEndSession)>(
      reinterpret_cast<void*>(GetProcAddress(library, "RmEndSession")));
  std::vector<std::string> names;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (start && add && list && end && start(&session, 0, key) == ERROR_SUCCESS) {
    LPCWSTR files[] = {file.c_str()};
    std::vector<RM_PROCESS_INFO> found;
    UINT needed = 0;
    DWORD status = add(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS ? ERROR_MORE_DATA : ERROR_INVALID_DATA;
    // The list may grow between the question of its size and the answer.
    for (int attempt = 0; attempt < 3 && status == ERROR_MORE_DATA; ++attempt) {
      found.resize(needed);
      UINT count = needed;
      DWORD reasons = 0;
      status = list(session, &needed, &count, found.data(), &reasons);
      if (status == ERROR_SUCCESS) found.resize(count);
    }
    for (const RM_PROCESS_INFO& process : status == ERROR_SUCCESS ? found : std::vector<RM_PROCESS_INFO>{}) {
      if (process.strAppName[0] != L'\0') names.push_back(WideToUtf8(process.strAppName));
    }
    end(session);
  }
  FreeLibrary(library);
  return names;
}
