/*
 * Checks how WriteGameConfig fills in kelb2.toml in the game folder and carries older saves over
 * to the user folder. The fixture points a Layout and a Settings at a temporary folder. A test
 * changes those paths or seeds files first, then calls Write() and compares the resulting file,
 * the folders and message_. The failure cases also check that an existing configuration keeps its
 * bytes, or that none appears.
 */
#include "config/game_config.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class GameConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_.game = dir_.path() / L"Jeu";
    layout_.cache = dir_.path() / L"Cache";
    layout_.user = dir_.path() / L"Saved Games" / L"Kelb2 Vorovi";
    fs::create_directories(layout_.game);
    settings_.iso = L"C:\\Jeux\\kelb2.iso";
  }
  fs::path Toml() const { return layout_.game / L"kelb2.toml"; }
  // Doubles each backslash, as a quoted TOML string needs: C:\Jeu becomes C:\\Jeu. Quotes are not
  // escaped, so it only suits paths without them; the test with quotes in its paths compares
  // parsed values instead.
  std::string Escaped(const fs::path& p) const {
    std::string text = WideToUtf8(p.native());
    std::string out;
    for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  }
  bool Write() { return WriteGameConfig(layout_, settings_, message_); }

  TempDir dir_;
  Layout layout_;
  Settings settings_;
  std::string message_;
};

TEST_F(GameConfigTest, FreshFileHoldsExactlySixLines) {
  ASSERT_TRUE(Write()) << message_;
  EXPECT_EQ(ReadFile(Toml()), "[title]\ngame_root = \"C:\\\\Jeux\\\\kelb2.iso\"\n\n[app]\ncache_root = \"" +
                                  Escaped(layout_.cache) + "\"\nuser_root = \"" + Escaped(layout_.user) + "\"\n");
  // SetUp creates only the game folder, so the user folder exists here because the write made it,
  // even with no saves to carry over.
  EXPECT_TRUE(fs::is_directory(layout_.user));
}

TEST_F(GameConfigTest, OnlyTheThreeOwnedLinesChange) {
  // The seed has \r\n line ends, an indented key and a trailing comment on cache_root. An owned
  // line is rewritten whole, so its indent and comment go, while language, vsync and the [video]
  // table stay.
  WriteFile(Toml(),
            "# Réglages du jeu\r\n[title]\r\ngame_root = \"X:\\\\ancien.iso\"\r\nlanguage = \"fr\"\r\n\r\n"
            "[app]\r\n  cache_root=\"old\" # commentaire\r\nuser_root = \"old\"\r\nvsync = true\r\n\r\n"
            "[video]\r\nwidth = 1920\r\n");
  ASSERT_TRUE(Write()) << message_;
  EXPECT_EQ(ReadFile(Toml()),
            "# Réglages du jeu\n[title]\ngame_root = \"C:\\\\Jeux\\\\kelb2.iso\"\nlanguage = \"fr\"\n\n"
            "[app]\ncache_root = \"" + Escaped(layout_.cache) + "\"\nuser_root = \"" + Escaped(layout_.user) +
                "\"\nvsync = true\n\n[video]\nwidth = 1920\n");
}

TEST_F(GameConfigTest, AParserFindsTheThreePathsWhateverTheyHold) {
  // Windows allows no quote in a file name, so the ISO and cache paths cannot exist and the write
  // must succeed without them. The user path stays a legal name because that folder is created.
  settings_.iso = L"D:\\Mes \"jeux\"\\Élodie \U0001F3AE\\kelb2.iso";
  layout_.cache = dir_.path() / L"Cache \"spécial\" \\ ici";
  layout_.user = dir_.path() / L"Sauvegardes été";
  ASSERT_TRUE(Write()) << message_;
  const toml::table table = toml::parse(ReadFile(Toml()));
  EXPECT_EQ(table["title"]["game_root"].value<std::string>(), WideToUtf8(settings_.iso.native()));
  EXPECT_EQ(table["app"]["cache_root"].value<std::string>(), WideToUtf8(layout_.cache.native()));
  EXPECT_EQ(table["app"]["user_root"].value<std::string>(), WideToUtf8(layout_.user.native()));
}

TEST_F(GameConfigTest, UnwritableFileIsReportedAndKept) {
  WriteFile(Toml(), "[title]\ngame_root = \"old\"\n");
  ASSERT_TRUE(SetFileAttributesW(Toml().c_str(), FILE_ATTRIBUTE_READONLY));
  // EXPECT rather than ASSERT: an early return would leave the file read-only, which can stop the
  // temporary folder from being deleted.
  EXPECT_FALSE(Write());
  SetFileAttributesW(Toml().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(message_, "Impossible d'écrire " + WideToUtf8(Toml().generic_wstring()));
  EXPECT_EQ(ReadFile(Toml()), "[title]\ngame_root = \"old\"\n");
}

TEST_F(GameConfigTest, FileTheEditorCannotFollowIsReportedAndKept) {
  const std::string text = "[app]\ntitle = 1\n\n[[title]]\nname = \"k\"\n";
  WriteFile(Toml(), text);
  EXPECT_FALSE(Write());
  EXPECT_EQ(message_, "Le lanceur ne peut pas modifier " + WideToUtf8(Toml().generic_wstring()) +
                          " sans risque (la ligne 4 fait de title.game_root un tableau). Corrige ce fichier ou "
                          "supprime-le, puis réessaie.");
  EXPECT_EQ(ReadFile(Toml()), text);
}

TEST_F(GameConfigTest, SavesAreCarriedOverOnceAndKept) {
  const fs::path old_saves = layout_.game / L"user";
  WriteFile(old_saves / L"slot1.sav", "un");
  WriteFile(old_saves / L"profils" / L"joueur é.dat", "deux");
  ASSERT_TRUE(Write()) << message_;
  EXPECT_EQ(ReadFile(layout_.user / L"slot1.sav"), "un");
  EXPECT_EQ(ReadFile(layout_.user / L"profils" / L"joueur é.dat"), "deux");
  EXPECT_TRUE(fs::exists(old_saves / L"slot1.sav"));

  // Once something reached the saves folder, nothing is copied again.
  WriteFile(old_saves / L"slot2.sav", "trois");
  WriteFile(old_saves / L"slot1.sav", "changé");
  ASSERT_TRUE(Write()) << message_;
  // The first write filled the user folder, so neither the new slot2 nor the changed slot1 is
  // taken.
  EXPECT_FALSE(fs::exists(layout_.user / L"slot2.sav"));
  EXPECT_EQ(ReadFile(layout_.user / L"slot1.sav"), "un");
}

TEST_F(GameConfigTest, SavesFolderWithFilesGetsNothing) {
  WriteFile(layout_.game / L"user" / L"slot1.sav", "ancien");
  // A different file name is enough to block the copy: what counts is that the folder holds
  // something, not that slot1 is there.
  WriteFile(layout_.user / L"slot9.sav", "actuel");
  ASSERT_TRUE(Write()) << message_;
  EXPECT_FALSE(fs::exists(layout_.user / L"slot1.sav"));
}

TEST_F(GameConfigTest, SavesFolderInsideTheGameFolderIsNotCopiedOntoItself) {
  layout_.user = layout_.game / L"user";
  WriteFile(layout_.user / L"slot1.sav", "un");
  ASSERT_TRUE(Write()) << message_;
  EXPECT_EQ(ReadFile(layout_.user / L"slot1.sav"), "un");
  // Source and destination are the same folder here; a count of one shows that no extra copy
  // appeared in it.
  EXPECT_EQ(std::distance(fs::directory_iterator(layout_.user), fs::directory_iterator()), 1);
}

TEST_F(GameConfigTest, FailedCarryOverLeavesTheConfigurationAlone) {
  WriteFile(layout_.game / L"user" / L"slot1.sav", "un");
  // A file where the saves folder should be: the copy cannot create it.
  layout_.user = dir_.path() / L"occupé";
  WriteFile(layout_.user, "pas un dossier");
  EXPECT_FALSE(Write());
  // rfind with position 0 tests for a prefix; what follows the last colon is left open.
  EXPECT_EQ(message_.rfind("Impossible de recopier les sauvegardes de " +
                               WideToUtf8((layout_.game / L"user").generic_wstring()) + " vers " +
                               WideToUtf8(layout_.user.generic_wstring()) + " : ",
                           0),
            0u)
      << message_;
  // Saves are copied before the configuration is written, so a failed copy never leaves a file
  // pointing at a folder without them.
  EXPECT_FALSE(fs::exists(Toml()));
}

}  // namespace
