#include "platform/shell_dialog_setup.h"

#include <system_error>

namespace fs = std::filesystem;

// The dialog reads the size to know which layout it was given: the whole
// 64-bit structure, reserved fields included.
static_assert(sizeof(OPENFILENAMEW) == 152);

fs::path PickFolderStart(const fs::path& start) {
  fs::path folder = start;
  while (!folder.empty()) {
    std::error_code ec;
    if (fs::is_directory(fs::status(folder, ec))) return folder;
    if (!folder.has_parent_path() || folder.parent_path() == folder) return folder;
    folder = folder.parent_path();
  }
  return folder;
}

OPENFILENAMEW IsoFileDialogSettings(HWND owner, IsoPathBuffer& file, const std::wstring& start_folder) {
  // Pairs of display text and pattern, each NUL-terminated, with one more NUL
  // after the last pair.
  static constexpr wchar_t kFilter[] =
      L"Image disque Xbox 360 (*.iso)\0*.iso\0"
      L"Tous les fichiers (*.*)\0*.*\0";
  file.fill(L'\0');
  OPENFILENAMEW settings{};
  settings.lStructSize = sizeof(settings);
  settings.hwndOwner = owner;
  settings.lpstrFilter = kFilter;
  settings.nFilterIndex = 1;
  settings.lpstrFile = file.data();
  settings.nMaxFile = static_cast<DWORD>(file.size());
  settings.lpstrTitle = L"Choisis l'ISO de ton Kelb 2 (Xbox 360)";
  // Without one the dialog may open in the launcher's working folder.
  if (!start_folder.empty()) settings.lpstrInitialDir = start_folder.c_str();
  settings.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  return settings;
}
