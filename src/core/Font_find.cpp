#include "Font_find.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

#include "Hangul_compose.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tesvirk {

namespace {

// The quick pass looks at blocks of this many bytes; a font of the smallest kind (96 glyphs of
// five columns) spans several of them.
constexpr size_t Block = 128;
constexpr size_t Window = size_t{1} << 20;
// The fewest bytes a marked stretch holds to be looked at: the least font, 96 glyphs of five
// columns, is 480 bytes, its blank space glyph and edges maybe left unmarked.
constexpr uint64_t MinRun = 3 * Block;
// Stretches marked by short columns alone: the blocks a font of 96 glyphs of five columns fills
// whole wherever it starts.
constexpr uint64_t MinColumnRun = 2 * Block;
// Bytes read around a marked stretch, so that blank glyphs at a font's edges are in view.
constexpr uint64_t Margin = 4096;
// Bytes either side of a marked stretch that the probe looks at too.
constexpr uint64_t ProbeMargin = 512;
// The close look takes a stretch in pieces of at most this many bytes, overlapping by Overlap.
constexpr size_t Piece = size_t{512} << 10;
constexpr size_t Overlap = size_t{64} << 10;
// Candidates below this are not worth keeping at all.
constexpr double FloorScore = 0.2;
// A marked stretch whose glyph-like runs say "font" less than this in every family is not looked
// at further: the layout and landmarks only ever lower a score.
constexpr double ProbeScore = 0.3;

struct Family {
  int32_t width;
  int32_t height;
  bool cols;
  int64_t minCount;
  int64_t maxCount;  // 0: no upper bound
};

std::vector<Family> Families();
const std::vector<Family>& AllFamilies() {
  static const std::vector<Family> families = Families();
  return families;
}

std::vector<Family> Families() {
  std::vector<Family> families;
  for (int32_t h = 6; h <= 32; ++h)
    families.push_back({8, h, false, 96, 512});
  families.push_back({16, 16, false, 96, 0});
  for (int32_t w = 5; w <= 8; ++w)
    families.push_back({w, 8, true, 96, 256});
  return families;
}

size_t GlyphBytesOf(const Family& family) {
  return family.cols ? static_cast<size_t>(family.width)
                     : static_cast<size_t>(family.height) * ((family.width + 7) / 8);
}

// Two glyph rows are alike when few pixels change from one to the next: strokes run on.
// Pair[a << 8 | b] is 1 when both bytes have ink, plus 256 when they are alike.
struct PairTable {
  std::array<uint16_t, 65536> value{};
  PairTable() {
    for (uint32_t a = 1; a < 256; ++a)
      for (uint32_t b = 1; b < 256; ++b)
        value[a << 8 | b] = static_cast<uint16_t>(1 + (std::popcount(a ^ b) <= 2 ? 256 : 0));
  }
};
// Bit k of a byte as byte k of a word, so one addition a byte counts each bit position.
struct BitTable {
  std::array<uint64_t, 256> value{};
  BitTable() {
    for (uint32_t b = 0; b < 256; ++b)
      for (uint32_t k = 0; k < 8; ++k)
        value[b] |= static_cast<uint64_t>(b >> k & 1) << (8 * k);
  }
};
const BitTable& Bits() {
  static const BitTable table;
  return table;
}

// Text and tables of small numbers set one bit in nearly every byte (bit 6 of a letter); no
// font's glyph rows or columns do. The share of inked bytes with the most common bit set.
// `printable` comes back as the share of inked bytes that are printable ASCII: all of them in
// text, far fewer in glyph rows and columns.
double SameBitShare(const uint8_t* p, size_t bytes, double& printable) {
  const BitTable& bits = Bits();
  std::array<uint64_t, 8> counts{};
  uint64_t inked = 0, text = 0;
  for (size_t start = 0; start < bytes; start += 128) {
    uint64_t lanes = 0;
    for (size_t i = start; i < std::min(bytes, start + 128); ++i) {
      lanes += bits.value[p[i]];
      inked += p[i] != 0;
      text += p[i] >= 0x20 && p[i] < 0x7F;
    }
    for (size_t k = 0; k < 8; ++k)
      counts[k] += lanes >> (8 * k) & 0xFF;
  }
  printable = inked == 0 ? 1 : static_cast<double>(text) / static_cast<double>(inked);
  return inked == 0 ? 1
                    : static_cast<double>(*std::max_element(counts.begin(), counts.end())) /
                          static_cast<double>(inked);
}

const PairTable& Pairs() {
  static const PairTable table;
  return table;
}

// The quick pass over one block of `Block` bytes, two more readable after it: its zero bytes, and
// as the pair table sums them, its bytes' pairs with the byte one on and two on.
#ifdef __SSE2__
// All ones in the lanes where `inkedPair` is and the bytes of `a` and `b` differ in at most two
// bits: the pair table's "alike", sixteen pairs at a time.
inline __m128i AlikeLanes(__m128i a, __m128i b, __m128i inkedPair) {
  __m128i x = _mm_xor_si128(a, b);
  x = _mm_sub_epi8(x, _mm_and_si128(_mm_srli_epi16(x, 1), _mm_set1_epi8(0x55)));
  x = _mm_add_epi8(_mm_and_si128(x, _mm_set1_epi8(0x33)),
                   _mm_and_si128(_mm_srli_epi16(x, 2), _mm_set1_epi8(0x33)));
  x = _mm_and_si128(_mm_add_epi8(x, _mm_srli_epi16(x, 4)), _mm_set1_epi8(0x0F));
  return _mm_and_si128(inkedPair, _mm_cmplt_epi8(x, _mm_set1_epi8(3)));
}
#endif

void QuickBlock(const uint8_t* p, uint32_t& zeros, uint32_t& near, uint32_t& far) {
#ifdef __SSE2__
  const __m128i none = _mm_setzero_si128();
  const __m128i all = _mm_set1_epi8(-1);
  // Each lane counts down by one a byte, at most Block / 16 times.
  __m128i zero = none, nearInked = none, nearAlike = none, farInked = none, farAlike = none;
  for (size_t i = 0; i < Block; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2));
    const __m128i za = _mm_cmpeq_epi8(a, none);
    const __m128i nearPair = _mm_andnot_si128(_mm_or_si128(za, _mm_cmpeq_epi8(b, none)), all);
    const __m128i farPair = _mm_andnot_si128(_mm_or_si128(za, _mm_cmpeq_epi8(c, none)), all);
    zero = _mm_add_epi8(zero, za);
    nearInked = _mm_add_epi8(nearInked, nearPair);
    nearAlike = _mm_add_epi8(nearAlike, AlikeLanes(a, b, nearPair));
    farInked = _mm_add_epi8(farInked, farPair);
    farAlike = _mm_add_epi8(farAlike, AlikeLanes(a, c, farPair));
  }
  auto total = [&](__m128i lanes) {
    const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(none, lanes), none);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) +
                                 _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  };
  zeros = total(zero);
  near = total(nearInked) + (total(nearAlike) << 8);
  far = total(farInked) + (total(farAlike) << 8);
#else
  const PairTable& pairs = Pairs();
  for (size_t i = 0; i < Block; ++i) {
    zeros += p[i] == 0;
    near += pairs.value[static_cast<size_t>(p[i]) << 8 | p[i + 1]];
    far += pairs.value[static_cast<size_t>(p[i]) << 8 | p[i + 2]];
  }
#endif
}

// Bits set, by table: this must run on processors without a population count instruction.
struct CountTable {
  std::array<uint8_t, 65536> value{};
  CountTable() {
    for (uint32_t v = 1; v < 65536; ++v)
      value[v] = static_cast<uint8_t>(value[v >> 1] + (v & 1));
  }
};
const CountTable& Counts() {
  static const CountTable table;
  return table;
}

uint8_t ReverseByte(uint8_t byte) {
  byte = static_cast<uint8_t>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
  byte = static_cast<uint8_t>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
  return static_cast<uint8_t>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

// A glyph decoded to rows of up to 16 pixels, pixel x in bit 15 - x.
struct Decoded {
  std::array<uint16_t, 32> rows{};
};

inline void Decode(const Family& family, const uint8_t* p, bool lsb, Decoded& glyph) {
  if (!family.cols && family.width == 8 && !lsb) {
    for (int32_t r = 0; r < family.height; ++r)
      glyph.rows[static_cast<size_t>(r)] = static_cast<uint16_t>(p[r] << 8);
    return;
  }
  if (family.cols) {
    // Column x's bit y lands in byte y of the word, at pixel x.
    const BitTable& bits = Bits();
    uint64_t lanes = 0;
    for (int32_t x = 0; x < family.width; ++x)
      lanes |= bits.value[p[x]] << (7 - x);
    for (size_t y = 0; y < 8; ++y)
      glyph.rows[y] = static_cast<uint16_t>((lanes >> (8 * y) & 0xFF) << 8);
    return;
  }
  for (int32_t r = 0; r < family.height; ++r) {
    uint16_t row = family.width > 8 ? static_cast<uint16_t>(p[2 * r] << 8 | p[2 * r + 1])
                                    : static_cast<uint16_t>(p[r] << 8);
    if (lsb) {
      row = family.width > 8
                ? static_cast<uint16_t>((ReverseByte(static_cast<uint8_t>(row >> 8)) << 8) |
                                        ReverseByte(static_cast<uint8_t>(row)))
                : static_cast<uint16_t>(ReverseByte(static_cast<uint8_t>(row >> 8)) << 8);
    }
    glyph.rows[static_cast<size_t>(r)] = row;
  }
}

// What one glyph slot shows, summed over windows of slots through prefix sums.
enum Field {
  NonBlank,
  Good,       // ink in strokes that run on from row to row, not one bit kept all through
  Bad,        // ink that does not (small marks are neither)
  RowPairs,   // neighbouring rows both with ink
  Alike,      // of those, rows alike
  Ink,        // pixels set
  RowsInked,  // rows with ink
  TopClear,
  BottomClear,
  LeftClear,
  RightClear,
  InkHeight,
  InkWidth,
  FullRows,
  Tall,      // ink in the first and the last row
  Crossing,  // the first stored row or column alike the previous glyph's last, both inked
  Across,    // pixels with an inked right-hand neighbour
  Down,      // pixels with an inked neighbour below
  // Measured of wide glyphs only, so that narrow ones keep fewer running totals.
  NarrowFields,
  Middle = NarrowFields,  // rows inked on both sides of the bytes' seam, either bit order
  MiddleLsb,
  Squares,  // pixels at the corner of a square of four inked ones: solid shapes, not strokes
  // Wide glyphs drawn in strokes a pixel wide, as most scripts without a code page are: to a
  // stretch of those, a glyph with blots of solid ink is bad too.
  BadThin,
  Fields
};

struct Slots {
  size_t count = 0;
  std::vector<int32_t> sums;  // (count + 1) x Fields, running totals
  std::vector<uint8_t> blank;
  std::vector<uint16_t> ink;
  std::vector<uint8_t> full;
  std::vector<uint8_t> firstRow, lastRow;  // of ink, in inked glyphs
  // Measured for a stretch that only LCD fonts' short columns marked: their 5 x 7 letters are
  // not taken for text.
  bool lcd = false;

  int64_t Sum(Field field, size_t from, size_t to) const {
    return sums[to * Fields + field] - sums[from * Fields + field];
  }
};

// One slot's values, each set as the running total before it plus the value: the row of totals
// starts as a copy of the one before, so a blank slot adds nothing, and nothing is zeroed first.
template <size_t Count>
class SlotRow {
 public:
  class Value {
   public:
    Value(int32_t& total, int32_t before) : total_(total), before_(before) {}
    void operator=(int32_t value) { total_ = before_ + value; }
    operator int32_t() const { return total_ - before_; }

   private:
    int32_t& total_;
    int32_t before_;
  };
  SlotRow(int32_t* row, const int32_t* previous) : row_(row), previous_(previous) {
    // In pieces of at most 64 bytes, which compilers copy in place rather than by a call.
    constexpr size_t head = std::min(Count, size_t{16}), rest = Count - head;
    static_assert(rest <= 16);
    std::memcpy(row, previous, head * sizeof(int32_t));
    std::memcpy(row + head, previous + head, rest * sizeof(int32_t));
  }
  Value operator[](Field field) { return {row_[field], previous_[field]}; }

 private:
  int32_t* row_;
  const int32_t* previous_;
};

// The next stretch of glyphs from slot `k` on: from its first glyph that is a font's to its
// last one before four that are not (blank glyphs neither end nor count in it). `k` is left
// past the stretch; `start` equals it when none was left.
struct Stretch {
  size_t start;
  size_t lastGood;
};
Stretch NextStretch(const Slots& slots, size_t& k, Field bad = Bad) {
  const size_t n = slots.count;
  while (k < n && (slots.blank[k] || slots.Sum(bad, k, k + 1) != 0))
    ++k;
  Stretch stretch{k, k};
  size_t badRun = 0;
  while (k < n && badRun < 4) {
    if (!slots.blank[k]) {
      if (slots.Sum(bad, k, k + 1) == 0) {
        badRun = 0;
        stretch.lastGood = k;
      } else {
        ++badRun;
      }
    }
    ++k;
  }
  return stretch;
}

// Wide glyphs of one font leave one edge of the cell clear nearly all, a column or a row; the
// other data a stretch runs into seldom does. Up to eight glyphs that ink it are cut off each end.
void TrimToMargin(const Slots& slots, size_t& start, size_t& last) {
  const size_t to = last + 1;
  const int64_t inked = slots.Sum(NonBlank, start, to);
  Field margin = LeftClear;
  for (const Field field : {RightClear, TopClear, BottomClear})
    if (slots.Sum(field, start, to) > slots.Sum(margin, start, to)) margin = field;
  if (slots.Sum(margin, start, to) * 10 < inked * 9) return;
  auto off = [&](size_t k) { return !slots.blank[k] && slots.Sum(margin, k, k + 1) == 0; };
  for (int cut = 0; cut < 8 && start < last && off(start); ++cut)
    ++start;
  for (int cut = 0; cut < 8 && last > start && off(last); ++cut)
    --last;
}

// Up to eight bytes as one word, the first in the low byte, whatever the machine's order.
inline uint64_t LoadWord(const uint8_t* p, size_t bytes) {
  uint64_t word = 0;
  if (bytes == 8) {
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }
  for (size_t i = 0; i < bytes; ++i)
    word |= static_cast<uint64_t>(p[i]) << (8 * i);
  return word;
}

// Bits set in each byte of a word, and in the whole word: without a population count
// instruction, as above.
inline uint64_t OnesByByte(uint64_t x) {
  x -= x >> 1 & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + (x >> 2 & 0x3333333333333333u);
  return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
}
inline int32_t OnesOf(uint64_t x) {
  return static_cast<int32_t>(OnesByByte(x) * 0x0101010101010101u >> 56);
}
// The top bit of each byte of the word that is not zero.
inline uint64_t NonZeroBytes(uint64_t x) {
  constexpr uint64_t low = 0x7F7F7F7F7F7F7F7Fu;
  return (((x & low) + low) | x) & ~low;
}

// The bytes [p, p + n) or'ed together: a word at a time, overlapping at the end, where n >= 8.
inline uint8_t OrOfBytes(const uint8_t* p, size_t n) {
  uint64_t word = 0;
  if (n < 8) {
    word = LoadWord(p, n);
  } else {
    for (size_t i = 0; i + 8 <= n; i += 8)
      word |= LoadWord(p + i, 8);
    word |= LoadWord(p + n - 8, 8);
  }
  word |= word >> 32;
  word |= word >> 16;
  return static_cast<uint8_t>(word | word >> 8);
}

// Glyphs one byte wide, stored in rows, share everything but where one glyph ends: running totals
// over the piece's bytes, taken once, measure every height and phase without decoding a glyph.
struct ByteSums {
  enum Kind {
    Inked,
    Ink,
    Across,
    Down,
    Pairs,
    Alike,
    NotLetter,
    NotSign,
    Full,
    Left,
    Right,
    Kinds
  };
  // sums[i]: over bytes [0, i), modulo 2^16, which is exact over the few bytes of a glyph and
  // halves the memory the sums take.
  std::vector<std::array<uint16_t, Kinds>> sums;

  void Take(const uint8_t* data, size_t bytes) {
    sums.resize(bytes + 1);
    std::array<uint16_t, Kinds> total{};
    sums[0] = total;
    const CountTable& counts = Counts();
    auto ones = [&counts](uint32_t v) { return static_cast<uint32_t>(counts.value[v & 0xFF]); };
    uint8_t before = 0;
    for (size_t i = 0; i < bytes; ++i) {
      const uint8_t b = data[i];
      // Pairs, Alike and Down look back at the byte before, whichever glyph it is in.
      const bool pair = b != 0 && before != 0;
      total[Inked] += b != 0;
      total[Ink] += ones(b);
      total[Across] += ones(b & (b << 1));
      total[Down] += ones(b & before);
      total[Pairs] += pair;
      total[Alike] += pair && ones(b ^ before) <= 2;
      total[NotLetter] += b != 0 && (b & 0xC0) != 0x40;
      total[NotSign] += b != 0 && (b & 0xE0) != 0x20;
      total[Full] += b == 0xFF;
      total[Left] += b >> 7;
      total[Right] += b & 1;
      sums[i + 1] = total;
      before = b;
    }
  }
  uint32_t Sum(Kind kind, size_t from, size_t to) const {
    return static_cast<uint16_t>(sums[to][kind] - sums[from][kind]);
  }
  // Whether byte i and the one before it are both inked and alike.
  bool AlikeWithBefore(size_t i) const { return sums[i + 1][Alike] != sums[i][Alike]; }
};

void MeasureByteRows(const Family& family, const uint8_t* data, size_t phase,
                     const ByteSums& byteSums, Slots& slots) {
  const size_t h = static_cast<size_t>(family.height);
  for (size_t k = 0; k < slots.count; ++k) {
    const size_t s = phase + k * h;
    int32_t* row = &slots.sums[(k + 1) * Fields];
    const int32_t* previous = &slots.sums[k * Fields];
    SlotRow<NarrowFields> v(row, previous);
    const uint32_t inked = byteSums.Sum(ByteSums::Inked, s, s + h);
    slots.blank[k] = inked == 0;
    if (inked != 0) {
      const uint8_t* p = data + s;
      int32_t first = 0, last = static_cast<int32_t>(h) - 1;
      while (p[first] == 0)
        ++first;
      while (p[last] == 0)
        --last;
      const uint8_t columns = OrOfBytes(p, h);
      const int32_t ink = static_cast<int32_t>(byteSums.Sum(ByteSums::Ink, s, s + h));
      const int32_t across = static_cast<int32_t>(byteSums.Sum(ByteSums::Across, s, s + h));
      const int32_t down = static_cast<int32_t>(byteSums.Sum(ByteSums::Down, s + 1, s + h));
      const int32_t fullRows = static_cast<int32_t>(byteSums.Sum(ByteSums::Full, s, s + h));
      const bool letters = byteSums.Sum(ByteSums::NotLetter, s, s + h) == 0;
      const bool signs = byteSums.Sum(ByteSums::NotSign, s, s + h) == 0;
      v[NonBlank] = 1;
      const bool mark = inked <= 3 && ink <= 2 * family.width;
      v[Good] = !mark && 5 * (down + across) >= 3 * ink && !letters && !signs;
      v[Bad] = !mark && !v[Good];
      v[RowPairs] = static_cast<int32_t>(byteSums.Sum(ByteSums::Pairs, s + 1, s + h));
      v[Alike] = static_cast<int32_t>(byteSums.Sum(ByteSums::Alike, s + 1, s + h));
      v[Ink] = ink;
      v[RowsInked] = static_cast<int32_t>(inked);
      v[TopClear] = p[0] == 0;
      v[BottomClear] = p[h - 1] == 0;
      v[LeftClear] = byteSums.Sum(ByteSums::Left, s, s + h) == 0;
      v[RightClear] = byteSums.Sum(ByteSums::Right, s, s + h) == 0;
      v[InkHeight] = last - first + 1;
      v[InkWidth] = 8 - std::countl_zero(columns) - std::countr_zero(columns);
      v[Across] = across;
      v[FullRows] = fullRows;
      v[Tall] = first == 0 && last == static_cast<int32_t>(h) - 1;
      if (k > 0 && !slots.blank[k - 1]) v[Crossing] = byteSums.AlikeWithBefore(s);
      v[Down] = down;
      slots.ink[k] = static_cast<uint16_t>(ink);
      slots.full[k] = fullRows == static_cast<int32_t>(h);
      slots.firstRow[k] = static_cast<uint8_t>(first);
      slots.lastRow[k] = static_cast<uint8_t>(last);
    }
  }
}

// Glyphs stored in columns, measured from their column bytes: a row's pixels are one bit of
// each, so rows are compared bit by bit across the columns, without turning the glyph. A glyph's
// columns fit one word, so most of it is measured a word at a time.
void MeasureColumns(const Family& family, const uint8_t* data, size_t phase, Slots& slots) {
  const size_t w = static_cast<size_t>(family.width);
  const CountTable& counts = Counts();
  const BitTable& bits = Bits();
  auto ones = [&counts](uint32_t v) { return static_cast<int32_t>(counts.value[v & 0xFF]); };
  const uint64_t inGlyph = w >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * w)) - 1;
  // Slots whose eight bytes from their first lie inside the measured bytes.
  const size_t whole = slots.count * w >= 8 ? (slots.count * w - 8) / w + 1 : 0;
  for (size_t k = 0; k < slots.count; ++k) {
    const uint8_t* p = data + phase + k * w;
    int32_t* row = &slots.sums[(k + 1) * Fields];
    const int32_t* previous = &slots.sums[k * Fields];
    SlotRow<NarrowFields> v(row, previous);
    const uint64_t word = LoadWord(p, k < whole ? 8 : w) & inGlyph;
    uint64_t folded = word | word >> 32;
    folded |= folded >> 16;
    const uint8_t rowsOr = static_cast<uint8_t>(folded | folded >> 8);
    slots.blank[k] = rowsOr == 0;
    if (rowsOr != 0) {
      uint64_t both = word | ~inGlyph;
      both &= both >> 32;
      both &= both >> 16;
      const uint8_t rowsAnd = static_cast<uint8_t>(both & both >> 8);
      const int32_t ink = OnesOf(word);
      const int32_t down = OnesOf(word & (word << 1 & 0xFEFEFEFEFEFEFEFEu));
      const int32_t across = OnesOf(word & word >> 8);
      const uint64_t inked = NonZeroBytes(word);
      const int32_t firstX = std::countr_zero(inked) / 8;
      const int32_t lastX = (63 - std::countl_zero(inked)) / 8;
      const bool letters =
          (NonZeroBytes((word & 0xC0C0C0C0C0C0C0C0u) ^ 0x4040404040404040u) & inked) == 0;
      const bool signs =
          (NonZeroBytes((word & 0xE0E0E0E0E0E0E0E0u) ^ 0x2020202020202020u) & inked) == 0;
      uint64_t changes = 0;  // byte r: pixels that differ between rows r and r + 1
      for (size_t x = 0; x < w; ++x)
        changes += bits.value[(p[x] ^ (p[x] >> 1)) & 0x7F];
      const int32_t rowsInked = ones(rowsOr);
      const int32_t first = std::countr_zero(rowsOr);
      const int32_t last = 7 - std::countl_zero(rowsOr);
      // Rows r and r + 1 both inked, as bit r; each byte of `changes` is at most 8.
      const uint8_t inkedPairs = rowsOr & rowsOr >> 1 & 0x7F;
      const int32_t pairs = ones(inkedPairs);
      const uint64_t fewChanges = ~(changes + 0x7D7D7D7D7D7D7D7Du) & 0x8080808080808080u;
      const int32_t alike = OnesOf(fewChanges & bits.value[inkedPairs] << 7);
      const int32_t fullRows = ones(rowsAnd);
      v[NonBlank] = 1;
      const bool mark = rowsInked <= 3 && ink <= 2 * family.width;
      // Five-pixel columns on a baseline in row 6, the cursor row clear, are all "letters" to
      // the test for text (I, L, l, _); but text has no zero byte between its letters.
      const bool text =
          (letters || signs) && (!slots.lcd || static_cast<size_t>(std::popcount(inked)) == w);
      v[Good] = !mark && 5 * (down + across) >= 3 * ink && !text;
      v[Bad] = !mark && !v[Good];
      v[RowPairs] = pairs;
      v[Alike] = alike;
      v[Ink] = ink;
      v[RowsInked] = rowsInked;
      v[TopClear] = (rowsOr & 1) == 0;
      v[BottomClear] = (rowsOr & 0x80) == 0;
      v[LeftClear] = p[0] == 0;
      v[RightClear] = p[w - 1] == 0;
      v[InkHeight] = last - first + 1;
      v[InkWidth] = lastX - firstX + 1;
      v[Across] = across;
      v[FullRows] = fullRows;
      v[Tall] = first == 0 && last == 7;
      if (k > 0 && !slots.blank[k - 1]) {
        const uint8_t a = p[-1], b = p[0];
        v[Crossing] = a != 0 && b != 0 && ones(a ^ b) <= 2;
      }
      v[Down] = down;
      slots.ink[k] = static_cast<uint16_t>(ink);
      slots.full[k] = rowsAnd == 0xFF;
      slots.firstRow[k] = static_cast<uint8_t>(first);
      slots.lastRow[k] = static_cast<uint8_t>(last);
    }
  }
}

void MeasureSlots(const Family& family, const uint8_t* data, size_t bytes, size_t phase,
                  const ByteSums* byteSums, Slots& slots) {
  const size_t glyphBytes = GlyphBytesOf(family);
  slots.count = bytes > phase ? (bytes - phase) / glyphBytes : 0;
  // Every row of totals past the first is written in full below.
  slots.sums.resize((slots.count + 1) * Fields);
  std::fill(slots.sums.begin(), slots.sums.begin() + Fields, 0);
  slots.blank.assign(slots.count, 0);
  slots.ink.assign(slots.count, 0);
  slots.full.assign(slots.count, 0);
  slots.firstRow.assign(slots.count, 0);
  slots.lastRow.assign(slots.count, 0);
  if (byteSums != nullptr) return MeasureByteRows(family, data, phase, *byteSums, slots);
  if (family.cols) return MeasureColumns(family, data, phase, slots);
  const int32_t height = family.height;
  const int32_t width = family.width;
  const uint16_t allInk = static_cast<uint16_t>(0xFFFF << (16 - width));
  const int32_t alikeBits = width > 8 ? 3 : 2;
  const CountTable& counts = Counts();
  auto Ones = [&counts](uint32_t v) -> int32_t { return counts.value[v & 0xFFFF]; };
  Decoded glyph;
  for (size_t k = 0; k < slots.count; ++k) {
    const uint8_t* p = data + phase + k * glyphBytes;
    int32_t* row = &slots.sums[(k + 1) * Fields];
    const int32_t* previous = &slots.sums[k * Fields];
    SlotRow<Fields> v(row, previous);
    const bool blank = OrOfBytes(p, glyphBytes) == 0;
    slots.blank[k] = blank;
    if (!blank) {
      Decode(family, p, false, glyph);
      uint16_t columns = 0;
      int32_t first = -1, last = -1, ink = 0, inked = 0, pairs = 0, alike = 0, across = 0, down = 0,
              fullRows = 0, middle = 0, middleLsb = 0, squares = 0;
      bool full = true;
      // Text: every inked byte a letter (0x40 to 0x7F) or every one a digit or sign (0x20 to
      // 0x3F). Hardly a glyph's rows or columns are all one or the other.
      bool letters = true, signs = true;
      for (size_t i = 0; i < glyphBytes && width <= 8; ++i) {
        if (p[i] == 0) continue;
        letters = letters && (p[i] & 0xC0) == 0x40;
        signs = signs && (p[i] & 0xE0) == 0x20;
      }
      for (int32_t r = 0; r < height; ++r) {
        const uint16_t bits = glyph.rows[static_cast<size_t>(r)];
        full = full && bits == allInk;
        fullRows += bits == allInk;
        if (bits == 0) continue;
        if (first < 0) first = r;
        last = r;
        ++inked;
        ink += Ones(bits);
        across += Ones(static_cast<uint16_t>(bits & (bits << 1)));
        middle += (bits & 0x0180) == 0x0180;
        middleLsb += (bits & 0x8001) == 0x8001;
        if (r > 0) {
          const uint16_t both =
              static_cast<uint16_t>(bits & glyph.rows[static_cast<size_t>(r - 1)]);
          down += Ones(both);
          squares += Ones(static_cast<uint16_t>(both & (both << 1)));
        }
        columns |= bits;
        if (r > 0 && glyph.rows[static_cast<size_t>(r - 1)] != 0) {
          ++pairs;
          alike += Ones(static_cast<uint16_t>(bits ^ glyph.rows[static_cast<size_t>(r - 1)])) <=
                   alikeBits;
        }
      }
      v[NonBlank] = 1;
      const bool mark = inked <= 3 && ink <= 2 * width;
      // A wide glyph's two halves often keep to one side of 0x80 each; text is told by its share of
      // printable bytes instead.
      v[Good] = !mark && 5 * (down + across) >= 3 * ink && (width > 8 || (!letters && !signs));
      v[Bad] = !mark && !v[Good];
      v[BadThin] = v[Bad] || squares > 4;
      v[RowPairs] = pairs;
      v[Alike] = alike;
      v[Ink] = ink;
      v[RowsInked] = inked;
      v[TopClear] = glyph.rows[0] == 0;
      v[BottomClear] = glyph.rows[static_cast<size_t>(height - 1)] == 0;
      v[LeftClear] = (columns & 0x8000) == 0;
      v[RightClear] = (columns & (0x8000 >> (width - 1))) == 0;
      v[InkHeight] = last - first + 1;
      v[InkWidth] = 16 - std::countl_zero(columns) - std::countr_zero(columns);
      v[Across] = across;
      v[FullRows] = fullRows;
      v[Tall] = first == 0 && last == height - 1;
      if (k > 0 && !slots.blank[k - 1]) {
        const uint8_t* before = p - glyphBytes;
        const size_t unit = family.cols ? 1 : static_cast<size_t>((width + 7) / 8);
        bool crossing = true;
        for (size_t i = 0; i < unit; ++i) {
          const uint8_t a = before[glyphBytes - unit + i], b = p[i];
          crossing = crossing && (a | b) != 0 && a != 0 && b != 0 && Ones(a ^ b) <= 2;
        }
        v[Crossing] = crossing;
      }
      v[Down] = down;
      v[Middle] = middle;
      v[MiddleLsb] = middleLsb;
      v[Squares] = squares;
      slots.ink[k] = static_cast<uint16_t>(ink);
      slots.full[k] = full;
      slots.firstRow[k] = static_cast<uint8_t>(first);
      slots.lastRow[k] = static_cast<uint8_t>(last);
    }
  }
}

double Ramp(double value, double low, double high) {
  return value <= low ? 0 : value >= high ? 1 : (value - low) / (high - low);
}

// How far the content of glyphs [from, from + count) says "font", without looking at which
// glyph is where. `lsb` comes back as the bit order the clear columns point to.
// Jamo glyphs each fill a part of the cell (an initial the left, a vowel the right or the
// bottom), so `jamo` sets take the seam between a row's bytes as it comes.
double ContentScore(const Family& family, const Slots& slots, size_t from, size_t count, bool& lsb,
                    double& bottomClear, size_t padding = 0, bool jamo = false) {
  const size_t to = from + count;
  const double nonBlank = static_cast<double>(slots.Sum(NonBlank, from, to));
  if (nonBlank < 0.3 * static_cast<double>(count) || nonBlank < 24) return 0;
  const double pairs = static_cast<double>(slots.Sum(RowPairs, from, to));
  if (pairs < 20) return 0;
  const double alike = static_cast<double>(slots.Sum(Alike, from, to)) / pairs;
  const double good = static_cast<double>(slots.Sum(Good, from, to)) / nonBlank;
  const double cells = nonBlank * family.width * family.height;
  const double density = static_cast<double>(slots.Sum(Ink, from, to)) / cells;
  const double rowsUsed =
      static_cast<double>(slots.Sum(RowsInked, from, to)) / (nonBlank * family.height);
  const double top = static_cast<double>(slots.Sum(TopClear, from, to)) / nonBlank;
  const double bottom = static_cast<double>(slots.Sum(BottomClear, from, to)) / nonBlank;
  const double left = static_cast<double>(slots.Sum(LeftClear, from, to)) / nonBlank;
  const double right = static_cast<double>(slots.Sum(RightClear, from, to)) / nonBlank;
  lsb = !family.cols && left > right + 0.05;
  // Strokes of wide glyphs cross the seam between a row's two bytes as often as they join any
  // two pixels; in other data the two bytes are apart.
  double seam = 1;
  if (family.width == 16) {
    const double middle = static_cast<double>(slots.Sum(Middle, from, to));
    const double middleLsb = static_cast<double>(slots.Sum(MiddleLsb, from, to));
    const double within = (static_cast<double>(slots.Sum(Across, from, to)) - middle) / 14;
    lsb = middleLsb > middle;
    seam = within > 0 ? std::max(middle, middleLsb) / within : 0;
  }
  bottomClear = (top + bottom) / 2;
  // The rows of a font's cell that stay clear stand out against the rows its glyphs use; in the
  // cell's own direction of rows, so a misaligned reading of the right bytes falls short.
  const double clear = 1 - rowsUsed;
  const double vertical = std::max(top, bottom) - clear;
  const double horizontal = std::max(left, right) - clear;
  // Strokes: ink joins ink both across and down.
  const double inkTotal = static_cast<double>(slots.Sum(Ink, from, to));
  const double across = static_cast<double>(slots.Sum(Across, from, to)) / inkTotal;
  const double down = static_cast<double>(slots.Sum(Down, from, to)) / inkTotal;
  const double inkHeight = static_cast<double>(slots.Sum(InkHeight, from, to));
  const double inkWidth = static_cast<double>(slots.Sum(InkWidth, from, to));
  // Letters stand taller than they are wide; the same bytes read across instead of down don't.
  const double upright = inkHeight >= 0.9 * inkWidth ? 1 : 0.85;
  // Rows inked all across are rare in a font (a few box and block glyphs), common in tables.
  // Tables of records run on from one entry to the next; a font's glyphs do not.
  const double crossing = static_cast<double>(slots.Sum(Crossing, from, to)) / nonBlank;
  const double fullRows = static_cast<double>(slots.Sum(FullRows, from, to)) /
                          static_cast<double>(std::max<int64_t>(1, slots.Sum(RowsInked, from, to)));
  return (1 - Ramp(fullRows, 0.08, 0.2)) * Ramp(across + down, 0.5, 0.7) *
         (family.width == 16 ? Ramp(alike, 0.1, 0.2) : Ramp(alike, 0.2, 0.4)) *
         Ramp(good, 0.25, 0.5) *
         (family.width != 16 ? Ramp(vertical, 0.1, 0.3)
          : jamo             ? Ramp(std::max(vertical, horizontal), 0.1, 0.3)
                 : Ramp(std::max(vertical, horizontal), 0.3, 0.5) * Ramp(seam, 0.6, 0.9) *
                       (1 - Ramp(crossing, 0.3, 0.45))) *
         (family.cols && family.width == 5 ? 1 : 0.85 + 0.15 * Ramp(horizontal, 0.1, 0.35)) *
         Ramp(density, 0.03, 0.1) * (1 - Ramp(density, 0.6, 0.8)) * Ramp(rowsUsed, 0.12, 0.3) *
         Ramp(nonBlank / static_cast<double>(count - padding), 0.3, 0.6) * upright;
}

// The lowest row any glyph of the window inks.
int32_t LowestInk(const Slots& slots, size_t from, size_t count) {
  int32_t lowest = -1;
  for (size_t k = from; k < from + count; ++k)
    if (!slots.blank[k]) lowest = std::max<int32_t>(lowest, slots.lastRow[k]);
  return lowest;
}

// Where a code page puts its landmarks: how many of them stand in place, 0 to 1.
double LandmarkScore(const Family& family, const Slots& slots, const uint8_t* data, size_t phase,
                     size_t from, size_t count, bool lsb, double& blocks) {
  blocks = 0;
  const size_t glyphBytes = GlyphBytesOf(family);
  if (family.width == 16 && !family.cols && (count == 360 || count == 400)) {
    for (const HangulLayout& layout : HangulLayouts()) {
      if (layout.Glyphs() != static_cast<int32_t>(count)) continue;
      int32_t heads = 0, headsBlank = 0;
      for (const JamoRole role : {JamoRole::Initial, JamoRole::Medial, JamoRole::Final}) {
        const int32_t sets = role == JamoRole::Initial  ? layout.initialSets
                             : role == JamoRole::Medial ? layout.medialSets
                                                        : layout.finalSets;
        for (int32_t set = 0; set < sets; ++set) {
          ++heads;
          headsBlank += slots.blank[from + static_cast<size_t>(layout.FirstGlyph(role, set))];
        }
      }
      const double inked = static_cast<double>(slots.Sum(NonBlank, from, from + count));
      return heads == headsBlank && inked >= 0.8 * (static_cast<double>(count) - heads) ? 1 : 0;
    }
  }
  const size_t first = count < 128 ? 0x20 : 0;
  auto at = [&](size_t code) -> std::optional<size_t> {
    if (code < first || code - first >= count) return std::nullopt;
    return from + code - first;
  };
  double got = 0, possible = 0;
  auto check = [&](double weight, bool ok) {
    possible += weight;
    if (ok) got += weight;
  };
  const bool space = at(0x20) && slots.blank[*at(0x20)];
  // Glyphs of one kind stand on one line and reach one height: digits, capitals, the small
  // letters without ascenders or descenders.
  // Its modal first and last rows of ink, -1 when fewer than `same` glyphs share them.
  struct Line {
    int32_t top = -1, bottom = -1;
  };
  auto aligned = [&](std::string_view codes, size_t same, bool inkAlike) -> Line {
    std::array<int32_t, 64> firsts{}, lasts{};
    std::vector<uint16_t> inks;
    for (const char c : codes) {
      const auto k = at(static_cast<uint8_t>(c));
      if (!k || slots.blank[*k]) return {};
      ++firsts[slots.firstRow[*k]];
      ++lasts[slots.lastRow[*k]];
      inks.push_back(slots.ink[*k]);
    }
    const auto top = std::max_element(firsts.begin(), firsts.end());
    const auto bottom = std::max_element(lasts.begin(), lasts.end());
    if (static_cast<size_t>(*top) < same || static_cast<size_t>(*bottom) < same) return {};
    if (inkAlike) {
      std::sort(inks.begin(), inks.end());
      const double middle = inks[inks.size() / 2];
      if (inks.front() < middle / 2.5 || inks.back() > middle * 2.5) return {};
    }
    return {static_cast<int32_t>(top - firsts.begin()),
            static_cast<int32_t>(bottom - lasts.begin())};
  };
  const Line digits = aligned("0123456789", 8, true);
  const Line capitals = aligned("ABCDEFGHIKLMNOPRSTUVWXYZ", 20, false);
  const Line small = aligned("acemnorsuvwxz", 11, false);
  check(1, digits.top >= 0);
  check(1, capitals.top >= 0);
  // Small letters stand lower than capitals on the same line; some reach below it. Tables of
  // records, whose every entry has one shape, have neither.
  check(2, small.top >= 0 && capitals.top >= 0 && small.top > capitals.top &&
               small.bottom == capitals.bottom);
  {
    int32_t below = 0;
    for (const char c : std::string_view("gjpqy")) {
      const auto k = at(static_cast<uint8_t>(c));
      below += k && capitals.bottom >= 0 && !slots.blank[*k] && slots.lastRow[*k] > capitals.bottom;
    }
    // A cell of eight rows whose glyphs all stand on its lowest inked line, the row below it
    // kept for the cursor, has no room for descenders: an LCD font draws g, j, p, q, y higher.
    if (!family.cols || below > 0 || capitals.bottom < 0 ||
        LowestInk(slots, from, count) > capitals.bottom)
      check(2, below >= 4);
  }
  // The PC's block glyphs only add: most code pages put other letters there.
  if (count >= 256) {
    const double gotBefore = got, possibleBefore = possible;
    check(3, slots.full[from + 0xDB]);
    // The half blocks: lower, left, right and upper half.
    Decoded glyph;
    const int32_t h = family.height, w = family.width;
    const uint16_t allInk = static_cast<uint16_t>(0xFFFF << (16 - w));
    auto half = [&](size_t code, int kind) {
      Decode(family, data + phase + (from + code) * glyphBytes, lsb, glyph);
      int32_t rowsFull = 0, rowsClear = 0, left = 0, right = 0;
      const uint16_t leftHalf = static_cast<uint16_t>(allInk & ~(allInk >> ((w + 1) / 2)));
      for (int32_t r = 0; r < h; ++r) {
        const uint16_t bits = glyph.rows[static_cast<size_t>(r)];
        rowsFull += bits == allInk;
        rowsClear += bits == 0;
        left += bits == leftHalf;
        right += bits == static_cast<uint16_t>(allInk & ~leftHalf);
      }
      if (kind == 0 || kind == 3) {
        if (rowsFull + rowsClear != h || rowsFull < h / 3 || rowsClear < h / 3) return false;
        const bool topFull = glyph.rows[0] == allInk;
        return kind == 3 ? topFull : !topFull;
      }
      return (kind == 1 ? left : right) == h;
    };
    check(1, half(0xDC, 0));
    check(1, half(0xDD, 1) || half(0xDE, 2));
    check(1, half(0xDF, 3));
    blocks = (got - gotBefore) / (possible - possibleBefore);
    got = gotBefore;
    possible = possibleBefore;
  }
  return possible > 0 && space ? got / possible : 0;
}

// The bit order the letters with a stem on the left say: E, F, L, P, B, D, R, K, b, h, k carry
// more ink in their left half. `otherwise` when the window holds no such letters.
bool MirroredLetters(const Family& family, const uint8_t* data, size_t phase, size_t from,
                     size_t count, bool otherwise) {
  const size_t first = count < 128 ? 0x20 : 0;
  const size_t glyphBytes = GlyphBytesOf(family);
  const uint16_t leftHalf = static_cast<uint16_t>(0xFFFF << (16 - family.width / 2)) & 0xFFFF;
  const uint16_t rightHalf = static_cast<uint16_t>((0xFFFF << (16 - family.width)) &
                                                   ~(0xFFFF << (16 - (family.width + 1) / 2)));
  int64_t left = 0, right = 0;
  Decoded glyph;
  for (const char c : std::string_view("EFLPBDRKbhk")) {
    const size_t code = static_cast<uint8_t>(c);
    if (code < first || code - first >= count) return otherwise;
    Decode(family, data + phase + (from + code - first) * glyphBytes, false, glyph);
    for (int32_t r = 0; r < family.height; ++r) {
      const uint16_t bits = glyph.rows[static_cast<size_t>(r)];
      left += std::popcount(static_cast<uint16_t>(bits & leftHalf));
      right += std::popcount(static_cast<uint16_t>(bits & rightHalf));
    }
  }
  if (left == right) return otherwise;
  return right > left;
}

// Different glyphs: a table of one repeated entry is not a font.
double Variety(const Family& family, const uint8_t* data, size_t phase, size_t from, size_t count) {
  const size_t glyphBytes = GlyphBytesOf(family);
  std::vector<uint64_t> seen;
  seen.reserve(count);
  size_t inked = 0;
  for (size_t k = from; k < from + count; ++k) {
    const uint8_t* p = data + phase + k * glyphBytes;
    uint64_t hash = 1469598103934665603ull;
    bool blank = true;
    for (size_t i = 0; i < glyphBytes; ++i) {
      hash = (hash ^ p[i]) * 1099511628211ull;
      blank = blank && p[i] == 0;
    }
    if (blank) continue;
    ++inked;
    seen.push_back(hash);
  }
  std::sort(seen.begin(), seen.end());
  const size_t different =
      static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
  return inked == 0 ? 0 : static_cast<double>(different) / static_cast<double>(inked);
}

// Tables of records read as glyphs give themselves away by what a font never does: a field that
// keeps its value from entry to entry, a counter that steps by one, an entry whose every row is
// the same. Each glyph is set against the one before it, byte by byte. 1 for a font, down to 0.
double NotRecords(const Family& family, const uint8_t* data, size_t phase, size_t from,
                  size_t count) {
  const size_t glyphBytes = GlyphBytesOf(family);
  // How often each byte place holds each value; no glyph of the families is over 32 bytes.
  std::array<uint32_t, 32 * 256> held;
  std::fill_n(held.begin(), glyphBytes * 256, 0u);
  uint32_t inked = 0, pairs = 0, bytes = 0, kept = 0, stepped = 0, stripes = 0, changes = 0,
           counted = 0;
  const uint8_t* before = nullptr;
  for (size_t k = from; k < from + count; ++k) {
    const uint8_t* p = data + phase + k * glyphBytes;
    uint32_t rows = 0;
    uint8_t any = 0, one = 0;
    bool same = true;
    for (size_t i = 0; i < glyphBytes; ++i) {
      if (p[i] == 0) continue;
      ++held[i * 256 + p[i]];
      if (i > 0 && p[i - 1] != 0 && p[i - 1] != p[i]) {
        ++changes;
        counted += p[i - 1] + 1 == p[i] || p[i] + 1 == p[i - 1];
      }
      same = same && (rows == 0 || p[i] == one);
      one = p[i];
      any |= p[i];
      ++rows;
    }
    if (any == 0) {
      before = nullptr;
      continue;
    }
    ++inked;
    stripes += rows >= 3 && same;
    if (before != nullptr) {
      ++pairs;
      bool step = false;
      for (size_t i = 0; i < glyphBytes; ++i) {
        if (p[i] == 0) continue;
        ++bytes;
        kept += p[i] == before[i];
        step = step || (before[i] != 0 && p[i] == before[i] + 1);
      }
      stepped += step;
    }
    before = p;
  }
  if (inked == 0) return 0;
  const double glyphs = inked;
  std::vector<double> fixed(glyphBytes);
  for (size_t i = 0; i < glyphBytes; ++i)
    fixed[i] = *std::max_element(held.begin() + static_cast<std::ptrdiff_t>(i * 256 + 1),
                                 held.begin() + static_cast<std::ptrdiff_t>(i * 256 + 256)) /
               glyphs;
  // Records shorter than a wide glyph repeat their fixed fields within it; the radicals of wide
  // glyphs that share them are not that regular.
  double periodic = 0;
  for (const size_t period : {size_t{4}, size_t{8}, size_t{16}}) {
    if (period >= glyphBytes || glyphBytes % period != 0) continue;
    for (size_t i = 0; i < period; ++i) {
      double least = 1;
      for (size_t at = i; at < glyphBytes; at += period)
        least = std::min(least, fixed[at]);
      periodic = std::max(periodic, least);
    }
  }
  if (family.width == 16) return 1 - Ramp(periodic, 0.65, 0.85);
  // Wide glyphs of one block share strokes and step through their codes; narrow ones do not.
  const double keptShare = bytes == 0 ? 0 : static_cast<double>(kept) / bytes;
  const double steppedShare = pairs == 0 ? 0 : static_cast<double>(stepped) / pairs;
  // Rows that count up or down one by one, as a table's indices do.
  const double countedShare = changes == 0 ? 0 : static_cast<double>(counted) / changes;
  return (1 - Ramp(keptShare, 0.28, 0.36)) * (1 - Ramp(steppedShare, 0.2, 0.3)) *
         (1 - Ramp(countedShare, 0.18, 0.3)) *
         (1 - Ramp(*std::max_element(fixed.begin(), fixed.end()), 0.42, 0.55)) *
         (1 - Ramp(stripes / glyphs, 0.1, 0.16));
}

// Wide glyphs nearly all in thin strokes, a few solid symbols among them (the black brackets and
// marks of a CJK punctuation block): the share of solid glyphs, not of solid ink, tells them. A
// font's glyphs keep off the cell's side edges, which carry less ink than its other columns;
// tables of small numbers read as glyphs ink one edge column most. `otherwise` where that says
// more.
double MostlyThin(const Slots& slots, const uint8_t* data, size_t phase, size_t from, size_t count,
                  bool lsb, double otherwise) {
  const double nonBlank = static_cast<double>(slots.Sum(NonBlank, from, from + count));
  const double solid = static_cast<double>(slots.Sum(BadThin, from, from + count) -
                                           slots.Sum(Bad, from, from + count));
  const double thin = nonBlank == 0 ? 0 : 1 - Ramp(solid / nonBlank, 0.08, 0.2);
  if (thin <= otherwise) return otherwise;
  const uint8_t* p = data + phase + from * 32;
  // Pixel 0 and pixel 15 of each row: bit 7 of its first byte and bit 0 of its second, the other
  // way round when the bit order is.
  const uint8_t first = lsb ? 0x01 : 0x80, last = lsb ? 0x80 : 0x01;
  int64_t left = 0, right = 0, ink = 0;
  for (size_t i = 0; i < count * 32; i += 2) {
    left += (p[i] & first) != 0;
    right += (p[i + 1] & last) != 0;
    ink += std::popcount(p[i]) + std::popcount(p[i + 1]);
  }
  if (ink == 0) return otherwise;
  const double edge = 16 * static_cast<double>(std::max(left, right)) / static_cast<double>(ink);
  return std::max(otherwise, thin * (1 - Ramp(edge, 1.5, 2.2)));
}

// Glyphs stored in columns read a column early or late look as much like a font as the right
// reading, one column of each glyph moved to its neighbour. The right one keeps a font's clear
// column clear up to the window's ends and, where nothing else tells, puts that column last, as
// the gap before the next letter. A preference to add to a window's rank.
double ColumnPhase(const Slots& slots, size_t from, size_t count) {
  const int64_t inked = slots.Sum(NonBlank, from, from + count);
  if (inked == 0) return 0;
  const double n = static_cast<double>(inked);
  const double left = static_cast<double>(slots.Sum(LeftClear, from, from + count)) / n;
  const double right = static_cast<double>(slots.Sum(RightClear, from, from + count)) / n;
  double cue = 0.01 * Ramp(right - left, 0.3, 0.6);
  const size_t last = from + count - 1;
  if (left >= 0.85 && !slots.blank[from] && slots.Sum(LeftClear, from, from + 1) == 0) cue -= 0.05;
  if (right >= 0.85 && !slots.blank[last] && slots.Sum(RightClear, last, last + 1) == 0)
    cue -= 0.05;
  return cue;
}

// And it leaves the letters that are their own mirror image (A, H, I, M, O, T, U, V, W, X, Y, 0,
// 8, o, v, w, x) symmetric: the share of inked glyphs that are, for the rank of a window kept.
double MirroredShare(const Family& family, const uint8_t* data, size_t phase, size_t from,
                     size_t count) {
  const size_t w = static_cast<size_t>(family.width);
  size_t inked = 0, mirrored = 0;
  for (size_t k = from; k < from + count; ++k) {
    const uint8_t* p = data + phase + k * w;
    bool any = false, same = true, flat = true;
    for (size_t x = 0; x < w; ++x) {
      any = any || p[x] != 0;
      same = same && p[x] == p[w - 1 - x];
      flat = flat && p[x] == p[0];
    }
    inked += any;
    mirrored += any && same && !flat;
  }
  return inked == 0 ? 0 : static_cast<double>(mirrored) / static_cast<double>(inked);
}

// A column font's codes below 0x20 hold symbols drawn as its letters are, or nothing; the bytes
// before a font of 96 glyphs that a table of 128 would take for them seldom are. Symbols keep the
// cell's clear edge row as the letters do and are drawn in strokes; bytes of code or data read
// as glyphs ink every row about as often.
bool ColumnControls(const Slots& slots, size_t from) {
  const size_t to = from + 0x20;
  const double inked = static_cast<double>(slots.Sum(NonBlank, from, to));
  if (inked == 0) return true;
  if (inked < 16) return false;
  const double rowsUsed = static_cast<double>(slots.Sum(RowsInked, from, to)) / (inked * 8);
  const double edge = static_cast<double>(std::max(slots.Sum(TopClear, from, to),
                                                   slots.Sum(BottomClear, from, to))) /
                      inked;
  const double ink = static_cast<double>(std::max<int64_t>(1, slots.Sum(Ink, from, to)));
  const double strokes =
      static_cast<double>(slots.Sum(Across, from, to) + slots.Sum(Down, from, to)) / ink;
  return edge - (1 - rowsUsed) >= 0.15 &&
         static_cast<double>(slots.Sum(Good, from, to)) >= 0.5 * inked && strokes >= 0.7;
}

// Glyphs of five by seven pixels repeat themselves more than larger ones: Greek and Cyrillic
// capitals drawn as the Latin ones, box drawing squeezed into few columns.
double ColumnVariety(double variety) {
  return Ramp(variety, 0.55, 0.72);
}

struct Candidate {
  RawLayout layout;
  double score = 0;
  double rank = 0;  // the score with the preferences that settle near-ties
  bool jamoSets = false;
  uint64_t End() const {
    return static_cast<uint64_t>(layout.offset) +
           static_cast<uint64_t>(layout.count) * layout.GlyphBytes();
  }
};

// Whether the 32 slots before the space of glyphs one byte wide are a font's control symbols:
// their rows run on from one to the next as a font's strokes do (half of them alike or more in
// every font we measured, a fifth in programs), and there are enough of them to tell. 0 to 1.
double ControlsLikeGlyphs(const Slots& slots, size_t from) {
  const double pairs = static_cast<double>(slots.Sum(RowPairs, from, from + 0x20));
  if (pairs == 0) return 0;
  const double alike = static_cast<double>(slots.Sum(Alike, from, from + 0x20)) / pairs;
  return Ramp(alike, 0.3, 0.45) * Ramp(pairs, 30, 80);
}

// Where the glyphs of a font one byte wide leave rows clear at both edges of the cell, readings a
// row apart keep every glyph whole. PC fonts keep one clear row at the bottom, below the
// descenders, and any more at the top: that reading is preferred. A byte after the font read into
// the last glyph's bottom row shows itself there.
bool OneClearBottomRow(const Slots& slots, size_t from, size_t count, int32_t height) {
  int32_t bottom = -1;
  for (size_t k = from; k < from + count; ++k)
    if (!slots.blank[k]) bottom = std::max<int32_t>(bottom, slots.lastRow[k]);
  return bottom == height - 2;
}

std::vector<int64_t> PreferredCounts(const Family& family) {
  if (family.cols) return {96, 128, 256};
  if (family.width == 16) return {96, 128, 256, 360, 400, 512};
  return {96, 128, 256, 512};
}

// The glyphs of one layout in one piece of the file, at one phase: windows of the preferred
// counts at every start, and the whole stretch of inked glyphs, the best of them kept.
void LookAtPhase(const Family& family, const uint8_t* data, size_t bytes, uint64_t base,
                 size_t phase, const ByteSums* byteSums, Slots& slots,
                 std::vector<Candidate>& out) {
  MeasureSlots(family, data, bytes, phase, byteSums, slots);
  const size_t n = slots.count;
  if (n < static_cast<size_t>(family.minCount)) return;
  struct Window {
    size_t from, count;
    double score, rank;
    bool lsb;
    bool jamoSets;  // every jamo set's blank first glyph in place
  };
  std::vector<Window> windows;
  // Blank glyphs from slot k on, and before slot k.
  std::vector<size_t> leading(n + 1, 0), trailing(n + 1, 0);
  for (size_t k = n; k-- > 0;)
    leading[k] = slots.blank[k] ? leading[k + 1] + 1 : 0;
  for (size_t k = 1; k <= n; ++k)
    trailing[k] = slots.blank[k - 1] ? trailing[k - 1] + 1 : 0;
  auto consider = [&](size_t from, size_t count, double preference) {
    if (slots.Sum(NonBlank, from, from + count) * 10 < static_cast<int64_t>(count) * 3) return;
    bool lsb = false;
    double bottomClear = 0;
    // A font of 96 glyphs in a table of 128 or 256 leaves the controls and the codes past 0x7F
    // blank: they are the table's, not sparse glyphs.
    size_t padding = 0;
    if (count >= 128 && !(family.width == 16 && (count == 360 || count == 400))) {
      if (slots.Sum(NonBlank, from, from + 0x20) == 0) padding += 0x20;
      if (slots.Sum(NonBlank, from + 0x80, from + count) == 0) padding += count - 0x80;
    }
    const bool jamo = family.width == 16 && (count == 360 || count == 400);
    const double content =
        ContentScore(family, slots, from, count, lsb, bottomClear, padding, jamo);
    if (content < FloorScore) return;
    // The row phase matters only among readings that could be the font.
    const bool rowPhase = family.width == 8 && !family.cols && content >= 0.5;
    if (rowPhase && count >= 96 && OneClearBottomRow(slots, from, count, family.height))
      preference += 0.01;
    // A reading a row off cuts the glyphs that reach the cell's edge in two, their halves in
    // neighbouring slots, the one inked to its bottom row and the next from its top row. Counted
    // among the first 128, before box drawing, which joins its neighbours.
    if (rowPhase && family.height > 8) {
      int32_t cut = 0;
      for (size_t k = from + 1; k < from + std::min<size_t>(count, 128); ++k)
        cut += !slots.blank[k - 1] && !slots.blank[k] && slots.firstRow[k] == 0 &&
               slots.lastRow[k - 1] == family.height - 1;
      preference -= 0.01 * std::min(cut, 3);
    }
    // Only a blank space lets the rest of a code page's landmarks mean anything.
    const size_t space = count < 128 ? from : from + 0x20;
    if (!family.cols && family.width == 8 && count >= 96 && content >= 0.5)
      lsb = MirroredLetters(family, data, phase, from, count, lsb);
    // Where blank rows leave the cell's edge in doubt, glyphs that fill the cell from top to
    // bottom (box drawing, blocks) fill it only in the right phase.
    const double nonBlank = static_cast<double>(slots.Sum(NonBlank, from, from + count));
    const double tall = static_cast<double>(slots.Sum(Tall, from, from + count)) / nonBlank;
    bool anyFull = false;
    for (size_t k = from; k < from + count && !anyFull; ++k)
      anyFull = slots.full[k];
    double blocks = 0;
    const double landmarks = jamo || slots.blank[space] ? LandmarkScore(family, slots, data, phase,
                                                                        from, count, lsb, blocks)
                                                        : 0;
    // Wide glyphs come from scripts without a code page's landmarks, except the jamo sets.
    // A font twice as long has to hold up in its second half on its own.
    // (Column fonts of 128 glyphs are common; a blank second half is a table's padding.)
    const bool halves = count >= 512 || (family.cols && count >= 256 &&
                                         slots.Sum(NonBlank, from + count / 2, from + count) > 0);
    // The bit order and clear rows are the whole font's, told by its first half's letters.
    bool lsbLater = lsb;
    double bottomLater = 0;
    const double later = halves ? ContentScore(family, slots, from + count / 2, count / 2, lsbLater,
                                               bottomLater, 0, jamo)
                                : content;
    // Glyphs one byte wide past the first 256 are other scripts' letters, drawn denser or
    // sparser than Latin ones: only a second half that is no font at all lowers the score.
    const double content2 =
        std::min(content, family.width == 8 && !family.cols && halves ? later + 0.5 : later);
    // Column fonts come in fewer shapes than the bytes of tables that look like them: they need
    // more of their landmarks.
    // Wide glyphs of scripts without a code page's landmarks are drawn in thin strokes; solid
    // shapes without landmarks are a table's.
    const double thin = family.width != 16
                            ? 0
                            : 1 - Ramp(static_cast<double>(slots.Sum(Squares, from, from + count)) /
                                           static_cast<double>(std::max<int64_t>(
                                               1, slots.Sum(Ink, from, from + count))),
                                       0.04, 0.1);
    const double strokes = family.width != 16 || jamo
                               ? thin
                               : MostlyThin(slots, data, phase, from, count, lsb,
                                            std::max(0.5 + 0.5 * landmarks, thin));
    const double score =
        family.width == 16 && !jamo ? content2 * std::max(0.5 + 0.5 * landmarks, strokes)
        : family.cols ? content2 * (0.3 + 0.7 * landmarks) * (landmarks >= 0.7 ? 1 : 0.9)
                      : content2 * (0.5 + 0.5 * landmarks);
    const double crossing = static_cast<double>(slots.Sum(Crossing, from, from + count)) / nonBlank;
    // Letters and digits one byte wide start and end apart; rows of a table run on from one
    // entry into the next (box drawing, which joins its neighbours, comes past the first 128).
    const double apart =
        family.width == 8 && !family.cols && count <= 128 ? 1 - Ramp(crossing, 0.12, 0.2) : 1;
    // Where blank rows leave the cell's edge in doubt, its first and last rows are the ones most
    // often clear.
    windows.push_back(
        {from, count, score * apart,
         score * apart + preference +
             (family.width == 16 ? 0.1 * bottomClear : 0.03 * bottomClear + 0.02 * tall) +
             0.05 * blocks + 0.02 * anyFull - 0.1 * crossing +
             (family.cols ? ColumnPhase(slots, from, count) : 0),
         lsb, jamo && landmarks == 1});
  };
  for (const int64_t preferred : PreferredCounts(family)) {
    const size_t count = static_cast<size_t>(preferred);
    if (count > n) continue;
    const double larger = 0.03 * std::log2(static_cast<double>(count) / 96);
    const bool jamo = family.width == 16 && (count == 360 || count == 400);
    // Only a blank where the space goes (or where a jamo set's first glyph goes) can put a
    // code page's landmarks in place; fonts without them come from the stretches below.
    const size_t space = jamo ? 0 : count < 128 ? 0 : 0x20;
    for (size_t from = 0; from + count <= n; ++from) {
      if (!slots.blank[from + space]) continue;
      if (slots.Sum(NonBlank, from, from + count) * 10 < static_cast<int64_t>(count) * 3) continue;
      // A code page's control codes hold symbols or nothing, never bytes unlike glyphs: those
      // belong to whatever comes before a font of 96 glyphs.
      const bool byteRows = family.width == 8 && !family.cols;
      const double controls = byteRows && count >= 128 ? ControlsLikeGlyphs(slots, from) : 0;
      // Blank glyphs one byte wide at the ends of a table are the bytes around a shorter font:
      // a code page's 128 or 256 have their controls' symbols, letters past 0x7F or both.
      if (byteRows && count >= 128) {
        const bool blankControls = slots.Sum(NonBlank, from, from + 0x20) == 0;
        const bool blankUpper = slots.Sum(NonBlank, from + 0x80, from + count) == 0;
        if ((blankControls && blankUpper) || (count > 128 && blankUpper) ||
            (count > 256 && slots.Sum(NonBlank, from + 256, from + count) == 0))
          continue;
      }
      if (!jamo && count >= 128 &&
          (family.cols ? !ColumnControls(slots, from)
                       : slots.Sum(Bad, from, from + 0x20) > 16 && !(byteRows && controls >= 0.5)))
        continue;
      // Blank glyphs at the ends count against a window only past the codes a font of 96
      // glyphs leaves blank in a table of 128 or 256 (the controls before, the rest after).
      const size_t blankBefore = jamo || count < 128 ? 0 : 0x21;
      const size_t blankAfter = jamo || count < 128 ? 0 : count - 0x80;
      const size_t before = std::min(count, leading[from]);
      const size_t after = std::min(count, trailing[from + count]);
      const double padding = static_cast<double>(
          (blankBefore > 0 && before >= blankBefore ? before - blankBefore : before) +
          (blankAfter > 0 && after >= blankAfter ? after - blankAfter : after));
      // Many bytes unlike glyphs among the controls are whatever comes before a font of 96; a
      // few are a font's own odd symbols.
      const double unlike =
          jamo || family.cols || count < 128 || byteRows
              ? 0
              : static_cast<double>(std::max<int64_t>(0, slots.Sum(Bad, from, from + 0x20) - 2));
      // Controls of one byte wide glyphs are told by their strokes; blank ones are padding.
      const double symbols = byteRows && count >= 128 && slots.Sum(NonBlank, from, from + 0x20) > 0
                                 ? 0.1 * (controls - 0.5)
                                 : 0;
      consider(from, count, larger - 0.0005 * padding - 0.01 * unlike + symbols);
    }
  }
  // Stretches of glyphs between runs of four that are not a font's, trimmed to their ink.
  for (const Field bad : {Bad, BadThin}) {
    if (bad == BadThin && family.width == 8) break;
    size_t k = 0;
    while (k < n) {
      auto [start, lastGood] = NextStretch(slots, k, bad);
      if (family.width > 8 && k > start) TrimToMargin(slots, start, lastGood);
      const size_t count = lastGood + 1 - start;
      if (k > start && count >= static_cast<size_t>(family.minCount) / 2 &&
          (family.maxCount == 0 || count <= static_cast<size_t>(family.maxCount))) {
        // Counts no code page or jamo set has are taken only where nothing fits better.
        if (count >= static_cast<size_t>(family.minCount))
          consider(start, count, 0.03 * std::log2(static_cast<double>(count) / 96) - 0.02);
        // Blank glyphs at both ends make up a preferred count: as many before as after.
        for (const int64_t preferred : PreferredCounts(family)) {
          const size_t whole = static_cast<size_t>(preferred);
          if (whole <= count || whole - count > 40) continue;
          const size_t extra = whole - count;
          const size_t before = std::min({trailing[start], extra, start});
          const size_t after = std::min(extra, leading[lastGood + 1]);
          if (before + after < extra) continue;
          size_t lead = std::max(extra - after, std::min(before, (extra + 1) / 2));
          consider(start - lead, whole, 0.03 * std::log2(static_cast<double>(whole) / 96));
        }
      }
      if (k == start) ++k;
    }
  }
  const size_t best = std::min<size_t>(windows.size(), 256);
  std::partial_sort(windows.begin(), windows.begin() + static_cast<std::ptrdiff_t>(best),
                    windows.end(),
                    [](const Window& a, const Window& b) { return a.rank > b.rank; });
  windows.resize(best);
  std::vector<Window> kept;
  for (const Window& window : windows) {
    bool overlaps = false;
    for (const Window& other : kept)
      overlaps = overlaps || (window.from < other.from + other.count &&
                              other.from < window.from + window.count);
    if (overlaps) continue;
    kept.push_back(window);
    if (kept.size() >= 16) break;
  }
  for (const Window& window : kept) {
    const double variety = Variety(family, data, phase, window.from, window.count);
    const size_t glyphBytes = GlyphBytesOf(family);
    double printable = 0;
    const double sameBit =
        SameBitShare(data + phase + window.from * glyphBytes, window.count * glyphBytes, printable);
    // Jamo sets repeat a jamo's shape from set to set, in few strokes; their blank set heads say
    // enough.
    double score =
        window.score *
        (window.jamoSets ? 1
                         : (family.cols ? ColumnVariety(variety) : Ramp(variety, 0.7, 0.88)) *
                               (1 - Ramp(sameBit, 0.72, 0.82))) *
        (1 - Ramp(printable, 0.8, 0.95));
    if (score < FloorScore) continue;
    if (!window.jamoSets) score *= NotRecords(family, data, phase, window.from, window.count);
    if (score < FloorScore) continue;
    Candidate candidate;
    candidate.layout.width = family.cols ? family.width : family.width;
    candidate.layout.height = family.height;
    candidate.layout.cols = family.cols;
    candidate.layout.lsb = window.lsb;
    candidate.layout.count = static_cast<int64_t>(window.count);
    candidate.layout.offset =
        static_cast<int64_t>(base + phase + window.from * GlyphBytesOf(family));
    candidate.score = score;
    candidate.rank =
        score + (window.rank - window.score) +
        (family.cols ? 0.05 * MirroredShare(family, data, phase, window.from, window.count) : 0);
    candidate.jamoSets = window.jamoSets;
    out.push_back(candidate);
  }
}

// Adds to local[r] the zero bytes among [start, end) at r past a multiple of `glyphBytes`, for
// at most 64 glyphs; `start` is such a multiple.
void CountZerosByPlace(const uint8_t* data, [[maybe_unused]] size_t bytes, size_t start, size_t end,
                       size_t glyphBytes, std::vector<size_t>& local) {
  size_t i = start;
#ifdef __SSE2__
  if (glyphBytes <= 32) {
    alignas(16) std::array<uint8_t, 32> place{};
    for (size_t r = 0; r < glyphBytes; ++r)
      place[r] = 0xFF;
    const __m128i none = _mm_setzero_si128();
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(place.data()));
    const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(place.data() + 16));
    // Lanes count down by one a zero byte, no more than 64 times.
    __m128i lowZeros = none, highZeros = none;
    for (; i + glyphBytes <= end && i + 32 <= bytes; i += glyphBytes) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
      lowZeros = _mm_add_epi8(lowZeros, _mm_and_si128(_mm_cmpeq_epi8(a, none), low));
      highZeros = _mm_add_epi8(highZeros, _mm_and_si128(_mm_cmpeq_epi8(b, none), high));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(place.data()), _mm_sub_epi8(none, lowZeros));
    _mm_store_si128(reinterpret_cast<__m128i*>(place.data() + 16), _mm_sub_epi8(none, highZeros));
    for (size_t r = 0; r < glyphBytes; ++r)
      local[r] += place[r];
  }
#endif
  size_t residue = (i - start) % glyphBytes;
  for (; i < end; ++i) {
    local[residue] += data[i] == 0;
    if (++residue == glyphBytes) residue = 0;
  }
}

// For each byte, 0 where it and the byte before it are alike as the pair table says, else 1
// (byte 0 has none before it).
std::vector<uint8_t> UnlikeBefore(const uint8_t* data, size_t bytes) {
  std::vector<uint8_t> unlike(bytes, 1);
  size_t i = 1;
#ifdef __SSE2__
  const __m128i none = _mm_setzero_si128();
  const __m128i all = _mm_set1_epi8(-1);
  for (; i + 16 <= bytes; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i inkedPair =
        _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(a, none), _mm_cmpeq_epi8(b, none)), all);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(unlike.data() + i),
                     _mm_andnot_si128(AlikeLanes(a, b, inkedPair), _mm_set1_epi8(1)));
  }
#endif
  const PairTable& pairs = Pairs();
  for (; i < bytes; ++i)
    unlike[i] = (pairs.value[static_cast<size_t>(data[i - 1]) << 8 | data[i]] >> 8) == 0;
  return unlike;
}

// The phases worth a close look: just past the byte positions of a glyph that are most often 0,
// as a font's clear bottom row is; all of them for glyphs stored in columns.
std::vector<size_t> Phases(const Family& family, const uint8_t* data, size_t bytes,
                           bool probing = false) {
  const size_t glyphBytes = GlyphBytesOf(family);
  std::vector<size_t> phases;
  if (family.cols) {
    // Eight-row column fonts leave the bottom row (bit 7) clear in nearly every column, or the
    // top one (bit 0) where their letters stand on the bottom row, in some run of 32 glyphs at
    // least (a font of 96 holds two whatever its place); most other bytes set both in half of
    // them.
    double leastBottom = 1;
    for (size_t start = 0; start + glyphBytes * 32 <= bytes; start += glyphBytes * 32) {
      size_t inked = 0, bottom = 0, top = 0;
      for (size_t i = start; i < start + glyphBytes * 32; ++i) {
        inked += data[i] != 0;
        bottom += data[i] >> 7;
        top += data[i] & 1;
      }
      if (inked >= 48)
        leastBottom = std::min(
            leastBottom, static_cast<double>(std::min(bottom, top)) / static_cast<double>(inked));
    }
    if (leastBottom > 0.15) return phases;
    // Columns run on inside a glyph and break between glyphs: the phases where the fewest
    // neighbouring columns are alike.
    const std::vector<uint8_t> unlike = UnlikeBefore(data, bytes);
    std::vector<size_t> counts(glyphBytes, 0);
    for (size_t start = 0; start < bytes; start += glyphBytes * 64)
      CountZerosByPlace(unlike.data(), bytes, start, std::min(bytes, start + glyphBytes * 64),
                        glyphBytes, counts);
    std::vector<std::pair<size_t, size_t>> alike(glyphBytes);
    for (size_t r = 0; r < glyphBytes; ++r)
      alike[r] = {counts[r], r};
    std::sort(alike.begin(), alike.end());
    // Letters that fill five columns run on across the gap between glyphs as much as within
    // one: the close look takes a column either way of each phase probed too.
    for (size_t i = 0; i < glyphBytes && (i < 3 || !probing); ++i)
      phases.push_back(alike[i].second);
    return phases;
  }
  // A font's clear rows stand out against the rows its glyphs use, in some run of 64 glyphs at
  // least; bytes without that rhythm at this glyph size are not worth a closer look.
  std::vector<std::pair<size_t, size_t>> zeros(glyphBytes);
  for (size_t r = 0; r < glyphBytes; ++r)
    zeros[r] = {0, r};
  std::vector<size_t> local(glyphBytes);
  const size_t run = glyphBytes * 64;
  double rhythm = 0;
  // Runs of 64 glyphs one byte wide vote for their own clearest row: a font among other
  // glyph-like bytes (the next of a ROM's sets) has its phase even where the bytes around it
  // outnumber its clear rows.
  std::vector<std::pair<size_t, size_t>> votes(family.width == 8 && !probing ? glyphBytes : 0);
  for (size_t r = 0; r < votes.size(); ++r)
    votes[r] = {0, r};
  for (size_t start = 0; start < bytes; start += run) {
    std::fill(local.begin(), local.end(), 0);
    const size_t end = std::min(bytes, start + run);
    CountZerosByPlace(data, bytes, start, end, glyphBytes, local);
    size_t most = 0, all = 0;
    for (size_t r = 0; r < glyphBytes; ++r) {
      zeros[r].first += local[r];
      most = std::max(most, local[r]);
      all += local[r];
    }
    const double glyphs = static_cast<double>(end - start) / static_cast<double>(glyphBytes);
    if (glyphs >= 32) {
      const double runRhythm =
          (static_cast<double>(most) - static_cast<double>(all) / static_cast<double>(glyphBytes)) /
          glyphs;
      rhythm = std::max(rhythm, runRhythm);
      if (!votes.empty() && runRhythm >= 0.15)
        ++votes[static_cast<size_t>(std::max_element(local.begin(), local.end()) - local.begin())]
              .first;
    }
  }
  if (rhythm < (family.width == 8 ? 0.15 : 0.05)) return phases;
  std::sort(zeros.begin(), zeros.end(), std::greater<>());
  const size_t keep = family.width > 8 ? 12 : 6;
  for (size_t i = 0; i < keep && i < glyphBytes; ++i)
    phases.push_back((zeros[i].second + 1) % glyphBytes);
  if (!votes.empty()) {
    std::sort(votes.begin(), votes.end(), std::greater<>());
    for (size_t i = 0; i < 2 && votes[i].first > 0; ++i) {
      const size_t phase = (votes[i].second + 1) % glyphBytes;
      if (std::find(phases.begin(), phases.end(), phase) == phases.end()) phases.push_back(phase);
    }
  }
  // Wide glyphs inked from their top row to their bottom one leave no row clear to tell where a
  // glyph ends: a row either way of each phase is tried too.
  if (family.width > 8 && !probing) {
    for (size_t i = 0; i < keep && i < glyphBytes; ++i)
      for (const size_t step : {size_t{2}, glyphBytes - 2})
        phases.push_back((phases[i] + step) % glyphBytes);
    std::sort(phases.begin(), phases.end());
    phases.erase(std::unique(phases.begin(), phases.end()), phases.end());
  }
  return phases;
}

// The phases (as offsets in the file modulo the glyph's bytes) at which a run of glyph-like slots
// in these bytes says "font" in this family, their layout and landmarks left aside.
// `cut` is set when a short run of glyphs that says "font" reaches an end of the bytes: a font
// that goes on past them.
std::vector<size_t> Probe(const Family& family, const uint8_t* data, size_t bytes, uint64_t base,
                          const ByteSums* byteSums, Slots& slots, bool* cut = nullptr) {
  std::vector<size_t> worth;
  const size_t glyphBytes = GlyphBytesOf(family);
  // Thin glyphs one byte wide often keep to the bytes of text's letters, which ends a run of
  // them early: a third of the least font tells enough.
  const size_t least = static_cast<size_t>(family.minCount) / (byteSums != nullptr ? 3 : 2);
  // Too few glyphs for the shortest stretch looked at below, or for the part of a dense font that
  // sends the probe around it.
  const size_t fewest = cut != nullptr ? std::min<size_t>(least, 24) : least;
  if (bytes / glyphBytes < fewest) return worth;
  std::vector<size_t> phases = Phases(family, data, bytes, true);
  // Neighbouring phases of rows see the same glyphs but for an edge row: two tell enough.
  if (!family.cols && phases.size() > 2) phases.resize(2);
  for (const size_t phase : phases) {
    double most = 0;
    MeasureSlots(family, data, bytes, phase, byteSums, slots);
    const size_t n = slots.count;
    for (size_t k = 0; k < n;) {
      const auto [start, lastGood] = NextStretch(slots, k);
      const size_t count = lastGood + 1 - start;
      if (k > start && count >= least) {
        bool lsb = false;
        double bottomClear = 0;
        most = std::max(most, ContentScore(family, slots, start, count, lsb, bottomClear));
        // A long stretch may hold fonts among other glyph-like bytes: its parts are scored too.
        if (byteSums != nullptr && count > 512)
          for (size_t part = start; part + 256 <= start + count && most < ProbeScore; part += 128)
            most = std::max(most, ContentScore(family, slots, part, 256, lsb, bottomClear));
        // A font of 96 or 128 glyphs next to a table of records that reads as glyphs too (rows
        // all inked, fields kept from entry to entry) is lost in the stretch's score: shorter
        // parts, close enough that one of them falls mostly inside it, which says so plainly.
        if (byteSums != nullptr && count > 128)
          for (size_t part = start; part + 96 <= start + count && most < ProbeScore; part += 24)
            if (const double score = ContentScore(family, slots, part, 96, lsb, bottomClear);
                score >= 2 * ProbeScore)
              most = score;
        // A stretch of wide glyphs may hold jamo sets, whose glyphs keep to a part of the cell.
        if (family.width == 16)
          most =
              std::max(most, ContentScore(family, slots, start, count, lsb, bottomClear, 0, true));
      } else if (cut != nullptr && k > start && count >= 24 && start == 0 && k >= n) {
        bool lsb = false;
        double bottomClear = 0;
        *cut = *cut || ContentScore(family, slots, start, count, lsb, bottomClear) >= ProbeScore;
      }
      if (k == start) ++k;
    }
    // Short columns make glyph-like runs of many tables; their fonts say so plainly.
    const double enough = family.cols && family.width <= 6 ? 0.7 : ProbeScore;
    if (most >= enough) worth.push_back(static_cast<size_t>((base + phase) % glyphBytes));
  }
  return worth;
}

// Glyphs two bytes wide repeat themselves two bytes on, the others one byte on: the quick pass
// marks the two kinds of stretch apart, and each is looked at only in its own families.
// A third kind of stretch, marked by the short columns of LCD fonts alone, is looked at only in
// the families of five and six columns; wider columns run on enough for the first kind.
enum StretchKind { NarrowStretch, WideStretch, ColumnStretch };
bool OfKind(const Family& family, int kind) {
  if (kind == ColumnStretch) return family.cols && family.width <= 6;
  return (family.width > 8) == (kind == WideStretch);
}

// `worth` says which phases of which families to try, in the order of Families(); empty for all
// of the kind.
using Worth = std::vector<std::vector<size_t>>;
void LookAt(const uint8_t* data, size_t bytes, uint64_t base, int kind, const Worth& worth,
            std::vector<Candidate>& out) {
  const std::vector<Family>& families = AllFamilies();
  Slots slots;
  slots.lcd = kind == ColumnStretch;
  ByteSums byteSums;
  bool summed = false;
  // An 8 x 8 font read in columns is the same bytes, glyph for glyph, as one read in rows: where
  // the columns make something of them, the rows are looked at too, and the ranks decide.
  const Family rows8{8, 8, false, 96, 512};
  std::vector<size_t> rows8Phases;
  for (size_t f = 0; f < families.size(); ++f) {
    const Family& family = families[f];
    if (!OfKind(family, kind) || (!worth.empty() && worth[f].empty())) continue;
    const size_t glyphBytes = GlyphBytesOf(family);
    if (bytes < glyphBytes * static_cast<size_t>(family.minCount)) continue;
    const bool byteRows = !family.cols && family.width == 8;
    // Stretches marked by short columns alone get every phase of them (see Phases).
    const bool everyColumn = family.cols && kind == ColumnStretch;
    std::vector<size_t> phases = Phases(family, data, bytes, family.cols && !everyColumn);
    if (byteRows && !worth.empty()) {
      // Host bytes around a font can outnumber its clear rows: the phases the probe found in the
      // marked stretch alone are looked at whatever the rest says.
      for (const size_t probed : worth[f]) {
        const size_t phase = (probed + glyphBytes - base % glyphBytes) % glyphBytes;
        if (std::find(phases.begin(), phases.end(), phase) == phases.end()) phases.push_back(phase);
      }
    }
    for (const size_t phase : phases) {
      // Rows were probed at two phases only: their neighbours within a few rows are worth it.
      const size_t reach = everyColumn ? 1 : family.cols ? 0 : 3;
      const size_t at = static_cast<size_t>((base + phase) % glyphBytes);
      if (!worth.empty() && std::none_of(worth[f].begin(), worth[f].end(), [&](size_t probed) {
            const size_t apart = at > probed ? at - probed : probed - at;
            return std::min(apart, glyphBytes - apart) <= reach;
          }))
        continue;
      if (byteRows && !summed) {
        byteSums.Take(data, bytes);
        summed = true;
      }
      const size_t before = out.size();
      LookAtPhase(family, data, bytes, base, phase, byteRows ? &byteSums : nullptr, slots, out);
      if (byteRows && family.height == 8) rows8Phases.push_back(phase);
      if (family.cols && family.width == 8 && kind == NarrowStretch &&
          std::any_of(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                      [](const Candidate& found) { return found.score >= 0.5; }) &&
          std::find(rows8Phases.begin(), rows8Phases.end(), phase) == rows8Phases.end()) {
        if (!summed) {
          byteSums.Take(data, bytes);
          summed = true;
        }
        LookAtPhase(rows8, data, bytes, base, phase, &byteSums, slots, out);
      }
    }
  }
}

// The families worth a close look at these bytes: those a run of their glyphs could make a font
// of. A marked stretch shorter than a family's least font still may hold one whose blank edge
// glyphs the quick pass left out, so the test is on the glyphs alone.
// `rowsOnly` leaves out all but glyphs one byte wide stored in rows.
Worth WorthALook(const uint8_t* data, size_t bytes, uint64_t base, int kind, bool& any,
                 bool* cut = nullptr, bool rowsOnly = false) {
  const std::vector<Family>& families = AllFamilies();
  Worth worth(families.size());
  any = false;
  Slots slots;
  slots.lcd = kind == ColumnStretch;
  ByteSums byteSums;
  bool summed = false;
  for (size_t f = 0; f < families.size(); ++f) {
    const Family& family = families[f];
    if (!OfKind(family, kind)) continue;
    const bool byteRows = !family.cols && family.width == 8;
    if (rowsOnly && !byteRows) continue;
    if (byteRows && !summed) {
      byteSums.Take(data, bytes);
      summed = true;
    }
    worth[f] = Probe(family, data, bytes, base, byteRows ? &byteSums : nullptr, slots,
                     byteRows ? cut : nullptr);
    any = any || !worth[f].empty();
  }
  return worth;
}

// Columns five or six pixels long change more from one to the next than rows do, too much for
// the quick pass's test of alike neighbours; but an LCD font of 5 x 7 glyphs keeps the cursor
// row (bit 7, or bit 0 where the letters stand on the bottom row) clear in every column, its blank
// columns between glyphs are zero bytes, and most of its inked columns stand next to another, not
// two bytes on (text of two bytes a letter does the other way).
bool ShortColumns(const uint8_t* block, bool fits, uint32_t length, uint32_t inked, uint64_t lanes,
                  uint32_t nearInked, uint32_t nearAlike, uint32_t farInked, uint32_t farAlike) {
  if (!(fits && inked >= 32 && (length - inked) * 10 >= length && nearInked * 2 >= inked &&
        std::min(lanes >> 56 & 0xFF, lanes & 0xFF) == 0 && nearAlike * 100 >= nearInked * 20 &&
        farAlike * 100 < farInked * 60))
    return false;
  // Strings between zero bytes pass all that; a font's columns are printable far less often.
  uint32_t printable = 0;
  for (uint32_t i = 0; i < length; ++i)
    printable += block[i] >= 0x20 && block[i] < 0x7F;
  return printable * 100 < inked * 85;
}

bool Overlapping(const Candidate& a, const Candidate& b) {
  return static_cast<uint64_t>(a.layout.offset) < b.End() &&
         static_cast<uint64_t>(b.layout.offset) < a.End();
}

// One hit for each stretch of bytes: the candidate that explains them best, where a layout of
// half the glyph bytes that does as well wins over the double-height reading.
std::vector<FontHit> Merge(std::vector<Candidate>& candidates) {
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.rank != b.rank ? a.rank > b.rank : a.layout.offset < b.layout.offset;
  });
  std::vector<Candidate> kept;
  for (const Candidate& candidate : candidates) {
    bool overlaps = false;
    for (Candidate& other : kept) {
      if (!Overlapping(candidate, other)) continue;
      overlaps = true;
      const size_t mine = candidate.layout.GlyphBytes(), theirs = other.layout.GlyphBytes();
      if (mine < theirs && theirs % mine == 0 && candidate.layout.width == other.layout.width &&
          candidate.layout.cols == other.layout.cols &&
          candidate.layout.offset == other.layout.offset && candidate.End() == other.End() &&
          candidate.score >= other.score - 0.05)
        other = candidate;
      break;
    }
    if (!overlaps) kept.push_back(candidate);
  }
  std::vector<FontHit> hits;
  for (const Candidate& candidate : kept)
    hits.push_back({candidate.layout, candidate.score});
  std::stable_sort(hits.begin(), hits.end(),
                   [](const FontHit& a, const FontHit& b) { return a.score > b.score; });
  return hits;
}

// A wide font's glyphs keep to the clear edges of their cell (the gap to the next line and the
// next glyph) nearly all; bytes around a font seldom do, as a glyph's rows seldom repeat.
struct WideProfile {
  bool lsb = false;
  bool top = false, bottom = false, left = false, right = false;
  int32_t clearTop = 0, clearBottom = 0;  // rows clear in nearly every glyph
  // Ink joined down from one glyph's last row to the next one's first, against ink joined down
  // within a glyph: near 0 where the cell's edges are a font's, near 1 a row or more off.
  double seamJoin = 0;
  double ink = 0;      // pixels a glyph, of the inked ones
  double variety = 0;  // the share of inked glyphs unlike every other
};

// How a glyph in the run of a wide font stands: 1 for one like the font's, 0 blank, below 0 one
// unlike it; an odd glyph inside a font is outweighed by its neighbours, bytes past its end not.
double WideGlyphFit(const WideProfile& profile, const uint8_t* p) {
  static const Family wide{16, 16, false, 96, 0};
  Decoded glyph;
  Decode(wide, p, profile.lsb, glyph);
  uint16_t columns = 0;
  int32_t ink = 0, joined = 0, alike = 0, inked = 0;
  for (size_t r = 0; r < 16; ++r) {
    const uint16_t bits = glyph.rows[r];
    columns |= bits;
    if (bits == 0) continue;
    ++inked;
    ink += std::popcount(bits);
    joined += std::popcount(static_cast<uint16_t>(bits & (bits << 1)));
    if (r == 0) continue;
    const uint16_t above = glyph.rows[r - 1];
    // Diagonal strokes join too, as kana and the slanted parts of Hangul have them.
    joined += std::popcount(static_cast<uint16_t>(bits & above)) +
              std::popcount(static_cast<uint16_t>(bits & (above << 1))) +
              std::popcount(static_cast<uint16_t>(bits & (above >> 1)));
    alike += above != 0 && std::popcount(static_cast<uint16_t>(bits ^ above)) <= 3;
  }
  if (columns == 0) return 0;
  if ((profile.top && glyph.rows[0] != 0) || (profile.bottom && glyph.rows[15] != 0) ||
      (profile.left && (columns & 0x8000) != 0) || (profile.right && (columns & 1) != 0))
    return -2;
  if (inked > 3 && 5 * joined < 3 * ink) return -2;
  // Without a clear edge to tell them, bytes of code pass all but the rows that repeat.
  const bool edged = profile.top || profile.bottom || profile.left || profile.right;
  return alike > 0 ? 1 : edged ? 0.25 : -1;
}

WideProfile ProfileOf(const uint8_t* data, size_t glyphs, bool lsb) {
  static const Family wide{16, 16, false, 96, 0};
  WideProfile profile;
  profile.lsb = lsb;
  size_t inked = 0, top = 0, bottom = 0, left = 0, right = 0;
  std::array<size_t, 17> firsts{}, lasts{};
  Decoded glyph;
  uint16_t lastRow = 0;
  int64_t across = 0, within = 0, ink = 0;
  std::unordered_set<std::string_view> seen;
  for (size_t k = 0; k < glyphs; ++k) {
    Decode(wide, data + 32 * k, lsb, glyph);
    for (const uint16_t row : glyph.rows)
      ink += std::popcount(row);
    if (k > 0) across += std::popcount(static_cast<uint16_t>(lastRow & glyph.rows[0]));
    lastRow = glyph.rows[15];
    for (size_t r = 1; r < 16; ++r)
      within += std::popcount(static_cast<uint16_t>(glyph.rows[r] & glyph.rows[r - 1]));
    uint16_t columns = 0;
    int32_t first = -1, last = -1;
    for (int32_t r = 0; r < 16; ++r) {
      columns |= glyph.rows[static_cast<size_t>(r)];
      if (glyph.rows[static_cast<size_t>(r)] == 0) continue;
      if (first < 0) first = r;
      last = r;
    }
    if (columns == 0) continue;
    ++inked;
    seen.insert(std::string_view(reinterpret_cast<const char*>(data + 32 * k), 32));
    top += glyph.rows[0] == 0;
    bottom += glyph.rows[15] == 0;
    left += (columns & 0x8000) == 0;
    right += (columns & 1) == 0;
    ++firsts[static_cast<size_t>(first)];
    ++lasts[static_cast<size_t>(15 - last)];
  }
  if (inked == 0) return profile;
  profile.ink = static_cast<double>(ink) / static_cast<double>(inked);
  profile.variety = static_cast<double>(seen.size()) / static_cast<double>(inked);
  if (within > 0 && glyphs > 1)
    profile.seamJoin = static_cast<double>(across) / static_cast<double>(glyphs - 1) /
                       (static_cast<double>(within) / static_cast<double>(15 * glyphs));
  auto nearlyAll = [&](size_t clear) { return clear * 100 >= inked * 97; };
  profile.top = nearlyAll(top);
  profile.bottom = nearlyAll(bottom);
  profile.left = nearlyAll(left);
  profile.right = nearlyAll(right);
  // Rows clear but in a glyph of a hundred: a font's cut glyphs are more.
  auto clearRows = [&](const std::array<size_t, 17>& margins) {
    int32_t rows = 0;
    size_t within = margins[0];
    while (rows < 15 && within * 100 <= inked)
      within += margins[static_cast<size_t>(++rows)];
    return rows;
  };
  profile.clearTop = clearRows(firsts);
  profile.clearBottom = clearRows(lasts);
  return profile;
}

// Where a font puts the rows its glyphs leave clear: an even share above and below, the odd one
// below, as the console fonts and Unifont's blocks mostly do. 0 for that split, up by one a row
// off.
int32_t RowSplitDistance(int32_t top, int32_t bottom) {
  const int32_t lean = bottom - top;
  return lean > 1 ? lean / 2 : lean < 0 ? (1 - lean) / 2 : 0;
}

// Follows the run of a wide font from the middle of a candidate both ways, glyph by glyph, past
// the pieces the quick pass cut it into and the bytes around it that its close look took in:
// the run ends where glyphs unlike its own outweigh those like them. Reads the file a piece at a
// time; false when a read fails.
bool GrowWide(const ByteSource& source, const Candidate& seed, Candidate& grown) {
  constexpr uint64_t glyphBytes = 32;
  const uint64_t first = static_cast<uint64_t>(seed.layout.offset);
  const uint64_t count = static_cast<uint64_t>(seed.layout.count);
  // The middle of the seed is the font's surely: its clear edges are the font's.
  const uint64_t coreCount = std::min<uint64_t>(count / 2, 4096);
  const uint64_t middle = first + (count / 2 - coreCount / 2) * glyphBytes;
  std::vector<uint8_t> bytes(static_cast<size_t>(coreCount * glyphBytes));
  if (!source.read(middle, bytes)) return false;
  const WideProfile profile =
      ProfileOf(bytes.data(), static_cast<size_t>(coreCount), seed.layout.lsb);
  // Glyphs like the font's count up, others down; the end is where the count was highest, a
  // blank glyph neither, so that blank glyphs past the last inked one are left out.
  auto walk = [&](bool forward, uint64_t at, const WideProfile& like, uint64_t& edge) {
    edge = at;
    double total = 0, best = 0;
    uint64_t blankRun = 0;
    size_t chunk = 4096;
    for (;;) {
      const uint64_t room = forward ? (source.size - at) / glyphBytes : at / glyphBytes;
      const uint64_t glyphs = std::min<uint64_t>(room, chunk / glyphBytes);
      if (glyphs == 0) return true;
      bytes.resize(static_cast<size_t>(glyphs * glyphBytes));
      const uint64_t from = forward ? at : at - glyphs * glyphBytes;
      if (!source.read(from, bytes)) return false;
      for (uint64_t i = 0; i < glyphs; ++i) {
        const uint64_t k = forward ? i : glyphs - 1 - i;
        const double fit = WideGlyphFit(like, bytes.data() + k * glyphBytes);
        at = forward ? at + glyphBytes : at - glyphBytes;
        blankRun = fit == 0 ? blankRun + 1 : 0;
        total += fit;
        if (total > best) {
          best = total;
          edge = at;
        }
        // A font's unused codes are a few rows of its code page at most.
        if (total < best - 8 || blankRun > 512) return true;
      }
      chunk = std::min<size_t>(chunk * 2, size_t{256} << 10);
    }
  };
  // A part of a font drawn otherwise (Hangul's doubled initials reach the left edge) stops the
  // walk; it goes on where the glyphs past the stop, nearly all inked, fit nearly all their own
  // clear edges, as the bytes after a font seldom do.
  auto follow = [&](bool forward, uint64_t& edge) {
    uint64_t at = middle + (forward ? coreCount * glyphBytes : 0);
    WideProfile like = profile;
    for (int parts = 0; parts < 64; ++parts) {
      if (!walk(forward, at, like, edge)) return false;
      constexpr uint64_t look = 128;
      if ((forward ? (source.size - edge) / glyphBytes : edge / glyphBytes) < look) return true;
      bytes.resize(static_cast<size_t>(look * glyphBytes));
      if (!source.read(forward ? edge : edge - look * glyphBytes, bytes)) return false;
      const WideProfile next = ProfileOf(bytes.data(), look, profile.lsb);
      // One font keeps at least one of its clear edges all through, draws glyphs of like ink
      // and seldom the same one twice, as tables do.
      if (!(next.top && profile.top) && !(next.bottom && profile.bottom) &&
          !(next.left && profile.left) && !(next.right && profile.right))
        return true;
      if (next.variety < 0.9 || next.ink < 0.6 * profile.ink || next.ink > 1.6 * profile.ink)
        return true;
      size_t inked = 0, fits = 0;
      for (size_t k = 0; k < look; ++k) {
        const double fit = WideGlyphFit(next, bytes.data() + k * glyphBytes);
        inked += fit != 0;
        fits += fit >= 1;
      }
      if (inked < 120 || fits * 10 < inked * 9) return true;
      at = edge;
      like = next;
    }
    return true;
  };
  uint64_t start = 0, end = 0;
  if (!follow(false, start) || !follow(true, end)) return false;
  grown = seed;
  grown.layout.offset = static_cast<int64_t>(start);
  grown.layout.count = static_cast<int64_t>((end - start) / glyphBytes);
  grown.rank = seed.rank - 0.03 * RowSplitDistance(profile.clearTop, profile.clearBottom) +
               0.02 * (profile.clearTop + profile.clearBottom) -
               0.5 * std::min(1.0, profile.seamJoin);
  return true;
}

// A code table of thousands of wide glyphs (symbols, syllables, ideographs) reads as a few
// runs at one phase, as its parts are drawn otherwise; runs that overlap, or that only blank
// codes part, are one font. Small fonts keep their own edges.
bool JoinWideRuns(const ByteSource& source, std::vector<Candidate>& candidates) {
  constexpr int64_t minGlyphs = 513, maxBlank = 512;
  auto joinable = [](const Candidate& c) {
    return c.layout.width == 16 && c.layout.height == 16 && !c.layout.cols && !c.jamoSets &&
           c.score >= 0.75 && c.layout.count >= minGlyphs;
  };
  std::vector<uint8_t> gap;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < candidates.size() && !joined; ++i) {
      for (size_t j = 0; j < candidates.size() && !joined; ++j) {
        Candidate& a = candidates[i];
        const Candidate& b = candidates[j];
        if (i == j || !joinable(a) || !joinable(b) || a.layout.lsb != b.layout.lsb ||
            a.layout.offset > b.layout.offset || (b.layout.offset - a.layout.offset) % 32 != 0)
          continue;
        const uint64_t from = a.End(), to = static_cast<uint64_t>(b.layout.offset);
        if (to > from) {
          if (to - from > maxBlank * 32) continue;
          gap.resize(static_cast<size_t>(to - from));
          if (!source.read(from, gap)) return false;
          if (std::any_of(gap.begin(), gap.end(), [](uint8_t byte) { return byte != 0; })) continue;
        }
        a.layout.count = static_cast<int64_t>((std::max(a.End(), b.End()) - a.layout.offset) / 32);
        a.score = std::max(a.score, b.score);
        a.rank = std::max(a.rank, b.rank);
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(j));
        joined = true;
      }
    }
  }
  return true;
}

// Wide fonts in one piece: each candidate of 16 x 16 glyphs followed to the ends of its font.
// A font of a preferred count that the growing would cut, or stretch by a few glyphs, keeps its
// edges: its landmarks placed it, and box drawing and blocks ink the edges its letters keep clear.
bool GrowWideFonts(const ByteSource& source, std::vector<Candidate>& candidates) {
  std::vector<size_t> order;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    if (c.layout.width == 16 && !c.layout.cols && !c.jamoSets && c.score >= 0.7) order.push_back(i);
  }
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return candidates[a].rank > candidates[b].rank; });
  std::vector<Candidate> grownAll;
  std::vector<bool> drop(candidates.size(), false);
  for (const size_t i : order) {
    const Candidate seed = candidates[i];
    const bool inside = std::any_of(grownAll.begin(), grownAll.end(), [&](const Candidate& g) {
      return g.layout.lsb == seed.layout.lsb && (g.layout.offset - seed.layout.offset) % 32 == 0 &&
             seed.layout.offset >= g.layout.offset && seed.End() <= g.End();
    });
    if (inside) {
      drop[i] = true;
      continue;
    }
    Candidate grown;
    if (!GrowWide(source, seed, grown)) return false;
    if (grown.layout.count < 96) continue;
    grownAll.push_back(grown);
    const int64_t count = seed.layout.count;
    const bool preferred = count == 96 || count == 128 || count == 256 || count == 512;
    if (preferred && grown.layout.offset >= seed.layout.offset - 8 * 32 &&
        grown.End() <= seed.End() + 8 * 32) {
      candidates[i].rank = grown.rank;
      continue;
    }
    candidates[i] = grown;
  }
  size_t kept = 0;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (!drop[i]) candidates[kept++] = candidates[i];
  candidates.resize(kept);
  return JoinWideRuns(source, candidates);
}

}  // namespace

Problem FindFonts(const ByteSource& source, std::vector<FontHit>& hits,
                  const FindProgress& progress) {
  hits.clear();
  std::vector<Candidate> candidates;
  const PairTable& pairs = Pairs();
  const BitTable& bits = Bits();
  std::vector<uint8_t> window;
  std::vector<uint8_t> piece;
  Problem failed;

  // A marked stretch [start, end) is read with its margins and looked at piece by piece.
  auto lookAtStretch = [&](uint64_t start, uint64_t end, int kind) -> bool {
    // Short stretches get short margins: most are not fonts, and a font's blank edge glyphs
    // are few beside a long stretch of its inked ones.
    Worth worth;
    if (end - start <= Piece) {
      piece.resize(static_cast<size_t>(end - start));
      if (!source.read(start, piece)) {
        failed.status = Status::ReadFailed;
        return false;
      }
      bool any = false, cut = false;
      worth = WorthALook(piece.data(), piece.size(), start, kind, any, &cut);
      if (cut) {
        // Dense glyphs of few rows are marked only in part: the probe looks around them.
        const uint64_t from = start > ProbeMargin ? start - ProbeMargin : 0;
        const uint64_t to = std::min(source.size, end + ProbeMargin);
        piece.resize(static_cast<size_t>(to - from));
        if (!source.read(from, piece)) {
          failed.status = Status::ReadFailed;
          return false;
        }
        bool more = false;
        const Worth around =
            WorthALook(piece.data(), piece.size(), from, kind, more, nullptr, true);
        for (size_t f = 0; f < worth.size(); ++f)
          worth[f].insert(worth[f].end(), around[f].begin(), around[f].end());
        any = any || more;
      }
      if (!any) return true;
    }
    const uint64_t margin = std::clamp<uint64_t>((end - start) / 2, Margin / 4, Margin);
    start = start > margin ? start - margin : 0;
    end = std::min(source.size, end + margin);
    const size_t found = candidates.size();
    for (uint64_t at = start; at < end;) {
      const size_t bytes = static_cast<size_t>(std::min<uint64_t>(Piece, end - at));
      piece.resize(bytes);
      if (!source.read(at, piece)) {
        failed.status = Status::ReadFailed;
        return false;
      }
      LookAt(piece.data(), bytes, at, kind, worth, candidates);
      if (at + bytes >= end) break;
      at += bytes - Overlap;
    }
    // A font one byte wide of 256 whose later glyphs the quick pass marked less than its first
    // may go on to 512, past the bytes looked at: they are looked at again, far enough.
    uint64_t further = end;
    for (size_t c = found; c < candidates.size(); ++c) {
      const RawLayout& layout = candidates[c].layout;
      if (!layout.cols && layout.width == 8 && layout.count == 256 &&
          candidates[c].score >= DefaultMinScore)
        further =
            std::max(further, static_cast<uint64_t>(layout.offset) + 512 * layout.GlyphBytes());
    }
    if (further > end && end < source.size && further - start <= Piece) {
      end = std::min(source.size, further + Margin / 4);
      piece.resize(static_cast<size_t>(end - start));
      if (!source.read(start, piece)) {
        failed.status = Status::ReadFailed;
        return false;
      }
      LookAt(piece.data(), piece.size(), start, kind, worth, candidates);
    }
    return true;
  };

  struct Run {
    uint64_t start = 0, end = 0;
    bool in = false;
    size_t gap = 0;
    uint64_t loose = 0;  // the end of blocks after it that would be marked but for text's test
  };
  std::array<Run, 3> runs;  // of narrow glyphs' rows and columns, of wide glyphs' rows, of columns
  // Whether a marked run ends at this block, and is long enough to look at.
  auto endsHere = [&runs](Run& run, bool marked, uint64_t blockAt, uint64_t length) {
    if (marked) {
      if (!run.in) {
        run.start = blockAt;
        run.loose = 0;
      }
      run.in = true;
      run.end = blockAt + length;
      run.gap = 0;
    } else if (run.in && ++run.gap > 16) {
      run.in = false;
      return run.end - run.start >= (&run == &runs[2] ? MinColumnRun : MinRun);
    }
    return false;
  };
  bool stopped = false;
  for (uint64_t at = 0; at < source.size && !stopped;) {
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(Window, source.size - at));
    const size_t ahead = static_cast<size_t>(std::min<uint64_t>(2, source.size - at - bytes));
    window.resize(bytes + ahead);
    if (!source.read(at, window)) {
      failed.status = Status::ReadFailed;
      break;
    }
    for (size_t b = 0; b < bytes; b += Block) {
      const size_t end = std::min(bytes, b + Block);
      uint32_t zeros = 0, near = 0, far = 0;
      const uint8_t* p = window.data();
      const size_t held = window.size();
      if (end + 2 <= held && end - b == Block) {
        QuickBlock(p + b, zeros, near, far);
      } else if (end + 2 <= held) {
        for (size_t i = b; i < end; ++i) {
          zeros += p[i] == 0;
          near += pairs.value[static_cast<size_t>(p[i]) << 8 | p[i + 1]];
          far += pairs.value[static_cast<size_t>(p[i]) << 8 | p[i + 2]];
        }
      } else {
        for (size_t i = b; i < end; ++i) {
          zeros += p[i] == 0;
          if (i + 1 < held) near += pairs.value[static_cast<size_t>(p[i]) << 8 | p[i + 1]];
          if (i + 2 < held) far += pairs.value[static_cast<size_t>(p[i]) << 8 | p[i + 2]];
        }
      }
      const uint32_t length = static_cast<uint32_t>(end - b);
      const uint32_t nearInked = near & 0xFF, nearAlike = near >> 8;
      const uint32_t farInked = far & 0xFF, farAlike = far >> 8;
      const bool nearRuns = nearInked >= 6 && nearAlike * 100 >= nearInked * 55;
      const bool farRuns = farInked >= 6 && farAlike * 100 >= farInked * 55;
      // The bits are counted only where the rest already says "glyph rows" or may say "columns".
      uint32_t sameBit = 0;
      uint64_t lanes = 0;
      const uint32_t inked = length - zeros;
      const bool zerosFit = zeros * 25 >= length && zeros * 100 <= length * 96;
      // Dense wide glyphs (CJK ideographs) leave few bytes clear and change more from row to row
      // than other fonts do, but still far less than code or noise: they carry on a wide stretch
      // from the block before.
      const bool denseWide = runs[1].in && runs[1].gap == 0 && zeros > 0 &&
                             zeros * 100 <= length * 96 && farInked >= 6 &&
                             farAlike * 4 >= farInked;
      if ((zerosFit && (nearRuns || farRuns || (inked >= 32 && nearInked * 2 >= inked))) ||
          denseWide) {
        for (size_t i = b; i < end; ++i)
          lanes += bits.value[p[i]];
        for (size_t k = 0; k < 8; ++k)
          sameBit = std::max(sameBit, static_cast<uint32_t>(lanes >> (8 * k) & 0xFF));
      }
      const bool fits = zerosFit && sameBit * 100 <= inked * 85;
      const bool narrow = fits && nearRuns;
      // Glyphs set a byte's left and right pixels alike; tables of small numbers, which run on
      // as much, keep to the low bits.
      uint32_t low = 0, high = 0;
      for (size_t k = 0; k < 4; ++k) {
        low += static_cast<uint32_t>(lanes >> (8 * k) & 0xFF);
        high += static_cast<uint32_t>(lanes >> (8 * k + 32) & 0xFF);
      }
      const bool wide = (fits && farRuns) || (denseWide && sameBit * 100 <= inked * 85 &&
                                              high * 2 >= low && low * 2 >= high);
      const uint64_t blockAt = at + b;
      // Wide glyphs that keep to one stroke a half (vowels' long bars, the left strokes of jamo)
      // set one bit in nearly every inked byte, as text does: a wide font's last part may be
      // such glyphs, so a stretch takes them in where they follow it closely.
      if (runs[1].in && !wide && zerosFit && farRuns) runs[1].loose = blockAt + length;
      if (endsHere(runs[0], narrow, blockAt, length) &&
          !lookAtStretch(runs[0].start, runs[0].end, NarrowStretch))
        break;
      if (endsHere(runs[1], wide, blockAt, length) &&
          !lookAtStretch(runs[1].start, std::max(runs[1].end, runs[1].loose), WideStretch))
        break;
      if (endsHere(runs[2],
                   !narrow && ShortColumns(p + b, fits, length, inked, lanes, nearInked, nearAlike,
                                           farInked, farAlike),
                   blockAt, length) &&
          !lookAtStretch(runs[2].start, runs[2].end, ColumnStretch))
        break;
    }
    if (failed) break;
    at += bytes;
    if (progress && !progress(at)) stopped = true;
  }
  for (size_t kind = 0; kind < runs.size(); ++kind) {
    const Run& run = runs[kind];
    if (!failed && !stopped && run.in &&
        run.end - run.start >= (kind == 2 ? MinColumnRun : MinRun) &&
        !lookAtStretch(run.start, std::max(run.end, run.loose), static_cast<int>(kind)))
      break;
  }
  if (!failed && !stopped && !GrowWideFonts(source, candidates)) failed.status = Status::ReadFailed;
  hits = Merge(candidates);
  return failed;
}

}  // namespace tesvirk
