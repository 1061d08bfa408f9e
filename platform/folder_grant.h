#pragma once
// The pieces of the preparation mode that decide and make the grant, apart
// from the elevation so they can be checked on their own. The elevated copy
// acts only on what it holds open and checked itself (platform/held_folder.h)
// and grants through those handles, never through a path again.

#include <windows.h>

#include <filesystem>
#include <string>

#include "config/game.h"

// Exit codes of the preparation mode.
constexpr int kPrepared = 0;
constexpr int kPrepareNotAFolder = 2;  // not a folder it may open: refused, and nothing granted
constexpr int kPrepareGrantFailed = 3; // the rights could not be set

// True for a place the preparation must never open to every local user: a
// relative path; the root of a volume; a folder shared by all users or run by
// the system (Windows, System, ProgramData, Public, the user profiles, Common
// Files, the Start Menu and StartUp folders, the Program Files folders), or a
// folder that holds one; anything inside Windows, Common Files, the Start Menu
// or another user's profile. Decided on where the path really leads — ".."
// removed, short names expanded, links followed for the part that exists — so
// a folder that does not exist yet is judged too.
bool IsGrantRefused(const std::filesystem::path& folder);

// A network share or a device path in any spelling ("\\server\share",
// "\\?\UNC\…", "\\.\…", "//…"), or a drive letter that leads to one.
bool IsNetworkPath(const std::filesystem::path& folder);

// Why the preparation would refuse `folder`, in French ("" when it would
// not), judged with the caller's own rights: a network or device path, a
// refused place, a link on the way, a file, or an existing folder that is not
// this game's verified install. Asked before the consent prompt, so that
// nobody is asked for what would be refused anyway.
std::string GrantRefusal(const std::filesystem::path& folder, const Game& game);

// What a grant is given: an open folder or file and where it really leads,
// read just before.
struct GrantTarget {
  HANDLE handle = nullptr;
  std::filesystem::path final_path;
  bool folder = false;
};
using GrantFunction = bool (*)(const GrantTarget& target);

// `dacl` with an entry added that gives the Users group (S-1-5-32-545)
// modify rights, inherited by the files and folders made in a folder from
// then on; its other entries kept. Nothing when it cannot be built; freed
// with LocalFree.
PACL DaclGrantingUsersModify(PACL dacl, bool folder);

// Adds to the object behind the handle an entry giving the Users group
// (S-1-5-32-545) modify rights, inherited by the files and folders made in a
// folder from then on. Set on that handle alone: nothing the folder already
// holds is reached through it.
bool GrantUsersModify(const GrantTarget& target);

// The preparation itself: refuses what GrantRefusal names, then holds the
// folder from its volume's root (creating what is missing), checks where it
// really is, and calls `grant` for the folder, and for an existing install
// also for each of its files. Returns the preparation mode's exit code.
int PrepareHeldFolder(const std::filesystem::path& folder, const Game& game, GrantFunction grant);
