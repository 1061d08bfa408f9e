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

fs::path SettingsFilePath(const fs::path& root) {
  const fs::path legacy = root / L"Kelb2Recomp.cfg";
  const fs::path roaming = FindKnownFolder(KnownFolderId::RoamingAppData, L"APPDATA");
  if (roaming.empty()) return legacy;

  const fs::path folder = roaming / L"Kelb2 Vorovi";
  const fs::path target = folder / L"Kelb2Recomp.cfg";
  std::error_code ec;
  if (!Exists(target) && Exists(legacy)) {
    fs::create_directories(folder, ec);
    fs::copy_file(legacy, target, fs::copy_options::none, ec);
  }
  if (!Exists(folder)) fs::create_directories(folder, ec);
  return IsDirectory(folder) ? target : legacy;
}

fs::path DefaultGameDir(const fs::path& root) {
  const fs::path base = FindKnownFolder(KnownFolderId::ProgramFiles, L"ProgramFiles");
  return base.empty() ? root / L"game" : base / L"Kelb2PC";
}

fs::path DefaultCacheDir(const fs::path& root) {
  const fs::path base = FindKnownFolder(KnownFolderId::LocalAppData, L"LOCALAPPDATA");
  return base.empty() ? root / L"cache" : base / L"Kelb2PC";
}

fs::path DefaultUserDir(const fs::path& base) {
  fs::path saved_games = FindKnownFolder(KnownFolderId::SavedGames, L"");
  if (saved_games.empty()) {
    const fs::path profile = FindKnownFolder(KnownFolderId::Profile, L"USERPROFILE");
    if (!profile.empty()) saved_games = profile / L"Saved Games";
  }
  return saved_games.empty() ? base / L"user" : saved_games / L"Kelb2 Vorovi";
}

Layout MakeLayout(const fs::path& root, const Settings& settings) {
  Layout l;
  l.root = root;
  l.kit = l.root / L"kit";
  l.kit_project = l.kit / L"project";
  l.sdk = l.kit / L"sdk";
  l.llvm = l.kit / L"tools" / L"llvm";
  l.cmake = l.kit / L"tools" / L"cmake";
  l.ninja = l.kit / L"tools" / L"ninja";
  l.xwin = l.kit / L"tools" / L"xwin";
  l.redist = l.kit / L"redist";
  l.game = settings.game_dir.empty() ? DefaultGameDir(root) : settings.game_dir;
  l.construction = l.game / L"construction";
  l.msvc = l.construction / L"msvc";
  l.build_project = l.construction / L"project";
  l.objets = l.construction / L"objets";
  l.dlss_dir = l.construction / L"dlss";
  l.cache = settings.cache_dir.empty() ? DefaultCacheDir(root) : settings.cache_dir;
  l.user = DefaultUserDir(l.game);
  l.settings_file = SettingsFilePath(root);
  l.builder_log = l.construction / L"builder.log";
  return l;
}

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
