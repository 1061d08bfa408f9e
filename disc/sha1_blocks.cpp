// SHA-1 block functions for CPUs without the SHA extensions: the portable
// one, and on x86 one that expands the message with SSSE3 while the rounds
// stay scalar. They share one round function. Compiled with the default
// flags: only the SSSE3 function is built for that instruction set, and Sha1
// calls it only after CPUID has shown it.

#include "disc/sha1.h"

#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#define KELB2_SHA1_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

#define KELB2_INLINE __attribute__((always_inline)) inline

namespace {

constexpr std::uint32_t kK[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};

KELB2_INLINE std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

KELB2_INLINE std::uint32_t LoadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Round t, given W[t] + K already summed. Rather than moving five values
// along every round, the roles rotate over the slots of s: the slot that
// held e receives the new a. With t a constant the slots are registers.
// Each round function first combines c and d, so only its last step or two
// wait on b, the a of the round before.
template <int t>
KELB2_INLINE void Round(std::uint32_t (&s)[5], std::uint32_t wk) {
  const std::uint32_t a = s[(80 - t) % 5];
  std::uint32_t& b = s[(81 - t) % 5];
  const std::uint32_t c = s[(82 - t) % 5];
  const std::uint32_t d = s[(83 - t) % 5];
  std::uint32_t& e = s[(84 - t) % 5];
  e += wk;
  if constexpr (t < 20) {
    e += d ^ (b & (c ^ d));
  } else if constexpr (t >= 40 && t < 60) {
    // The two terms never share a set bit, so adding them is their OR.
    e += c & d;
    e += b & (c ^ d);
  } else {
    e += b ^ c ^ d;
  }
  e += Rol(a, 5);
  b = Rol(b, 30);
}

KELB2_INLINE void AddState(std::uint32_t h[5], const std::uint32_t (&s)[5]) {
  // After 80 rounds, a multiple of five, every role is back in its own slot.
  for (int i = 0; i < 5; ++i) h[i] += s[i];
}

// Scalar schedule: W lives in a window of its last 16 words, W[t] replacing
// W[t - 16] in place.
template <int t>
KELB2_INLINE std::uint32_t PortableW(std::uint32_t (&w)[16], const std::uint8_t* data) {
  if constexpr (t < 16) {
    w[t] = LoadBe32(data + 4 * t);
  } else {
    w[t % 16] = Rol(w[(t - 3) % 16] ^ w[(t - 8) % 16] ^ w[(t - 14) % 16] ^ w[t % 16], 1);
  }
  return w[t % 16];
}

template <int... t>
KELB2_INLINE void PortableRounds(std::uint32_t (&s)[5], std::uint32_t (&w)[16],
                                 const std::uint8_t* data, std::integer_sequence<int, t...>) {
  (Round<t>(s, PortableW<t>(w, data) + kK[t / 20]), ...);
}

}  // namespace

namespace sha1_blocks {

void Portable(std::uint32_t h[5], const std::uint8_t* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    std::uint32_t s[5] = {h[0], h[1], h[2], h[3], h[4]};
    std::uint32_t w[16];
    PortableRounds(s, w, data, std::make_integer_sequence<int, 80>{});
    AddState(h, s);
  }
}

}  // namespace sha1_blocks

#ifdef KELB2_SHA1_X86

#define KELB2_SSSE3_TARGET __attribute__((target("ssse3")))

namespace {

KELB2_SSSE3_TARGET KELB2_INLINE __m128i Rol128(__m128i x, int n) {
  return _mm_or_si128(_mm_slli_epi32(x, n), _mm_srli_epi32(x, 32 - n));
}

// Words 4i to 4i + 3 of the schedule of one block, from the vectors before
// them, the first four loaded from the message.
template <int i>
KELB2_SSSE3_TARGET KELB2_INLINE void ExpandSsse3(__m128i (&w)[20], const std::uint8_t* data) {
  if constexpr (i < 4) {
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                            byte_swap);
  } else if constexpr (i < 8) {
    // W[t + 3] needs W[t], made by this same step: it is left out of x, and
    // since W[t] is rol1(x[0]), folded in afterwards as rol2(x[0]).
    const __m128i x = _mm_xor_si128(
        _mm_xor_si128(_mm_srli_si128(w[i - 1], 4), w[i - 2]),
        _mm_xor_si128(_mm_alignr_epi8(w[i - 3], w[i - 4], 8), w[i - 4]));
    w[i] = _mm_xor_si128(Rol128(x, 1), Rol128(_mm_slli_si128(x, 12), 2));
  } else {
    // From W[32] on, W[t] = rol2(W[t-6] ^ W[t-16] ^ W[t-28] ^ W[t-32]) (the
    // recurrence applied to itself), and no word of a step needs another.
    const __m128i x = _mm_xor_si128(
        _mm_xor_si128(_mm_alignr_epi8(w[i - 1], w[i - 2], 8), w[i - 4]),
        _mm_xor_si128(w[i - 7], w[i - 8]));
    w[i] = Rol128(x, 2);
  }
}

template <int i>
KELB2_SSSE3_TARGET KELB2_INLINE void StoreWk(std::uint32_t* wk, const __m128i (&w)[20]) {
  _mm_store_si128(reinterpret_cast<__m128i*>(wk + 4 * i),
                  _mm_add_epi32(w[i], _mm_set1_epi32(static_cast<int>(kK[i / 5]))));
}

// Four rounds of the current block, with one step of the next block's
// schedule between them so the vector units work while the rounds wait on
// each other.
template <int g>
KELB2_SSSE3_TARGET KELB2_INLINE void GroupSsse3(std::uint32_t (&s)[5], const std::uint32_t* wk,
                                                __m128i (&w)[20], std::uint32_t* wk_next,
                                                const std::uint8_t* next) {
  ExpandSsse3<g>(w, next);
  StoreWk<g>(wk_next, w);
  Round<4 * g>(s, wk[4 * g]);
  Round<4 * g + 1>(s, wk[4 * g + 1]);
  Round<4 * g + 2>(s, wk[4 * g + 2]);
  Round<4 * g + 3>(s, wk[4 * g + 3]);
}

template <int... g>
KELB2_SSSE3_TARGET KELB2_INLINE void BlockSsse3(std::uint32_t (&s)[5], const std::uint32_t* wk,
                                                std::uint32_t* wk_next, const std::uint8_t* next,
                                                std::integer_sequence<int, g...>) {
  __m128i w[20];
  (GroupSsse3<g>(s, wk, w, wk_next, next), ...);
}

template <int... i>
KELB2_SSSE3_TARGET KELB2_INLINE void ScheduleSsse3(std::uint32_t* wk, const std::uint8_t* data,
                                                   std::integer_sequence<int, i...>) {
  __m128i w[20];
  ((ExpandSsse3<i>(w, data), StoreWk<i>(wk, w)), ...);
}

}  // namespace

namespace sha1_blocks {

KELB2_SSSE3_TARGET void Ssse3(std::uint32_t h[5], const std::uint8_t* data, std::size_t blocks) {
  if (blocks == 0) return;
  alignas(16) std::uint32_t wk_buffers[2][80];
  std::uint32_t* wk = wk_buffers[0];
  std::uint32_t* wk_next = wk_buffers[1];
  ScheduleSsse3(wk, data, std::make_integer_sequence<int, 20>{});
  for (; blocks > 0; --blocks, data += 64) {
    // The last block expands itself a second time rather than read past the
    // end: one wasted schedule per call against a second copy of the rounds.
    const std::uint8_t* next = blocks > 1 ? data + 64 : data;
    std::uint32_t s[5] = {h[0], h[1], h[2], h[3], h[4]};
    BlockSsse3(s, wk, wk_next, next, std::make_integer_sequence<int, 20>{});
    AddState(h, s);
    std::swap(wk, wk_next);
  }
}

bool HasSsse3() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & bit_SSSE3) != 0;
}

}  // namespace sha1_blocks

#else

namespace sha1_blocks {

void Ssse3(std::uint32_t h[5], const std::uint8_t* data, std::size_t blocks) {
  Portable(h, data, blocks);
}

bool HasSsse3() { return false; }

}  // namespace sha1_blocks

#endif
