// The shared building blocks: what a disabled primary button does with a
// click, wrapped and coloured paragraphs, and the duration text.

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/harness.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

struct DurationCase {
  double seconds;
  const char* text;
};

TEST(FormatDuration, MinutesUnderAnHourThenHours) {
  const DurationCase cases[] = {
      {0.0, "0 min 00 s"},     {59.9, "0 min 59 s"},   {3599.0, "59 min 59 s"},
      {3600.0, "1 h 00 min"},  {3900.0, "1 h 05 min"}, {7325.0, "2 h 02 min"},
  };
  for (const DurationCase& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { ui_.bold_font = harness_.bold_font(); }

  // One frame with a window like the launcher's, holding `draw`.
  std::function<void()> InWindow(std::function<void()> draw) {
    return [draw] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
      ImGui::Begin("##test", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
      draw();
      ImGui::End();
    };
  }

  UiHarness harness_;
  Ui ui_;
};

TEST_F(WidgetsTest, DisabledPrimaryButtonIgnoresClicks) {
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    int clicks = 0;
    const auto draw = InWindow([&] { clicks += PrimaryButton(ui_, "Continuer", 0.0f, enabled) ? 1 : 0; });
    harness_.Frame(draw);
    ASSERT_NE(harness_.Find("Continuer"), nullptr);
    EXPECT_EQ(harness_.Find("Continuer")->disabled, !enabled);
    ASSERT_TRUE(harness_.Click("Continuer", draw));
    EXPECT_EQ(clicks, enabled ? 1 : 0);
  }
}

TEST_F(WidgetsTest, ParagraphsWrapAndKeepTheirColour) {
  const std::string text =
      "Le jeu est construit sur ton PC à partir de TON disque Xbox 360 : aucun fichier du jeu n'est fourni. "
      "Choisis l'image ISO de ton disque…";
  harness_.Frame(InWindow([&] {
    Paragraph(text);
    ColoredParagraph(kWarning, "Dossier protégé — une seule fois.");
  }));
  // Wrapped onto several lines, yet read back whole.
  EXPECT_GT(harness_.texts().size(), 2u) << harness_.AllText();
  EXPECT_TRUE(harness_.Shows(text)) << harness_.AllText();
  const auto color = harness_.ColorOf("Dossier protégé — une seule fois.");
  ASSERT_TRUE(color.has_value()) << harness_.AllText();
  EXPECT_TRUE(SameColor(*color, kWarning));
}

}  // namespace
