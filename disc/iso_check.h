#pragma once
// The disc check: is this image Kelb 2, and is it the disc version the project
// was tested with? Reads default.xex from the image and identifies it by its
// XEX2 header and SHA-1.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace disc {

// The title identifier Kelb 2 carries in its executable.
inline constexpr std::uint32_t kKelb2TitleId = 0x4B4C0002;

struct TestedVersion {
  std::string_view sha1;   // of default.xex, 40 lower-case hex digits
  std::string_view label;  // shown to the user
};

// The project's tested disc: its default.xex is the reference executable that
// tools/make_disc writes, byte for byte.
inline constexpr std::array<TestedVersion, 1> TestedVersions{{
    {"5b45befcee69482659488a8531092c0d9c0bab42",
     "Vallor : Kelb 2 — disque Xbox 360 sans zone (Media ID 5E13C07A)"},
}};

struct IsoCheck {
  bool ok = false;       // the image holds Kelb 2
  std::string message;   // why ok is false, in French; empty when ok
  bool file_missing = false;  // nothing at that path
  bool cut_short = false;     // default.xex lies past the end of the file: a copy that stopped
  bool is_xex = false;   // default.xex starts with "XEX2"
  std::uint32_t title_id = 0;
  std::uint32_t media_id = 0;
  std::string sha1;      // of the whole default.xex; empty when it was not read
  const TestedVersion* known = nullptr;
  std::vector<std::uint8_t> xex;  // the bytes of default.xex, written into the build later
};

struct XexInfo {
  bool is_xex = false;
  std::uint32_t title_id = 0;
  std::uint32_t media_id = 0;
  std::string sha1;
  const TestedVersion* known = nullptr;
};

// Never throws: every refusal, including running out of memory, comes back
// as ok false with a French message.
IsoCheck CheckIso(const std::filesystem::path& image);
XexInfo IdentifyXex(std::span<const std::uint8_t> xex);

}  // namespace disc
