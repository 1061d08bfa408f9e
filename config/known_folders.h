#pragma once
// Where Windows keeps the user's folders, and where the launcher itself is.

#include <filesystem>

enum class KnownFolderId {
  ProgramFiles,
  LocalAppData,
  RoamingAppData,
  SavedGames,
  Profile,
  Downloads,
  Documents,
  Desktop,
  Programs,  // the Start menu's
};

// The known folder, else the environment variable's value (none when
// `env_var` is empty), else an empty path.
std::filesystem::path KnownFolder(KnownFolderId id, const wchar_t* env_var);

// What the default folders and the settings file are derived from: KnownFolder,
// unless a test has put a stand-in in its place to reach the fallbacks
// (nullptr puts the real one back).
using KnownFolderLookup = std::filesystem::path (*)(KnownFolderId id, const wchar_t* env_var);
void SetKnownFolderLookup(KnownFolderLookup lookup);
std::filesystem::path FindKnownFolder(KnownFolderId id, const wchar_t* env_var);

// The folder of the running executable.
std::filesystem::path LauncherDir();
