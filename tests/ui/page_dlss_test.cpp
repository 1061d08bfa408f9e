// The two consent pages: the DLSS choice and where it leads, the Microsoft
// licence, and the licence addresses handed to the browser.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "builder/builder.h"
#include "fakes/shell_fake.h"
#include "support/consent_labels.h"
#include "tests/ui/page_fixture.h"

namespace fs = std::filesystem;
using builder::BuildStep;
using builder::StepState;
using page_fixture::PageTest;

namespace {


class ConsentPageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ui_.iso.image = dir_.path() / L"Kelb 2.iso";
    ui_.iso.check.emplace();
    ui_.iso.check->ok = true;
    ui_.iso.check->xex.assign(64, 0x5A);
  }

  void InstallMsLibraries() {
    fs::create_directories(ui_.layout.msvc / L"VC" / L"Tools" / L"MSVC" / L"14.44.35207");
    fs::create_directories(ui_.layout.msvc / L"Windows Kits" / L"10" / L"Lib" / L"10.0.26100.0");
  }

  // The run a click started, once it has ended; nullopt when none started.
  std::optional<builder::BuildState> StartedRun() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    builder::BuildState s = builder_->Snapshot();
    if (!builder_->running && !s.finished && s.log.empty()) return std::nullopt;
    while ((builder_->running || !s.finished) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      s = builder_->Snapshot();
    }
    return s;
  }

  // An installed game with DLSS, as the kit and the game folder show it.
  void InstallDlss() {
    RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
    WriteFile(ui_.layout.sdk / L"DLSS.txt", "");
    std::vector<InstalledFile> listed = {{"kelb2.exe", 2, std::string(40, '0')}};
    for (const char* file : {"nvngx_dlss.dll", "nvngx_dlss_LICENSE.txt"}) {
      WriteFile(ui_.layout.game / file, "");
      listed.push_back({file, 0, std::string(40, '0')});
    }
    WriteFile(ui_.layout.game / kInstallMarkerName, InstallMarkerText(listed));
  }

  std::string SavedDlss() const { return std::string(DlssChoiceText(LoadSettings(ui_.layout.settings_file).dlss)); }
};

TEST_F(ConsentPageTest, DlssInstallNeedsTheLicenceButDecliningDoesNot) {
  ui_.page = Page::Dlss;
  Frame();
  const UiHarness::Widget* install = harness_.Find("Installer DLSS et continuer");
  ASSERT_NE(install, nullptr);
  EXPECT_TRUE(install->disabled);
  ASSERT_TRUE(Click("Installer DLSS et continuer"));
  EXPECT_EQ(ui_.page, Page::Dlss);
  EXPECT_EQ(DlssChoiceText(ui_.settings.dlss), "");

  ASSERT_TRUE(Click(kNvidiaConsent));
  EXPECT_TRUE(ui_.nvidia_consent);
  EXPECT_FALSE(harness_.Find("Installer DLSS et continuer")->disabled);
  EXPECT_FALSE(harness_.Find("Continuer sans DLSS")->disabled);
}

struct ChoiceCase {
  const char* name;
  bool dlss_only;
  bool ms_libraries;
  const char* button;
  const char* saved;
  Page next;
  enum { None, Full, DlssOnly } run;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class DlssChoiceTest : public ConsentPageTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(DlssChoiceTest, SavesTheChoiceAndMovesOn) {
  const ChoiceCase& c = GetParam();
  if (c.ms_libraries) InstallMsLibraries();
  // Removal is offered only for DLSS that is there.
  if (c.dlss_only) InstallDlss();
  ui_.build.dlss_only = c.dlss_only;
  ui_.nvidia_consent = true;
  ui_.page = Page::Dlss;
  const fs::path recorded = ui_.settings.iso;
  Frame();
  ASSERT_TRUE(Click(c.button)) << harness_.AllText();

  EXPECT_EQ(DlssChoiceText(ui_.settings.dlss), c.saved);
  EXPECT_EQ(SavedDlss(), c.saved);
  EXPECT_EQ(ui_.page, c.next);
  const std::optional<builder::BuildState> run = StartedRun();
  ASSERT_EQ(run.has_value(), c.run != ChoiceCase::None);
  if (run) {
    EXPECT_EQ(run->steps[static_cast<size_t>(BuildStep::ReadGame)],
              c.run == ChoiceCase::DlssOnly ? StepState::Skipped : StepState::Done);
  }
  // The image is recorded only by a build that succeeds.
  EXPECT_EQ(ui_.settings.iso, recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, DlssChoiceTest,
    ::testing::Values(
        ChoiceCase{"DeclinedMicrosoftMissing", false, false, "Continuer sans DLSS", "no", Page::Microsoft,
                   ChoiceCase::None},
        ChoiceCase{"AcceptedMicrosoftMissing", false, false, "Installer DLSS et continuer", "yes", Page::Microsoft,
                   ChoiceCase::None},
        ChoiceCase{"AcceptedMicrosoftPresent", false, true, "Installer DLSS et continuer", "yes", Page::Build,
                   ChoiceCase::Full},
        ChoiceCase{"DeclinedMicrosoftPresent", false, true, "Continuer sans DLSS", "no", Page::Build,
                   ChoiceCase::Full},
        ChoiceCase{"RemovedFromInstalledGame", true, false, "Retirer DLSS", "no", Page::Build, ChoiceCase::DlssOnly},
        ChoiceCase{"AddedToInstalledGame", true, true, "Installer DLSS", "yes", Page::Build, ChoiceCase::DlssOnly}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentPageTest, DlssBackGoesWhereThePageWasOpenedFrom) {
  for (const bool dlss_only : {true, false}) {
    SCOPED_TRACE(dlss_only);
    ui_.build.dlss_only = dlss_only;
    ui_.page = Page::Dlss;
    Frame();
    EXPECT_EQ(harness_.Find("Continuer sans DLSS") != nullptr, !dlss_only);
    ASSERT_TRUE(Click("Retour"));
    EXPECT_EQ(ui_.page, dlss_only ? Page::Home : Page::Iso);
  }
  EXPECT_EQ(SavedDlss(), "");
}

// The way to decline is named in the text, and is a button of the page:
// going on without DLSS before a build; on the installed game, removing it
// only when it is there, else going back.
TEST_F(ConsentPageTest, TheTextNamesTheDeclineButtonThePageOffers) {
  const struct {
    const char* name;
    bool dlss_only;
    bool installed;
    const char* decline;
    const char* absent;
  } cases[] = {
      {"before a build", false, false, "Continuer sans DLSS", "Retirer DLSS"},
      {"installed game with DLSS", true, true, "Retirer DLSS", "Continuer sans DLSS"},
      {"installed game without DLSS", true, false, "Retour", "Retirer DLSS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(ui_.layout.game);
    if (c.installed) InstallDlss();
    ui_.build.dlss_only = c.dlss_only;
    ui_.page = Page::Home;  // the page asks what is installed as it opens
    Frame();
    ui_.page = Page::Dlss;
    Frame();
    EXPECT_TRUE(harness_.Shows(std::string("Les autres cartes n'en ont pas besoin : choisis « ") + c.decline + " »."))
        << harness_.AllText();
    EXPECT_NE(harness_.Find(c.decline), nullptr);
    EXPECT_EQ(harness_.Find(c.absent), nullptr);
  }
}

TEST_F(ConsentPageTest, LicencesOpenInTheBrowser) {
  ui_.page = Page::Dlss;
  Frame();
  ASSERT_TRUE(Click("Lire la licence de NVIDIA"));
  ui_.page = Page::Microsoft;
  Frame();
  ASSERT_TRUE(Click("Lire la licence de Microsoft"));
  EXPECT_EQ(shell_fake::Get().opened,
            (std::vector<std::wstring>{
                L"https://github.com/NVIDIA/DLSS/blob/9981c6350dc58c0ce21f024fd65e31e851c31689/LICENSE.txt",
                L"https://go.microsoft.com/fwlink/?LinkId=2086102"}));
  EXPECT_FALSE(builder_->running);
}

// Without a browser (a bare Wine prefix, a console-like mode) the address
// stays on the page to copy; when the shell says nothing, it is offered too.
TEST_F(ConsentPageTest, TheLicenceAddressCanAlwaysBeCopied) {
  const std::string address = "https://go.microsoft.com/fwlink/?LinkId=2086102";
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "the shell took it" : "the shell refused it");
    shell_fake::Get().open_succeeds = opens;
    ui_.page = Page::Dlss;  // another page first: what was opened belongs to a page
    Frame();
    ui_.page = Page::Microsoft;
    Frame();
    EXPECT_EQ(harness_.Find("Copier"), nullptr);
    ASSERT_TRUE(Click("Lire la licence de Microsoft"));
    Frame();
    EXPECT_EQ(harness_.ColorOf(opens ? "Si rien ne s'ouvre, copie l'adresse pour l'ouvrir ailleurs :"
                                     : "Windows n'a pas pu l'ouvrir ici. Copie l'adresse pour l'ouvrir ailleurs :")
                  .has_value(),
              true)
        << harness_.AllText();
    ImGui::SetClipboardText("");
    ASSERT_TRUE(Click("Copier"));
    EXPECT_STREQ(ImGui::GetClipboardText(), address.c_str());
  }
}

TEST_F(ConsentPageTest, MicrosoftBuildNeedsTheLicence) {
  ui_.page = Page::Microsoft;
  Frame();
  EXPECT_TRUE(harness_.Find("Lancer la construction")->disabled);
  ASSERT_TRUE(Click("Lancer la construction"));
  EXPECT_EQ(ui_.page, Page::Microsoft);
  EXPECT_FALSE(StartedRun().has_value());

  ASSERT_TRUE(Click(kMicrosoftConsent));
  // The consent lasts while the launcher runs, through a visit to the disc page.
  ASSERT_TRUE(Click("Retour"));
  EXPECT_EQ(ui_.page, Page::Iso);
  ui_.page = Page::Microsoft;
  Frame();
  ASSERT_TRUE(Click("Lancer la construction"));
  EXPECT_EQ(ui_.page, Page::Build);
  const std::optional<builder::BuildState> run = StartedRun();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->steps[static_cast<size_t>(BuildStep::ReadGame)], StepState::Done);
}

}  // namespace
