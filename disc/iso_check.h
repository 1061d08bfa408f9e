#pragma once
// The disc check: is this image the game's? Reads default.xex from the image
// and identifies it by its XEX2 header (the title id) and its SHA-1, by which
// the caller tells a tested disc version.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace disc {

struct IsoCheck {
  bool ok = false;       // the image holds the game: its default.xex carries the title id asked for
  std::string message;   // why ok is false, in French; empty when ok
  bool file_missing = false;  // nothing at that path
  bool cut_short = false;     // default.xex lies past the end of the file: a copy that stopped
  bool is_xex = false;   // default.xex starts with "XEX2"
  std::uint32_t title_id = 0;
  std::uint32_t media_id = 0;
  std::string sha1;      // of the whole default.xex; empty when it was not read
  std::vector<std::uint8_t> xex;  // the bytes of default.xex, written into the build later
};

struct XexInfo {
  bool is_xex = false;
  std::uint32_t title_id = 0;
  std::uint32_t media_id = 0;
  std::string sha1;
};

// Never throws: every refusal, including running out of memory, comes back
// as ok false with a French message.
IsoCheck CheckIso(const std::filesystem::path& image, std::uint32_t title_id);
XexInfo IdentifyXex(std::span<const std::uint8_t> xex);

}  // namespace disc
