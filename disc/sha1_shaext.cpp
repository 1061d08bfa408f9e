// SHA-1 block function on the x86 SHA extensions. Compiled with the default
// flags: only these functions are built for the extensions, and Sha1 calls
// them only after HasShaExtensions() has seen them in CPUID.

#include "disc/sha1.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

#define KELB2_SHA_TARGET __attribute__((target("sha,sse4.1")))

namespace {

// One group of four rounds. The message words rotate through four registers;
// the schedule steps fall in the groups where the next words are needed.
template <int g>
KELB2_SHA_TARGET __attribute__((always_inline)) inline void Group(__m128i& abcd, __m128i& e0,
                                                                 __m128i& e1, __m128i (&m)[4]) {
  constexpr int cur = g % 4;
  __m128i& e_in = (g % 2 == 0) ? e0 : e1;
  __m128i& e_out = (g % 2 == 0) ? e1 : e0;
  if constexpr (g == 0) {
    e_in = _mm_add_epi32(e_in, m[0]);
  } else {
    e_in = _mm_sha1nexte_epu32(e_in, m[cur]);
  }
  e_out = abcd;
  if constexpr (g >= 3 && g <= 18) m[(g + 1) % 4] = _mm_sha1msg2_epu32(m[(g + 1) % 4], m[cur]);
  abcd = _mm_sha1rnds4_epu32(abcd, e_in, g / 5);
  if constexpr (g >= 1 && g <= 16) m[(g + 3) % 4] = _mm_sha1msg1_epu32(m[(g + 3) % 4], m[cur]);
  if constexpr (g >= 2 && g <= 17) m[(g + 2) % 4] = _mm_xor_si128(m[(g + 2) % 4], m[cur]);
}

template <int... g>
KELB2_SHA_TARGET __attribute__((always_inline)) inline void Rounds(
    __m128i& abcd, __m128i& e0, __m128i& e1, __m128i (&m)[4],
    std::integer_sequence<int, g...>) {
  (Group<g>(abcd, e0, e1, m), ...);
}

}  // namespace

namespace sha1_blocks {

KELB2_SHA_TARGET void ShaExtensions(std::uint32_t h[5], const std::uint8_t* data,
                                    std::size_t blocks) {
  const __m128i byte_swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
  __m128i e1 = _mm_setzero_si128();
  for (; blocks > 0; --blocks, data += 64) {
    // Large buffers stream from memory; asking for the data 16 blocks ahead
    // keeps the rounds from waiting on it. Prefetching never faults, even
    // past the end of the buffer.
    _mm_prefetch(reinterpret_cast<const char*>(data + 1024), _MM_HINT_T0);
    const __m128i abcd_saved = abcd;
    const __m128i e_saved = e0;
    __m128i m[4];
    for (int i = 0; i < 4; ++i) {
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                              byte_swap);
    }
    Rounds(abcd, e0, e1, m, std::make_integer_sequence<int, 20>{});
    e0 = _mm_sha1nexte_epu32(e0, e_saved);
    abcd = _mm_add_epi32(abcd, abcd_saved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
  h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

bool HasShaExtensions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = (c & bit_SSSE3) != 0;
  const bool sse41 = (c & bit_SSE4_1) != 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = (b & (1u << 29)) != 0;
  return ssse3 && sse41 && sha;
}

}  // namespace sha1_blocks

#else

namespace sha1_blocks {

void ShaExtensions(std::uint32_t h[5], const std::uint8_t* data, std::size_t blocks) {
  Portable(h, data, blocks);
}

bool HasShaExtensions() { return false; }

}  // namespace sha1_blocks

#endif
