#pragma once
// Known folders of a made-up machine, so that a test's layout and settings
// file never touch the real ones. UseTestKnownFolders puts them in place until
// UseRealKnownFolders; an empty path stands for a folder Windows cannot give.

#include <filesystem>
#include <system_error>

#include "config/known_folders.h"

struct TestKnownFolderPaths {
  std::filesystem::path program_files{}, local_app_data{}, roaming{}, saved_games{}, profile{}, downloads{}, documents{},
      desktop{}, programs{};
};

inline TestKnownFolderPaths& TestKnownFolders() {
  static TestKnownFolderPaths paths;
  return paths;
}

inline std::filesystem::path TestKnownFolder(KnownFolderId id, const wchar_t*) {
  const TestKnownFolderPaths& paths = TestKnownFolders();
  switch (id) {
    case KnownFolderId::ProgramFiles: return paths.program_files;
    case KnownFolderId::LocalAppData: return paths.local_app_data;
    case KnownFolderId::RoamingAppData: return paths.roaming;
    case KnownFolderId::SavedGames: return paths.saved_games;
    case KnownFolderId::Profile: return paths.profile;
    case KnownFolderId::Downloads: return paths.downloads;
    case KnownFolderId::Documents: return paths.documents;
    case KnownFolderId::Desktop: return paths.desktop;
    case KnownFolderId::Programs: return paths.programs;
  }
  return {};
}

inline void UseTestKnownFolders(TestKnownFolderPaths paths) {
  TestKnownFolders() = std::move(paths);
  SetKnownFolderLookup(&TestKnownFolder);
}

// All of them below `base`, named as Windows names them, with the roaming one
// (where the settings file goes) made.
inline void UseTestKnownFolders(const std::filesystem::path& base) {
  UseTestKnownFolders({base / L"Program Files", base / L"Local", base / L"Roaming", base / L"Saved Games",
                       base / L"Profile", base / L"Profile" / L"Downloads", base / L"Profile" / L"Documents",
                       base / L"Profile" / L"Desktop", base / L"Roaming" / L"Menu Démarrer" / L"Programmes"});
  std::error_code ec;
  std::filesystem::create_directories(base / L"Roaming", ec);
}

inline void UseRealKnownFolders() { SetKnownFolderLookup(nullptr); }
