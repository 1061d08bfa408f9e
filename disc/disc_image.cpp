/*
 * Finds the game partition in an Xbox 360 disc image, walks its directory tables and reads file
 * contents, all through one open stream. Opening records the file size, the partition offset and
 * the root table's place; later reads compute their positions from these, so it has to come first.
 * A root lookup lists that table, and the entry it returns carries the sector and size needed to
 * read the contents.
 */
#include "disc/disc_image.h"

#include <bitset>
#include <cstring>
#include <memory>
#include <system_error>

namespace {

constexpr std::size_t kSignatureLength = sizeof(kDiscSignature) - 1;
constexpr std::size_t kSecondSignatureAt = 2028;
constexpr std::size_t kEntryHeaderSize = 14;

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift, since a high byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

bool SameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Reads exactly `size` bytes at `offset`; the stream state is reset first so
// an earlier short read does not poison this one.
bool ReadAt(std::ifstream& stream, std::uint64_t offset, void* out, std::uint64_t size) {
  stream.clear();
  stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  if (!stream) return false;
  if (size == 0) return true;
  stream.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
  // A read cut short by the end of the file fails, even though some bytes reached `out`.
  return static_cast<std::uint64_t>(stream.gcount()) == size;
}

}  // namespace

bool DiscImage::Open(const std::filesystem::path& path, std::string& message) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    file_size = -1;
    message = "Fichier introuvable ou illisible.";
    return false;
  }
  file_size = static_cast<std::int64_t>(size);

  stream.open(path, std::ios::binary);
  if (!stream.is_open()) {
    message = "Impossible d'ouvrir le fichier.";
    return false;
  }

  for (const std::uint64_t offset : kDiscPartitionOffsets) {
    const std::uint64_t descriptor_at = offset + kDiscDescriptorOffset;
    if (size < descriptor_at + kDiscSectorSize) continue;
    std::uint8_t descriptor[kDiscSectorSize];
    if (!ReadAt(stream, descriptor_at, descriptor, sizeof descriptor)) continue;
    // The 20-byte signature must stand at both ends of the sector (2028 + 20 = 2048); one match
    // alone moves on to the next offset.
    if (std::memcmp(descriptor, kDiscSignature, kSignatureLength) != 0 ||
        std::memcmp(descriptor + kSecondSignatureAt, kDiscSignature, kSignatureLength) != 0)
      continue;
    partition_offset = offset;
    root_sector = Le32(descriptor + 20);
    root_size = Le32(descriptor + 24);
    return true;
  }
  message = "Ce fichier n'est pas une image disque Xbox 360 reconnue.";
  return false;
}

std::vector<DiscEntry> DiscImage::ListDirectory(std::uint32_t sector, std::uint32_t size,
                                                std::string& message) {
  std::vector<DiscEntry> entries;
  if (size == 0) return entries;
  if (size > kDiscMaxTableSize) {
    message = "Dossier du disque invalide.";
    return entries;
  }
  // Computed in 64 bits because sector 2097152 already lies 4 GiB into the partition.
  const std::uint64_t position = partition_offset + std::uint64_t{sector} * kDiscSectorSize;
  std::vector<std::uint8_t> table;
  // Checked before the resize, so a table the image cannot hold costs no allocation.
  if (position + size <= static_cast<std::uint64_t>(file_size)) {
    table.resize(size);
    if (!ReadAt(stream, position, table.data(), size)) table.clear();
  }
  if (table.size() != size) {
    message = "Lecture du disque impossible (fichier tronqué ?).";
    return entries;
  }

  // Subtree links are 16-bit counts of 4-byte units, so a bitmap of every
  // reachable offset stands for the visited set and bounds the walk.
  auto visited = std::make_unique<std::bitset<65536>>();
  std::vector<std::uint16_t> stack{0};
  while (!stack.empty()) {
    const std::uint16_t unit = stack.back();
    stack.pop_back();
    if (visited->test(unit)) continue;
    visited->set(unit);

    const std::uint64_t d = std::uint64_t{unit} * 4;
    if (d + kEntryHeaderSize > size) continue;
    const std::uint8_t* e = table.data() + d;
    // Links count from the start of the table: 5 means byte 20. Zero means no child, as unit 0 is
    // the root where the walk began.
    const std::uint16_t left = Le16(e);
    const std::uint16_t right = Le16(e + 2);
    if (left == 0xFFFF && right == 0xFFFF) continue;  // unused space
    const std::uint8_t name_length = e[13];
    // A name running past the table drops the entry and, since its links are pushed further down,
    // its subtrees too.
    if (d + kEntryHeaderSize + name_length > size) continue;

    DiscEntry entry;
    entry.sector = Le32(e + 4);
    entry.size = Le32(e + 8);
    entry.attributes = e[12];
    entry.name.assign(reinterpret_cast<const char*>(e + kEntryHeaderSize), name_length);
    entries.push_back(std::move(entry));

    // Right is pushed last so it is visited first.
    if (left != 0) stack.push_back(left);
    if (right != 0) stack.push_back(right);
  }
  return entries;
}

// Returns the first match in walk order. A failed listing and an absent name both give nullopt,
// but only the first sets `message`, which is how CheckImage knows when to supply its own text.
std::optional<DiscEntry> DiscImage::FindInRoot(const std::string& name, std::string& message) {
  for (DiscEntry& entry : ListDirectory(root_sector, root_size, message)) {
    if ((entry.attributes & kDiscDirectoryAttribute) == 0 &&
        SameNameIgnoringAsciiCase(entry.name, name))
      return std::move(entry);
  }
  return std::nullopt;
}

bool DiscImage::ReadEntry(const DiscEntry& entry, std::vector<std::uint8_t>& data,
                          std::string& message) {
  const std::uint64_t position = partition_offset + std::uint64_t{entry.sector} * kDiscSectorSize;
  // Bounds first: a crafted entry may claim gigabytes that the image cannot hold.
  if (file_size >= 0 && position + entry.size <= static_cast<std::uint64_t>(file_size)) {
    data.assign(entry.size, 0);
    if (ReadAt(stream, position, data.data(), entry.size)) return true;
  }
  // Emptied so that a partial read does not reach the caller as file contents.
  data.clear();
  message = "Lecture de " + entry.name + " impossible.";
  return false;
}
