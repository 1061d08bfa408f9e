#pragma once
// The launcher's interface state, owned by the entry point and handed to every
// page each frame, and the frame's drawing.

#include <windows.h>

#include <array>
#include <atomic>
#include <memory>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "builder/uninstall.h"
#include "builder/verify_install.h"
#include "config/layout.h"
#include "config/settings.h"
#include "disc/iso_check.h"
#include "platform/process.h"
#include "ui/chooser.h"
#include "kelb2_version.h"

struct ImFont;

// The launcher's version: CMake's project version, as the version resource
// (app/app.rc) gives it too.
inline constexpr const char* kLauncherVersion = KELB2_VERSION;

namespace builder {
class Builder;
}

enum class Page : std::int32_t {
  Home = 0,
  Folders = 1,
  Iso = 2,
  Dlss = 3,
  Microsoft = 4,
  Build = 5,
  Uninstall = 6,
  Verify = 7,
};

// "Vérifier l'installation" under way: the checking thread's progress, the
// page's stop, and the report to come. Dropping it waits for the thread,
// which `cancel` ends at its next read.
struct VerifyJob {
  std::shared_ptr<builder::VerifyProgress> progress;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::future<builder::VerifyReport> result;
  double started_at = 0.0;  // the interface's clock
};

// How a status line reads: a plain note, or something the user must act on.
enum class Tone : std::int32_t { Note, Warning, Error };

// A message that belongs to a page: what an action led to ("Bonne course !",
// "Rapport copié…", a folder that could not be prepared), or what a start
// found. It shows on that page only, and goes when another page opens.
struct PageMessage {
  std::string text;
  Tone tone = Tone::Note;
  Page page = Page::Home;
};

// Free space and the write test change under the user's feet (a download, a
// permission granted): the folders page asks again this often while it shows.
inline constexpr double kFolderRefreshSeconds = 3.0;

// What the folders page shows of a folder: asked when the folder changes and
// again every kFolderRefreshSeconds, never on every frame.
struct FolderFacts {
  std::filesystem::path folder;       // the folder they describe; empty: never asked
  double asked_at = 0.0;              // the interface's clock at the last question
  std::uint64_t free_bytes = 0;
  bool exists = false;
  bool writable = false;
  std::vector<std::string> warnings;  // asked only when the folder changes
};

// What the ready page and a finished build page show of the installed game
// and of the kit: asked when a page opens and when a run ends, never on
// every frame (GameInstalled alone reads the install marker and examines
// every file it lists).
struct GameFacts {
  bool installed = false;       // GameInstalled
  bool kit_has_dlss = false;    // DlssOffered
  bool dlss_installed = false;  // DlssInstalled
};

// Each page's own state, kept while the launcher runs.
struct DiscPage {
  std::filesystem::path image;
  std::array<char, 2048> field{};             // the path field, UTF-8
  std::future<disc::IsoCheck> checking;       // dropping a running check waits for it
  std::optional<disc::IsoCheck> check;
  std::uint64_t image_size = 0;               // bytes of the checked image, read when its check is collected
  bool accept_untested = false;
};

struct FoldersPage {
  std::array<FolderFacts, 2> facts;           // the game folder's, then the cache's
  std::array<std::filesystem::path, 2> defaults;  // the same order; asked of Windows once
  std::size_t build_path_reach = 0;           // measured once from the kit's project; 0: not yet
  bool from_home = false;                     // the page has a way back to the ready page
  Settings settings_before;                   // what "Retour" there puts back
};

struct BuildPage {
  bool dlss_only = false;                     // DLSS is being added to or removed from an installed game
  bool dlss_only_adds = false;                // ... added, as the last such run was asked
  double remaining_shown = -1.0;              // the time estimate, seconds; negative: none
  double remaining_at = 0.0;                  // the interface's clock when it was last changed
  bool results_taken = false;                 // the finished run's settings have been read back
  bool stop_question = false;                 // "Arrêter la construction ?" is asked
  bool close_after_stop = false;              // ... because the window is being closed
};

struct HomePage {
  bool shortcuts_offered = false;             // under Wine, "Créer les raccourcis…" was pressed
  bool steam_question = false;                // Steam runs: "Fermer Steam et ajouter" is asked
  std::future<bool> steam_closing;            // Steam asked to close, true once it has
  bool steam_restart_offered = false;         // "Relancer Steam", after Steam was closed for the entry
};

struct UninstallPage {
  builder::UninstallChoices choices;          // the page's boxes
  std::optional<builder::UninstallPlan> plan; // asked when the page opens and when a box changes
  std::future<builder::UninstallResult> running;  // the uninstall under way: gigabytes of files go
  bool close_after = false;                   // the window was closed meanwhile
};

struct VerifyPage {
  std::optional<VerifyJob> job;
  std::optional<builder::VerifyReport> report;  // the last check's, once it ended
};

struct Ui {
  HWND hwnd = nullptr;                 // owner of the shell dialogs and of the elevation prompt
  std::filesystem::path root;          // the launcher's folder, first argument of every MakeLayout
  Layout layout;                       // replaced whole after a settings change, never patched
  builder::Builder* builder = nullptr; // not owned; lives as long as Ui
  Settings settings;
  Page page = Page::Iso;
  ImFont* bold_font = nullptr;         // null means the current font
  float font_size = 17.0f;             // before the DPI scale, which the style applies
  DiscPage iso;
  FoldersPage folders;
  BuildPage build;
  HomePage home;
  UninstallPage uninstall;
  VerifyPage verify;
  bool ms_consent = false;
  bool nvidia_consent = false;
  std::string kit_missing;             // first missing kit file; non-empty means the kit is incomplete
  bool kit_absent = false;             // ... because there is no kit folder at all
  PageMessage status;                  // see Say
  PageMessage notice;                  // what a start found in the game folder, on the page it opened
  GameFacts game_facts;                // see AskGameFacts

  // Keyboard focus: the page it was last given to, and whether the page being
  // drawn has still to take it.
  Page focused_page = static_cast<Page>(-1);
  bool focus_pending = false;
  unsigned int focus_target = 0;       // the primary button that claimed it, an ImGuiID
  std::string kit_version;             // read when first drawn and after each build, never per frame
  bool close_now = false;              // the frame loop may destroy the window
  std::wstring opened_target;          // the last file or address handed to the shell
  bool open_failed = false;            // ... and the shell said it could not open it
  bool under_wine = false;                               // asked once at start
  FollowedProcess game;                                  // the game "JOUER" started, while it runs
  bool game_mode = false;                                // a handheld's Game Mode (InGameMode), asked once at start
  bool pad_last_used = false;                            // see NoteInputDevice
  Chooser chooser;                                       // the built-in chooser, shown in place of the page while open
  bool about_open = false;                               // "À propos" is shown (ui/about.h)
};

// The page a start of the launcher opens on: the uninstall page when an
// uninstall did not end, the ready page once a disc image is recorded and the
// game is installed, the folders page on a first run (no settings file yet),
// else the disc page.
Page FirstPage(const Settings& settings, const Layout& layout);

// The whole window's content for one frame, between the library's NewFrame
// and Render.
void DrawUi(Ui& ui);
