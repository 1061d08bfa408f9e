#pragma once
// Editing the few keys the launcher owns in a TOML file, line by line, so that
// everything else in the file stays as the game or the user wrote it.

#include <string>
#include <string_view>
#include <vector>

// Sets `key` in `[section]` to `value` (already quoted): replaces the first
// matching key line of the last such section, or inserts the key after the
// section's last non-empty line, or appends the section at the end.
void SetTomlKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                std::string_view value);

// A TOML basic string holding `text` (UTF-8).
std::string TomlQuote(std::string_view text);

// The file's lines (split at line feeds, one final carriage return dropped),
// and the text that writes them back with line feeds only.
std::vector<std::string> SplitTomlLines(std::string_view text);
std::string JoinTomlLines(const std::vector<std::string>& lines);
