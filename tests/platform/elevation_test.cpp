// Folder preparation: the places it refuses, the grant it runs, and the
// elevated re-run of this very program in its preparation mode. Under Wine
// "runas" starts without a prompt and icacls.exe changes nothing, so the
// rights themselves are checked through the command line only.
#include "platform/elevation.h"

#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/install_marker.h"

#include "platform/command_line.h"
#include "platform/folder_grant.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;

fs::path WindowsFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  return std::wstring(buffer, length);
}

fs::path SystemFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  return std::wstring(buffer, length);
}

fs::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR text = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &text))) folder = text;
  CoTaskMemFree(text);
  return folder;
}

fs::path ShortName(const fs::path& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? fs::path(std::wstring(buffer, length)) : fs::path();
}

std::wstring Upper(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

fs::path MissingDriveRoot() {
  for (wchar_t c = L'Y'; c >= L'D'; --c) {
    const std::wstring root = std::wstring(1, c) + L":\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return root;
  }
  return {};
}

// A name nobody else uses, for folders the tests try to create in system places.
std::wstring UniqueName() { return L"kelb2-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()); }

fs::path TestProgramFolder() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return fs::path(buffer).parent_path();
}

std::vector<std::wstring> SplitBack(const std::wstring& line) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> args(argv, argv + count);
  LocalFree(argv);
  return args;
}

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
  TempDir dir;
  const fs::path windows = WindowsFolder();
  const fs::path program_files = KnownFolder(FOLDERID_ProgramFiles);
  const std::vector<fs::path> allowed = {
      program_files / L"Kelb2PC",
      ShortName(program_files) / L"Kelb2PC",
      KnownFolder(FOLDERID_ProgramFilesX86) / L"Kelb2PC",
      KnownFolder(FOLDERID_LocalAppData) / L"Kelb2PC" / L"cache",
      KnownFolder(FOLDERID_ProgramData) / L"Kelb2PC",
      program_files.wstring() + L" Kelb",
      windows.wstring() + L"2",
      windows.root_path() / (windows.filename().wstring() + L"Apps") / L"Kelb2PC",
      dir.path(),
      dir.path() / L"Jeux vidéo" / L"Kelb 2",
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
      ASSERT_EQ(RunHiddenAndWait(command), 0);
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
  EXPECT_EQ(PrepareDir(link_ / name), kPrepareNotAFolder);
  EXPECT_FALSE(fs::exists(WindowsFolder() / name));
}

TEST(GrantCommandLine, FolderWithSpacesAndFinalBackslashStaysOneArgument) {
  const std::wstring line = GrantCommandLine(L"C:\\Windows\\System32", L"C:\\Program Files\\Kelb 2\\");
  EXPECT_EQ(line,
            L"C:\\Windows\\System32\\icacls.exe \"C:\\Program Files\\Kelb 2\\\\\" /grant *S-1-5-32-545:(OI)(CI)M /Q");
  EXPECT_THAT(SplitBack(line), ElementsAre(L"C:\\Windows\\System32\\icacls.exe", L"C:\\Program Files\\Kelb 2\\",
                                           L"/grant", L"*S-1-5-32-545:(OI)(CI)M", L"/Q"));
}

TEST(GrantCommandLine, SystemFolderWithSpacesIsQuoted) {
  // Unquoted, CreateProcessW would look for "C:\Mon.exe" first.
  const std::wstring line = GrantCommandLine(L"C:\\Mon Windows\\System32", L"D:\\Jeux");
  EXPECT_EQ(SplitBack(line).front(), L"C:\\Mon Windows\\System32\\icacls.exe");
}

TEST(RunHiddenAndWait, GivesTheToolsOwnExitCode) {
  EXPECT_EQ(RunHiddenAndWait(QuoteCommandLine({(SystemFolder() / L"cmd.exe").wstring(), L"/c", L"exit 5"})), 5);
}

TEST(RunHiddenAndWait, GivesNothingWhenTheToolCannotStart) {
  TempDir dir;
  EXPECT_EQ(RunHiddenAndWait(QuoteCommandLine({(dir.path() / L"icacls.exe").wstring(), L"x"})), std::nullopt);
}

TEST(PrepareDir, CreatesMissingParentsAndSucceeds) {
  TempDir dir;
  const fs::path folder = dir.path() / L"Jeux vidéo" / L"Kelb 2";
  EXPECT_EQ(PrepareDir(folder), 0);
  EXPECT_TRUE(fs::is_directory(folder));
}

// The outermost part of `path` that does not exist, or nothing.
fs::path FirstMissing(const fs::path& path) {
  fs::path missing;
  for (fs::path p = fs::absolute(path); !fs::exists(p); p = p.parent_path()) {
    missing = p;
    if (p == p.parent_path()) break;
  }
  return missing;
}

// Places that would let any local user plant programs others run, once open
// to every user; relative paths, read against wherever the elevated copy
// happens to start.
TEST(PrepareDir, HostilePathsAreRefusedAndNothingIsCreated) {
  const std::wstring unique = UniqueName();
  const fs::path profiles = KnownFolder(FOLDERID_UserProfiles);
  const fs::path common_files = KnownFolder(FOLDERID_ProgramFilesCommon);
  const struct {
    const char* name;
    fs::path path;
  } cases[] = {
      {"ProgramData", KnownFolder(FOLDERID_ProgramData)},
      {"AllUsersStartUp", KnownFolder(FOLDERID_CommonStartup)},
      {"InsideAllUsersStartUp", KnownFolder(FOLDERID_CommonStartup) / unique},
      {"AllUsersStartMenu", KnownFolder(FOLDERID_CommonStartMenu) / unique},
      {"UserProfiles", profiles},
      {"UserProfilesLowerCase", L"c:\\users\\"},
      {"Public", KnownFolder(FOLDERID_Public)},
      {"InsidePublic", KnownFolder(FOLDERID_Public) / unique},
      {"AnotherUsersProfile", profiles / unique / L"jeu"},
      {"OwnProfile", KnownFolder(FOLDERID_Profile)},
      {"OwnRoamingAppDataHoldsTheStartMenu", KnownFolder(FOLDERID_RoamingAppData)},
      {"CommonFiles", common_files},
      {"InsideCommonFiles", common_files / unique / L"jeu"},
      {"CommonFilesThroughDotDot", common_files / L".." / common_files.filename() / unique},
      {"ProgramFilesThroughDotDot", KnownFolder(FOLDERID_ProgramFiles) / unique / L".."},
      {"InsideWindows", WindowsFolder() / unique},
      {"System", SystemFolder()},
      {"Parent", L".."},
      {"Relative", unique},
      {"DriveRelative", L"C:" + unique},
      {"RootRelative", L"\\" + unique},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.path.empty());
    const fs::path missing = FirstMissing(c.path);
    EXPECT_TRUE(IsGrantRefused(c.path)) << c.path;
    EXPECT_EQ(PrepareDir(c.path), kPrepareNotAFolder) << c.path;
    if (!missing.empty()) {
      EXPECT_FALSE(fs::exists(missing)) << missing << " was created";
    }
  }
}

// The grant reaches what is inside: only a folder with nothing in it, or this
// game's own install, may be opened.
TEST(PrepareDir, ExistingFolderOnlyWhenEmptyOrThisGamesInstall) {
  const std::string marker = InstallMarkerText({{"kelb2.exe", 3, std::string(40, 'a')}});
  const struct {
    const char* name;
    std::vector<std::pair<std::wstring, std::string>> files;
    int exit_code;
  } cases[] = {
      {"Empty", {}, 0},
      {"ThisGamesInstall", {{kInstallMarkerName, marker}, {L"kelb2.exe", "exe"}, {L"kelb2.toml", "[app]\n"}}, 0},
      {"SomeoneElsesFiles", {{L"kelb2.toml", "[app]\n"}}, kPrepareNotAFolder},
      {"MarkerCutShort", {{kInstallMarkerName, marker.substr(0, marker.size() - 1)}}, kPrepareNotAFolder},
      {"OnlyAnEmptySubfolder", {{L"dossier\\", ""}}, kPrepareNotAFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir.path() / L"jeu";
    fs::create_directory(folder);
    for (const auto& [name, content] : c.files) {
      if (name.back() == L'\\') {
        fs::create_directory(folder / name);
      } else {
        WriteFile(folder / name, content);
      }
    }
    EXPECT_EQ(PrepareDir(folder), c.exit_code);
    for (const auto& [name, content] : c.files) {
      if (name.back() != L'\\') {
        EXPECT_EQ(ReadFile(folder / name), content) << name;
      }
    }
  }
}

TEST(PrepareDir, FileOrPathThroughAFileIsNotAFolder) {
  TempDir dir;
  WriteFile(dir.path() / L"image.iso", "iso");
  EXPECT_EQ(PrepareDir(dir.path() / L"image.iso"), kPrepareNotAFolder);
  EXPECT_EQ(PrepareDir(dir.path() / L"image.iso" / L"jeu"), kPrepareNotAFolder);
  EXPECT_EQ(ReadFile(dir.path() / L"image.iso"), "iso");
}

TEST(PrepareDir, RefusedPlacesAreLeftUntouched) {
  const std::wstring name = UniqueName();
  const fs::path inside_windows = WindowsFolder() / name;
  EXPECT_EQ(PrepareDir(inside_windows / L"jeu"), kPrepareNotAFolder);
  EXPECT_FALSE(fs::exists(inside_windows)) << "created before being refused";
  EXPECT_EQ(PrepareDir(WindowsFolder().root_path()), kPrepareNotAFolder);
  EXPECT_EQ(PrepareDir(KnownFolder(FOLDERID_ProgramFiles)), kPrepareNotAFolder);
}

TEST(PrepareDirElevated, NewFolderWithSpacesAndFinalBackslashIsCreatedAndWritable) {
  TempDir dir;
  const fs::path folder = dir.path().wstring() + L"\\Jeux vidéo\\Kelb 2\\";
  EXPECT_TRUE(PrepareDirElevated(nullptr, folder));
  EXPECT_TRUE(fs::is_directory(dir.path() / L"Jeux vidéo" / L"Kelb 2"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "the folder name reached the elevated copy altered";
}

TEST(PrepareDirElevated, ExistingFileFails) {
  TempDir dir;
  WriteFile(dir.path() / L"image.iso", "iso");
  EXPECT_FALSE(PrepareDirElevated(nullptr, dir.path() / L"image.iso"));
}

TEST(PrepareDirElevated, RefusedPlaceFailsWithoutCreatingAnything) {
  const fs::path inside_windows = WindowsFolder() / UniqueName();
  EXPECT_FALSE(PrepareDirElevated(nullptr, inside_windows));
  EXPECT_FALSE(fs::exists(inside_windows));
}

}  // namespace
