#pragma once
// SHA-1 (FIPS 180-4) and the fingerprints built on it: the hex form used for
// default.xex, and the Git blob form the pinned downloads are checked against.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

using Sha1Digest = std::array<std::uint8_t, 20>;

struct Sha1 {
  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::uint8_t block[64] = {};
  std::uint64_t block_len = 0;  // bytes waiting in block, 0 to 63 between calls
  std::uint64_t total = 0;      // bytes fed so far

  void Update(const void* data, std::size_t len);
  // Pads and returns the digest; the hasher is spent afterwards.
  Sha1Digest Final();
};

// 40 lower-case hex digits, most significant byte first.
std::string HexDigest(const Sha1Digest& digest);
std::string Sha1Hex(std::span<const std::uint8_t> bytes);

// 40 lower-case hex digits of the file's SHA-1; empty when it cannot be read.
std::string FileSha1Hex(const std::filesystem::path& file);

// The object id Git gives the file's content as a blob; empty when the file
// cannot be read completely (missing, no access, changed while read).
std::string GitBlobSha1(const std::filesystem::path& file);

// The block functions behind Sha1, exposed so every path can be checked
// against the same vectors. Each hashes `blocks` whole 64-byte blocks.
namespace sha1_blocks {
using Function = void (*)(std::uint32_t h[5], const std::uint8_t* data, std::size_t blocks);

// Scalar, for any CPU.
void Portable(std::uint32_t h[5], const std::uint8_t* data, std::size_t blocks);
// Scalar rounds on a message schedule expanded with SSSE3; only call when
// HasSsse3() is true.
void Ssse3(std::uint32_t h[5], const std::uint8_t* data, std::size_t blocks);
bool HasSsse3();
// Intel SHA extensions; only call when HasShaExtensions() is true.
void ShaExtensions(std::uint32_t h[5], const std::uint8_t* data, std::size_t blocks);
bool HasShaExtensions();

// The fastest function this CPU runs, the one Sha1 uses. The benchmark
// passes false to measure what a CPU without the SHA extensions gets.
Function Fastest(bool use_sha_extensions = true);
}  // namespace sha1_blocks
