#pragma once
// Every file operation on the game and build folders: walking, removing,
// moving and replacing by name, never through a link. The standard library's
// walk follows junctions and symbolic links on this toolchain, and under Wine
// a link made on the Linux side looks like any file or folder: removing,
// moving or copying over it acts on whatever it leads to (a mod manager's
// staging folder, the user's dotfiles, under Wine even "/"). On Windows a
// hard link is one more name of the same bytes: writing into it changes them
// under every name.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

// The bytes of the files under `path` (of `path` itself when it is a file);
// what a link leads to is not counted.
std::uint64_t TreeBytes(const std::filesystem::path& path);

// Whether two names or paths are the same to Windows: compared by the system,
// letter case ignored as NTFS ignores it.
bool SameName(std::wstring_view a, std::wstring_view b);

// Removes `path` and everything under it. A junction or symbolic link inside
// is removed itself, never entered; under Wine a link made on the Linux side
// is left where it is (Wine would remove what it leads to), and counts as a
// failure. Read-only files and folders go too. On a failure the walk goes on
// with the rest, and `ec` holds the first failure. A missing `path` is no
// failure; a drive's root is never removed.
bool RemoveTree(const std::filesystem::path& path, std::error_code& ec);
// The same, and `first_failed` names the entry of the first failure.
bool RemoveTree(const std::filesystem::path& path, std::error_code& ec, std::filesystem::path& first_failed);

// Whether `path` itself is a junction or a symbolic link (under Wine, a Linux
// link too): what it leads to is somebody else's.
bool IsLinkOrJunction(const std::filesystem::path& path);

// What a name is, looked at without following it.
enum class NameKind {
  Missing,
  File,        // a file with this one name
  SharedFile,  // a file with other names too (hard links): its bytes are shared
  Folder,
  Link,        // a junction or symbolic link Windows knows of: can go itself
  LinuxLink,   // under Wine, a Linux link: whatever is done to it is done to its target
  Unreadable,
};
NameKind ExamineName(const std::filesystem::path& path);

// A folder whose names are examined one after the other: under Wine where it
// really is, asked once rather than for every name.
struct FolderPlace {
  std::filesystem::path folder;
  std::filesystem::path final_path;  // under Wine only
  bool placed = false;               // false: it could not be told where it is
};
FolderPlace PlaceFolder(const std::filesystem::path& folder);
// ExamineName of `name` in the placed folder; a file is opened once.
NameKind ExamineNameIn(const FolderPlace& place, const std::filesystem::path& name);

// What a link left under Wine fails with, in RemoveTree's and these helpers'
// `ec`: the name stays, what it leads to is untouched.
std::error_code LinkLeftError();

// Removes a file or link name, never what a link leads to; a Linux link under
// Wine is left (LinkLeftError). A folder is refused (is_a_directory); a
// missing name is no failure.
bool RemoveName(const std::filesystem::path& path, std::error_code& ec);

// Renames the name `from` to `to`, replacing a file or link there (the name,
// not what it leads to). A Linux link at `from` under Wine cannot be moved
// without moving its target: refused with LinkLeftError.
bool MoveName(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

// Puts a copy of `from` at `to` by writing it beside `to` and renaming it
// over the name: an existing file is never written into (a hard link's other
// names keep their bytes), a link there is replaced, not followed.
bool CopyOverName(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

// The path in the form Windows reads at any length ("\\?\C:\..."), for
// paths already absolute; others are given back as they are.
std::filesystem::path LongPathForm(const std::filesystem::path& path);
