#pragma once
// Under Wine, links are made on the Linux side by a Linux program, which
// Wine starts like any other: from the Windows side they cannot be made, and
// the Linux side ignores Windows' sharing rules, as a hostile program would.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "config/text.h"
#include "support/temp_dir.h"

class LinuxSide {
 public:
  LinuxSide() {
    using UnixName = char*(CDECL*)(const wchar_t*);
    unix_name_ = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  }
  // Links made here are removed from the Linux side: from the Windows side a
  // removal would follow them into their targets.
  ~LinuxSide() {
    for (const std::filesystem::path& link : links_) Run("rm -f " + Quoted(link) + "\n");
  }
  LinuxSide(const LinuxSide&) = delete;
  LinuxSide& operator=(const LinuxSide&) = delete;

  // False outside Wine.
  bool available() const { return unix_name_ != nullptr; }

  std::string Unix(const std::filesystem::path& path) const {
    char* name = unix_name_(path.c_str());
    std::string text = name ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return text;
  }

  // The path's Linux name as one word of a shell script.
  std::string Quoted(const std::filesystem::path& path) const {
    std::string quoted = "'";
    for (char c : Unix(path)) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  // Starts a shell script. Wine cannot wait on a Linux process, so the
  // script says it ended, and how, in a file of its own.
  std::filesystem::path Start(const std::string& script) {
    const std::wstring name = L"script-" + std::to_wstring(script_count_++);
    const std::filesystem::path file = scripts_.path() / (name + L".sh");
    const std::filesystem::path done = scripts_.path() / (name + L".fin");
    WriteFile(file, "(\n" + script + "\n)\necho $? > '" + Unix(done) + ".tmp' && mv '" + Unix(done) + ".tmp' '" +
                        Unix(done) + "'\n");
    std::wstring command_line = QuoteCommandLine({L"Z:\\bin\\sh", Utf8ToWide(Unix(file))});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    }
    return done;
  }

  // The script's exit status once it has ended; -1 after 30 s.
  static int Wait(const std::filesystem::path& done) {
    for (int i = 0; i < 3000 && !std::filesystem::exists(done); ++i) Sleep(10);
    const std::string status = ReadFile(done);
    return status.empty() ? -1 : std::stoi(status);
  }

  int Run(const std::string& script) { return Wait(Start(script)); }

  // A link at `link` to `target`; true when it was made.
  bool Link(const std::filesystem::path& link, const std::filesystem::path& target) {
    if (Run("ln -s " + Quoted(target) + " " + Quoted(link) + "\n") != 0) return false;
    links_.push_back(link);
    return true;
  }
  // A link made by a script of the caller's, removed with the others.
  void Remember(const std::filesystem::path& link) { links_.push_back(link); }

 private:
  char*(CDECL* unix_name_)(const wchar_t*) = nullptr;
  TempDir scripts_;
  int script_count_ = 0;
  std::vector<std::filesystem::path> links_;
};
