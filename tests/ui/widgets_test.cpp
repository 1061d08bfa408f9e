// The shared building blocks: what a disabled primary button does with a
// click, wrapped and coloured paragraphs, and the duration text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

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

// WCAG's contrast ratio between two opaque colours, 1 to 21.
double Contrast(const ImVec4& a, const ImVec4& b) {
  const auto luminance = [](const ImVec4& c) {
    const auto channel = [](float v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.x) + 0.7152 * channel(c.y) + 0.0722 * channel(c.z);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool SameHue(const ImVec4& a, const ImVec4& b) { return SameColor(ImVec4(a.x, a.y, a.z, 1.0f), ImVec4(b.x, b.y, b.z, 1.0f)); }

// Disabled, the primary button ignores clicks and no longer wears the
// accent colour, even faded: it must not read as something to press.
TEST_F(WidgetsTest, DisabledPrimaryButtonIgnoresClicksAndLosesItsColour) {
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    int clicks = 0;
    const auto draw = InWindow([&] { clicks += PrimaryButton(ui_, "Continuer", 0.0f, enabled) ? 1 : 0; });
    ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);  // not hovered: its colour at rest
    harness_.Frame(draw);
    ASSERT_NE(harness_.Find("Continuer"), nullptr);
    EXPECT_EQ(harness_.Find("Continuer")->disabled, !enabled);
    const std::vector<ImVec4> colors = harness_.ColorsIn(*harness_.Find("Continuer"));
    const bool accent = std::any_of(colors.begin(), colors.end(), [](const ImVec4& c) { return SameHue(c, kAccent); });
    EXPECT_EQ(accent, enabled);
    ASSERT_TRUE(harness_.Click("Continuer", draw));
    EXPECT_EQ(clicks, enabled ? 1 : 0);
  }
}

// An unticked box stands out from the window's background as much as a
// control must (3:1), not only once ticked.
TEST_F(WidgetsTest, AnUntickedBoxIsVisible) {
  bool value = false;
  harness_.Frame(InWindow([&] { Checkbox("Continuer quand même", &value); }));
  const UiHarness::Widget* box = harness_.Find("Continuer quand même");
  ASSERT_NE(box, nullptr);
  UiHarness::Widget square = *box;
  square.max.x = square.min.x + ImGui::GetFrameHeight();  // the box, not its label
  const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  double best = 1.0;
  for (const ImVec4& c : harness_.ColorsIn(square)) {
    if (c.w > 0.99f) best = std::max(best, Contrast(c, background));
  }
  EXPECT_GE(best, 3.0);
}

TEST(FormatRemaining, InMinutesThenHours) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0.0, "moins d'une minute restante"},   {59.0, "moins d'une minute restante"},
      {60.0, "environ 1 min restantes"},      {749.0, "environ 12 min restantes"},
      {3599.0, "environ 1 h 00 restantes"},   {3900.0, "environ 1 h 05 restantes"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRemaining(c.seconds), c.text) << c.seconds;
}

// A new reckoning moves the estimate by at most a minute beyond the time
// that passed, whatever it says.
TEST(SteadyEstimate, NeverJumpsByMoreThanAMinute) {
  EXPECT_EQ(SteadyEstimate(-1.0, 0.0, 700.0), 700.0);  // the first one is taken as it is
  EXPECT_EQ(SteadyEstimate(700.0, 1.0, 705.0), 705.0);
  EXPECT_EQ(SteadyEstimate(700.0, 1.0, 2000.0), 759.0);
  EXPECT_EQ(SteadyEstimate(700.0, 1.0, 10.0), 639.0);
  EXPECT_EQ(SteadyEstimate(30.0, 1.0, 0.0), 0.0);
  // Back from ten minutes out of sight: the new reckoning at once.
  EXPECT_EQ(SteadyEstimate(700.0, 600.0, 300.0), 300.0);
  // Shown second after second, a reckoning that swings about moves it calmly.
  double shown = 600.0;
  for (int second = 1; second <= 20; ++second) {
    const double next = SteadyEstimate(shown, 1.0, second % 2 ? 100.0 : 1200.0);
    EXPECT_LE(std::fabs(next - (shown - 1.0)), 60.0);
    shown = next;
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
