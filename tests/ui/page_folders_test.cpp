// The folders page: the rows' notes, free space and accents warning, the
// folder picker, and "Continuer" with its preparation of protected folders.
// Free space, the write test and the elevated preparation are stand-ins.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/files_fake.h"
#include "fakes/elevation_fake.h"
#include "fakes/shell_fake.h"
#include "tests/ui/page_fixture.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using page_fixture::PageTest;
using page_fixture::Utf8;

namespace {

constexpr const char* kWillBeCreated = "Ce dossier sera créé (avec une autorisation administrateur si Windows l'exige).";
constexpr const char* kProtected = "Dossier protégé : Windows demandera une autorisation administrateur, une seule fois.";
constexpr const char* kAccents = "Ce chemin contient des accents ou des caractères spéciaux";

class PageFoldersTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    fake_files::Reset();
    elevation_fake::Reset();
    ui_.page = Page::Folders;
    ui_.settings.game_dir.clear();  // the defaults, under the test's known folders
    ui_.settings.cache_dir.clear();
  }
  void TearDown() override {
    fake_files::Reset();
    PageTest::TearDown();
  }
  fs::path DefaultGame() const { return DefaultGameDir(root_); }
  fs::path DefaultCache() const { return DefaultCacheDir(root_); }
};

TEST_F(PageFoldersTest, NotesSayWhatContinueWillMeet) {
  Frame();
  EXPECT_TRUE(harness_.Shows(Utf8(DefaultGame())));
  EXPECT_TRUE(harness_.Shows(kWillBeCreated));
  EXPECT_FALSE(harness_.Shows(kProtected));

  fs::create_directories(DefaultGame());
  fs::create_directories(DefaultCache());
  fake_files::Get().unwritable.insert(DefaultGame());
  Frame();
  EXPECT_TRUE(harness_.Shows(kProtected));
  EXPECT_FALSE(harness_.Shows(kWillBeCreated));

  fake_files::Get().unwritable.clear();
  Frame();
  EXPECT_FALSE(harness_.Shows(kProtected));
  EXPECT_FALSE(harness_.Shows(kWillBeCreated));
}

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
    Frame();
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
  shell_fake::Get().folder_answers.push_back(chosen);
  ASSERT_TRUE(Click("Changer…"));  // the game row comes first
  ASSERT_EQ(shell_fake::Get().folder_dialogs.size(), 1u);
  EXPECT_EQ(shell_fake::Get().folder_dialogs[0].title, L"Dossier du jeu");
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
  EXPECT_EQ(ui_.folder_error, "Le dossier du jeu n'a pas pu être préparé : " + Utf8(DefaultGame()) +
                                  ". Accepte la demande d'autorisation de Windows, ou choisis un autre dossier.");
  EXPECT_EQ(ui_.page, Page::Folders);
  EXPECT_FALSE(fs::exists(ui_.layout.settings_file));
  Frame();
  const auto color = harness_.ColorOf("Le dossier du jeu n'a pas pu être préparé");
  ASSERT_TRUE(color.has_value());
  EXPECT_TRUE(SameColor(*color, kError));
}

// One prompt per protected folder; a prepared one is not tested again, and
// the error of an earlier press goes away.
TEST_F(PageFoldersTest, AcceptedElevationPreparesEachProtectedFolderOnce) {
  fake_files::Get().unwritable = {DefaultGame(), DefaultCache()};
  ui_.folder_error = "ancienne erreur";
  ui_.settings.clean_after = true;
  elevation_fake::Get().answer = [](const fs::path&) { return true; };
  Frame();
  ASSERT_TRUE(Click("Continuer"));

  ASSERT_EQ(elevation_fake::Get().requests.size(), 2u);
  EXPECT_EQ(elevation_fake::Get().requests[0].folder, DefaultGame());
  EXPECT_EQ(elevation_fake::Get().requests[1].folder, DefaultCache());
  EXPECT_EQ(ui_.folder_error, "");
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_TRUE(LoadSettings(ui_.layout.settings_file).clean_after);
}

TEST_F(PageFoldersTest, WithAnInstalledGameContinueRewritesItsConfigurationAndGoesHome) {
  const fs::path game = dir_.path() / L"Nouveau jeu";
  ui_.settings.game_dir = game;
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

}  // namespace
