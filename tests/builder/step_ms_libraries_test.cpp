// The Microsoft libraries step against the reference kit's xwin.exe.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder/builder_fixture.h"
#include "platform/command_line.h"
#include "config/kit.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::BuildStep;
using builder::Builder;
using builder::StepState;
using builder_fixture::BuilderTest;
using builder_fixture::CountLines;
using builder_fixture::HasLine;
using builder_fixture::LinesFrom;
using builder_fixture::Step;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr const char* kRetry = "Nouvel essai avec une autre version des bibliothèques…";
constexpr const char* kFailed = "Le téléchargement des bibliothèques Microsoft a échoué.";

class MsLibrariesTest : public BuilderTest {
 protected:
  std::vector<std::wstring> XwinArgs(const wchar_t* manifest) const {
    const Layout l = MakeTestLayout();
    return {(l.xwin / L"xwin.exe").wstring(), L"--accept-license", L"--manifest-version", manifest,
            L"--temp", L"splat", L"--output", l.msvc.wstring(), L"--use-winsysroot-style",
            L"--preserve-ms-arch-notation", L"--disable-symlinks"};
  }
  std::string Command(const wchar_t* manifest) const {
    return "> " + WideToUtf8(QuoteCommandLine(XwinArgs(manifest)));
  }
  std::string ToolFailed() const {
    return "ERREUR : La commande a échoué (code 1). Le journal complet est dans " +
           PathText(MakeTestLayout().builder_log) + ".";
  }
};

TEST_F(MsLibrariesTest, DownloadsWithTheNewestManifestIntoTheBuildFolder) {
  Steer(L"REFKIT_XWIN", L"args;cwd");
  const BuildState s = Build();
  const Layout l = MakeTestLayout();

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(Step(s, BuildStep::MsLibraries), StepState::Done);
  EXPECT_TRUE(MsLibsPresent(l));
  std::vector<std::string> expected = {Command(L"18")};
  const std::vector<std::wstring> args = XwinArgs(L"18");
  for (size_t i = 0; i < args.size(); ++i) expected.push_back("arg" + std::to_string(i) + "=" + WideToUtf8(args[i]));
  expected.push_back("cwd=" + WideToUtf8(l.construction.wstring()));
  EXPECT_THAT(LinesFrom(s.log, Command(L"18"), expected.size()), ElementsAreArray(expected));
}

TEST_F(MsLibrariesTest, RefusedManifestIsRetriedWithTheOlderOne) {
  Steer(L"REFKIT_XWIN", L"fail-manifest=18");
  const BuildState s = Build();

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(Step(s, BuildStep::MsLibraries), StepState::Done);
  EXPECT_THAT(LinesFrom(s.log, Command(L"18"), 7),
              ElementsAre(Command(L"18"), "xwin (kit de référence) : manifeste 18",
                          "error: manifest 18 could not be downloaded", ToolFailed(), kRetry, Command(L"17"),
                          "xwin (kit de référence) : manifeste 17"));
}

TEST_F(MsLibrariesTest, BothManifestsRefusedEndTheRun) {
  Steer(L"REFKIT_XWIN", L"exit=1");
  const BuildState s = Build();

  EXPECT_FALSE(s.succeeded);
  EXPECT_EQ(s.error, kFailed);
  EXPECT_THAT(s.steps, ElementsAre(StepState::Done, StepState::Failed, StepState::Pending, StepState::Pending,
                                   StepState::Pending, StepState::Pending));
  EXPECT_THAT(LinesFrom(s.log, Command(L"18"), 100),
              ElementsAre(Command(L"18"), ToolFailed(), kRetry, Command(L"17"), ToolFailed(), kRetry,
                          std::string("ERREUR : ") + kFailed));
}

TEST_F(MsLibrariesTest, SuccessWithoutTheLibrariesIsAFailureWithoutRetry) {
  Steer(L"REFKIT_XWIN", L"exit=0");
  const BuildState s = Build();

  EXPECT_EQ(s.error, kFailed);
  EXPECT_EQ(Step(s, BuildStep::MsLibraries), StepState::Failed);
  EXPECT_THAT(LinesFrom(s.log, Command(L"18"), 100), ElementsAre(Command(L"18"), std::string("ERREUR : ") + kFailed));
}

TEST_F(MsLibrariesTest, IncompleteEarlierDownloadIsRemovedFirst) {
  const Layout l = MakeTestLayout();
  const fs::path leftover = l.msvc / L"VC" / L"Tools" / L"MSVC" / L"14.0.ancien" / L"lib" / L"vieux.lib";
  WriteFile(leftover, "!<arch>\n");  // no "Windows Kits": not present
  const BuildState s = Build();

  EXPECT_EQ(Step(s, BuildStep::MsLibraries), StepState::Done) << s.error;
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(MsLibsPresent(l));
}

TEST_F(MsLibrariesTest, CancelDuringTheDownloadIsNotRetried) {
  Steer(L"REFKIT_XWIN", L"say=téléchargement en cours;sleep=30000");
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  ASSERT_TRUE(WaitFor(builder, [](const BuildState& s) { return HasLine(s.log, "téléchargement en cours"); }));
  builder.cancel_requested = true;
  const BuildState s = WaitUntilFinished(builder);

  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(Step(s, BuildStep::MsLibraries), StepState::Running);
  EXPECT_EQ(CountLines(s.log, kRetry), 0u);
  EXPECT_EQ(s.log.back(), "Construction annulée.");
}

}  // namespace
