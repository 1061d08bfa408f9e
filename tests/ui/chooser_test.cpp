// The built-in chooser, driven by injected pad or keyboard events only, over
// a made-up Linux side in the test's folder: deck's home with its Downloads,
// a card mounted under /run/media, and a drive that vanished.

#include "ui/chooser.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "config/text.h"
#include "imgui_internal.h"
#include "platform/places.h"
#include "tests/ui/page_fixture.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using page_fixture::PageTest;

namespace {

PlaceSources g_sources;
PlaceSources TestPlaceSources() { return g_sources; }

std::wstring MissingDriveRoot() {
  for (wchar_t c = L'Q'; c <= L'Y'; ++c) {
    const std::wstring root = std::wstring(1, c) + L":\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return root;
  }
  return {};
}

fs::path TestProgramFolder() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return fs::path(buffer).parent_path();
}

// The keys of one way of driving the launcher.
struct Keys {
  const char* name;
  ImGuiKey down, up, right, accept, back;
  bool pad;
};

const Keys kPad{"pad",
                ImGuiKey_GamepadDpadDown,
                ImGuiKey_GamepadDpadUp,
                ImGuiKey_GamepadDpadRight,
                ImGuiKey_GamepadFaceDown,
                ImGuiKey_GamepadFaceRight,
                true};
const Keys kKeyboard{
    "keyboard", ImGuiKey_DownArrow, ImGuiKey_UpArrow, ImGuiKey_RightArrow, ImGuiKey_Enter, ImGuiKey_Backspace, false};

class ChooserTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    const fs::path root = dir_.path() / L"racine";
    home_ = root / L"home" / L"deck";
    card_ = root / L"run" / L"media" / L"deck" / L"CARTE";
    WriteFile(home_ / L"Downloads" / L"Kelb 2.iso", "pas vraiment un disque");
    WriteFile(home_ / L"Downloads" / L"notes.txt", "");
    WriteFile(card_ / L"Jeux" / L"Kelb 2 (carte).iso", "");
    WriteFile(card_ / L"photo.jpg", "");
    fs::create_directories(page_fixture::g_known_folders / L"Profile" / L"Downloads");
    g_sources = {};
    g_sources.linux_root = root;
    g_sources.linux_home = home_;
    g_sources.linux_user = L"deck";
    g_sources.drives = {{MissingDriveRoot(), L"CLÉ USB", 0, true}};
    SetPlaceSourcesLookup(&TestPlaceSources);
    ui_.page = Page::Iso;
  }
  void TearDown() override {
    SetPlaceSourcesLookup(nullptr);
    PageTest::TearDown();
  }

  void Drive(const Keys& keys) {
    keys_ = keys;
    if (keys.pad) ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
  }
  // One press of the keys being counted.
  void Press(ImGuiKey key) {
    ++presses_;
    harness_.Press(key, ui_);
  }
  // Presses `key` until `label` has the focus; false after `tries`.
  bool PressUntil(const char* label, ImGuiKey key, int tries = 12) {
    for (int n = 0; n < tries; ++n) {
      if (harness_.FocusedLabel() == label) return true;
      Press(key);
    }
    return harness_.FocusedLabel() == label;
  }
  void Type(const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    Frame();
  }
  // A click acts after the frame that drew what was clicked: one more shows its effect.
  bool Click(const std::string& label) {
    if (!harness_.Click(label, ui_)) return false;
    Frame();
    return true;
  }
  bool Open() const { return ui_.chooser.target != ChooserTarget::None; }
  std::string Location() const { return ShownPath(ui_.chooser.folder, g_sources.linux_root); }

  fs::path home_, card_;
  Keys keys_ = kKeyboard;
  int presses_ = 0;
};

TEST_F(ChooserTest, AnImageInTheLinuxDownloadsAndOneOnACardInAFewPresses) {
  for (const Keys& keys : {kPad, kKeyboard}) {
    SCOPED_TRACE(keys.name);
    Drive(keys);
    ui_.game_mode = true;
    const struct {
      const char* place;
      std::vector<const char*> folders;
      fs::path image;
    } walks[] = {
        {"Téléchargements (Linux)", {}, home_ / L"Downloads" / L"Kelb 2.iso"},
        {"Carte ou disque : CARTE", {"Jeux"}, card_ / L"Jeux" / L"Kelb 2 (carte).iso"},
    };
    for (const auto& walk : walks) {
      SCOPED_TRACE(walk.place);
      ui_.iso.image.clear();
      ui_.page = Page::Folders;  // the disc page opens afresh
      Frame();
      ui_.page = Page::Iso;
      Frame();
      Frame();
      presses_ = 0;
      ASSERT_EQ(harness_.FocusedLabel(), "Choisir l'ISO…");
      Press(keys.accept);
      ASSERT_TRUE(Open());
      EXPECT_TRUE(shell_fake::Get().iso_dialog_starts.empty());  // no native dialog in Game Mode
      ASSERT_TRUE(PressUntil(walk.place, keys.down));
      Press(keys.accept);
      for (const char* folder : walk.folders) {
        ASSERT_TRUE(PressUntil(folder, keys.down));
        Press(keys.accept);
      }
      ASSERT_TRUE(PressUntil(PathUtf8(walk.image.filename()).c_str(), keys.down));
      Press(keys.accept);
      EXPECT_FALSE(Open());
      EXPECT_EQ(ui_.iso.image, walk.image);
      EXPECT_LE(presses_, 10);
      ASSERT_TRUE(FramesUntilCollected());
      EXPECT_EQ(ui_.page, Page::Iso);
      EXPECT_EQ(harness_.FocusedLabel(), "Choisir l'ISO…");  // the check refused this stand-in
    }
  }
}

TEST_F(ChooserTest, ANewGameFolderOnTheCardIsMadeAndChosenFromTheFoldersPage) {
  for (const Keys& keys : {kPad, kKeyboard}) {
    SCOPED_TRACE(keys.name);
    Drive(keys);
    ui_.game_mode = true;
    const std::string name = std::string("Kelb2 ") + keys.name;
    ui_.page = Page::Iso;
    Frame();
    ui_.page = Page::Folders;
    Frame();
    Frame();
    ASSERT_EQ(harness_.FocusedLabel(), "Continuer");
    // The game folder's "Changer…", the first of the page.
    const ImGuiID change = harness_.Find("Changer…")->id;
    for (int n = 0; n < 12 && FocusedItem() != change; ++n) Press(keys.up);
    ASSERT_EQ(FocusedItem(), change);
    Press(keys.accept);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(shell_fake::Get().folder_dialogs.empty());
    ASSERT_TRUE(PressUntil("Carte ou disque : CARTE", keys.down));
    Press(keys.accept);
    EXPECT_EQ(Location(), "/run/media/deck/CARTE");
    EXPECT_EQ(harness_.FocusedLabel(), "Jeux");  // folders only: the photo is not offered
    EXPECT_EQ(harness_.Find("photo.jpg"), nullptr);
    Press(keys.up);
    ASSERT_TRUE(PressUntil("Nouveau dossier", keys.right, 4));
    Press(keys.accept);
    Frame();
    if (keys.pad) {
      EXPECT_TRUE(harness_.Shows("Steam + X ouvre le clavier de Steam")) << harness_.AllText();
    }
    // What Steam's on-screen keyboard sends: characters, then Return.
    Type(name.c_str());
    harness_.Press(ImGuiKey_Enter, ui_);
    EXPECT_EQ(Location(), "/run/media/deck/CARTE/" + name);
    EXPECT_TRUE(fs::is_directory(card_ / Utf8ToWide(name)));
    EXPECT_EQ(harness_.FocusedLabel(), "Choisir ce dossier");
    Press(keys.accept);
    EXPECT_FALSE(Open());
    EXPECT_EQ(ui_.settings.game_dir, card_ / Utf8ToWide(name));
    EXPECT_EQ(ui_.page, Page::Folders);
    Frame();
    EXPECT_EQ(harness_.FocusedLabel(), "Continuer");
  }
}

TEST_F(ChooserTest, BackGoesUpToTheFolderCameFromThenToThePlacesThenOut) {
  for (const Keys& keys : {kPad, kKeyboard}) {
    SCOPED_TRACE(keys.name);
    Drive(keys);
    ui_.game_mode = true;
    Frame();
    OpenChooser(ui_, ChooserTarget::DiscImage);
    Frame();
    ASSERT_TRUE(PressUntil("Carte ou disque : CARTE", keys.down));
    Press(keys.accept);
    Press(keys.accept);  // "Jeux"
    ASSERT_EQ(Location(), "/run/media/deck/CARTE/Jeux");
    Press(keys.back);
    EXPECT_EQ(Location(), "/run/media/deck/CARTE");
    EXPECT_EQ(harness_.FocusedLabel(), "Jeux");
    Press(keys.back);
    EXPECT_TRUE(ui_.chooser.folder.empty());
    EXPECT_EQ(harness_.FocusedLabel(), "Carte ou disque : CARTE");
    Press(keys.back);
    EXPECT_FALSE(Open());
    EXPECT_EQ(ui_.page, Page::Iso);
    EXPECT_TRUE(ui_.iso.image.empty());
  }
  // Escape leaves from anywhere at once.
  OpenChooser(ui_, ChooserTarget::DiscImage);
  Frame();
  Press(ImGuiKey_Enter);
  ASSERT_FALSE(ui_.chooser.folder.empty());
  Press(ImGuiKey_Escape);
  EXPECT_FALSE(Open());
}

TEST_F(ChooserTest, XOrYShowsEveryFileAndBackOnlyImages) {
  Drive(kPad);
  Frame();
  OpenChooser(ui_, ChooserTarget::DiscImage);
  Frame();
  ASSERT_TRUE(PressUntil("Téléchargements (Linux)", ImGuiKey_GamepadDpadDown));
  Press(ImGuiKey_GamepadFaceDown);
  EXPECT_NE(harness_.Find("Kelb 2.iso"), nullptr);
  EXPECT_EQ(harness_.Find("notes.txt"), nullptr);
  Press(ImGuiKey_GamepadFaceLeft);
  EXPECT_NE(harness_.Find("notes.txt"), nullptr);
  EXPECT_TRUE(harness_.Shows("Afficher : tous les fichiers"));
  Press(ImGuiKey_GamepadFaceUp);
  EXPECT_EQ(harness_.Find("notes.txt"), nullptr) << harness_.AllText();
  // The mouse has its button too.
  ASSERT_TRUE(Click("Afficher : images disque"));
  EXPECT_NE(harness_.Find("notes.txt"), nullptr);
}

TEST_F(ChooserTest, ALetterJumpsToTheNextNameStartingWithIt) {
  for (const wchar_t* name : {L"alpha.iso", L"Beta.iso", L"bravo.iso", L"charlie.iso", L"été.iso"}) {
    WriteFile(home_ / L"Lettres" / name, "");
  }
  ui_.iso.image = home_ / L"Lettres" / L"alpha.iso";  // the last image's folder comes first
  Frame();
  OpenChooser(ui_, ChooserTarget::DiscImage);
  Frame();
  Press(ImGuiKey_Enter);
  ASSERT_EQ(harness_.FocusedLabel(), "alpha.iso");
  const struct {
    const char* typed;
    const char* focused;
  } steps[] = {{"b", "Beta.iso"}, {"b", "bravo.iso"}, {"B", "Beta.iso"}, {"C", "charlie.iso"},
               {"e", "été.iso"},  {"z", "été.iso"},   {"a", "alpha.iso"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    Type(step.typed);
    Frame();
    EXPECT_EQ(harness_.FocusedLabel(), step.focused);
  }
}

TEST_F(ChooserTest, FoldersThatCannotBeReadSaySoInPlaceAndBackStillWorks) {
  const fs::path links = TestProgramFolder() / L"liens_casses";
  const bool has_links = fs::exists(links);
  ui_.iso.image = links / L"x.iso";
  ASSERT_FALSE(MissingDriveRoot().empty());
  Frame();
  OpenChooser(ui_, ChooserTarget::DiscImage);
  Frame();

  // A card pulled out after the places were listed, and a drive gone.
  fs::remove_all(card_);
  const std::string places[] = {"Carte ou disque : CARTE", WideToUtf8(MissingDriveRoot()).substr(0, 2) + " — CLÉ USB"};
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    ASSERT_TRUE(Click(place));
    EXPECT_TRUE(harness_.Shows("n'existe plus")) << harness_.AllText();
    Press(ImGuiKey_Backspace);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(ui_.chooser.folder.empty());
  }

  if (!has_links) GTEST_SKIP() << "the links are made only for builds run under Wine";
  // Wine leaves links it cannot follow out of a listing; Windows lists a
  // junction loop as a folder. Either way, entering one says so at once.
  ASSERT_TRUE(Click("Dossier de la dernière image"));
  EXPECT_EQ(ui_.chooser.listing.error, "");
  for (const wchar_t* link : {L"boucle_a", L"vers_rien"}) {
    SCOPED_TRACE(WideToUtf8(link));
    FolderEntry entry;
    entry.name = link;
    entry.label = WideToUtf8(link);
    entry.folder = true;
    ui_.chooser.folder = links;
    ui_.chooser.listing.entries = {entry};
    ui_.chooser.shown = {0};
    Frame();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Click(WideToUtf8(link)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(harness_.Shows("Ce dossier")) << harness_.AllText();
    Press(ImGuiKey_Backspace);
    EXPECT_EQ(ui_.chooser.folder, links);
  }
}

TEST_F(ChooserTest, OutsideGameModeTheNativeDialogsStayWithTheLauncherOnesBeside) {
  Frame();
  ASSERT_TRUE(Click("Choisir l'ISO…"));
  EXPECT_FALSE(Open());
  EXPECT_EQ(shell_fake::Get().iso_dialog_starts.size(), 1u);
  ASSERT_TRUE(Click("Parcourir dans le lanceur"));
  EXPECT_TRUE(Open());
  EXPECT_EQ(ui_.chooser.target, ChooserTarget::DiscImage);
  Press(ImGuiKey_Escape);

  ui_.page = Page::Folders;
  Frame();
  Frame();
  ASSERT_TRUE(Click("Changer…"));
  EXPECT_EQ(shell_fake::Get().folder_dialogs.size(), 1u);
  EXPECT_FALSE(Open());
  ASSERT_TRUE(Click("Parcourir dans le lanceur"));
  EXPECT_EQ(ui_.chooser.target, ChooserTarget::GameFolder);
  Press(ImGuiKey_Escape);

  // The pad used last opens the launcher's own, Game Mode or not; a click
  // afterwards gives the native dialog back.
  Drive(kPad);
  ui_.page = Page::Iso;
  Frame();
  Frame();
  ASSERT_EQ(harness_.FocusedLabel(), "Choisir l'ISO…");
  Press(ImGuiKey_GamepadFaceDown);
  EXPECT_TRUE(Open());
  Press(ImGuiKey_GamepadFaceRight);
  ASSERT_FALSE(Open());
  ASSERT_TRUE(Click("Choisir l'ISO…"));
  EXPECT_FALSE(Open());
  EXPECT_EQ(shell_fake::Get().iso_dialog_starts.size(), 2u);
}

// The disc page's path field: with a pad, the hint line says how to type.
TEST_F(ChooserTest, ThePathFieldTellsHowToOpenSteamsKeyboard) {
  Drive(kPad);
  ui_.game_mode = true;
  Frame();
  Frame();
  EXPECT_FALSE(harness_.Shows("Steam + X"));
  ASSERT_TRUE(PressUntil("##chemin", ImGuiKey_GamepadDpadDown));
  EXPECT_TRUE(harness_.Shows("Steam + X pour ouvrir le clavier de Steam")) << harness_.AllText();
}

TEST_F(ChooserTest, ANewFolderNameIsCheckedBeforeAnythingIsMade) {
  ui_.game_mode = true;
  Frame();
  OpenChooser(ui_, ChooserTarget::CacheFolder);
  Frame();
  ASSERT_TRUE(Click("Carte ou disque : CARTE"));
  const struct {
    const char* typed;
    const char* says;
  } cases[] = {{"   ", "Donne un nom"}, {"a/b", "ne peut pas contenir"}, {"quoi?", "ne peut pas contenir"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(Click("Nouveau dossier"));
    Frame();
    Type(c.typed);
    harness_.Press(ImGuiKey_Enter, ui_);
    EXPECT_TRUE(harness_.Shows(c.says)) << harness_.AllText();
    EXPECT_EQ(Location(), "/run/media/deck/CARTE");
    ui_.chooser.new_name = {};
  }
  // An existing folder of that name is simply opened.
  ui_.chooser.new_name = {};
  Type("Jeux");
  harness_.Press(ImGuiKey_Enter, ui_);
  EXPECT_EQ(Location(), "/run/media/deck/CARTE/Jeux");
  ASSERT_TRUE(Click("Choisir ce dossier"));
  EXPECT_EQ(ui_.settings.cache_dir, card_ / L"Jeux");
}

// In a small window the rows keep their texts apart: a path too long for
// its room loses its beginning, a name its end, each marked by "…"; the hint
// line stays in sight below the list.
TEST_F(ChooserTest, LongPathsAndNamesAreCutVisiblyAndTheHintStaysInSight) {
  const fs::path folder = dir_.path() / L"un dossier au nom vraiment très long" / L"encore un niveau" / L"Disques";
  const std::string name = "Kelb 2 Vorovi — édition de démonstration au nom bien trop long pour une ligne.iso";
  WriteFile(folder / Utf8ToWide(name), "");
  ui_.iso.image = folder / L"Kelb 2.iso";
  ImGui::GetIO().DisplaySize = ImVec2(640.0f, 480.0f);
  Frame();
  OpenChooser(ui_, ChooserTarget::DiscImage);
  Frame();
  Frame();
  const auto cut_path = [](const UiHarness::TextRun& run) {
    return run.text.starts_with("…") && run.text.ends_with("\\encore un niveau\\Disques");
  };
  EXPECT_TRUE(std::ranges::any_of(harness_.texts(), cut_path)) << harness_.AllText();

  ASSERT_TRUE(Click("Dossier de la dernière image"));
  Frame();
  const UiHarness::TextRun* name_run = nullptr;
  const UiHarness::TextRun* size_run = nullptr;
  for (const UiHarness::TextRun& run : harness_.texts()) {
    if (run.text.starts_with("Kelb 2 Vorovi — édition")) name_run = &run;
    if (run.text == "0 octet") size_run = &run;
  }
  ASSERT_NE(name_run, nullptr) << harness_.AllText();
  ASSERT_NE(size_run, nullptr) << harness_.AllText();
  EXPECT_TRUE(name_run->text.ends_with("…")) << name_run->text;
  EXPECT_LT(name_run->right, size_run->pos.x);

  // Its last line drawn, and inside the window: nothing to scroll to.
  const UiHarness::TextRun* hint_end = nullptr;
  for (const UiHarness::TextRun& run : harness_.texts()) {
    if (run.text.ends_with(" au nom") || run.text == "au nom") hint_end = &run;
  }
  ASSERT_NE(hint_end, nullptr) << harness_.AllText();
  EXPECT_LE(hint_end->pos.y + hint_end->size, 480.0f);
}

TEST(ChooserTexts, SizesAndDatesTheFrenchWay) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } sizes[] = {{0, "0 octet"},
               {1, "1 octet"},
               {17, "17 octets"},
               {1023, "1023 octets"},
               {1024, "1 Ko"},
               {512 * 1024, "512 Ko"},
               {1024 * 1024 - 1, "1,0 Mo"},
               {12'900'000, "12,3 Mo"},
               {7'835'492'352, "7,3 Go"},
               {std::uint64_t{1} << 40, "1,0 To"}};
  for (const auto& c : sizes) EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
  LocalTime time;
  time.year = 2024;
  time.month = 3;
  time.day = 5;
  time.hour = 14;
  time.minute = 7;
  EXPECT_EQ(FormatDate(time), "05/03/2024 14:07");
  EXPECT_EQ(FormatDate({}), "");
}

}  // namespace
