#include "builder/uninstall.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "builder/file_copy.h"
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

constexpr const wchar_t* kJournalName = L"kelb2-desinstallation.txt";
constexpr std::string_view kJournalHeader = "kelb2-desinstallation 1";
constexpr std::string_view kKeepMsLibraries = "garder les bibliotheques Microsoft";
constexpr std::string_view kRemoveCache = "supprimer le cache";
// Written by the launcher when it makes the build folder (or finds it empty).
constexpr const wchar_t* kBuildFolderMark = L"kelb2-construction.txt";
// What a build puts in the build folder, by name: in a folder the launcher
// did not make, only these go.
constexpr std::array<const wchar_t*, 9> kBuildNames = {
    L"msvc", L"project", L"objets", L"dlss", L"builder.log", L"installation-nouvelle", L"installation-precedente",
    L".xwin-cache", kBuildFolderMark};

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
  const fs::path ours = DefaultCacheDir(layout.root, *layout.facts);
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
  for (const InstalledFile& file : files) {
    // A repair killed in the middle leaves its copy beside the name.
    names.insert(UpperForCompare(Utf8ToWide(file.name)));
    names.insert(UpperForCompare(Utf8ToWide(file.name) + L".kelb2-nouveau"));
  }
  const InstallFolders folders = MakeInstallFolders(layout);
  for (const fs::path& path : {fs::path(kInstallMarkerName), fs::path(layout.facts->config_file), layout.construction,
                               folders.staging, folders.backup}) {
    names.insert(UpperForCompare(path.filename().wstring()));
  }
  return names;
}

bool IsBuildName(const fs::path& name) {
  const std::wstring upper = UpperForCompare(name.wstring());
  return std::any_of(kBuildNames.begin(), kBuildNames.end(),
                     [&](const wchar_t* ours) { return UpperForCompare(ours) == upper; });
}

// Made by the launcher, or (from before the mark) holding only what a build
// makes.
bool BuildFolderIsOurs(const Layout& layout) {
  if (ExamineName(layout.construction / kBuildFolderMark) == NameKind::File) return true;
  std::error_code ec;
  for (auto it = fs::directory_iterator(layout.construction, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (!IsBuildName(it->path().filename())) return false;
  }
  return !ec;
}

// What goes of the build folder: all of it when it is the launcher's, else
// only what a build put there; the Microsoft libraries when they are kept
// never.
std::vector<fs::path> BuildFolderParts(const Layout& layout, bool keep_ms_libraries) {
  // A linked build folder goes as the link: its parts would be reached through it.
  if (IsLinkOrJunction(layout.construction)) return {layout.construction};
  const bool ours = BuildFolderIsOurs(layout);
  if (ours && !keep_ms_libraries) return {layout.construction};
  std::vector<fs::path> parts;
  std::error_code ec;
  for (auto it = fs::directory_iterator(layout.construction, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path name = it->path().filename();
    const bool kept_libraries =
        keep_ms_libraries && UpperForCompare(name.wstring()) == UpperForCompare(layout.msvc.filename().wstring());
    if (!kept_libraries && (ours || IsBuildName(name))) parts.push_back(it->path());
  }
  return parts;
}

// The user's own files in a build folder the launcher did not make.
std::vector<fs::path> UsersBuildFolderFiles(const Layout& layout) {
  std::vector<fs::path> theirs;
  if (IsLinkOrJunction(layout.construction) || BuildFolderIsOurs(layout)) return theirs;
  std::error_code ec;
  for (auto it = fs::directory_iterator(layout.construction, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (!IsBuildName(it->path().filename())) theirs.push_back(it->path());
  }
  return theirs;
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

// Which programs to close, named when Windows can tell.
std::string WhatToClose(const fs::path& path) {
  const std::vector<std::string> programs = ProgramsUsing(path);
  if (programs.empty()) return "Ferme le programme qui l'utilise";
  std::string names;
  for (const std::string& program : programs) names += (names.empty() ? "" : ", ") + program;
  return "Ferme " + names;
}

// A listed file, by its name. A folder under a listed name comes from a
// marker edited by hand and is not the launcher's to take; a Linux link under
// Wine stays (removing it would remove what it leads to) and is named in
// `links_left`. False, with what to do, when the file could not go.
bool RemoveListedFile(const fs::path& path, std::vector<fs::path>& links_left, std::string& message) {
  std::error_code ec;
  if (RemoveName(path, ec) || ec == std::errc::is_a_directory) return true;
  if (ec == LinkLeftError()) {
    links_left.push_back(path);
    return true;
  }
  const std::string what_to_do = IsSharingViolation(ec) ? WhatToClose(path) : "Règle ce problème";
  message = "Impossible de supprimer " + PathText(path) + " : " + ErrorText(ec) + " " + what_to_do +
            ", puis clique sur « Terminer la désinstallation » ; le reste de l'installation est gardé pour ce "
            "nouvel essai.";
  return false;
}

std::string LinksLeftText(const std::vector<fs::path>& links) {
  if (links.empty()) return "";
  std::string text = " Ces liens sont restés en place (sous Wine, les supprimer supprimerait aussi ce qu'ils "
                     "désignent, hors du jeu) : supprime-les toi-même depuis Linux :";
  for (const fs::path& link : links) text += " " + PathText(link);
  return text + ".";
}

bool WriteJournal(const Layout& layout, const UninstallChoices& choices, std::string& message) {
  std::string text(kJournalHeader);
  text += '\n';
  if (choices.keep_ms_libraries) text += std::string(kKeepMsLibraries) + '\n';
  if (choices.remove_cache) text += std::string(kRemoveCache) + '\n';
  std::error_code ec;
  if (WriteFileReplacing(layout.game / kJournalName, text, ec)) return true;
  message = "La désinstallation n'a pas pu commencer : impossible d'écrire " + PathText(layout.game / kJournalName) +
            " (" + ErrorText(ec) + "). Rien n'a été supprimé.";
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

// Why a folder could not go, in the user's words.
std::string RemovalReason(const std::error_code& ec, const fs::path& where) {
  if (ec == LinkLeftError()) {
    return "un lien y reste, " + PathText(where) + " : sous Wine, le supprimer supprimerait ce qu'il désigne";
  }
  if (ec == std::errc::filename_too_long) return "des dossiers y sont imbriqués trop profondément";
  if (IsSharingViolation(ec)) {
    return PathText(where) + " est ouvert dans un autre programme : " + WhatToClose(where) +
           ", puis termine la désinstallation";
  }
  if (ec.category() == std::system_category() && ec.value() == 5) return "accès refusé à " + PathText(where);
  return ErrorText(ec) + " (" + PathText(where) + ")";
}

struct FoldersLeft {
  std::string text;        // "" when all went
  bool may_retry = false;  // a file another program held: a later try can finish
};

// The build folder (but the Microsoft libraries when they are kept, and the
// user's own files in one the launcher did not make), the install's own
// folders and, when it goes, the cache; links inside are removed, never
// followed.
FoldersLeft RemoveBuildFolders(const Layout& layout, bool keep_ms_libraries, bool cache_goes) {
  const InstallFolders folders = MakeInstallFolders(layout);
  std::vector<fs::path> to_remove = BuildFolderParts(layout, keep_ms_libraries);
  to_remove.push_back(folders.staging);
  to_remove.push_back(folders.backup);
  if (cache_goes) to_remove.push_back(layout.cache);
  FoldersLeft left;
  for (const fs::path& folder : to_remove) {
    std::error_code ec;
    fs::path where;
    if (RemoveTree(folder, ec, where)) continue;
    left.text += " " + PathText(folder) + " (" + RemovalReason(ec, where) + ")";
    left.may_retry = left.may_retry || IsSharingViolation(ec);
  }
  // A folder the launcher did not make keeps the user's files; emptied of
  // the build's, it goes.
  std::error_code ec;
  if (fs::is_empty(layout.construction, ec) && !ec) RemoveTree(layout.construction, ec);
  if (!left.text.empty()) left.text = " Ces dossiers n'ont pas pu être supprimés entièrement :" + left.text + ".";
  return left;
}

std::string CacheKeptText(const fs::path& cache) {
  return " Le dossier du cache " + PathText(cache) +
         " est gardé : c'est un dossier que tu as choisi, où le lanceur ne peut pas distinguer les fichiers du jeu "
         "des tiens. Supprime-le toi-même s'il ne sert qu'au jeu.";
}

}  // namespace

bool UninstallUnfinished(const Layout& layout, UninstallChoices* choices) {
  std::ifstream in(layout.game / kJournalName, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kJournalHeader) return false;
  UninstallChoices read;
  while (std::getline(in, line)) {
    read.keep_ms_libraries = read.keep_ms_libraries || line == kKeepMsLibraries;
    read.remove_cache = read.remove_cache || line == kRemoveCache;
  }
  if (choices) *choices = read;
  return true;
}

void ForgetUnfinishedUninstall(const Layout& layout) {
  std::error_code ec;
  RemoveName(layout.game / kJournalName, ec);
}

void ClaimBuildFolder(const Layout& layout) {
  std::error_code ec;
  const bool existed = fs::exists(fs::symlink_status(layout.construction, ec));
  if (existed && !(fs::is_empty(layout.construction, ec) && !ec)) return;
  fs::create_directories(layout.construction, ec);
  if (!ec) WriteFileReplacing(layout.construction / kBuildFolderMark, "Dossier créé par Kelb 2 Vorovi.\n", ec);
}

UninstallPlan PlanUninstall(const Layout& layout, const UninstallChoices& choices) {
  UninstallPlan plan;
  std::vector<InstalledFile> files;
  plan.installed = ReadInstallMarker(layout.game, files);
  plan.unfinished = UninstallUnfinished(layout);
  if (!plan.installed && !plan.unfinished) return plan;

  UninstallItem game{layout.game, 0};
  for (const InstalledFile& file : files) game.bytes += TreeBytes(layout.game / Utf8ToWide(file.name));
  game.bytes += TreeBytes(GameConfigFile(layout)) + TreeBytes(layout.game / kInstallMarkerName);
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
  for (const fs::path& theirs : UsersBuildFolderFiles(layout)) plan.kept.push_back({theirs, TreeBytes(theirs)});
  // The user's own files beside the game: a mod, a screenshot.
  std::set<std::wstring> ours = LauncherNames(layout, files);
  ours.insert(UpperForCompare(kJournalName));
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
  const bool installed = ReadInstallMarker(layout.game, files);
  if (!installed && !UninstallUnfinished(layout)) {
    result.message =
        "Aucune installation du jeu n'a été trouvée dans " + PathText(layout.game) + " : rien n'a été supprimé.";
    return result;
  }
  if (ProgramRunning(GameExecutable(layout))) {
    result.message = "Le jeu est ouvert : ferme-le, puis recommence. Rien n'a été supprimé.";
    return result;
  }
  if (!WriteJournal(layout, choices, result.message)) return result;

  // The marker last: until then it still names every file a new try must take.
  std::vector<fs::path> links_left;
  for (const InstalledFile& file : files) {
    if (!RemoveListedFile(layout.game / Utf8ToWide(file.name), links_left, result.message)) return result;
  }
  for (const fs::path& file : {GameConfigFile(layout), layout.game / kInstallMarkerName}) {
    if (!RemoveListedFile(file, links_left, result.message)) return result;
  }
  result.done = true;

  // What is left now is the user's, the build and the ways in: a failure
  // here no longer leaves a half game behind, and is said as what it left.
  std::string leftovers = LinksLeftText(links_left) + RemoveShortcuts(layout) + RemoveSteamEntries();
  const bool cache_goes = choices.remove_cache && CacheIsOurs(layout);
  const FoldersLeft folders_left = RemoveBuildFolders(layout, choices.keep_ms_libraries, cache_goes);
  leftovers += folders_left.text;
  if (choices.remove_cache && !cache_goes && Exists(layout.cache)) leftovers += CacheKeptText(layout.cache);
  if (folders_left.may_retry) {
    leftovers += " Une fois le programme fermé, « Terminer la désinstallation » retirera ce qui reste.";
  } else {
    ForgetUnfinishedUninstall(layout);
  }
  // Only an empty folder goes: the saves, a mod or a screenshot keep it.
  std::error_code ec;
  if (fs::is_empty(layout.game, ec) && !ec) RemoveTree(layout.game, ec);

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
