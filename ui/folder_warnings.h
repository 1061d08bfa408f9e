#pragma once
// What may go wrong later with a chosen folder, said before anything is
// written there: cloud sync, the volume's file system and drive, a path the
// build would push past 260 characters, Wine's view of the Linux root. Only
// warnings; nothing here stops the user.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/volume.h"

// How many characters the build's own paths add to the game folder's: the
// deepest of the files the project copy and its objects would have (from
// the kit's project tree) and of the Microsoft libraries' files.
std::size_t BuildPathReach(const std::filesystem::path& kit_project);

// One French sentence per problem, in a fixed order. `synced_folders` are the
// OneDrive folders of the environment, `controlled_folders` those Windows'
// controlled folder access guards (none while it is off); `build_reach` is 0
// for a folder the build writes nothing deep into (the cache).
std::vector<std::string> FolderWarnings(const std::filesystem::path& folder, const VolumeFacts& volume,
                                        const std::vector<std::filesystem::path>& synced_folders,
                                        const std::vector<std::filesystem::path>& controlled_folders,
                                        std::size_t build_reach);
