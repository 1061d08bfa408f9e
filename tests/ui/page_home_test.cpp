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
    ui_.settings.dlss = c.dlss;
    ui_.nvidia_consent = c.consent_before;
    ui_.dlss_only = false;
    Frame();
    ASSERT_TRUE(Click("NVIDIA DLSS…"));
    EXPECT_EQ(ui_.page, Page::Dlss);
    EXPECT_TRUE(ui_.dlss_only);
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
  ui_.iso_path = dir_.path() / L"autre.iso";
  ui_.iso_check = disc::IsoCheck{};
  ui_.accept_untested = true;
  ui_.status = {"Bonne course !", Tone::Note, Page::Home};
  Frame();
  ASSERT_TRUE(Click("Reconstruire le jeu"));
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_EQ(ui_.iso_path, ui_.settings.iso);
  EXPECT_FALSE(ui_.iso_check.has_value());
  EXPECT_TRUE(ui_.iso_future.valid());
  EXPECT_TRUE(ui_.accept_untested);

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
  ui_.iso_path = ui_.settings.iso;
  HoldCheckOf(ui_.settings.iso);
  Frame();
  ASSERT_TRUE(Click("Changer d'ISO"));
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_TRUE(ui_.iso_path.empty());
  EXPECT_FALSE(ui_.iso_check.has_value());

  Frame();
  EXPECT_FALSE(harness_.Shows(Utf8(ui_.settings.iso)));
  ReleaseCheck();
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  EXPECT_FALSE(ui_.iso_check.has_value());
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

// "Désinstaller le jeu…": the page lists what goes and what stays before
// anything is removed; "Retour" and Escape change nothing; "Désinstaller"
// leaves the user's files and opens the disc page.
TEST_F(PageHomeTest, UninstallShowsWhatGoesAndWhatStaysThenLeadsToTheDiscPage) {
  const UserProfileLock profile;
  WriteFile(ui_.layout.game / L"capture.png", "image");
  WriteFile(ui_.layout.user / L"partie1.sav", "sauvegarde");
  WriteFile(ui_.layout.cache / L"shaders.bin", "cache");
  Frame();
  ASSERT_TRUE(Click("Désinstaller le jeu…"));
  ASSERT_EQ(ui_.page, Page::Uninstall);
  Frame();
  // The folder stays for the user's screenshot: what goes is the game's
  // files in it, and sizes read as the chooser's do, paths as Windows writes them.
  const std::uint64_t game_bytes = 2 + fs::file_size(ui_.layout.game / kInstallMarkerName);
  EXPECT_TRUE(harness_.Shows("Seront supprimés (" + FormatSize(game_bytes) + " en tout) :")) << harness_.AllText();
  EXPECT_TRUE(harness_.Shows("• Les fichiers du jeu dans " + Utf8(ui_.layout.game.wstring()) + " (" +
                             FormatSize(game_bytes) + ")"))
      << harness_.AllText();
  EXPECT_TRUE(harness_.Shows("• " + Utf8(ui_.layout.user.wstring()) + " (10 octets)")) << harness_.AllText();
  EXPECT_TRUE(harness_.Shows("• " + Utf8((ui_.layout.game / L"capture.png").wstring()) + " (5 octets)"))
      << harness_.AllText();
  EXPECT_EQ(harness_.AllText().find('/'), std::string::npos) << harness_.AllText();
  // The test's cache is a folder of its own choosing: never offered for removal.
  EXPECT_TRUE(harness_.Shows("Le cache est dans un dossier que tu as choisi : le lanceur le garde."))
      << harness_.AllText();
  EXPECT_EQ(harness_.Find("Supprimer aussi le cache du jeu"), nullptr);
  // Not a button that a Return on arrival would press.
  EXPECT_NE(harness_.FocusedLabel(), "Désinstaller");

  harness_.Press(ImGuiKey_Escape, ui_);
  EXPECT_EQ(ui_.page, Page::Home);
  EXPECT_TRUE(GameInstalled(ui_.layout));
  Frame();
  ASSERT_TRUE(Click("Désinstaller le jeu…"));
  Frame();
  ASSERT_TRUE(Click("Désinstaller"));
  // Done off the frame: the page waits for it, with nothing left to press.
  if (ui_.page == Page::Uninstall) {
    Frame();
    EXPECT_TRUE(harness_.Shows("Désinstallation en cours…") || !ui_.uninstalling.valid()) << harness_.AllText();
  }
  for (int i = 0; i < 1000 && ui_.page == Page::Uninstall; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Frame();
  }
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_EQ(ui_.status.text, "Le jeu a été désinstallé.");
  EXPECT_EQ(ui_.status.tone, Tone::Note);
  EXPECT_FALSE(GameInstalled(ui_.layout));
  EXPECT_FALSE(fs::exists(ui_.layout.game / L"kelb2.exe"));
  EXPECT_TRUE(fs::exists(ui_.layout.game / L"capture.png"));
  EXPECT_TRUE(fs::exists(ui_.layout.user / L"partie1.sav"));
  EXPECT_TRUE(fs::exists(ui_.layout.cache / L"shaders.bin"));
  Frame();
  EXPECT_TRUE(harness_.Shows("Le jeu a été désinstallé.")) << harness_.AllText();
}

// Closing the window while the uninstall runs: the launcher stays until it
// is done (else a process without a window would go on), then closes.
TEST_F(PageHomeTest, AWindowClosedWhileTheUninstallRunsClosesOnceItIsDone) {
  const UserProfileLock profile;
  Frame();
  ASSERT_TRUE(Click("Désinstaller le jeu…"));
  Frame();
  ASSERT_TRUE(Click("Désinstaller"));
  ui_.close_after_uninstall = true;  // what the window's close does meanwhile
  for (int i = 0; i < 1000 && ui_.uninstalling.valid(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Frame();
  }
  EXPECT_TRUE(ui_.close_now);
  EXPECT_FALSE(GameInstalled(ui_.layout));
}

// "Vérifier l'installation": the files read again with their progress, then
// what is wrong with them and the ways to put it right.
TEST_F(PageHomeTest, VerifyReportsTheBadFilesAndOffersARepairOrARebuild) {
  Frame();
  ASSERT_TRUE(Click("Vérifier l'installation"));
  ASSERT_EQ(ui_.page, Page::Verify);
  // Read on a thread of its own: a loaded machine takes its time.
  for (int i = 0; i < 1000 && !ui_.verify_report; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Frame();
  }
  ASSERT_TRUE(ui_.verify_report.has_value());
  Frame();
  Frame();
  // The marker of this game holds a made-up fingerprint: the file reads as changed.
  EXPECT_TRUE(harness_.Shows("0 fichier intact, 1 modifié, 0 manquant.")) << harness_.AllText();
  EXPECT_TRUE(harness_.Shows("• kelb2.exe : modifié")) << harness_.AllText();
  EXPECT_EQ(harness_.FocusedLabel(), "Réparer");
  ASSERT_TRUE(PressOn("Réparer"));
  EXPECT_EQ(ui_.status.text, "Le dossier de construction ne contient plus le jeu : il faut le reconstruire.");
  Frame();
  ASSERT_TRUE(Click("Reconstruire le jeu"));
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_EQ(ui_.iso_path, ui_.settings.iso);
}

// A repair that works checks again at once: "Réparer" goes with the report,
// and the keyboard goes on from what followed it.
TEST_F(PageHomeTest, ARepairThatWorksLeavesTheKeyboardOnTheNextAction) {
  const std::string built = "MZ construit";
  WriteFile(ui_.layout.objets / L"sortie" / L"kelb2.exe", built);
  WriteFile(ui_.layout.game / kInstallMarkerName,
            InstallMarkerText({{"kelb2.exe", built.size(),
                                Sha1Hex({reinterpret_cast<const std::uint8_t*>(built.data()), built.size()})}}));
  ui_.page = Page::Verify;
  for (int i = 0; i < 1000 && !ui_.verify_report; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Frame();
  }
  Frame();
  Frame();
  ASSERT_EQ(harness_.FocusedLabel(), "Réparer") << harness_.AllText();
  harness_.Press(ImGuiKey_Enter, ui_);
  EXPECT_EQ(ui_.status.text, "1 fichier remis depuis le dossier de construction.");
  Frame();
  // While the check runs, as once it has ended, the page's one way on.
  EXPECT_EQ(harness_.FocusedLabel(), "Retour");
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
