#pragma once
// What a support report says about the machine: the Windows version, and
// whether, and which, Wine runs the launcher.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// "Windows 10.0.19045" as the kernel reports it (not the compatibility
// version an application without the right manifest would be told).
std::string WindowsVersionText();

// Wine's version ("9.0") when the launcher runs under Wine or Proton; empty
// on Windows.
std::string WineVersion();

// The physical memory free now, as Windows counts it (under Wine, Linux's
// available memory); nothing when it cannot be read.
std::optional<std::uint64_t> AvailableMemory();

// The logical processors of every processor group; 0 when unknown.
unsigned LogicalProcessors();

// The name the user logged on with, UTF-8; empty when Windows does not say.
std::string UserName();

// Under Wine, the Linux home folder as Windows sees it (Z:\home\alice);
// empty on Windows.
std::filesystem::path WineHomeFolder();

// The folders Windows' controlled folder access keeps unknown programs from
// writing into, without telling them why, while it blocks: the user's and
// the public Documents, Pictures, Videos, Music, Desktop and Favorites, and
// those an administrator added. Empty when it is off or only audits.
std::vector<std::filesystem::path> ControlledFolders();
