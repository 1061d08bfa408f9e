// Windows' controlled folder access, as the folders page learns of it: the
// test sets the protection's registry values in the test prefix, the way
// Windows Security and a policy store them.

#include "platform/machine.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/user_profile_lock.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kKey[] =
    L"SOFTWARE\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\Controlled Folder Access";
constexpr wchar_t kPolicyKey[] =
    L"SOFTWARE\\Policies\\Microsoft\\Windows Defender\\Windows Defender Exploit Guard\\Controlled Folder Access";

class ControlledFoldersTest : public ::testing::Test {
 protected:
  // Held from before the first change to after the clean-up: the keys are the machine's.
  UserProfileLock lock_;

  void TearDown() override {
    for (const wchar_t* key : {kKey, kPolicyKey}) RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);
  }

  static void SetMode(const wchar_t* key, DWORD mode) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, L"EnableControlledFolderAccess", REG_DWORD, &mode, sizeof mode),
              ERROR_SUCCESS);
  }
  static void AddFolder(const fs::path& folder) {
    const DWORD zero = 0;
    const std::wstring key = std::wstring(kKey) + L"\\ProtectedFolders";
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), folder.c_str(), REG_DWORD, &zero, sizeof zero),
              ERROR_SUCCESS);
  }
  static bool Guarded(const std::vector<fs::path>& folders, const fs::path& folder) {
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
  }
  static fs::path Documents() {
    wchar_t* path = nullptr;
    SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &path);
    const fs::path documents = path ? path : L"";
    CoTaskMemFree(path);
    return documents;
  }

  TempDir dir_;
};

TEST_F(ControlledFoldersTest, OnlyABlockingProtectionGuardsDocumentsAndTheAddedFolders) {
  const fs::path added = dir_.path() / L"Protégé";
  AddFolder(added);
  ASSERT_FALSE(Documents().empty());
  const struct {
    const char* name;
    DWORD mode;
    bool guarded;
  } cases[] = {{"off", 0, false}, {"blocking", 1, true}, {"audit only", 2, false}, {"disks only", 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetMode(kKey, c.mode);
    const std::vector<fs::path> folders = ControlledFolders();
    EXPECT_EQ(Guarded(folders, Documents()), c.guarded);
    EXPECT_EQ(Guarded(folders, added), c.guarded);
  }
}

TEST_F(ControlledFoldersTest, APolicyWinsOverTheUsersChoice) {
  SetMode(kKey, 1);
  SetMode(kPolicyKey, 0);
  EXPECT_TRUE(ControlledFolders().empty());
  SetMode(kKey, 0);
  SetMode(kPolicyKey, 1);
  EXPECT_TRUE(Guarded(ControlledFolders(), Documents()));
}

TEST_F(ControlledFoldersTest, NothingIsGuardedWithoutTheProtectionsKey) { EXPECT_TRUE(ControlledFolders().empty()); }

}  // namespace
