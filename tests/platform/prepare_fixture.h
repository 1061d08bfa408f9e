#pragma once
// What the folder preparation's tests share: the places of a Windows machine
// they reach, a folder at the system drive's root for what may be created
// there, and a grant that records what it is given instead of setting it
// (Wine keeps no rights).

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "config/game.h"
#include "platform/folder_grant.h"

namespace prepare_fixture {

namespace fs = std::filesystem;
inline fs::path WindowsFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  return std::wstring(buffer, length);
}

inline fs::path SystemFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  return std::wstring(buffer, length);
}

inline fs::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR text = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &text))) folder = text;
  CoTaskMemFree(text);
  return folder;
}

inline fs::path ShortName(const fs::path& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? fs::path(std::wstring(buffer, length)) : fs::path();
}

inline std::wstring Upper(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

inline fs::path MissingDriveRoot() {
  for (wchar_t c = L'Y'; c >= L'D'; --c) {
    const std::wstring root = std::wstring(1, c) + L":\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return root;
  }
  return {};
}

// A name nobody else uses, for folders the tests try to create in system places.
inline std::wstring UniqueName() { return L"kelb2-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()); }

inline fs::path TestProgramFolder() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return fs::path(buffer).parent_path();
}

// What the grant was given, recorded instead of set (Wine keeps no rights).
struct Granted {
  fs::path final_path;
  bool folder = false;
  DWORD volume = 0;
  ULONGLONG file_index = 0;
};

struct GrantLog {
  std::vector<Granted> granted;
  std::function<void()> before;  // runs first, as a slow grant would let time pass
};

inline GrantLog& Log() {
  static GrantLog log;
  return log;
}

inline bool RecordGrant(const GrantTarget& target) {
  if (Log().before) Log().before();
  BY_HANDLE_FILE_INFORMATION information{};
  GetFileInformationByHandle(target.handle, &information);
  Log().granted.push_back({target.final_path, target.folder, information.dwVolumeSerialNumber,
                           (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow});
  return true;
}

// Which file `path` is, links followed.
inline std::pair<DWORD, ULONGLONG> FileIdentity(const fs::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  GetFileInformationByHandle(handle, &information);
  CloseHandle(handle);
  return {information.dwVolumeSerialNumber,
          (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// A folder at the system drive's root, not created: new folders are made
// only there or in Program Files, and the temporary folder lies in a user
// profile, which the preparation refuses.
class RootDir {
 public:
  RootDir() {
    std::random_device random;
    path_ = WindowsFolder().root_path() / (L"kelb2-test-" + std::to_wstring(random()));
  }
  ~RootDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  RootDir(const RootDir&) = delete;
  RootDir& operator=(const RootDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class PrepareDirTest : public ::testing::Test {
 protected:
  void SetUp() override { Log() = {}; }
  void TearDown() override { Log() = {}; }

  int Prepare(const fs::path& folder) { return PrepareHeldFolder(folder, kKelb2, RecordGrant); }

  std::vector<fs::path> GrantedPaths() const {
    std::vector<fs::path> paths;
    for (const Granted& g : Log().granted) paths.push_back(g.final_path);
    return paths;
  }

  RootDir dir_;
};

}  // namespace prepare_fixture
