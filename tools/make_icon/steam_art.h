#pragma once
// The pictures Steam shows for the launcher's entry in a library: drawn at
// build time from the launcher's look (its colours, its icon, its title) at
// the sizes Steam asks for. Standard library only but for the font
// rasteriser that Dear ImGui itself uses.

#include <cstdint>
#include <vector>

#include "config/steam_shortcuts.h"

namespace make_icon {

// Rows top to bottom, 4 bytes a pixel in B, G, R, A order, alpha not
// premultiplied (what a PNG holds).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
};

// One of kSteamArtwork's pictures, its title set in `font` (a TrueType
// file's bytes). Empty when the font cannot be read.
Picture DrawSteamArt(const SteamArtwork& art, const std::vector<unsigned char>& font);

}  // namespace make_icon
