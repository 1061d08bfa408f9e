#pragma once
// Read-only access to the Xbox disc file system inside a disc image: finding
// the partition, listing directory tables and reading whole files.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

struct DiscEntry {
  std::string name;  // bytes as stored on the disc
  std::uint32_t sector = 0;
  std::uint32_t size = 0;
  std::uint8_t attributes = 0;
};

inline constexpr std::uint8_t kDiscDirectoryAttribute = 0x10;
inline constexpr std::uint32_t kDiscSectorSize = 2048;
// Directory tables above this size are refused rather than read into memory.
inline constexpr std::uint32_t kDiscMaxTableSize = 64u * 1024 * 1024;

// The four partition offsets an image may use, in the order they are tried.
inline constexpr std::uint64_t kDiscPartitionOffsets[4] = {0, 0xFD90000, 0x2080000, 0x18300000};
// The volume descriptor is sector 32 of the partition.
inline constexpr std::uint64_t kDiscDescriptorOffset = 32 * kDiscSectorSize;
inline constexpr char kDiscSignature[] = "MICROSOFT*XBOX*MEDIA";

// Every call writes a French message into `message` on failure and leaves it as
// it was on success; Open must have succeeded before the other three.
struct DiscImage {
  std::ifstream stream;
  std::int64_t file_size = -1;
  std::uint64_t partition_offset = 0;
  std::uint32_t root_sector = 0;
  std::uint32_t root_size = 0;

  bool Open(const std::filesystem::path& path, std::string& message);
  // An empty list without a message is a valid empty directory.
  std::vector<DiscEntry> ListDirectory(std::uint32_t sector, std::uint32_t size,
                                       std::string& message);
  // Files of the root directory only, ASCII letters compared without case.
  std::optional<DiscEntry> FindInRoot(const std::string& name, std::string& message);
  bool ReadEntry(const DiscEntry& entry, std::vector<std::uint8_t>& data, std::string& message);
};
