// The frame around the pages: title and kit lines, the incomplete-kit screen
// that covers every page, page dispatch, and the page a start opens on.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "builder/builder.h"
#include "builder/staged_install.h"
#include "builder/uninstall.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "config/layout.h"
#include "config/settings.h"
#include "fakes/minimal_kit.h"
#include "imgui_internal.h"
#include "support/known_folders.h"
#include "support/installed_game.h"
#include "support/temp_dir.h"
#include "tests/ui/harness.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;

namespace {

// Shared state for tests of the whole window: a temporary launcher folder with a minimal kit, a
// headless harness, and the Ui that each test alters before drawing a frame. FirstPageTest below
// reuses the same set-up.
class DrawUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must come before MakeLayout: with empty Settings the layout falls back on the known
    // folders, which would otherwise be the machine's own.
    UseTestKnownFolders(dir_.path() / L"Dossiers");
    WriteMinimalKit(root_);
    ui_.root = root_;
    ui_.layout = MakeLayout(root_, Settings{});
    ui_.bold_font = harness_.bold_font();
    // Start-up always gives the pages a builder; the build page reads it.
    builder_ = std::make_unique<builder::Builder>(ui_.layout);
    ui_.builder = builder_.get();
  }
  void TearDown() override { UseRealKnownFolders(); }

  // Puts the launcher in the state of a restart after a finished install. The settings go through
  // the file and back, so ui_ holds what a new start would read, and the layout is made again
  // because the game folder has changed.
  void RecordInstalledGame() {
    Settings s;
    s.iso = dir_.path() / L"Kelb 2.iso";
    s.game_dir = dir_.path() / L"Jeu";
    WriteInstalledGame(s.game_dir);
    SaveSettings(s, ui_.layout.settings_file);
    ui_.settings = LoadSettings(ui_.layout.settings_file);
    ui_.layout = MakeLayout(root_, ui_.settings);
  }

  TempDir dir_;
  // Its initializer reads dir_, so it has to stay declared after it.
  fs::path root_ = dir_.path() / L"Lanceur";
  UiHarness harness_;
  std::unique_ptr<builder::Builder> builder_;
  // Holds a raw pointer to the builder. Declared last, it is destroyed first, so the pointer does
  // not outlive what it points to.
  Ui ui_;
};

// Indexed by the numeric value of Page: entry 0 is the title of static_cast<Page>(0), and so on.
// Reordering or adding a page means changing this list the same way.
constexpr const char* kPageTitles[] = {"Prêt à jouer",           "Où installer ?",          "Ton exemplaire de Kelb 2",
                                       "NVIDIA DLSS (facultatif)", "Bibliothèques Microsoft", "Construction du jeu",
                                       "Désinstaller le jeu", "Vérification de l'installation"};
constexpr int kPages = static_cast<int>(std::size(kPageTitles));

TEST_F(DrawUiTest, TitleAndKitLines) {
  harness_.Frame(ui_);
  EXPECT_TRUE(SameColor(*harness_.ColorOf("Kelb 2"), kAccent));
  EXPECT_TRUE(SameColor(*harness_.ColorOf("Vorovi"), ImGui::GetStyle().Colors[ImGuiCol_Text]));
  const auto kit_line = harness_.ColorOf("Projet de fans non officiel — kit 1a2b3c4");
  ASSERT_TRUE(kit_line.has_value()) << harness_.AllText();
  EXPECT_TRUE(SameColor(*kit_line, kSecondaryText));

  // A kit without its version file.
  ui_.kit_version = "inconnue";
  harness_.Frame(ui_);
  EXPECT_TRUE(harness_.Shows("Projet de fans non officiel — kit inconnu")) << harness_.AllText();
  // Shows also matches part of a line, so the check for "kit inconnu" would pass on "kit inconnue"
  // too. This one proves that the stored word was not pasted in as it is.
  EXPECT_FALSE(harness_.Shows("kit inconnue"));
}

TEST_F(DrawUiTest, EachPageDrawsItsOwn) {
  // Whole lines: a title may recur inside another page's text (the build
  // page's step "Bibliothèques Microsoft (téléchargement)").
  const auto shows_line = [this](const char* title) {
    for (const UiHarness::TextRun& run : harness_.texts()) {
      if (run.text == title) return true;
    }
    return false;
  };
  for (int page = 0; page < kPages; ++page) {
    SCOPED_TRACE(page);
    ui_.page = static_cast<Page>(page);
    harness_.Frame(ui_);
    for (int other = 0; other < kPages; ++other) {
      // Checks both directions: with page 1 drawn, title 1 must be there and the seven others must
      // not.
      EXPECT_EQ(shows_line(kPageTitles[other]), other == page) << kPageTitles[other];
    }
  }
}

// The widgets of the last frame other than the title line's "À propos".
std::vector<std::string> PageWidgets(const UiHarness& harness) {
  std::vector<std::string> labels;
  for (const auto& w : harness.widgets()) {
    if (w.label != "À propos") labels.push_back(w.label);
  }
  return labels;
}

TEST_F(DrawUiTest, UnknownPageDrawsOnlyTheTitleLines) {
  // The values just outside the valid range on either side: -1, and 8, one past the last page.
  for (int page : {-1, kPages}) {
    SCOPED_TRACE(page);
    ui_.page = static_cast<Page>(page);
    harness_.Frame(ui_);
    EXPECT_TRUE(harness_.Shows("Projet de fans non officiel"));
    for (const char* title : kPageTitles) EXPECT_FALSE(harness_.Shows(title)) << title;
    EXPECT_TRUE(PageWidgets(harness_).empty());
  }
}

// The ready page is the first page, yet a missing kit file replaces it, as it
// replaces every page, with a screen the user cannot leave.
TEST_F(DrawUiTest, IncompleteKitCoversTheReadyPageAndEveryOther) {
  RecordInstalledGame();
  fs::remove(ui_.layout.ninja / L"ninja.exe");
  // Besides returning false, the check fills ui_.kit_missing, which the drawing code needs in
  // order to name the file.
  ASSERT_FALSE(CheckKit(ui_.layout, ui_.kit_missing));
  ui_.page = FirstPage(ui_.settings, ui_.layout);
  // The choice of first page ignores the kit, so covering the ready page is left to the drawing
  // code.
  ASSERT_EQ(ui_.page, Page::Home);

  for (int page = 0; page < kPages; ++page) {
    SCOPED_TRACE(page);
    ui_.page = static_cast<Page>(page);
    harness_.Frame(ui_);
    EXPECT_TRUE(harness_.Shows("Installation incomplète"));
    const auto message = harness_.ColorOf(
        "Fichier manquant : kit/tools/ninja/ninja.exe. Décompresse à nouveau tout le .zip dans un dossier, puis "
        "relance Kelb2Recomp.exe.");
    ASSERT_TRUE(message.has_value()) << harness_.AllText();
    EXPECT_TRUE(SameColor(*message, kError));
    EXPECT_TRUE(harness_.Shows("Projet de fans non officiel — kit 1a2b3c4"));
    for (const char* title : kPageTitles) EXPECT_FALSE(harness_.Shows(title)) << title;
    const std::vector<std::string> widgets = PageWidgets(harness_);
    // The streamed part is evaluated only when the expectation fails, that is when the list has an
    // element, so front() is not reached on an empty vector.
    EXPECT_TRUE(widgets.empty()) << widgets.front();
  }
}

// A launcher downloaded alone has no kit at all: unzipping again cannot help,
// the screen says to fetch the whole zip.
TEST_F(DrawUiTest, ALauncherWithoutItsKitSaysWhatToDownload) {
  fs::remove_all(ui_.layout.kit);
  ASSERT_FALSE(CheckKit(ui_.layout, ui_.kit_missing));
  // CheckKit fails here just as it does for a single missing file. This flag is what tells the two
  // cases apart and selects the download text instead of the advice to unzip again.
  ui_.kit_absent = !KitFolderPresent(ui_.layout);
  harness_.Frame(ui_);
  EXPECT_TRUE(harness_.Shows("Le kit de construction manque")) << harness_.AllText();
  EXPECT_TRUE(harness_.Shows("Télécharge le .zip complet du projet (Kelb2Recomp-" + std::string(kLauncherVersion) +
                             "-win64.zip, qui contient le dossier kit)"))
      << harness_.AllText();
  EXPECT_FALSE(harness_.Shows("Décompresse à nouveau")) << harness_.AllText();
  EXPECT_TRUE(PageWidgets(harness_).empty());
}

// The window always fills the display, also after the display changed size.
// What a start found in the game folder (a killed install finished or undone,
// an unfinished one) is said once, on the page it opens.
TEST_F(DrawUiTest, StartNoticeShowsOnTheFirstPageOnly) {
  Settings s;
  s.iso = dir_.path() / L"Kelb 2.iso";
  s.game_dir = dir_.path() / L"Jeu";
  SaveSettings(s, ui_.layout.settings_file);
  ui_.settings = LoadSettings(ui_.layout.settings_file);
  ui_.layout = MakeLayout(root_, ui_.settings);
  // An executable is present, but not one written by WriteInstalledGame, so the folder counts as
  // an unfinished install: the notice has something to say and the start opens on the disc page.
  WriteFile(s.game_dir / L"kelb2.exe", "MZ, coupé en pleine copie");
  ui_.notice.text = builder::InstallNoticeAtStart(ui_.layout);
  ui_.page = FirstPage(ui_.settings, ui_.layout);
  // The notice is tied to the page that the start opens, so FirstPage has to be called before
  // this.
  ui_.notice.page = ui_.page;

  harness_.Frame(ui_);
  EXPECT_EQ(ui_.page, Page::Iso) << "an unfinished install opens the ready page";
  const std::string incomplete = "L'installation du jeu est incomplète : relance la construction pour la réparer.";
  EXPECT_TRUE(harness_.Shows(incomplete)) << harness_.AllText();
  ui_.page = Page::Folders;
  harness_.Frame(ui_);
  EXPECT_FALSE(harness_.Shows(incomplete));
  // Coming back to the notice's own page shows that leaving it dropped the text for good. A mere
  // comparison of page numbers would show it again here.
  ui_.page = Page::Iso;
  harness_.Frame(ui_);
  EXPECT_FALSE(harness_.Shows(incomplete)) << "said again after leaving its page";
}

// An uninstall that a held file stopped: the next start opens on the
// uninstall page, says why, and finishes it from there.
TEST_F(DrawUiTest, AnUnfinishedUninstallIsFinishedFromTheFirstPage) {
  RecordInstalledGame();
  WriteFile(ui_.layout.game / L"kelb2_audio.dll", "MZ");
  WriteFile(ui_.layout.game / kInstallMarkerName,
            InstallMarkerText({{"kelb2.exe", 2, std::string(40, '0')}, {"kelb2_audio.dll", 2, std::string(40, '0')}}));
  // A share mode of 0 refuses every other open of the file, deletion included, so the uninstall
  // below cannot remove the DLL and returns with done false.
  HANDLE held = CreateFileW((ui_.layout.game / L"kelb2_audio.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_FALSE(builder::Uninstall(ui_.layout).done);
  // Released before the second attempt, which could not delete the DLL otherwise.
  CloseHandle(held);

  ui_.notice.text = builder::InstallNoticeAtStart(ui_.layout);
  ui_.page = FirstPage(ui_.settings, ui_.layout);
  ui_.notice.page = ui_.page;
  EXPECT_EQ(ui_.page, Page::Uninstall);
  harness_.Frame(ui_);
  EXPECT_TRUE(harness_.Shows(ui_.notice.text)) << harness_.AllText();
  EXPECT_EQ(harness_.FocusedLabel(), "Terminer la désinstallation");
  ASSERT_TRUE(harness_.Click("Terminer la désinstallation", ui_));
  // The page changes only while frames are drawn, so the loop keeps drawing until the uninstall
  // page is left. 1000 turns of 5 ms give it at least five seconds before the assertion below
  // fails.
  for (int i = 0; i < 1000 && ui_.page == Page::Uninstall; ++i) {
    Sleep(5);
    harness_.Frame(ui_);
  }
  ASSERT_EQ(ui_.page, Page::Iso);
  harness_.Frame(ui_);
  EXPECT_TRUE(harness_.Shows("Le jeu a été désinstallé.")) << harness_.AllText();
  EXPECT_FALSE(fs::exists(ui_.layout.game / L"kelb2_audio.dll"));
  // With the removal complete, a further start has nothing left to finish.
  EXPECT_NE(FirstPage(ui_.settings, ui_.layout), Page::Uninstall);
}

TEST_F(DrawUiTest, WindowFollowsTheDisplaySize) {
  harness_.Frame(ui_);
  // Changed between two frames, after the window already exists, so a size applied only when the
  // window is first created would fail the checks below.
  ImGui::GetIO().DisplaySize = ImVec2(1000.0f, 700.0f);
  harness_.Frame(ui_);
  const ImGuiWindow* window = ImGui::FindWindowByName("##main");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Pos.x, 0.0f);
  EXPECT_EQ(window->Pos.y, 0.0f);
  EXPECT_EQ(window->Size.x, 1000.0f);
  EXPECT_EQ(window->Size.y, 700.0f);
}

// One start as FirstPage may find it: three independent facts and the page they must lead to. The
// name becomes the test's suffix and its printed form.
struct FirstPageCase {
  const char* name;
  bool settings_file;
  bool iso_recorded;
  bool game_installed;
  Page expected;
};
// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const FirstPageCase& c, std::ostream* os) { *os << c.name; }

class FirstPageTest : public DrawUiTest, public ::testing::WithParamInterface<FirstPageCase> {};

TEST_P(FirstPageTest, Rules) {
  const FirstPageCase& c = GetParam();
  // Passed to FirstPage directly, not read back from disk, so the settings file matters here only
  // by existing or not.
  Settings s;
  s.game_dir = dir_.path() / L"Jeu";
  if (c.iso_recorded) s.iso = dir_.path() / L"Kelb 2.iso";
  if (c.game_installed) WriteInstalledGame(s.game_dir);
  const Layout layout = MakeLayout(root_, s);
  // The layout is needed first, as it gives the file's path. In "FirstRun" nothing is saved, and
  // the folders page is expected although s.game_dir is set; in "NoDiscRecorded" the file and the
  // game exist, yet the empty iso leads to the disc page.
  if (c.settings_file) SaveSettings(s, layout.settings_file);
  EXPECT_EQ(FirstPage(s, layout), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Start, FirstPageTest,
    ::testing::Values(FirstPageCase{"FirstRun", false, false, false, Page::Folders},
                      FirstPageCase{"NoDiscRecorded", true, false, true, Page::Iso},
                      FirstPageCase{"GameNotInstalled", true, true, false, Page::Iso},
                      FirstPageCase{"DiscAndGame", true, true, true, Page::Home}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
