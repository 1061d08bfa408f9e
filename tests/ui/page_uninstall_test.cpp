// "Désinstaller le jeu…": what goes and what stays, before anything goes;
// the uninstall off the frame, and a window closed meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "builder/uninstall.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "support/user_profile_lock.h"
#include "tests/ui/page_fixture.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using page_fixture::PageTest;
using page_fixture::Utf8;

namespace {

// An installed game, recorded with its disc image, on the ready page.
class PageUninstallTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    RecordInstalledGame(ReferenceDisc());
    ui_.page = Page::Home;
  }
};

// "Désinstaller le jeu…": the page lists what goes and what stays before
// anything is removed; "Retour" and Escape change nothing; "Désinstaller"
// leaves the user's files and opens the disc page.
TEST_F(PageUninstallTest, UninstallShowsWhatGoesAndWhatStaysThenLeadsToTheDiscPage) {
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
    EXPECT_TRUE(harness_.Shows("Désinstallation en cours…") || !ui_.uninstall.running.valid()) << harness_.AllText();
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
TEST_F(PageUninstallTest, AWindowClosedWhileTheUninstallRunsClosesOnceItIsDone) {
  const UserProfileLock profile;
  Frame();
  ASSERT_TRUE(Click("Désinstaller le jeu…"));
  Frame();
  ASSERT_TRUE(Click("Désinstaller"));
  ui_.uninstall.close_after = true;  // what the window's close does meanwhile
  for (int i = 0; i < 1000 && ui_.uninstall.running.valid(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Frame();
  }
  EXPECT_TRUE(ui_.close_now);
  EXPECT_FALSE(GameInstalled(ui_.layout));
}

}  // namespace
