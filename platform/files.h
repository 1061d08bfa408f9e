#pragma once
// Two questions about a folder asked before writing into it: how much room
// is there, and may this user write there at all.

#include <cstdint>
#include <filesystem>
#include <system_error>

// Bytes available to the calling user (quotas included) on the volume of
// `path`, or of its nearest existing ancestor when it does not exist yet;
// 0 when that cannot be had.
std::uint64_t FreeSpace(const std::filesystem::path& path);

// True when a file can be created in `folder`. Nothing is created or left
// behind, and a missing folder is simply not writable.
bool IsFolderWritable(const std::filesystem::path& folder);

// `path` when it exists, else its nearest existing ancestor: what a folder
// that is still to be created will live on. Empty when nothing of it exists.
inline std::filesystem::path NearestExisting(std::filesystem::path path) {
  while (!path.empty()) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
    if (!path.has_parent_path() || path.parent_path() == path) return {};
    path = path.parent_path();
  }
  return path;
}
