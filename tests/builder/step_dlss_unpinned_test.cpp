// A launcher built without the DLSS pins: nothing can be verified, so
// nothing is downloaded or installed, and the game is built without DLSS.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder/builder_fixture.h"
#include "builder/dlss_files.h"

namespace fs = std::filesystem;

namespace {

using builder::BuildState;
using builder::BuildStep;
using builder::PinnedFile;
using builder::StepState;
using builder_fixture::BuilderTest;
using builder_fixture::HasLine;
using builder_fixture::Step;
using ::testing::Contains;
using ::testing::StartsWith;

TEST_F(BuilderTest, WithoutPinsDlssIsNeitherDownloadedNorInstalled) {
  ASSERT_FALSE(builder::DlssFilesPinned());
  UseReferenceKitCurl();  // a download would succeed
  settings_.dlss = DlssChoice::Yes;
  InstallMsLibraries();
  const Layout l = MakeTestLayout();
  // The reference kit's stand-ins already in the download folder.
  for (const PinnedFile& file : builder::DlssFiles()) {
    WriteFile(l.dlss_dir / Utf8ToWide(file.local_name), ReadFile(ServedDlssFile(file.remote_path)));
  }
  const BuildState s = Build();

  EXPECT_TRUE(s.succeeded) << s.error;
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(Step(s, BuildStep::Dlss), StepState::Failed);
  EXPECT_THAT(s.log, Contains(StartsWith("ERREUR : ce lanceur a été construit sans les empreintes")));
  EXPECT_THAT(s.log, ::testing::Not(Contains(StartsWith("> curl.exe"))));
  EXPECT_TRUE(HasLine(s.log, "NVIDIA DLSS ne sera pas installé ; le jeu fonctionne sans."));
  EXPECT_TRUE(HasLine(s.log, "Installé : 4 fichiers dans " + PathText(l.game)));
  EXPECT_FALSE(fs::exists(l.game / L"nvngx_dlss.dll"));
  EXPECT_FALSE(fs::exists(l.game / L"nvngx_dlss_LICENSE.txt"));
}

}  // namespace
