#include "config/settings.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "config/file_write.h"
#include "config/text.h"

namespace fs = std::filesystem;

namespace {

void ApplyLine(Settings& s, std::string_view key, std::string_view value) {
  if (key == "iso") s.iso = PathFromUtf8(value);
  else if (key == "game_dir") s.game_dir = PathFromUtf8(value);
  else if (key == "cache_dir") s.cache_dir = PathFromUtf8(value);
  else if (key == "clean_after") s.clean_after = value == "1";
  else if (key == "sha1") s.sha1 = value;
  else if (key == "kit_built") s.kit_built = value;
  else if (key == "dlss") s.dlss = value;
}

}  // namespace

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
  text += "iso=" + PathUtf8(s.iso) + "\n";
  text += "game_dir=" + PathUtf8(s.game_dir) + "\n";
  text += "cache_dir=" + PathUtf8(s.cache_dir) + "\n";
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
