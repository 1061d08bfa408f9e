#include "builder/cmake_cache.h"

#include <fstream>

namespace builder {

namespace {

constexpr size_t kShownLineBytes = 200;

// Installed toolchains live under these folders whatever the drive; a path
// written by CMake or by a Windows tool may use either slash.
constexpr std::string_view kInstalledToolchainNeedles[] = {
    "microsoft visual studio",
    "program files (x86)/windows kits",
    "program files (x86)\\windows kits",
    "program files/windows kits",
    "program files\\windows kits",
};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// Opened in binary mode: a text-mode stream of the Windows runtime stops at a
// stray Ctrl-Z; line ends are dealt with by hand instead.
bool NextLine(std::ifstream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

std::string ReadCacheValue(const std::filesystem::path& cache_file, std::string_view name) {
  std::ifstream in(cache_file, std::ios::binary);
  std::string line;
  while (in && NextLine(in, line)) {
    if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 || line[name.size()] != ':') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return {};
    std::string value = line.substr(equals + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    return value;
  }
  return {};
}

bool SamePathLoose(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = LowerAscii(a[i]);
    char y = LowerAscii(b[i]);
    if (x == '\\') x = '/';
    if (y == '\\') y = '/';
    if (x != y) return false;
  }
  return true;
}

bool FindInstalledToolchain(const std::filesystem::path& cache_file, std::string& line) {
  std::ifstream in(cache_file, std::ios::binary);
  std::string text;
  while (in && NextLine(in, text)) {
    const std::string lower = LowerAscii(text);
    bool found = false;
    for (std::string_view needle : kInstalledToolchainNeedles) found = found || lower.find(needle) != std::string::npos;
    if (!found) continue;
    line = text.size() <= kShownLineBytes ? text : text.substr(0, kShownLineBytes) + "...";
    return true;
  }
  return false;
}

}  // namespace builder
