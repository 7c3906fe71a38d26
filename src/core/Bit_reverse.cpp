#include "Bit_reverse.h"

#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <tmmintrin.h>
#define TESVIRK_SSSE3 1
#endif

namespace tesvirk {
namespace {

#ifdef TESVIRK_SSSE3
// A nibble table and a byte shuffle, 16 bytes a step, on processors that have SSSE3 (nearly all
// that run this); returns how many bytes it did.
__attribute__((target("ssse3"))) size_t ReverseSsse3(const uint8_t* in, uint8_t* out, size_t length,
                                                     uint8_t flip, bool swapPairs) {
  // Nibble n reversed, in the high nibble and in the low one.
  static constexpr uint8_t ReversedHigh[16] = {0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0,
                                               0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, 0xF0};
  static constexpr uint8_t ReversedLow[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                              0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ReversedHigh));
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ReversedLow));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i ink = _mm_set1_epi8(static_cast<char>(flip));
  const __m128i order = swapPairs
                            ? _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                            : _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i r =
        _mm_or_si128(_mm_shuffle_epi8(high, _mm_and_si128(x, nibble)),
                     _mm_shuffle_epi8(low, _mm_and_si128(_mm_srli_epi16(x, 4), nibble)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_xor_si128(_mm_shuffle_epi8(r, order), ink));
  }
  return i;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

void ReverseByteBits(const uint8_t* in, uint8_t* out, size_t length, uint8_t flip, bool swapPairs) {
  size_t i = 0;
#ifdef TESVIRK_SSSE3
  if (HasSsse3()) i = ReverseSsse3(in, out, length, flip, swapPairs);
#endif
#ifdef __SSE2__
  const __m128i m1 = _mm_set1_epi8(0x55), m2 = _mm_set1_epi8(0x33), m4 = _mm_set1_epi8(0x0F);
  const __m128i ink = _mm_set1_epi8(static_cast<char>(flip));
  for (; i + 16 <= length; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // Shifting 16-bit lanes moves bits across bytes, but only into places the masks clear.
    x = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(x, 1), m1),
                     _mm_slli_epi16(_mm_and_si128(x, m1), 1));
    x = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(x, 2), m2),
                     _mm_slli_epi16(_mm_and_si128(x, m2), 2));
    x = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(x, 4), m4),
                     _mm_slli_epi16(_mm_and_si128(x, m4), 4));
    if (swapPairs) x = _mm_or_si128(_mm_srli_epi16(x, 8), _mm_slli_epi16(x, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(x, ink));
  }
#endif
  const uint64_t flips = uint64_t{flip} * 0x0101010101010101u;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, in + i, 8);
    word = ReverseBitsOfBytes(word);
    if (swapPairs) word = ((word >> 8) & 0x00FF00FF00FF00FFu) | ((word & 0x00FF00FF00FF00FFu) << 8);
    word ^= flips;
    std::memcpy(out + i, &word, 8);
  }
  const size_t rest = i;
  for (; i < length; ++i)
    out[i] = static_cast<uint8_t>(ReverseBitsOfBytes(in[i]) ^ flip);
  // Rows of 16 pixels are two bytes, so with pairs swapped what is left pairs up.
  if (swapPairs) {
    for (size_t k = rest; k + 1 < length; k += 2)
      std::swap(out[k], out[k + 1]);
  }
}

}  // namespace tesvirk
