// The ready page: where everything is, the kit-change notice, "JOUER" and
// the maintenance buttons.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "builder/uninstall.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "config/shortcut_record.h"
#include "disc/sha1.h"
#include "config/known_folders.h"
#include "platform/shortcuts.h"
#include "fakes/minimal_kit.h"
#include "fakes/shell_fake.h"
#include "support/user_profile_lock.h"
#include "tests/ui/page_fixture.h"
#include "ui/support_report.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using page_fixture::PageTest;
using page_fixture::Utf8;

namespace {

constexpr const char* kRecognised =
    "Version reconnue : « Vallor : Kelb 2 — disque Xbox 360 sans zone (Media ID 5E13C07A) »";

class PageHomeTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    RecordInstalledGame(ReferenceDisc());
    ui_.page = Page::Home;
  }

  // NVIDIA's library beside the game; `listed`: as an install with DLSS
  // leaves it, in the marker with the game's files.
  void PutDll(bool listed) {
    WriteFile(ui_.layout.game / L"nvngx_dlss.dll", "MZ");
    std::vector<InstalledFile> files = {{"kelb2.exe", 2, std::string(40, '0')}};
    if (listed) files.push_back({"nvngx_dlss.dll", 2, std::string(40, '0')});
    WriteFile(ui_.layout.game / kInstallMarkerName, InstallMarkerText(files));
  }

  // The next frame opens the ready page again, as coming back from another page does.
  void LeaveThePage() {
    ui_.page = Page::Microsoft;
    Frame();
    ui_.page = Page::Home;
  }

  static std::string KitNotice(std::string_view version) {
    return "Une nouvelle version du projet est installée (" + std::string(version) +
           "). Reconstruis le jeu pour en profiter ; tes sauvegardes sont conservées.";
  }
};

TEST_F(PageHomeTest, DrawsItsLinesInOrder) {
  ui_.settings.kit_built = "0000000";
  ui_.status = {"Bonne course !", Tone::Note, Page::Home};
  WriteFile(ui_.layout.sdk / L"DLSS.txt", "");
  Frame();
  const std::string all = harness_.AllText();
  size_t at = 0;
  for (const char* text : {"Prêt à jouer", "ISO : ", "Jeu : ", "Cache : ", "Sauvegardes : ", "Une nouvelle version",
                           "JOUER", "Bonne course !", "Reconstruire le jeu", "Changer d'ISO", "Dossiers…",
                           "Ouvrir le dossier du jeu", "NVIDIA DLSS : ", "NVIDIA DLSS…"}) {
    const size_t found = all.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << "\n" << all;
    at = found;
  }
  EXPECT_TRUE(SameColor(*harness_.ColorOf("Bonne course !"), kSecondaryText));
}

TEST_F(PageHomeTest, ShowsTheFourFolders) {
  ui_.settings.iso = L"D:\\Jeux\\Disques\\Kelb 2 — été.iso";
  ui_.settings.cache_dir = dir_.path() / L"Cache à part";
  ui_.layout = MakeLayout(root_, ui_.settings);
  Frame();
  for (const std::string& line :
       {std::string("ISO : D:\\Jeux\\Disques\\Kelb 2 — été.iso"), "Jeu : " + Utf8(ui_.layout.game),
        "Cache : " + Utf8(ui_.layout.cache), "Sauvegardes : " + Utf8(ui_.layout.user)}) {
    const auto color = harness_.ColorOf(line);
    ASSERT_TRUE(color.has_value()) << line << "\n" << harness_.AllText();
    EXPECT_TRUE(SameColor(*color, kSecondaryText)) << line;
  }
}

TEST_F(PageHomeTest, KitChangeNoticeOnlyWhenTheBuiltKitDiffers) {
  const struct {
    const char* kit_built;
    bool notice;
  } cases[] = {
      {"", false},  // never built by a launcher that records it
      {"1a2b3c4", false},
      {"1A2B3C4", true},
      {"1a2b3c", true},
      {"0000000", true},
  };
  ASSERT_EQ(KitVersion(ui_.layout), kMinimalKitVersion);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kit_built);
    ui_.settings.kit_built = c.kit_built;
    Frame();
    const auto color = harness_.ColorOf(KitNotice(kMinimalKitVersion));
    EXPECT_EQ(color.has_value(), c.notice) << harness_.AllText();
    if (color) {
      EXPECT_TRUE(SameColor(*color, kWarning));
    }
  }
}

TEST_F(PageHomeTest, DlssLineOnlyWhenTheKitOffersIt) {
  const struct {
    const char* name;
    bool offered;
    bool installed;
    const char* line;
    bool dropped_in = false;  // a library beside the game that no install put there
  } cases[] = {
      {"not in the kit", false, true, nullptr},
      {"offered, not installed", true, false, "NVIDIA DLSS : non installé"},
      {"offered and installed", true, true, "NVIDIA DLSS : installé"},
      {"a library no install put there", true, false, "NVIDIA DLSS : non installé", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(ui_.layout.sdk / L"DLSS.txt");
    WriteInstalledGame(ui_.layout.game);
    fs::remove(ui_.layout.game / L"nvngx_dlss.dll");
    if (c.offered) WriteFile(ui_.layout.sdk / L"DLSS.txt", "");
    if (c.installed || c.dropped_in) PutDll(c.installed);
    LeaveThePage();
    Frame();
    EXPECT_EQ(harness_.Find("NVIDIA DLSS…") != nullptr, c.offered);
    if (!c.line) {
      EXPECT_FALSE(harness_.Shows("NVIDIA DLSS :"));
      continue;
    }
    const auto color = harness_.ColorOf(c.line);
    ASSERT_TRUE(color.has_value()) << harness_.AllText();
    EXPECT_TRUE(SameColor(*color, kSecondaryText));
    if (!c.installed) {
      EXPECT_FALSE(harness_.Shows("NVIDIA DLSS : installé"));
    }
  }
}

// The line tells what the folder held when the page opened: its frames read
// no file, and opening the page again reads it afresh.
TEST_F(PageHomeTest, DlssLineIsAskedWhenThePageOpensNotOnEveryFrame) {
  WriteFile(ui_.layout.sdk / L"DLSS.txt", "");
  Frame();
  ASSERT_TRUE(harness_.Shows("NVIDIA DLSS : non installé")) << harness_.AllText();
  PutDll(true);
  Frame();
  Frame();
  EXPECT_TRUE(harness_.Shows("NVIDIA DLSS : non installé")) << harness_.AllText();
  LeaveThePage();
  Frame();
  EXPECT_TRUE(harness_.Shows("NVIDIA DLSS : installé")) << harness_.AllText();
  EXPECT_FALSE(harness_.Shows("non installé"));
}

TEST_F(PageHomeTest, DlssButtonOpensTheDlssPageForTheInstalledGame) {
  WriteFile(ui_.layout.sdk / L"DLSS.txt", "");
  const struct {
    const char* dlss;
    bool consent_before;
    bool consent;
  } cases[] = {
      {"yes", false, true},
      {"no", true, false},
      {"", true, false},
      {"Yes", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dlss);
    ui_.page = Page::Home;
    ui_.settings.dlss = ParseDlssChoice(c.dlss);
    ui_.nvidia_consent = c.consent_before;
    ui_.build.dlss_only = false;
    Frame();
    ASSERT_TRUE(Click("NVIDIA DLSS…"));
    EXPECT_EQ(ui_.page, Page::Dlss);
    EXPECT_TRUE(ui_.build.dlss_only);
    EXPECT_EQ(ui_.nvidia_consent, c.consent);
  }
}

TEST_F(PageHomeTest, PlayWithTheImageGoneLeadsToTheDiscPageAndItsMessage) {
  ui_.settings.iso = dir_.path() / L"Disques" / L"déplacé.iso";
  Frame();
  ASSERT_TRUE(Click("JOUER"));
  EXPECT_EQ(ui_.page, Page::Iso);
  Frame();
  const auto color = harness_.ColorOf("L'ISO enregistré est introuvable : choisis-le à nouveau.");
  ASSERT_TRUE(color.has_value()) << harness_.AllText();
  EXPECT_TRUE(SameColor(*color, kWarning));
}

TEST_F(PageHomeTest, RebuildChecksTheRecordedImageAgain) {
  ui_.iso.image = dir_.path() / L"autre.iso";
  ui_.iso.check = disc::IsoCheck{};
  ui_.iso.accept_untested = true;
  ui_.status = {"Bonne course !", Tone::Note, Page::Home};
  Frame();
  ASSERT_TRUE(Click("Reconstruire le jeu"));
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_EQ(ui_.iso.image, ui_.settings.iso);
  EXPECT_FALSE(ui_.iso.check.has_value());
  EXPECT_TRUE(ui_.iso.checking.valid());
  EXPECT_TRUE(ui_.iso.accept_untested);

  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  // The game's start was news on the ready page only.
  EXPECT_FALSE(harness_.Shows("Bonne course !")) << harness_.AllText();
  EXPECT_TRUE(harness_.Shows(kRecognised)) << harness_.AllText();
  EXPECT_FALSE(harness_.Find("Continuer")->disabled);
}

// A check left running by "Reconstruire le jeu" then "Retour" belongs to the
// image no longer chosen: its verdict is not shown, and nothing can be built
// from it without an image.
TEST_F(PageHomeTest, ChangeIsoLeavesTheDiscPageEmpty) {
  ui_.iso.image = ui_.settings.iso;
  HoldCheckOf(ui_.settings.iso);
  Frame();
  ASSERT_TRUE(Click("Changer d'ISO"));
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_TRUE(ui_.iso.image.empty());
  EXPECT_FALSE(ui_.iso.check.has_value());

  Frame();
  EXPECT_FALSE(harness_.Shows(Utf8(ui_.settings.iso)));
  ReleaseCheck();
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  EXPECT_FALSE(ui_.iso.check.has_value());
  EXPECT_FALSE(harness_.Shows(kRecognised));
  EXPECT_FALSE(harness_.Shows("Lecture du disque…"));
  EXPECT_EQ(harness_.Find("Continuer"), nullptr);

  ASSERT_TRUE(Click("Retour"));
  EXPECT_EQ(ui_.page, Page::Home);
}

TEST_F(PageHomeTest, FoldersAndGameFolderButtons) {
  Frame();
  ASSERT_TRUE(Click("Ouvrir le dossier du jeu"));
  EXPECT_EQ(shell_fake::Get().opened, std::vector<std::wstring>{ui_.layout.game.wstring()});
  EXPECT_EQ(ui_.page, Page::Home);
  ASSERT_TRUE(Click("Dossiers…"));
  EXPECT_EQ(ui_.page, Page::Folders);
}

// On a fresh start the report takes the last build's fingerprint from the
// settings and the end of its log from the file it left.
TEST_F(PageHomeTest, ReportAfterARestartReadsTheLastBuildsLogFile) {
  ui_.settings.sha1 = "5b45befcee69482659488a8531092c0d9c0bab42";
  ui_.kit_version = "1a2b3c4";
  std::string log;
  for (int i = 1; i <= 45; ++i) log += "ligne " + std::to_string(i) + "\r\n";
  WriteFile(ui_.layout.builder_log, log);
  Frame();
  ImGui::SetClipboardText("");
  ASSERT_TRUE(Click("Copier le rapport"));
  const std::string report = ImGui::GetClipboardText();
  EXPECT_NE(report.find("\r\nEmpreinte : default.xex SHA-1 5b45befcee69482659488a8531092c0d9c0bab42 (dernière "
                        "construction réussie) · lanceur " +
                        std::string(kLauncherVersion) + " · kit 1a2b3c4\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Dernière construction : aucune depuis l'ouverture du lanceur\r\n"), std::string::npos)
      << report;
  EXPECT_EQ(report.find("Message :"), std::string::npos) << report;
  EXPECT_NE(report.find("Fin du journal (40 lignes) :\r\nligne 6\r\n"), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("ligne 45\r\n")) << report;
  Frame();
  EXPECT_TRUE(harness_.Shows(kReportCopied));
  EXPECT_EQ(ui_.page, Page::Home);
}

// "Créer les raccourcis": one on the desktop and one in the Start menu that
// start the game through "--play"; an uninstall takes back those that still
// lead there, and leaves one the user pointed elsewhere.
TEST_F(PageHomeTest, ShortcutsAreMadeThenTakenBackByAnUninstall) {
  const UserProfileLock profile;
  const fs::path desktop = FindKnownFolder(KnownFolderId::Desktop, nullptr) / L"Kelb 2 Vorovi.lnk";
  const fs::path menu = FindKnownFolder(KnownFolderId::Programs, nullptr) / L"Kelb 2 Vorovi.lnk";
  fs::create_directories(desktop.parent_path());
  fs::create_directories(menu.parent_path());
  Frame();
  ASSERT_TRUE(Click("Créer les raccourcis"));
  EXPECT_EQ(ui_.status.text, "Raccourcis créés sur le Bureau et dans le menu Démarrer : ils lancent le jeu sans ouvrir "
                             "le lanceur.");
  for (const fs::path& link : {desktop, menu}) {
    ShellShortcut read;
    ASSERT_TRUE(ReadShortcut(link, read)) << Utf8(link);
    EXPECT_EQ(read.target, LauncherProgram());
    EXPECT_EQ(read.arguments, L"--play");
  }

  ShellShortcut elsewhere;
  elsewhere.target = dir_.path() / L"autre.exe";
  std::string error;
  ASSERT_TRUE(SaveShortcut(desktop, elsewhere, error)) << error;
  std::string message;
  ASSERT_TRUE(builder::UninstallGame(ui_.layout, message)) << message;
  EXPECT_TRUE(fs::exists(desktop));
  EXPECT_FALSE(fs::exists(menu));
}

// The record of the shortcuts made cannot be written (a folder in its
// place): the shortcuts are there, and the line says why an uninstall will
// not know them.
TEST_F(PageHomeTest, AShortcutRecordThatCannotBeWrittenSaysWhy) {
  const UserProfileLock profile;
  const fs::path desktop = FindKnownFolder(KnownFolderId::Desktop, nullptr) / L"Kelb 2 Vorovi.lnk";
  fs::create_directories(desktop.parent_path());
  const fs::path record = ui_.layout.settings_file.parent_path() / kShortcutRecordName;
  fs::create_directories(record);
  Frame();
  ASSERT_TRUE(Click("Créer les raccourcis"));
  fs::remove_all(record);
  EXPECT_TRUE(fs::exists(desktop));
  EXPECT_TRUE(ui_.status.text.find(", mais " + PathText(record) + " n'a pas pu être écrit (") != std::string::npos)
      << ui_.status.text;
  EXPECT_TRUE(ui_.status.text.find(") : une désinstallation ne saura pas") != std::string::npos) << ui_.status.text;
  EXPECT_EQ(ui_.status.text.find("(ERREUR"), std::string::npos) << ui_.status.text;
}

// One shortcut that cannot be saved (a folder stands where it goes) does not
// cost the other its place in the record: it is still said, and an uninstall
// still takes back the one that was made.
TEST_F(PageHomeTest, AShortcutThatCannotBeMadeLeavesTheOtherRecorded) {
  const UserProfileLock profile;
  const fs::path desktop = FindKnownFolder(KnownFolderId::Desktop, nullptr) / L"Kelb 2 Vorovi.lnk";
  const fs::path menu = FindKnownFolder(KnownFolderId::Programs, nullptr) / L"Kelb 2 Vorovi.lnk";
  const struct {
    const char* name;
    fs::path blocked, made;
    std::string said;
  } cases[] = {
      {"the Start menu's fails", menu, desktop,
       "Raccourci créé sur le Bureau. Le raccourci dans le menu Démarrer n'a pas pu être créé : IPersistFile::Save"},
      {"the desktop's fails", desktop, menu,
       "Raccourci créé dans le menu Démarrer. Le raccourci sur le Bureau n'a pas pu être créé : IPersistFile::Save"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteInstalledGame(ui_.layout.game);
    fs::create_directories(c.made.parent_path());
    fs::create_directories(c.blocked);
    Frame();
    ASSERT_TRUE(Click("Créer les raccourcis"));
    EXPECT_TRUE(ui_.status.text.starts_with(c.said)) << ui_.status.text;
    EXPECT_EQ(ui_.status.tone, Tone::Warning);
    ASSERT_TRUE(fs::exists(c.made));

    std::string message;
    ASSERT_TRUE(builder::UninstallGame(ui_.layout, message)) << message;
    EXPECT_FALSE(fs::exists(c.made));
    fs::remove(c.blocked);
  }
}

// Under Wine a shortcut turns into a Linux menu entry that breaks when the
// prefix moves: the first press says so, the second makes them.
TEST_F(PageHomeTest, UnderWineShortcutsAreMadeOnlyOnceTheUserKnowsWhatTheyBecome) {
  const UserProfileLock profile;
  const fs::path desktop = FindKnownFolder(KnownFolderId::Desktop, nullptr) / L"Kelb 2 Vorovi.lnk";
  fs::create_directories(desktop.parent_path());
  ui_.under_wine = true;
  WriteFile(ui_.layout.sdk / L"DLSS.txt", "");  // an action after the button
  Frame();
  ASSERT_TRUE(Click("Créer les raccourcis…"));
  Frame();
  EXPECT_TRUE(harness_.Shows("un raccourci sur le bureau de Linux, qui ne marcheront plus si le préfixe Wine est "
                             "déplacé"))
      << harness_.AllText();
  EXPECT_FALSE(fs::exists(desktop));
  ASSERT_TRUE(PressOn("Créer les raccourcis quand même"));
  EXPECT_TRUE(fs::exists(desktop));
  EXPECT_TRUE(ui_.status.text.starts_with("Raccourci")) << ui_.status.text;
  // The button gave way to the line: the keyboard goes on from the next action.
  Frame();
  EXPECT_EQ(harness_.FocusedLabel(), "NVIDIA DLSS…");
}

}  // namespace
