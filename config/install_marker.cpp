#include "config/install_marker.h"

#include <charconv>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "kelb2-installation 1";

bool IsSha1Hex(std::string_view text) {
  if (text.size() != 40) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool ParseLine(std::string_view line, InstalledFile& file) {
  const size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view size = line.substr(0, first);
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), file.size);
  if (error != std::errc() || end != size.data() + size.size()) return false;
  const std::string_view rest = line.substr(first + 1);
  if (rest.size() < 42 || rest[40] != ' ' || !IsSha1Hex(rest.substr(0, 40))) return false;
  file.sha1 = rest.substr(0, 40);
  file.name = rest.substr(41);
  return IsPlainFileName(file.name);
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::string InstallMarkerText(const std::vector<InstalledFile>& files) {
  std::string text(kHeader);
  text += '\n';
  for (const InstalledFile& file : files) {
    text += std::to_string(file.size) + ' ' + file.sha1 + ' ' + file.name + '\n';
  }
  return text;
}

bool ParseInstallMarker(std::string_view text, std::vector<InstalledFile>& files) {
  files.clear();
  if (text.substr(0, kHeader.size()) != kHeader) return false;
  text.remove_prefix(kHeader.size());
  // Written in one piece and always ending with a newline: a file cut short
  // is not a marker.
  if (text.empty() || text.front() != '\n' || text.back() != '\n') return false;
  text.remove_prefix(1);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    InstalledFile file;
    if (!ParseLine(text.substr(0, end), file)) return false;
    files.push_back(std::move(file));
    text.remove_prefix(end + 1);
  }
  return true;
}

bool ReadInstallMarker(const fs::path& folder, std::vector<InstalledFile>& files) {
  files.clear();
  std::ifstream in(folder / kInstallMarkerName, std::ios::binary);
  if (!in) return false;
  // A marker lists a few dozen files; anything far larger is not one.
  std::string text;
  text.resize(1 << 20);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() == (1 << 20)) return false;
  return ParseInstallMarker(text, files);
}
