// Folder preparation: the places it refuses, what it grants and through
// which handle, and the elevated re-run of this very program in its
// preparation mode. Under Wine "runas" starts without a prompt and rights set
// on a file are not kept, so the grant is checked by recording what it is
// given: the handle, where that handle leads, and which file it is.
#include "platform/elevation.h"

#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "config/install_marker.h"
#include "config/text.h"
#include "disc/sha1.h"
#include "platform/command_line.h"
#include "platform/folder_grant.h"
#include "platform/held_folder.h"
#include "prepare_fixture.h"
#include "support/linux_side.h"
#include "support/processes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace prepare_fixture;
using ::testing::UnorderedElementsAreArray;
TEST(IsGrantRefused, RefusesVolumeRootsTheWindowsFolderAndProgramFilesThemselves) {
  const fs::path windows = WindowsFolder();
  const fs::path program_files = KnownFolder(FOLDERID_ProgramFiles);
  ASSERT_FALSE(windows.empty());
  ASSERT_FALSE(program_files.empty());
  const std::vector<fs::path> refused = {
      windows.root_path(),
      MissingDriveRoot(),
      windows,
      Upper(windows.wstring()),
      windows / L"System32",
      windows / L"Temp" / L"pas encore créé" / L"ni celui-ci",
      (windows / L"System32").generic_wstring(),
      program_files / L".." / windows.filename() / L"Fonts",
      program_files,
      program_files.wstring() + L"\\",
      Upper(program_files.wstring()),
      ShortName(program_files),
      program_files / L"Kelb2PC" / L"..",
      KnownFolder(FOLDERID_ProgramFilesX86),
  };
  for (const fs::path& path : refused) {
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(IsGrantRefused(path)) << path;
  }
}

TEST(IsGrantRefused, AllowsFoldersBelowProgramFilesAndBesideWindows) {
  const fs::path windows = WindowsFolder();
  const fs::path program_files = KnownFolder(FOLDERID_ProgramFiles);
  const std::vector<fs::path> allowed = {
      program_files / L"Kelb2PC",
      ShortName(program_files) / L"Kelb2PC",
      KnownFolder(FOLDERID_ProgramFilesX86) / L"Kelb2PC",
      KnownFolder(FOLDERID_ProgramData) / L"Kelb2PC",
      program_files.wstring() + L" Kelb",
      windows.wstring() + L"2",
      windows.root_path() / (windows.filename().wstring() + L"Apps") / L"Kelb2PC",
  };
  for (const fs::path& path : allowed) EXPECT_FALSE(IsGrantRefused(path)) << path;
}

// The build puts a link to the Windows folder beside this program under Wine;
// on Windows a junction made here stands in for it.
class LinkToWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_ = TestProgramFolder() / L"lien_vers_windows";
    if (!fs::exists(link_)) {
      link_ = dir_.path() / L"lien vers windows";
      const std::wstring command = QuoteCommandLine(
          {(SystemFolder() / L"cmd.exe").wstring(), L"/c", L"mklink", L"/J", link_.wstring(), WindowsFolder().wstring()});
      ASSERT_EQ(RunAndWait(command), 0);
    }
    ASSERT_TRUE(fs::is_directory(link_ / L"System32")) << link_ << " does not lead to the Windows folder";
  }
  TempDir dir_;
  fs::path link_;
};

TEST_F(LinkToWindowsTest, IsJudgedByWhereItLeads) {
  EXPECT_TRUE(IsGrantRefused(link_));
  EXPECT_TRUE(IsGrantRefused(link_ / L"pas encore créé"));
  const std::wstring name = UniqueName();
  EXPECT_EQ(PrepareDir(link_ / name, kKelb2), kPrepareNotAFolder);
  EXPECT_FALSE(fs::exists(WindowsFolder() / name));
}

TEST_F(PrepareDirTest, NewFolderAndItsMissingParentsAreCreatedAndOnlyItIsGranted) {
  const fs::path folder = dir_.path() / L"Jeux vidéo" / L"Kelb 2";
  EXPECT_EQ(Prepare(folder.wstring() + L"\\"), kPrepared);
  EXPECT_TRUE(fs::is_directory(folder));
  ASSERT_EQ(Log().granted.size(), 1u);
  EXPECT_EQ(Log().granted[0].final_path, folder);
  EXPECT_TRUE(Log().granted[0].folder);
  EXPECT_EQ(std::make_pair(Log().granted[0].volume, Log().granted[0].file_index), FileIdentity(folder));
}

// Anywhere but at a volume's root or straight in Program Files or
// ProgramData, the folder that would hold the new one belongs to a program,
// which may load what appears in it.
TEST_F(PrepareDirTest, NewFoldersAreMadeOnlyWhereProgramsKeepTheirFolders) {
  const fs::path program_files = KnownFolder(FOLDERID_ProgramFiles);
  const fs::path vendor = program_files / UniqueName();
  const fs::path ours = program_files / (UniqueName() + L"-nous");
  fs::create_directory(vendor);
  fs::create_directories(dir_.path());
  for (const fs::path& refused : {vendor / L"plugins", dir_.path() / L"jeu" / L"x"}) {
    EXPECT_EQ(GrantRefusal(refused, kKelb2),
              "Le lanceur ne crée un dossier protégé que directement dans Program Files, dans ProgramData ou à la "
              "racine d'un disque (le dossier qui le contiendrait appartient à un autre programme) : choisis par "
              "exemple Kelb2PC sous Program Files.")
        << refused;
    EXPECT_EQ(Prepare(refused), kPrepareNotAFolder) << refused;
    EXPECT_FALSE(fs::exists(refused.parent_path() / L"jeu")) << refused;
    EXPECT_FALSE(fs::exists(refused)) << refused;
  }
  EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());

  EXPECT_EQ(GrantRefusal(ours / L"Kelb2PC", kKelb2), "");
  EXPECT_EQ(Prepare(ours / L"Kelb2PC"), kPrepared);
  EXPECT_THAT(GrantedPaths(), ::testing::ElementsAre(ours / L"Kelb2PC"));
  std::error_code ec;
  fs::remove_all(vendor, ec);
  fs::remove_all(ours, ec);
}

// A retry must not find what a failed run made and take it for another
// program's folder.
TEST_F(PrepareDirTest, FoldersMadeByAFailedRunAreTakenAwayAgain) {
  const fs::path folder = dir_.path() / L"Jeux" / L"Kelb2PC";
  EXPECT_EQ(PrepareHeldFolder(folder, kKelb2, [](const GrantTarget&) { return false; }), kPrepareGrantFailed);
  EXPECT_FALSE(fs::exists(dir_.path()));
  EXPECT_EQ(Prepare(folder), kPrepared);
}

// Wine keeps no rights, so what the grant sets is checked as it is built:
// modify rights for Users, inherited by what a folder will hold, beside the
// entries the object had.
TEST(DaclGrantingUsersModify, AddsModifyForUsersAndKeepsWhatWasThere) {
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
  alignas(DWORD) BYTE buffer[256];
  const auto original = reinterpret_cast<PACL>(buffer);
  ASSERT_TRUE(InitializeAcl(original, sizeof buffer, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAceEx(original, ACL_REVISION, INHERITED_ACE | OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                    FILE_ALL_ACCESS, administrators));

  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    const PACL dacl = DaclGrantingUsersModify(original, folder);
    ASSERT_NE(dacl, nullptr);
    bool users_found = false;
    bool administrators_kept = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
      ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
      const PSID sid = &ace->SidStart;
      if (IsWellKnownSid(sid, WinBuiltinUsersSid)) {
        users_found = true;
        EXPECT_EQ(ace->Mask, 0x1301BFu);  // what icacls calls M
        EXPECT_EQ(ace->Header.AceFlags, folder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0);
      } else if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) {
        administrators_kept = (ace->Header.AceFlags & INHERITED_ACE) && ace->Mask == FILE_ALL_ACCESS;
      }
    }
    EXPECT_TRUE(users_found);
    EXPECT_TRUE(administrators_kept);
    LocalFree(dacl);
  }
}

TEST_F(PrepareDirTest, TheRealGrantIsSetThroughTheHandle) {
  EXPECT_EQ(PrepareDir(dir_.path() / L"jeu", kKelb2), kPrepared);
  EXPECT_TRUE(fs::is_directory(dir_.path() / L"jeu"));
}

// A folder the preparation did not create, empty or not, is where another
// program may load plug-ins from: only this game's own install is opened.
TEST_F(PrepareDirTest, ExistingEmptyFolderBelowProgramFilesIsRefused) {
  const fs::path vendor = KnownFolder(FOLDERID_ProgramFiles) / UniqueName();
  const fs::path plugins = vendor / L"plugins";
  ASSERT_TRUE(fs::create_directories(plugins));
  EXPECT_NE(GrantRefusal(plugins, kKelb2), "");
  EXPECT_EQ(Prepare(plugins), kPrepareNotAFolder);
  EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
  std::error_code ec;
  fs::remove_all(vendor, ec);
}

TEST(PrepareDirElevated, NewFolderWithSpacesAndFinalBackslashIsCreatedAndWritable) {
  RootDir dir;
  const fs::path folder = dir.path().wstring() + L"\\Jeux vidéo\\Kelb 2\\";
  std::string refusal;
  EXPECT_TRUE(PrepareDirElevated(nullptr, folder, kKelb2, refusal));
  EXPECT_EQ(refusal, "");
  EXPECT_TRUE(fs::is_directory(dir.path() / L"Jeux vidéo" / L"Kelb 2"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "the folder name reached the elevated copy altered";
}

TEST(PrepareDirElevated, RefusalsSayWhyWithoutStartingTheElevatedCopy) {
  RootDir dir;
  WriteFile(dir.path() / L"image.iso", "iso");
  WriteFile(dir.path() / L"autre" / L"service.dll", "MZ");
  const fs::path inside_windows = WindowsFolder() / UniqueName();
  const struct {
    fs::path folder;
    const char* says;
  } cases[] = {
      {dir.path() / L"image.iso", "un fichier, pas un dossier"},
      {inside_windows, "appartient à Windows"},
      {L"\\\\localhost\\C$\\Jeux", "réseau"},
      {dir.path() / L"autre", "ne contient pas le jeu"},
  };
  for (const auto& c : cases) {
    std::string refusal;
    EXPECT_FALSE(PrepareDirElevated(nullptr, c.folder, kKelb2, refusal)) << c.folder;
    EXPECT_THAT(refusal, ::testing::HasSubstr(c.says)) << c.folder;
  }
  EXPECT_FALSE(fs::exists(inside_windows));
}

}  // namespace
