// The elevated preparation's walk and checks (platform/held_folder.h):
// paths it must refuse, names Windows would read otherwise, and an existing
// folder opened only when it is exactly this game's verified install, every
// file through its own handle, never through a link.
#include "platform/held_folder.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/install_marker.h"
#include "config/text.h"
#include "disc/sha1.h"
#include "platform/elevation.h"
#include "platform/folder_grant.h"
#include "prepare_fixture.h"
#include "support/linux_side.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace prepare_fixture;
using ::testing::UnorderedElementsAreArray;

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
    EXPECT_NE(GrantRefusal(c.path, kKelb2), "") << c.path;
    EXPECT_EQ(Prepare(c.path), kPrepareNotAFolder) << c.path;
    EXPECT_EQ(PrepareDir(c.path, kKelb2), kPrepareNotAFolder) << c.path;
    if (!missing.empty()) {
      EXPECT_FALSE(fs::exists(missing)) << missing << " was created";
    }
    EXPECT_FALSE(fs::exists(local)) << "created through " << c.path;
    EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
  }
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

  EXPECT_EQ(GrantRefusal(folder, kKelb2), "");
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

    EXPECT_NE(GrantRefusal(folder, kKelb2), "");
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
  EXPECT_NE(GrantRefusal(folder, kKelb2), "");
  EXPECT_EQ(Prepare(folder), kPrepareNotAFolder);
  EXPECT_THAT(GrantedPaths(), ::testing::IsEmpty());
}

TEST_F(PrepareDirTest, FileOrPathThroughAFileIsNotAFolder) {
  WriteFile(dir_.path() / L"image.iso", "iso");
  for (const fs::path& path : {dir_.path() / L"image.iso", dir_.path() / L"image.iso" / L"jeu"}) {
    EXPECT_EQ(GrantRefusal(path, kKelb2), "Le chemin désigne un fichier, pas un dossier.") << path;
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
    EXPECT_NE(GrantRefusal(folder, kKelb2), "") << folder;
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
    EXPECT_NE(GrantRefusal(path, kKelb2), "") << path;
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
    EXPECT_NE(GrantRefusal(folder, kKelb2), "");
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

}  // namespace
