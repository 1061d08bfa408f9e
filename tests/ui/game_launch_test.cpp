// "JOUER" with the reference kit's demo game, which writes down the command
// line it received when REFKIT_GAME_REPORT names a file.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/game_report.h"
#include "support/refkit.h"
#include "tests/ui/page_fixture.h"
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
  LaunchGame(ui_);
  EXPECT_EQ(ui_.status.text, "L'ISO enregistré est introuvable : choisis-le à nouveau.");
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_FALSE(fs::exists(ui_.layout.game / L"kelb2.toml"));
  EXPECT_FALSE(fs::exists(ui_.layout.cache));
}

}  // namespace
