#pragma once
// How much free room a build needs in each folder: checked on the folders
// page and again before a build starts, and named in the same words.

#include <cstdint>

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The build folder lives under the game folder. A rebuild over an installed
// game needs only the room of the installed files, for the staged copy.
inline constexpr std::uint64_t kGameSpaceNeeded = 6 * kGiB;
inline constexpr const char* kGameSpaceNeededText = "6 Go";

inline constexpr std::uint64_t kCacheSpaceNeeded = 1 * kGiB;
inline constexpr const char* kCacheSpaceNeededText = "1 Go";
