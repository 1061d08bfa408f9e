#include "platform/steam.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "config/text.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSteamKey[] = L"Software\\Valve\\Steam";
constexpr wchar_t kActiveProcessKey[] = L"Software\\Valve\\Steam\\ActiveProcess";

bool AllDigits(const std::wstring& name) {
  if (name.empty()) return false;
  for (wchar_t c : name) {
    if (c < L'0' || c > L'9') return false;
  }
  return true;
}

}  // namespace

SteamInstall FindSteam() {
  SteamInstall steam;
  wchar_t path[32768];
  DWORD size = sizeof path;
  if (RegGetValueW(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", RRF_RT_REG_SZ, nullptr, path, &size) != ERROR_SUCCESS) {
    return steam;
  }
  // Steam writes it with forward slashes ("c:/program files (x86)/steam").
  const fs::path folder = fs::path(path).make_preferred();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return steam;
  steam.folder = folder;
  // "0" is where Steam keeps what belongs to no account.
  for (auto it = fs::directory_iterator(folder / L"userdata", ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::wstring name = it->path().filename().wstring();
    std::error_code dir_ec;
    if (AllDigits(name) && name != L"0" && it->is_directory(dir_ec)) steam.accounts.push_back(it->path());
  }
  return steam;
}

std::uint32_t RunningSteam() {
  DWORD pid = 0;
  DWORD size = sizeof pid;
  if (RegGetValueW(HKEY_CURRENT_USER, kActiveProcessKey, L"pid", RRF_RT_REG_DWORD, nullptr, &pid, &size) !=
          ERROR_SUCCESS ||
      pid == 0) {
    return 0;
  }
  // The value stays behind when Steam is killed: only a live process counts.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  if (!process) return 0;
  const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return alive ? pid : 0;
}

bool CloseSteam(const SteamInstall& steam, std::uint32_t process_id, double seconds) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  if (!process) return true;  // already gone
  bool closed = false;
  if (StartDetachedProcess({(steam.folder / L"steam.exe").wstring(), L"-shutdown"}, steam.folder)) {
    closed = WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000.0)) == WAIT_OBJECT_0;
  }
  CloseHandle(process);
  return closed;
}

bool StartSteam(const SteamInstall& steam) {
  return StartDetachedProcess({(steam.folder / L"steam.exe").wstring()}, steam.folder);
}

std::filesystem::path SteamArtworkFile(const std::filesystem::path& account, std::uint32_t id, const SteamArtwork& art) {
  return account / L"config" / L"grid" / (std::to_wstring(id) + Utf8ToWide(art.suffix) + L".png");
}
