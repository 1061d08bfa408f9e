#include "disc/sha1.h"

#include <gtest/gtest.h>

#include <fstream>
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

// Both block functions, driven without Sha1's buffering: the message is padded
// here and handed over in one call, so the SHA extension loop runs over many
// blocks in a row.
using BlockFunction = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t);

std::string DigestWith(BlockFunction blocks, const std::string& message) {
  std::vector<std::uint8_t> padded(message.begin(), message.end());
  padded.push_back(0x80);
  while (padded.size() % 64 != 56) padded.push_back(0);
  const std::uint64_t bits = std::uint64_t{message.size()} * 8;
  for (int i = 7; i >= 0; --i) padded.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  Sha1 fresh;
  blocks(fresh.h, padded.data(), padded.size() / 64);
  Sha1Digest digest;
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(fresh.h[i / 4] >> (24 - 8 * (i % 4)));
  return HexDigest(digest);
}

TEST(Sha1, PortableBlocksMatchKnownDigests) {
  for (const KnownDigest& known : kKnownDigests) {
    SCOPED_TRACE(known.name);
    EXPECT_EQ(DigestWith(&sha1_blocks::Portable, known.message), known.sha1);
  }
}

TEST(Sha1, ShaExtensionBlocksMatchKnownDigests) {
  if (!sha1_blocks::HasShaExtensions()) GTEST_SKIP() << "this CPU has no SHA extensions";
  for (const KnownDigest& known : kKnownDigests) {
    SCOPED_TRACE(known.name);
    EXPECT_EQ(DigestWith(&sha1_blocks::ShaExtensions, known.message), known.sha1);
  }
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

// Content whose blob ids were taken from `git hash-object`.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
  return bytes;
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

}  // namespace
