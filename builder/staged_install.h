#pragma once
// Replacing the installed game all at once or not at all. The new files wait
// in a staging folder; each old file is moved aside into a backup folder just
// before its new one takes its place; a journal in the backup folder, written
// before the first move and rewritten before an undo puts the first old file
// back, lets a later start finish or undo a swap that a kill interrupted, the
// way it was going. Only the names in the journal are ever moved or removed:
// the user's own files in the game folder are never touched.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "builder/file_copy.h"
#include "config/layout.h"

namespace builder {

// The folder of the game's first executable below the compiler objects: where
// the compiled game and its files are, until the build folder is cleaned.
bool FindOutputFolder(const Layout& layout, std::filesystem::path& folder);

struct InstallFolders {
  std::filesystem::path game;
  std::filesystem::path staging;  // on the game folder's volume, so a swap is a rename
  std::filesystem::path backup;
};

InstallFolders MakeInstallFolders(const Layout& layout);

// The copy and the rename an install makes; tests put in ones that fail on
// their N-th call, as a full disk or a file taken by another program would.
// The copy gives the SHA-1 of the bytes it wrote.
using FileFunction = bool (*)(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::error_code& ec);
using HashingCopyFunction = bool (*)(const std::filesystem::path& from, const std::filesystem::path& to,
                                     std::string& sha1, std::error_code& ec);
struct InstallFileOps {
  HashingCopyFunction copy = CopyFileHashing;
  FileFunction move = MoveFileReplacing;
};

struct SwapEntry {
  std::wstring name;     // a file name directly in the game folder
  bool staged = true;    // false: the game's file is only taken away
  bool optional = false; // a failure leaves this one file as it was and the swap goes on
};

struct SwapResult {
  bool succeeded = false;
  std::wstring failed_name;             // what stopped the swap, or an optional file left as it was
  std::error_code ec;
  bool restored = true;                 // false: some old file could not be put back
  std::vector<std::wstring> skipped;    // optional entries left as they were
  std::vector<std::error_code> skipped_errors;
};

// Swaps the entries in order. The last entry should be the install marker: a
// swap is complete once it is in place. On failure every file already swapped
// is put back and the staging and backup folders are removed. The staging
// folder must hold every staged entry. A backup folder that already holds a
// journal belongs to a swap not yet settled and may keep the only copy of the
// old game: the swap then does not start and leaves both folders alone.
SwapResult SwapStagedFiles(const InstallFolders& folders, const std::vector<SwapEntry>& entries,
                           const InstallFileOps& ops);

// After a swap: the old files and what is left of the staging folder go.
// Errors are ignored (a file the running game still holds stays until the
// next start clears it).
void RemoveInstallLeftovers(const InstallFolders& folders);

struct InstallRecovery {
  std::string notice;   // one French line saying what was done, "" when there was nothing
  bool settled = true;  // false: old files still wait in the backup folder, with the journal
};

// Run once at start, before anything reads the game folder, and before an
// install: whatever a killed install left behind is finished, undone or
// cleared from what is on disk. An undo that cannot put every old file back
// keeps the backup folder and its journal for the next try.
InstallRecovery RecoverInterruptedInstall(const Layout& layout);

// What a start says about the game folder in one French line: what
// RecoverInterruptedInstall did, or that the game's files are there without a
// finished install; "" when all is well.
std::string InstallNoticeAtStart(const Layout& layout);

}  // namespace builder
