#include "builder/uninstall.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "builder/staged_install.h"
#include "config/install_marker.h"
#include "config/file_write.h"
#include "config/shortcut_record.h"
#include "config/steam_shortcuts.h"
#include "config/text.h"
#include "platform/file_tree.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/shortcuts.h"
#include "platform/steam.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

constexpr const wchar_t* kGameConfigName = L"kelb2.toml";

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The cache folder is emptied only when it is the launcher's default one, and
// holds nothing else of the launcher's, the game's or the saves'. A folder the
// user chose may be their desktop or a drive's games folder: the game's cache
// files cannot be told from theirs, so it is never emptied.
bool CacheIsOurs(const Layout& layout) {
  const fs::path& cache = layout.cache;
  const fs::path ours = DefaultCacheDir(layout.root);
  if (cache.empty() || !InsideFolder(cache, ours) || !InsideFolder(ours, cache)) return false;
  for (const fs::path* other : {&layout.root, &layout.game, &layout.user, &layout.settings_file}) {
    if (InsideFolder(*other, cache)) return false;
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
  // A linked build folder goes as the link: its parts would be reached through it.
  if (!keep_ms_libraries || IsLinkOrJunction(layout.construction)) return {layout.construction};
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
std::vector<MadeShortcut> OurShortcuts(const Layout& layout) {
  std::vector<MadeShortcut> ours;
  std::ifstream in(layout.settings_file.parent_path() / kShortcutRecordName, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const MadeShortcut& made : ParseShortcutRecord(text)) {
    ShellShortcut found;
    if (ReadShortcut(made.link, found) && UpperForCompare(found.target.wstring()) == UpperForCompare(made.target.wstring()) &&
        found.arguments == made.arguments) {
      ours.push_back(made);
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
    if (content.empty()) continue;  // an empty list holds no entry of ours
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
  // An install lists files only: a folder under a listed name comes from a
  // marker edited by hand, and is not the launcher's to take.
  if (fs::is_directory(path, ec)) return true;
  fs::remove(path, ec);
  if (!ec) return true;
  message = "Impossible de supprimer " + PathText(path) + " : " + ErrorText(ec) +
            " Ferme ce qui l'utilise, puis recommence ; le reste de l'installation est gardé pour ce nouvel essai.";
  return false;
}

// The shortcuts the launcher made and that still lead where it made them
// lead; one that cannot be removed stays in the record for the next time.
// "" when none is left, else what to do about those left.
std::string RemoveShortcuts(const Layout& layout) {
  std::vector<MadeShortcut> left;
  for (const MadeShortcut& made : OurShortcuts(layout)) {
    std::error_code ec;
    fs::remove(made.link, ec);
    if (ec) left.push_back(made);
  }
  const fs::path record = layout.settings_file.parent_path() / kShortcutRecordName;
  std::error_code ec;
  if (left.empty()) {
    fs::remove(record, ec);
    return "";
  }
  WriteFileReplacing(record, ShortcutRecordText(left), ec);
  std::string text = " Ces raccourcis n'ont pas pu être supprimés, supprime-les à la main :";
  for (const MadeShortcut& made : left) text += " " + PathText(made.link);
  return text + ".";
}

// The build folder (but the Microsoft libraries when they are kept), the
// install's own folders and, when it goes, the cache; links inside are
// removed, never followed. "" when all went, else the folders left.
std::string RemoveBuildFolders(const Layout& layout, bool keep_ms_libraries, bool cache_goes) {
  const InstallFolders folders = MakeInstallFolders(layout);
  std::vector<fs::path> to_remove = BuildFolderParts(layout, keep_ms_libraries);
  to_remove.push_back(folders.staging);
  to_remove.push_back(folders.backup);
  if (cache_goes) to_remove.push_back(layout.cache);
  std::string left;
  for (const fs::path& folder : to_remove) {
    std::error_code ec;
    if (!RemoveTree(folder, ec)) left += " " + PathText(folder) + " (" + ErrorText(ec) + ")";
  }
  if (left.empty()) return "";
  return " Ces dossiers n'ont pas pu être supprimés entièrement, supprime-les à la main :" + left + ".";
}

std::string CacheKeptText(const fs::path& cache) {
  return " Le dossier du cache " + PathText(cache) +
         " est gardé : c'est un dossier que tu as choisi, où le lanceur ne peut pas distinguer les fichiers du jeu "
         "des tiens. Supprime-le toi-même s'il ne sert qu'au jeu.";
}

}  // namespace

UninstallPlan PlanUninstall(const Layout& layout, const UninstallChoices& choices) {
  UninstallPlan plan;
  std::vector<InstalledFile> files;
  plan.installed = ReadInstallMarker(layout.game, files);
  if (!plan.installed) return plan;

  UninstallItem game{layout.game, 0};
  for (const InstalledFile& file : files) game.bytes += TreeBytes(layout.game / Utf8ToWide(file.name));
  game.bytes += TreeBytes(layout.game / kGameConfigName) + TreeBytes(layout.game / kInstallMarkerName);
  plan.removed.push_back(game);
  for (const fs::path& part : BuildFolderParts(layout, choices.keep_ms_libraries)) {
    if (Exists(part)) plan.removed.push_back({part, TreeBytes(part)});
  }
  plan.cache_removable = CacheIsOurs(layout) && Exists(layout.cache);
  const bool cache_goes = choices.remove_cache && plan.cache_removable;
  if (cache_goes) plan.removed.push_back({layout.cache, TreeBytes(layout.cache)});
  for (const MadeShortcut& made : OurShortcuts(layout)) plan.removed.push_back({made.link, TreeBytes(made.link)});
  for (const UninstallItem& item : plan.removed) plan.removed_bytes += item.bytes;

  if (Exists(layout.user)) plan.kept.push_back({layout.user, TreeBytes(layout.user)});
  if (!cache_goes && Exists(layout.cache)) plan.kept.push_back({layout.cache, TreeBytes(layout.cache)});
  if (choices.keep_ms_libraries && Exists(layout.msvc)) plan.kept.push_back({layout.msvc, TreeBytes(layout.msvc)});
  // The user's own files beside the game: a mod, a screenshot.
  const std::set<std::wstring> ours = LauncherNames(layout, files);
  std::error_code ec;
  for (auto it = fs::directory_iterator(layout.game, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const bool saves = InsideFolder(layout.user, it->path());
    if (!saves && !ours.contains(UpperForCompare(it->path().filename().wstring()))) {
      plan.kept.push_back({it->path(), TreeBytes(it->path())});
    }
  }
  return plan;
}

UninstallResult Uninstall(const Layout& layout, const UninstallChoices& choices) {
  UninstallResult result;
  std::vector<InstalledFile> files;
  if (!ReadInstallMarker(layout.game, files)) {
    result.message =
        "Aucune installation du jeu n'a été trouvée dans " + PathText(layout.game) + " : rien n'a été supprimé.";
    return result;
  }
  if (ProgramRunning(layout.game / L"kelb2.exe")) {
    result.message = "Le jeu est ouvert : ferme-le, puis recommence. Rien n'a été supprimé.";
    return result;
  }

  // The marker last: until then it still names every file a new try must take.
  for (const InstalledFile& file : files) {
    if (!RemoveFile(layout.game / Utf8ToWide(file.name), result.message)) return result;
  }
  if (!RemoveFile(layout.game / kGameConfigName, result.message)) return result;
  if (!RemoveFile(layout.game / kInstallMarkerName, result.message)) return result;
  result.done = true;

  // What is left now is the user's, the build and the ways in: a failure
  // here no longer leaves a half game behind, and is said as what it left.
  std::string leftovers = RemoveShortcuts(layout) + RemoveSteamEntries();
  const bool cache_goes = choices.remove_cache && CacheIsOurs(layout);
  leftovers += RemoveBuildFolders(layout, choices.keep_ms_libraries, cache_goes);
  // Only an empty folder goes: the saves, a mod or a screenshot keep it.
  std::error_code ec;
  if (fs::is_empty(layout.game, ec) && !ec) fs::remove(layout.game, ec);

  if (choices.remove_cache && !cache_goes && Exists(layout.cache)) leftovers += CacheKeptText(layout.cache);
  result.complete = leftovers.empty();
  result.message = "Le jeu a été désinstallé." + leftovers;
  return result;
}

bool UninstallGame(const Layout& layout, std::string& message, const UninstallChoices& choices) {
  UninstallResult result = Uninstall(layout, choices);
  message = std::move(result.message);
  return result.done;
}

}  // namespace builder
