#pragma once
// The launcher's remembered choices and their small text file. Standard
// library only: the file is outside input, and its parser is fuzzed natively.

#include <filesystem>
#include <string>
#include <string_view>

struct Settings {
  std::filesystem::path iso;
  std::filesystem::path game_dir;   // empty: the default game folder
  std::filesystem::path cache_dir;  // empty: the default cache folder
  bool clean_after = false;
  std::string sha1;       // of the default.xex of the last successful build
  std::string kit_built;  // kit version of the last successful build
  std::string dlss;       // "yes", "no", or empty when not asked yet
};

// Never fails: a missing or unreadable file gives the defaults.
Settings LoadSettings(const std::filesystem::path& file);

// Writes the whole file, or leaves the previous one intact; reports nothing.
void SaveSettings(const Settings& settings, const std::filesystem::path& file);

// The file's text, exactly seven lines; and its reading, line by line.
std::string SettingsText(const Settings& settings);
Settings ParseSettings(std::string_view text);
