#pragma once
// A folder reached the way the elevated preparation must reach it: from its
// volume's root, one component at a time, each opened relative to the one
// before it and held open without delete sharing until the work is done, so
// that no component can be renamed, removed or swapped for a link meanwhile.
// What is missing is created by the walk itself, relative to the held parent.

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/game.h"
#include "platform/unique_handle.h"

struct HeldFolder {
  std::vector<UniqueHandle> chain;  // the volume's root first, the folder last
  std::vector<bool> made;           // for each of the chain, whether this walk created it
  bool created = false;             // the folder itself was made by this walk
  bool whole = false;               // every component is held, up to the folder itself
  bool unopened = false;            // refused only because a component could not be opened
  HANDLE folder() const { return chain.empty() ? nullptr : chain.back().get(); }
};

// A file of the folder, opened relative to it.
struct HeldFile {
  UniqueHandle handle;
  std::wstring name;
};

// What a refusal to make a new folder there says, with the game's own folder
// name as the example.
std::string NotWhereToCreateText(const Game& game);
// Whether a new folder may be made in the folder whose final path is given.
using MayCreateIn = bool (*)(const std::filesystem::path& parent);

// Opens `absolute` ("X:\a\b", already made absolute by the caller) from its
// root down. Missing components are created when `may_create_in` allows it
// in the first one's parent (refused otherwise); without it the walk stops
// before the first one and the folder is not `whole`. Every name is checked
// before anything is opened. False, with the reason in French, for a path
// that is not on a local drive letter, a component that is a link, a
// junction, a mount point or a file, a name Windows would read otherwise, or
// one that another program creates at the same moment; what this walk
// created is then removed again.
bool HoldFolder(const std::wstring& absolute, MayCreateIn may_create_in, HeldFolder& held, std::string& message);

// Removes, through the handles that hold them and innermost first, the
// folders the walk created, and lets go of the whole chain.
void RemoveCreatedFolders(HeldFolder& held);

// True when `path` is `folder` (IsAt), or is it or lies inside it
// (IsAtOrInside), the parts compared as Windows compares names.
bool IsAt(const std::filesystem::path& path, const std::filesystem::path& folder);
bool IsAtOrInside(const std::filesystem::path& path, const std::filesystem::path& folder);

// Where an open handle really leads, links followed and short names
// expanded ("C:\Program Files\Jeu"); nothing when it cannot be told.
std::optional<std::filesystem::path> FinalPathOf(HANDLE handle);

// For a folder that existed before: true when it holds this game's install
// and nothing else — a valid install marker that names the game's executable,
// every file it lists with the listed size and SHA-1, and besides them only
// the marker, the game's configuration file and the build folder. Each file is opened
// relative to `folder` and checked through its handle, which is kept in
// `files` (the build folder is neither opened nor kept). A file that is a
// link, has other names (hard links), or belongs to the system, a service or
// the administrators is never taken for the game's. False, with the reason
// in French, otherwise.
bool HoldInstallFiles(HANDLE folder, const Game& game, std::vector<HeldFile>& files, std::string& message);
