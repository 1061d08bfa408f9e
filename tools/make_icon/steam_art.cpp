#include "tools/make_icon/steam_art.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "imstb_truetype.h"
#include "tools/make_icon/colours.h"
#include "tools/make_icon/make_icon.h"

namespace make_icon {

namespace {

Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Premultiplied colour and coverage, composited with "over".
struct Pixel {
  float r = 0, g = 0, b = 0, a = 0;
};

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;

  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}

  void Over(int x, int y, Colour colour, float alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0.0f) return;
    Pixel& p = pixels[static_cast<std::size_t>(y) * width + x];
    const float keep = 1.0f - alpha;
    p = {colour.r * alpha + p.r * keep, colour.g * alpha + p.g * keep, colour.b * alpha + p.b * keep,
         alpha + p.a * keep};
  }
};

std::uint8_t Byte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

Picture ToPicture(const Canvas& canvas) {
  Picture picture{canvas.width, canvas.height, {}};
  picture.bgra.reserve(canvas.pixels.size() * 4);
  for (const Pixel& p : canvas.pixels) {
    const float a = p.a > 0.0f ? p.a : 1.0f;
    picture.bgra.push_back(Byte(p.b / a));
    picture.bgra.push_back(Byte(p.g / a));
    picture.bgra.push_back(Byte(p.r / a));
    picture.bgra.push_back(Byte(p.a));
  }
  return picture;
}

// The window's background, a little lighter towards the top, and a soft
// glow of the accent behind where the emblem goes.
void Background(Canvas& canvas, float glow_x, float glow_y, float glow_radius) {
  for (int y = 0; y < canvas.height; ++y) {
    const Colour row = Mix(kPanel, kBackground, static_cast<float>(y) / static_cast<float>(canvas.height));
    for (int x = 0; x < canvas.width; ++x) {
      const float d = std::hypot(static_cast<float>(x) - glow_x, static_cast<float>(y) - glow_y) / glow_radius;
      const float glow = 0.22f * std::max(0.0f, 1.0f - d) * std::max(0.0f, 1.0f - d);
      canvas.Over(x, y, Mix(row, kAccent, glow), 1.0f);
    }
  }
}

// The launcher's icon, `size` pixels wide, its top left at (left, top).
void Emblem(Canvas& canvas, int left, int top, int size, float opacity) {
  const Image icon = DrawIcon(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &icon.bgra[(static_cast<std::size_t>(y) * size + x) * 4];
      canvas.Over(left + x, top + y, {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f}, opacity * p[3] / 255.0f);
    }
  }
}

struct Run {
  std::string_view text;  // ASCII
  Colour colour;
};

class Typesetter {
 public:
  explicit Typesetter(const std::vector<unsigned char>& font) {
    ok_ = !font.empty() && stbtt_InitFont(&info_, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)) != 0;
  }
  bool ok() const { return ok_; }

  // The runs' width at `pixels` of cap-to-descender height.
  float Width(const std::vector<Run>& runs, float pixels) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, pixels);
    float width = 0.0f;
    int previous = 0;
    for (const Run& run : runs) {
      for (const char c : run.text) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info_, c, &advance, &bearing);
        if (previous) width += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(&info_, previous, c));
        width += scale * static_cast<float>(advance);
        previous = c;
      }
    }
    return width;
  }

  // The runs on one line from `left`, their baseline at `baseline`.
  void Draw(Canvas& canvas, const std::vector<Run>& runs, float pixels, float left, float baseline,
            float shadow = 0.0f) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, pixels);
    float pen = left;
    int previous = 0;
    for (const Run& run : runs) {
      for (const char c : run.text) {
        if (previous) pen += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(&info_, previous, c));
        const int offset = static_cast<int>(std::lround(pixels * 0.035f));
        if (shadow > 0.0f) Glyph(canvas, c, scale, pen + offset, baseline + offset, {0, 0, 0}, shadow);
        Glyph(canvas, c, scale, pen, baseline, run.colour, 1.0f);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info_, c, &advance, &bearing);
        pen += scale * static_cast<float>(advance);
        previous = c;
      }
    }
  }

 private:
  void Glyph(Canvas& canvas, int c, float scale, float x, float baseline, Colour colour, float alpha) const {
    const float shift_x = x - std::floor(x);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&info_, c, scale, scale, shift_x, 0.0f, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    std::vector<unsigned char> coverage(static_cast<std::size_t>(w) * h);
    stbtt_MakeCodepointBitmapSubpixel(&info_, coverage.data(), w, h, w, scale, scale, shift_x, 0.0f, c);
    const int left = static_cast<int>(std::floor(x)) + x0;
    const int top = static_cast<int>(std::lround(baseline)) + y0;
    for (int y = 0; y < h; ++y) {
      for (int px = 0; px < w; ++px) {
        canvas.Over(left + px, top + y, colour, alpha * coverage[static_cast<std::size_t>(y) * w + px] / 255.0f);
      }
    }
  }

  stbtt_fontinfo info_{};
  bool ok_ = false;
};

const std::vector<Run> kKelb = {{"Kelb 2", kAccent}};
const std::vector<Run> kVorovi = {{"Vorovi", kWhite}};
const std::vector<Run> kTitle = {{"Kelb 2 ", kAccent}, {"Vorovi", kWhite}};

// The largest size up to `pixels` at which the runs fit in `width`.
float Fit(const Typesetter& type, const std::vector<Run>& runs, float pixels, float width) {
  const float natural = type.Width(runs, pixels);
  return natural > width ? pixels * width / natural : pixels;
}

void Portrait(Canvas& canvas, const Typesetter& type) {
  const float w = static_cast<float>(canvas.width);
  Background(canvas, w / 2, 330.0f, 420.0f);
  Emblem(canvas, canvas.width / 2 - 150, 170, 300, 1.0f);
  const float size = std::min(Fit(type, kKelb, 120.0f, w * 0.84f), Fit(type, kVorovi, 120.0f, w * 0.84f));
  type.Draw(canvas, kKelb, size, (w - type.Width(kKelb, size)) / 2, 640.0f);
  type.Draw(canvas, kVorovi, size, (w - type.Width(kVorovi, size)) / 2, 640.0f + size * 1.05f);
}

void Wide(Canvas& canvas, const Typesetter& type) {
  Background(canvas, 200.0f, 215.0f, 360.0f);
  Emblem(canvas, 70, 85, 260, 1.0f);
  const float left = 380.0f;
  const float room = static_cast<float>(canvas.width) - left - 50.0f;
  const float size = std::min(Fit(type, kKelb, 120.0f, room), Fit(type, kVorovi, 120.0f, room));
  type.Draw(canvas, kKelb, size, left, 200.0f);
  type.Draw(canvas, kVorovi, size, left, 200.0f + size * 1.05f);
}

// Steam puts the logo over the hero: the hero has no title of its own, and
// its emblem stands to the right, clear of where the logo goes.
void Hero(Canvas& canvas) {
  Background(canvas, 1500.0f, 310.0f, 900.0f);
  Emblem(canvas, 1280, 70, 480, 0.85f);
}

// Over whatever picture Steam shows behind it: transparent, the title with
// a shadow that keeps it readable on a light one.
void Logo(Canvas& canvas, const Typesetter& type) {
  const float w = static_cast<float>(canvas.width);
  const float size = Fit(type, kTitle, 170.0f, w * 0.94f);
  type.Draw(canvas, kTitle, size, (w - type.Width(kTitle, size)) / 2,
            static_cast<float>(canvas.height) / 2 + size * 0.36f, 0.6f);
}

}  // namespace

Picture DrawSteamArt(const SteamArtwork& art, const std::vector<unsigned char>& font) {
  const Typesetter type(font);
  if (!type.ok()) return {};
  Canvas canvas(art.width, art.height);
  switch (art.kind) {
    case SteamArt::Portrait: Portrait(canvas, type); break;
    case SteamArt::Wide: Wide(canvas, type); break;
    case SteamArt::Hero: Hero(canvas); break;
    case SteamArt::Logo: Logo(canvas, type); break;
  }
  return ToPicture(canvas);
}

}  // namespace make_icon
