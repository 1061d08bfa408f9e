#pragma once
// The pieces of the preparation mode that decide and run the grant, apart
// from the elevation so they can be checked on their own.

#include <filesystem>
#include <string>

// True for a place the preparation must never open to every local user: the
// root of a volume, the Windows folder or anything inside it, and the Program
// Files folders themselves (their sub-folders are fine). Decided on where the
// path really leads — ".." removed, short names expanded, links followed for
// the part that exists — so a folder that does not exist yet is judged too.
bool IsGrantRefused(const std::filesystem::path& folder);

// icacls from `system_folder` granting the Users group (S-1-5-32-545) modify
// rights on `folder`, inherited by files and sub-folders, applied to what is
// already inside, without success messages.
std::wstring GrantCommandLine(const std::filesystem::path& system_folder, const std::filesystem::path& folder);
