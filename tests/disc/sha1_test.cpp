#include "disc/sha1.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

struct KnownDigest {
  const char* name;
  std::string message;
  const char* sha1;
};

// The published FIPS 180 examples.
const KnownDigest kKnownDigests[] = {
    {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"two_blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"million_a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Sha1, HexOfKnownMessages) {
  for (const KnownDigest& known : kKnownDigests) {
    SCOPED_TRACE(known.name);
    EXPECT_EQ(Sha1Hex(Bytes(known.message)), known.sha1);
  }
}

// Content whose digests were taken from other tools (Python's hashlib, `git
// hash-object`).
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
  return bytes;
}

// Each block path, driven without Sha1's buffering: the message is padded
// here and handed over in one call, so the paths that work a block ahead run
// over many blocks in a row. The padded message starts one byte past an
// aligned address, as Sha1::Update may pass it.
struct BlockPath {
  const char* name;
  sha1_blocks::Function blocks;
  bool (*available)();
};

// Failures name the path rather than dump its bytes.
void PrintTo(const BlockPath& path, std::ostream* out) { *out << path.name; }

bool Always() { return true; }

const BlockPath kBlockPaths[] = {
    {"Portable", &sha1_blocks::Portable, &Always},
    {"Ssse3", &sha1_blocks::Ssse3, &sha1_blocks::HasSsse3},
    {"ShaExtensions", &sha1_blocks::ShaExtensions, &sha1_blocks::HasShaExtensions},
};

std::string DigestWith(sha1_blocks::Function blocks, std::span<const std::uint8_t> message) {
  std::vector<std::uint8_t> padded = {0xEE};
  padded.insert(padded.end(), message.begin(), message.end());
  padded.push_back(0x80);
  while (padded.size() % 64 != 57) padded.push_back(0);  // 56 after the leading byte
  const std::uint64_t bits = std::uint64_t{message.size()} * 8;
  for (int i = 7; i >= 0; --i) padded.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  Sha1 fresh;
  blocks(fresh.h, padded.data() + 1, padded.size() / 64);
  Sha1Digest digest;
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(fresh.h[i / 4] >> (24 - 8 * (i % 4)));
  return HexDigest(digest);
}

class Sha1Blocks : public testing::TestWithParam<BlockPath> {
 protected:
  void SetUp() override {
    if (!GetParam().available()) GTEST_SKIP() << "this CPU lacks what " << GetParam().name << " needs";
  }
};

TEST_P(Sha1Blocks, MatchKnownDigests) {
  for (const KnownDigest& known : kKnownDigests) {
    SCOPED_TRACE(known.name);
    EXPECT_EQ(DigestWith(GetParam().blocks, Bytes(known.message)), known.sha1);
  }
}

// The lengths where the padding moves to another block, and runs of blocks
// long enough for the schedule worked out ahead to cross block edges.
TEST_P(Sha1Blocks, LengthsAroundBlockEdges) {
  const struct {
    std::size_t size;
    const char* sha1;
  } cases[] = {
      {0, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {1, "9842926af7ca0a8cca12604f945414f07b01e13d"},
      {55, "8829dc293fb52f1477aa7323310a5bcf949ce4f8"},    // the last with room for the length
      {56, "3c440665799f6f245108a068a11e59507d4f9e2c"},    // the first that needs a second block
      {63, "5e2cdca8ef9552e40ad2228153e778e586eebc50"},
      {64, "24d0ab86ac7542b26241687c97b79ae2cc22ac90"},
      {65, "f71ba60012ec8015b3d5ba56798c4ff43aeb8beb"},
      {119, "ea44537c014a6f0d332e845ed7f9331ae45440c5"},
      {120, "939b2cbff515552d0bc4cfa0c332a57f9fce7736"},
      {127, "f5b00f038e9a8ef4711336bba10726c553d46063"},
      {128, "0a1d410f25f3840e4498a2ad922fea55bb4b79da"},
      {129, "d615ade267f1b3e48fc1360286ef4761a3e803c5"},
      {191, "3db23bdfcb6baeaeb1f05056423338fa308cacc1"},
      {192, "83fd11469a842e33a7a52e173984796feb01b73a"},
      {193, "a039808ac365696ee56377144eee0ed36c5e3fa2"},
      {1000, "576418509284cbe426fa53fa4aa8da5fee1ab095"},
      {4096, "caf93fe01c5ac1c0f5dfb0868dd628a3cfb2838f"},
      {65599, "e285212fe0f419a96f3a6877b44e1cdb92ebfea0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(DigestWith(GetParam().blocks, Pattern(c.size)), c.sha1);
  }
}

// Sha1 never asks for zero blocks, but a path that works a block ahead must
// not read the block it was not given.
TEST_P(Sha1Blocks, ZeroBlocksLeaveTheStateAlone) {
  std::array<std::uint32_t, 5> h = {1, 2, 3, 4, 5};
  GetParam().blocks(h.data(), nullptr, 0);
  EXPECT_EQ(h, (std::array<std::uint32_t, 5>{1, 2, 3, 4, 5}));
}

INSTANTIATE_TEST_SUITE_P(AllPaths, Sha1Blocks, testing::ValuesIn(kBlockPaths),
                         [](const testing::TestParamInfo<BlockPath>& info) { return std::string(info.param.name); });

// Without the SHA extensions, Sha1 falls back on a path the CPU has.
TEST(Sha1, FastestWithoutShaExtensionsIsAnotherPath) {
  const sha1_blocks::Function chosen = sha1_blocks::Fastest(false);
  EXPECT_NE(chosen, &sha1_blocks::ShaExtensions);
  EXPECT_EQ(DigestWith(chosen, Bytes(kKnownDigests[2].message)), kKnownDigests[2].sha1);
}

TEST(Sha1, PiecesGiveTheSameDigestAsOneBuffer) {
  const KnownDigest& known = kKnownDigests[3];
  for (std::size_t piece : {1, 63, 64, 65}) {
    SCOPED_TRACE(piece);
    Sha1 sha;
    for (std::size_t at = 0; at < known.message.size(); at += piece)
      sha.Update(known.message.data() + at, std::min(piece, known.message.size() - at));
    EXPECT_EQ(HexDigest(sha.Final()), known.sha1);
  }
}

TEST(Sha1, MixedPiecesAroundBlockEdges) {
  const std::string message(1000, 'q');
  const std::string whole = Sha1Hex(Bytes(message));
  Sha1 sha;
  const std::size_t pieces[] = {1, 63, 64, 65, 0, 127, 3};
  std::size_t at = 0;
  for (int i = 0; at < message.size(); ++i) {
    const std::size_t n = std::min(pieces[i % 7], message.size() - at);
    sha.Update(message.data() + at, n);
    at += n;
  }
  EXPECT_EQ(HexDigest(sha.Final()), whole);
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr const char* kEmptyBlob = "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391";
constexpr const char* kMebibyteBlob = "14b37ed3365c5ce0c363386a72e363b96db3cf64";

TEST(GitBlobSha1, EqualsGitObjectIds) {
  const struct {
    std::size_t size;
    const char* blob;
  } cases[] = {
      {0, kEmptyBlob},
      {1048576, kMebibyteBlob},  // exactly one buffer
      {1048577, "9b99f5203d3437192346a2c71936d214ec91f148"},  // one byte into a second read
  };
  TempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto file = folder.path() / u8"empreinte é.bin";
    WriteFile(file, Pattern(c.size));
    EXPECT_EQ(GitBlobSha1(file), c.blob);
  }
}

TEST(GitBlobSha1, UnreadableFileGivesEmpty) {
  TempDir folder;
  EXPECT_EQ(GitBlobSha1(folder.path() / "absent.bin"), "");
  EXPECT_EQ(GitBlobSha1(folder.path()), "");
}

// A file hashed as a whole, across the reader's buffer edge, is the digest
// of its bytes in one piece.
TEST(FileSha1Hex, IsTheDigestOfTheWholeFile) {
  TempDir folder;
  const auto file = folder.path() / u8"empreinte é.bin";
  for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{1048577}}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> content = Pattern(size);
    WriteFile(file, content);
    EXPECT_EQ(FileSha1Hex(file), Sha1Hex(content));
  }
  EXPECT_EQ(FileSha1Hex(folder.path() / "absent.bin"), "");
  EXPECT_EQ(FileSha1Hex(folder.path()), "");
}

}  // namespace
