/*
 * Checks how default.xex is judged, first from its bytes alone and then through complete disc
 * images written to a temporary folder. IdentifyXex gets hand-built headers whose entries may lead
 * to an execution record holding the ids. CheckIso covers the whole path: open the image, find the
 * file in the root, limit its size, read it and compare its title id with the expected one. The
 * SHA-1 does not decide the verdict; it lets FindTestedDisc tell a known disc from another
 * version.
 */
#include "disc/iso_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/game.h"
#include "disc/sha1.h"
#include "tests/support/temp_dir.h"
#include "tools/make_disc/make_disc.h"

namespace {

using namespace make_disc;
using disc::CheckIso;
using disc::IdentifyXex;
using disc::IsoCheck;
using disc::XexInfo;

// Ties the game table to the generated executable. Later tests expect the reference bytes to lead
// to tested_discs[0], so a change to MakeReferenceXex must be matched by the hash in the table.
TEST(TestedDiscs, AreTheReferenceExecutable) {
  ASSERT_EQ(kKelb2.tested_discs.size(), 1u);
  EXPECT_EQ(kKelb2.tested_discs[0].sha1, Sha1Hex(MakeReferenceXex()));
  EXPECT_EQ(kKelb2.tested_discs[0].label,
            "Vallor : Kelb 2 — disque Xbox 360 sans zone (Media ID 5E13C07A)");
  EXPECT_EQ(kKelb2.title_id, kReferenceTitleId);
}

// Builds the 24 fixed bytes, with the big-endian entry count at byte 20, then appends the words,
// two per entry. The count is passed separately so that a test can make it disagree with the
// words.
std::vector<std::uint8_t> Header(std::uint32_t count, std::vector<std::uint32_t> words) {
  std::vector<std::uint8_t> xex = {'X', 'E', 'X', '2'};
  xex.resize(24);
  PutBe32(xex, 20, count);
  for (std::uint32_t word : words) {
    xex.resize(xex.size() + 4);
    PutBe32(xex, xex.size() - 4, word);
  }
  return xex;
}

// A header with `entries` optional-header entries and one execution record at 0x40.
std::vector<std::uint8_t> WithRecord(std::vector<std::uint32_t> entries) {
  std::vector<std::uint8_t> xex = Header(static_cast<std::uint32_t>(entries.size() / 2), entries);
  // 0x40 + 16 = 0x50, so the record ends exactly at the end of the file and an offset of 0x41 is
  // one byte too far.
  xex.resize(0x50);
  PutBe32(xex, 0x40, 0xAAAA0001);  // media id
  PutBe32(xex, 0x4C, 0xBBBB0002);  // title id
  return xex;
}

TEST(IdentifyXex, ReadsTheExecutionRecord) {
  // Keys other than 0x00040006 are ignored even when they point at a good record. 0xFFFFFFF8 + 16
  // is 8 in 32 bits, so a bounds check done in that width would wrongly pass. With three entries,
  // 0x30 leads to 16 zero bytes, 0x40 to the real ids and 0x41 past the end: the second replaces
  // the first and the third changes nothing.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool is_xex;
    std::uint32_t media_id, title_id;
  } cases[] = {
      {"reference", MakeReferenceXex(), true, 0x5E13C07A, 0x4B4C0002},
      {"empty", {}, false, 0, 0},
      {"23 bytes", [] { auto x = Header(0, {}); x.pop_back(); return x; }(), false, 0, 0},
      {"other signature", [] { auto x = MakeReferenceXex(); x[3] = '1'; return x; }(), false, 0, 0},
      {"header only", Header(0, {}), true, 0, 0},
      {"no execution entry", WithRecord({0x00010100, 0x40, 0x00040007, 0x40}), true, 0, 0},
      {"record at the last 16 bytes", WithRecord({0x00040006, 0x40}), true, 0xAAAA0001, 0xBBBB0002},
      {"record one byte past the end", WithRecord({0x00040006, 0x41}), true, 0, 0},
      {"record offset wraps 32 bits", WithRecord({0x00040006, 0xFFFFFFF8}), true, 0, 0},
      {"last usable entry wins", WithRecord({0x00040006, 0x30, 0x00040006, 0x40, 0x00040006, 0x41}),
       true, 0xAAAA0001, 0xBBBB0002},
      {"count larger than the file", [] {
         auto x = WithRecord({0x00040006, 0x40});
         // The walk must stop at the end of the file whatever the count says, and keep the ids
         // already found.
         PutBe32(x, 20, 0xFFFFFFFF);
         return x;
       }(), true, 0xAAAA0001, 0xBBBB0002},
      {"entry cut by the file end", Header(1, {0x00040006}), true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const XexInfo info = IdentifyXex(c.bytes);
    EXPECT_EQ(info.is_xex, c.is_xex);
    EXPECT_EQ(info.media_id, c.media_id);
    EXPECT_EQ(info.title_id, c.title_id);
    // The hash covers the bytes as given, so it is filled in even when is_xex is false.
    EXPECT_EQ(info.sha1, Sha1Hex(c.bytes));
    EXPECT_EQ(FindTestedDisc(kKelb2, info.sha1), c.bytes == MakeReferenceXex() ? &kKelb2.tested_discs[0] : nullptr);
  }
}

constexpr const char* kNoXex = "Ce disque ne contient pas de default.xex.";

TEST(CheckIso, Verdicts) {
  const std::vector<std::uint8_t> reference = MakeReferenceXex();
  const std::vector<std::uint8_t> untested = MakeXex(kReferenceTitleId, 0x11223344, 4096, 77);
  const std::vector<std::uint8_t> other_game = MakeXex(0x0ABCDEF1, 0x11223344, 4096, 78);
  std::vector<std::uint8_t> no_record = MakeXex(kReferenceTitleId, kReferenceMediaId, 4096, 79);
  // Byte 40 is the key of the third entry: 24 + 2 * 8. With another key there, no execution record
  // is found and the title id is reported as 00000000.
  PutBe32(no_record, 40, 0x00040007);
  std::vector<std::uint8_t> not_xex = reference;
  not_xex[0] = 'M';

  // The verdict rests on the title id, so the untested version passes. Sizes in the messages are
  // whole MiB rounded down: 0xFFFFFFFF gives 4095, and one byte over 256 MiB gives 256. Exactly
  // 256 MiB is within the limit and fails only at the read. The patches write little-endian
  // fields: the root size at byte 24 of the descriptor, a file's size at byte 8 of its entry.
  const struct {
    const char* name;
    std::vector<DiscNode> root;
    std::function<void(DiscLayout&)> patch;
    bool ok;
    const char* message;
    const std::vector<std::uint8_t>* xex;  // what default.xex reads as; null: not read
  } cases[] = {
      {"reference disc", ReferenceDiscTree(), nullptr, true, "", &reference},
      {"untested version", {File("default.xex", untested)}, nullptr, true, "", &untested},
      {"name in capitals", {File("DEFAULT.XEX", reference)}, nullptr, true, "", &reference},
      {"another game", {File("default.xex", other_game)}, nullptr, false,
       "Ce disque n'est pas Kelb 2 (Title ID 0ABCDEF1).", &other_game},
      {"no execution record", {File("default.xex", no_record)}, nullptr, false,
       "Ce disque n'est pas Kelb 2 (Title ID 00000000).", &no_record},
      {"not an XEX2 file", {File("default.xex", not_xex)}, nullptr, false,
       "Le default.xex de ce disque est illisible.", &not_xex},
      {"no default.xex", {File("readme.txt", "x")}, nullptr, false, kNoXex, nullptr},
      {"folder named default.xex", {Folder("default.xex", {File("default.xex", reference)})}, nullptr,
       false, kNoXex, nullptr},
      {"root table too large", {File("default.xex", reference)},
       [](DiscLayout& d) { PutLe32(d.bytes, kDescriptorOffset + 24, 64 * 1024 * 1024 + 1); }, false,
       "Dossier du disque invalide.", nullptr},
      {"executable cut short", {File("Default.xex", reference)},
       [](DiscLayout& d) { d.bytes.resize(d.bytes.size() - 1); }, false,
       "Lecture de Default.xex impossible.", nullptr},
      {"executable claims 4 GiB", {File("default.xex", reference)},
       [](DiscLayout& d) { PutLe32(d.bytes, d.placed.at("default.xex").entry_offset + 8, 0xFFFFFFFF); },
       false, "Le default.xex de ce disque est trop grand (4095 Mo) pour être celui de Kelb 2.", nullptr},
      {"executable claims just over 256 MiB", {File("default.xex", reference)},
       [](DiscLayout& d) { PutLe32(d.bytes, d.placed.at("default.xex").entry_offset + 8, (256u << 20) + 1); },
       false, "Le default.xex de ce disque est trop grand (256 Mo) pour être celui de Kelb 2.", nullptr},
      {"executable claims 256 MiB, more than the image", {File("default.xex", reference)},
       [](DiscLayout& d) { PutLe32(d.bytes, d.placed.at("default.xex").entry_offset + 8, 256u << 20); },
       false, "Lecture de default.xex impossible.", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    DiscLayout layout = LayoutDisc(c.root);
    if (c.patch) c.patch(layout);
    const auto path = folder.path() / u8"disque à vérifier.iso";
    ASSERT_TRUE(WriteImage(path, 0, layout.bytes));

    const IsoCheck check = CheckIso(path, kKelb2.title_id);
    EXPECT_EQ(check.ok, c.ok);
    EXPECT_EQ(check.message, c.message);
    // Once the file has been read, its bytes and hash are returned even if the disc is refused;
    // before that the hash stays empty.
    if (c.xex) {
      EXPECT_EQ(check.xex, *c.xex);
      EXPECT_EQ(check.sha1, Sha1Hex(*c.xex));
      EXPECT_EQ(FindTestedDisc(kKelb2, check.sha1), c.xex == &reference ? &kKelb2.tested_discs[0] : nullptr);
    } else {
      EXPECT_EQ(check.sha1, "");
      EXPECT_EQ(FindTestedDisc(kKelb2, check.sha1), nullptr);
    }
  }
}

TEST(CheckIso, ReportsTheIdentifiersFound) {
  TempDir folder;
  const auto path = folder.path() / u8"disque à vérifier.iso";
  ASSERT_TRUE(WriteImage(path, 0, LayoutDisc({File("default.xex", MakeXex(0x0ABCDEF1, 0x11223344, 4096, 1))}).bytes));
  const IsoCheck check = CheckIso(path, kKelb2.title_id);
  EXPECT_TRUE(check.is_xex);
  EXPECT_EQ(check.title_id, 0x0ABCDEF1u);
  EXPECT_EQ(check.media_id, 0x11223344u);
}

TEST(CheckIso, RefusesWhatIsNoDiscImage) {
  TempDir folder;
  const auto noise = folder.path() / "bruit.iso";
  // Long enough to hold a descriptor at 0, so it is the signatures that fail.
  ASSERT_TRUE(WriteBytes(noise, Filler(200000, 3)));
  const struct {
    std::filesystem::path path;
    const char* message;
  } cases[] = {
      {noise, "Ce fichier n'est pas une image disque Xbox 360 reconnue."},
      {folder.path() / "absent.iso", "Fichier introuvable ou illisible."},
  };
  for (const auto& c : cases) {
    const IsoCheck check = CheckIso(c.path, kKelb2.title_id);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.sha1, "");
    EXPECT_EQ(check.file_missing, c.path != noise);
    EXPECT_FALSE(check.cut_short);
  }
}

// A copy that stopped early ends before its default.xex does: the page says
// so rather than only that the file could not be read.
TEST(CheckIso, TellsAnImageCutShort) {
  TempDir folder;
  const auto path = folder.path() / "coupé.iso";
  DiscLayout whole = LayoutDisc({File("default.xex", MakeReferenceXex())});  // the executable last
  ASSERT_TRUE(WriteImage(path, 0, whole.bytes));
  // The intact image is the control: the flag must come from the one byte removed next.
  EXPECT_FALSE(CheckIso(path, kKelb2.title_id).cut_short);
  whole.bytes.resize(whole.bytes.size() - 1);
  ASSERT_TRUE(WriteImage(path, 0, whole.bytes));
  const IsoCheck check = CheckIso(path, kKelb2.title_id);
  EXPECT_FALSE(check.ok);
  EXPECT_TRUE(check.cut_short) << check.message;
  EXPECT_FALSE(check.file_missing);
}

// A disc laid out like the real ones: the file system starts deep inside
// the image, which is far larger than what is read.
TEST(CheckIso, ReadsADiscWithItsPartitionDeepInside) {
  TempDir folder;
  const auto path = folder.path() / u8"Kelb 2 — disque d'été.iso";
  // The partition starts about 254 MiB into a file of 512 MiB (0x20000000), so the reader has to
  // skip the empty place at 0 first.
  ASSERT_TRUE(WriteImage(path, 0xFD90000, LayoutDisc(ReferenceDiscTree()).bytes, 0x20000000));
  const IsoCheck check = CheckIso(path, kKelb2.title_id);
  EXPECT_TRUE(check.ok) << check.message;
  EXPECT_EQ(FindTestedDisc(kKelb2, check.sha1), &kKelb2.tested_discs[0]);
  EXPECT_EQ(check.media_id, 0x5E13C07Au);
}

}  // namespace
