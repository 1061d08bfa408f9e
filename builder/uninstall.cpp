#include "builder/uninstall.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "builder/staged_install.h"
#include "config/install_marker.h"
#include "config/known_folders.h"
#include "config/file_write.h"
#include "config/shortcut_record.h"
#include "config/steam_shortcuts.h"
#include "config/text.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/shortcuts.h"
#include "platform/steam.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

constexpr const wchar_t* kGameConfigName = L"kelb2.toml";

std::uint64_t Bytes(const fs::path& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
  }
  std::uint64_t total = 0;
  // Links are not followed: what they lead to is not removed either.
  for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code size_ec;
    if (it->is_regular_file(size_ec)) {
      const std::uintmax_t size = it->file_size(size_ec);
      if (!size_ec) total += size;
    }
  }
  return total;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The cache folder is one the user may have chosen: it is emptied only when it
// is nobody else's (not a drive, not a folder of Windows' own, not one that
// holds the launcher, the game or the saves).
bool CacheIsOurs(const Layout& layout) {
  const fs::path& cache = layout.cache;
  if (cache.empty() || !cache.has_relative_path() || cache.lexically_normal() == cache.root_path()) return false;
  for (const fs::path* other : {&layout.root, &layout.game, &layout.user, &layout.settings_file}) {
    if (InsideFolder(*other, cache)) return false;
  }
  for (KnownFolderId id : {KnownFolderId::ProgramFiles, KnownFolderId::LocalAppData, KnownFolderId::RoamingAppData,
                           KnownFolderId::SavedGames, KnownFolderId::Profile, KnownFolderId::Downloads,
                           KnownFolderId::Documents}) {
    const fs::path known = FindKnownFolder(id, nullptr);
    if (!known.empty() && InsideFolder(known, cache)) return false;
  }
  return true;
}

// What the launcher wrote in the game folder, by name: the marker's files,
// the marker, the configuration, the build and the install's own folders.
std::set<std::wstring> LauncherNames(const Layout& layout, const std::vector<InstalledFile>& files) {
  std::set<std::wstring> names;
  for (const InstalledFile& file : files) names.insert(UpperForCompare(Utf8ToWide(file.name)));
  const InstallFolders folders = MakeInstallFolders(layout);
  for (const fs::path& path : {fs::path(kInstallMarkerName), fs::path(kGameConfigName), layout.construction,
                               folders.staging, folders.backup}) {
    names.insert(UpperForCompare(path.filename().wstring()));
  }
  return names;
}

// Everything of the build folder but the Microsoft libraries when they are kept.
std::vector<fs::path> BuildFolderParts(const Layout& layout, bool keep_ms_libraries) {
  if (!keep_ms_libraries) return {layout.construction};
  std::vector<fs::path> parts;
  std::error_code ec;
  for (auto it = fs::directory_iterator(layout.construction, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (UpperForCompare(it->path().filename().wstring()) != UpperForCompare(layout.msvc.filename().wstring())) {
      parts.push_back(it->path());
    }
  }
  return parts;
}

// The shortcuts the launcher made that still lead where they were made to
// lead: one the user pointed elsewhere since is theirs now.
std::vector<fs::path> OurShortcuts(const Layout& layout) {
  std::vector<fs::path> ours;
  std::ifstream in(layout.settings_file.parent_path() / kShortcutRecordName, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const MadeShortcut& made : ParseShortcutRecord(text)) {
    ShellShortcut found;
    if (ReadShortcut(made.link, found) && UpperForCompare(found.target.wstring()) == UpperForCompare(made.target.wstring()) &&
        found.arguments == made.arguments) {
      ours.push_back(made.link);
    }
  }
  return ours;
}

// The entry's pictures in an account's library: those that are still the
// very ones the launcher put there, whatever id they were named for (the
// launcher may have moved since); a picture the user chose stays.
void RemoveSteamArtwork(const fs::path& account) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(account / L"config" / L"grid", ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code file_ec;
    const std::uintmax_t size = it->file_size(file_ec);
    if (file_ec) continue;
    std::string content;
    for (const SteamArtwork& art : kSteamArtwork) {
      const std::string_view ours = ProgramResource(art.resource);
      if (ours.empty() || size != ours.size()) continue;
      if (content.empty()) {
        std::ifstream in(it->path(), std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      if (content == ours) {
        fs::remove(it->path(), file_ec);
        break;
      }
    }
  }
}

// The launcher's entry out of every Steam account's list. Steam rewrites the
// list from memory when it closes: while it runs, the entry is left and said.
std::string RemoveSteamEntries() {
  const SteamInstall steam = FindSteam();
  for (const fs::path& account : steam.accounts) {
    const fs::path file = account / L"config" / L"shortcuts.vdf";
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string reason;
    const std::string without = WithoutSteamShortcut(content, reason);
    if (without.empty() || without == content) continue;
    if (RunningSteam() != 0) {
      return " L'entrée Kelb 2 Vorovi reste dans Steam, qui était ouvert : retire-la depuis la bibliothèque de Steam.";
    }
    std::error_code ec;
    if (!WriteFileReplacing(file, without, ec)) {
      return " L'entrée Kelb 2 Vorovi reste dans " + PathText(file) + " : " + ErrorText(ec);
    }
    RemoveSteamArtwork(account);
  }
  return "";
}

bool RemoveFile(const fs::path& path, std::string& message) {
  std::error_code ec;
  fs::remove(path, ec);
  if (!ec) return true;
  message = "Impossible de supprimer " + PathText(path) + " : " + ErrorText(ec) +
            " Ferme ce qui l'utilise, puis recommence ; le reste de l'installation est gardé pour ce nouvel essai.";
  return false;
}

}  // namespace

UninstallPlan PlanUninstall(const Layout& layout, const UninstallChoices& choices) {
  UninstallPlan plan;
  std::vector<InstalledFile> files;
  plan.installed = ReadInstallMarker(layout.game, files);
  if (!plan.installed) return plan;

  UninstallItem game{layout.game, 0};
  for (const InstalledFile& file : files) game.bytes += Bytes(layout.game / Utf8ToWide(file.name));
  game.bytes += Bytes(layout.game / kGameConfigName) + Bytes(layout.game / kInstallMarkerName);
  plan.removed.push_back(game);
  for (const fs::path& part : BuildFolderParts(layout, choices.keep_ms_libraries)) {
    if (Exists(part)) plan.removed.push_back({part, Bytes(part)});
  }
  const bool cache_goes = choices.remove_cache && CacheIsOurs(layout) && Exists(layout.cache);
  if (cache_goes) plan.removed.push_back({layout.cache, Bytes(layout.cache)});
  for (const fs::path& link : OurShortcuts(layout)) plan.removed.push_back({link, Bytes(link)});
  for (const UninstallItem& item : plan.removed) plan.removed_bytes += item.bytes;

  if (Exists(layout.user)) plan.kept.push_back({layout.user, Bytes(layout.user)});
  if (!cache_goes && Exists(layout.cache)) plan.kept.push_back({layout.cache, Bytes(layout.cache)});
  if (choices.keep_ms_libraries && Exists(layout.msvc)) plan.kept.push_back({layout.msvc, Bytes(layout.msvc)});
  // The user's own files beside the game: a mod, a screenshot.
  const std::set<std::wstring> ours = LauncherNames(layout, files);
  std::error_code ec;
  for (auto it = fs::directory_iterator(layout.game, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const bool saves = InsideFolder(layout.user, it->path());
    if (!saves && !ours.contains(UpperForCompare(it->path().filename().wstring()))) {
      plan.kept.push_back({it->path(), Bytes(it->path())});
    }
  }
  return plan;
}

bool UninstallGame(const Layout& layout, std::string& message, const UninstallChoices& choices) {
  std::vector<InstalledFile> files;
  if (!ReadInstallMarker(layout.game, files)) {
    message = "Aucune installation du jeu n'a été trouvée dans " + PathText(layout.game) + " : rien n'a été supprimé.";
    return false;
  }
  if (ProgramRunning(layout.game / L"kelb2.exe")) {
    message = "Le jeu est ouvert : ferme-le, puis recommence. Rien n'a été supprimé.";
    return false;
  }

  // The marker last: until then it still names every file a new try must take.
  for (const InstalledFile& file : files) {
    if (!RemoveFile(layout.game / Utf8ToWide(file.name), message)) return false;
  }
  if (!RemoveFile(layout.game / kGameConfigName, message)) return false;
  if (!RemoveFile(layout.game / kInstallMarkerName, message)) return false;

  for (const fs::path& link : OurShortcuts(layout)) {
    std::error_code ec;
    fs::remove(link, ec);
  }
  std::error_code record_ec;
  fs::remove(layout.settings_file.parent_path() / kShortcutRecordName, record_ec);
  const std::string steam_note = RemoveSteamEntries();

  // What is left now is the build and the user's: a failure here no longer
  // leaves a half game behind, only room not yet given back.
  std::vector<std::string> left;
  const InstallFolders folders = MakeInstallFolders(layout);
  std::vector<fs::path> folders_to_remove = BuildFolderParts(layout, choices.keep_ms_libraries);
  folders_to_remove.push_back(folders.staging);
  folders_to_remove.push_back(folders.backup);
  const bool cache_goes = choices.remove_cache && CacheIsOurs(layout);
  if (cache_goes) folders_to_remove.push_back(layout.cache);
  for (const fs::path& folder : folders_to_remove) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) left.push_back(PathText(folder) + " (" + ErrorText(ec) + ")");
  }
  // Only an empty folder goes: the saves, a mod or a screenshot keep it.
  std::error_code ec;
  if (fs::is_empty(layout.game, ec) && !ec) fs::remove(layout.game, ec);

  message = "Le jeu a été désinstallé." + steam_note;
  if (choices.remove_cache && !cache_goes) {
    message += " Le dossier du cache " + PathText(layout.cache) +
               " est gardé : ce n'est pas un dossier propre au jeu (lecteur entier, dossier de Windows, ou dossier "
               "qui contient le lanceur, le jeu ou les sauvegardes).";
  }
  if (!left.empty()) {
    message += " Ces dossiers n'ont pas pu être supprimés entièrement, supprime-les à la main :";
    for (const std::string& folder : left) message += " " + folder;
    message += ".";
  }
  return true;
}

}  // namespace builder
