// "JOUER" with the reference kit's demo game, which writes down the command
// line it received when REFKIT_GAME_REPORT names a file.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/game_report.h"
#include "config/install_marker.h"
#include "support/refkit.h"
#include "support/user_profile_lock.h"
#include "tests/ui/page_fixture.h"
#include "ui/actions.h"
#include "ui/game_launch.h"

namespace fs = std::filesystem;
using page_fixture::PageTest;
using page_fixture::Utf8;

namespace {

class GameLaunchTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ui_.settings.iso = dir_.path() / L"Mes disques" / L"Kelb 2 (copie).iso";
    WriteFile(ui_.settings.iso, "");
    ui_.settings.cache_dir = dir_.path() / L"Cache à créer" / L"Kelb2";
    ui_.layout = MakeLayout(root_, ui_.settings);
    fs::create_directories(ui_.layout.game);
    fs::copy_file(RefkitDir() / L"kit" / L"project" / L"game" / L"kelb2.exe", ui_.layout.game / L"kelb2.exe");
    SetEnvironmentVariableW(L"REFKIT_GAME_REPORT", report_.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"REFKIT_GAME_REPORT", nullptr);
    PageTest::TearDown();
  }

  fs::path report_ = dir_.path() / L"rapport.txt";
};

TEST_F(GameLaunchTest, GameGetsItsFoldersEachAsOneArgument) {
  ASSERT_FALSE(fs::exists(ui_.layout.cache));
  LaunchGame(ui_);
  EXPECT_EQ(ui_.status.text, "Bonne course !");
  EXPECT_EQ(ui_.page, Page::Iso);  // the fixture's page: launching changes none
  EXPECT_TRUE(fs::is_directory(ui_.layout.cache));

  const std::string report = WaitForGameReport(report_);
  ASSERT_FALSE(report.empty());
  const std::string expected = "Arguments :\r\n  --title.game_root=" + Utf8(ui_.settings.iso) +
                               "\r\n  --app.cache_root=" + Utf8(ui_.layout.cache) + "\r\n  --app.user_root=" +
                               Utf8(ui_.layout.user) + "\r\n";
  EXPECT_NE(report.find(expected), std::string::npos) << report;
  EXPECT_NE(report.find("Dossier de travail : " + Utf8(ui_.layout.game)), std::string::npos) << report;
}

TEST_F(GameLaunchTest, MissingExecutableIsReportedAfterTheConfigurationWasWritten) {
  fs::remove(ui_.layout.game / L"kelb2.exe");
  LaunchGame(ui_);
  EXPECT_EQ(ui_.status.text, "Impossible de lancer le jeu.");
  EXPECT_NE(ReadFile(ui_.layout.game / L"kelb2.toml").find("Kelb 2 (copie).iso"), std::string::npos);
}

TEST_F(GameLaunchTest, MissingImageLeadsToTheDiscPageWithoutStartingAnything) {
  fs::remove(ui_.settings.iso);
  ui_.page = Page::Home;
  // Another image chosen and checked earlier must not stay behind "Continuer".
  ui_.iso.image = dir_.path() / L"autre.iso";
  ui_.iso.check = disc::IsoCheck{};
  LaunchGame(ui_);
  EXPECT_EQ(ui_.status.text, "L'ISO enregistré est introuvable : choisis-le à nouveau.");
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_EQ(std::string(ui_.iso.field.data()), Utf8(ui_.settings.iso));  // which one, ready to be put right
  EXPECT_TRUE(ui_.iso.image.empty());
  EXPECT_FALSE(ui_.iso.check.has_value());
  EXPECT_FALSE(fs::exists(ui_.layout.game / L"kelb2.toml"));
  EXPECT_FALSE(fs::exists(ui_.layout.cache));
}

// "--play": the game as "JOUER" starts it, or the page that fixes what
// stands in the way, with the reason.
TEST_F(GameLaunchTest, PlayFromAShortcutStartsTheGameOrOpensThePageThatFixesIt) {
  const struct {
    const char* name;
    std::vector<std::wstring> extra;
    Page first_page;     // what FirstPage settled on
    bool image_gone;
    const char* kit_built;
    bool started;
    Page page;           // where the launcher opens when it did not start the game
    const char* reason;  // the start of Ui::status
  } cases[] = {
      {"ready", {}, Page::Home, false, "1.0", true, Page::Home, "Bonne course !"},
      {"never built by a kit that says its version", {}, Page::Home, false, "", true, Page::Home, "Bonne course !"},
      {"more after --play", {L"--title.game_root=C:\\autre.iso"}, Page::Home, false, "1.0", false, Page::Home,
       "Le jeu n'a pas été lancé : --play n'accepte rien après lui, et le raccourci ajoute "
       "« --title.game_root=C:\\autre.iso »."},
      {"not installed", {}, Page::Iso, false, "1.0", false, Page::Iso, "Le jeu n'est pas encore installé"},
      {"first run", {}, Page::Folders, false, "", false, Page::Folders, "Le jeu n'est pas encore installé"},
      {"kit changed", {}, Page::Home, false, "0.9", false, Page::Home, "Le kit a changé depuis la construction"},
      {"image gone", {}, Page::Home, true, "1.0", false, Page::Iso, "L'ISO enregistré est introuvable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(report_);
    fs::remove(ui_.layout.game / L"kelb2.toml");
    ui_.status = {};
    ui_.page = c.first_page;
    ui_.kit_version = "1.0";
    ui_.settings.kit_built = c.kit_built;
    if (c.image_gone) fs::remove(ui_.settings.iso);

    EXPECT_EQ(PlayWithoutWindow(ui_, c.extra), c.started);
    EXPECT_TRUE(ui_.status.text.starts_with(c.reason)) << ui_.status.text;
    if (c.started) {
      const std::string report = WaitForGameReport(report_);
      EXPECT_NE(report.find("  --title.game_root=" + Utf8(ui_.settings.iso) + "\r\n"), std::string::npos) << report;
      EXPECT_FALSE(FollowGame(ui_, 10000));  // ended: the next case may start one again
      continue;
    }
    EXPECT_EQ(ui_.page, c.page);
    EXPECT_EQ(ui_.status.page, c.page);  // said where the launcher opens
    EXPECT_FALSE(fs::exists(report_));
    EXPECT_FALSE(fs::exists(ui_.layout.game / L"kelb2.toml"));
  }
}

// "--play" while this launcher is open: it plays from the ready page when
// nothing is under way, and otherwise says what to do first.
TEST_F(GameLaunchTest, PlayAskedByAnotherStartPlaysOnlyFromAnIdleReadyPage) {
  const struct {
    const char* name;
    Page page;
    bool busy;
    const char* kit_built;
    bool started;
    const char* reason;
  } cases[] = {
      {"the ready page", Page::Home, false, "1.0", true, "Bonne course !"},
      {"the ready page while work is under way", Page::Home, true, "1.0", false, "Un raccourci a demandé"},
      {"the disc page", Page::Iso, false, "1.0", false, "Un raccourci a demandé"},
      {"another kit since the build", Page::Home, false, "0.9", false, "Le kit a changé"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(report_);
    ui_.status = {};
    ui_.page = c.page;
    ui_.kit_version = "1.0";
    ui_.settings.kit_built = c.kit_built;
    PlayFromAnotherStart(ui_, c.busy);
    EXPECT_TRUE(ui_.status.text.starts_with(c.reason)) << ui_.status.text;
    if (c.started) {
      WaitForGameReport(report_);
      EXPECT_FALSE(FollowGame(ui_, 10000));
      continue;
    }
    EXPECT_EQ(ui_.page, c.page);
    EXPECT_FALSE(fs::exists(report_));
  }
}

// The game is followed while it runs: never a second one at once, and a
// crash is said when it ends.
TEST_F(GameLaunchTest, OneGameAtATimeAndACrashIsSaidWhenItEnds) {
  fs::copy_file(RefkitTool(), ui_.layout.game / L"kelb2.exe", fs::copy_options::overwrite_existing);
  SetEnvironmentVariableW(L"REFKIT_GAME_REPORT", nullptr);
  SetEnvironmentVariableW(L"REFKIT_KELB2", L"sleep=3000");
  ASSERT_TRUE(LaunchGame(ui_));
  EXPECT_TRUE(FollowGame(ui_, 0));
  EXPECT_FALSE(LaunchGame(ui_));
  EXPECT_EQ(ui_.status.text, "Le jeu est déjà lancé : un seul à la fois.");
  EXPECT_FALSE(FollowGame(ui_, 20000));
  EXPECT_EQ(ui_.status.text, "Le jeu est déjà lancé : un seul à la fois.");  // an ordinary end says nothing
  EXPECT_EQ(ui_.game.handle, nullptr);

  SetEnvironmentVariableW(L"REFKIT_KELB2", L"crash");
  ASSERT_TRUE(LaunchGame(ui_));
  EXPECT_FALSE(FollowGame(ui_, 20000));
  SetEnvironmentVariableW(L"REFKIT_KELB2", nullptr);
  EXPECT_EQ(ui_.status.text, "Le jeu s'est arrêté anormalement. Code Windows 0xC0000005 : le programme a planté "
                             "(accès mémoire invalide).");
  EXPECT_EQ(ui_.status.tone, Tone::Error);
}

// The game running, the uninstall refuses, and says so where it can be read:
// below the buttons of a long page, at the window's default size.
TEST_F(GameLaunchTest, AnUninstallRefusedWhileTheGameRunsSaysSoInView) {
  const UserProfileLock profile;
  for (int i = 0; i < 12; ++i) WriteFile(ui_.layout.game / (L"capture" + std::to_wstring(i) + L".png"), "image");
  fs::copy_file(RefkitTool(), ui_.layout.game / L"kelb2.exe", fs::copy_options::overwrite_existing);
  WriteFile(ui_.layout.game / kInstallMarkerName,
            InstallMarkerText({{"kelb2.exe", fs::file_size(ui_.layout.game / L"kelb2.exe"), std::string(40, '0')}}));
  SetEnvironmentVariableW(L"REFKIT_GAME_REPORT", nullptr);
  SetEnvironmentVariableW(L"REFKIT_KELB2", L"sleep=20000");
  ASSERT_TRUE(LaunchGame(ui_));
  SetEnvironmentVariableW(L"REFKIT_KELB2", nullptr);
  ui_.page = Page::Uninstall;
  Frame();
  ASSERT_TRUE(PressOn("Désinstaller"));
  for (int i = 0; i < 1000 && ui_.uninstall.running.valid(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Frame();
  }
  Frame();
  Frame();
  const std::string refusal = "Le jeu est ouvert : ferme-le, puis recommence. Rien n'a été supprimé.";
  EXPECT_EQ(ui_.status.text, refusal);
  bool seen = false;
  for (const UiHarness::TextRun& run : harness_.texts()) {
    if (run.text.find("Le jeu est ouvert") == std::string::npos) continue;
    seen = true;
    EXPECT_GE(run.pos.y, 0.0f);
    EXPECT_LE(run.pos.y + run.size, ImGui::GetIO().DisplaySize.y) << "the refusal is below the window's edge";
  }
  EXPECT_TRUE(seen) << harness_.AllText();
  TerminateProcess(ui_.game.handle, 0);
  FollowGame(ui_, 10000);
}

// This test program has no DLSS pins, as a release built without them: the
// kit's DLSS is never offered, neither on the ready page nor before a build.
TEST_F(GameLaunchTest, WithoutDlssPinsDlssIsNeverOffered) {
  WriteFile(ui_.layout.sdk / L"DLSS.txt", "");
  EXPECT_FALSE(DlssOffered(ui_.layout));
  ui_.page = Page::Home;
  Frame();
  EXPECT_EQ(harness_.Find("NVIDIA DLSS…"), nullptr);
  EXPECT_FALSE(harness_.Shows("NVIDIA DLSS :")) << harness_.AllText();
}

}  // namespace
