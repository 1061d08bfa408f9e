#pragma once
// Copies and renames that really replace what is already at the
// destination. The standard library's copy with overwrite_existing refuses an
// existing file on Windows (it compares inode numbers, which are all 0 there)
// and keeps the old content, so every step that must overwrite goes through
// these.

#include <filesystem>
#include <string>
#include <system_error>

namespace builder {

// Whether a file operation failed because another program holds the file
// (a sharing or lock violation): closing that program lets it through.
bool IsSharingViolation(const std::error_code& ec);

// Copies one file over `to`, replacing it: a file already there is replaced
// by name (written beside, then renamed over it), never written into, and a
// link there goes, not what it leads to. On false, `ec` says why (a locked or
// read-only destination, a missing source…).
bool CopyFileOverwriting(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

// The same copy, made by the launcher itself through one reusable buffer,
// which also gives the SHA-1 of the bytes it wrote (40 lower-case hexadecimal
// digits): what an install records is what it wrote, without reading the
// copy back.
bool CopyFileHashing(const std::filesystem::path& from, const std::filesystem::path& to, std::string& sha1,
                     std::error_code& ec);

// Renames `from` to `to` on the same volume, replacing `to` in one step. For
// names the caller has examined (ExamineName): on Windows a link moves
// itself, but under Wine a Linux link at `from` would move what it leads to.
// On false, `ec` holds the system's error code (fs::rename loses it).
bool MoveFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

// Copies the tree under `from` into `to`: creates the folders, replaces the
// files that exist in both, and keeps the files that exist only in `to`.
// Stops at the first error, and at a folder of `to` that is a link.
bool CopyTreeOverwriting(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

}  // namespace builder
