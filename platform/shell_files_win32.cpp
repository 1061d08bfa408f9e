#include "platform/files.h"

#include <windows.h>

namespace fs = std::filesystem;

std::uint64_t FreeSpace(const fs::path& path) {
  // The folders page shows the room a folder will have before it is created.
  const fs::path existing = NearestExisting(path);
  if (existing.empty()) return 0;
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(existing.c_str(), &available, nullptr, nullptr)) return 0;
  return available.QuadPart;
}

bool IsFolderWritable(const fs::path& folder) {
  // Called for every folder on every frame of the folders page: one creation
  // and one close, and the system deletes the file itself.
  const fs::path probe = folder / L".kelb2recomp_ecriture.tmp";
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}
