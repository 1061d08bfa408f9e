#pragma once
// What the two pickers are given before they are shown, kept apart from the
// modal calls so it can be checked without a desktop.

#include <windows.h>
#include <commdlg.h>

#include <array>
#include <filesystem>

// The folder the folder picker opens at for `start`: `start` itself or its
// nearest ancestor that is a folder, else the root the walk ended on (which
// may not exist). Empty for an empty `start`: the dialog then opens where it
// was last.
std::filesystem::path PickFolderStart(const std::filesystem::path& start);

// Room for the chosen disc image's path, in characters.
constexpr DWORD kIsoPathChars = 4096;
using IsoPathBuffer = std::array<wchar_t, kIsoPathChars>;

// The open-file dialog's settings for the disc image, writing the choice into
// `file` (which it clears) and opening in `start_folder` (empty: where the
// dialog was last). Both must outlive the dialog.
OPENFILENAMEW IsoFileDialogSettings(HWND owner, IsoPathBuffer& file, const std::wstring& start_folder);
