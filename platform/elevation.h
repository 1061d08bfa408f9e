#pragma once
// Preparing a folder the user may not write into: the launcher starts an
// elevated copy of itself in its preparation mode, which creates the folder
// and lets the local Users group modify it from then on.

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/folder_grant.h"

// Asks Windows for consent (owned by `owner`) and runs the preparation mode on
// `folder`, blocking until it ends. True only when it succeeded and the
// folder is writable now. A place the preparation would refuse gets no
// prompt; `message` then says why in French, as it does when the elevated copy
// refused the folder or could not set its rights. It stays empty when the
// user declined.
bool PrepareDirElevated(HWND owner, const std::filesystem::path& folder, const Game& game, std::string& message);

// The preparation mode itself, run elevated: creates `folder`, then grants
// the Users group modify rights on it, inherited by what is made in it later.
// Returns the process exit code. What GrantRefusal names is refused
// untouched, and so is an existing folder that is not this game's install.
int PrepareDir(const std::filesystem::path& folder, const Game& game);
