#pragma once
// Taking the game away, and nothing of the user's: the files an install put
// in the game folder (as its marker lists them), the configuration the
// launcher wrote beside them and the build folder go; the saves, the cache
// (unless asked) and every file the launcher did not write stay.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/layout.h"

namespace builder {

struct UninstallChoices {
  bool keep_ms_libraries = false;  // the Microsoft libraries, for a later reinstall
  bool remove_cache = false;
};

struct UninstallItem {
  std::filesystem::path path;
  std::uint64_t bytes = 0;
};

// What an uninstall would do, for the page to show before anything goes.
struct UninstallPlan {
  bool installed = false;             // a whole install marker was found
  bool unfinished = false;            // an uninstall began and did not end: it can be finished
  std::vector<UninstallItem> removed; // the game's files as one item, then folders
  std::vector<UninstallItem> kept;    // the saves, the cache, the user's own files beside the game
  std::uint64_t removed_bytes = 0;
  bool cache_removable = false;       // the cache is the launcher's own folder, which it may empty
};

UninstallPlan PlanUninstall(const Layout& layout, const UninstallChoices& choices);

// How an uninstall went. Not `done`, with a French reason and nothing
// removed, when no install is found or the game runs; not `done` either when
// a game file could not be removed (the marker then stays, so that a later
// try finishes the job). Once the game is gone, what could not be taken away
// (a folder, a shortcut, the Steam entry, a cache that is not the launcher's
// own though asked for, a link left under Wine) leaves it not `complete`, and
// `message` says what to do. The game folder itself goes only when nothing is
// left in it.
//
// Before the first file goes, a journal in the game folder says that an
// uninstall is under way and with which choices; it goes last. A start that
// finds it (the launcher was killed, or a file another program held stopped
// it) offers to finish the job, which `Uninstall` then does even once the
// marker is gone. Files are removed by name: a link in the game or build
// folder goes itself (under Wine it stays and is named), never what it leads
// to.
struct UninstallResult {
  bool done = false;
  bool complete = false;
  std::string message;
};
UninstallResult Uninstall(const Layout& layout, const UninstallChoices& choices = {});

// Whether an uninstall began and did not end; `choices` receives the ones it
// was started with.
bool UninstallUnfinished(const Layout& layout, UninstallChoices* choices = nullptr);

// The game is kept after all: an unfinished uninstall that removed nothing
// yet is forgotten. A new install forgets it too.
void ForgetUnfinishedUninstall(const Layout& layout);

// The build folder is the launcher's to remove whole only when the launcher
// made it, or found it empty: a "construction" folder the user already had
// (the game folder being their Documents) keeps everything but what the
// build put there. Called before a build writes into it.
void ClaimBuildFolder(const Layout& layout);

// `Uninstall`'s `done` and message.
bool UninstallGame(const Layout& layout, std::string& message, const UninstallChoices& choices = {});

}  // namespace builder
