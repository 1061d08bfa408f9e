#pragma once
// Pictures of a window as the screen shows it, for the tests that run the real
// launcher: capture, save as PNG, read back.

#include <windows.h>

#include <filesystem>
#include <vector>

struct Image {
  UINT width = 0;
  UINT height = 0;
  std::vector<BYTE> bgra;  // top-down rows, alpha forced opaque

  bool operator==(const Image& other) const {
    return width == other.width && height == other.height && bgra == other.bgra;
  }
};

// The window's client area; empty when it has none.
Image CaptureClientArea(HWND hwnd);

// One colour all over: a window shown before anything was drawn in it.
bool OneColour(const Image& image);

// Whether Windows puts anything of a visible window on the screen: a window
// region may cut it down to nothing, and a layered window shows nothing
// until its attributes are set, nor at alpha 0. (Xvfb has no compositor and
// shows a window at alpha 0 all the same: that is not what Windows shows.)
bool ShowsOnScreen(HWND hwnd);

// COM must be initialised on the calling thread.
bool SavePng(const Image& image, const std::filesystem::path& file);
// A picture saved earlier; empty when it cannot be read.
Image LoadPng(const std::filesystem::path& file);
