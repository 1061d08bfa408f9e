#pragma once
// Link-time stand-ins for AskVolume and SyncedFolders: the test says what
// each folder's volume is and which folders OneDrive syncs, and counts the
// questions asked.

#include <filesystem>
#include <map>
#include <vector>

#include "platform/volume.h"

namespace volume_fake {

struct Knobs {
  VolumeFacts facts{L"NTFS", DriveKind::Fixed, false};  // any folder not in `facts_at`
  std::map<std::filesystem::path, VolumeFacts> facts_at;
  std::vector<std::filesystem::path> synced_folders;
  std::vector<std::filesystem::path> asked;             // every AskVolume, in order
};

Knobs& Get();
void Reset();

}  // namespace volume_fake
