#pragma once
// Two questions about a folder asked before writing into it: how much room
// is there, and may this user write there at all.

#include <cstdint>
#include <filesystem>

// Bytes available to the calling user (quotas included) on the volume of
// `path`, or of its nearest existing ancestor when it does not exist yet;
// 0 when that cannot be had.
std::uint64_t FreeSpace(const std::filesystem::path& path);

// True when a file can be created in `folder`. Nothing is created or left
// behind, and a missing folder is simply not writable.
bool IsFolderWritable(const std::filesystem::path& folder);
