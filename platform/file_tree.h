#pragma once
// Walking and removing a whole folder without ever going through a link.
// The standard library's walk follows junctions and symbolic links on this
// toolchain, and under Wine a link made on the Linux side looks like any
// folder: removing a folder that holds one would empty whatever it leads to
// (a shared library folder, the user's home, under Wine even "/").

#include <cstdint>
#include <filesystem>
#include <system_error>

// The bytes of the files under `path` (of `path` itself when it is a file);
// what a link leads to is not counted.
std::uint64_t TreeBytes(const std::filesystem::path& path);

// Removes `path` and everything under it. A junction or symbolic link inside
// is removed itself, never entered; under Wine a link made on the Linux side
// is left where it is (Wine would remove what it leads to), and counts as a
// failure. Read-only files and folders go too. On a failure the walk goes on
// with the rest, and `ec` holds the first failure. A missing `path` is no
// failure; a drive's root is never removed.
bool RemoveTree(const std::filesystem::path& path, std::error_code& ec);

// Whether `path` itself is a junction or a symbolic link (under Wine, a Linux
// link too): what it leads to is somebody else's.
bool IsLinkOrJunction(const std::filesystem::path& path);
