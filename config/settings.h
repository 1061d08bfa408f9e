#pragma once
// The launcher's remembered choices and their small text file. Standard
// library only: the file is outside input, and its parser is fuzzed natively.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Whether NVIDIA DLSS goes with the game; the file says "yes", "no" or nothing
// (not asked yet), and any other answer counts as "no".
enum class DlssChoice { NotAsked, Yes, No };
DlssChoice ParseDlssChoice(std::string_view text);
std::string_view DlssChoiceText(DlssChoice choice);

struct Settings {
  std::filesystem::path iso;
  std::filesystem::path game_dir;   // empty: the default game folder
  std::filesystem::path cache_dir;  // empty: the default cache folder
  bool clean_after = false;
  std::string sha1;       // of the default.xex of the last successful build
  std::string kit_built;  // kit version of the last successful build
  DlssChoice dlss = DlssChoice::NotAsked;
};

// Never fails: a missing or unreadable file gives the defaults. The second
// form also says, in one French line, when a file exists but could not be
// read (a missing one is a first run, and says nothing).
Settings LoadSettings(const std::filesystem::path& file);
Settings LoadSettings(const std::filesystem::path& file, std::string& message);

// Writes the whole file, or leaves the previous one intact; reports nothing.
void SaveSettings(const Settings& settings, const std::filesystem::path& file);
// The same; on false, `ec` says why.
bool SaveSettings(const Settings& settings, const std::filesystem::path& file, std::error_code& ec);

// The file's text, exactly seven lines; and its reading, line by line, from
// UTF-8 with or without a byte-order mark, or UTF-16 with one.
std::string SettingsText(const Settings& settings);
Settings ParseSettings(std::string_view text);
