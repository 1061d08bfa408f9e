#pragma once
// The game's kelb2.toml (disc image, cache and saves folders) and the one-time
// carry-over of saves from the game folder to the saves folder.

#include <filesystem>
#include <string>

#include "config/layout.h"
#include "config/settings.h"

// Carries old saves over, then sets the three keys the launcher owns in
// game/kelb2.toml, leaving every other line as it was. On false, `message`
// says why (in French) and the file is untouched.
bool WriteGameConfig(const Layout& layout, const Settings& settings, std::string& message);

// The same, written to `file` instead of over game/kelb2.toml (which is still
// the text edited): the install stages it with the game's other files.
bool WriteGameConfig(const Layout& layout, const Settings& settings, const std::filesystem::path& file,
                     std::string& message);
