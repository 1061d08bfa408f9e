#pragma once
// Shell shortcuts (.lnk) to the launcher: made on the desktop and in the
// Start menu, read back so that only one that still leads where it was made
// to lead is ever removed.

#include <filesystem>
#include <string>

struct ShellShortcut {
  std::filesystem::path target;
  std::wstring arguments;
  std::filesystem::path working_dir;
  std::filesystem::path icon;  // its first icon is shown
  std::wstring description;
  std::wstring app_id;         // the taskbar's AppUserModelID, so the game's launcher and its pin group together
};

// Writes `link`, replacing a file of that name; false with the failed call
// named in `message`.
bool SaveShortcut(const std::filesystem::path& link, const ShellShortcut& shortcut, std::string& message);

// The target, arguments and working folder of a shortcut file; false when it
// is missing or not a shortcut.
bool ReadShortcut(const std::filesystem::path& link, ShellShortcut& shortcut);

// The full path of the running launcher.
std::filesystem::path LauncherProgram();
