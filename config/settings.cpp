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
  else if (key == "dlss") s.dlss = ParseDlssChoice(value);
}

// UTF-16 bytes as UTF-8; a last odd byte becomes U+FFFD.
std::string Utf16BytesToUtf8(std::string_view bytes, bool big_endian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  }
  std::string text = Utf16ToUtf8(units);
  if (bytes.size() % 2) text += "\xEF\xBF\xBD";
  return text;
}

// The file as UTF-8, whatever mark an editor put in front: Notepad writes
// UTF-8 with a mark, or UTF-16 ("Unicode").
std::string AsUtf8(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::string(text.substr(3));
  if (text.substr(0, 2) == "\xFF\xFE") return Utf16BytesToUtf8(text.substr(2), false);
  if (text.substr(0, 2) == "\xFE\xFF") return Utf16BytesToUtf8(text.substr(2), true);
  return std::string(text);
}

}  // namespace

Settings ParseSettings(std::string_view raw) {
  const std::string utf8 = AsUtf8(raw);
  std::string_view text = utf8;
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
  text += "dlss=" + std::string(DlssChoiceText(s.dlss)) + "\n";
  return text;
}

DlssChoice ParseDlssChoice(std::string_view text) {
  // Any answer but "yes" is one: the question is not asked again.
  return text == "yes" ? DlssChoice::Yes : text.empty() ? DlssChoice::NotAsked : DlssChoice::No;
}

std::string_view DlssChoiceText(DlssChoice choice) {
  return choice == DlssChoice::Yes ? "yes" : choice == DlssChoice::No ? "no" : "";
}

Settings LoadSettings(const fs::path& file) {
  std::string ignored;
  return LoadSettings(file, ignored);
}

Settings LoadSettings(const fs::path& file, std::string& message) {
  const std::string unreadable =
      "Le fichier des réglages " + PathText(file) + " n'a pas pu être lu : les réglages par défaut sont utilisés.";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // A missing file is a first run, nothing to say.
    std::error_code ec;
    if (fs::exists(file, ec) || ec) message = unreadable;
    return Settings{};
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    message = unreadable;
    return Settings{};
  }
  return ParseSettings(text.str());
}

void SaveSettings(const Settings& settings, const fs::path& file) {
  std::error_code ec;
  SaveSettings(settings, file, ec);
}

bool SaveSettings(const Settings& settings, const fs::path& file, std::error_code& ec) {
  // A crash or a full disk mid-write must not cost the user their choices:
  // the file is replaced whole or not at all.
  return WriteFileReplacing(file, SettingsText(settings), ec);
}
