#include "config/kit.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "config/install_marker.h"

namespace fs = std::filesystem;

namespace {

// A path whose attributes cannot be read for any reason counts as absent.
bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

std::vector<fs::path> RequiredFiles(const Layout& l) {
  std::vector<fs::path> files;
  for (std::wstring_view file : l.facts->kit_files) files.push_back((l.kit / file).make_preferred());
  return files;
}

std::string RelativeToRoot(const fs::path& file, const fs::path& root) {
  std::error_code ec;
  fs::path canonical_file = fs::weakly_canonical(file, ec);
  if (ec) canonical_file = file;
  fs::path canonical_root = fs::weakly_canonical(root, ec);
  if (ec) canonical_root = root;
  fs::path relative = canonical_file.lexically_relative(canonical_root);
  if (relative.empty()) relative = file;
  return PathText(relative);
}

std::string TrimCommitValue(std::string value) {
  const size_t first = value.find_first_not_of(' ');
  value.erase(0, first == std::string::npos ? value.size() : first);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
  return value;
}

}  // namespace

bool CheckKit(const Layout& layout, std::string& message) {
  for (const fs::path& file : RequiredFiles(layout)) {
    std::error_code ec;
    const bool present = fs::exists(file, ec);
    if (present && !ec) continue;
    message = RelativeToRoot(file, layout.root);
    // Not a missing file but one we could not examine (access denied…):
    // the user needs the system's reason to fix it.
    if (ec) message += " (illisible : " + ErrorText(ec) + ")";
    return false;
  }
  return true;
}

std::string KitVersion(const Layout& layout) {
  std::ifstream in(layout.kit / L"VERSION.txt");
  if (!in) return "inconnue";
  std::string version;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 6 || line.compare(0, 6, "Commit") != 0) continue;
    const size_t colon = line.find(':');
    version = TrimCommitValue(colon == std::string::npos ? line : line.substr(colon + 1));
  }
  return version.empty() ? "inconnue" : version;
}

bool MsLibsPresent(const Layout& layout) {
  return Present(layout.msvc / L"VC" / L"Tools" / L"MSVC") &&
         Present(layout.msvc / L"Windows Kits" / L"10" / L"Lib");
}

bool GameInstalled(const Layout& layout) {
  // kelb2.exe alone can be what a killed copy left; only an install that
  // reached its end wrote the marker, and its sizes catch a file changed since.
  std::vector<InstalledFile> files;
  if (!ReadInstallMarker(layout.game, files)) return false;
  bool has_game = false;
  for (const InstalledFile& file : files) {
    std::error_code ec;
    // A DLSS library changed by hand still leaves a game that runs.
    if (IsDlssFile(file.name)) continue;
    if (fs::file_size(layout.game / Utf8ToWide(file.name), ec) != file.size || ec) return false;
    has_game = has_game || Utf8ToWide(file.name) == layout.facts->executable;
  }
  return has_game;
}

std::uint64_t InstalledGameSize(const Layout& layout) {
  std::vector<InstalledFile> files;
  if (!ReadInstallMarker(layout.game, files)) return 0;
  std::uint64_t size = 0;
  for (const InstalledFile& file : files) size += file.size;
  return size;
}

bool GameFilesPresent(const Layout& layout) { return Present(GameExecutable(layout)); }

bool KitFolderPresent(const Layout& layout) { return Present(layout.kit); }

bool KitHasDlss(const Layout& layout) { return Present(layout.sdk / L"DLSS.txt"); }

bool DlssInstalled(const Layout& layout) {
  // The library is there as the launcher put it: one the user dropped in, or
  // one a failed download left behind, is not an installed DLSS.
  std::vector<InstalledFile> files;
  if (!ReadInstallMarker(layout.game, files)) return false;
  const auto dll = std::find_if(files.begin(), files.end(), [](const InstalledFile& f) { return f.name == "nvngx_dlss.dll"; });
  std::error_code ec;
  return dll != files.end() && fs::file_size(layout.game / L"nvngx_dlss.dll", ec) == dll->size && !ec;
}

bool IsDlssFile(std::string_view name) { return name == "nvngx_dlss.dll" || name == "nvngx_dlss_LICENSE.txt"; }
