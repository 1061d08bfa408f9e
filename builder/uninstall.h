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
  std::vector<UninstallItem> removed; // the game's files as one item, then folders
  std::vector<UninstallItem> kept;    // the saves, the cache, the user's own files beside the game
  std::uint64_t removed_bytes = 0;
};

UninstallPlan PlanUninstall(const Layout& layout, const UninstallChoices& choices);

// False with a French reason, and nothing removed, when no install is found
// or the game runs; false with the reason when a file could not be removed
// (the marker then stays, so that a later try finishes the job). The game
// folder itself goes only when nothing is left in it.
bool UninstallGame(const Layout& layout, std::string& message, const UninstallChoices& choices = {});

}  // namespace builder
