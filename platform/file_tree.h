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

// Removes `path` and everything under it. A link inside is removed itself,
// never entered; read-only files go too. On a failure the walk goes on with
// the rest, and `ec` holds the first failure. A missing `path` is no failure.
bool RemoveTree(const std::filesystem::path& path, std::error_code& ec);
