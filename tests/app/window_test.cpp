// The real launcher under a display: it starts next to a kit, opens its
// window on the right first page, draws, and closes cleanly when the user
// closes it. Screenshots of each start page land in "screenshots".

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/layout.h"
#include "config/settings.h"
#include "fakes/minimal_kit.h"
#include "platform/command_line.h"
#include "platform/elevation.h"
#include "screen_capture.h"
#include "support/installed_game.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path TestProgramDir() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return fs::path(buffer).parent_path();
}

struct Launcher {
  PROCESS_INFORMATION process = {};
  ~Launcher() {
    if (!process.hProcess) return;
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }

  bool Start(const fs::path& exe, const std::vector<std::wstring>& args, const fs::path& working_dir) {
    std::vector<std::wstring> words = {exe.native()};
    words.insert(words.end(), args.begin(), args.end());
    std::wstring command = QuoteCommandLine(words);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, working_dir.c_str(),
                          &startup, &process);
  }

  // The exit code, or STILL_ACTIVE when the launcher did not end in time.
  DWORD WaitForExit(std::chrono::milliseconds timeout) {
    WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count()));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }

  // The launcher's main window once it shows (ShowsOnScreen), looked for
  // every `poll`; null when the launcher ended or no window came.
  HWND WaitForWindow(std::chrono::milliseconds timeout, std::chrono::milliseconds poll = 100ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (WaitForSingleObject(process.hProcess, 0) != WAIT_TIMEOUT) return nullptr;
      struct Search {
        DWORD pid;
        HWND found;
      } search{process.dwProcessId, nullptr};
      EnumWindows(
          [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            wchar_t title[64] = {};
            GetWindowTextW(hwnd, title, 64);
            if (pid != s->pid || !ShowsOnScreen(hwnd) || std::wstring(title) != L"Kelb 2 Vorovi") return TRUE;
            s->found = hwnd;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&search));
      if (search.found) return search.found;
      std::this_thread::sleep_for(poll);
    }
    return nullptr;
  }
};

// Pixels close to the accent colour: the title "Kelb 2" has been drawn.
bool ShowsAccent(const Image& image) {
  int count = 0;
  for (size_t i = 0; i + 3 < image.bgra.size(); i += 4) {
    const int b = image.bgra[i], g = image.bgra[i + 1], r = image.bgra[i + 2];
    if (std::abs(r - 240) < 12 && std::abs(g - 115) < 12 && std::abs(b - 31) < 12) ++count;
  }
  return count > 50;
}

void InstallTheDemoGame(const fs::path& game_dir, const fs::path& iso, const fs::path& settings_file);

// A launcher copied into a fresh folder beside a whole kit, started from
// another folder; the user's settings file is set aside for the test.
class LauncherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    fs::create_directories(root_);
    fs::create_directories(working_dir_);
    fs::copy_file(TestProgramDir() / L"launcher" / L"Kelb2Recomp.exe", exe_);
    WriteMinimalKit(root_);
    settings_file_ = SettingsFilePath(root_);
    saved_settings_ = fs::exists(settings_file_);
    if (saved_settings_) fs::rename(settings_file_, saved_copy_);
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove(settings_file_, ec);
    fs::remove_all(game_dir_.parent_path(), ec);
    if (saved_settings_) fs::rename(saved_copy_, settings_file_, ec);
    CoUninitialize();
  }

  // The launcher started on the ready page of the installed demo game, its
  // window shown and settled; null when it did not show.
  HWND StartOnTheReadyPage(Launcher& launcher) {
    InstallTheDemoGame(game_dir_, dir_.path() / L"Kelb 2.iso", settings_file_);
    if (!launcher.Start(exe_, {}, working_dir_)) return nullptr;
    HWND hwnd = launcher.WaitForWindow(60s);
    std::this_thread::sleep_for(500ms);
    return hwnd;
  }

  // Closes the window as its close button does and waits for the launcher.
  DWORD CloseLikeUser(Launcher& launcher, HWND hwnd) {
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    return launcher.WaitForExit(30s);
  }

  TempDir dir_;
  fs::path root_ = dir_.path() / L"Lanceur";
  fs::path working_dir_ = dir_.path() / L"ailleurs";
  fs::path exe_ = root_ / L"Kelb2Recomp.exe";
  fs::path settings_file_;
  fs::path saved_copy_ = dir_.path() / L"Kelb2Recomp.cfg.avant";
  bool saved_settings_ = false;
  // Paths the ready page shows: fixed, so that its screenshot does not change
  // from one run to the next. The disc image itself need not exist.
  fs::path game_dir_ = fs::temp_directory_path() / L"Kelb2 capture" / L"Jeu";
  fs::path iso_ = L"C:\\Jeux\\Kelb 2.iso";
};

// A folder for the preparation mode to make: at the drive's root, since it
// makes folders there or in Program Files but never in a profile (where the
// temporary folder lies). Removed afterwards.
struct FolderAtRoot {
  fs::path path;
  explicit FolderAtRoot(const wchar_t* name)
      : path(fs::path(L"C:\\") / (L"kelb2-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name)) {}
  ~FolderAtRoot() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// One launcher per session: a second start brings the running one back and
// ends; the preparation mode, which a running launcher starts itself, is not
// counted; once the first has gone, a start opens a window again.
TEST_F(LauncherWindow, SecondStartShowsTheRunningLauncherAndEnds) {
  Launcher first;
  ASSERT_TRUE(first.Start(exe_, {}, working_dir_));
  HWND hwnd = first.WaitForWindow(60s);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_MINIMIZE);

  Launcher second;
  ASSERT_TRUE(second.Start(exe_, {}, working_dir_));
  EXPECT_EQ(second.WaitForExit(30s), 0u);
  EXPECT_FALSE(IsIconic(hwnd)) << "the running launcher was left minimised";

  const FolderAtRoot prepared(L"Dossier préparé");
  const fs::path& folder = prepared.path;
  Launcher prepare;
  ASSERT_TRUE(prepare.Start(exe_, {L"--prepare-dir", folder.native()}, working_dir_));
  EXPECT_EQ(prepare.WaitForExit(30s), 0u);
  EXPECT_TRUE(fs::is_directory(folder));

  EXPECT_EQ(CloseLikeUser(first, hwnd), 0u);
  Launcher after;
  ASSERT_TRUE(after.Start(exe_, {}, working_dir_));
  HWND again = after.WaitForWindow(60s);
  ASSERT_NE(again, nullptr) << "the claim outlived the first launcher";
  EXPECT_EQ(CloseLikeUser(after, again), 0u);
}

struct StartCase {
  const char* name;           // also the screenshot's name
  bool settings_file;         // a previous run saved its settings
  bool game_installed;        // with a disc image recorded
  bool kit_whole;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartPage : public LauncherWindow, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartPage, OpensDrawsAndClosesCleanly) {
  const StartCase& c = GetParam();
  if (c.settings_file) {
    Settings s;
    s.game_dir = game_dir_;
    if (c.game_installed) {
      s.iso = iso_;
      WriteInstalledGame(s.game_dir);
    }
    SaveSettings(s, settings_file_);
  }
  if (!c.kit_whole) fs::remove(MakeLayout(root_, Settings{}).ninja / L"ninja.exe");

  Launcher launcher;
  ASSERT_TRUE(launcher.Start(exe_, {}, working_dir_));
  HWND hwnd = launcher.WaitForWindow(60s, 1ms);
  ASSERT_NE(hwnd, nullptr) << "no window titled \"Kelb 2 Vorovi\"";

  // Read as often as can be from its showing, the window is never of one
  // colour: it shows with its first frame in it.
  int readings = 0;
  int one_colour = 0;
  for (const auto end = std::chrono::steady_clock::now() + 1500ms; std::chrono::steady_clock::now() < end;
       ++readings) {
    const Image first = CaptureClientArea(hwnd);
    if (!first.bgra.empty() && OneColour(first)) ++one_colour;
  }
  EXPECT_EQ(one_colour, 0) << "of " << readings << " readings from the showing";

  Image image;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  do {
    std::this_thread::sleep_for(200ms);
    image = CaptureClientArea(hwnd);
  } while (!ShowsAccent(image) && std::chrono::steady_clock::now() < deadline);
  // A few more frames, so that the picture is the settled page.
  std::this_thread::sleep_for(300ms);
  image = CaptureClientArea(hwnd);
  EXPECT_TRUE(ShowsAccent(image)) << "the title never appeared";
  fs::create_directories(L"screenshots");
  EXPECT_TRUE(SavePng(image, fs::path(L"screenshots") / (std::string(c.name) + ".png")));

  EXPECT_EQ(CloseLikeUser(launcher, hwnd), 0u);
  EXPECT_FALSE(fs::exists(root_ / L"imgui.ini"));
  EXPECT_FALSE(fs::exists(working_dir_ / L"imgui.ini"));
}

INSTANTIATE_TEST_SUITE_P(Launcher, StartPage,
                         ::testing::Values(StartCase{"dossiers", false, false, true},
                                           StartCase{"iso", true, false, true},
                                           StartCase{"accueil", true, true, true},
                                           StartCase{"incomplet", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first visible top-level window titled `title`, waited for.
HWND WaitForTitle(const wchar_t* title, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    HWND found = FindWindowW(nullptr, title);
    if (found && IsWindowVisible(found)) return found;
    std::this_thread::sleep_for(100ms);
  }
  return nullptr;
}

// The reference kit's game installed, as a build leaves it: a window that
// stays until it is closed.
void InstallTheDemoGame(const fs::path& game_dir, const fs::path& iso, const fs::path& settings_file) {
  Settings s;
  s.game_dir = game_dir;
  s.iso = iso;
  WriteFile(s.iso, "disque");
  std::ifstream demo(TestProgramDir() / KELB2_DEMO_GAME_FROM_TESTS, std::ios::binary);
  WriteInstalledGame(s.game_dir, std::string(std::istreambuf_iterator<char>(demo), {}));
  SaveSettings(s, settings_file);
}

// Keys reach the page as the window procedure gets them, window in front or not.
void PressReturn(HWND hwnd) {
  PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 1);
  std::this_thread::sleep_for(300ms);
  PostMessageW(hwnd, WM_KEYUP, VK_RETURN, 0xC0000001);
}

// "JOUER" (the ready page's focused button): the launcher hides while the
// game runs, on a handheld's one-window-at-a-time screen as on a desktop, and
// comes back drawn once the game has closed.
TEST_F(LauncherWindow, StepsAsideWhileTheGameRuns) {
  Launcher launcher;
  HWND hwnd = StartOnTheReadyPage(launcher);
  ASSERT_NE(hwnd, nullptr);
  PressReturn(hwnd);
  HWND game = WaitForTitle(L"Kelb 2 (kit de référence)", 30s);
  ASSERT_NE(game, nullptr) << "the game did not start";
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(IsWindowVisible(hwnd)) << "the launcher stayed in view over the game";

  PostMessageW(game, WM_CLOSE, 0, 0);
  HWND back = launcher.WaitForWindow(30s, 1ms);
  ASSERT_EQ(back, hwnd) << "the launcher did not come back";
  int one_colour = 0;
  for (int reading = 0; reading < 50; ++reading) {
    const Image image = CaptureClientArea(hwnd);
    if (!image.bgra.empty() && OneColour(image)) ++one_colour;
  }
  EXPECT_EQ(one_colour, 0) << "the launcher came back before it was drawn";
  EXPECT_EQ(CloseLikeUser(launcher, hwnd), 0u);
}

// The key that pressed "JOUER" goes up in the game's window. Back, the
// launcher has the keyboard and takes the very next press: Return on "JOUER"
// again, typed as a person does (to whatever window has the keyboard).
TEST_F(LauncherWindow, TakesTheNextKeyOnceBack) {
  Launcher launcher;
  HWND hwnd = StartOnTheReadyPage(launcher);
  ASSERT_NE(hwnd, nullptr);
  PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 1);
  HWND game = WaitForTitle(L"Kelb 2 (kit de référence)", 30s);
  ASSERT_NE(game, nullptr) << "the game did not start";
  PostMessageW(game, WM_KEYUP, VK_RETURN, 0xC0000001);
  std::this_thread::sleep_for(300ms);
  PostMessageW(game, WM_CLOSE, 0, 0);
  ASSERT_EQ(launcher.WaitForWindow(30s, 1ms), hwnd) << "the launcher did not come back";
  for (int i = 0; i < 50 && GetForegroundWindow() != hwnd; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(GetForegroundWindow(), hwnd) << "back without the keyboard";
  std::this_thread::sleep_for(500ms);

  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &keys[0], sizeof(INPUT));
  std::this_thread::sleep_for(300ms);
  SendInput(1, &keys[1], sizeof(INPUT));
  game = WaitForTitle(L"Kelb 2 (kit de référence)", 30s);
  ASSERT_NE(game, nullptr) << "the first Return after the game was lost";
  PostMessageW(game, WM_CLOSE, 0, 0);
  ASSERT_EQ(launcher.WaitForWindow(30s), hwnd);
  EXPECT_EQ(CloseLikeUser(launcher, hwnd), 0u);
}

// "--play", as Steam and the shortcuts start it: no window, and the
// launcher lasts as long as the game, since Steam counts the game as running
// for as long as the process it started. Meanwhile a launcher opened by hand
// still shows itself.
TEST_F(LauncherWindow, PlayLastsAsLongAsTheGame) {
  InstallTheDemoGame(game_dir_, dir_.path() / L"Kelb 2.iso", settings_file_);

  Launcher play;
  ASSERT_TRUE(play.Start(exe_, {L"--play"}, working_dir_));
  HWND game = WaitForTitle(L"Kelb 2 (kit de référence)", 30s);
  ASSERT_NE(game, nullptr) << "the game did not start";
  EXPECT_EQ(play.WaitForExit(1s), static_cast<DWORD>(STILL_ACTIVE)) << "--play ended with the game still open";

  Launcher by_hand;
  ASSERT_TRUE(by_hand.Start(exe_, {}, working_dir_));
  HWND hwnd = by_hand.WaitForWindow(60s);
  EXPECT_NE(hwnd, nullptr) << "the waiting --play kept the launcher from opening";
  if (hwnd) {
    EXPECT_EQ(CloseLikeUser(by_hand, hwnd), 0u);
  }

  PostMessageW(game, WM_CLOSE, 0, 0);
  EXPECT_EQ(play.WaitForExit(30s), 0u);
}

// A shortcut or Steam starting the game while the launcher is open on the
// ready page: the open launcher plays, the second start leaves at once.
TEST_F(LauncherWindow, PlayWhileTheLauncherIsOpenStartsTheGameThere) {
  InstallTheDemoGame(game_dir_, dir_.path() / L"Kelb 2.iso", settings_file_);
  Launcher open;
  ASSERT_TRUE(open.Start(exe_, {}, working_dir_));
  HWND hwnd = open.WaitForWindow(60s);
  ASSERT_NE(hwnd, nullptr);

  Launcher play;
  ASSERT_TRUE(play.Start(exe_, {L"--play"}, working_dir_));
  EXPECT_EQ(play.WaitForExit(30s), 0u);
  HWND game = WaitForTitle(L"Kelb 2 (kit de référence)", 30s);
  ASSERT_NE(game, nullptr) << "the open launcher did not start the game";

  // Asked again while the game runs: answered by the running game, not by
  // a second one once the player has closed the first.
  Launcher again;
  ASSERT_TRUE(again.Start(exe_, {L"--play"}, working_dir_));
  EXPECT_EQ(again.WaitForExit(30s), 0u);
  PostMessageW(game, WM_CLOSE, 0, 0);
  hwnd = open.WaitForWindow(30s);
  ASSERT_NE(hwnd, nullptr);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(WaitForTitle(L"Kelb 2 (kit de référence)", 1s), nullptr) << "the game started again after it was closed";
  EXPECT_EQ(CloseLikeUser(open, hwnd), 0u);
}

// A test build writes where its start-up went, for bench/startup.sh: phases
// in the order they ran, in milliseconds from the process's creation, the
// last one ending when the window shows with its first frame.
TEST_F(LauncherWindow, WritesItsStartupTraceOnceShown) {
  const fs::path trace = dir_.path() / L"démarrage.txt";
  SetEnvironmentVariableW(L"KELB2_TEST_STARTUP_TRACE", trace.c_str());
  Launcher launcher;
  const bool started = launcher.Start(exe_, {}, working_dir_);
  SetEnvironmentVariableW(L"KELB2_TEST_STARTUP_TRACE", nullptr);
  ASSERT_TRUE(started);
  HWND hwnd = launcher.WaitForWindow(60s);
  ASSERT_NE(hwnd, nullptr);

  std::vector<std::pair<double, std::string>> marks;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (marks.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    std::ifstream in(trace);
    double ms = 0.0;
    std::string phase;
    while (in >> ms && std::getline(in >> std::ws, phase)) marks.emplace_back(ms, phase);
  }
  EXPECT_EQ(CloseLikeUser(launcher, hwnd), 0u);
  ASSERT_FALSE(marks.empty()) << "no trace written";
  EXPECT_EQ(marks.front().second, "process");
  EXPECT_EQ(marks.back().second, "shown");
  EXPECT_GT(marks.front().first, 0.0);
  EXPECT_LT(marks.back().first, 60000.0);
  for (size_t i = 1; i < marks.size(); ++i) {
    EXPECT_GE(marks[i].first, marks[i - 1].first) << marks[i].second << " ends before " << marks[i - 1].second;
  }
}

struct ModeCase {
  const char* name;
  std::vector<std::wstring> args;  // "{folder}" stands for a folder to prepare
  bool prepare_mode;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public LauncherWindow, public ::testing::WithParamInterface<ModeCase> {};

// Only the exact token followed by a folder selects the preparation mode,
// which prepares the folder and opens no window; anything else starts the
// launcher.
TEST_P(CommandLine, SelectsTheMode) {
  const ModeCase& c = GetParam();
  const FolderAtRoot prepared(L"Préparé");
  const fs::path& folder = prepared.path;
  std::vector<std::wstring> args = c.args;
  for (auto& arg : args) {
    if (arg == L"{folder}") arg = folder.native();
  }
  Launcher launcher;
  ASSERT_TRUE(launcher.Start(exe_, args, working_dir_));
  if (c.prepare_mode) {
    EXPECT_EQ(launcher.WaitForExit(30s), 0u);
    EXPECT_TRUE(fs::is_directory(folder));
  } else {
    HWND hwnd = launcher.WaitForWindow(60s);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(CloseLikeUser(launcher, hwnd), 0u);
    EXPECT_FALSE(fs::exists(folder));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, CommandLine,
    ::testing::Values(ModeCase{"Folder", {L"--prepare-dir", L"{folder}"}, true},
                      ModeCase{"ExtraArguments", {L"--prepare-dir", L"{folder}", L"--autre"}, true},
                      ModeCase{"NoFolder", {L"--prepare-dir"}, false},
                      ModeCase{"OtherCase", {L"--Prepare-Dir", L"{folder}"}, false},
                      ModeCase{"Suffix", {L"--prepare-dir=C:\\Kelb2PC", L"{folder}"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The preparation mode as the elevated copy runs it: a folder is made and
// granted, anything that is not one, or a place the system needs, is refused
// with nothing created. (Wine keeps no rights set on a file, so the grant
// itself is observed in the platform tests, not here.)
struct PrepareCase {
  const char* name;
  const wchar_t* target;  // relative to the test folder, or absolute
  bool existing_file;
  DWORD exit_code;
  bool folder_after;
  bool made_at_root = false;  // new folders are made at a drive's root or in Program Files, never in a profile
};
void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.name; }

class PrepareMode : public LauncherWindow, public ::testing::WithParamInterface<PrepareCase> {};

TEST_P(PrepareMode, ExitCodeAndFolder) {
  const PrepareCase& c = GetParam();
  // "\\server\share" is not absolute to the library, yet must reach the launcher as written.
  const fs::path target = fs::path(c.target).has_root_directory() ? fs::path(c.target) : dir_.path() / c.target;
  if (c.existing_file) WriteFile(target, "x");
  Launcher launcher;
  ASSERT_TRUE(launcher.Start(exe_, {L"--prepare-dir", target.native()}, working_dir_));
  EXPECT_EQ(launcher.WaitForExit(30s), c.exit_code);
  EXPECT_EQ(fs::is_directory(target), c.folder_after);
  if (c.made_at_root) {
    std::error_code ec;
    fs::remove_all(target.root_path() / *target.relative_path().begin(), ec);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, PrepareMode,
    ::testing::Values(PrepareCase{"NewFolderWithSpacesAndTrailingBackslash", L"C:\\Kelb2 test préparé\\Mon jeu\\", false, 0,
                                  true, true},
                      PrepareCase{"ExistingFile", L"fichier.txt", true, kPrepareNotAFolder, false},
                      PrepareCase{"DriveRoot", L"C:\\", false, kPrepareNotAFolder, true},
                      PrepareCase{"NetworkSpelling", L"\\\\localhost\\C$\\Kelb2 Préparé", false,
                                  kPrepareNotAFolder, false},
                      PrepareCase{"InsideWindows", L"C:\\windows\\Kelb2 Préparé", false, kPrepareNotAFolder,
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
