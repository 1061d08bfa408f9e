// The reference kit's programs, one executable copied under each name the
// kit needs (cmake.exe, xwin.exe, ninja.exe, the LLVM tools, kavrit.exe and a
// curl.exe stand-in). Each honours what the launcher relies on of the real
// program: exit codes, output lines and the files it leaves.
//
// Tests steer a program through the variable REFKIT_<NAME> (REFKIT_CMAKE,
// REFKIT_CMAKE_BUILD for "cmake --build", REFKIT_XWIN, REFKIT_CURL,
// REFKIT_REFKIT_TOOL…): actions separated by ";" and run in order before
// the program's own work:
//   lines=N          print "ligne 1" … "ligne N"
//   say=TEXT         print TEXT and a line feed
//   hex=BYTES        write these bytes exactly (hex digits): CR, LF, non-UTF-8…
//   rewrite=N        redraw one line N times with lone carriage returns
//   env | args | cwd print the environment, the arguments, the current folder
//   sleep=MS         wait
//   work=N           keep a core busy for N million rounds, print "work=" and the result
//   priority         print "priority=" and the process's priority class (a number)
//   pidfile=PATH     where the next grandchild writes "<own pid> <grandchild pid>"
//   grandchild=MS    start a copy that holds the output pipe for MS and outlives us
//   fail-manifest=V  (xwin) fail when asked for manifest version V
//   steps=N          (cmake --build) number of "[i/N]" lines
//   out=FOLDER       (cmake --build) where the game lands, relative to the
//                    build folder ("bin" by default; "/" or "\" separators)
//   cache-line=TEXT  (cmake) an extra line in CMakeCache.txt
//   handle=N         print "handle=" and what the handle with this number
//                    reads from its start, or "handle=-" when it reads nothing
//   crash            die of an access violation
//   exit=N           stop here with exit code N (unsigned)
//   once=PATH        the first run (PATH not there yet: made now) goes on up
//                    to "else" and skips what follows it; later runs skip to
//                    just after "else"
//   count=FOLDER     one of the commands that run at once: while it sleeps
//                    400 ms, FOLDER holds a file for it, and FOLDER\most.txt
//                    the most ever seen there together
// kavrit.exe --part FILE (the project's compile commands) is steered by
// REFKIT_KAVRIT_PART, and makes FILE.
// steam.exe stands in for the Steam client: "-shutdown" ends the process the
// registry names as Steam's running one (the value "pid" of the key
// HKCU\Software\Valve\Steam\ActiveProcess), as the real client closes
// itself when asked.
// curl.exe serves files from the folder REFKIT_CURL_ROOT, or else from the
// folder "server" beside itself: the URL's path, host excluded, is the file's
// path below it.
//
// Sections, in this order:
//   1. Text, environment, paths and whole files   Utf8 … ReadWholeFile
//   2. The steering script                        Split … RunActions
//   3. cmake.exe: configure, then --build          OptionValue … CmakeBuild
//   4. xwin.exe                                    Xwin
//   5. curl.exe                                    Curl
//   6. kavrit.exe, the recompiler                  Kavrit
//   7. steam.exe                                   Steam
//   8. Which program this copy is                  wmain

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
  int steps = 12;
  std::wstring out = L"bin";
  std::wstring fail_manifest;
  std::wstring pid_file;
  std::vector<std::string> cache_lines;
};

// 1. Text, environment, paths and whole files.

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

void Write(DWORD which, std::string_view bytes) {
  HANDLE handle = GetStdHandle(which);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}
void Out(std::string_view text) { Write(STD_OUTPUT_HANDLE, text); }
void Err(std::string_view text) { Write(STD_ERROR_HANDLE, text); }

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
  return n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring SelfPath() {
  wchar_t buffer[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
  return std::wstring(buffer, n);
}

// "clang++.exe" → "clang++"
std::wstring ProgramName() {
  std::wstring name = SelfPath();
  name = name.substr(name.find_last_of(L"\\/") + 1);
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name;
}

std::wstring SteeringVariable(const std::wstring& name) {
  std::wstring variable = L"REFKIT_";
  for (wchar_t c : name) variable += std::iswalnum(c) ? static_cast<wchar_t>(std::towupper(c)) : L'_';
  return variable;
}

std::wstring Parent(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring Join(const std::wstring& a, const std::wstring& b) {
  if (a.empty()) return b;
  return a.back() == L'\\' || a.back() == L'/' ? a + b : a + L"\\" + b;
}

std::string Generic(std::wstring path) {
  for (wchar_t& c : path) if (c == L'\\') c = L'/';
  return Utf8(path);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeFolders(const std::wstring& path) {
  if (path.empty() || Exists(path)) return;
  MakeFolders(Parent(path));
  CreateDirectoryW(path.c_str(), nullptr);
}

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  MakeFolders(Parent(path));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return true;
}

// 2. The steering script: actions run in order before the program's own work.

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find(separator, start);
    const std::wstring part = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return parts;
}

unsigned long long Number(const std::wstring& text) { return std::wcstoull(text.c_str(), nullptr, 10); }

void PrintLines(unsigned long long count) {
  std::string chunk;
  for (unsigned long long i = 1; i <= count; ++i) {
    chunk += "ligne " + std::to_string(i) + "\n";
    if (chunk.size() > 60000) {
      Out(chunk);
      chunk.clear();
    }
  }
  Out(chunk);
}

std::string Hex(const std::wstring& digits) {
  std::string bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes += static_cast<char>(std::wcstoul(digits.substr(i, 2).c_str(), nullptr, 16));
  }
  return bytes;
}

void PrintEnvironment() {
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return;
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) Out(Utf8(entry) + "\n");
  FreeEnvironmentStringsW(block);
}

void StartGrandchild(const std::wstring& milliseconds, const std::wstring& pid_file) {
  std::wstring command = L"\"" + SelfPath() + L"\" --refkit-sleep " + milliseconds;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    Err("refkit: grandchild not started\n");
    ExitProcess(3);
  }
  if (!pid_file.empty()) {
    // Written whole under another name, then renamed: a reader never sees
    // half of it.
    const std::wstring part = pid_file + L".part";
    WriteWholeFile(part, std::to_string(GetCurrentProcessId()) + " " + std::to_string(process.dwProcessId));
    MoveFileExW(part.c_str(), pid_file.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Computing without end for `rounds` million rounds, as a compiler keeps a
// core busy; the result is printed so that none of it can be left out.
unsigned long long Work(unsigned long long rounds) {
  unsigned long long x = 88172645463325252ull;
  for (unsigned long long i = 0; i < rounds * 1000000ull; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
  }
  return x;
}

// The commands running at once, counted under a lock every copy shares.
void CountRunning(const std::wstring& folder) {
  HANDLE lock = CreateMutexW(nullptr, FALSE, L"Local\\refkit-count");
  const std::wstring mine = Join(folder, L"running-" + std::to_wstring(GetCurrentProcessId()));
  WaitForSingleObject(lock, INFINITE);
  WriteWholeFile(mine, "");
  unsigned long long running = 0;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Join(folder, L"running-*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do ++running;
    while (FindNextFileW(find, &data));
    FindClose(find);
  }
  std::string most;
  ReadWholeFile(Join(folder, L"most.txt"), most);
  if (running > std::strtoull(most.c_str(), nullptr, 10)) WriteWholeFile(Join(folder, L"most.txt"), std::to_string(running));
  ReleaseMutex(lock);
  Sleep(400);
  WaitForSingleObject(lock, INFINITE);
  DeleteFileW(mine.c_str());
  ReleaseMutex(lock);
  CloseHandle(lock);
}

void RunActions(const std::wstring& script, const std::vector<std::wstring>& args, Options& options) {
  // "once": which side of "else" this run takes.
  enum class Branch { All, First, Later } branch = Branch::All;
  bool past_else = false;
  for (const std::wstring& action : Split(script, L';')) {
    const size_t equals = action.find(L'=');
    const std::wstring verb = action.substr(0, equals);
    const std::wstring value = equals == std::wstring::npos ? std::wstring() : action.substr(equals + 1);
    if (verb == L"else") {
      past_else = true;
      continue;
    }
    if ((branch == Branch::First && past_else) || (branch == Branch::Later && !past_else)) continue;
    if (verb == L"once") {
      branch = Exists(value) ? Branch::Later : Branch::First;
      if (branch == Branch::First) WriteWholeFile(value, "");
    } else if (verb == L"count") {
      CountRunning(value);
    } else if (verb == L"lines") {
      PrintLines(Number(value));
    } else if (verb == L"say") {
      Out(Utf8(value) + "\n");
    } else if (verb == L"hex") {
      Out(Hex(value));
    } else if (verb == L"rewrite") {
      const unsigned long long count = Number(value);
      for (unsigned long long i = 1; i <= count; ++i) Out("etat " + std::to_string(i) + "\r");
    } else if (verb == L"env") {
      PrintEnvironment();
    } else if (verb == L"args") {
      for (size_t i = 0; i < args.size(); ++i) Out("arg" + std::to_string(i) + "=" + Utf8(args[i]) + "\n");
    } else if (verb == L"cwd") {
      wchar_t buffer[32768];
      const DWORD n = GetCurrentDirectoryW(32768, buffer);
      Out("cwd=" + Utf8(std::wstring_view(buffer, n)) + "\n");
    } else if (verb == L"sleep") {
      Sleep(static_cast<DWORD>(Number(value)));
    } else if (verb == L"work") {
      Out("work=" + std::to_string(Work(Number(value))) + "\n");
    } else if (verb == L"priority") {
      Out("priority=" + std::to_string(GetPriorityClass(GetCurrentProcess())) + "\n");
    } else if (verb == L"pidfile") {
      options.pid_file = value;
    } else if (verb == L"grandchild") {
      StartGrandchild(value, options.pid_file);
    } else if (verb == L"fail-manifest") {
      options.fail_manifest = value;
    } else if (verb == L"steps") {
      options.steps = static_cast<int>(Number(value));
    } else if (verb == L"out") {
      options.out = value;
      for (wchar_t& c : options.out) if (c == L'/') c = L'\\';
    } else if (verb == L"cache-line") {
      options.cache_lines.push_back(Utf8(value));
    } else if (verb == L"handle") {
      // A handle number the launcher's test holds on a file: inherited, it
      // reads that file's text; otherwise nothing, or another object.
      HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(Number(value)));
      char buffer[256];
      DWORD got = 0;
      LARGE_INTEGER start{};
      const bool read = SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
                        ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0;
      Out("handle=" + (read ? std::string(buffer, got) : std::string("-")) + "\n");
    } else if (verb == L"crash") {
      *static_cast<volatile int*>(nullptr) = 0;
    } else if (verb == L"exit") {
      ExitProcess(static_cast<UINT>(Number(value)));
    } else {
      Err("refkit: unknown action " + Utf8(action) + "\n");
      ExitProcess(2);
    }
  }
}

// 3. cmake.exe: a configure that writes CMakeCache.txt from its arguments,
// and a --build that prints Ninja's counters and lays out the game.

// The value after `option` in the arguments, or empty.
std::wstring OptionValue(const std::vector<std::wstring>& args, std::wstring_view option) {
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == option) return args[i + 1];
  }
  return {};
}

bool HasFlag(const std::vector<std::wstring>& args, std::wstring_view flag) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == flag) return true;
  }
  return false;
}

// NAME:TYPE=VALUE lines of a cache, in order, by name.
struct CacheEntry {
  std::string name;
  std::string line;
};

void SetCacheEntry(std::vector<CacheEntry>& entries, const std::string& name, const std::string& line) {
  for (CacheEntry& entry : entries) {
    if (entry.name == name) {
      entry.line = line;
      return;
    }
  }
  entries.push_back({name, line});
}

std::string CacheValue(const std::string& cache, std::string_view name) {
  size_t start = 0;
  while (start < cache.size()) {
    size_t end = cache.find('\n', start);
    if (end == std::string::npos) end = cache.size();
    std::string_view line(cache.data() + start, end - start);
    if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
      const size_t equals = line.find('=');
      if (equals == std::string_view::npos) return {};
      std::string value(line.substr(equals + 1));
      while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
      return value;
    }
    start = end + 1;
  }
  return {};
}

int CmakeConfigure(const std::vector<std::wstring>& args, const Options& options) {
  const std::wstring source = OptionValue(args, L"-S");
  const std::wstring build = OptionValue(args, L"-B");
  if (source.empty() || build.empty()) {
    Err("CMake Error: -S and -B are required (kit de référence)\n");
    return 1;
  }
  if (!Exists(Join(source, L"CMakeLists.txt"))) {
    Err("CMake Error: The source directory \"" + Generic(source) + "\" does not appear to contain CMakeLists.txt.\n");
    return 1;
  }
  MakeFolders(Join(build, L"CMakeFiles"));

  const std::wstring cache_file = Join(build, L"CMakeCache.txt");
  std::vector<CacheEntry> entries;
  std::string old_cache;
  if (ReadWholeFile(cache_file, old_cache)) {
    size_t start = 0;
    while (start < old_cache.size()) {
      size_t end = old_cache.find('\n', start);
      if (end == std::string::npos) end = old_cache.size();
      const std::string line = old_cache.substr(start, end - start);
      const size_t colon = line.find(':');
      if (!line.empty() && line[0] != '#' && colon != std::string::npos) {
        SetCacheEntry(entries, line.substr(0, colon), line);
      }
      start = end + 1;
    }
  }
  SetCacheEntry(entries, "CMAKE_HOME_DIRECTORY", "CMAKE_HOME_DIRECTORY:INTERNAL=" + Generic(source));
  const std::wstring generator = OptionValue(args, L"-G");
  SetCacheEntry(entries, "CMAKE_GENERATOR",
                "CMAKE_GENERATOR:INTERNAL=" + Utf8(generator.empty() ? L"Ninja" : generator));
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].rfind(L"-D", 0) != 0) continue;
    const std::string definition = Utf8(args[i].substr(2));
    const size_t equals = definition.find('=');
    if (equals == std::string::npos) continue;
    std::string name = definition.substr(0, equals);
    std::string type = "STRING";
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
      type = name.substr(colon + 1);
      name.resize(colon);
    } else if (name.find("COMPILER") != std::string::npos || name == "CMAKE_AR" || name == "CMAKE_LINKER" ||
               name == "CMAKE_MAKE_PROGRAM") {
      type = "FILEPATH";
    }
    SetCacheEntry(entries, name, name + ":" + type + "=" + definition.substr(equals + 1));
  }

  std::string cache = "# This is the CMakeCache file (kit de référence).\n";
  for (const CacheEntry& entry : entries) cache += entry.line + "\n";
  for (const std::string& line : options.cache_lines) cache += line + "\n";
  if (!WriteWholeFile(cache_file, cache) || !WriteWholeFile(Join(build, L"build.ninja"), "# kit de référence\n")) {
    Err("CMake Error: cannot write to " + Generic(build) + "\n");
    return 1;
  }
  Out("-- The C compiler identification is Clang 19.1.0 (kit de référence)\n");
  Out("-- The CXX compiler identification is Clang 19.1.0 (kit de référence)\n");
  Out("-- Configuring done (0.1s)\n");
  Out("-- Generating done (0.0s)\n");
  Out("-- Build files have been written to: " + Generic(build) + "\n");
  return 0;
}

int CmakeBuild(const std::wstring& build, const Options& options) {
  std::string cache;
  if (build.empty() || !ReadWholeFile(Join(build, L"CMakeCache.txt"), cache)) {
    Err("Error: could not load cache\n");
    return 1;
  }
  const std::wstring source = Wide(CacheValue(cache, "CMAKE_HOME_DIRECTORY"));
  if (!Exists(Join(source, L"assets\\default.xex"))) {
    Err("ninja: error: 'assets/default.xex', needed by 'kelb2_recompiled.cpp', missing and no known rule to make it\n");
    return 1;
  }
  const int steps = options.steps > 0 ? options.steps : 1;
  for (int i = 1; i < steps; ++i) {
    Out("[" + std::to_string(i) + "/" + std::to_string(steps) + "] Building CXX object CMakeFiles/kelb2.dir/src/part_" +
        std::to_string(i) + ".cpp.obj\n");
  }
  Out("[" + std::to_string(steps) + "/" + std::to_string(steps) + "] Linking CXX executable " + Utf8(options.out) +
      "\\kelb2.exe\n");

  // The "compiled" game is the kit's demo game, with its files.
  const std::wstring from = Join(source, L"game");
  const std::wstring to = Join(build, options.out);
  MakeFolders(to);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Join(from, L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    Err("ninja: error: nothing to link in " + Generic(from) + "\n");
    return 1;
  }
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!CopyFileW(Join(from, found.cFileName).c_str(), Join(to, found.cFileName).c_str(), FALSE)) {
      Err("ninja: error: cannot write " + Generic(Join(to, found.cFileName)) + "\n");
      FindClose(search);
      return 1;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return 0;
}

// 4. xwin.exe: the Microsoft libraries' folder layout.

int Xwin(const std::vector<std::wstring>& args, const Options& options) {
  if (!HasFlag(args, L"--accept-license")) {
    Err("error: the Microsoft license must be accepted with --accept-license\n");
    return 1;
  }
  const std::wstring manifest = OptionValue(args, L"--manifest-version");
  const std::wstring output = OptionValue(args, L"--output");
  if (output.empty()) {
    Err("error: --output is required\n");
    return 1;
  }
  Out("xwin (kit de référence) : manifeste " + Utf8(manifest) + "\n");
  if (!options.fail_manifest.empty() && manifest == options.fail_manifest) {
    Err("error: manifest " + Utf8(manifest) + " could not be downloaded\n");
    return 1;
  }
  const std::wstring msvc = Join(output, L"VC\\Tools\\MSVC\\14.44.35207");
  const std::wstring include = Join(output, L"Windows Kits\\10\\Include\\10.0.26100.0");
  const std::wstring lib = Join(output, L"Windows Kits\\10\\Lib\\10.0.26100.0");
  const std::pair<std::wstring, const char*> files[] = {
      {Join(msvc, L"include\\vcruntime.h"), "#pragma once\n"},
      {Join(msvc, L"lib\\x64\\vcruntime.lib"), "!<arch>\n"},
      {Join(include, L"ucrt\\stdio.h"), "#pragma once\n"},
      {Join(include, L"um\\windows.h"), "#pragma once\n"},
      {Join(include, L"shared\\winerror.h"), "#pragma once\n"},
      {Join(include, L"winrt\\roapi.h"), "#pragma once\n"},
      {Join(lib, L"ucrt\\x64\\ucrt.lib"), "!<arch>\n"},
      {Join(lib, L"um\\x64\\kernel32.lib"), "!<arch>\n"},
  };
  for (const auto& [file, content] : files) {
    if (!WriteWholeFile(file, content)) {
      Err("error: cannot write " + Generic(file) + "\n");
      return 1;
    }
    Out("splat " + Generic(file) + "\n");
  }
  return 0;
}

// 5. curl.exe: files served from a local folder.

int Curl(const std::vector<std::wstring>& args) {
  std::wstring output, url;
  bool fail = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == L"-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == L"--retry" && i + 1 < args.size()) {
      ++i;
    } else if (args[i] == L"--fail" || args[i] == L"-f") {
      fail = true;
    } else if (!args[i].empty() && args[i][0] != L'-') {
      url = args[i];
    }
  }
  const size_t scheme = url.find(L"://");
  const size_t path_start = scheme == std::wstring::npos ? std::wstring::npos : url.find(L'/', scheme + 3);
  const std::wstring host = scheme == std::wstring::npos ? url : url.substr(scheme + 3, path_start - scheme - 3);
  std::wstring root = Env(L"REFKIT_CURL_ROOT");
  if (root.empty()) root = Join(Parent(SelfPath()), L"server");
  if (root.empty() || path_start == std::wstring::npos) {
    Err("curl: (6) Could not resolve host: " + Utf8(host) + "\n");
    return 6;
  }
  std::wstring file = root + url.substr(path_start);
  for (wchar_t& c : file) if (c == L'/') c = L'\\';
  std::string body;
  if (!ReadWholeFile(file, body)) {
    if (fail) {
      Err("curl: (22) The requested URL returned error: 404\n");
      return 22;
    }
    body = "404: Not Found";
  }
  if (output.empty()) {
    Out(body);
  } else if (!WriteWholeFile(output, body)) {
    Err("curl: (23) Failure writing output to destination\n");
    return 23;
  }
  return 0;
}

}  // namespace

// 6. kavrit.exe: "kavrit --recompile XEX OUTPUT", as the kit's project runs
// it, reads the executable and writes the "recompiled" source.

int Kavrit(const std::vector<std::wstring>& args) {
  if (args.size() == 3 && args[1] == L"--part") {
    if (WriteWholeFile(args[2], "// objet (kit de référence)\n")) return 0;
    Err("kavrit: cannot write " + Generic(args[2]) + "\n");
    return 1;
  }
  if (args.size() != 4 || args[1] != L"--recompile") {
    Out("kavrit 1.0 (kit de référence)\n");
    return 0;
  }
  std::string xex;
  if (!ReadWholeFile(args[2], xex)) {
    Err("kavrit: cannot read " + Generic(args[2]) + "\n");
    return 1;
  }
  Out("kavrit: " + std::to_string(xex.size()) + " octets lus dans " + Generic(args[2]) + "\n");
  if (!WriteWholeFile(args[3], "// recompiled from " + std::to_string(xex.size()) + " bytes\n")) {
    Err("kavrit: cannot write " + Generic(args[3]) + "\n");
    return 1;
  }
  return 0;
}

// 7. steam.exe: "-shutdown" ends the running client.

int Steam(const std::vector<std::wstring>& args) {
  if (!HasFlag(args, L"-shutdown")) return 0;
  DWORD pid = 0;
  DWORD size = sizeof pid;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam\\ActiveProcess", L"pid", RRF_RT_REG_DWORD, nullptr,
                   &pid, &size) != ERROR_SUCCESS) {
    return 1;
  }
  HANDLE client = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (!client) return 1;
  const BOOL ended = TerminateProcess(client, 0);
  CloseHandle(client);
  return ended ? 0 : 1;
}

// 8. Which program this copy is, by its own name.

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv, argv + argc);
  if (args.size() == 3 && args[1] == L"--refkit-sleep") {
    Sleep(static_cast<DWORD>(Number(args[2])));
    return 0;
  }

  const std::wstring name = ProgramName();
  const bool cmake_build = name == L"cmake" && args.size() > 1 && args[1] == L"--build";
  const bool part = name == L"kavrit" && args.size() > 1 && args[1] == L"--part";
  Options options;
  RunActions(Env(SteeringVariable(cmake_build ? L"cmake_build" : part ? L"kavrit_part" : name).c_str()), args, options);

  if (name == L"cmake") {
    if (HasFlag(args, L"--version")) {
      Out("cmake version 3.31.0 (kit de référence)\n");
      return 0;
    }
    if (cmake_build) return CmakeBuild(args.size() > 2 ? args[2] : std::wstring(), options);
    return CmakeConfigure(args, options);
  }
  if (name == L"xwin") return Xwin(args, options);
  if (name == L"curl") return Curl(args);
  if (name == L"kavrit") return Kavrit(args);
  if (name == L"steam") return Steam(args);
  if (name == L"refkit_tool") return 0;
  Out(Utf8(name) + " 1.0 (kit de référence)\n");
  return 0;
}
