#include "platform/places.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "config/text.h"

namespace fs = std::filesystem;

namespace {

PlaceSourcesLookup g_lookup = nullptr;

bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// Two spellings of one folder (a trailing separator, another case) are one place.
std::wstring SameFolderKey(const fs::path& path) {
  std::wstring text = path.lexically_normal().wstring();
  while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/') && text[text.size() - 2] != L':') {
    text.pop_back();
  }
  return UpperForCompare(text);
}

// The folders one level inside `parent`, by name: on Linux each is a mounted
// card, disc or drive.
std::vector<fs::path> MountsIn(const fs::path& parent) {
  std::vector<fs::path> mounts;
  if (!IsDirectory(parent)) return mounts;
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsDirectory(it->path())) mounts.push_back(it->path());
  }
  std::sort(mounts.begin(), mounts.end(),
            [](const fs::path& a, const fs::path& b) { return SameFolderKey(a) < SameFolderKey(b); });
  return mounts;
}

std::string ReadSmallFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The letters French names carry accents on, by their base letter, from
// U+00C0: a zero keeps the letter as it is.
constexpr char kLatin1Base[] =
    "AAAAAAACEEEEIIII"
    "DNOOOOO\0OUUUUY\0\0";

wchar_t BaseLetter(wchar_t unit) {
  const std::wstring upper = UpperForCompare(std::wstring_view(&unit, 1));
  const wchar_t c = upper[0];
  if (c >= 0xC0 && c <= 0xDF && kLatin1Base[c - 0xC0] != '\0') return static_cast<wchar_t>(kLatin1Base[c - 0xC0]);
  if (c == 0x152) return L'O';  // Œ
  return c;
}

}  // namespace

fs::path LinuxDownloads(const fs::path& linux_home, std::string_view user_dirs_text) {
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
  std::istringstream lines{std::string(user_dirs_text)};
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(kKey, 0) != 0) continue;
    std::string_view value = std::string_view(line).substr(kKey.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    constexpr std::string_view kHome = "$HOME/";
    if (value.rfind(kHome, 0) != 0) continue;
    value.remove_prefix(kHome.size());
    // "$HOME/" alone means the home itself: no download folder of its own.
    if (value.empty() || value.find("..") != std::string_view::npos) continue;
    return (linux_home / PathFromUtf8(value)).make_preferred();
  }
  return linux_home / L"Downloads";
}

std::string ShownPath(const fs::path& path, const fs::path& linux_root) {
  const std::wstring text = path.wstring();
  if (!linux_root.empty()) {
    std::wstring root = linux_root.wstring();
    while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
    const bool inside = text.size() >= root.size() &&
                        UpperForCompare(text.substr(0, root.size())) == UpperForCompare(root) &&
                        (text.size() == root.size() || text[root.size()] == L'\\' || text[root.size()] == L'/');
    if (inside) {
      std::wstring rest = text.substr(root.size());
      std::replace(rest.begin(), rest.end(), L'\\', L'/');
      while (rest.size() > 1 && rest.back() == L'/') rest.pop_back();
      return rest.empty() ? "/" : WideToUtf8(rest);
    }
  }
  return WideToUtf8(text);
}

std::vector<Place> MakePlaces(const PlaceSources& s) {
  std::vector<Place> places;
  std::vector<std::wstring> keys;
  const auto add = [&](PlaceKind kind, std::string name, const fs::path& folder) {
    if (!IsDirectory(folder)) return;
    std::wstring key = SameFolderKey(folder);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    keys.push_back(std::move(key));
    Place place;
    place.kind = kind;
    place.name = std::move(name);
    place.path = folder;
    place.where = ShownPath(folder, s.linux_root);
    places.push_back(std::move(place));
  };

  add(PlaceKind::LastImage, "Dossier de la dernière image", s.last_image_folder);
  add(PlaceKind::Downloads, "Téléchargements", s.downloads);
  if (!s.linux_home.empty()) {
    const fs::path user_dirs = s.linux_home / L".config" / L"user-dirs.dirs";
    add(PlaceKind::LinuxDownloads, "Téléchargements (Linux)", LinuxDownloads(s.linux_home, ReadSmallFile(user_dirs)));
  }
  if (!s.linux_root.empty()) {
    std::vector<fs::path> parents;
    if (!s.linux_user.empty()) {
      parents.push_back(s.linux_root / L"run" / L"media" / s.linux_user);
      parents.push_back(s.linux_root / L"media" / s.linux_user);
    }
    parents.push_back(s.linux_root / L"mnt");
    for (const fs::path& parent : parents) {
      for (const fs::path& mount : MountsIn(parent)) {
        add(PlaceKind::Mount, "Carte ou disque : " + WideToUtf8(mount.filename().wstring()), mount);
      }
    }
  }
  if (!s.linux_home.empty()) add(PlaceKind::LinuxHome, "Dossier personnel (Linux)", s.linux_home);
  add(PlaceKind::Desktop, "Bureau", s.desktop);
  add(PlaceKind::Documents, "Documents", s.documents);

  for (const DriveFacts& drive : s.drives) {
    std::wstring letter = drive.root.wstring();
    while (!letter.empty() && (letter.back() == L'\\' || letter.back() == L'/')) letter.pop_back();
    Place place;
    place.kind = PlaceKind::Drive;
    place.name = WideToUtf8(letter);
    if (!drive.label.empty()) place.name += " — " + WideToUtf8(drive.label);
    place.path = drive.root;
    place.where = ShownPath(drive.root, s.linux_root);
    place.free_bytes = drive.free_bytes;
    place.ready = drive.ready;
    places.push_back(std::move(place));
  }
  return places;
}

void SetPlaceSourcesLookup(PlaceSourcesLookup lookup) { g_lookup = lookup; }

PlaceSources FindPlaceSources() { return g_lookup ? g_lookup() : AskPlaceSources(); }

void SortEntries(std::vector<FolderEntry>& entries) {
  // The keys are made once: 5000 names compared by a key made per comparison
  // would cost more than reading the folder.
  std::vector<std::pair<std::wstring, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t n = 0; n < entries.size(); ++n) keys.emplace_back(UpperForCompare(entries[n].name), n);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    const FolderEntry& ea = entries[a.second];
    const FolderEntry& eb = entries[b.second];
    if (ea.folder != eb.folder) return ea.folder;
    if (a.first != b.first) return a.first < b.first;
    return ea.name < eb.name;
  });
  std::vector<FolderEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
  entries = std::move(sorted);
}

bool IsDiscImageName(std::wstring_view name) {
  constexpr std::wstring_view kIso = L".ISO";
  return name.size() > kIso.size() && UpperForCompare(name.substr(name.size() - kIso.size())) == kIso;
}

bool StartsWithLetter(std::wstring_view name, wchar_t letter) {
  return !name.empty() && BaseLetter(name.front()) == BaseLetter(letter);
}
