// "Vérifier l'installation": the files read again, what is wrong with them,
// and the repair.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "config/install_marker.h"
#include "config/kit.h"
#include "disc/sha1.h"
#include "support/user_profile_lock.h"
#include "tests/ui/page_fixture.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using page_fixture::PageTest;
using page_fixture::Utf8;

namespace {

// An installed game, recorded with its disc image, on the ready page.
class PageVerifyTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    RecordInstalledGame(ReferenceDisc());
    ui_.page = Page::Home;
  }
};

// "Vérifier l'installation": the files read again with their progress, then
// what is wrong with them and the ways to put it right.
TEST_F(PageVerifyTest, VerifyReportsTheBadFilesAndOffersARepairOrARebuild) {
  Frame();
  ASSERT_TRUE(Click("Vérifier l'installation"));
  ASSERT_EQ(ui_.page, Page::Verify);
  // Read on a thread of its own: a loaded machine takes its time.
  for (int i = 0; i < 1000 && !ui_.verify.report; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Frame();
  }
  ASSERT_TRUE(ui_.verify.report.has_value());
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
  EXPECT_EQ(ui_.iso.image, ui_.settings.iso);
}

// A repair that works checks again at once: "Réparer" goes with the report,
// and the keyboard goes on from what followed it.
TEST_F(PageVerifyTest, ARepairThatWorksLeavesTheKeyboardOnTheNextAction) {
  const std::string built = "MZ construit";
  WriteFile(ui_.layout.objects / L"sortie" / L"kelb2.exe", built);
  WriteFile(ui_.layout.game / kInstallMarkerName,
            InstallMarkerText({{"kelb2.exe", built.size(),
                                Sha1Hex({reinterpret_cast<const std::uint8_t*>(built.data()), built.size()})}}));
  ui_.page = Page::Verify;
  for (int i = 0; i < 1000 && !ui_.verify.report; ++i) {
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

}  // namespace
