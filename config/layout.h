#pragma once
// Every path the launcher reads or writes, derived from its own folder, the
// settings and the Windows known folders.

#include <filesystem>

#include "config/game.h"
#include "config/known_folders.h"
#include "config/settings.h"
#include "config/text.h"

struct Layout {
  const Game* facts = &kKelb2;     // the game these folders are for
  std::filesystem::path root;           // the launcher's folder
  std::filesystem::path kit;
  std::filesystem::path kit_project;    // project sources shipped with the kit
  std::filesystem::path sdk;            // recompiler SDK
  std::filesystem::path llvm;
  std::filesystem::path cmake;
  std::filesystem::path ninja;
  std::filesystem::path xwin;
  std::filesystem::path redist;
  std::filesystem::path game;
  std::filesystem::path construction;   // everything the build makes
  std::filesystem::path msvc;           // downloaded Microsoft libraries
  std::filesystem::path build_project;  // the project copy that is built
  std::filesystem::path objects;        // compiler objects
  std::filesystem::path dlss_dir;       // DLSS download folder
  std::filesystem::path cache;
  std::filesystem::path user;           // saves
  std::filesystem::path settings_file;
  std::filesystem::path builder_log;
};

// Where the settings file lives for a launcher in `root`; creates its folder
// and, once, copies a legacy file kept next to the launcher.
std::filesystem::path SettingsFilePath(const std::filesystem::path& root, const Game& game = kKelb2);

std::filesystem::path DefaultGameDir(const std::filesystem::path& root, const Game& game = kKelb2);
std::filesystem::path DefaultCacheDir(const std::filesystem::path& root, const Game& game = kKelb2);
std::filesystem::path DefaultUserDir(const std::filesystem::path& base, const Game& game = kKelb2);

Layout MakeLayout(const std::filesystem::path& root, const Settings& settings, const Game& game = kKelb2);

// The game's executable and its configuration file in the game folder.
std::filesystem::path GameExecutable(const Layout& layout);
std::filesystem::path GameConfigFile(const Layout& layout);

// Whether `path` is `folder` or lies inside it, compared as Windows would
// (letter case ignored, a trailing separator of `folder` too).
bool InsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);
