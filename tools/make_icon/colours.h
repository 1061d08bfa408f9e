#pragma once
// The launcher's colours (app/look.cpp, ui/widgets.h), for what is drawn at
// build time in its look: the icon and the Steam entry's pictures.

namespace make_icon {

struct Colour {
  float r = 0, g = 0, b = 0;
};

inline constexpr Colour kBackground{0.09f, 0.10f, 0.11f};  // the window's background
inline constexpr Colour kPanel{0.16f, 0.17f, 0.19f};       // its lighter panels
inline constexpr Colour kAccent{0.94f, 0.45f, 0.12f};
inline constexpr Colour kWhite{0.96f, 0.96f, 0.96f};

}  // namespace make_icon
