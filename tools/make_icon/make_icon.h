#pragma once
// The launcher's icon: drawn from the launcher's colours at each size Windows
// asks for, and packed as an .ico file for the resource script. Standard
// library only, so the drawing and the packing are tested natively too.

#include <array>
#include <cstdint>
#include <vector>

namespace make_icon {

// The sizes Explorer, the taskbar and Alt+Tab pick from at 100 % to 250 %.
inline constexpr std::array<int, 8> kIconSizes = {16, 20, 24, 32, 40, 48, 64, 256};

// A square picture, rows top to bottom, 4 bytes a pixel in B, G, R, A order,
// alpha not premultiplied (what a 32-bit icon holds).
struct Image {
  int size = 0;
  std::vector<std::uint8_t> bgra;
};

// An orange "K" on a rounded dark square, anti-aliased; transparent outside.
Image DrawIcon(int size);

// The .ico bytes of the images, one 32-bit DIB entry each. Empty when an
// image is not 1 to 256 pixels wide or its pixels do not fill it.
std::vector<std::uint8_t> EncodeIco(const std::vector<Image>& images);

}  // namespace make_icon
