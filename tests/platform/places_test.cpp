// The chooser's places and folder listings, with every input a temporary
// folder: a made-up Linux home, its mounts and drives.

#include "platform/places.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "config/text.h"
#include "platform/game_mode.h"
#include "platform/machine.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path MakeDir(const fs::path& path) {
  fs::create_directories(path);
  return path;
}

fs::path TestProgramFolder() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return fs::path(buffer).parent_path();
}

std::wstring MissingDriveRoot() {
  for (wchar_t c = L'Q'; c <= L'Y'; ++c) {
    const std::wstring root = std::wstring(1, c) + L":\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return root;
  }
  return {};
}

// A Linux side under `dir`: "racine" stands for "/", with deck's home and a
// card, a USB key and a disc mounted where Linux mounts them.
class PlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sources_.linux_root = MakeDir(dir_.path() / L"racine");
    sources_.linux_home = MakeDir(sources_.linux_root / L"home" / L"deck");
    sources_.linux_user = L"deck";
    MakeDir(sources_.linux_home / L"Downloads");
    MakeDir(sources_.linux_root / L"run" / L"media" / L"deck" / L"CARTE SD");
    MakeDir(sources_.linux_root / L"media" / L"deck" / L"CLÉ");
    MakeDir(sources_.linux_root / L"mnt" / L"disque");
    WriteFile(sources_.linux_root / L"mnt" / L"pas un dossier.txt", "");
    const fs::path profile = dir_.path() / L"C" / L"users" / L"deck";
    sources_.downloads = MakeDir(profile / L"Downloads");
    sources_.desktop = MakeDir(profile / L"Desktop");
    sources_.documents = MakeDir(profile / L"Documents");
    sources_.last_image_folder = MakeDir(dir_.path() / L"Disques");
    sources_.drives = {{L"C:\\", L"Système", 73ull << 30, true}, {L"E:\\", L"", 0, false}};
  }

  TempDir dir_;
  PlaceSources sources_;
};

std::vector<std::string> Names(const std::vector<Place>& places) {
  std::vector<std::string> names;
  for (const Place& place : places) names.push_back(place.name);
  return names;
}

TEST_F(PlacesTest, OfferedInOrderWithLinuxFoldersByTheirLinuxNames) {
  const std::vector<Place> places = MakePlaces(sources_);
  EXPECT_EQ(Names(places),
            (std::vector<std::string>{"Dossier de la dernière image", "Téléchargements", "Téléchargements (Linux)",
                                      "Carte ou disque : CARTE SD", "Carte ou disque : CLÉ", "Carte ou disque : disque",
                                      "Dossier personnel (Linux)", "Bureau", "Documents", "C: — Système", "E:"}));
  ASSERT_EQ(places.size(), 11u);
  EXPECT_EQ(places[2].where, "/home/deck/Downloads");
  EXPECT_EQ(places[2].path, sources_.linux_home / L"Downloads");
  EXPECT_EQ(places[3].where, "/run/media/deck/CARTE SD");
  EXPECT_EQ(places[4].where, "/media/deck/CLÉ");
  EXPECT_EQ(places[6].where, "/home/deck");
  EXPECT_EQ(places[9].free_bytes, 73ull << 30);
  EXPECT_TRUE(places[9].ready);
  EXPECT_FALSE(places[10].ready);  // offered all the same: opening it says it is gone
}

TEST_F(PlacesTest, WhatDoesNotExistIsLeftOutAndOneFolderIsOfferedOnce) {
  fs::remove_all(sources_.linux_home / L"Downloads");
  fs::remove_all(sources_.linux_root / L"run");
  fs::remove_all(sources_.linux_root / L"mnt");
  sources_.desktop.clear();
  sources_.documents = dir_.path() / L"jamais créé";
  sources_.last_image_folder = sources_.downloads / L"";  // the same folder, spelt with a trailing separator
  EXPECT_EQ(Names(MakePlaces(sources_)),
            (std::vector<std::string>{"Dossier de la dernière image", "Carte ou disque : CLÉ",
                                      "Dossier personnel (Linux)", "C: — Système", "E:"}));
}

TEST_F(PlacesTest, OnWindowsThereIsNoLinuxSide) {
  sources_.linux_home.clear();
  sources_.linux_root.clear();
  sources_.linux_user.clear();
  const std::vector<Place> places = MakePlaces(sources_);
  EXPECT_EQ(Names(places), (std::vector<std::string>{"Dossier de la dernière image", "Téléchargements", "Bureau",
                                                     "Documents", "C: — Système", "E:"}));
  EXPECT_EQ(places[1].where, WideToUtf8(sources_.downloads.wstring()));
}

TEST_F(PlacesTest, TheLinuxDownloadsFolderIsTheOneTheUserDirsFileNames) {
  const fs::path french = MakeDir(sources_.linux_home / L"Téléchargements");
  WriteFile(sources_.linux_home / L".config" / L"user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9\x63hargements\"\n");
  const std::vector<Place> places = MakePlaces(sources_);
  ASSERT_GE(places.size(), 3u);
  EXPECT_EQ(places[2].path, french);
  EXPECT_EQ(places[2].where, "/home/deck/Téléchargements");
}

TEST(LinuxDownloads, ReadsOnlyAFolderUnderTheHome) {
  const fs::path home = L"Z:\\home\\deck";
  const struct {
    const char* text;
    fs::path expected;
  } cases[] = {
      {"", home / L"Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\r\n", home / L"Dl"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a/b\"", home / L"a" / L"b"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"", home / L"Downloads"},
      {"XDG_DOWNLOAD_DIR=\"/srv/dl\"", home / L"Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/../root\"", home / L"Downloads"},
      {"XDG_DOWNLOAD_DIR=$HOME/sans guillemets", home / L"Downloads"},
      {"# XDG_DOWNLOAD_DIR=\"$HOME/commentaire\"", home / L"Downloads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LinuxDownloads(home, c.text), c.expected);
  }
}

TEST(ShownPath, LinuxFormOnlyOnTheDriveThatIsTheLinuxRoot) {
  const struct {
    const wchar_t* path;
    const wchar_t* root;
    const char* shown;
  } cases[] = {
      {L"Z:\\home\\deck\\Downloads", L"Z:\\", "/home/deck/Downloads"},
      {L"z:\\run\\media\\deck\\SD\\", L"Z:\\", "/run/media/deck/SD"},
      {L"Z:\\", L"Z:\\", "/"},
      {L"C:\\users\\deck", L"Z:\\", "C:\\users\\deck"},
      {L"C:\\users\\deck", L"", "C:\\users\\deck"},
      {L"D:\\racine2\\x", L"D:\\racine", "D:\\racine2\\x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    EXPECT_EQ(ShownPath(c.path, c.root), c.shown);
  }
}

TEST(FolderEntries, FoldersFirstThenByNameWhateverTheCase) {
  const auto entry = [](const wchar_t* name, bool folder = false) {
    FolderEntry e;
    e.name = name;
    e.folder = folder;
    return e;
  };
  std::vector<FolderEntry> entries = {entry(L"b.iso"),       entry(L"Zeta", true), entry(L"A.ISO"),
                                      entry(L"alpha", true), entry(L"a.iso"),      entry(L"Éclair")};
  SortEntries(entries);
  std::vector<std::wstring> names;
  for (const FolderEntry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"alpha", L"Zeta", L"A.ISO", L"a.iso", L"b.iso", L"Éclair"}));
}

TEST(FolderEntries, DiscImagesAndFirstLetters) {
  EXPECT_TRUE(IsDiscImageName(L"Kelb 2.iso"));
  EXPECT_TRUE(IsDiscImageName(L"KELB.IsO"));
  EXPECT_FALSE(IsDiscImageName(L".iso.txt"));
  EXPECT_FALSE(IsDiscImageName(L"iso"));
  EXPECT_FALSE(IsDiscImageName(L"image.iso.part"));

  EXPECT_TRUE(StartsWithLetter(L"Documents", L'd'));
  EXPECT_TRUE(StartsWithLetter(L"été", L'e'));
  EXPECT_TRUE(StartsWithLetter(L"Éclair", L'E'));
  EXPECT_TRUE(StartsWithLetter(L"Œuvres", L'o'));
  EXPECT_FALSE(StartsWithLetter(L"Bureau", L'd'));
  EXPECT_FALSE(StartsWithLetter(L"", L'a'));
}

TEST(ListFolder, EntriesOneLevelWithSizesAndDates) {
  TempDir dir;
  WriteFile(dir.path() / L"Kelb 2.iso", std::string(5000, 'x'));
  WriteFile(dir.path() / L"lisez-moi.txt", "abc");
  WriteFile(dir.path() / L"Jeux" / L"profond.iso", "");
  MakeDir(dir.path() / L"vide");
  const FolderListing listing = ListFolder(dir.path());
  EXPECT_EQ(listing.error, "");
  ASSERT_EQ(listing.entries.size(), 4u);
  EXPECT_EQ(listing.entries[0].name, L"Jeux");
  EXPECT_TRUE(listing.entries[0].folder);
  EXPECT_EQ(listing.entries[1].name, L"vide");
  EXPECT_EQ(listing.entries[2].label, "Kelb 2.iso");
  EXPECT_EQ(listing.entries[2].size, 5000u);
  EXPECT_FALSE(listing.entries[2].folder);
  EXPECT_EQ(listing.entries[3].size, 3u);
  const int year = listing.entries[2].modified.year;
  EXPECT_GE(year, 2024);
  EXPECT_GE(listing.entries[2].modified.month, 1);

  const FolderListing empty = ListFolder(dir.path() / L"vide");
  EXPECT_EQ(empty.error, "");
  EXPECT_TRUE(empty.entries.empty());
}

TEST(ListFolder, WhatCannotBeReadSaysSoAndGivesNothing) {
  TempDir dir;
  WriteFile(dir.path() / L"fichier.txt", "abc");
  const std::wstring missing_drive = MissingDriveRoot();
  ASSERT_FALSE(missing_drive.empty());
  const struct {
    const char* name;
    fs::path folder;
    const char* says;
  } cases[] = {
      {"a folder removed since", dir.path() / L"parti", "n'existe plus"},
      {"a drive that vanished", fs::path(missing_drive) / L"Jeux", "n'existe plus"},
      {"a drive root that vanished", fs::path(missing_drive), "n'existe plus"},
      {"a file", dir.path() / L"fichier.txt", "Ce dossier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FolderListing listing = ListFolder(c.folder);
    EXPECT_NE(listing.error.find(c.says), std::string::npos) << listing.error;
    EXPECT_TRUE(listing.entries.empty());
  }
}

// Links made on the Linux side by the build (tests/platform/CMakeLists.txt).
TEST(ListFolder, BrokenLinksGiveAMessageAndALinkBackUpIsListedOneLevel) {
  const fs::path links = TestProgramFolder() / L"liens_casses";
  if (!fs::exists(links)) GTEST_SKIP() << "the links are made only for builds run under Wine";
  for (const wchar_t* name : {L"boucle_a", L"vers_rien"}) {
    SCOPED_TRACE(WideToUtf8(name));
    const auto start = std::chrono::steady_clock::now();
    const FolderListing listing = ListFolder(links / name);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(listing.error.empty());
    EXPECT_TRUE(listing.entries.empty());
  }
  const FolderListing parent = ListFolder(links / L"parent");
  EXPECT_EQ(parent.error, "");
  bool found_links_again = false;
  for (const FolderEntry& entry : parent.entries) found_links_again |= entry.name == L"liens_casses";
  EXPECT_TRUE(found_links_again);
}

TEST(ListingError, NamesTheCaseInFrench) {
  EXPECT_NE(ListingError(ERROR_ACCESS_DENIED).find("accès est refusé"), std::string::npos);
  EXPECT_NE(ListingError(ERROR_NOT_READY).find("n'existe plus"), std::string::npos);
  EXPECT_NE(ListingError(ERROR_CANT_RESOLVE_FILENAME).find("lien"), std::string::npos);
  const std::string other = ListingError(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(other.rfind("Ce dossier ne peut pas être lu : ", 0), 0u) << other;
  EXPECT_GT(other.size(), std::string("Ce dossier ne peut pas être lu : .").size());
}

TEST(AskPlaceSources, UnderWineTheLinuxHomeAndItsRootDrive) {
  const PlaceSources sources = AskPlaceSources();
  EXPECT_TRUE(sources.last_image_folder.empty());
  EXPECT_TRUE(sources.downloads.empty());
  bool system_drive = false;
  for (const DriveFacts& drive : sources.drives) {
    if (UpperForCompare(drive.root.wstring()) != L"C:\\") continue;
    system_drive = drive.ready && drive.free_bytes > 0;
  }
  EXPECT_TRUE(system_drive);
  if (WineVersion().empty()) {
    EXPECT_TRUE(sources.linux_home.empty());
    return;
  }
  EXPECT_EQ(sources.linux_home, WineHomeFolder());
  EXPECT_EQ(sources.linux_root, WineHomeFolder().root_path());
  EXPECT_FALSE(sources.linux_user.empty());
  // Wine gives no volume name for the Linux root, but it is there all the same.
  bool linux_root_ready = false;
  for (const DriveFacts& drive : sources.drives) {
    if (UpperForCompare(drive.root.wstring()) == UpperForCompare(sources.linux_root.wstring())) {
      linux_root_ready = drive.ready;
    }
  }
  EXPECT_TRUE(linux_root_ready);
}

TEST(GameMode, FromTheEnvironmentTheLinuxSidePassesOn) {
  const struct {
    const wchar_t* desktop;
    const wchar_t* steam_deck;
    bool game_mode;
  } cases[] = {
      {L"gamescope", L"", true}, {L"KDE:gamescope", L"", true},      {L"GameScope", L"", true}, {L"", L"1", true},
      {L"KDE", L"", false},      {L"gamescope-session", L"", false}, {L"", L"0", false},        {L"", L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.desktop) + " / " + WideToUtf8(c.steam_deck));
    EXPECT_EQ(GameModeEnvironment(c.desktop, c.steam_deck), c.game_mode);
  }
}

}  // namespace
