// Every page reached with the keyboard or the pad alone, and drawn whole at
// every window size the launcher meets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "imgui_internal.h"
#include "support/consent_labels.h"
#include "tests/ui/page_fixture.h"
#include "ui/actions.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using page_fixture::PageTest;

namespace {


class NavigationTest : public PageTest {
 protected:
  void Accept(const fs::path& image) {
    ui_.iso.image = image;
    ui_.iso.check = disc::CheckIso(image, kKelb2.title_id);
  }
  void Press(ImGuiKey key) { harness_.Press(key, ui_); }
  // A launcher as it starts, for the next case of a table: a run a press
  // may have started ends first.
  void Afresh() {
    builder_.reset();
    ui_ = Ui{};
    SetUp();
  }
};

struct PageCase {
  const char* name;
  std::function<void(NavigationTest&, Ui&)> open;
  const char* focused;  // the widget that has the focus once the page is drawn
};

void Open(Ui& ui, Page page) { ui.page = page; }

const PageCase kPages[] = {
    {"folders", [](NavigationTest&, Ui& ui) { Open(ui, Page::Folders); }, "Continuer"},
    {"disc, nothing chosen", [](NavigationTest&, Ui& ui) { Open(ui, Page::Iso); }, "Choisir l'ISO…"},
    {"DLSS", [](NavigationTest&, Ui& ui) { Open(ui, Page::Dlss); }, "Lire la licence de NVIDIA"},
    {"Microsoft", [](NavigationTest&, Ui& ui) { Open(ui, Page::Microsoft); }, "Lire la licence de Microsoft"},
    {"build running", [](NavigationTest&, Ui& ui) { Open(ui, Page::Build); }, "Annuler"},
};

TEST_F(NavigationTest, EachPageGivesTheFocusToItsFirstActionAtOnce) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.name);
    Open(ui_, Page::Home);  // any other page first: the focus follows a change
    RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
    Frame();
    EXPECT_EQ(harness_.FocusedLabel(), "JOUER");
    c.open(*this, ui_);
    Frame();
    Frame();
    EXPECT_EQ(harness_.FocusedLabel(), c.focused);
  }
}

TEST_F(NavigationTest, AnAcceptedDiscFocusesContinuer) {
  Accept(ReferenceDisc());
  ui_.page = Page::Iso;
  Frame();
  Frame();
  EXPECT_EQ(harness_.FocusedLabel(), "Continuer");
}

// However long the check takes: an accepted image moves the focus on to
// "Continuer"; a refused one leaves it on the picker.
TEST_F(NavigationTest, ACheckEndingOnTheDiscPageFocusesContinuerOnlyWhenAccepted) {
  const struct {
    const char* name;
    std::function<fs::path()> image;
    const char* focused;
  } cases[] = {
      {"tested version", [&] { return ReferenceDisc(); }, "Continuer"},
      {"another game", [&] { return OtherGameDisc(); }, "Choisir l'ISO…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.page = Page::Folders;  // the disc page opens afresh
    Frame();
    ui_.page = Page::Iso;
    ui_.iso.image.clear();
    ui_.iso.check.reset();
    Frame();
    Frame();
    ASSERT_EQ(harness_.FocusedLabel(), "Choisir l'ISO…");
    ChooseIsoPath(ui_, c.image());
    ASSERT_TRUE(FramesUntilCollected());
    Frame();
    EXPECT_EQ(harness_.FocusedLabel(), c.focused);
  }

  // From an accepted image to a refused one: "Continuer" goes, the picker
  // has the focus again.
  ChooseIsoPath(ui_, ReferenceDisc());
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  ASSERT_EQ(harness_.FocusedLabel(), "Continuer");
  ChooseIsoPath(ui_, OtherGameDisc());
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  EXPECT_EQ(harness_.FocusedLabel(), "Choisir l'ISO…");

  // Moved to "Retour" during a long check, the focus stays there: a Return
  // pressed as the check ends must not start a build.
  const fs::path image = ReferenceDisc();
  ui_.iso.image = image;
  ui_.iso.check.reset();
  HoldCheckOf(image);
  Frame();
  ASSERT_TRUE(harness_.MoveFocusTo("Retour", ImGuiKey_Tab, ui_));
  ReleaseCheck();
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  EXPECT_TRUE(ui_.iso.check && ui_.iso.check->ok);
  EXPECT_EQ(harness_.FocusedLabel(), "Retour");
}

TEST_F(NavigationTest, TabSpaceAndReturnWorkFromTheFirstFrameOfAPage) {
  ui_.page = Page::Microsoft;
  Frame();
  Press(ImGuiKey_Tab);
  ASSERT_EQ(harness_.FocusedLabel(), kMicrosoftConsent);
  Press(ImGuiKey_Space);
  EXPECT_TRUE(ui_.ms_consent);
  Press(ImGuiKey_Tab);
  ASSERT_EQ(harness_.FocusedLabel(), "Lancer la construction");
  // Return on "Retour" leaves the page, like a click.
  Press(ImGuiKey_Tab);
  ASSERT_EQ(harness_.FocusedLabel(), "Retour");
  Press(ImGuiKey_Enter);
  EXPECT_EQ(ui_.page, Page::Iso);
}

TEST_F(NavigationTest, EscapeAndPadBDoWhatRetourDoes) {
  const struct {
    const char* name;
    Page from;
    bool dlss_only;
    Page to;
  } cases[] = {
      {"disc page on a first run", Page::Iso, false, Page::Folders},
      {"Microsoft", Page::Microsoft, false, Page::Iso},
      {"DLSS before a build", Page::Dlss, false, Page::Iso},
      {"DLSS from the ready page", Page::Dlss, true, Page::Home},
      {"folders on a first run: nowhere to go", Page::Folders, false, Page::Folders},
      {"uninstall", Page::Uninstall, false, Page::Home},
      {"verify", Page::Verify, false, Page::Home},
  };
  for (const ImGuiKey key : {ImGuiKey_Escape, ImGuiKey_GamepadFaceRight}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (key == ImGuiKey_Escape ? " / Escape" : " / B"));
      ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
      ui_.page = c.from;
      ui_.build.dlss_only = c.dlss_only;
      Frame();
      Press(key);
      EXPECT_EQ(ui_.page, c.to);
    }
  }
}

// Escape and B never strand the keyboard or the pad: on a page without a
// way back the focus stays where it was and is shown; wherever the key
// leads, moving on then pressing still acts on something.
TEST_F(NavigationTest, EscapeAndPadBLeaveSomethingToMoveToAndPress) {
  const fs::path image = dir_.path() / L"Kelb 2.iso";
  const struct {
    const char* name;
    std::function<void()> open;
    bool has_way_back;
  } states[] = {
      {"folders, first run", [&] { ui_.page = Page::Folders; }, false},
      {"folders from the ready page",
       [&] {
         RecordInstalledGame(image);
         ui_.page = Page::Folders;
         ui_.folders.from_home = true;
       },
       true},
      {"disc, nothing chosen", [&] { ui_.page = Page::Iso; }, true},
      {"disc, accepted", [&] { Accept(ReferenceDisc()); ui_.page = Page::Iso; }, true},
      {"disc, refused", [&] { Accept(OtherGameDisc()); ui_.page = Page::Iso; }, true},
      {"DLSS before a build", [&] { ui_.page = Page::Dlss; }, true},
      {"DLSS from the ready page", [&] { RecordInstalledGame(image); ui_.page = Page::Dlss; ui_.build.dlss_only = true; }, true},
      {"Microsoft", [&] { ui_.page = Page::Microsoft; }, true},
      {"uninstall", [&] { RecordInstalledGame(image); ui_.page = Page::Uninstall; }, true},
      {"verify, reported", [&] {
         RecordInstalledGame(image);
         ui_.page = Page::Verify;
         ui_.verify.report = builder::VerifyReport{true, false, {{"kelb2.exe", builder::FileVerdict::Missing}}};
       }, true},
      {"ready", [&] { RecordInstalledGame(image); ui_.page = Page::Home; }, false},
      {"build running", [&] { ui_.page = Page::Build; }, false},
      {"stop question", [&] {
         ui_.page = Page::Build;
         builder_->running = true;
         ui_.build.stop_question = true;
       },
       false},
      {"build succeeded",
       [&] {
         RecordInstalledGame(image);
         builder_->Finish(true);
         ui_.page = Page::Build;
       },
       false},
      {"build failed",
       [&] {
         builder_->Fail("La commande a échoué (code 1).");
         builder_->Finish(false);
         ui_.page = Page::Build;
       },
       true},
  };
  const struct {
    const char* name;
    ImGuiKey back, move, press;
  } inputs[] = {{"keyboard", ImGuiKey_Escape, ImGuiKey_Tab, ImGuiKey_Enter},
                {"pad", ImGuiKey_GamepadFaceRight, ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadFaceDown}};
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
  for (const auto& input : inputs) {
    for (const auto& state : states) {
      SCOPED_TRACE(std::string(state.name) + " / " + input.name);
      Afresh();
      state.open();
      const Page page = ui_.page;
      Frame();
      Frame();
      const std::string focused = harness_.FocusedLabel();
      ASSERT_FALSE(focused.empty()) << harness_.AllText();
      harness_.Press(input.back, ui_);
      builder_->running = false;  // a question answered: nothing left to ask about
      if (!state.has_way_back) {
        EXPECT_EQ(ui_.page, page);
        EXPECT_FALSE(harness_.FocusedLabel().empty()) << "the focus is no longer shown";
        if (state.name != std::string("stop question")) {
          EXPECT_EQ(harness_.FocusedLabel(), focused);
        }
      } else {
        EXPECT_NE(ui_.page, page);
      }
      harness_.Press(input.move, ui_);
      EXPECT_FALSE(harness_.FocusedLabel().empty()) << "nothing took the focus\n" << harness_.AllText();
      EXPECT_FALSE(harness_.Press(input.press, ui_).empty()) << "the press acted on nothing\n" << harness_.AllText();
    }
  }
}

// The page's main action wears the accent colour: on the disc page the
// picker until an image is accepted, then "Continuer"; "JOUER" wherever it
// is offered.
TEST_F(NavigationTest, MainActionsLookPrimary) {
  const auto looks_primary = [&](const char* label) {
    const UiHarness::Widget* w = harness_.Find(label);
    if (!w) return false;
    for (const ImVec4& c : harness_.ColorsIn(*w)) {
      if (SameColor(ImVec4(c.x, c.y, c.z, 1.0f), kAccent)) return true;
    }
    return false;
  };
  const fs::path image = dir_.path() / L"Kelb 2.iso";
  const struct {
    const char* name;
    std::function<void()> open;
    std::vector<const char*> primary;
    std::vector<const char*> not_primary;
  } cases[] = {
      {"disc, nothing chosen", [&] { ui_.page = Page::Iso; }, {"Choisir l'ISO…"}, {"Retour"}},
      {"disc, refused", [&] { Accept(OtherGameDisc()); ui_.page = Page::Iso; }, {"Choisir l'ISO…"}, {}},
      {"disc, accepted", [&] { Accept(ReferenceDisc()); ui_.page = Page::Iso; }, {"Continuer"}, {"Choisir l'ISO…"}},
      {"ready", [&] { RecordInstalledGame(image); ui_.page = Page::Home; }, {"JOUER"}, {"NVIDIA DLSS…"}},
      {"build succeeded",
       [&] {
         builder_->Finish(true);
         ui_.page = Page::Build;
       },
       {"JOUER"},
       {"Accueil"}},
      {"build failed, game installed",
       [&] {
         RecordInstalledGame(image);
         builder_->Fail("Échec.");
         builder_->Finish(false);
         ui_.page = Page::Build;
       },
       {"Réessayer", "JOUER"},
       {"Retour"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Afresh();
    c.open();
    Frame();
    Frame();
    for (const char* label : c.primary) EXPECT_TRUE(looks_primary(label)) << label << "\n" << harness_.AllText();
    for (const char* label : c.not_primary) EXPECT_FALSE(looks_primary(label)) << label;
  }
}

TEST_F(NavigationTest, FoldersFromTheReadyPageGoBackWithTheOldFolders) {
  RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
  const fs::path old_game = ui_.settings.game_dir;
  ui_.page = Page::Home;
  Frame();
  ASSERT_TRUE(Click("Dossiers…"));
  ASSERT_EQ(ui_.page, Page::Folders);
  ui_.settings.game_dir = dir_.path() / L"Ailleurs";  // as "Changer…" would
  Frame();
  ASSERT_TRUE(Click("Retour"));
  EXPECT_EQ(ui_.page, Page::Home);
  EXPECT_EQ(ui_.settings.game_dir, old_game);
  EXPECT_FALSE(fs::exists(ui_.layout.settings_file)) << "nothing saved";
  // A first run's folders page still has no way back.
  ui_.page = Page::Iso;
  Frame();
  ASSERT_TRUE(Click("Retour"));
  Frame();
  EXPECT_EQ(harness_.Find("Retour"), nullptr);
}

TEST_F(NavigationTest, PadHintsOnlyWithAPad) {
  constexpr const char* kHints = "Manette : croix ou stick pour se déplacer · A pour valider · B pour revenir";
  ui_.page = Page::Folders;
  Frame();
  EXPECT_FALSE(harness_.Shows(kHints));
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
  Frame();
  EXPECT_TRUE(harness_.Shows(kHints));
}

// The pages in their widest states, each at the smallest window, the default
// one, a Steam Deck's screen and widths between: no text and no widget may
// pass the window's inner right edge (where it would be cut off), and no
// line may start with a sign French sets after a space (":", ";", "!", "?",
// "»") or end with "«".
TEST_F(NavigationTest, NothingPassesTheRightEdgeNorBreaksBeforeASignAtAnySize) {
  const std::string long_error =
      "La commande a échoué (code 3221225477). Le journal complet est dans "
      "C:/Users/Élise/AppData/Local/Kelb2PC/un/dossier/très/profond/avec/un/nom/interminable/construction/builder.log.";
  const struct {
    const char* name;
    std::function<void()> open;
  } pages[] = {
      {"folders", [&] { ui_.page = Page::Folders; ui_.status = {long_error, Tone::Error, Page::Folders}; ui_.folders.from_home = true; }},
      {"disc, untested", [&] { Accept(UntestedDisc()); ui_.page = Page::Iso; ui_.status = {long_error, Tone::Warning, Page::Iso}; }},
      {"disc, refused", [&] { Accept(OtherGameDisc()); ui_.page = Page::Iso; }},
      {"DLSS", [&] { ui_.page = Page::Dlss; ui_.opened_target = L"https://exemple.org/" + std::wstring(200, L'x'); }},
      {"DLSS, installed game", [&] { ui_.page = Page::Dlss; ui_.build.dlss_only = true; }},
      {"folders, first run", [&] { ui_.page = Page::Folders; ui_.folders.from_home = false; ui_.status = {}; }},
      {"disc, nothing chosen", [&] { ui_.page = Page::Iso; ui_.iso.check.reset(); }},
      {"Microsoft", [&] { ui_.page = Page::Microsoft; }},
      {"uninstall", [&] {
         RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
         WriteFile(ui_.layout.game / L"une capture d'écran au nom très long, prise pendant une course.png", "");
         ui_.page = Page::Uninstall;
         ui_.uninstall.plan.reset();
         ui_.status = {long_error, Tone::Error, Page::Uninstall};
       }},
      {"verify, reported", [&] {
         RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
         ui_.page = Page::Verify;
         ui_.verify.report = builder::VerifyReport{
             true, true, {{"une bibliothèque au nom très long, livrée avec le jeu.dll", builder::FileVerdict::Unreadable}}};
         ui_.status = {long_error, Tone::Warning, Page::Verify};
       }},
      {"ready", [&] { RecordInstalledGame(dir_.path() / L"Kelb 2.iso"); ui_.page = Page::Home; ui_.status = {long_error, Tone::Error, Page::Home}; }},
      {"build failed", [&] {
         builder_->Fail(long_error);
         builder_->Finish(false);
         ui_.page = Page::Build;
       }},
      {"build failed, game installed", [&] {
         RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
         ui_.page = Page::Home;  // opened afresh: the game is asked about
         Frame();
         ui_.page = Page::Build;
       }},
  };
  std::vector<ImVec2> sizes = {ImVec2(640, 480), ImVec2(880, 680), ImVec2(1280, 800)};
  for (float width = 650.0f; width < 1280.0f; width += 30.0f) sizes.push_back(ImVec2(width, 700.0f));
  for (const ImVec2 size : sizes) {
    for (const auto& page : pages) {
      SCOPED_TRACE(std::string(page.name) + " at " + std::to_string(static_cast<int>(size.x)));
      ImGui::GetIO().DisplaySize = size;
      page.open();
      Frame();
      Frame();
      const ImGuiWindow* window = ImGui::FindWindowByName("##main");
      ASSERT_NE(window, nullptr);
      const float edge = window->InnerClipRect.Max.x + 0.5f;
      for (const UiHarness::Widget& w : harness_.widgets()) {
        if (w.min.x >= edge - 1.0f) continue;  // the window's own scroll bar, beside the content
        EXPECT_LE(w.max.x, edge) << w.label;
        // A button squeezed into what is left of its row would cut its label
        // (one scrolled out of sight draws nothing).
        const std::string visible = w.label.substr(0, w.label.find("##"));
        const bool in_sight = w.min.y >= window->InnerClipRect.Min.y && w.max.y <= window->InnerClipRect.Max.y;
        if (!visible.empty() && in_sight) {
          EXPECT_TRUE(harness_.Shows(visible)) << visible;
        }
      }
      for (const UiHarness::TextRun& run : harness_.texts()) {
        EXPECT_LE(run.right, edge) << run.text;
        for (const char* sign : {":", ";", "!", "?", "»"}) EXPECT_FALSE(run.text.starts_with(sign)) << run.text;
        EXPECT_FALSE(run.text.ends_with("«")) << run.text;
      }
    }
  }
}

}  // namespace
