#pragma once
// Editing the few keys the launcher owns in a TOML file, line by line, so that
// everything else in the file stays as the game or the user wrote it.

#include <string>
#include <string_view>
#include <vector>

// Sets `key` in the table `section` to `value` (already quoted): replaces the
// line that defines it, however its key is written ("[ section ]", quoted,
// escaped or dotted keys), keeping that key's form; or inserts the key after
// the table's last non-empty line, beside the table's dotted keys, or in a new
// [section] at the end. Every other line stays as it was. False, with
// `message` saying why (in French) and `lines` untouched, for a file it
// cannot follow or a table it cannot edit line by line (an inline table, a
// multi-line string left open, the key used as a table, the key or its table
// defined twice).
bool SetTomlKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                std::string_view value, std::string& message);

// A TOML basic string holding `text` (UTF-8).
std::string TomlQuote(std::string_view text);

// The file's lines (split at line feeds, one final carriage return dropped, a
// leading byte-order mark dropped), and the text that writes them back with
// line feeds only.
std::vector<std::string> SplitTomlLines(std::string_view text);
std::string JoinTomlLines(const std::vector<std::string>& lines);
