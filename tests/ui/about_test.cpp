// "À propos": reached from any page with the keyboard or the pad alone,
// closed with Escape, B or "Fermer" without the page taking the same key as
// its "Retour", the versions and the project's address, and the licences
// scrolling from the keyboard and the pad.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kelb2_version.h"
#include "tests/ui/page_fixture.h"
#include "ui/notices.h"

using page_fixture::PageTest;

namespace {

std::vector<std::string> NoticeLines() {
  std::vector<std::string> lines;
  const std::string_view text = ThirdPartyNotices();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string LastNoticeLine() {
  const std::vector<std::string> lines = NoticeLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->find_first_not_of(' ') != std::string::npos) return CollapseBlanks(*it);
  }
  return {};
}

constexpr const char* kFirstNoticeLine = "licences des composants tiers";

class AboutTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // A pad is connected: the library takes its buttons only then.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
    ui_.kit_version = "1a2b3c4d5e6f7a8b";
    // A page whose "Retour" answers Escape and B: closing "À propos" must
    // not take it there too.
    ui_.page = Page::Dlss;
    Frame();
    Frame();
  }
  std::string Press(ImGuiKey key) { return harness_.Press(key, ui_); }
  bool Shows(std::string_view text) const { return harness_.Shows(text); }

  void Open() {
    ASSERT_TRUE(Click("À propos"));
    Frame();
    ASSERT_TRUE(Shows(kFirstNoticeLine));
  }
};

TEST_F(AboutTest, ShowsTheVersionsTheAddressAndTheLicences) {
  Open();
  EXPECT_TRUE(Shows(std::string("Lanceur ") + KELB2_VERSION + " · kit 1a2b3c4d5e6f7a8b"));
  EXPECT_TRUE(Shows(std::string("Le projet : ") + KELB2_PROJECT_URL));
  EXPECT_EQ(harness_.FocusedLabel(), "Fermer");
}

// Each way in by keyboard or pad alone, and each way out.
TEST_F(AboutTest, KeyboardAndPadOpenAndCloseItWhereverTheFocusIs) {
  const struct {
    const char* name;
    ImGuiKey move;      // pressed until the button has the focus
    ImGuiKey activate;
    ImGuiKey close;     // kNone: the "Fermer" button, activated
  } cases[] = {
      {"keyboard, Escape", ImGuiKey_UpArrow, ImGuiKey_Enter, ImGuiKey_Escape},
      {"pad, B", ImGuiKey_GamepadDpadUp, ImGuiKey_GamepadFaceDown, ImGuiKey_GamepadFaceRight},
      {"keyboard, Fermer", ImGuiKey_UpArrow, ImGuiKey_Space, ImGuiKey_None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.page = Page::Dlss;
    Frame();
    ASSERT_TRUE(harness_.MoveFocusTo("À propos", c.move, ui_, 30));
    EXPECT_EQ(Press(c.activate), "À propos");
    Frame();
    EXPECT_TRUE(ui_.about_open);
    EXPECT_TRUE(Shows(kFirstNoticeLine));
    EXPECT_EQ(harness_.FocusedLabel(), "Fermer");

    if (c.close == ImGuiKey_None) {
      EXPECT_EQ(Press(c.activate), "Fermer");
    } else {
      Press(c.close);
    }
    Frame();
    EXPECT_FALSE(ui_.about_open);
    EXPECT_FALSE(Shows(kFirstNoticeLine));
    EXPECT_EQ(ui_.page, Page::Dlss) << "the key that closed it went on to the page";
    EXPECT_TRUE(Shows("NVIDIA DLSS (facultatif)"));
  }
}

// Tab goes round the page's own actions only, the same on every page: the
// title line's button is reached with the arrows and the pad.
TEST_F(AboutTest, TabLeavesItOutOfThePagesRound) {
  ui_.page = Page::Dlss;
  Frame();
  EXPECT_FALSE(harness_.MoveFocusTo("À propos", ImGuiKey_Tab, ui_, 30));
}

// The focus stays on the buttons, so these keys have nothing else to do.
TEST_F(AboutTest, TheLicencesScrollFromTheKeyboardAndThePad) {
  const std::string last = LastNoticeLine();
  ASSERT_FALSE(last.empty());
  const struct {
    ImGuiKey key;
    bool from_the_end;  // the press starts with the end of the text in view
  } cases[] = {
      {ImGuiKey_DownArrow, false},      {ImGuiKey_PageDown, false}, {ImGuiKey_End, false},
      {ImGuiKey_GamepadDpadDown, false}, {ImGuiKey_GamepadR1, false},
      {ImGuiKey_UpArrow, true},         {ImGuiKey_PageUp, true},    {ImGuiKey_Home, true},
      {ImGuiKey_GamepadDpadUp, true},   {ImGuiKey_GamepadL1, true},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(ImGui::GetKeyName(c.key));
    Press(c.from_the_end ? ImGuiKey_End : ImGuiKey_Home);
    Frame();
    ASSERT_EQ(Shows(last), c.from_the_end);
    ASSERT_EQ(Shows(kFirstNoticeLine), !c.from_the_end);
    Press(c.key);
    Frame();
    if (c.from_the_end) {
      EXPECT_FALSE(Shows(last));
    } else {
      EXPECT_FALSE(Shows(kFirstNoticeLine));
    }
    EXPECT_TRUE(ui_.about_open);
    EXPECT_EQ(harness_.FocusedLabel(), "Fermer");
  }
}

// What the launcher shows is the file that ships beside it, built from the
// packages' own copyright files: each component and its licence is there.
TEST(ThirdPartyNotices, NameEachComponentWithItsLicence) {
  const std::string_view text = ThirdPartyNotices();
  ASSERT_FALSE(text.starts_with("\xEF\xBB\xBF")) << "the file's byte-order mark is not text";
  for (const char* expected : {
           "Bibliothèque liée : libimgui.a",      // Dear ImGui, from its Debian source package
           "License: Expat",                      // ... its licence
           "Paquets Debian : mingw-w64-x86-64-dev",  // the C runtime and winpthreads
           "mingw-w64-libraries/winpthreads",
           "g++-mingw-w64-x86-64-posix",           // libstdc++
           "GCC RUNTIME LIBRARY EXCEPTION",
       }) {
    EXPECT_NE(text.find(expected), std::string_view::npos) << expected;
  }
  EXPECT_NE(text.find(std::string("Kelb2Recomp.exe ") + KELB2_VERSION), std::string_view::npos);
}

}  // namespace
