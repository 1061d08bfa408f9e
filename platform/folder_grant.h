#pragma once
// The pieces of the preparation mode that decide and run the grant, apart
// from the elevation so they can be checked on their own.

#include <filesystem>
#include <string>

// True for a place the preparation must never open to every local user: a
// relative path; the root of a volume; a folder shared by all users or run by
// the system (Windows, System, ProgramData, Public, the user profiles, Common
// Files, the Start Menu and StartUp folders, the Program Files folders), or a
// folder that holds one; anything inside Windows, Common Files, the Start Menu
// or another user's profile. Decided on where the path really leads — ".."
// removed, short names expanded, links followed for the part that exists — so
// a folder that does not exist yet is judged too.
bool IsGrantRefused(const std::filesystem::path& folder);

// For an existing folder: true when it is empty or holds this game's install
// marker, the only folders whose content the grant may reach.
bool HoldsOnlyWhatMayBeOpened(const std::filesystem::path& folder);

// icacls from `system_folder` granting the Users group (S-1-5-32-545) modify
// rights on `folder`, inherited by the files and sub-folders made in it from
// then on, without success messages.
std::wstring GrantCommandLine(const std::filesystem::path& system_folder, const std::filesystem::path& folder);
