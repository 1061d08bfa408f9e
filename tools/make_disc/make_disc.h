#pragma once
// Writer of Xbox disc file system images and of the reference default.xex:
// the fixtures of the disc tests, the fuzzing seeds and the demo's disc.
// Test and demo tooling only; never linked into the launcher.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace make_disc {

// Identity of the reference executable: the tested version of the game.
inline constexpr std::uint32_t kReferenceTitleId = 0x4B4C0002;
inline constexpr std::uint32_t kReferenceMediaId = 0x5E13C07A;
inline constexpr std::size_t kReferenceXexSize = 320 * 1024;

inline constexpr std::uint32_t kSectorSize = 2048;
inline constexpr std::uint32_t kDescriptorSector = 32;
inline constexpr std::uint64_t kDescriptorOffset = kDescriptorSector * kSectorSize;

struct DiscNode {
  std::string name;
  bool directory = false;
  std::vector<std::uint8_t> data;   // a file's content
  std::vector<DiscNode> children;   // a directory's content
};

DiscNode File(std::string name, std::vector<std::uint8_t> data);
DiscNode File(std::string name, const std::string& text);
DiscNode Folder(std::string name, std::vector<DiscNode> children);

// Where a node ended up, in bytes and sectors from the partition start.
struct Placement {
  std::uint64_t entry_offset = 0;  // its entry in the parent's directory table
  std::uint32_t sector = 0;        // a file's data or a directory's table
  std::uint32_t size = 0;
};

struct DiscLayout {
  std::vector<std::uint8_t> bytes;  // the partition from its sector 0
  std::uint32_t root_sector = 0;
  std::uint32_t root_size = 0;
  std::map<std::string, Placement> placed;  // by path, "media/intro.bin"
};

// Lays out a whole file system: reserved sectors, the volume descriptor at
// sector 32, directory tables as balanced trees (sorted by upper-cased name,
// 0xFF padding, entries never crossing a sector), then the files' data.
DiscLayout LayoutDisc(const std::vector<DiscNode>& root);

// Writes `partition` at `partition_offset` into a new file and extends the
// file to `file_size` when that is larger; the skipped ranges are left to the
// file system (holes on Linux), so large offsets cost no disk space.
bool WriteImage(const std::filesystem::path& path, std::uint64_t partition_offset,
                const std::vector<std::uint8_t>& partition, std::uint64_t file_size = 0);
bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// An XEX2 executable: header, three optional-header entries (the execution
// record last), then deterministic filler from `seed` up to `size` bytes.
std::vector<std::uint8_t> MakeXex(std::uint32_t title_id, std::uint32_t media_id,
                                  std::size_t size, std::uint32_t seed);
std::vector<std::uint8_t> MakeReferenceXex();
// Where MakeXex puts the execution record (media id at +0, title id at +12).
inline constexpr std::uint32_t kXexExecutionRecordOffset = 0x120;

// The reference disc: default.xex and a few other files and folders.
std::vector<DiscNode> ReferenceDiscTree();

// Deterministic filler bytes (xorshift), for file contents.
std::vector<std::uint8_t> Filler(std::size_t size, std::uint32_t seed);

void PutLe16(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint16_t value);
void PutLe32(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t value);
void PutBe32(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t value);

}  // namespace make_disc
