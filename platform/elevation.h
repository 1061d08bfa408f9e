#pragma once
// Preparing a folder the user may not write into: the launcher starts an
// elevated copy of itself in its preparation mode, which creates the folder
// and lets the local Users group modify it from then on.

#include <windows.h>

#include <filesystem>

// Exit codes of the preparation mode besides 0 (done) and the rights tool's
// own failures.
constexpr int kPrepareNotAFolder = 2;    // not a folder after the creation attempt, or refused
constexpr int kPrepareToolNotStarted = 3;

// Asks Windows for consent (owned by `owner`) and runs the preparation mode on
// `folder`, blocking until it ends. True only when it succeeded and the
// folder is writable now. A place the preparation would refuse gets no prompt.
bool PrepareDirElevated(HWND owner, const std::filesystem::path& folder);

// The preparation mode itself, run elevated: creates `folder`, then grants
// the Users group modify rights on it, inherited by what is made in it later.
// Returns the process exit code. The places IsGrantRefused names, and an
// existing folder that is neither empty nor this game's install, are refused
// untouched.
int PrepareDir(const std::filesystem::path& folder);
