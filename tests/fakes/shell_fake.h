#pragma once
// Link-time stand-ins for ShellOpen and the two pickers (the objects of
// platform/shell_dialogs_win32.cpp): a test says what the user picks and
// reads back what the launcher asked the shell for. UI thread only.

#include <windows.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace shell_fake {

struct FolderDialog {
  HWND owner = nullptr;
  std::wstring title;
  std::filesystem::path start;
};

struct Shell {
  // What the next dialogs answer, first in first out; when a queue is empty
  // its dialog answers as cancelled (an empty path).
  std::deque<std::filesystem::path> iso_answers;
  std::deque<std::filesystem::path> folder_answers;

  // What was asked for, in order.
  std::vector<std::wstring> opened;     // ShellOpen targets
  std::vector<HWND> iso_dialog_owners;  // one per PickIsoFile
  std::vector<std::filesystem::path> iso_dialog_starts;
  bool open_succeeds = true;            // what ShellOpen answers
  std::vector<FolderDialog> folder_dialogs;
};

Shell& Get();
void Reset();

}  // namespace shell_fake
