#include "tools/make_icon/make_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using make_icon::DrawIcon;
using make_icon::EncodeIco;
using make_icon::Image;
using make_icon::kIconSizes;

using Bytes = std::vector<std::uint8_t>;
using Pixel = std::array<std::uint8_t, 4>;  // B, G, R, A

// Read back from the file's bytes as Windows reads them, independently of
// how the encoder lays them out.
std::uint32_t U16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

struct Entry {
  int width_byte = 0, height_byte = 0, planes = 0, bit_count = 0;
  std::size_t bytes = 0, offset = 0;
};

Entry ReadEntry(const Bytes& ico, std::size_t index) {
  const std::size_t at = 6 + 16 * index;
  return {ico.at(at), ico.at(at + 1), static_cast<int>(U16(ico, at + 4)),
          static_cast<int>(U16(ico, at + 6)), U32(ico, at + 8), U32(ico, at + 12)};
}

std::size_t MaskRowBytes(int size) { return static_cast<std::size_t>((size + 31) / 32) * 4; }

// (x, y) from the top-left corner; a DIB stores its bottom row first.
Pixel PixelAt(const Bytes& ico, const Entry& e, int size, int x, int y) {
  const std::size_t at = e.offset + 40 + (static_cast<std::size_t>(size - 1 - y) * size + x) * 4;
  return {ico.at(at), ico.at(at + 1), ico.at(at + 2), ico.at(at + 3)};
}

bool Masked(const Bytes& ico, const Entry& e, int size, int x, int y) {
  const std::size_t mask = e.offset + 40 + static_cast<std::size_t>(size) * size * 4;
  const std::size_t at = mask + static_cast<std::size_t>(size - 1 - y) * MaskRowBytes(size) + x / 8;
  return (ico.at(at) & (0x80 >> (x % 8))) != 0;
}

std::vector<Image> LauncherIcon() {
  std::vector<Image> images;
  for (int size : kIconSizes) images.push_back(DrawIcon(size));
  return images;
}

TEST(EncodeIco, TheLauncherIconHoldsEverySizeAsA32BitDib) {
  const Bytes ico = EncodeIco(LauncherIcon());
  ASSERT_GE(ico.size(), 6u + 16 * kIconSizes.size());
  EXPECT_EQ(U16(ico, 0), 0u);
  EXPECT_EQ(U16(ico, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(U16(ico, 4), kIconSizes.size());

  std::size_t next = 6 + 16 * kIconSizes.size();
  for (std::size_t i = 0; i < kIconSizes.size(); ++i) {
    const int size = kIconSizes[i];
    SCOPED_TRACE(size);
    const Entry e = ReadEntry(ico, i);
    EXPECT_EQ(e.width_byte, size == 256 ? 0 : size);
    EXPECT_EQ(e.height_byte, size == 256 ? 0 : size);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.bit_count, 32);
    EXPECT_EQ(e.offset, next);
    EXPECT_EQ(e.bytes, 40 + static_cast<std::size_t>(size) * size * 4 + MaskRowBytes(size) * size);
    ASSERT_LE(e.offset + e.bytes, ico.size());
    next = e.offset + e.bytes;

    // BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
    EXPECT_EQ(U32(ico, e.offset), 40u);
    EXPECT_EQ(U32(ico, e.offset + 4), static_cast<std::uint32_t>(size));
    EXPECT_EQ(U32(ico, e.offset + 8), static_cast<std::uint32_t>(2 * size));
    EXPECT_EQ(U16(ico, e.offset + 12), 1u);
    EXPECT_EQ(U16(ico, e.offset + 14), 32u);
    EXPECT_EQ(U32(ico, e.offset + 16), 0u);  // BI_RGB

    // Rounded corners: the desktop shows through; the middle is the letter's.
    EXPECT_EQ(PixelAt(ico, e, size, 0, 0)[3], 0);
    EXPECT_TRUE(Masked(ico, e, size, 0, 0));
    EXPECT_EQ(PixelAt(ico, e, size, size / 2, size / 2)[3], 255);
    EXPECT_FALSE(Masked(ico, e, size, size / 2, size / 2));
  }
  EXPECT_EQ(next, ico.size());
}

struct LayoutCase {
  int size;
  std::size_t mask_row_bytes;
};

// Mask rows are padded to 4 bytes: one word up to 32 pixels, more above.
const LayoutCase kLayoutCases[] = {{2, 4}, {20, 4}, {32, 4}, {33, 8}, {256, 32}};

// A picture whose corners differ, so a flipped, mirrored or RGBA-ordered
// encoding shows.
Image Corners(int size) {
  Image image{size, Bytes(static_cast<std::size_t>(size) * size * 4, 0)};
  auto set = [&](int x, int y, Pixel p) {
    for (int c = 0; c < 4; ++c) image.bgra[(static_cast<std::size_t>(y) * size + x) * 4 + c] = p[c];
  };
  set(0, 0, {0, 0, 255, 255});                // opaque red
  set(size - 1, size - 1, {255, 0, 0, 100});  // faint blue: kept in colour, masked
  return image;
}

TEST(EncodeIco, StoresRowsBottomFirstInBgraWithAPaddedMask) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.size);
    const Bytes ico = EncodeIco({Corners(c.size)});
    ASSERT_FALSE(ico.empty());
    const Entry e = ReadEntry(ico, 0);
    EXPECT_EQ(e.bytes, 40 + static_cast<std::size_t>(c.size) * c.size * 4 + c.mask_row_bytes * c.size);
    EXPECT_EQ(e.offset + e.bytes, ico.size());

    const int last = c.size - 1;
    EXPECT_EQ(PixelAt(ico, e, c.size, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_FALSE(Masked(ico, e, c.size, 0, 0));
    EXPECT_EQ(PixelAt(ico, e, c.size, last, last), (Pixel{255, 0, 0, 100}));
    EXPECT_TRUE(Masked(ico, e, c.size, last, last));
    EXPECT_EQ(PixelAt(ico, e, c.size, last, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(Masked(ico, e, c.size, last, 0));
    EXPECT_TRUE(Masked(ico, e, c.size, 0, last));
  }
}

TEST(EncodeIco, RefusesImagesAnIconCannotHold) {
  const struct {
    const char* name;
    std::vector<Image> images;
  } cases[] = {
      {"no image", {}},
      {"empty image", {Image{}}},
      {"wider than 256", {Image{257, Bytes(257 * 257 * 4)}}},
      {"pixels missing", {Image{16, Bytes(16 * 16 * 4 - 1)}}},
      {"pixels left over", {Image{16, Bytes(16 * 16 * 4 + 4)}}},
      {"one bad among good", {DrawIcon(16), Image{32, Bytes(16 * 16 * 4)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(EncodeIco(c.images).empty());
  }
}

// At 16 pixels the letter must still have pixels of the full accent, not only
// a blend into the background, or it reads as a brown smudge.
TEST(DrawIcon, ShowsTheAccentAndTheBackgroundAtEverySize) {
  auto near = [](const std::uint8_t* p, int r, int g, int b) {
    return std::abs(p[2] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[0] - b) <= 1 && p[3] == 255;
  };
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const Image image = DrawIcon(size);
    ASSERT_EQ(image.size, size);
    ASSERT_EQ(image.bgra.size(), static_cast<std::size_t>(size) * size * 4);
    int accent = 0, background = 0;
    for (std::size_t i = 0; i < image.bgra.size(); i += 4) {
      accent += near(&image.bgra[i], 240, 115, 31);
      background += near(&image.bgra[i], 23, 26, 28);
    }
    EXPECT_GE(accent, size / 2);
    EXPECT_GE(background, size / 2);
  }
}

}  // namespace
