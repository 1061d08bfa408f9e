// The folders page: the rows' notes, free space and accents warning, the
// folder picker, and "Continuer" with its preparation of protected folders.
// Free space, the write test and the elevated preparation are stand-ins.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/files_fake.h"
#include "fakes/elevation_fake.h"
#include "fakes/shell_fake.h"
#include "fakes/volume_fake.h"
#include "tests/ui/page_fixture.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using page_fixture::PageTest;
using page_fixture::Utf8;

namespace {

// These repeat the page's French wording, so a change to the notes on the page has to be made here
// too.
constexpr const char* kWillBeCreated = "Ce dossier sera créé (avec une autorisation administrateur si Windows l'exige).";
constexpr const char* kProtected = "Dossier protégé : Windows demandera une autorisation administrateur, une seule fois.";
constexpr const char* kAccents = "Ce chemin contient des accents ou des caractères spéciaux";

class PageFoldersTest : public PageTest {
 protected:
  // The base goes first: it fills in both folder settings, which are then cleared here.
  void SetUp() override {
    PageTest::SetUp();
    fake_files::Reset();
    elevation_fake::Reset();
    volume_fake::Reset();
    ui_.page = Page::Folders;
    // An empty setting means the default folder. ui_.layout was built before this and still holds
    // the base's folders, until "Continuer" builds it again.
    ui_.settings.game_dir.clear();  // the defaults, under the test's known folders
    ui_.settings.cache_dir.clear();
  }
  void TearDown() override {
    fake_files::Reset();
    PageTest::TearDown();
  }
  // A frame drawn `seconds` after the previous one.
  void FrameAfter(float seconds) {
    // ImGui adds DeltaTime to its own clock, so the page sees the seconds pass without the test
    // waiting for them.
    ImGui::GetIO().DeltaTime = seconds;
    Frame();
    // Back to the usual step, so that a later plain Frame() does not set off the page's timer
    // again.
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  }
  fs::path DefaultGame() const { return DefaultGameDir(root_); }
  fs::path DefaultCache() const { return DefaultCacheDir(root_); }
};

// Takes the game row through its three states: missing, present but not writable, present and
// writable. The last one has no note at all.
TEST_F(PageFoldersTest, NotesSayWhatContinueWillMeet) {
  Frame();
  EXPECT_TRUE(harness_.Shows(Utf8(DefaultGame())));
  EXPECT_TRUE(harness_.Shows(kWillBeCreated));
  EXPECT_FALSE(harness_.Shows(kProtected));

  // Both folders are made, not just the game's: a missing cache would still show the "sera créé"
  // note and fail the check below.
  fs::create_directories(DefaultGame());
  fs::create_directories(DefaultCache());
  fake_files::Get().unwritable.insert(DefaultGame());
  // The notes are kept between frames. Three seconds is long enough for the page to test the
  // folders again; an ordinary frame could still show the old note.
  FrameAfter(3.0f);
  EXPECT_TRUE(harness_.Shows(kProtected));
  EXPECT_FALSE(harness_.Shows(kWillBeCreated));

  fake_files::Get().unwritable.clear();
  FrameAfter(3.0f);
  EXPECT_FALSE(harness_.Shows(kProtected));
  EXPECT_FALSE(harness_.Shows(kWillBeCreated));
}

// A folder's path and its "Changer…" read as one line: on one baseline.
TEST_F(PageFoldersTest, EachPathSitsLevelWithItsButtons) {
  Frame();
  // Returns the height of the first run whose whole text matches. Each row has a "Changer…", and
  // the first one drawn belongs to the game row, like the path it is compared with.
  const auto top_of = [&](const std::string& text) {
    for (const UiHarness::TextRun& run : harness_.texts()) {
      if (run.text == text) return run.pos.y;
    }
    ADD_FAILURE() << text << " not drawn:\n" << harness_.AllText();
    // Two missing texts would both give 0 and compare equal, but ADD_FAILURE has already failed
    // the test by then.
    return 0.0f;
  };
  EXPECT_NEAR(top_of(Utf8(DefaultGame())), top_of("Changer…"), 0.5f);
}

// The need is 6 × 1024³ = 6442450944 bytes, and the comparison uses bytes, not the rounded figure.
// One byte less still reads "6,0 Go" but is an error, while the exact amount is not.
TEST_F(PageFoldersTest, FreeSpaceIsAnErrorOnlyBelowTheNeed) {
  const struct {
    std::uint64_t free_bytes;
    const char* line;
    bool error;
  } cases[] = {
      {6442450943, "Espace libre : 6,0 Go (il faut 6,0 Go)", true},
      {6442450944, "Espace libre : 6,0 Go (il faut 6,0 Go)", false},
      {0, "Espace libre : 0,0 Go (il faut 6,0 Go)", true},
      {16106127360, "Espace libre : 15,0 Go (il faut 6,0 Go)", false},
      {78492073984, "Espace libre : 73,1 Go (il faut 6,0 Go)", false},
      {1181116006, "Espace libre : 1,1 Go (il faut 6,0 Go)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free_bytes);
    fake_files::Get().free_bytes_at[DefaultGame()] = c.free_bytes;
    // Without the jump in time, the page would go on showing the figure of the previous case.
    FrameAfter(3.0f);
    const auto color = harness_.ColorOf(c.line);
    ASSERT_TRUE(color.has_value()) << harness_.AllText();
    EXPECT_TRUE(SameColor(*color, c.error ? kError : kSecondaryText));
  }
}

TEST_F(PageFoldersTest, ChosenFolderWithAccentsWarnsAndDefaultComesBack) {
  Frame();
  EXPECT_EQ(harness_.Find("Par défaut"), nullptr);
  EXPECT_FALSE(harness_.Shows(kAccents));

  const fs::path chosen = dir_.path() / L"Profil" / L"Hélène" / L"Jeux";
  // One answer is queued for two presses of "Changer…": the second press finds the queue empty,
  // which stands for a cancelled dialog.
  shell_fake::Get().folder_answers.push_back(chosen);
  ASSERT_TRUE(Click("Changer…"));  // the game row comes first
  ASSERT_EQ(shell_fake::Get().folder_dialogs.size(), 1u);
  EXPECT_EQ(shell_fake::Get().folder_dialogs[0].title, L"Dossier du jeu");
  // With no folder chosen yet, the picker opens on the default one, not on an empty path.
  EXPECT_EQ(shell_fake::Get().folder_dialogs[0].start, DefaultGame());
  EXPECT_EQ(ui_.settings.game_dir, chosen);
  Frame();
  EXPECT_TRUE(harness_.Shows(Utf8(chosen)));
  const auto warning = harness_.ColorOf(kAccents);
  ASSERT_TRUE(warning.has_value());
  EXPECT_TRUE(SameColor(*warning, kWarning));

  // A cancelled dialog changes nothing.
  ASSERT_TRUE(Click("Changer…"));
  EXPECT_EQ(ui_.settings.game_dir, chosen);

  ASSERT_TRUE(Click("Par défaut"));
  // The setting goes back to empty instead of storing the default path, which is also why the
  // button disappears on the next frame.
  EXPECT_TRUE(ui_.settings.game_dir.empty());
  Frame();
  EXPECT_TRUE(harness_.Shows(Utf8(DefaultGame())));
  EXPECT_EQ(harness_.Find("Par défaut"), nullptr);

  // The warning does not stop anything.
  ui_.settings.game_dir = chosen;
  Frame();
  ASSERT_TRUE(Click("Continuer"));
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_TRUE(elevation_fake::Get().requests.empty());
}

TEST_F(PageFoldersTest, DecliningElevationForTheGameFolderStopsThere) {
  fs::create_directories(DefaultGame());
  fake_files::Get().unwritable = {DefaultGame(), DefaultCache()};
  Frame();
  ASSERT_TRUE(Click("Continuer"));

  ASSERT_EQ(elevation_fake::Get().requests.size(), 1u);
  EXPECT_EQ(elevation_fake::Get().requests[0].folder, DefaultGame());
  EXPECT_EQ(elevation_fake::Get().requests[0].owner, page_fixture::kOwner);
  EXPECT_FALSE(fs::exists(DefaultCache()));
  EXPECT_EQ(ui_.status.text, "Le dossier du jeu n'a pas pu être préparé : " + Utf8(DefaultGame()) +
                                  ". Accepte la demande d'autorisation de Windows, ou choisis un autre dossier.");
  EXPECT_EQ(ui_.page, Page::Folders);
  EXPECT_FALSE(fs::exists(ui_.layout.settings_file));
  Frame();
  const auto color = harness_.ColorOf("Le dossier du jeu n'a pas pu être préparé");
  ASSERT_TRUE(color.has_value());
  EXPECT_TRUE(SameColor(*color, kError));
}

// A folder the preparation refuses says why instead of asking to accept a
// prompt that never came.
TEST_F(PageFoldersTest, RefusedFolderSaysWhy) {
  fake_files::Get().unwritable = {DefaultGame(), DefaultCache()};
  // The reason takes the place of the advice to accept the prompt; the start of the message, with
  // the folder's path, stays the same.
  elevation_fake::Get().refusal = "Un dossier réseau ne peut pas être préparé : choisis un dossier sur un disque de "
                                  "cet ordinateur.";
  Frame();
  ASSERT_TRUE(Click("Continuer"));
  EXPECT_EQ(ui_.status.text, "Le dossier du jeu n'a pas pu être préparé : " + Utf8(DefaultGame()) +
                                  ". Un dossier réseau ne peut pas être préparé : choisis un dossier sur un disque "
                                  "de cet ordinateur.");
  EXPECT_EQ(ui_.page, Page::Folders);
}

// One prompt per protected folder; a prepared one is not tested again, and
// the error of an earlier press goes away.
TEST_F(PageFoldersTest, AcceptedElevationPreparesEachProtectedFolderOnce) {
  fake_files::Get().unwritable = {DefaultGame(), DefaultCache()};
  ui_.status = {"ancienne erreur", Tone::Error, Page::Folders};
  // Read back from the settings file at the end, to show that "Continuer" saved the settings.
  ui_.settings.clean_after = true;
  // Accepting does not take the folders out of the unwritable set, so a second write test would
  // still fail. Reaching the disc page shows that the page relies on the preparation's answer.
  elevation_fake::Get().answer = [](const fs::path&) { return true; };
  Frame();
  ASSERT_TRUE(Click("Continuer"));

  ASSERT_EQ(elevation_fake::Get().requests.size(), 2u);
  EXPECT_EQ(elevation_fake::Get().requests[0].folder, DefaultGame());
  EXPECT_EQ(elevation_fake::Get().requests[1].folder, DefaultCache());
  EXPECT_EQ(ui_.status.text, "");
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_TRUE(LoadSettings(ui_.layout.settings_file).clean_after);
}

// An installed game in the chosen folder changes where "Continuer" leads: to the ready page, not
// the disc page. The layout, the settings file and kelb2.toml must all follow the new folder.
TEST_F(PageFoldersTest, WithAnInstalledGameContinueRewritesItsConfigurationAndGoesHome) {
  const fs::path game = dir_.path() / L"Nouveau jeu";
  ui_.settings.game_dir = game;
  // No image is written at this path; the test only looks for its name in the configuration.
  ui_.settings.iso = dir_.path() / L"Kelb 2.iso";
  WriteInstalledGame(game);
  Frame();
  ASSERT_TRUE(Click("Continuer"));
  EXPECT_EQ(ui_.page, Page::Home);
  EXPECT_EQ(ui_.layout.game, game);
  EXPECT_EQ(LoadSettings(ui_.layout.settings_file).game_dir, game);
  EXPECT_NE(ReadFile(game / L"kelb2.toml").find("Kelb 2.iso"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(DefaultCache()));
}

// Volume, free space and write test are asked when a folder changes and
// every few seconds after, not on every frame; the warnings show under the
// folder they concern.
TEST_F(PageFoldersTest, WarningsAreAskedWhenTheFolderChangesAndShowUnderIt) {
  const fs::path stick = L"F:\\Kelb2";
  const fs::path synced = dir_.path() / L"Profil" / L"OneDrive";
  volume_fake::Get().facts_at[stick] = {L"exFAT", DriveKind::Removable, false};
  volume_fake::Get().synced_folders = {synced};
  fs::create_directories(DefaultGame());
  fs::create_directories(DefaultCache());
  Frame();
  // One question per folder, the game's before the cache's. The free space and write test counts
  // of 2 below are also one per folder.
  EXPECT_EQ(volume_fake::Get().asked, (std::vector<fs::path>{DefaultGame(), DefaultCache()}));
  EXPECT_FALSE(harness_.Shows("Ce dossier est"));

  // 30 frames at 1/60 s make 0.5 s, too short for the timer, so none of the counts may move.
  for (int i = 0; i < 30; ++i) Frame();  // half a second
  EXPECT_EQ(volume_fake::Get().asked.size(), 2u);
  EXPECT_EQ(fake_files::Get().free_space_calls, 2);
  EXPECT_EQ(fake_files::Get().write_tests, 2);

  shell_fake::Get().folder_answers.push_back(stick);
  ASSERT_TRUE(Click("Changer…"));
  // Set directly, without the picker: the page has to notice a changed path however it was
  // changed.
  ui_.settings.cache_dir = synced / L"Cache";
  fs::create_directories(ui_.settings.cache_dir);
  Frame();
  EXPECT_EQ(volume_fake::Get().asked,
            (std::vector<fs::path>{DefaultGame(), DefaultCache(), stick, synced / L"Cache"}));
  const std::string removable = "Ce dossier est sur un disque amovible : le jeu ne marchera plus quand ce disque "
                                "sera débranché. Préfère un disque interne.";
  const std::string sync = "Ce dossier est synchronisé par OneDrive : la synchronisation peut verrouiller ou "
                           "retirer des fichiers pendant que le jeu se construit ou tourne. Choisis un dossier qui "
                           "n'est pas synchronisé, comme C:\\Jeux\\Kelb2.";
  ASSERT_TRUE(harness_.Shows(removable)) << harness_.AllText();
  ASSERT_TRUE(harness_.Shows(sync)) << harness_.AllText();
  EXPECT_TRUE(SameColor(*harness_.ColorOf(removable), kWarning));
  // Each under its own folder: the game row's before the cache's title.
  const std::string all = harness_.AllText();
  // AllText follows the drawing order, so the cache's title separates the two rows. A missing text
  // gives npos, which would satisfy the second comparison; the check above that the
  // synchronisation warning is shown rules that out.
  EXPECT_LT(all.find("Ce dossier est sur un volume exFAT"), all.find("Dossier du cache"));
  EXPECT_GT(all.find("Ce dossier est synchronisé par OneDrive"), all.find("Dossier du cache"));

  // The timer asks free space and the write test again, not the volume.
  const int free_space_calls = fake_files::Get().free_space_calls;
  const int write_tests = fake_files::Get().write_tests;
  FrameAfter(3.0f);
  EXPECT_EQ(fake_files::Get().free_space_calls, free_space_calls + 2);
  EXPECT_EQ(fake_files::Get().write_tests, write_tests + 1);  // the stick's folder does not exist
  EXPECT_EQ(volume_fake::Get().asked.size(), 4u);

  // A warning never blocks.
  ASSERT_TRUE(Click("Par défaut"));
  // "Continuer" really creates folders, so the game leaves F: for a synchronised folder inside the
  // temporary one, which still has a warning to show.
  ui_.settings.game_dir = dir_.path() / L"Profil" / L"OneDrive" / L"Jeu";
  Frame();
  ASSERT_TRUE(Click("Continuer"));
  EXPECT_EQ(ui_.page, Page::Iso);
}

// The build's deepest path decides: a game folder that leaves it room passes,
// one character more warns.
TEST_F(PageFoldersTest, GameFolderTooDeepForTheBuildWarns) {
  Frame();
  // Known only once a frame has been drawn. At zero, the length computed below would leave nothing
  // for the build's own files.
  ASSERT_GT(ui_.folders.build_path_reach, 0u);
  const std::wstring base = dir_.path().wstring() + L"\\";
  // Windows' 260 characters include the final null, leaving 259, and one more goes to the
  // separator after the folder. With a reach of 100, the game folder could have 158 characters.
  const size_t room = 259 - 1 - ui_.folders.build_path_reach;
  // Both sizes are unsigned: if the temporary folder were already longer than the room, the
  // subtraction below would wrap to a huge count.
  ASSERT_GT(room, base.size() + 1);
  // Padded with "k" to exactly `room` characters, so the deepest file lands on 259 and the single
  // letter added later brings it to 260.
  const fs::path fits = base + std::wstring(room - base.size(), L'k');
  ui_.settings.game_dir = fits;
  Frame();
  EXPECT_FALSE(harness_.Shows("Ce chemin est trop long")) << harness_.AllText();
  ui_.settings.game_dir = fits.wstring() + L"k";
  Frame();
  EXPECT_TRUE(harness_.Shows("Ce chemin est trop long : des fichiers de la construction dépasseraient 260 "
                             "caractères, la limite de nombreux outils Windows.")) << harness_.AllText();
  // The cache gets nothing deep from the build.
  ui_.settings.cache_dir = ui_.settings.game_dir;
  ui_.settings.game_dir.clear();
  Frame();
  EXPECT_FALSE(harness_.Shows("Ce chemin est trop long"));
}

}  // namespace
