/*
 * Computes SHA-1 incrementally over memory or files and formats the digest as hex. Input passes
 * through a 64-byte buffer that only holds what does not fill a block, while whole blocks go
 * straight to a block function chosen for the CPU. Finishing feeds the padding through the same
 * update path, then reads the digest from the state words.
 */
#include "disc/sha1.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

namespace sha1_blocks {

Function Fastest(bool use_sha_extensions) {
  if (use_sha_extensions && HasShaExtensions()) return &ShaExtensions;
  if (HasSsse3()) return &Ssse3;
  return &Portable;
}

}  // namespace sha1_blocks

namespace {

sha1_blocks::Function ChosenBlockFunction() {
  // The static makes the CPU detection run once, on first use, with thread-safe initialisation.
  static const sha1_blocks::Function chosen = sha1_blocks::Fastest();
  return chosen;
}

}  // namespace

void Sha1::Update(const void* data, std::size_t len) {
  const auto* in = static_cast<const std::uint8_t*>(data);
  const sha1_blocks::Function blocks = ChosenBlockFunction();
  total += len;
  if (len == 0) return;  // data may be null then
  if (block_len > 0) {
    // Tops up the waiting block first: with 60 bytes held and 10 arriving, 4 complete it and the
    // other 6 are stored below.
    const std::size_t take = std::min<std::size_t>(len, 64 - block_len);
    std::memcpy(block + block_len, in, take);
    block_len += take;
    in += take;
    len -= take;
    if (block_len < 64) return;
    blocks(h, block, 1);
    block_len = 0;
  }
  if (len >= 64) {
    blocks(h, in, len / 64);
    in += len / 64 * 64;
    len %= 64;
  }
  if (len > 0) {
    std::memcpy(block, in, len);
    block_len = len;
  }
}

Sha1Digest Sha1::Final() {
  // Taken before the padding goes through Update, which adds to `total`.
  const std::uint64_t bits = total * 8;
  std::uint8_t pad[72] = {0x80};
  // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes waiting, 53 + 8 completes
  // one block; with 56 waiting, 64 + 8 fills all of `pad` and ends a second block.
  const std::size_t pad_len = (block_len < 56 ? 56 : 120) - block_len;
  for (int i = 0; i < 8; ++i) pad[pad_len + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Update(pad, pad_len + 8);

  Sha1Digest digest;
  for (int i = 0; i < 5; ++i) {
    digest[4 * i] = static_cast<std::uint8_t>(h[i] >> 24);
    digest[4 * i + 1] = static_cast<std::uint8_t>(h[i] >> 16);
    digest[4 * i + 2] = static_cast<std::uint8_t>(h[i] >> 8);
    digest[4 * i + 3] = static_cast<std::uint8_t>(h[i]);
  }
  return digest;
}

std::string HexDigest(const Sha1Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(40);
  for (std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string Sha1Hex(std::span<const std::uint8_t> bytes) {
  Sha1 sha;
  sha.Update(bytes.data(), bytes.size());
  return HexDigest(sha.Final());
}

namespace {

// Feeds the whole of `in` to `sha`; the number of bytes it held.
std::uintmax_t HashStream(std::ifstream& in, Sha1& sha) {
  constexpr std::size_t kBufferSize = 1048576;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::uintmax_t hashed = 0;
  while (in) {
    in.read(buffer.get(), kBufferSize);
    // The last, short read puts the stream in a failed state but still delivers bytes, so the
    // count decides, not the stream.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    sha.Update(buffer.get(), got);
    hashed += got;
  }
  return hashed;
}

}  // namespace

std::string GitBlobSha1(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};

  Sha1 sha;
  const std::string header = "blob " + std::to_string(size);
  sha.Update(header.data(), header.size() + 1);  // with the terminating zero byte
  // A file cut or grown while being read must not pass for its old self.
  if (HashStream(in, sha) != size) return {};
  return HexDigest(sha.Final());
}

std::string FileSha1Hex(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  Sha1 sha;
  HashStream(in, sha);
  // The loop also stops on a read error; only reaching the end of the file proves that all of it
  // was hashed.
  if (in.bad() || !in.eof()) return {};
  return HexDigest(sha.Final());
}
