#include "config/layout.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

fs::path SettingsFilePath(const fs::path& root, const Game& game) {
  const fs::path legacy = root / game.settings_file;
  const fs::path roaming = FindKnownFolder(KnownFolderId::RoamingAppData, L"APPDATA");
  if (roaming.empty()) return legacy;

  const fs::path folder = roaming / game.user_folder;
  const fs::path target = folder / game.settings_file;
  std::error_code ec;
  if (!Exists(target) && Exists(legacy)) {
    fs::create_directories(folder, ec);
    fs::copy_file(legacy, target, fs::copy_options::none, ec);
  }
  if (!Exists(folder)) fs::create_directories(folder, ec);
  return IsDirectory(folder) ? target : legacy;
}

fs::path DefaultGameDir(const fs::path& root, const Game& game) {
  const fs::path base = FindKnownFolder(KnownFolderId::ProgramFiles, L"ProgramFiles");
  return base.empty() ? root / L"game" : base / game.install_folder;
}

fs::path DefaultCacheDir(const fs::path& root, const Game& game) {
  const fs::path base = FindKnownFolder(KnownFolderId::LocalAppData, L"LOCALAPPDATA");
  return base.empty() ? root / L"cache" : base / game.install_folder;
}

fs::path DefaultUserDir(const fs::path& base, const Game& game) {
  fs::path saved_games = FindKnownFolder(KnownFolderId::SavedGames, L"");
  if (saved_games.empty()) {
    const fs::path profile = FindKnownFolder(KnownFolderId::Profile, L"USERPROFILE");
    if (!profile.empty()) saved_games = profile / L"Saved Games";
  }
  return saved_games.empty() ? base / L"user" : saved_games / game.user_folder;
}

Layout MakeLayout(const fs::path& root, const Settings& settings, const Game& game) {
  Layout l;
  l.facts = &game;
  l.root = root;
  l.kit = l.root / L"kit";
  l.kit_project = l.kit / L"project";
  l.sdk = l.kit / L"sdk";
  l.llvm = l.kit / L"tools" / L"llvm";
  l.cmake = l.kit / L"tools" / L"cmake";
  l.ninja = l.kit / L"tools" / L"ninja";
  l.xwin = l.kit / L"tools" / L"xwin";
  l.redist = l.kit / L"redist";
  l.game = settings.game_dir.empty() ? DefaultGameDir(root, game) : settings.game_dir;
  l.construction = l.game / L"construction";
  l.msvc = l.construction / L"msvc";
  l.build_project = l.construction / L"project";
  l.objects = l.construction / L"objets";
  l.dlss_dir = l.construction / L"dlss";
  l.cache = settings.cache_dir.empty() ? DefaultCacheDir(root, game) : settings.cache_dir;
  l.user = DefaultUserDir(l.game, game);
  l.settings_file = SettingsFilePath(root, game);
  l.builder_log = l.construction / L"builder.log";
  return l;
}

fs::path GameExecutable(const Layout& layout) { return layout.game / layout.facts->executable; }

fs::path GameConfigFile(const Layout& layout) { return layout.game / layout.facts->config_file; }

bool InsideFolder(const fs::path& path, const fs::path& folder) {
  const fs::path inner = path.lexically_normal();
  auto at = inner.begin();
  for (const fs::path& part : folder.lexically_normal()) {
    if (part.empty()) continue;  // the trailing separator of "C:\\OneDrive\\"
    if (at == inner.end() || UpperForCompare(at->wstring()) != UpperForCompare(part.wstring())) return false;
    ++at;
  }
  return true;
}
