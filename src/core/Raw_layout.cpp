/*
 * Translates glyph bitmaps between the ways a raw file may store them and the font's own form:
 * packed rows, leftmost pixel in bit 7, padding bits clear. A layout can come from text through
 * ParseLayout; FitLayout then checks it against a byte count and fills in an open glyph count, and
 * the decoders and encoders rely on that check without repeating it. ReadRawLayout copies plain
 * glyphs itself and sends other layouts to DecodeGlyphs, which picks a bulk route. WriteRawLayout
 * lays glyphs over a copy of an existing file or over a new zeroed one. Callers' results are set
 * on success alone.
 */
#include "Raw_layout.h"

#include "Bit_reverse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tesvirk {
namespace {

Problem Fail(Status status, Detail about = Detail::None, std::string detail = {}) {
  Problem problem;
  problem.status = status;
  problem.about = about;
  problem.detail = std::move(detail);
  return problem;
}

// Joins the numbers of one detail with '|'. The first is signed because a layout's field may be
// negative, the second unsigned because it is a size in bytes or a count worked out from one.
std::string Pair(int64_t a, uint64_t b) {
  return std::to_string(a) + "|" + std::to_string(b);
}

// Built at compile time: entry i is i with its bits in the opposite order, so 0x06 gives 0x60. It
// is its own inverse, which lets the decoder and the encoders share it.
constexpr std::array<uint8_t, 256> Reversed = [] {
  std::array<uint8_t, 256> table{};
  for (int32_t i = 0; i < 256; ++i) {
    int32_t r = 0;
    for (int32_t bit = 0; bit < 8; ++bit) {
      if (i & (1 << bit)) r |= 0x80 >> bit;
    }
    table[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
  }
  return table;
}();

// An 8 x 8 bit matrix, byte i (most significant first) its row i, bit 7 - j its column j,
// turned about its diagonal.
inline uint64_t Transpose8(uint64_t x) {
  // Each step swaps pairs of bits across the diagonal: t holds where the two differ, and XOR with
  // t in both places exchanges them. Single bits go first, then 2 x 2 blocks, then 4 x 4. In the
  // first step row 0, column 1 (bit 62) changes places with row 1, column 0 (bit 55), 7 bits
  // apart. Turning twice gives the start back, so decoding and encoding use the same call.
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAu;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCu;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0u;
  return x ^ t ^ (t << 28);
}

// The bits of row byte `k` that hold pixels of a row `width` wide, bit 7 first.
inline uint8_t RowMask(int32_t width, int32_t k) {
  // Byte `k` must start inside the row, or the shift count would not be positive. Width 12 and k =
  // 1 leave 4 pixels: 0xFF00 >> 4 is 0x0FF0, whose low byte is 0xF0. A full byte gives 0xFF.
  const int32_t inside = std::min(8, width - 8 * k);
  return static_cast<uint8_t>(0xFF00 >> inside);
}

// Where byte `page` of column `x` lies in a glyph stored by columns.
inline size_t ColumnByte(const RawLayout& layout, int32_t x, int32_t page) {
  // With pages a whole band of 8 rows runs across the cell before the next band; without, a column
  // runs to its foot before the next column. In a 16x16 cell, column 3 of page 1 is byte 1 * 16 +
  // 3 = 19 with pages and 3 * 2 + 1 = 7 without.
  return layout.pages ? static_cast<size_t>(page) * static_cast<size_t>(layout.width) +
                            static_cast<size_t>(x)
                      : static_cast<size_t>(x) * static_cast<size_t>((layout.height + 7) / 8) +
                            static_cast<size_t>(page);
}

// Row bytes from stored ones that differ only by bit order and ink: the whole run at once,
// 16 or 8 bytes a step.
void FlipRun(const uint8_t* in, uint8_t* out, size_t bytes, bool lsb, bool inverse) {
  if (lsb) {
    ReverseByteBits(in, out, bytes, inverse ? 0xFF : 0, false);
    return;
  }
  const uint64_t flip = inverse ? ~uint64_t{0} : 0;
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    // The copies through memcpy allow stored bytes at any address. Byte order does not matter, as
    // every byte of the word gets the same XOR.
    uint64_t word;
    std::memcpy(&word, in + i, 8);
    word ^= flip;
    std::memcpy(out + i, &word, 8);
  }
  for (; i < bytes; ++i)
    out[i] = static_cast<uint8_t>(in[i] ^ static_cast<uint8_t>(flip));
}

// Clears the padding bits of `rowCount` rows of the value's layout held one after another.
void ClearPadding(uint8_t* rows, int32_t width, size_t rowCount) {
  // Rows of whole bytes have no padding. Otherwise the last byte of each row is masked, which
  // needs rows with no gaps between glyphs; then a whole font can be cleared in one call.
  if (width % 8 == 0) return;
  const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
  const uint8_t mask = RowMask(width, static_cast<int32_t>(rowBytes) - 1);
  uint8_t* last = rows + rowBytes - 1;
  for (size_t row = 0; row < rowCount; ++row, last += rowBytes)
    *last &= mask;
}

// Each bit of a column byte moved to the top bit of the byte of its row: byte j of the result
// is row j, little end first, for column bytes with row j in bit j (Low) or 7 - j (High).
constexpr std::array<uint64_t, 256> Spread(bool high) {
  // For example, Low with v = 0x05 has rows 0 and 2 set and gives 0x800080: the top bit of byte 0
  // and of byte 2. The top bit is used so that a shift right by the column number puts the pixel
  // in its place.
  std::array<uint64_t, 256> table{};
  for (int32_t v = 0; v < 256; ++v) {
    uint64_t spread = 0;
    for (int32_t j = 0; j < 8; ++j) {
      if (v & (1 << (high ? 7 - j : j))) spread |= uint64_t{0x80} << (8 * j);
    }
    table[static_cast<size_t>(v)] = spread;
  }
  return table;
}
constexpr std::array<uint64_t, 256> SpreadLow = Spread(false);
constexpr std::array<uint64_t, 256> SpreadHigh = Spread(true);

// A glyph stored by columns, read as 8 x 8 blocks whose byte places are worked out once for a
// whole font.
class ColumnReader {
 public:
  explicit ColumnReader(const RawLayout& layout)
      : spread_(layout.msb ? SpreadHigh.data() : SpreadLow.data()),
        rowBytes_((layout.width + 7) / 8),
        flip_(layout.inverse ? ~uint64_t{0} : 0) {
    const int32_t pagesDown = (layout.height + 7) / 8;
    for (int32_t page = 0; page < pagesDown; ++page) {
      for (int32_t k = 0; k < rowBytes_; ++k) {
        Block block;
        // Columns past the width read the block's first one: their bits land in padding,
        // which the mask clears.
        for (int32_t i = 0; i < 8; ++i) {
          const int32_t x = 8 * k + i < layout.width ? 8 * k + i : 8 * k;
          block.from[i] = static_cast<uint32_t>(ColumnByte(layout, x, page));
        }
        block.to = static_cast<uint32_t>(8 * page * rowBytes_ + k);
        // The last block down may be short, such as 4 rows on page 1 of a cell 12 high. Writing
        // all 8 would run past the end of the glyph's rows.
        block.rows = std::min(8, layout.height - 8 * page);
        block.mask = RowMask(layout.width, k);
        blocks_.push_back(block);
      }
    }
  }

  void Read(const uint8_t* stored, uint8_t* rows) const {
    for (const Block& block : blocks_) {
      // Byte j of `acc` collects row j. Each lookup sets top bits only, and a shift of at most 7
      // keeps them within their own byte, so the eight columns never mix. The ink is turned over
      // before the mask, or an inverse layout would leave the padding set.
      uint64_t acc = 0;
      for (int32_t i = 0; i < 8; ++i)
        acc |= spread_[stored[block.from[i]]] >> i;
      acc ^= flip_;
      uint8_t* out = rows + block.to;
      // With one byte a row the eight rows lie side by side, and on a little-endian machine `acc`
      // already has them in memory order, so one store does. The multiplication repeats the mask
      // in every byte.
      if (rowBytes_ == 1 && block.rows == 8 && std::endian::native == std::endian::little) {
        acc &= block.mask * uint64_t{0x0101010101010101};
        std::memcpy(out, &acc, 8);
        continue;
      }
      for (int32_t j = 0; j < block.rows; ++j, out += rowBytes_) {
        *out = static_cast<uint8_t>(acc >> (8 * j)) & block.mask;
      }
    }
  }

 private:
  // One 8 x 8 part of the cell: `from` holds the places of its eight column bytes within a stored
  // glyph, `to` the place of its top row byte within the decoded one. `rows` and `mask` cut it to
  // the cell's height and width.
  struct Block {
    uint32_t from[8];
    uint32_t to;
    int32_t rows;
    uint8_t mask;
  };
  // Points into one of the two constant tables, so there is nothing to free and a copied reader
  // stays valid.
  const uint64_t* spread_;
  int32_t rowBytes_;
  uint64_t flip_;
  std::vector<Block> blocks_;
};

#ifdef __SSE2__
// Reverses the order of the bytes in each half of `x`.
inline __m128i ReverseHalves(__m128i x) {
  // The shuffles turn round the four 16-bit words of each half, and the shifts then swap the two
  // bytes inside each word: bytes 0 to 7 become 7 to 0.
  x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x1B), 0x1B);
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// The design's cells stored by columns: the column bytes of each page gathered into one
// register, columns 7 to 0 in each half, so that one movemask takes out a row's bits in the
// value's order. False for other cells.
bool ReadColumns16(const RawLayout& layout, const uint8_t* first, size_t stride, size_t count,
                   uint8_t* out) {
  // These sizes are what makes the fixed steps right: a stored glyph is 16 or 32 bytes, so the
  // 16-byte loads stay inside it, and the rows are whole bytes, so no padding needs clearing.
  if (layout.height != 16 || (layout.width != 8 && layout.width != 16)) return false;
  const bool wide = layout.width == 16;
  const uint16_t flip = layout.inverse ? 0xFFFF : 0;
  const __m128i low = _mm_set1_epi16(0x00FF);
  for (size_t n = 0; n < count; ++n, first += stride) {
    // Wide: one register a page, columns 0 to 15. Narrow: page 0 then page 1 in one.
    __m128i pages[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    if (wide) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16));
      if (layout.pages) {
        pages[0] = a;
        pages[1] = b;
      } else {
        // Stored column by column, each 16-bit word is one column, page 0 in its low byte and page
        // 1 in its high byte. Masking or shifting leaves values up to 255, which the saturating
        // pack passes unchanged.
        pages[0] = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        pages[1] = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
      }
      pages[1] = ReverseHalves(pages[1]);
    } else {
      // A narrow glyph ends up as page 0 in the low half and page 1 in the high half. Stored by
      // pages it already lies that way; otherwise its column pairs are parted first.
      pages[0] = layout.pages ? a
                              : _mm_unpacklo_epi64(
                                    _mm_packus_epi16(_mm_and_si128(a, low), _mm_setzero_si128()),
                                    _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_setzero_si128()));
    }
    pages[0] = ReverseHalves(pages[0]);
    uint8_t* glyph = out + n * (wide ? 32 : 16);
    for (int32_t j = 0; j < 8; ++j) {
      // Movemask takes bit 7 of each byte, so row j is shifted up to it: by j when row 0 is the
      // top bit, by 7 - j when it is the lowest. The shift works on 16-bit words, but what spills
      // from a low byte reaches bit 6 of the high one at most and is not read.
      const __m128i shift = _mm_cvtsi32_si128(layout.msb ? j : 7 - j);
      const uint16_t top =
          static_cast<uint16_t>(_mm_movemask_epi8(_mm_sll_epi16(pages[0], shift)) ^ flip);
      if (wide) {
        const uint16_t bottom =
            static_cast<uint16_t>(_mm_movemask_epi8(_mm_sll_epi16(pages[1], shift)) ^ flip);
        // After the reversal byte 0 of the register is column 7 and byte 7 is column 0, so the low
        // 8 bits of the mask are columns 0 to 7 with column 0 in bit 7. The high 8 bits are
        // columns 8 to 15.
        glyph[2 * j] = static_cast<uint8_t>(top);
        glyph[2 * j + 1] = static_cast<uint8_t>(top >> 8);
        glyph[16 + 2 * j] = static_cast<uint8_t>(bottom);
        glyph[16 + 2 * j + 1] = static_cast<uint8_t>(bottom >> 8);
      } else {
        // In a narrow cell the two halves are pages, not columns: the high 8 bits belong to the
        // row 8 further down.
        glyph[j] = static_cast<uint8_t>(top);
        glyph[8 + j] = static_cast<uint8_t>(top >> 8);
      }
    }
  }
  return true;
}
#endif

// Decodes one column glyph without the tables a ColumnReader would have to build. Eight column
// bytes are stacked as the rows of a bit matrix, and turning it makes them rows of pixels. Columns
// past the width stay zero in the matrix and are masked out after the flip.
void DecodeColumns(const RawLayout& layout, const uint8_t* stored, uint8_t* rows) {
  const int32_t rowBytes = (layout.width + 7) / 8;
  const int32_t pagesDown = (layout.height + 7) / 8;
  for (int32_t page = 0; page < pagesDown; ++page) {
    const int32_t rowsHere = std::min(8, layout.height - 8 * page);
    for (int32_t k = 0; k < rowBytes; ++k) {
      const int32_t columnsHere = std::min(8, layout.width - 8 * k);
      uint64_t block = 0;
      for (int32_t i = 0; i < columnsHere; ++i) {
        uint8_t byte = stored[ColumnByte(layout, 8 * k + i, page)];
        if (!layout.msb) byte = Reversed[byte];
        block |= uint64_t{byte} << (56 - 8 * i);
      }
      block = Transpose8(block);
      const uint8_t mask = RowMask(layout.width, k);
      const uint8_t flip = layout.inverse ? 0xFF : 0;
      uint8_t* out = rows + static_cast<size_t>(8 * page) * rowBytes + k;
      for (int32_t j = 0; j < rowsHere; ++j, out += rowBytes) {
        *out = static_cast<uint8_t>(((block >> (56 - 8 * j)) ^ flip) & mask);
      }
    }
  }
}

// The reverse of DecodeColumns: rows are stacked, turned over if inverse, transposed, and come out
// as column bytes. The result is merged into `stored`, which must therefore hold valid bytes
// beforehand.
void EncodeColumns(const RawLayout& layout, const uint8_t* rows, uint8_t* stored) {
  const int32_t rowBytes = (layout.width + 7) / 8;
  const int32_t pagesDown = (layout.height + 7) / 8;
  for (int32_t page = 0; page < pagesDown; ++page) {
    const int32_t rowsHere = std::min(8, layout.height - 8 * page);
    // The bits of a column byte that hold rows of the cell.
    uint8_t keep = static_cast<uint8_t>(0xFF00 >> rowsHere);
    if (!layout.msb) keep = Reversed[keep];
    for (int32_t k = 0; k < rowBytes; ++k) {
      const int32_t columnsHere = std::min(8, layout.width - 8 * k);
      const uint8_t flip = layout.inverse ? 0xFF : 0;
      uint64_t block = 0;
      const uint8_t* in = rows + static_cast<size_t>(8 * page) * rowBytes + k;
      for (int32_t j = 0; j < rowsHere; ++j, in += rowBytes) {
        block |= uint64_t{static_cast<uint8_t>(*in ^ flip)} << (56 - 8 * j);
      }
      block = Transpose8(block);
      // It stops at the last real column: a column past the width has no byte of its own, and its
      // computed place would hit another column's byte or lie past the glyph.
      for (int32_t i = 0; i < columnsHere; ++i) {
        uint8_t byte = static_cast<uint8_t>(block >> (56 - 8 * i));
        if (!layout.msb) byte = Reversed[byte];
        uint8_t& out = stored[ColumnByte(layout, 8 * k + i, page)];
        out = static_cast<uint8_t>((out & ~keep) | (byte & keep));
      }
    }
  }
}

// TooLarge is kept apart from Malformed so that ParseLayout can name the largest number allowed.
enum class Number { Ok, Malformed, TooLarge };

// A number in decimal or 0x hex, no sign, no spaces, up to int64's largest.
Number ParseNumber(std::string_view text, int64_t& value) {
  int32_t base = 10;
  // "0x" with nothing after it is not taken as hex; it falls to decimal, where the 'x' makes it
  // malformed.
  if (text.size() > 2 && text[0] == '0' && text[1] == 'x') {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return Number::Malformed;
  uint64_t result = 0;
  bool tooLarge = false;
  for (const char c : text) {
    int32_t digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return Number::Malformed;
    }
    // Tests before multiplying, so `result` never passes int64's largest, 9223372036854775807.
    // From 922337203685477580 a 7 still fits, as (max - 7) / 10 is that same number, but an 8 does
    // not. The scan goes on after that, so a bad character further along is still reported as
    // Malformed.
    if (result > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - digit) / base) {
      tooLarge = true;
      continue;
    }
    result = result * base + digit;
  }
  if (tooLarge) return Number::TooLarge;
  value = static_cast<int64_t>(result);
  return Number::Ok;
}

// A side of the cell: plain decimal digits.
bool ParseSide(std::string_view text, int32_t& side) {
  // Four digits at most keep the sum far from overflow. Zero passes here and is refused by
  // CheckCell.
  if (text.empty() || text.size() > 4) return false;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  side = value;
  return true;
}

// The caller gives the status, as the same bounds are checked for a text (BadLayout) and for a
// file (LayoutDoesNotFit).
Problem CheckCell(const RawLayout& layout, Status status) {
  if (layout.width < 1 || layout.width > MaxCellSide) {
    return Fail(status, Detail::LayoutWidth, std::to_string(layout.width));
  }
  if (layout.height < 1 || layout.height > MaxCellSide) {
    return Fail(status, Detail::LayoutHeight, std::to_string(layout.height));
  }
  return {};
}

}  // namespace

// Reads the cell first, such as "8x16", then items in any order, parted by commas. The text is
// judged by itself; whether it suits a file is left to FitLayout. `layout` is untouched unless
// everything is accepted.
Problem ParseLayout(std::string_view text, RawLayout& layout) {
  RawLayout result;
  const size_t firstComma = text.find(',');
  const std::string_view cell = text.substr(0, firstComma);
  const size_t cross = cell.find('x');
  if (cross == std::string_view::npos || !ParseSide(cell.substr(0, cross), result.width) ||
      !ParseSide(cell.substr(cross + 1), result.height)) {
    return Fail(Status::BadLayout, Detail::LayoutItem, std::string(cell));
  }
  if (Problem bad = CheckCell(result, Status::BadLayout)) return bad;

  bool seenOffset = false, seenStride = false, seenCount = false;
  std::string_view rest =
      firstComma == std::string_view::npos ? std::string_view() : text.substr(firstComma + 1);
  bool more = firstComma != std::string_view::npos;
  while (more) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    // `more` follows the commas, not the text left over, so a comma at the end yields one last
    // empty item, which is refused as unknown.
    more = comma != std::string_view::npos;
    rest = more ? rest.substr(comma + 1) : std::string_view();
    const std::string itemText(item);
    const size_t equals = item.find('=');
    if (equals != std::string_view::npos) {
      const std::string_view name = item.substr(0, equals);
      bool* seen = name == "offset"   ? &seenOffset
                   : name == "stride" ? &seenStride
                   : name == "count"  ? &seenCount
                                      : nullptr;
      if (seen == nullptr) return Fail(Status::BadLayout, Detail::LayoutItem, itemText);
      const std::string_view number = item.substr(equals + 1);
      int64_t value = 0;
      const Number read = ParseNumber(number, value);
      if (read == Number::Malformed) return Fail(Status::BadLayout, Detail::LayoutItem, itemText);
      if (read == Number::TooLarge) {
        return Fail(Status::BadLayout, Detail::LayoutNumberPast,
                    std::string(name) + "|" + std::string(number) + "|" +
                        std::to_string(std::numeric_limits<int64_t>::max()));
      }
      // A separate mark is needed because the value cannot tell: "offset=0,offset=0" would look
      // like an offset never given.
      if (*seen) return Fail(Status::BadLayout, Detail::LayoutTwice, std::string(name));
      *seen = true;
      // In these two fields 0 means that nothing was given, so it cannot be asked for in the text.
      // An offset of 0 is an ordinary place.
      if (name != "offset" && value == 0)
        return Fail(Status::BadLayout, Detail::LayoutZero, std::string(name));
      (name == "offset" ? result.offset : name == "stride" ? result.stride : result.count) = value;
      continue;
    }
    bool* flag = item == "lsb"       ? &result.lsb
                 : item == "cols"    ? &result.cols
                 : item == "pages"   ? &result.pages
                 : item == "msb"     ? &result.msb
                 : item == "inverse" ? &result.inverse
                                     : nullptr;
    if (flag == nullptr) return Fail(Status::BadLayout, Detail::LayoutItem, itemText);
    // A flag serves as its own mark, since it is set here and nowhere else in the loop.
    if (*flag) return Fail(Status::BadLayout, Detail::LayoutTwice, itemText);
    *flag = true;
  }
  // Combinations are checked after the last item because the order is free: "msb,cols" is as good
  // as "cols,msb".
  if (result.lsb && result.cols) return Fail(Status::BadLayout, Detail::LayoutLsbCols);
  if ((result.msb || result.pages) && !result.cols)
    return Fail(Status::BadLayout, Detail::LayoutNeedsCols);
  layout = result;
  return {};
}

// Writes the items under the names ParseLayout reads. An 8x16 layout at 256 with lsb and no count
// becomes "8x16,offset=256,lsb".
std::string LayoutText(const RawLayout& layout) {
  std::string text = std::to_string(layout.width) + "x" + std::to_string(layout.height) +
                     ",offset=" + std::to_string(layout.offset);
  // A count not yet fitted to a file is left to the file.
  if (layout.count != 0) text += ",count=" + std::to_string(layout.count);
  // A stride equal to the glyph's size says no more than leaving it out, so it is not written.
  if (layout.stride != 0 && layout.stride != static_cast<int64_t>(layout.GlyphBytes())) {
    text += ",stride=" + std::to_string(layout.stride);
  }
  if (layout.lsb) text += ",lsb";
  if (layout.cols) text += ",cols";
  if (layout.pages) text += ",pages";
  if (layout.msb) text += ",msb";
  if (layout.inverse) text += ",inverse";
  return text;
}

// Proves that every glyph of the layout lies inside `fileBytes` bytes. An open count, 0, becomes
// as many glyphs as fit, at least one; no other field changes. Nothing is written when it fails.
Problem FitLayout(RawLayout& layout, uint64_t fileBytes) {
  const Status status = Status::LayoutDoesNotFit;
  if (Problem bad = CheckCell(layout, status)) return bad;
  if (layout.lsb && layout.cols) return Fail(status, Detail::LayoutLsbCols);
  if ((layout.msb || layout.pages) && !layout.cols) return Fail(status, Detail::LayoutNeedsCols);
  const uint64_t glyph = layout.GlyphBytes();
  // Glyphs closer together than their own size would overlap.
  if (layout.stride < 0 || (layout.stride != 0 && static_cast<uint64_t>(layout.stride) < glyph)) {
    return Fail(status, Detail::LayoutStride, Pair(layout.stride, glyph));
  }
  if (layout.count < 0) return Fail(status, Detail::LayoutCount, Pair(layout.count, 0));
  if (fileBytes == 0) return Fail(status, Detail::LayoutEmptyFile);
  // This has to come before the subtraction below, which would wrap round for an offset past the
  // end.
  if (layout.offset < 0 || static_cast<uint64_t>(layout.offset) >= fileBytes) {
    return Fail(status, Detail::LayoutOffset, Pair(layout.offset, fileBytes));
  }
  const uint64_t room = fileBytes - static_cast<uint64_t>(layout.offset);
  if (room < glyph) {
    return Fail(status, Detail::LayoutRoom,
                Pair(layout.offset, room) + "|" + std::to_string(glyph));
  }
  const uint64_t stride = static_cast<uint64_t>(layout.Stride());
  // The last glyph needs no gap after it. With 100 bytes of room, 16 glyph bytes and stride 20
  // this gives 84 / 20 + 1 = 5, the fifth glyph filling bytes 80 to 95. The check on `room` above
  // keeps the subtraction from wrapping.
  const uint64_t fits = (room - glyph) / stride + 1;
  if (layout.count == 0) {
    layout.count = static_cast<int64_t>(fits);
  } else if (static_cast<uint64_t>(layout.count) > fits) {
    return Fail(status, Detail::LayoutCount, Pair(layout.count, fits));
  }
  return {};
}

void DecodeGlyph(const RawLayout& layout, const uint8_t* stored, uint8_t* rows) {
  if (layout.cols) {
    DecodeColumns(layout, stored, rows);
    return;
  }
  const size_t bytes = layout.GlyphBytes();
  // Stored padding may hold anything, and an inverse layout turns clear padding into set bits, so
  // it is cleared after the flip and not before.
  FlipRun(stored, rows, bytes, layout.lsb, layout.inverse);
  ClearPadding(rows, layout.width, static_cast<size_t>(layout.height));
}

// Writes pixel bits only: each stored byte is read, its pixels replaced and its padding put back.
// `stored` must hold the bytes to be kept, either the file's or zeros.
void EncodeGlyph(const RawLayout& layout, const uint8_t* rows, uint8_t* stored) {
  if (layout.cols) {
    EncodeColumns(layout, rows, stored);
    return;
  }
  const int32_t rowBytes = (layout.width + 7) / 8;
  const uint8_t flip = layout.inverse ? 0xFF : 0;
  for (int32_t y = 0; y < layout.height; ++y) {
    for (int32_t k = 0; k < rowBytes; ++k) {
      const size_t at = static_cast<size_t>(y) * rowBytes + k;
      uint8_t keep = RowMask(layout.width, k);
      uint8_t byte = static_cast<uint8_t>(rows[at] ^ flip);
      if (layout.lsb) {
        // The mask has to turn with the byte. For width 12 the second byte keeps 0xF0, which
        // becomes 0x0F when the leftmost pixel is the lowest bit.
        keep = Reversed[keep];
        byte = Reversed[byte];
      }
      stored[at] = static_cast<uint8_t>((stored[at] & ~keep) | (byte & keep));
    }
  }
}

// Decodes `count` glyphs into rows packed without gaps. `layout` must be fitted already: `first`
// has to reach to the end of the last glyph, and `rows` must have room for `count` decoded glyphs.
void DecodeGlyphs(const RawLayout& layout, const uint8_t* first, size_t count, uint8_t* rows) {
  const size_t glyph = layout.GlyphBytes();
  const size_t value = static_cast<size_t>(layout.height) * ((layout.width + 7) / 8);
  const size_t stride = static_cast<size_t>(layout.Stride());
  if (layout.IsPlain()) {
    std::memcpy(rows, first, count * glyph);
    ClearPadding(rows, layout.width, count * layout.height);
  } else if (layout.cols) {
#ifdef __SSE2__
    // The common cells are tried first; false means nothing was written and the general reader
    // takes over.
    const bool done = ReadColumns16(layout, first, stride, count, rows);
#else
    const bool done = false;
#endif
    if (!done) {
      // Made once outside the loop, as working out its blocks costs far more than reading one
      // glyph.
      const ColumnReader reader(layout);
      for (size_t n = 0; n < count; ++n)
        reader.Read(first + n * stride, rows + n * value);
    }
  } else if (stride == glyph) {
    // With no gaps the glyphs form one run. In row layouts a stored glyph is as long as a decoded
    // one, so `glyph` also serves as the step through `rows`.
    FlipRun(first, rows, count * glyph, layout.lsb, layout.inverse);
    ClearPadding(rows, layout.width, count * layout.height);
  } else {
    if (!layout.lsb && !layout.inverse) {
      for (size_t n = 0; n < count; ++n)
        std::memcpy(rows + n * glyph, first + n * stride, glyph);
    } else {
      for (size_t n = 0; n < count; ++n)
        FlipRun(first + n * stride, rows + n * glyph, glyph, layout.lsb, layout.inverse);
    }
    ClearPadding(rows, layout.width, count * layout.height);
  }
}

Problem ReadRawLayout(std::span<const uint8_t> file, const RawLayout& layout, Font& font) {
  RawLayout fitted = layout;
  if (Problem bad = FitLayout(fitted, file.size())) return bad;
  const size_t glyph = fitted.GlyphBytes();
  const size_t value = static_cast<size_t>(fitted.height) * ((fitted.width + 7) / 8);
  const size_t count = static_cast<size_t>(fitted.count);
  const uint8_t* first = file.data() + fitted.offset;

  Font result;
  result.cellWidth = fitted.width;
  result.cellHeight = fitted.height;
  try {
    if (fitted.IsPlain()) {
      // Assigning straight from the file spares filling the memory with zeros first, as the resize
      // below does.
      result.bits.assign(first, first + count * glyph);
      ClearPadding(result.bits.data(), fitted.width, count * fitted.height);
    } else {
      result.bits.resize(count * value);
      DecodeGlyphs(fitted, first, count, result.bits.data());
    }
  } catch (const std::bad_alloc&) {
    return Fail(Status::OutOfMemory);
  }
  font = std::move(result);
  return {};
}

// Encodes the font into a whole file held in memory. With an `original` the result is its copy,
// and gaps, padding and glyphs past the font's last stay as they were. With none, a file just long
// enough for the layout is made.
Problem WriteRawLayout(const Font& font, const RawLayout& layout, std::span<const uint8_t> original,
                       std::vector<uint8_t>& out) {
  RawLayout fitted = layout;
  if (font.cellWidth != layout.width || font.cellHeight != layout.height) {
    return Fail(Status::LayoutDoesNotFit, Detail::LayoutCell,
                std::to_string(layout.width) + "x" + std::to_string(layout.height) + "|" +
                    std::to_string(font.cellWidth) + "x" + std::to_string(font.cellHeight));
  }
  const int64_t glyphs = font.Count();
  if (glyphs == 0) return Fail(Status::EmptyFont);
  const size_t glyph = fitted.GlyphBytes();
  std::vector<uint8_t> result;
  if (!original.empty()) {
    if (Problem bad = FitLayout(fitted, original.size())) return bad;
    if (glyphs > fitted.count) {
      return Fail(Status::TooManyGlyphs, Detail::LayoutHolds,
                  std::to_string(fitted.count) + "|" + std::to_string(glyphs));
    }
    try {
      result.assign(original.begin(), original.end());
    } catch (const std::bad_alloc&) {
      return Fail(Status::OutOfMemory);
    }
  } else {
    // Without a file to measure, an open count is taken from the font. A larger one is allowed and
    // leaves blank cells at the end.
    if (fitted.count == 0) fitted.count = glyphs;
    if (glyphs > fitted.count) {
      return Fail(Status::TooManyGlyphs, Detail::LayoutHolds,
                  std::to_string(fitted.count) + "|" + std::to_string(glyphs));
    }
    // The sizes are checked before they are multiplied: a layout may name any offset and, for
    // a single glyph, any stride.
    const uint64_t stride = static_cast<uint64_t>(fitted.Stride());
    // With the offset and the product of stride and glyphs each held to 2^40, the sum below cannot
    // wrap round. The division tests the product without forming it.
    const uint64_t limit = uint64_t{1} << 40;
    const uint64_t after = static_cast<uint64_t>(fitted.count) - 1;
    if (fitted.offset < 0 || fitted.stride < 0 || static_cast<uint64_t>(fitted.offset) > limit ||
        (after > 0 && stride > limit / after)) {
      return Fail(Status::TooLarge, {});
    }
    // The last glyph again has no gap: offset 100 and 3 glyphs of 16 bytes at stride 20 make 100 +
    // 40 + 16 = 156. FitLayout then sees a size that fits exactly, and still refuses bad sides,
    // flags or strides.
    const uint64_t size = static_cast<uint64_t>(fitted.offset) +
                          (static_cast<uint64_t>(fitted.count) - 1) * stride + glyph;
    if (Problem bad = FitLayout(fitted, size)) return bad;
    try {
      result.assign(size, 0);
    } catch (const std::bad_alloc&) {
      return Fail(Status::OutOfMemory);
    } catch (const std::length_error&) {
      return Fail(Status::TooLarge, {});
    }
    // Cells the font does not fill are blank, which an inverse layout stores as set bits.
    if (fitted.inverse) {
      // EncodeGlyph sets the pixel bits alone, so gaps and padding stay zero. Other layouts need
      // no such pass, as zeros are blank already.
      const std::vector<uint8_t> blank(
          static_cast<size_t>(fitted.height) * ((fitted.width + 7) / 8), 0);
      for (int64_t n = glyphs; n < fitted.count; ++n) {
        EncodeGlyph(fitted, blank.data(), result.data() + fitted.offset + n * fitted.Stride());
      }
    }
  }
  uint8_t* first = result.data() + fitted.offset;
  const size_t stride = static_cast<size_t>(fitted.Stride());
  // A straight copy is right for whole-byte rows only. With padding it would overwrite the stored
  // padding bits, which EncodeGlyph keeps.
  if (fitted.IsPlain() && fitted.width % 8 == 0) {
    std::memcpy(first, font.bits.data(), static_cast<size_t>(glyphs) * glyph);
  } else {
    for (int64_t n = 0; n < glyphs; ++n) {
      EncodeGlyph(fitted, font.Glyph(n), first + static_cast<size_t>(n) * stride);
    }
  }
  out = std::move(result);
  return {};
}

}  // namespace tesvirk
