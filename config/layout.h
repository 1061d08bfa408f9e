#pragma once
// Every path the launcher reads or writes, derived from its own folder and
// the settings; Windows known folders; UTF-8 <-> UTF-16.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "config/settings.h"

struct Layout {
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
  std::filesystem::path objets;         // compiler objects
  std::filesystem::path dlss_dir;       // DLSS download folder
  std::filesystem::path cache;
  std::filesystem::path user;           // saves
  std::filesystem::path settings_file;
  std::filesystem::path builder_log;
};

enum class KnownFolderId { ProgramFiles, LocalAppData, RoamingAppData, SavedGames, Profile };

// The known folder, else the environment variable's value (none when
// `env_var` is empty), else an empty path.
std::filesystem::path KnownFolder(KnownFolderId id, const wchar_t* env_var);

// What the default folders and the settings file are derived from: KnownFolder,
// unless a test has put a stand-in in its place to reach the fallbacks
// (nullptr puts the real one back).
using KnownFolderLookup = std::filesystem::path (*)(KnownFolderId id, const wchar_t* env_var);
void SetKnownFolderLookup(KnownFolderLookup lookup);
std::filesystem::path FindKnownFolder(KnownFolderId id, const wchar_t* env_var);

std::filesystem::path LauncherDir();
std::filesystem::path DefaultGameDir(const std::filesystem::path& root);
std::filesystem::path DefaultCacheDir(const std::filesystem::path& root);
std::filesystem::path DefaultUserDir(const std::filesystem::path& base);

Layout MakeLayout(const std::filesystem::path& root, const Settings& settings);

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// A path as log lines and messages show it: "/" separators, UTF-8.
std::string PathText(const std::filesystem::path& path);

// A Windows error code as the system words it, in UTF-8, without the final
// line break.
std::string SystemMessage(unsigned long code);

// A filesystem error in words for the user (French where we know the case).
std::string ErrorText(const std::error_code& ec);
