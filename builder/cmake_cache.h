#pragma once
// What the build reads back from CMake's CMakeCache.txt: whether an earlier
// configuration was made with this kit, and whether an installed Visual Studio
// or Windows SDK slipped into it. Standard library only.

#include <filesystem>
#include <string>
#include <string_view>

namespace builder {

// The value of `name` in a cache of NAME:TYPE=VALUE lines, from its first
// entry, without trailing spaces or carriage returns; empty when the file
// cannot be read or has no such entry.
std::string ReadCacheValue(const std::filesystem::path& cache_file, std::string_view name);

// Equal once ASCII letters are lower-cased and backslashes made slashes:
// Windows paths that name the same file as CMake and we each spell it.
bool SamePathLoose(std::string_view a, std::string_view b);

// The first line mentioning an installed Visual Studio or Windows Kits
// folder, as written, cut to 200 bytes plus "..."; false when there is none or
// the file cannot be read.
bool FindInstalledToolchain(const std::filesystem::path& cache_file, std::string& line);

}  // namespace builder
