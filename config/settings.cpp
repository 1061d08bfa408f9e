#include "config/settings.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "config/file_write.h"
#include "config/layout.h"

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

void ApplyLine(Settings& s, std::string_view key, std::string_view value) {
  if (key == "iso") s.iso = Utf8ToWide(value);
  else if (key == "game_dir") s.game_dir = Utf8ToWide(value);
  else if (key == "cache_dir") s.cache_dir = Utf8ToWide(value);
  else if (key == "clean_after") s.clean_after = value == "1";
  else if (key == "sha1") s.sha1 = value;
  else if (key == "kit_built") s.kit_built = value;
  else if (key == "dlss") s.dlss = value;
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

Settings ParseSettings(std::string_view text) {
  Settings s;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    ApplyLine(s, line.substr(0, eq), line.substr(eq + 1));
  }
  return s;
}

std::string SettingsText(const Settings& s) {
  std::string text;
  text += "iso=" + WideToUtf8(s.iso.native()) + "\n";
  text += "game_dir=" + WideToUtf8(s.game_dir.native()) + "\n";
  text += "cache_dir=" + WideToUtf8(s.cache_dir.native()) + "\n";
  text += std::string("clean_after=") + (s.clean_after ? "1" : "0") + "\n";
  text += "sha1=" + s.sha1 + "\n";
  text += "kit_built=" + s.kit_built + "\n";
  text += "dlss=" + s.dlss + "\n";
  return text;
}

Settings LoadSettings(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Settings{};
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSettings(text.str());
}

void SaveSettings(const Settings& settings, const fs::path& file) {
  // A crash or a full disk mid-write must not cost the user their choices:
  // the file is replaced whole or not at all.
  WriteFileReplacing(file, SettingsText(settings));
}
