#pragma once
// NVIDIA DLSS: the two files the launcher fetches from NVIDIA's public
// repository at one pinned commit, and where it fetches them from. The size
// and Git blob id of each are build configuration (KELB2_DLSS_* in
// builder/CMakeLists.txt); a launcher built without them accepts no DLSS file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace builder {

// A downloaded file known by its size and Git blob id.
struct PinnedFile {
  std::string remote_path;
  std::string local_name;  // the subject of every message about the file
  std::uint64_t size = 0;
  std::string blob_sha1;
};

// True when the file is exactly the pinned one; otherwise the message says why
// (it is left untouched on success).
bool VerifyPinnedFile(const std::filesystem::path& file, const PinnedFile& pinned, std::string& message);

inline constexpr const char* kDlssCommit = "9981c6350dc58c0ce21f024fd65e31e851c31689";

// The library first, then its licence; both steps go through them in this order.
const std::array<PinnedFile, 2>& DlssFiles();

// False when a file has no Git blob id to be checked against.
bool DlssFilesPinned();

// The raw-file address of `file` in the repository at the pinned commit.
std::string DlssFileUrl(const PinnedFile& file);

// Installs made before the install marker listed NVIDIA's files left them
// unlisted: each one there that is exactly the pinned file (a plain file,
// never a link) is added to the marker, so that verify, the uninstall and
// the elevated check count it as the game's. Called once at start.
void AdoptUnlistedDlssFiles(const std::filesystem::path& game);

}  // namespace builder
