// The disc page: choosing an image, the background check and its verdicts,
// the untested-disc box, "Retour", and where "Continuer" leads.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <new>
#include <string>
#include <thread>

#include "builder/builder.h"
#include "config/kit.h"
#include "disc/sha1.h"
#include "fakes/shell_fake.h"
#include "tests/ui/page_fixture.h"
#include "ui/actions.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using page_fixture::g_known_folders;
using page_fixture::kOwner;
using page_fixture::PageTest;
using page_fixture::Utf8;

namespace {

constexpr const char* kReading = "Lecture du disque…";
constexpr const char* kRecognised =
    "Version reconnue : « Vallor : Kelb 2 — disque Xbox 360 sans zone (Media ID 5E13C07A) »";

std::string UntestedWarning(const std::string& sha1) {
  return "C'est bien Kelb 2, mais cette version n'a pas encore été testée (empreinte " + sha1.substr(0, 12) +
         "…). La construction peut échouer, et pour jouer à deux il faut la même version.";
}

class PageIsoTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ui_.page = Page::Iso;
  }
  std::string Field() const { return ui_.iso.field.data(); }

  // Chooses `image` in the (stand-in) dialog and waits for its verdict.
  void Choose(const fs::path& image) {
    shell_fake::Get().iso_answers.push_back(image);
    Frame();
    ASSERT_TRUE(Click("Choisir l'ISO…"));
    ASSERT_TRUE(FramesUntilCollected()) << "the check did not end";
  }
};

TEST_F(PageIsoTest, DrawsItsTextsInOrder) {
  ui_.status = {"L'ISO enregistré est introuvable : choisis-le à nouveau.", Tone::Warning, Page::Iso};
  Frame();
  const std::string all = CollapseBlanks(harness_.AllText());
  size_t at = 0;
  for (const char* text :
       {"Ton exemplaire de Kelb 2", "Le jeu est construit sur ton PC à partir de TON disque Xbox 360",
        "la lira directement.", "L'ISO enregistré est introuvable", "Choisir l'ISO…", "Retour"}) {
    const size_t found = all.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << "\n" << all;
    at = found;
  }
  EXPECT_TRUE(harness_.Shows(
      "Le jeu est construit sur ton PC à partir de TON disque Xbox 360 : aucun fichier du jeu n'est fourni. "
      "Choisis l'image ISO de ton disque. Elle n'est ni modifiée ni copiée, et le jeu la lira directement."));
  EXPECT_TRUE(SameColor(*harness_.ColorOf("L'ISO enregistré est introuvable : choisis-le à nouveau."), kWarning));
  EXPECT_EQ(harness_.Find("Continuer"), nullptr);
}

// A large executable keeps the check busy for many frames, so the page is
// seen while it reads.
TEST_F(PageIsoTest, PickingShowsThePathAndReadingThenTheVerdict) {
  const fs::path image = UntestedDisc(L"Kelb 2 — lent.iso", 32u << 20);
  ui_.status = {"Empreinte copiée", Tone::Note, Page::Iso};
  ui_.iso.accept_untested = true;
  ui_.iso.check = disc::IsoCheck{};
  shell_fake::Get().iso_answers.push_back(image);
  Frame();
  ASSERT_TRUE(Click("Choisir l'ISO…"));

  ASSERT_EQ(shell_fake::Get().iso_dialog_owners, std::vector<HWND>{kOwner});
  EXPECT_EQ(ui_.iso.image, image);
  EXPECT_TRUE(ui_.status.text.empty());
  EXPECT_FALSE(ui_.iso.accept_untested);
  ASSERT_TRUE(ui_.iso.checking.valid());
  EXPECT_FALSE(ui_.iso.check.has_value());
  Frame();  // the click's frame drew the page as it was before the click
  ASSERT_TRUE(ui_.iso.checking.valid());
  EXPECT_TRUE(SameColor(*harness_.ColorOf(kReading), kSecondaryText)) << harness_.AllText();
  // Once, in the field, where it can be put right.
  EXPECT_EQ(std::string(ui_.iso.field.data()), Utf8(image));
  EXPECT_EQ(std::count_if(harness_.texts().begin(), harness_.texts().end(),
                          [&](const UiHarness::TextRun& run) { return run.text.find(Utf8(image)) != std::string::npos; }),
            1);
  EXPECT_FALSE(harness_.Shows("Bonne course !"));

  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  EXPECT_FALSE(harness_.Shows(kReading));
  ASSERT_TRUE(ui_.iso.check.has_value());
  EXPECT_TRUE(ui_.iso.check->ok);
  EXPECT_TRUE(harness_.Shows(UntestedWarning(ui_.iso.check->sha1))) << harness_.AllText();
  EXPECT_TRUE(harness_.Shows(Utf8(image)));
}

// The picker opens where the user keeps images: beside the last one, else in
// Downloads; never in the launcher's working folder.
TEST_F(PageIsoTest, PickerOpensBesideTheLastImageElseInDownloads) {
  const fs::path downloads = g_known_folders / L"Profile" / L"Downloads";
  fs::create_directories(downloads);
  const fs::path image = ReferenceDisc();
  Frame();
  ASSERT_TRUE(Click("Choisir l'ISO…"));
  ui_.iso.image = image;
  ASSERT_TRUE(Click("Choisir l'ISO…"));
  EXPECT_EQ(shell_fake::Get().iso_dialog_starts, (std::vector<fs::path>{downloads, image.parent_path()}));
}

// A path typed or pasted (Explorer's "Copy as path" adds quotes) and checked
// on Return; a file dropped on the window counts only on this page.
TEST_F(PageIsoTest, TypedAndDroppedPathsAreChecked) {
  const fs::path image = ReferenceDisc();
  Frame();
  const std::string typed = "\"" + Utf8(image) + "\"";
  std::snprintf(ui_.iso.field.data(), ui_.iso.field.size(), "%s", typed.c_str());
  ASSERT_TRUE(harness_.Click("##chemin", ui_));
  harness_.Press(ImGuiKey_Enter, ui_);
  EXPECT_EQ(ui_.iso.image, image);
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  EXPECT_TRUE(harness_.Shows(kRecognised)) << harness_.AllText();
  EXPECT_EQ(Field(), Utf8(image)) << "the path as used, without its quotes";

  const fs::path other = UntestedDisc();
  ui_.page = Page::Folders;
  DropFile(ui_, other);
  EXPECT_EQ(ui_.iso.image, image);
  ui_.page = Page::Iso;
  DropFile(ui_, other);
  EXPECT_EQ(ui_.iso.image, other);
  EXPECT_EQ(Field(), Utf8(other));

  // Typed but not used, then chosen in the dialog: the field follows the image.
  std::snprintf(ui_.iso.field.data(), ui_.iso.field.size(), "%s", "D:\\ancien.iso");
  shell_fake::Get().iso_answers.push_back(image);
  Frame();
  ASSERT_TRUE(Click("Choisir l'ISO…"));
  EXPECT_EQ(Field(), Utf8(image));
}

TEST_F(PageIsoTest, CancelledDialogChangesNothing) {
  const fs::path image = ReferenceDisc();
  Choose(image);
  ui_.status = {"Empreinte copiée", Tone::Note, Page::Iso};
  Frame();
  ASSERT_TRUE(Click("Choisir l'ISO…"));  // no answer queued: cancelled
  EXPECT_EQ(shell_fake::Get().iso_dialog_owners.size(), 2u);
  EXPECT_EQ(ui_.iso.image, image);
  EXPECT_FALSE(ui_.iso.checking.valid());
  ASSERT_TRUE(ui_.iso.check.has_value());
  EXPECT_EQ(ui_.status.text, "Empreinte copiée");
  EXPECT_TRUE(harness_.Shows(kRecognised));
}

// After a check, the verdict in its colour, the way on, and a card: the
// grade, what to do next, and a fingerprint to paste in a forum that names
// no path of the user's.
TEST_F(PageIsoTest, VerdictsAndTheirCard) {
  const fs::path noise = dir_.path() / L"Disques" / L"pas un disque.iso";
  WriteFile(noise, std::string(100000, 'k'));
  const struct {
    const char* name;
    fs::path image;
    std::string shown;
    ImVec4 color;
    bool box;           // "Continuer quand même"
    bool proceeds;      // "Continuer" shown, and enabled at once
    const char* grade;
    const char* ids;    // empty: default.xex was never read, nothing to copy
  } cases[] = {
      {"tested version", ReferenceDisc(), kRecognised, kSuccess, false, true, "Version testée",
       "Title ID 4B4C0002 · Media ID 5E13C07A"},
      {"untested version", UntestedDisc(), UntestedWarning(Sha1Hex(UntestedXex())), kWarning, true, false,
       "Version non testée", "Title ID 4B4C0002 · Media ID 11223344"},
      {"another game", OtherGameDisc(), "Ce disque n'est pas Kelb 2 (Title ID 0ABCDEF1).", kError, false, false,
       "Pas Kelb 2", "Title ID 0ABCDEF1 · Media ID 00000001"},
      {"no disc image", noise, "Ce fichier n'est pas une image disque Xbox 360 reconnue.", kError, false, false,
       "Image illisible", ""},
      {"no such file", dir_.path() / L"Disques" / L"Kelb 2.isp", "Fichier introuvable ou illisible.", kError, false,
       false, "Fichier introuvable", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(c.image);
    Frame();
    const auto color = harness_.ColorOf(c.shown);
    ASSERT_TRUE(color.has_value()) << harness_.AllText();
    EXPECT_TRUE(SameColor(*color, c.color));
    EXPECT_FALSE(harness_.Shows(kReading));
    EXPECT_TRUE(harness_.Shows(c.grade)) << harness_.AllText();
    if (std::string_view(c.grade) == "Fichier introuvable") {
      // Which path, to be put right in the field that holds it.
      EXPECT_TRUE(harness_.Shows("Aucun fichier n'existe à ce chemin : " + Utf8(c.image))) << harness_.AllText();
      EXPECT_FALSE(harness_.Shows("copie le disque à nouveau")) << harness_.AllText();
    }

    const UiHarness::Widget* box = harness_.Find("Continuer quand même");
    EXPECT_EQ(box != nullptr, c.box);
    if (box) {
      EXPECT_FALSE(box->checked);
    }
    const UiHarness::Widget* proceed = harness_.Find("Continuer");
    EXPECT_EQ(proceed != nullptr, c.proceeds || c.box);
    if (proceed) {
      EXPECT_EQ(proceed->disabled, !c.proceeds);
    }

    if (*c.ids == 0) {
      EXPECT_EQ(harness_.Find("Copier l'empreinte"), nullptr);
      continue;
    }
    ImGui::SetClipboardText("");
    ASSERT_TRUE(Click("Copier l'empreinte"));
    const std::string expected = "Empreinte : default.xex SHA-1 " + ui_.iso.check->sha1 + " · image " +
                                 std::to_string(fs::file_size(c.image)) + " octets · " + c.ids +
                                 " · lanceur " + kLauncherVersion + " · kit 1a2b3c4";
    EXPECT_EQ(ImGui::GetClipboardText(), expected);
    EXPECT_EQ(expected.find(Utf8(dir_.path())), std::string::npos);
  }
  EXPECT_EQ(ui_.iso.check->sha1.size(), 0u);
}

TEST_F(PageIsoTest, UntestedDiscNeedsTheBoxTickedForEachImage) {
  Choose(UntestedDisc());
  Frame();
  ASSERT_TRUE(harness_.Find("Continuer")->disabled);
  ASSERT_TRUE(Click("Continuer"));  // greyed out: ignored
  EXPECT_EQ(ui_.page, Page::Iso);

  ASSERT_TRUE(Click("Continuer quand même"));
  EXPECT_TRUE(ui_.iso.accept_untested);
  Frame();
  EXPECT_TRUE(harness_.Find("Continuer quand même")->checked);
  EXPECT_FALSE(harness_.Find("Continuer")->disabled);

  // Another image, even the same version again, must be accepted anew.
  Choose(UntestedDisc(L"Kelb 2 — copie.iso"));
  EXPECT_FALSE(ui_.iso.accept_untested);
  Frame();
  EXPECT_FALSE(harness_.Find("Continuer quand même")->checked);
  EXPECT_TRUE(harness_.Find("Continuer")->disabled);
}

// Only the disc page collects the check; one finished meanwhile shows when
// the user comes back.
TEST_F(PageIsoTest, CheckGoesOnAwayFromThePageAndShowsOnReturn) {
  const fs::path image = ReferenceDisc();
  ui_.iso.image = image;
  HoldCheckOf(image);
  Frame();
  EXPECT_TRUE(harness_.Shows(kReading));
  ASSERT_TRUE(Click("Retour"));
  ASSERT_EQ(ui_.page, Page::Folders);

  ReleaseCheck();
  ui_.iso.checking.wait();
  Frame();
  EXPECT_TRUE(ui_.iso.checking.valid());
  EXPECT_FALSE(ui_.iso.check.has_value());

  ui_.page = Page::Iso;
  Frame();
  EXPECT_FALSE(ui_.iso.checking.valid());
  EXPECT_TRUE(harness_.Shows(kRecognised)) << harness_.AllText();
}

// The check a new choice replaces is waited for (it is never left running
// unowned), and the page then shows the new check.
TEST_F(PageIsoTest, ChoosingAgainWaitsForTheCheckStillRunning) {
  const fs::path image = ReferenceDisc();
  ui_.iso.image = image;
  HoldCheckOf(image);
  Frame();
  shell_fake::Get().iso_answers.push_back(image);
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ReleaseCheck();
  });
  const bool clicked = Click("Choisir l'ISO…");
  const bool first_finished = held_check_finished_;
  releaser.join();
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(first_finished);
  ASSERT_TRUE(FramesUntilCollected());
  EXPECT_TRUE(harness_.Shows(kRecognised));
}

TEST_F(PageIsoTest, FailureEscapingTheCheckIsShownAsARefusal) {
  ui_.iso.image = dir_.path() / L"Kelb 2.iso";
  ui_.iso.checking = std::async(std::launch::async, []() -> disc::IsoCheck { throw std::bad_alloc(); });
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  ASSERT_TRUE(ui_.iso.check.has_value());
  EXPECT_FALSE(ui_.iso.check->ok);
  const auto color = harness_.ColorOf("La lecture du disque a échoué : mémoire insuffisante.");
  ASSERT_TRUE(color.has_value()) << harness_.AllText();
  EXPECT_TRUE(SameColor(*color, kError));
  EXPECT_EQ(harness_.Find("Continuer"), nullptr);
}

TEST_F(PageIsoTest, RetourGoesHomeOnlyWithARecordedImageAndAnInstalledGame) {
  const struct {
    const char* name;
    bool recorded;
    bool installed;
    Page expected;
  } cases[] = {
      {"both", true, true, Page::Home},
      {"no image recorded", false, true, Page::Folders},
      {"game not installed", true, false, Page::Folders},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(ui_.layout.game / L"kelb2.exe");
    ui_.settings.iso = c.recorded ? dir_.path() / L"Kelb 2.iso" : fs::path();
    if (c.installed) WriteInstalledGame(ui_.layout.game);
    ui_.page = Page::Iso;
    Frame();
    ASSERT_TRUE(Click("Retour"));
    EXPECT_EQ(ui_.page, c.expected);
  }
}

// Where "Continuer" leads is decided on the layout of the current settings,
// not on the one the page was drawn with.
struct ContinueCase {
  const char* name;
  bool kit_has_dlss;
  const char* dlss;
  bool ms_libs;
  Page expected;
};
void PrintTo(const ContinueCase& c, std::ostream* os) { *os << c.name; }

class ContinueTest : public PageIsoTest, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(ContinueTest, Leads) {
  const ContinueCase& c = GetParam();
  if (c.kit_has_dlss) WriteFile(ui_.layout.sdk / L"DLSS.txt", "");
  ui_.settings.dlss = ParseDlssChoice(c.dlss);
  const fs::path image = ReferenceDisc();
  Choose(image);

  // Folders changed since the layout was made; the Microsoft libraries live
  // under the new game folder.
  ui_.settings.game_dir = dir_.path() / L"Autres jeux" / L"Kelb2PC";
  const Layout current = MakeLayout(root_, ui_.settings);
  if (c.ms_libs) {
    fs::create_directories(current.msvc / L"VC" / L"Tools" / L"MSVC" / L"14.44.35207");
    fs::create_directories(current.msvc / L"Windows Kits" / L"10" / L"Lib" / L"10.0.26100.0");
  }
  ui_.build.dlss_only = true;
  Frame();
  ASSERT_TRUE(Click("Continuer"));

  ASSERT_EQ(ui_.page, c.expected);
  EXPECT_EQ(ui_.layout.game, current.game);
  EXPECT_FALSE(ui_.build.dlss_only);
  // Recorded only by a build that succeeds, which this one cannot.
  EXPECT_TRUE(ui_.settings.iso.empty());
  if (c.expected != Page::Build) {
    EXPECT_FALSE(builder_->running);
    EXPECT_FALSE(fs::exists(current.builder_log));
    return;
  }
  // The run reads the check's executable into the folders of the settings
  // it was given (and then stops: the minimal kit's programs are empty).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!builder_->Snapshot().finished && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(builder_->Snapshot().finished);
  const std::vector<std::uint8_t> xex = make_disc::MakeReferenceXex();
  EXPECT_EQ(ReadFile(current.build_project / L"assets" / L"default.xex"),
            std::string(xex.begin(), xex.end()));
  EXPECT_NE(ReadFile(current.builder_log)
                .find("default.xex : " + std::to_string(xex.size()) + " octets, SHA-1 " + Sha1Hex(xex)),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ContinueTest,
    ::testing::Values(ContinueCase{"DlssNotAskedYet", true, "", true, Page::Dlss},
                      ContinueCase{"DlssNotAskedYetNorMicrosoft", true, "", false, Page::Dlss},
                      ContinueCase{"DlssDeclinedMicrosoftMissing", true, "no", false, Page::Microsoft},
                      ContinueCase{"NoDlssInKitMicrosoftMissing", false, "", false, Page::Microsoft},
                      ContinueCase{"DlssDeclinedMicrosoftPresent", true, "no", true, Page::Build},
                      ContinueCase{"NoDlssInKitMicrosoftPresent", false, "", true, Page::Build}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
