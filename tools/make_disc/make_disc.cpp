/*
 * Builds a small XEX file and a disc image in memory from fixed constants and seeded filler, so
 * that the same inputs give the same bytes, then writes them to disk. LayoutDisc reserves the
 * sectors up to and including the descriptor, lets PlaceDirectory lay out the tree recursively,
 * and fills in the descriptor last, once the root table's position is known. One LayoutState is
 * shared by the whole recursion and hands out sectors in increasing order. The byte writers
 * overwrite in place, so space must be allocated before they are called.
 */
#include "tools/make_disc/make_disc.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <numeric>

namespace make_disc {

namespace {

// The array has 21 bytes with its terminating zero; the copies take 20 and leave the zero out.
constexpr char kSignature[] = "MICROSOFT*XBOX*MEDIA";
constexpr std::uint8_t kDirectoryAttribute = 0x10;
constexpr std::uint8_t kFileAttribute = 0x20;  // "archive", as mastering tools set it
// Two 16-bit links, a 32-bit sector, a 32-bit size, the attribute byte and the name length: 2 + 2
// + 4 + 4 + 1 + 1 = 14. The name follows directly.
constexpr std::uint32_t kEntryHeaderSize = 14;

// `unit` must not be 0. Multiples stay as they are, 0 included; 25 with unit 4 gives 28.
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

// Used for ordering only; the names on the disc keep their case. The cast is needed because
// toupper is undefined for negative char values.
std::string Upper(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Invariant: layout.bytes is exactly next_sector sectors long. Sectors are never given back.
struct LayoutState {
  DiscLayout layout;
  std::uint32_t next_sector = 0;

  // Returns the first sector of a zero-filled run. Size 0 takes no sector, and one byte more than
  // a sector takes two. The resize may move the buffer, so no iterator or pointer into
  // layout.bytes may be kept across a call.
  std::uint32_t Allocate(std::uint64_t size) {
    const std::uint32_t first = next_sector;
    next_sector += static_cast<std::uint32_t>(RoundUp(size, kSectorSize) / kSectorSize);
    layout.bytes.resize(std::uint64_t{next_sector} * kSectorSize, 0);
    return first;
  }
};

// Balanced tree over sorted[lo, hi): entries are listed in preorder, so the
// tree's root comes first, at table offset 0.
int BuildTree(const std::vector<std::size_t>& sorted, int lo, int hi, std::vector<std::size_t>& preorder,
              std::vector<int>& left, std::vector<int>& right) {
  // -1 stands for "no child" in `left` and `right`. Both are indexed by a child's position in the
  // original list, not by its sorted position.
  if (lo >= hi) return -1;
  // Five sorted entries 0 to 4 give 2 as the root, then 1, 0 on its left and 4, 3 on its right:
  // preorder 2, 1, 0, 4, 3.
  const int mid = (lo + hi) / 2;
  const std::size_t node = sorted[mid];
  preorder.push_back(node);
  left[node] = BuildTree(sorted, lo, mid, preorder, left, right);
  right[node] = BuildTree(sorted, mid + 1, hi, preorder, left, right);
  return static_cast<int>(node);
}

// Returns the table's first sector and size; 0, 0 for an empty directory.
std::pair<std::uint32_t, std::uint32_t> PlaceDirectory(LayoutState& state,
                                                       const std::vector<DiscNode>& children,
                                                       const std::string& prefix) {
  if (children.empty()) return {0, 0};
  const int count = static_cast<int>(children.size());

  std::vector<std::size_t> sorted(children.size());
  std::iota(sorted.begin(), sorted.end(), std::size_t{0});
  // Sorts indices, so `children` keeps its order. The comparison ignores ASCII case, and names
  // that differ only in case stay in the order given.
  std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
    return Upper(children[a].name) < Upper(children[b].name);
  });
  std::vector<std::size_t> preorder;
  std::vector<int> left(children.size(), -1), right(children.size(), -1);
  BuildTree(sorted, 0, count, preorder, left, right);

  std::vector<std::uint32_t> offset(children.size());
  std::uint32_t end = 0;
  for (std::size_t node : preorder) {
    // "default.xex" has 11 characters: 14 + 11 = 25, rounded up to 28. The rounding lets the links
    // count in units of 4 bytes.
    const auto length =
        static_cast<std::uint32_t>(RoundUp(kEntryHeaderSize + children[node].name.size(), 4));
    // An entry must not straddle two sectors: one that does not fit in the rest of the current
    // sector starts the next.
    if (end % kSectorSize + length > kSectorSize) end = static_cast<std::uint32_t>(RoundUp(end, kSectorSize));
    offset[node] = end;
    end += length;
  }
  const auto table_size = static_cast<std::uint32_t>(RoundUp(end, kSectorSize));
  // The table gets its sectors before its contents do, but its entries are written last, because
  // they need the sector and size of each child.
  const std::uint32_t table_sector = state.Allocate(table_size);

  std::vector<Placement> placed(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const DiscNode& child = children[i];
    const std::string path = prefix + child.name;
    if (child.directory) {
      // Depth first: a folder's whole subtree is placed before its next sibling.
      const auto [sector, size] = PlaceDirectory(state, child.children, path + "/");
      placed[i].sector = sector;
      placed[i].size = size;
    } else {
      const auto size = static_cast<std::uint32_t>(child.data.size());
      // An empty file gets sector 0 and takes no space. Sector 0 is free to mean this because
      // LayoutDisc reserves it before anything is placed.
      placed[i].sector = size == 0 ? 0 : state.Allocate(size);
      placed[i].size = size;
      std::copy(child.data.begin(), child.data.end(),
                state.layout.bytes.begin() + std::uint64_t{placed[i].sector} * kSectorSize);
    }
    placed[i].entry_offset = std::uint64_t{table_sector} * kSectorSize + offset[i];
    // The key is the full path from the root in the case given, such as "media/sounds/theme.bin".
    state.layout.placed[path] = placed[i];
  }

  std::vector<std::uint8_t>& bytes = state.layout.bytes;
  const std::uint64_t table_at = std::uint64_t{table_sector} * kSectorSize;
  // Filled before the entries are written, so the gaps between them and the tail of the table stay
  // 0xFF.
  std::fill_n(bytes.begin() + table_at, table_size, 0xFF);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const std::uint64_t at = placed[i].entry_offset;
    // Links count 4-byte units from the table's start: offset 28 is stored as 7. 0 can mean "no
    // child" because offset 0 holds the tree's root, which is nobody's child.
    PutLe16(bytes, at, left[i] < 0 ? 0 : static_cast<std::uint16_t>(offset[left[i]] / 4));
    PutLe16(bytes, at + 2, right[i] < 0 ? 0 : static_cast<std::uint16_t>(offset[right[i]] / 4));
    PutLe32(bytes, at + 4, placed[i].sector);
    PutLe32(bytes, at + 8, placed[i].size);
    bytes[at + 12] = children[i].directory ? kDirectoryAttribute : kFileAttribute;
    // The length has one byte, so a name may have at most 255 bytes. No terminator is stored.
    bytes[at + 13] = static_cast<std::uint8_t>(children[i].name.size());
    std::copy(children[i].name.begin(), children[i].name.end(), bytes.begin() + at + kEntryHeaderSize);
  }
  return {table_sector, table_size};
}

}  // namespace

DiscNode File(std::string name, std::vector<std::uint8_t> data) {
  DiscNode node;
  node.name = std::move(name);
  node.data = std::move(data);
  return node;
}

DiscNode File(std::string name, const std::string& text) {
  return File(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()));
}

DiscNode Folder(std::string name, std::vector<DiscNode> children) {
  DiscNode node;
  node.name = std::move(name);
  node.directory = true;
  node.children = std::move(children);
  return node;
}

DiscLayout LayoutDisc(const std::vector<DiscNode>& root) {
  LayoutState state;
  // Takes sectors 0 to kDescriptorSector, so the root table, if there is one, starts right after
  // the descriptor.
  state.Allocate(std::uint64_t{kDescriptorSector + 1} * kSectorSize);
  const auto [root_sector, root_size] = PlaceDirectory(state, root, "");
  DiscLayout& layout = state.layout;
  layout.root_sector = root_sector;
  layout.root_size = root_size;
  std::copy_n(kSignature, 20, layout.bytes.begin() + kDescriptorOffset);
  PutLe32(layout.bytes, kDescriptorOffset + 20, root_sector);
  PutLe32(layout.bytes, kDescriptorOffset + 24, root_size);
  // The signature again, ending 2028 + 20 = 2048 bytes from the descriptor's start.
  std::copy_n(kSignature, 20, layout.bytes.begin() + kDescriptorOffset + 2028);
  // A member of a local is not moved implicitly on return; without std::move the whole image would
  // be copied.
  return std::move(state.layout);
}

bool WriteImage(const std::filesystem::path& path, std::uint64_t partition_offset,
                const std::vector<std::uint8_t>& partition, std::uint64_t file_size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.seekp(static_cast<std::streamoff>(partition_offset));
  out.write(reinterpret_cast<const char*>(partition.data()),
            static_cast<std::streamsize>(partition.size()));
  // One zero byte at the last position stretches the file: for a size of 10000 it goes to offset
  // 9999. A file_size that is not beyond the partition's end changes nothing.
  if (file_size > partition_offset + partition.size()) {
    out.seekp(static_cast<std::streamoff>(file_size - 1));
    out.put('\0');
  }
  // Closing flushes what is still buffered, so the state is read afterwards to catch a write that
  // fails only then.
  out.close();
  return !out.fail();
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  return WriteImage(path, 0, bytes);
}

std::vector<std::uint8_t> Filler(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  // The xorshift steps below would keep a state of 0 at 0 for ever, so seed 0 is replaced.
  std::uint32_t x = seed != 0 ? seed : 0x9E3779B9u;
  for (std::size_t i = 0; i < size; ++i) {
    if (i % 4 == 0) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
    }
    // Each 32-bit state yields four bytes, lowest first, whatever the machine's byte order.
    bytes[i] = static_cast<std::uint8_t>(x >> (8 * (i % 4)));
  }
  return bytes;
}

std::vector<std::uint8_t> MakeXex(std::uint32_t title_id, std::uint32_t media_id,
                                  std::size_t size, std::uint32_t seed) {
  constexpr std::size_t kHeaderSize = 0x200;
  // Sizes below 0x200 are raised to the header's length. Filler remains only after the header,
  // which is cleared next.
  std::vector<std::uint8_t> xex = Filler(std::max(size, kHeaderSize), seed);
  std::fill_n(xex.begin(), kHeaderSize, 0);
  const std::uint8_t magic[] = {'X', 'E', 'X', '2'};
  std::copy(std::begin(magic), std::end(magic), xex.begin());
  PutBe32(xex, 4, 0x00000001);                     // module flags: title
  PutBe32(xex, 8, static_cast<std::uint32_t>(kHeaderSize));  // PE data
  PutBe32(xex, 16, 0x180);                         // security info
  // The three entries are pairs of 32-bit words, a key and its value, from offset 24 up to 48.
  // Adding one means raising this count.
  PutBe32(xex, 20, 3);                             // optional-header entries
  PutBe32(xex, 24, 0x00010100);                    // entry point
  PutBe32(xex, 28, 0x82000400);
  PutBe32(xex, 32, 0x00010201);                    // image base address
  PutBe32(xex, 36, 0x82000000);
  PutBe32(xex, 40, 0x00040006);                    // execution record
  PutBe32(xex, 44, kXexExecutionRecordOffset);

  const std::uint32_t r = kXexExecutionRecordOffset;
  PutBe32(xex, r, media_id);
  PutBe32(xex, r + 4, 0x20000100);  // version
  PutBe32(xex, r + 8, 0x20000000);  // base version
  PutBe32(xex, r + 12, title_id);
  xex[r + 18] = 1;                  // disc 1
  xex[r + 19] = 1;                  // of 1
  PutBe32(xex, r + 20, title_id);   // save-game id
  // 0x180 is the offset stored at 16. The second word is the length after the header: 0x40 for a
  // file of 0x240 bytes.
  PutBe32(xex, 0x180, static_cast<std::uint32_t>(kHeaderSize));
  PutBe32(xex, 0x184, static_cast<std::uint32_t>(xex.size() - kHeaderSize));
  return xex;
}

std::vector<std::uint8_t> MakeReferenceXex() {
  return MakeXex(kReferenceTitleId, kReferenceMediaId, kReferenceXexSize, 0x4B454C42);
}

// The list is deliberately unsorted as far as the table goes: in its order come $SystemUpdate,
// data, default.xex, media, readme.txt. The middle one, default.xex, becomes the tree's root. File
// contents follow the order written here.
std::vector<DiscNode> ReferenceDiscTree() {
  return {
      File("default.xex", MakeReferenceXex()),
      Folder("media", {File("intro.bin", Filler(6000, 1)),
                       Folder("sounds", {File("theme.bin", Filler(3000, 2))})}),
      Folder("data", {File("levels.pak", Filler(10000, 3))}),
      Folder("$SystemUpdate", {}),
      File("readme.txt", "Disque de référence de Kelb 2 Vorovi : données de test, aucun fichier du jeu.\n"),
  };
}

// The Put functions never grow the vector: all the bytes written must already exist.
void PutLe16(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Most significant byte first: 0x00010201 becomes 00 01 02 01, as the XEX header fields need; the
// disc structures use the little-endian writers.
void PutBe32(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace make_disc
