#include "platform/elevation.h"

#include <shellapi.h>

#include <string>

#include "platform/command_line.h"
#include "platform/files.h"

namespace fs = std::filesystem;

bool PrepareDirElevated(HWND owner, const fs::path& folder, const Game& game, std::string& message) {
  // The elevated copy would refuse it anyway; asking for consent first would
  // only puzzle the user.
  message = GrantRefusal(folder, game);
  if (!message.empty()) return false;

  std::wstring launcher(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, launcher.data(), static_cast<DWORD>(launcher.size()));
  if (length == 0 || length >= launcher.size()) return false;
  launcher.resize(length);
  const std::wstring parameters = QuoteCommandLine({L"--prepare-dir", folder.wstring()});

  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof(run);
  // NOASYNC: the call returns only once the process exists (or the user
  // declined), so its handle can be waited on at once. NOZONECHECKS: this
  // very file is already running; extracted by Explorer from a downloaded
  // zip it carries the mark of the web, and the shell's zone check could
  // ask "Voulez-vous exécuter ce fichier ?" again before the consent prompt.
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_NOZONECHECKS;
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
  if (code == kPrepareNotAFolder) {
    message = "La préparation l'a refusé : il a changé pendant qu'elle travaillait, ou ce n'est pas un dossier que le "
              "lanceur peut ouvrir à tous. Réessaie, ou choisis un nouveau dossier.";
    return false;
  }
  if (code == kPrepareGrantFailed) {
    message = "Windows n'a pas laissé la préparation donner les droits sur ce dossier : choisis-en un autre.";
    return false;
  }
  // A read-only medium lets the preparation succeed and still refuses files.
  return code == kPrepared && IsFolderWritable(folder);
}

int PrepareDir(const fs::path& folder, const Game& game) { return PrepareHeldFolder(folder, game, GrantUsersModify); }
