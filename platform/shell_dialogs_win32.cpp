#include "platform/shell.h"

#include <shellapi.h>
#include <shobjidl.h>

#include <cwchar>

#include "platform/shell_dialog_setup.h"

namespace fs = std::filesystem;

bool ShellOpen(const std::wstring& target) {
  // Values above 32 mean success; the documented way to read the result.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

fs::path PickIsoFile(HWND owner, const fs::path& start_folder) {
  IsoPathBuffer file;
  const std::wstring start = start_folder.wstring();
  OPENFILENAMEW settings = IsoFileDialogSettings(owner, file, start);
  if (!GetOpenFileNameW(&settings)) return {};
  return fs::path(std::wstring(file.data(), wcsnlen(file.data(), file.size())));
}

namespace {

// The folder the dialog should show first, or nothing to keep the one it
// remembers.
void SetStartFolder(IFileOpenDialog* dialog, const fs::path& start) {
  const fs::path folder = PickFolderStart(start);
  if (folder.empty()) return;
  IShellItem* item = nullptr;
  if (FAILED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&item)))) return;
  dialog->SetFolder(item);
  item->Release();
}

fs::path ChosenFolder(IFileOpenDialog* dialog) {
  IShellItem* item = nullptr;
  if (FAILED(dialog->GetResult(&item))) return {};
  fs::path folder;
  PWSTR text = nullptr;
  // Only a file-system path is an answer; a virtual location has none.
  if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &text))) {
    folder = text;
    CoTaskMemFree(text);
  }
  item->Release();
  return folder;
}

}  // namespace

fs::path PickFolder(HWND owner, const std::wstring& title, const fs::path& start) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
    return {};
  }
  fs::path folder;
  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(dialog->GetOptions(&options)) &&
      SUCCEEDED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST))) {
    dialog->SetTitle(title.c_str());
    SetStartFolder(dialog, start);
    if (SUCCEEDED(dialog->Show(owner))) folder = ChosenFolder(dialog);
  }
  dialog->Release();
  return folder;
}
