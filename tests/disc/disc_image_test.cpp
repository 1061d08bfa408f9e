/*
 * Lays out small Xbox 360 disc images in memory, writes them to a temporary folder and checks what
 * DiscImage makes of them. LayoutDisc gives the bytes and where each item was placed, so a test
 * can damage one field before Write puts the image on disk. Open must come first: it finds the
 * partition and fills root_sector and root_size, from which ListDirectory and FindInRoot get the
 * entries that ReadEntry turns into data. Failures give a false or empty result and a French
 * message, compared in full.
 */
#include "disc/disc_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/support/temp_dir.h"
#include "tools/make_disc/make_disc.h"

namespace {

using namespace make_disc;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kNotADisc = "Ce fichier n'est pas une image disque Xbox 360 reconnue.";
constexpr const char* kTruncated = "Lecture du disque impossible (fichier tronqué ?).";

// Overwrites bytes of an existing file, e.g. a second partition in one image.
void WriteAt(const std::filesystem::path& path, std::uint64_t offset,
             const std::vector<std::uint8_t>& bytes) {
  // Opening with in as well as out keeps the present content; out alone would truncate the file
  // and lose the partition written first. The file must already exist, but it grows if the offset
  // lies past its end.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Names(const std::vector<DiscEntry>& entries) {
  std::vector<std::string> names;
  for (const DiscEntry& entry : entries) names.push_back(entry.name);
  return names;
}

class DiscImageTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const DiscLayout& layout, std::uint64_t offset = 0,
                              std::uint64_t file_size = 0) {
    // An accented name: on Windows the path must reach the file system as
    // wide characters, never through the ANSI code page.
    const auto path = folder_.path() / u8"disque d'été.iso";
    // The name is the same on each call, so a second image must replace the first: a partition
    // left over at 0 would win over one written later at 0xFD90000.
    EXPECT_TRUE(WriteImage(path, offset, layout.bytes, file_size));
    return path;
  }

  // Opens a disc that must open, and returns its root listing.
  std::vector<std::string> RootNames(const std::filesystem::path& path) {
    std::string error;
    EXPECT_TRUE(disc_.Open(path, error)) << error;
    const auto names = Names(disc_.ListDirectory(disc_.root_sector, disc_.root_size, error));
    EXPECT_EQ(error, "");
    return names;
  }

  // Declared before disc_ and so destroyed after it: the reader is gone before the folder that
  // holds its image.
  TempDir folder_;
  DiscImage disc_;
};

TEST_F(DiscImageTest, OpensThePartitionAtEachPlace) {
  const DiscLayout layout = LayoutDisc({File("default.xex", "XEX2")});
  for (const std::uint64_t offset : kDiscPartitionOffsets) {
    SCOPED_TRACE(offset);
    DiscImage disc;
    std::string error;
    ASSERT_TRUE(disc.Open(Write(layout, offset), error)) << error;
    EXPECT_EQ(disc.partition_offset, offset);
    // Sector numbers count from the start of the partition, so this value is the same at every
    // offset and the reader has to add partition_offset itself.
    EXPECT_EQ(disc.root_sector, layout.root_sector);
    EXPECT_EQ(disc.root_size, layout.root_size);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(disc.ReadEntry(*disc.FindInRoot("default.xex", error), data, error)) << error;
    EXPECT_EQ(std::string(data.begin(), data.end()), "XEX2");
  }
}

// Places are tried in table order, which is not the order of their offsets.
TEST_F(DiscImageTest, FirstValidPlaceInTableOrderWins) {
  // The pairs chain into the order 0, 0xFD90000, 0x2080000, 0x18300000. The middle pair is the
  // telling one: 0xFD90000 lies deeper in the image and still has to win, so a search sorted by
  // offset would fail.
  const struct {
    std::uint64_t winner, other;
  } cases[] = {{0, 0xFD90000}, {0xFD90000, 0x2080000}, {0x2080000, 0x18300000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.winner);
    const auto path = Write(LayoutDisc({File("other", "")}), c.other);
    WriteAt(path, c.winner, LayoutDisc({File("winner", "")}).bytes);
    disc_ = DiscImage{};
    EXPECT_THAT(RootNames(path), ElementsAre("winner"));
    EXPECT_EQ(disc_.partition_offset, c.winner);
  }
}

TEST_F(DiscImageTest, BrokenDescriptorFallsThroughToALaterPlace) {
  DiscLayout broken = LayoutDisc({File("first", "")});
  // Only the closing signature is damaged. Open must give up the place at 0 and go on past two
  // places without a partition to reach 0x18300000.
  broken.bytes[kDescriptorOffset + 2028] = 'm';
  const auto path = Write(LayoutDisc({File("fourth", "")}), 0x18300000);
  WriteAt(path, 0, broken.bytes);
  EXPECT_THAT(RootNames(path), ElementsAre("fourth"));
}

TEST_F(DiscImageTest, DescriptorNeedsBothSignatures) {
  // First and last byte of each 20-byte signature, at 0 to 19 and 2028 to 2047. Flipping bit 0x20
  // merely swaps the case of a letter, so the comparison must be case-sensitive.
  for (const std::uint64_t at : {0, 19, 2028, 2047}) {
    SCOPED_TRACE(at);
    DiscLayout layout = LayoutDisc({});
    layout.bytes[kDescriptorOffset + at] ^= 0x20;
    std::string error;
    DiscImage disc;
    EXPECT_FALSE(disc.Open(Write(layout), error));
    EXPECT_EQ(error, kNotADisc);
  }
}

TEST_F(DiscImageTest, ImageMustHoldTheWholeDescriptor) {
  const DiscLayout layout = LayoutDisc({});  // ends right after the descriptor
  // The descriptor fills 2048 bytes from 65536 on, and 65536 + 2048 = 67584. An empty root adds no
  // table behind it, so removing one byte cuts the descriptor itself.
  ASSERT_EQ(layout.bytes.size(), 67584u);
  DiscLayout cut = layout;
  cut.bytes.pop_back();

  std::string error;
  DiscImage whole;
  EXPECT_TRUE(whole.Open(Write(layout), error)) << error;
  DiscImage short_by_one;
  EXPECT_FALSE(short_by_one.Open(Write(cut), error));
  EXPECT_EQ(error, kNotADisc);
  // The size is recorded even though Open fails, unlike for a missing file, where it is -1.
  EXPECT_EQ(short_by_one.file_size, 67583);
}

TEST_F(DiscImageTest, OpenFailures) {
  std::string error;
  DiscImage missing;
  EXPECT_FALSE(missing.Open(folder_.path() / "absent.iso", error));
  EXPECT_EQ(error, "Fichier introuvable ou illisible.");
  EXPECT_EQ(missing.file_size, -1);

  error.clear();
  DiscImage folder;
  EXPECT_FALSE(folder.Open(folder_.path(), error));
  EXPECT_EQ(error, "Fichier introuvable ou illisible.");

  error.clear();
  DiscLayout noise_layout;
  // Longer than the 67584 bytes that a descriptor at 0 needs, so the signatures cause the refusal,
  // not the length.
  noise_layout.bytes = Filler(600000, 5);
  DiscImage noise;
  EXPECT_FALSE(noise.Open(Write(noise_layout), error));
  EXPECT_EQ(error, kNotADisc);
}

TEST_F(DiscImageTest, ListsRightSubtreeBeforeLeft) {
  // An entry comes first, then its right subtree, then its left. The right child is readme.txt
  // with media on its left; the left child is data with $SystemUpdate on its left.
  const DiscLayout layout = LayoutDisc(ReferenceDiscTree());
  // The writer's balanced tree: default.xex at the top, data and
  // $SystemUpdate on its left, readme.txt and media on its right.
  EXPECT_THAT(RootNames(Write(layout)),
              ElementsAre("default.xex", "readme.txt", "media", "data", "$SystemUpdate"));

  std::string error;
  const auto root = disc_.ListDirectory(disc_.root_sector, disc_.root_size, error);
  const Placement& xex = layout.placed.at("default.xex");
  EXPECT_EQ(root[0].sector, xex.sector);
  EXPECT_EQ(root[0].size, xex.size);
  EXPECT_EQ(root[0].attributes & kDiscDirectoryAttribute, 0);
  EXPECT_EQ(root[2].attributes & kDiscDirectoryAttribute, kDiscDirectoryAttribute);

  const Placement& media = layout.placed.at("media");
  EXPECT_THAT(Names(disc_.ListDirectory(media.sector, media.size, error)),
              ElementsAre("sounds", "intro.bin"));
  const Placement& update = layout.placed.at("$SystemUpdate");
  EXPECT_THAT(disc_.ListDirectory(update.sector, update.size, error), IsEmpty());
  EXPECT_EQ(error, "");
}

// Root table of {a, b, c}: b at offset 0 (16 bytes), a at 16, c at 32.
TEST_F(DiscImageTest, MalformedEntriesAreSkippedAndTheWalkEnds) {
  const DiscLayout base = LayoutDisc({File("a", ""), File("b", ""), File("c", "")});
  // entry_offset counts from the start of the image, not of the table, so the table's own byte
  // offset is needed for comparison.
  const std::uint64_t table = std::uint64_t{base.root_sector} * kSectorSize;
  const auto at = [&](const char* name) { return base.placed.at(name).entry_offset; };
  ASSERT_EQ(at("b"), table);
  ASSERT_EQ(at("a"), table + 16);
  ASSERT_EQ(at("c"), table + 32);

  // The last three cases shrink the root size stored at byte 24 of the descriptor. Entry c starts
  // at 32, its 14-byte header ends at 46 and its one-letter name at 47: a size of 40 cuts the
  // header, 46 cuts the name and 47 is just enough. A bad entry is dropped without an error, and
  // the others are still listed.
  const struct {
    const char* name;
    std::function<void(DiscLayout&)> patch;
    std::vector<std::string> names;
  } cases[] = {
      {"intact", [](DiscLayout&) {}, {"b", "c", "a"}},
      {"a and c link to each other",
       [&](DiscLayout& d) {
         // Links sit at bytes 0 (left) and 2 (right) of an entry and count in units of 4 bytes, so
         // 4 leads to a at 16 and 8 to c at 32. The walk goes b, c, a, then meets c and a again;
         // listing each entry once is what ends it.
         PutLe16(d.bytes, at("c") + 2, 4);   // c's right: a
         PutLe16(d.bytes, at("a") + 2, 8);   // a's right: c
       },
       {"b", "c", "a"}},
      {"entry points at itself", [&](DiscLayout& d) { PutLe16(d.bytes, at("a"), 4); }, {"b", "c", "a"}},
      {"unused space", [&](DiscLayout& d) { PutLe32(d.bytes, at("a"), 0xFFFFFFFF); }, {"b", "c"}},
      {"link past the table", [&](DiscLayout& d) { PutLe16(d.bytes, at("c") + 2, 0xFFF0); }, {"b", "c", "a"}},
      {"header past the table end",
       [&](DiscLayout& d) { PutLe32(d.bytes, kDescriptorOffset + 24, 40); }, {"b", "a"}},
      {"name past the table end",
       [&](DiscLayout& d) { PutLe32(d.bytes, kDescriptorOffset + 24, 46); }, {"b", "a"}},
      {"name ends at the table end",
       [&](DiscLayout& d) { PutLe32(d.bytes, kDescriptorOffset + 24, 47); }, {"b", "c", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DiscLayout layout = base;
    c.patch(layout);
    disc_ = DiscImage{};
    EXPECT_EQ(RootNames(Write(layout)), c.names);
  }
}

TEST_F(DiscImageTest, DirectoryTableLimits) {
  const DiscLayout base = LayoutDisc({File("a", "")});
  // The size limit is separate from the image end: 64 MiB itself is allowed and fails only because
  // the image is shorter. File a is empty, so the image ends with the one sector of the root
  // table, and kSectorSize + 1 reaches one byte too far.
  const struct {
    const char* name;
    std::uint32_t sector, size;
    const char* message;
  } cases[] = {
      {"larger than 64 MiB", base.root_sector, kDiscMaxTableSize + 1, "Dossier du disque invalide."},
      {"64 MiB past the image end", base.root_sector, kDiscMaxTableSize, kTruncated},
      {"one byte past the image end", base.root_sector, kSectorSize + 1, kTruncated},
      {"sector far past the end", 0xFFFFFFFF, kSectorSize, kTruncated},
  };
  std::string error;
  ASSERT_TRUE(disc_.Open(Write(base), error));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    error.clear();
    EXPECT_THAT(disc_.ListDirectory(c.sector, c.size, error), IsEmpty());
    EXPECT_EQ(error, c.message);
  }
  error.clear();
  EXPECT_THAT(Names(disc_.ListDirectory(base.root_sector, base.root_size, error)), ElementsAre("a"));
}

TEST_F(DiscImageTest, ImageCutInsideADirectoryTable) {
  DiscLayout layout = LayoutDisc({File("a", "")});
  // The only entry lies within the 100 bytes kept, yet the lookup fails, because the table must be
  // there at its full size. Open succeeds without it.
  layout.bytes.resize(std::uint64_t{layout.root_sector} * kSectorSize + 100);
  std::string error;
  ASSERT_TRUE(disc_.Open(Write(layout), error));
  // An empty result can mean not found or not readable; only the second sets error.
  EXPECT_FALSE(disc_.FindInRoot("a", error));
  EXPECT_EQ(error, kTruncated);
}

TEST_F(DiscImageTest, FindInRootIgnoresCaseAndKeepsTheDiscSpelling) {
  RootNames(Write(LayoutDisc({File("DEFAULT.XEX", "x"), File("other", "")})));
  std::string error;
  const auto found = disc_.FindInRoot("default.xex", error);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "DEFAULT.XEX");
  EXPECT_EQ(found->size, 1u);
  EXPECT_EQ(error, "");
}

TEST_F(DiscImageTest, FindInRootSkipsDirectoriesAndSubfolders) {
  // Apart from case, the whole name must match, and the entry must be a file directly in the root.
  // A folder of that name does not end the search, so a file beside it is still found.
  const struct {
    const char* name;
    std::vector<DiscNode> root;
    const char* found;  // null: nothing
  } cases[] = {
      {"only a folder of that name", {Folder("default.xex", {File("x", "")})}, nullptr},
      {"folder first, then the file",
       {Folder("default.xex", {}), File("Default.Xex", "x"), File("z", "")},
       "Default.Xex"},
      {"file only in a subfolder", {Folder("media", {File("default.xex", "x")})}, nullptr},
      {"longer name", {File("default.xex2", "x")}, nullptr},
      {"empty root", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    disc_ = DiscImage{};
    RootNames(Write(LayoutDisc(c.root)));
    std::string error;
    const auto entry = disc_.FindInRoot("default.xex", error);
    EXPECT_EQ(error, "");
    if (c.found) {
      ASSERT_TRUE(entry);
      EXPECT_EQ(entry->name, c.found);
    } else {
      EXPECT_FALSE(entry);
    }
  }
}

TEST_F(DiscImageTest, ReadEntryReadsWholeFiles) {
  const std::vector<std::uint8_t> big = Filler(300000, 9);
  RootNames(Write(LayoutDisc({File("empty", ""), File("big", big), File("small", "abc")})));
  std::string error;
  // Starts non-empty because ReadEntry must replace what the vector held, even when the file has
  // no bytes.
  std::vector<std::uint8_t> data{1, 2, 3};
  ASSERT_TRUE(disc_.ReadEntry(*disc_.FindInRoot("empty", error), data, error)) << error;
  EXPECT_THAT(data, IsEmpty());
  ASSERT_TRUE(disc_.ReadEntry(*disc_.FindInRoot("big", error), data, error)) << error;
  EXPECT_EQ(data, big);
  ASSERT_TRUE(disc_.ReadEntry(*disc_.FindInRoot("small", error), data, error)) << error;
  EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
  EXPECT_EQ(error, "");
}

TEST_F(DiscImageTest, ReadEntryRefusesDataPastTheEnd) {
  DiscLayout layout = LayoutDisc({File("readme", "ok"), File("DEFAULT.XEX", Filler(5000, 4))});
  const Placement xex = layout.placed.at("DEFAULT.XEX");
  const Placement readme = layout.placed.at("readme");
  ASSERT_GT(xex.sector, readme.sector);  // default.xex's data ends the image
  // Drops the last byte of the executable and nothing else, so the root table and readme stay
  // readable.
  layout.bytes.resize(std::uint64_t{xex.sector} * kSectorSize + xex.size - 1);
  RootNames(Write(layout));

  // Hand-built entries go straight to ReadEntry, which must check sector and size itself. The
  // second case starts at readme's good sector, so its size alone takes it past the end.
  const struct {
    const char* name;
    DiscEntry entry;
  } cases[] = {
      {"cut one byte short", {"DEFAULT.XEX", xex.sector, xex.size, 0}},
      {"claims 4 GiB", {"DEFAULT.XEX", readme.sector, 0xFFFFFFFF, 0}},
      {"sector far past the end", {"DEFAULT.XEX", 0xFFFFFFFF, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::vector<std::uint8_t> data;
    EXPECT_FALSE(disc_.ReadEntry(c.entry, data, error));
    EXPECT_EQ(error, "Lecture de DEFAULT.XEX impossible.");
    // Refused before any allocation of the claimed size.
    EXPECT_LT(data.capacity(), 1u << 20);
  }

  // A failed read leaves nothing behind for the next one.
  std::string error;
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(disc_.ReadEntry(*disc_.FindInRoot("readme", error), data, error)) << error;
  EXPECT_EQ(std::string(data.begin(), data.end()), "ok");
}

// The image may shrink between Open and a read: the short read is reported
// and does not break the reads that follow.
TEST_F(DiscImageTest, ShortReadDoesNotSpoilLaterReads) {
  const DiscLayout layout = LayoutDisc({File("early", "abc"), File("late", Filler(10000, 2))});
  const auto path = Write(layout);
  std::string error;
  ASSERT_TRUE(disc_.Open(path, error));
  const auto late = disc_.FindInRoot("late", error);
  ASSERT_TRUE(late);
  // Leaves 100 of late's 10000 bytes, while the entry found before the cut still claims the full
  // size.
  std::filesystem::resize_file(path, std::uint64_t{late->sector} * kSectorSize + 100);

  std::vector<std::uint8_t> data;
  EXPECT_FALSE(disc_.ReadEntry(*late, data, error));
  EXPECT_EQ(error, "Lecture de late impossible.");
  error.clear();
  ASSERT_TRUE(disc_.ReadEntry(*disc_.FindInRoot("early", error), data, error)) << error;
  EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
}

}  // namespace
