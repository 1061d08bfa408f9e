#include "config/layout.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

namespace fs = std::filesystem;

namespace {

KnownFolderLookup g_lookup = nullptr;

REFKNOWNFOLDERID FolderGuid(KnownFolderId id) {
  switch (id) {
    case KnownFolderId::ProgramFiles: return FOLDERID_ProgramFiles;
    case KnownFolderId::LocalAppData: return FOLDERID_LocalAppData;
    case KnownFolderId::RoamingAppData: return FOLDERID_RoamingAppData;
    case KnownFolderId::SavedGames: return FOLDERID_SavedGames;
    case KnownFolderId::Profile: break;
  }
  return FOLDERID_Profile;
}

}  // namespace

fs::path KnownFolder(KnownFolderId id, const wchar_t* env_var) {
  std::wstring result;
  PWSTR path = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FolderGuid(id), 0, nullptr, &path)) && path) result = path;
  CoTaskMemFree(path);

  if (result.empty() && env_var && *env_var) {
    wchar_t buffer[260] = {};
    const DWORD n = GetEnvironmentVariableW(env_var, buffer, 260);
    // A longer value does not fit: n is then the size it would need.
    if (n != 0 && n < 260) result.assign(buffer, n);
  }
  return result;
}

void SetKnownFolderLookup(KnownFolderLookup lookup) { g_lookup = lookup; }

fs::path FindKnownFolder(KnownFolderId id, const wchar_t* env_var) {
  return g_lookup ? g_lookup(id, env_var) : KnownFolder(id, env_var);
}

fs::path LauncherDir() {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return fs::path(std::wstring(buffer.data(), n)).parent_path();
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

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string PathText(const fs::path& path) { return WideToUtf8(path.generic_wstring()); }

std::string SystemMessage(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD n = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "erreur " + std::to_string(code);
  return WideToUtf8(text);
}

std::string ErrorText(const std::error_code& ec) {
  if (ec.category() == std::system_category()) return SystemMessage(static_cast<unsigned long>(ec.value()));
  switch (static_cast<std::errc>(ec.value())) {
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted: return "accès refusé";
    case std::errc::filename_too_long: return "chemin trop long";
    case std::errc::invalid_argument: return "nom de fichier invalide";
    case std::errc::io_error: return "erreur de lecture";
    case std::errc::no_space_on_device: return "disque plein";
    default: return ec.message();
  }
}
