// The Microsoft libraries step against the reference kit's xwin.exe.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builder/builder_fixture.h"
#include "config/kit.h"
#include "config/text.h"
#include "platform/command_line.h"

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

constexpr const char* kRetry = "Nouvel essai avec une autre version des bibliothèques…";
constexpr const char* kFailed = "Le téléchargement des bibliothèques Microsoft a échoué.";

class MsLibrariesTest : public BuilderTest {
 protected:
  // The order counts, as the whole command line is compared as text. Options before "splat" go to
  // xwin itself, those after it to that command. Only the manifest version changes between the two
  // tries.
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

// The arguments and the working folder the reference kit's xwin.exe echoed
// ("arg<N>=…", "cwd=…").
struct Received {
  std::vector<std::string> args;
  std::string working_folder;

  // Gives the argument that follows the first occurrence of the flag, so "--manifest-version"
  // followed by "18" gives "18". A flag that is absent, or last, gives an empty string, which then
  // fails the comparison in the test.
  std::string After(const std::string& flag) const {
    const auto at = std::find(args.begin(), args.end(), flag);
    return at == args.end() || at + 1 == args.end() ? "" : *(at + 1);
  }
};

Received WhatXwinReceived(const std::vector<std::string>& log) {
  Received received;
  for (const std::string& line : log) {
    const size_t equals = line.find('=');
    // Accepts "arg", at least one digit, then the equals sign. In "arg12=x" the first non-digit
    // after "arg" is at 5, where the sign is, so it matches; "arg=x" has no digit, and
    // "argument=x" has a letter at 3. The numbers are not kept: arguments stay in log order.
    if (line.rfind("arg", 0) == 0 && equals != std::string::npos && equals > 3 &&
        line.find_first_not_of("0123456789", 3) == equals) {
      // Cut at the first equals sign, so a value that contains another one stays whole.
      received.args.push_back(line.substr(equals + 1));
    } else if (line.rfind("cwd=", 0) == 0) {
      received.working_folder = line.substr(4);
    }
  }
  return received;
}

TEST_F(MsLibrariesTest, DownloadsWithTheNewestManifestIntoTheBuildFolder) {
  Steer(L"REFKIT_XWIN", L"args;cwd");
  const BuildState s = Build();
  const Layout l = MakeTestLayout();

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(Step(s, BuildStep::MsLibraries), StepState::Done);
  EXPECT_TRUE(MsLibsPresent(l));
  const Received xwin = WhatXwinReceived(s.log);
  // Stops the test here if nothing was echoed, because the next line reads the first argument.
  ASSERT_FALSE(xwin.args.empty());
  EXPECT_EQ(fs::path(Utf8ToWide(xwin.args[0])), l.xwin / L"xwin.exe");
  EXPECT_NE(std::find(xwin.args.begin(), xwin.args.end(), "--accept-license"), xwin.args.end());
  EXPECT_EQ(xwin.After("--manifest-version"), "18");
  EXPECT_EQ(fs::path(Utf8ToWide(xwin.After("--output"))), l.msvc);
  EXPECT_EQ(fs::path(Utf8ToWide(xwin.working_folder)), l.construction);
  EXPECT_TRUE(HasLine(s.log, Command(L"18")));
}

TEST_F(MsLibrariesTest, RefusedManifestIsRetriedWithTheOlderOne) {
  Steer(L"REFKIT_XWIN", L"fail-manifest=18");
  const BuildState s = Build();

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(Step(s, BuildStep::MsLibraries), StepState::Done);
  // The first try's error stays in the log, but the run's error field is empty because the second
  // try succeeded.
  EXPECT_THAT(LinesFrom(s.log, Command(L"18"), 7),
              ElementsAre(Command(L"18"), "xwin (kit de référence) : manifeste 18",
                          "error: manifest 18 could not be downloaded", ToolFailed(), kRetry, Command(L"17"),
                          "xwin (kit de référence) : manifeste 17"));
}

TEST_F(MsLibrariesTest, BothManifestsRefusedEndTheRun) {
  // Applies to both manifests, unlike "fail-manifest=18" in the test above.
  Steer(L"REFKIT_XWIN", L"exit=1");
  const BuildState s = Build();

  EXPECT_FALSE(s.succeeded);
  EXPECT_EQ(s.error, kFailed);
  // The failed step ends the run, so the four after it are never started and stay Pending.
  EXPECT_THAT(s.steps, ElementsAre(StepState::Done, StepState::Failed, StepState::Pending, StepState::Pending,
                                   StepState::Pending, StepState::Pending));
  EXPECT_THAT(LinesFrom(s.log, Command(L"18"), 100),
              ElementsAre(Command(L"18"), ToolFailed(), kRetry, Command(L"17"), ToolFailed(), kRetry,
                          std::string("ERREUR : ") + kFailed,
                          ::testing::StartsWith("CONSEIL : xwin.exe s'est arrêté. Le journal (« Ouvrir le journal »)")));
}

TEST_F(MsLibrariesTest, SuccessWithoutTheLibrariesIsAFailureWithoutRetry) {
  // The tool reports success but writes nothing. The step must look for the libraries themselves,
  // and the other manifest is tried only after an error exit.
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
  // The old version folder has a name of its own, so new files would not overwrite it; it
  // disappears only if the earlier tree is deleted.
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(MsLibsPresent(l));
}

TEST_F(MsLibrariesTest, CancelDuringTheDownloadIsNotRetried) {
  // The message shows that the tool is running, and the 30 seconds of sleep leave time to cancel
  // it.
  Steer(L"REFKIT_XWIN", L"say=téléchargement en cours;sleep=30000");
  Builder builder(MakeTestLayout());
  builder.Start(check_, settings_);
  // Cancelling sooner could stop the run before xwin.exe has started, and the test would no longer
  // cover a download in progress.
  ASSERT_TRUE(WaitFor(builder, [](const BuildState& s) { return HasLine(s.log, "téléchargement en cours"); }));
  builder.cancel_requested = true;
  const BuildState s = WaitUntilFinished(builder);

  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(s.error, "");
  // A cancelled step keeps the state it had, Running, and the error stays empty: a cancel is not
  // reported as a failure.
  EXPECT_EQ(Step(s, BuildStep::MsLibraries), StepState::Running);
  EXPECT_EQ(CountLines(s.log, kRetry), 0u);
  EXPECT_EQ(s.log.back(), "Construction annulée.");
}

}  // namespace
