#include "tools/make_icon/make_icon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tools/make_icon/colours.h"

namespace make_icon {

namespace {

struct Vec {
  float x = 0, y = 0;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
float Length(Vec a) { return std::sqrt(Dot(a, a)); }

// Signed distances, negative inside. Coordinates run from 0 to 1 across the
// icon, y downwards.
float RoundedBox(Vec p, Vec centre, Vec half, float radius) {
  const float qx = std::abs(p.x - centre.x) - half.x + radius;
  const float qy = std::abs(p.y - centre.y) - half.y + radius;
  const float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Stroke(Vec p, Vec a, Vec b, float half_width) {
  const Vec pa = p - a, ba = b - a;
  const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
  return Length({pa.x - ba.x * h, pa.y - ba.y * h}) - half_width;
}

// Three strokes cut by the letter's box, so the stem and the ends of the arms
// are square like a printed letter's rather than round like a pen's.
float LetterK(Vec p) {
  constexpr float kLeft = 0.29f, kRight = 0.75f, kTop = 0.22f, kBottom = 0.78f;
  constexpr float kHalfWidth = 0.085f;
  const float stem = Stroke(p, {kLeft + kHalfWidth, 0.0f}, {kLeft + kHalfWidth, 1.0f}, kHalfWidth);
  const float arm = Stroke(p, {kLeft + kHalfWidth, 0.56f}, {0.84f, 0.10f}, kHalfWidth);
  const float leg = Stroke(p, {0.47f, 0.44f}, {0.84f, 0.90f}, kHalfWidth);
  const float box = RoundedBox(p, {(kLeft + kRight) / 2, (kTop + kBottom) / 2},
                               {(kRight - kLeft) / 2, (kBottom - kTop) / 2}, 0.0f);
  return std::max(std::min({stem, arm, leg}), box);
}

// Share of a pixel a shape covers, from its distance in pixels: a one-pixel
// ramp across the edge is what a box filter gives for a straight edge.
float Coverage(float distance, int size) {
  return std::clamp(0.5f - distance * static_cast<float>(size), 0.0f, 1.0f);
}

std::uint8_t Byte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The 1-bit AND mask: rows padded to 4 bytes, set bits transparent.
std::size_t MaskStride(int size) { return static_cast<std::size_t>((size + 31) / 32) * 4; }

std::size_t DibBytes(int size) {
  const auto rows = static_cast<std::size_t>(size);
  return 40 + rows * rows * 4 + MaskStride(size) * rows;
}

void PutDib(std::vector<std::uint8_t>& out, const Image& image) {
  const int size = image.size;
  // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(size));
  Put32(out, static_cast<std::uint32_t>(size * 2));
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits a pixel
  Put32(out, 0);   // BI_RGB
  Put32(out, static_cast<std::uint32_t>(DibBytes(size) - 40));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);

  // A DIB is stored bottom row first.
  const auto row_bytes = static_cast<std::size_t>(size) * 4;
  for (int y = size - 1; y >= 0; --y) {
    const auto row = image.bgra.begin() + static_cast<std::ptrdiff_t>(row_bytes * y);
    out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> mask(MaskStride(size), 0);
    for (int x = 0; x < size; ++x) {
      const std::uint8_t alpha = image.bgra[(static_cast<std::size_t>(y) * size + x) * 4 + 3];
      if (alpha < 128) mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), mask.begin(), mask.end());
  }
}

}  // namespace

Image DrawIcon(int size) {
  Image image{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Vec p{(x + 0.5f) / size, (y + 0.5f) / size};
      const float square = Coverage(RoundedBox(p, {0.5f, 0.5f}, {0.47f, 0.47f}, 0.19f), size);
      const float letter = std::min(Coverage(LetterK(p), size), square);
      auto mix = [&](float dark, float accent) { return Byte(dark + (accent - dark) * letter); };
      std::uint8_t* pixel = &image.bgra[(static_cast<std::size_t>(y) * size + x) * 4];
      pixel[0] = mix(kBackground.b, kAccent.b);
      pixel[1] = mix(kBackground.g, kAccent.g);
      pixel[2] = mix(kBackground.r, kAccent.r);
      pixel[3] = Byte(square);
    }
  }
  return image;
}

std::vector<std::uint8_t> EncodeIco(const std::vector<Image>& images) {
  if (images.empty() || images.size() > 0xFFFF) return {};
  for (const Image& image : images) {
    if (image.size < 1 || image.size > 256) return {};
    if (image.bgra.size() != static_cast<std::size_t>(image.size) * image.size * 4) return {};
  }

  std::vector<std::uint8_t> out;
  // ICONDIR: reserved, type 1 (icon), count.
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(images.size()));
  std::size_t offset = 6 + 16 * images.size();
  for (const Image& image : images) {
    // ICONDIRENTRY; a width or height of 256 is written as 0.
    out.push_back(static_cast<std::uint8_t>(image.size & 0xFF));
    out.push_back(static_cast<std::uint8_t>(image.size & 0xFF));
    out.push_back(0);  // colours in a palette: none
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(DibBytes(image.size)));
    Put32(out, static_cast<std::uint32_t>(offset));
    offset += DibBytes(image.size);
  }
  for (const Image& image : images) PutDib(out, image);
  return out;
}

}  // namespace make_icon
