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
#include "support/linux_side.h"
#include "support/processes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using ::testing::UnorderedElementsAreArray;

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
  EXPECT_EQ(PrepareDir(link_ / name), kPrepareNotAFolder);
  EXPECT_FALSE(fs::exists(WindowsFolder() / name));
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

GrantLog& Log() {
  static GrantLog log;
  return log;
}

bool RecordGrant(const GrantTarget& target) {
  if (Log().before) Log().before();
  BY_HANDLE_FILE_INFORMATION information{};
  GetFileInformationByHandle(target.handle, &information);
  Log().granted.push_back({target.final_path, target.folder, information.dwVolumeSerialNumber,
                           (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow});
  return true;
}

// Which file `path` is, links followed.
std::pair<DWORD, ULONGLONG> FileIdentity(const fs::path& path) {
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

  int Prepare(const fs::path& folder) { return PrepareHeldFolder(folder, RecordGrant); }

  std::vector<fs::path> GrantedPaths() const {
    std::vector<fs::path> paths;
    for (const Granted& g : Log().granted) paths.push_back(g.final_path);
    return paths;
  }

  RootDir dir_;
};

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
    EXPECT_EQ(GrantRefusal(refused), kNotWhereToCreate) << refused;
    EXPECT_EQ(Prepare(refused), kPrepareNotAFolder) << refused;
    EXPECT_FALSE(fs::exists(refused.parent_path() / L"jeu")) << refused;
    EXPECT_FALSE(fs::exists(refused)) << refused;
  }
  EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());

  EXPECT_EQ(GrantRefusal(ours / L"Kelb2PC"), "");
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
  EXPECT_EQ(PrepareHeldFolder(folder, [](const GrantTarget&) { return false; }), kPrepareGrantFailed);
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
  EXPECT_EQ(PrepareDir(dir_.path() / L"jeu"), kPrepared);
  EXPECT_TRUE(fs::is_directory(dir_.path() / L"jeu"));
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
// happens to start; network and device spellings, which can name a protected
// local folder under another name.
TEST_F(PrepareDirTest, HostilePathsAreRefusedAndNothingIsCreatedOrGranted) {
  const std::wstring unique = UniqueName();
  const fs::path profiles = KnownFolder(FOLDERID_UserProfiles);
  const fs::path common_files = KnownFolder(FOLDERID_ProgramFilesCommon);
  const std::wstring local = (dir_.path() / unique).wstring();  // "C:\kelb2-test-…\…"
  const std::wstring drive = local.substr(0, 1);
  const std::wstring after_drive = local.substr(3);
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
      {"InsideOwnProfile", KnownFolder(FOLDERID_LocalAppData) / unique / L"cache"},
      {"OwnTemporaryFolder", fs::temp_directory_path() / unique},
      {"CommonFiles", common_files},
      {"InsideCommonFiles", common_files / unique / L"jeu"},
      {"CommonFilesThroughDotDot", common_files / L".." / common_files.filename() / unique},
      {"ProgramFilesThroughDotDot", KnownFolder(FOLDERID_ProgramFiles) / unique / L".."},
      {"InsideWindows", WindowsFolder() / unique},
      {"DeepInsideWindows", WindowsFolder() / unique / L"jeu"},
      {"DriveRoot", WindowsFolder().root_path()},
      {"ProgramFiles", KnownFolder(FOLDERID_ProgramFiles)},
      {"System", SystemFolder()},
      {"Parent", L".."},
      {"Relative", unique},
      {"DriveRelative", L"C:" + unique},
      {"RootRelative", L"\\" + unique},
      {"AdministrativeShare", L"\\\\localhost\\" + drive + L"$\\" + after_drive},
      {"AdministrativeShareByAddress", L"\\\\127.0.0.1\\" + drive + L"$\\" + after_drive},
      {"AdministrativeShareWithSlashes", L"//localhost/" + drive + L"$/" + after_drive},
      {"LongUnc", L"\\\\?\\UNC\\localhost\\" + drive + L"$\\" + after_drive},
      {"LongLocal", L"\\\\?\\" + local},
      {"Device", L"\\\\.\\" + local},
      {"NtObject", L"\\??\\" + local},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.path.empty());
    const fs::path missing = FirstMissing(c.path);
    EXPECT_NE(GrantRefusal(c.path), "") << c.path;
    EXPECT_EQ(Prepare(c.path), kPrepareNotAFolder) << c.path;
    EXPECT_EQ(PrepareDir(c.path), kPrepareNotAFolder) << c.path;
    if (!missing.empty()) {
      EXPECT_FALSE(fs::exists(missing)) << missing << " was created";
    }
    EXPECT_FALSE(fs::exists(local)) << "created through " << c.path;
    EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
  }
}

// A folder the preparation did not create, empty or not, is where another
// program may load plug-ins from: only this game's own install is opened.
TEST_F(PrepareDirTest, ExistingEmptyFolderBelowProgramFilesIsRefused) {
  const fs::path vendor = KnownFolder(FOLDERID_ProgramFiles) / UniqueName();
  const fs::path plugins = vendor / L"plugins";
  ASSERT_TRUE(fs::create_directories(plugins));
  EXPECT_NE(GrantRefusal(plugins), "");
  EXPECT_EQ(Prepare(plugins), kPrepareNotAFolder);
  EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
  std::error_code ec;
  fs::remove_all(vendor, ec);
}

std::string Sha1Of(const std::string& content) {
  return Sha1Hex({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
}

// The files of an install as the launcher leaves them, and the marker that
// lists them.
struct InstallFile {
  std::wstring name;
  std::string content;
  bool listed = true;
};

const std::vector<InstallFile>& GameInstall() {
  static const std::vector<InstallFile> files = {
      {L"kelb2.exe", "MZ le jeu"},
      {L"SDL2.dll", "MZ une bibliothèque"},
      {L"gamecontrollerdb.txt", "manettes"},
      {L"kelb2.toml", "[title]\ngame_root = \"D:/Kelb 2.iso\"\n", false},
      {L"nvngx_dlss.dll", "MZ dlss"},
  };
  return files;
}

std::string MarkerFor(const std::vector<InstallFile>& files) {
  std::vector<InstalledFile> listed;
  for (const InstallFile& f : files) {
    if (f.listed) listed.push_back({WideToUtf8(f.name), f.content.size(), Sha1Of(f.content)});
  }
  return InstallMarkerText(listed);
}

void Lay(const fs::path& folder, const std::vector<InstallFile>& files) {
  for (const InstallFile& f : files) WriteFile(folder / f.name, f.content);
}

TEST_F(PrepareDirTest, ThisGamesVerifiedInstallIsGrantedFileByFileAndItsBuildFolderLeftAlone) {
  const fs::path folder = dir_.path() / L"Kelb2PC";
  Lay(folder, GameInstall());
  WriteFile(folder / kInstallMarkerName, MarkerFor(GameInstall()));
  WriteFile(folder / L"construction" / L"builder.log", "journal");

  EXPECT_EQ(GrantRefusal(folder), "");
  EXPECT_EQ(Prepare(folder), kPrepared);
  std::vector<fs::path> expected = {folder, folder / kInstallMarkerName};
  for (const InstallFile& f : GameInstall()) expected.push_back(folder / f.name);
  EXPECT_THAT(GrantedPaths(), UnorderedElementsAreArray(expected));
  ASSERT_FALSE(Log().granted.empty());
  EXPECT_TRUE(Log().granted[0].folder);
  for (size_t i = 1; i < Log().granted.size(); ++i) EXPECT_FALSE(Log().granted[i].folder);
}

TEST_F(PrepareDirTest, ExistingFolderThatIsNotExactlyThisGamesInstallIsRefused) {
  std::vector<InstallFile> changed = GameInstall();
  changed[1].content = "MZ une autre bibliothèque";  // SDL2.dll replaced since, same listing
  std::vector<InstallFile> without_game(GameInstall().begin() + 1, GameInstall().end());
  std::vector<InstallFile> without_dlss(GameInstall().begin(), GameInstall().end() - 1);
  const std::string marker = MarkerFor(GameInstall());
  const std::string service = "MZ le service d'un autre programme";
  const struct {
    const char* name;
    std::vector<InstallFile> files;
    std::string marker;
  } cases[] = {
      {"Empty", {}, ""},
      {"ForgedMarkerBesideAnotherProgramsFiles",
       {{L"service.dll", service}, {L"kelb2.exe", "MZ"}},
       InstallMarkerText({{"kelb2.exe", 2, Sha1Of("MZ")}})},
      {"ListedWithAnotherSha1",
       {{L"service.dll", service}, {L"kelb2.exe", "MZ"}},
       InstallMarkerText({{"kelb2.exe", 2, Sha1Of("MZ")}, {"service.dll", service.size(), std::string(40, 'a')}})},
      {"ListedFileChangedSince", changed, marker},
      {"ListedFileMissing", {GameInstall()[0]}, marker},
      {"MarkerThatDoesNotNameTheGame", without_game, MarkerFor(without_game)},
      {"MarkerCutShort", GameInstall(), marker.substr(0, marker.size() - 1)},
      {"MarkerOnly", {}, InstallMarkerText({})},
      {"AnotherProgramsFolderBesideTheGame", GameInstall(), marker},
      // NVIDIA's library is listed like the game's own: an unlisted one is
      // anybody's.
      {"UnlistedDlssLibrary", GameInstall(), MarkerFor(without_dlss)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log() = {};
    const fs::path folder = dir_.path() / (L"jeu-" + Utf8ToWide(c.name));
    fs::create_directories(folder);
    Lay(folder, c.files);
    if (!c.marker.empty()) WriteFile(folder / kInstallMarkerName, c.marker);
    if (std::string(c.name) == "AnotherProgramsFolderBesideTheGame") fs::create_directory(folder / L"plugins");

    EXPECT_NE(GrantRefusal(folder), "");
    EXPECT_EQ(Prepare(folder), kPrepareNotAFolder);
    EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
    for (const InstallFile& f : c.files) EXPECT_EQ(ReadFile(folder / f.name), f.content) << f.name;
  }
}

TEST_F(PrepareDirTest, ListedFileWithAnotherNameElsewhereIsRefused) {
  const fs::path folder = dir_.path() / L"Kelb2PC";
  Lay(folder, GameInstall());
  WriteFile(folder / kInstallMarkerName, MarkerFor(GameInstall()));
  // The same file under a second name outside the folder: granting it would
  // open the other one too.
  ASSERT_TRUE(CreateHardLinkW((dir_.path() / L"ailleurs.dll").c_str(), (folder / L"SDL2.dll").c_str(), nullptr));
  EXPECT_NE(GrantRefusal(folder), "");
  EXPECT_EQ(Prepare(folder), kPrepareNotAFolder);
  EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
}

TEST_F(PrepareDirTest, FileOrPathThroughAFileIsNotAFolder) {
  WriteFile(dir_.path() / L"image.iso", "iso");
  for (const fs::path& path : {dir_.path() / L"image.iso", dir_.path() / L"image.iso" / L"jeu"}) {
    EXPECT_EQ(GrantRefusal(path), "Le chemin désigne un fichier, pas un dossier.") << path;
    EXPECT_EQ(Prepare(path), kPrepareNotAFolder) << path;
  }
  EXPECT_EQ(ReadFile(dir_.path() / L"image.iso"), "iso");
  EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
}

TEST_F(PrepareDirTest, NamesWindowsWouldReadOtherwiseAreRefused) {
  // Final dots and spaces are dropped by Windows before anything is opened;
  // these names reach the file system as they are. Each is judged before the
  // folders before it are made.
  // An 8.3 alias stands for another folder's name on Windows and for none
  // under Wine, which would make it at the root as it is written.
  for (const wchar_t* name : {L"NUL", L"com1.txt", L"aux.log", L"jeu:flux", L"CONIN$", L"NUL .txt", L"LPT\u00B9",
                              L"PROGRA~1", L"PROG~FBU", L"KELB2~1.TXT"}) {
    const fs::path folder = dir_.path().wstring() + L"\\nouveau\\" + name + L"\\x";
    EXPECT_NE(GrantRefusal(folder), "") << folder;
    EXPECT_EQ(Prepare(folder), kPrepareNotAFolder) << folder;
    EXPECT_FALSE(fs::exists(dir_.path())) << folder;
  }
}

// Links made on the Linux side (support/linux_side.h).
class LinuxSideTest : public PrepareDirTest {
 protected:
  void SetUp() override {
    PrepareDirTest::SetUp();
    if (!linux_.available()) GTEST_SKIP() << "not under Wine";
  }

  std::string Unix(const fs::path& path) const { return linux_.Unix(path); }
  fs::path StartShell(const std::string& script) { return linux_.Start(script); }
  static int WaitForShell(const fs::path& done) { return LinuxSide::Wait(done); }
  void LinkOnLinuxSide(const fs::path& link, const fs::path& target) {
    ASSERT_TRUE(linux_.Link(link, target));
  }

  LinuxSide linux_;
  TempDir scripts_;
};

TEST_F(LinuxSideTest, ALinkOnTheWayIsRefusedAndNothingIsMadeWhereItLeads) {
  const fs::path target = dir_.path() / L"cible";
  fs::create_directories(target);
  const fs::path link = dir_.path() / L"lien";
  LinkOnLinuxSide(link, target);
  for (const fs::path& path : {link, link / L"jeu"}) {
    EXPECT_NE(GrantRefusal(path), "") << path;
    EXPECT_EQ(Prepare(path), kPrepareNotAFolder) << path;
  }
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
}

// A verified install whose configuration file has become a Linux link to a
// system file: granting the file would grant what it leads to.
TEST_F(LinuxSideTest, AListedOrConfigurationFileThatIsALinkIsRefused) {
  const fs::path outside = dir_.path() / L"win.ini";
  WriteFile(outside, "[fonts]\n");
  for (const wchar_t* linked : {L"kelb2.toml", L"SDL2.dll"}) {
    SCOPED_TRACE(WideToUtf8(linked));
    Log() = {};
    const fs::path folder = dir_.path() / (L"Kelb2PC-" + std::wstring(linked));
    Lay(folder, GameInstall());
    WriteFile(folder / kInstallMarkerName, MarkerFor(GameInstall()));
    // The link leads to a copy of what was listed: only where it leads tells.
    const fs::path target = dir_.path() / (std::wstring(linked) + L".ailleurs");
    WriteFile(target, ReadFile(folder / linked));
    fs::remove(folder / linked);
    LinkOnLinuxSide(folder / linked, std::wstring(linked) == L"kelb2.toml" ? outside : target);
    EXPECT_NE(GrantRefusal(folder), "");
    EXPECT_EQ(Prepare(folder), kPrepareNotAFolder);
    EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
  }
  EXPECT_EQ(ReadFile(outside), "[fonts]\n");
}

// The folder just created is swapped for a link as soon as it appears, by a
// Linux process polling for it; the grant waits until the swap is done. It
// must reach the very folder that was created (the watcher notes which one
// before removing it), never what the link leads to.
TEST_F(LinuxSideTest, AFolderSwappedForALinkAfterItsCreationNeverPassesTheGrantOn) {
  const fs::path target = dir_.path() / L"cible";  // stands for C:\Windows
  fs::create_directories(target);
  const auto target_identity = FileIdentity(target);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Log() = {};
    const fs::path folder = dir_.path().wstring() + L"-jeu-" + std::to_wstring(round);
    const fs::path created = scripts_.path() / (L"cree-" + std::to_wstring(round));
    const fs::path swapped = scripts_.path() / (L"echange-" + std::to_wstring(round));
    const fs::path watcher = StartShell("i=0\n"
                                        "while [ ! -d '" + Unix(folder) + "' ]; do\n"
                                        "  i=$((i+1)); [ $i -gt 6000 ] && exit 1; sleep 0.005\n"
                                        "done\n"
                                        "stat -c %i '" + Unix(folder) + "' > '" + Unix(created) + "' && "
                                        "rm -rf '" + Unix(folder) + "' && ln -s '" + Unix(target) + "' '" +
                                        Unix(folder) + "' && touch '" + Unix(swapped) + "'");
    linux_.Remember(folder);
    Log().before = [&] {
      for (int i = 0; i < 1000 && !fs::exists(swapped); ++i) Sleep(10);
    };

    EXPECT_EQ(Prepare(folder), kPrepared);
    ASSERT_EQ(WaitForShell(watcher), 0) << "the watcher never saw the folder";
    ASSERT_TRUE(fs::exists(swapped));

    ASSERT_EQ(Log().granted.size(), 1u);
    const Granted& granted = Log().granted[0];
    EXPECT_EQ(granted.file_index, std::stoull(ReadFile(created))) << "granted another folder than the one created";
    EXPECT_NE(std::make_pair(granted.volume, granted.file_index), target_identity) << "granted the link's target";
    EXPECT_TRUE(fs::is_empty(target));
  }
}

TEST(PrepareDirElevated, NewFolderWithSpacesAndFinalBackslashIsCreatedAndWritable) {
  RootDir dir;
  const fs::path folder = dir.path().wstring() + L"\\Jeux vidéo\\Kelb 2\\";
  std::string refusal;
  EXPECT_TRUE(PrepareDirElevated(nullptr, folder, refusal));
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
    EXPECT_FALSE(PrepareDirElevated(nullptr, c.folder, refusal)) << c.folder;
    EXPECT_THAT(refusal, ::testing::HasSubstr(c.says)) << c.folder;
  }
  EXPECT_FALSE(fs::exists(inside_windows));
}

}  // namespace
