#pragma once
// What a folder's volume is, for the warnings the folders page gives before
// anything is written there: its file system, the kind of drive, and under
// Wine whether the drive shows the whole Linux file system.

#include <filesystem>
#include <string>
#include <vector>

enum class DriveKind { Fixed, Removable, Network, Other };

struct VolumeFacts {
  std::wstring file_system;        // "NTFS", "FAT32", "exFAT"…; empty when Windows did not say
  DriveKind drive = DriveKind::Other;
  bool linux_root = false;         // under Wine, the drive is mapped to "/" (Z: by default)
};

// The volume of `folder`, or of its nearest existing ancestor when it does
// not exist yet. What Windows does not answer keeps its default.
VolumeFacts AskVolume(const std::filesystem::path& folder);

// The OneDrive folders the environment names (OneDrive, OneDriveConsumer,
// OneDriveCommercial), those that are set.
std::vector<std::filesystem::path> SyncedFolders();
