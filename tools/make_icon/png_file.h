#pragma once
// A picture written as a PNG file by Windows' imaging component: the build's
// drawings and the tests' screenshots. Nothing but the picture goes in (no
// time, no text), so the same pixels give the same bytes.

#include <cstdint>
#include <filesystem>
#include <vector>

// `bgra`: rows top to bottom, 4 bytes a pixel, alpha not premultiplied.
// COM must be initialised on the calling thread.
bool WritePng(unsigned width, unsigned height, const std::vector<std::uint8_t>& bgra,
              const std::filesystem::path& file);
