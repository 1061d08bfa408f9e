#include "platform/elevation.h"

#include <shellapi.h>

#include <string>
#include <system_error>

#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/folder_grant.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// What the elevated copy refuses, so that it is not asked for in vain.
bool IsRefused(const fs::path& folder) {
  if (IsGrantRefused(folder)) return true;
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) return false;
  return !fs::is_directory(status) || !HoldsOnlyWhatMayBeOpened(folder);
}

}  // namespace

bool PrepareDirElevated(HWND owner, const fs::path& folder) {
  // The elevated copy would refuse it anyway; asking for consent first would
  // only puzzle the user.
  if (IsRefused(folder)) return false;

  std::wstring launcher(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, launcher.data(), static_cast<DWORD>(launcher.size()));
  if (length == 0 || length >= launcher.size()) return false;
  launcher.resize(length);
  const std::wstring parameters = QuoteCommandLine({L"--prepare-dir", folder.wstring()});

  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof(run);
  // NOASYNC: the call returns only once the process exists (or the user
  // declined), so its handle can be waited on at once.
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  run.hwnd = owner;
  run.lpVerb = L"runas";
  run.lpFile = launcher.c_str();
  run.lpParameters = parameters.c_str();
  run.nShow = SW_HIDE;
  if (!ShellExecuteExW(&run) || !run.hProcess) return false;

  WaitForSingleObject(run.hProcess, INFINITE);
  DWORD code = 1;
  if (!GetExitCodeProcess(run.hProcess, &code)) code = 1;
  CloseHandle(run.hProcess);
  // A read-only medium lets the preparation succeed and still refuses files.
  return code == 0 && IsFolderWritable(folder);
}

int PrepareDir(const fs::path& folder) {
  // Checked before anything is created: a refused place stays as it was. A
  // folder that already holds files of unknown origin is refused too, since
  // the grant would let every user replace them.
  if (IsRefused(folder)) return kPrepareNotAFolder;

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(fs::status(folder, ec))) return kPrepareNotAFolder;

  std::wstring system_folder = L"C:\\Windows\\System32";
  wchar_t buffer[MAX_PATH];
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  if (length > 0 && length < MAX_PATH) system_folder.assign(buffer, length);

  return RunHiddenAndWait(GrantCommandLine(system_folder, folder)).value_or(kPrepareToolNotStarted);
}
