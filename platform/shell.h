#pragma once
// The Windows shell as the pages use it: opening things with their default
// program and the two pickers, plus the folder questions of files.h. Every
// helper answers plainly (empty or false) and leaves the message to the caller.

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/files.h"

// Opens a file, a folder or a web address with its default program. False
// when the shell says it could not (no program for it, nothing there); true
// does not prove that a window opened. UI thread.
bool ShellOpen(const std::wstring& target);

// Modal open-file dialog for the disc image, owned by `owner` and opened in
// `start_folder` (none: where the dialog was last). Empty when the user
// cancels or the dialog fails. UI thread.
std::filesystem::path PickIsoFile(HWND owner, const std::filesystem::path& start_folder);

// Modal folder picker owned by `owner`, opened at `start` or at its nearest
// existing ancestor. Empty when the user cancels or a step fails. Needs COM in
// a single-threaded apartment on the calling thread.
std::filesystem::path PickFolder(HWND owner, const std::wstring& title, const std::filesystem::path& start);
