// "Ajouter à Steam" against a Steam of the test's own: its folder and its
// running process named in the registry as the client names them, its
// accounts' shortcut files, and the reference kit's steam.exe, which closes
// the "running client" when asked to.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "support/refkit.h"
#include "support/user_profile_lock.h"
#include "tests/ui/page_fixture.h"
#include "builder/uninstall.h"
#include "platform/resources.h"
#include "platform/shortcuts.h"
#include "platform/steam.h"
#include "ui/actions.h"
#include "ui/steam_entry.h"

namespace fs = std::filesystem;
using page_fixture::PageTest;
using page_fixture::Utf8;

namespace {

// Another program's entry, as Steam writes it: { "shortcuts" { "0" { appname, exe } } }.
std::string OtherEntryFile() {
  std::string file;
  const auto text = [&](const char* key, const char* value) {
    file += '\x01';
    file += key;
    file += '\0';
    file += value;
    file += '\0';
  };
  file += std::string("\0shortcuts\0", 11);
  file += std::string("\0" "0\0", 3);
  text("appname", "Autre jeu");
  text("exe", "\"C:\\Autre\\jeu.exe\"");
  file += "\x08\x08\x08";  // the entry, the list, the file
  return file;
}

class SteamEntryTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    profile_.emplace();
    RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
    ui_.page = Page::Home;
    steam_ = dir_.path() / L"Steam à moi";
    fs::create_directories(steam_ / L"userdata" / L"0");
    fs::create_directories(steam_ / L"userdata" / L"11111" / L"config");
    fs::create_directories(steam_ / L"userdata" / L"22222");
    WriteFile(Shortcuts(L"11111"), OtherEntryFile());
    fs::copy_file(RefkitTool(), steam_ / L"steam.exe");
    // As Steam writes it: lower case, forward slashes.
    const std::wstring path = fs::path(steam_).generic_wstring();
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", REG_SZ, path.c_str(),
                    static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  }
  void TearDown() override {
    if (client_.hProcess) {
      TerminateProcess(client_.hProcess, 0);
      CloseHandle(client_.hProcess);
      CloseHandle(client_.hThread);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Valve");
    SetEnvironmentVariableW(L"REFKIT_STEAM", nullptr);
    profile_.reset();
    PageTest::TearDown();
  }

  fs::path Shortcuts(const wchar_t* account) const {
    return steam_ / L"userdata" / account / L"config" / L"shortcuts.vdf";
  }

  // The client running: a waiting program, its id where Steam keeps its own.
  void StartClient() {
    std::wstring command = L"\"" + (steam_ / L"steam.exe").wstring() + L"\" --refkit-sleep 60000";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &client_));
    const DWORD pid = client_.dwProcessId;
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam\\ActiveProcess", L"pid", REG_DWORD, &pid, sizeof pid);
  }

  static bool HasOurEntry(const std::string& file) {
    return file.find("kelb2-vorovi") != std::string::npos && file.find("--play") != std::string::npos;
  }

  std::optional<UserProfileLock> profile_;
  fs::path steam_;
  PROCESS_INFORMATION client_{};
};

TEST_F(SteamEntryTest, EveryAccountGetsTheEntryBesideWhatItHad) {
  Frame();
  ASSERT_TRUE(Click("Ajouter à Steam"));
  EXPECT_EQ(ui_.status.text, "Kelb 2 Vorovi a été ajouté à Steam (2 comptes).");
  const std::string first = ReadFile(Shortcuts(L"11111"));
  EXPECT_TRUE(HasOurEntry(first));
  EXPECT_NE(first.find("Autre jeu"), std::string::npos);
  EXPECT_EQ(ReadFile(fs::path(Shortcuts(L"11111")).concat(L".avant-kelb2")), OtherEntryFile());
  EXPECT_TRUE(HasOurEntry(ReadFile(Shortcuts(L"22222"))));
  EXPECT_FALSE(fs::exists(steam_ / L"userdata" / L"0" / L"config"));

  // Added again: replaced, not doubled (the cleared line shows it ran).
  ui_.status = {};
  Frame();
  ASSERT_TRUE(Click("Ajouter à Steam"));
  EXPECT_EQ(ui_.status.text, "Kelb 2 Vorovi a été ajouté à Steam (2 comptes).");
  EXPECT_EQ(ReadFile(Shortcuts(L"11111")), first);

  // An uninstall takes it back out, and only it.
  std::string message;
  ASSERT_TRUE(builder::UninstallGame(ui_.layout, message)) << message;
  EXPECT_EQ(message, "Le jeu a été désinstallé.");
  EXPECT_EQ(ReadFile(Shortcuts(L"11111")), OtherEntryFile());
  EXPECT_FALSE(HasOurEntry(ReadFile(Shortcuts(L"22222"))));
}

// The copy beside each list is the list as the launcher found it: adding
// again, after a move of the game or a new launcher, never overwrites it
// with one that already holds the entry.
TEST_F(SteamEntryTest, TheBackupStaysTheListAsItWasBeforeTheFirstAdd) {
  const fs::path backup = fs::path(Shortcuts(L"11111")).concat(L".avant-kelb2");
  const fs::path new_list_backup = fs::path(Shortcuts(L"22222")).concat(L".avant-kelb2");
  Frame();
  for (int add = 1; add <= 2; ++add) {
    SCOPED_TRACE(add);
    ui_.status = {};
    ASSERT_TRUE(Click("Ajouter à Steam"));
    EXPECT_EQ(ui_.status.text, "Kelb 2 Vorovi a été ajouté à Steam (2 comptes).");
    EXPECT_EQ(ReadFile(backup), OtherEntryFile());
    // An account that had no list had nothing to keep.
    EXPECT_FALSE(fs::exists(new_list_backup));
  }
}

// Steam names a non-Steam game's pictures after the entry's id; one the user
// chose for the entry is never replaced nor removed.
TEST_F(SteamEntryTest, TheLibraryGetsThePicturesAndAnUninstallTakesOnlyThose) {
  const std::uint32_t id = SteamShortcutId(LauncherSteamShortcut());
  const fs::path account = steam_ / L"userdata" / L"11111";
  const fs::path chosen = SteamArtworkFile(account, id, kSteamArtwork[2]);
  fs::create_directories(chosen.parent_path());
  WriteFile(chosen, "l'image choisie");

  Frame();
  ASSERT_TRUE(Click("Ajouter à Steam"));
  EXPECT_EQ(ui_.status.text, "Kelb 2 Vorovi a été ajouté à Steam (2 comptes).");
  for (const SteamArtwork& art : kSteamArtwork) {
    const std::string_view ours = ProgramResource(art.resource);
    ASSERT_TRUE(ours.starts_with("\x89PNG")) << Utf8(art.resource);
    EXPECT_EQ(ReadFile(SteamArtworkFile(steam_ / L"userdata" / L"22222", id, art)), ours) << Utf8(art.resource);
  }
  EXPECT_EQ(ReadFile(chosen), "l'image choisie");
  EXPECT_EQ(ReadFile(SteamArtworkFile(account, id, kSteamArtwork[0])), ProgramResource(kSteamArtwork[0].resource));

  std::string message;
  ASSERT_TRUE(builder::UninstallGame(ui_.layout, message)) << message;
  EXPECT_TRUE(fs::is_empty(steam_ / L"userdata" / L"22222" / L"config" / L"grid"));
  EXPECT_EQ(ReadFile(chosen), "l'image choisie");
  EXPECT_FALSE(fs::exists(SteamArtworkFile(account, id, kSteamArtwork[0])));
}

TEST_F(SteamEntryTest, AnUninstallWhileSteamRunsLeavesTheEntryAndSaysSo) {
  Frame();
  ASSERT_TRUE(Click("Ajouter à Steam"));
  StartClient();
  if (HasFatalFailure()) return;
  std::string message;
  ASSERT_TRUE(builder::UninstallGame(ui_.layout, message)) << message;
  EXPECT_EQ(message, "Le jeu a été désinstallé. L'entrée Kelb 2 Vorovi reste dans Steam, qui était ouvert : retire-la "
                     "depuis la bibliothèque de Steam.");
  EXPECT_TRUE(HasOurEntry(ReadFile(Shortcuts(L"11111"))));
}

TEST_F(SteamEntryTest, AnUnreadableFileIsLeftAloneAndNamed) {
  WriteFile(Shortcuts(L"11111"), "pas un fichier de Steam");
  Frame();
  ASSERT_TRUE(Click("Ajouter à Steam"));
  EXPECT_TRUE(ui_.status.text.starts_with("Kelb 2 Vorovi a été ajouté à Steam. " + PathText(Shortcuts(L"11111")) +
                                          " est laissé tel quel : "))
      << ui_.status.text;
  EXPECT_EQ(ui_.status.tone, Tone::Warning);
  EXPECT_EQ(ReadFile(Shortcuts(L"11111")), "pas un fichier de Steam");
  EXPECT_TRUE(HasOurEntry(ReadFile(Shortcuts(L"22222"))));
}

// Steam rewrites its list when it closes: while it runs nothing is written,
// it is closed first on request, then offered to start again.
TEST_F(SteamEntryTest, ARunningSteamIsClosedFirstOnRequest) {
  StartClient();
  if (HasFatalFailure()) return;
  Frame();
  ASSERT_TRUE(Click("Ajouter à Steam"));
  Frame();
  EXPECT_TRUE(harness_.Shows("Steam est ouvert")) << harness_.AllText();
  EXPECT_EQ(ReadFile(Shortcuts(L"11111")), OtherEntryFile());

  ASSERT_TRUE(Click("Annuler"));
  Frame();
  EXPECT_FALSE(harness_.Shows("Steam est ouvert"));
  // The line of an earlier add does not stay above the question.
  Say(ui_, "Kelb 2 Vorovi a été ajouté à Steam (2 comptes).");
  Frame();
  ASSERT_TRUE(harness_.Shows("a été ajouté à Steam"));
  ASSERT_TRUE(Click("Ajouter à Steam"));
  Frame();
  EXPECT_FALSE(harness_.Shows("a été ajouté à Steam")) << harness_.AllText();
  ASSERT_TRUE(Click("Annuler"));
  Frame();
  ASSERT_TRUE(Click("Ajouter à Steam"));
  Frame();
  // By keyboard: the button goes with the question, and the keyboard
  // goes on from the next action.
  ASSERT_TRUE(PressOn("Fermer Steam et ajouter"));
  Frame();
  EXPECT_EQ(harness_.FocusedLabel(), "JOUER");  // nothing after it: the page's first
  for (int i = 0; i < 2000 && ui_.home.steam_closing.valid(); ++i) {
    Sleep(5);
    Frame();
  }
  EXPECT_EQ(ui_.status.text, "Kelb 2 Vorovi a été ajouté à Steam (2 comptes).");
  EXPECT_EQ(WaitForSingleObject(client_.hProcess, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(HasOurEntry(ReadFile(Shortcuts(L"11111"))));
  Frame();
  EXPECT_TRUE(harness_.Shows("Relancer Steam")) << harness_.AllText();
  ASSERT_TRUE(PressOn("Relancer Steam"));
  Frame();
  EXPECT_FALSE(harness_.Shows("Relancer Steam"));
  EXPECT_EQ(harness_.FocusedLabel(), "JOUER");
}

// Steam may take its time to close. Meanwhile the page says so, and nothing
// starts a second closing: its std::async would replace the pending one and
// hold the window until the first ended.
TEST_F(SteamEntryTest, WhileSteamClosesThePageSaysSoAndAddsOnlyOnce) {
  SetEnvironmentVariableW(L"REFKIT_STEAM", L"sleep=4000");  // "steam.exe -shutdown" waits before closing the client
  StartClient();
  if (HasFatalFailure()) return;
  Frame();
  ASSERT_TRUE(Click("Ajouter à Steam"));
  Frame();
  ASSERT_TRUE(Click("Fermer Steam et ajouter"));
  Frame();
  EXPECT_TRUE(harness_.Shows("Fermeture de Steam… Le jeu y sera ajouté dès que Steam sera fermé."))
      << harness_.AllText();
  const UiHarness::Widget* add = harness_.Find("Ajouter à Steam");
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->disabled);

  // Reached all the same (a key held over from before), neither asks again
  // nor waits for the closing under way.
  const auto before = std::chrono::steady_clock::now();
  AddToSteam(ui_);
  CloseSteamThenAdd(ui_);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_FALSE(ui_.home.steam_question);
  Frame();
  EXPECT_FALSE(harness_.Shows("Steam est ouvert")) << harness_.AllText();

  for (int i = 0; i < 4000 && ui_.home.steam_closing.valid(); ++i) {
    Sleep(5);
    Frame();
  }
  EXPECT_EQ(ui_.status.text, "Kelb 2 Vorovi a été ajouté à Steam (2 comptes).");
  EXPECT_TRUE(HasOurEntry(ReadFile(Shortcuts(L"11111"))));
  Frame();
  EXPECT_FALSE(harness_.Shows("Fermeture de Steam")) << harness_.AllText();
  add = harness_.Find("Ajouter à Steam");
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(add->disabled);
}

TEST_F(SteamEntryTest, WithoutSteamItSaysSo) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Valve");
  Frame();
  ASSERT_TRUE(Click("Ajouter à Steam"));
  EXPECT_EQ(ui_.status.text, "Steam n'est pas installé sur ce PC (ou le lanceur ne l'a pas trouvé).");
}

TEST(LauncherSteamShortcut, StartsTheLauncherWithPlayFromItsFolder) {
  const SteamShortcut shortcut = LauncherSteamShortcut();
  EXPECT_EQ(shortcut.app_name, "Kelb 2 Vorovi");
  EXPECT_EQ(shortcut.exe, "\"" + Utf8(LauncherProgram()) + "\"");
  EXPECT_EQ(shortcut.start_dir, "\"" + Utf8(LauncherProgram().parent_path()) + "\"");
  EXPECT_EQ(shortcut.launch_options, "--play");
}

}  // namespace
