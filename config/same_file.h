#pragma once
// Whether two paths name the same file or folder.

#include <filesystem>

// Compares the volume and file identity the system gives for both paths
// (libstdc++'s equivalent() compares inode numbers, which are 0 on Windows).
// False when either cannot be opened.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);
