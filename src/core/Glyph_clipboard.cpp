/*
 * Turns selected glyphs into clipboard bytes, a one-row picture or text, reads such forms back,
 * and pastes the result into a font. CopyGlyphs cuts a selection out as a small Font, the Write
 * functions encode it, the Read functions rebuild one from outside data, and PasteGlyphs,
 * PastedCodes and PastedWidths work out the bits, code points and widths after a paste. Readers
 * and writers build their result in a local and move it to the caller's object as the last step,
 * so a failure leaves that object as it was. The text readers go over their input twice, first to
 * check and measure, then to fill.
 */
#include "Glyph_clipboard.h"

#include <algorithm>
#include <cstring>

#include "Fmt_internal.h"
#include "Png_sheet.h"

namespace tesvirk {

namespace {

using fmt::Fail;
using fmt::HexValue;

constexpr uint8_t ClipMagic[4] = {'T', 'V', 'K', 'G'};
// ReadClipData accepts this number alone, so a change to the layout needs a new one; otherwise
// older data would be read by the wrong rules.
constexpr uint16_t ClipVersion = 1;
// Magic 4, version 2, cell width 1, cell height 1, glyph count 4, code point count 4 and flags 4
// make 20 bytes. The glyph bits start right after them.
constexpr size_t ClipHeaderBytes = 20;
// A bit in the flags field. The reader refuses data with any other bit set, so a new flag cannot
// be passed over unnoticed.
constexpr uint8_t ClipHasWidths = 1;

// Lowest byte first whatever the machine's own order, so 0x1234 in two bytes becomes 34 12. Value
// bits above `bytes` are dropped.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The inverse of PutLe, for at most four bytes; the caller must have checked that they are there.
uint32_t GetLe(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = value << 8 | at[i];
  return value;
}

std::string SizeText(int64_t width, int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The bits of a row byte that lie left of `width` pixels counted from the byte's own first.
uint8_t LeftBits(int32_t width) {
  // The low byte of the shifted value is the mask: width 3 gives 0xFF00 >> 3 = 0x1FE0, hence 0xE0.
  // Past 8 the shift would start to clear bits from the left, so those widths are answered before
  // it.
  return width >= 8 ? 0xFF : static_cast<uint8_t>(0xFF00 >> width);
}

// The first code point each glyph has, NoCode for none.
std::vector<uint32_t> FirstCodes(const Font& font) {
  std::vector<uint32_t> first(static_cast<size_t>(font.Count()), NoCode);
  // First means first in the table's order, not the lowest code. Mappings to glyphs outside the
  // font are passed over, since the glyph is used as an index here.
  for (const Mapping& m : font.unicode) {
    if (m.glyph >= 0 && m.glyph < font.Count() && first[static_cast<size_t>(m.glyph)] == NoCode)
      first[static_cast<size_t>(m.glyph)] = m.code;
  }
  return first;
}

// A text's lines, their ends and trailing blanks cut off.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // The line is a view into the text, so it lasts only as long as the text does. Leading blanks
  // stay, for the caller to judge; a line of nothing but blanks comes out empty. A final newline
  // adds no empty line after it.
  bool Next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    size_t stop = text_.find('\n', at_);
    if (stop == std::string_view::npos) stop = text_.size();
    line = text_.substr(at_, stop - at_);
    at_ = stop + 1;
    // Blank lines count too, so that the number in an error, from 1, is the line's place in the
    // whole text.
    ++number_;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    return true;
  }
  int64_t Number() const { return number_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  int64_t number_ = 0;
};

std::string_view TrimLeft(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  return line;
}

// "CODE:BITS" with 32 or 64 digits of bits; `digits` 0 when the line is not of that form.
struct HexLine {
  uint32_t code = 0;
  // False for a key above LastCode. Its glyph is still read, but gets no code point.
  bool isCode = false;
  std::string_view bits;
};

Problem ParseHexLine(std::string_view line, int64_t number, HexLine& out) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return Fail(Status::BadSyntax, Detail::Colon, {}, number);
  // Eight hex digits are 32 bits, so the key gathered below fits `code` without loss.
  if (colon == 0 || colon > 8) return Fail(Status::BadSyntax, Detail::CodeDigits, {}, number);
  uint64_t code = 0;
  for (size_t i = 0; i < colon; ++i) {
    const int32_t digit = HexValue(static_cast<uint8_t>(line[i]));
    if (digit < 0) return Fail(Status::BadSyntax, Detail::CodeDigits, {}, number);
    code = code << 4 | static_cast<uint64_t>(digit);
  }
  out.bits = line.substr(colon + 1);
  for (const char c : out.bits)
    if (HexValue(static_cast<uint8_t>(c)) < 0)
      return Fail(Status::BadSyntax, Detail::GlyphDigits, {}, number);
  // Sixteen rows of one byte take 32 digits and of two bytes 64, so the digit count is what tells
  // a glyph's width.
  if (out.bits.size() != 32 && out.bits.size() != 64)
    return Fail(Status::BadSyntax, Detail::DigitCount, std::to_string(out.bits.size()), number);
  out.code = static_cast<uint32_t>(code);
  out.isCode = code <= LastCode;
  return {};
}

// The first pass checks every line and counts the glyphs, so that the size limit is applied before
// the bits are allocated. The second parses the same lines again and therefore cannot fail. Both
// must skip the same lines, or the glyph index would run past the count.
Problem ReadHexText(std::string_view text, Font& glyphs) {
  int64_t count = 0;
  bool narrow = false;
  bool wide = false;
  Lines lines(text);
  std::string_view line;
  HexLine hex;
  while (lines.Next(line)) {
    line = TrimLeft(line);
    if (line.empty()) continue;
    if (Problem problem = ParseHexLine(line, lines.Number(), hex)) return problem;
    (hex.bits.size() == 32 ? narrow : wide) = true;
    ++count;
  }
  Font font;
  // One wide glyph makes the whole cell 16 wide. Widths are kept only when both sizes occur;
  // otherwise the cell says it all.
  font.cellWidth = wide ? 16 : 8;
  if (static_cast<size_t>(count) > MaxClipGlyphBytes / font.GlyphBytes())
    return Fail(Status::TooLarge, Detail::Count, std::to_string(count));
  font.bits.resize(static_cast<size_t>(count) * font.GlyphBytes());
  if (narrow && wide) font.widths.resize(static_cast<size_t>(count));
  std::vector<uint32_t> codes;
  Lines again(text);
  int32_t n = 0;
  while (again.Next(line)) {
    line = TrimLeft(line);
    if (line.empty()) continue;
    (void)ParseHexLine(line, again.Number(), hex);
    // 32 digits give 1 byte a row, 64 give 2.
    const size_t rowBytes = hex.bits.size() / 32;
    uint8_t* glyph = font.bits.data() + static_cast<size_t>(n) * font.GlyphBytes();
    for (size_t i = 0; i < hex.bits.size() / 2; ++i) {
      // Moves byte i from the line's row length to the font's. In a 16-wide cell, byte 5 of a
      // narrow glyph is row 5 and lands at 5 * 2 + 0 = 10; of a wide glyph it is the right half of
      // row 2 and lands at 2 * 2 + 1 = 5. The right half of a narrow glyph keeps the zeros from
      // the resize.
      glyph[i / rowBytes * font.RowBytes() + i % rowBytes] =
          static_cast<uint8_t>(HexValue(static_cast<uint8_t>(hex.bits[2 * i])) << 4 |
                               HexValue(static_cast<uint8_t>(hex.bits[2 * i + 1])));
    }
    if (!font.widths.empty()) font.widths[static_cast<size_t>(n)] = rowBytes == 1 ? 8 : 16;
    if (hex.isCode) {
      // `codes` is kept sorted for this search only, while font.unicode stays in line order. A
      // repeated key leaves the code point with its first glyph; the later glyph is still added,
      // without it.
      const auto at = std::lower_bound(codes.begin(), codes.end(), hex.code);
      if (at == codes.end() || *at != hex.code) {
        codes.insert(at, hex.code);
        font.unicode.push_back({hex.code, n});
      }
    }
    ++n;
  }
  glyphs = std::move(font);
  return {};
}

Problem ReadArtText(std::string_view text, Font& glyphs) {
  // First the glyphs' sizes, so that nothing is allocated for text that will not do.
  int64_t count = 0;
  int64_t cellWidth = 0;
  int64_t cellHeight = 0;
  std::vector<uint8_t> widths;
  int64_t width = 0;
  int64_t height = 0;
  int64_t start = 0;
  // Closes the glyph gathered so far, if there is one. With no rows it does nothing, so several
  // blank lines in a row, or some at the start or end, make no empty glyphs.
  const auto end = [&]() -> Problem {
    if (height == 0) return {};
    if (width > MaxCellSide || height > MaxCellSide)
      return Fail(Status::BadGlyph, Detail::Size, SizeText(width, height), start, count);
    cellWidth = std::max(cellWidth, width);
    cellHeight = std::max(cellHeight, height);
    // A width a glyph, for as many glyphs as a text of the longest allowed can hold.
    widths.push_back(static_cast<uint8_t>(width));
    ++count;
    width = height = 0;
    return {};
  };
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    if (line.empty()) {
      if (Problem problem = end()) return problem;
      continue;
    }
    if (line.find_first_not_of("#.") != std::string_view::npos)
      return Fail(Status::BadSyntax, Detail::None, {}, lines.Number());
    if (height == 0) start = lines.Number();
    // The longest row sets the glyph's width; shorter rows are paper from their end on.
    width = std::max<int64_t>(width, static_cast<int64_t>(line.size()));
    ++height;
    // Past a cell's height the glyph is refused at its end; stop counting long before.
    if (height > MaxCellSide || width > MaxCellSide) {
      // Reports the line the glyph began on and its index from 0, not the line that went too far.
      return Fail(Status::BadGlyph, Detail::Size, SizeText(width, height), start, count);
    }
  }
  // The last glyph needs no blank line after it, so it is closed here.
  if (Problem problem = end()) return problem;
  if (count == 0) return Fail(Status::EmptyFont);

  Font font;
  font.cellWidth = static_cast<int32_t>(cellWidth);
  font.cellHeight = static_cast<int32_t>(cellHeight);
  if (static_cast<size_t>(count) > MaxClipGlyphBytes / font.GlyphBytes())
    return Fail(Status::TooLarge, Detail::Count, std::to_string(count));
  font.bits.resize(static_cast<size_t>(count) * font.GlyphBytes());
  // Widths are dropped when every glyph is as wide as the cell. Art of 5 and 8 columns gives a
  // cell of 8 and the widths 5 and 8.
  if (std::any_of(widths.begin(), widths.end(), [&](uint8_t w) { return w != cellWidth; }))
    font.widths = std::move(widths);

  Lines again(text);
  int64_t n = 0;
  int32_t row = 0;
  while (again.Next(line)) {
    if (line.empty()) {
      // Moves on only after a glyph with rows, matching how the first pass counted; a second blank
      // line must not advance `n`.
      if (row > 0) ++n;
      row = 0;
      continue;
    }
    uint8_t* bits = font.bits.data() + static_cast<size_t>(n) * font.GlyphBytes() +
                    static_cast<size_t>(row) * font.RowBytes();
    // The leftmost pixel is the byte's highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
    for (size_t x = 0; x < line.size(); ++x)
      if (line[x] == '#') bits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    ++row;
  }
  glyphs = std::move(font);
  return {};
}

// Whether hex says every glyph as it is: 8 or 16 wide, 16 tall, no width it cannot tell.
bool HexHolds(const Font& font) {
  // A hex line has no place for the cell size or a width, so a glyph 5 wide, for example, would
  // come back as 8. Such fonts are written as art instead.
  if ((font.cellWidth != 8 && font.cellWidth != 16) || font.cellHeight != GlyphRows) return false;
  return std::all_of(font.widths.begin(), font.widths.end(),
                     [&](uint8_t w) { return w == 8 || w == font.cellWidth; });
}

// The numbers the glyphs had in their font, one after another.
class Numbers {
 public:
  Numbers(const GlyphSet& set, int64_t count) : set_(set) {
    int64_t total = 0;
    for (const GlyphRange& range : set)
      total += range.count;
    // A set that does not add up to the glyphs at hand cannot be matched to them, so they are
    // numbered from 0. {65, 2} and {97, 1} number three glyphs 65, 66, 97, but two glyphs 0, 1.
    if (total != count) set_ = {{0, count}};
  }
  int64_t Next() {
    // A loop rather than a single test, so that ranges of no glyphs are stepped over.
    while (range_ < set_.size() && offset_ >= set_[range_].count) {
      ++range_;
      offset_ = 0;
    }
    return range_ < set_.size() ? set_[range_].first + offset_++ : 0;
  }

 private:
  GlyphSet set_;
  size_t range_ = 0;
  int64_t offset_ = 0;
};

}  // namespace

Problem CopyGlyphs(const GlyphView& glyphs, const uint8_t* widths,
                   const std::vector<Mapping>& unicode, const GlyphSet& which, Font& out) {
  GlyphSet set;
  int64_t count = 0;
  for (GlyphRange range : which) {
    // The end is clamped to no less than the clamped start, so a range wholly outside comes out
    // empty and is dropped. First -2 with count 5 keeps glyphs 0 to 2.
    const int64_t first = std::clamp<int64_t>(range.first, 0, glyphs.count);
    const int64_t last = std::clamp<int64_t>(range.first + range.count, first, glyphs.count);
    if (last == first || glyphs.bits == nullptr) continue;
    set.push_back({first, last - first});
    count += last - first;
  }
  if (count == 0) return Fail(Status::EmptyFont);
  if (static_cast<size_t>(count) > MaxClipGlyphBytes / glyphs.GlyphBytes())
    return Fail(Status::TooLarge, Detail::Count, std::to_string(count));

  Font font;
  font.cellWidth = glyphs.cellWidth;
  font.cellHeight = glyphs.cellHeight;
  font.bits.reserve(static_cast<size_t>(count) * glyphs.GlyphBytes());
  for (const GlyphRange& range : set) {
    font.bits.insert(font.bits.end(), glyphs.Glyph(range.first),
                     glyphs.Glyph(range.first + range.count));
    if (widths != nullptr)
      font.widths.insert(font.widths.end(), widths + range.first,
                         widths + range.first + range.count);
  }
  // Where each range starts among the copied glyphs, to renumber the code points.
  std::vector<int64_t> starts;
  // The running total gives each range its first new number: ranges {10, 3} and {20, 2} start at 0
  // and 3.
  int64_t start = 0;
  for (const GlyphRange& range : set) {
    starts.push_back(start);
    start += range.count;
  }
  for (const Mapping& m : unicode) {
    // Finds the last range that starts at or before the glyph, which needs the ranges in ascending
    // order; this function does not sort them. With {10, 3} and {20, 2}, glyph 21 falls in the
    // second and becomes 3 + 21 - 20 = 4, while glyph 15 lies past the first range's end and its
    // code point is left out.
    auto after =
        std::upper_bound(set.begin(), set.end(), int64_t{m.glyph},
                         [](int64_t glyph, const GlyphRange& r) { return glyph < r.first; });
    if (after == set.begin()) continue;
    const size_t r = static_cast<size_t>(after - set.begin()) - 1;
    if (m.glyph >= set[r].first + set[r].count) continue;
    font.unicode.push_back({m.code, static_cast<int32_t>(starts[r] + m.glyph - set[r].first)});
  }
  out = std::move(font);
  return {};
}

Problem WriteClipData(const Font& glyphs, std::vector<uint8_t>& out) {
  const int64_t count = glyphs.Count();
  if (count == 0) return Fail(Status::EmptyFont);
  if (glyphs.bits.size() > MaxClipGlyphBytes)
    return Fail(Status::TooLarge, Detail::Count, std::to_string(count));
  std::vector<uint8_t> data(ClipMagic, ClipMagic + 4);
  data.reserve(ClipHeaderBytes + glyphs.bits.size() + glyphs.widths.size() +
               glyphs.unicode.size() * 8);
  // The order and sizes of these fields are what ReadClipData takes apart by fixed offsets:
  // version at 4, cell at 6 and 7, glyph count at 8, code point count at 12, flags at 16. Change
  // both together.
  PutLe(data, ClipVersion, 2);
  PutLe(data, static_cast<uint64_t>(glyphs.cellWidth), 1);
  PutLe(data, static_cast<uint64_t>(glyphs.cellHeight), 1);
  PutLe(data, static_cast<uint64_t>(count), 4);
  PutLe(data, glyphs.unicode.size(), 4);
  PutLe(data, glyphs.widths.empty() ? 0 : ClipHasWidths, 4);
  data.insert(data.end(), glyphs.bits.begin(), glyphs.bits.end());
  data.insert(data.end(), glyphs.widths.begin(), glyphs.widths.end());
  for (const Mapping& m : glyphs.unicode) {
    PutLe(data, m.code, 4);
    PutLe(data, static_cast<uint64_t>(m.glyph), 4);
  }
  out = std::move(data);
  return {};
}

Problem ReadClipData(std::span<const uint8_t> data, Font& glyphs) {
  // Comes before all else, as the fields below are read at fixed offsets up to byte 19.
  if (data.size() < ClipHeaderBytes) return Fail(Status::Truncated, Detail::Header);
  if (!std::equal(ClipMagic, ClipMagic + 4, data.begin()))
    return Fail(Status::BadHeader, Detail::Magic);
  if (GetLe(&data[4], 2) != ClipVersion)
    return Fail(Status::BadHeader, Detail::Version, std::to_string(GetLe(&data[4], 2)));
  Font font;
  font.cellWidth = data[6];
  font.cellHeight = data[7];
  const uint32_t count = GetLe(&data[8], 4);
  const uint32_t codes = GetLe(&data[12], 4);
  const uint32_t flags = GetLe(&data[16], 4);
  if (font.cellWidth < 1 || font.cellWidth > MaxCellSide || font.cellHeight < 1 ||
      font.cellHeight > MaxCellSide)
    return Fail(Status::BadGlyph, Detail::Size, SizeText(font.cellWidth, font.cellHeight));
  if (count == 0) return Fail(Status::EmptyFont);
  if ((flags & ~uint32_t{ClipHasWidths}) != 0) return Fail(Status::BadHeader);
  // Dividing the limit instead of multiplying the count keeps a huge count from overflowing; the
  // products below are then bounded.
  if (count > MaxClipGlyphBytes / font.GlyphBytes())
    return Fail(Status::TooLarge, Detail::Count, std::to_string(count));
  const size_t bitBytes = size_t{count} * font.GlyphBytes();
  const size_t widthBytes = flags & ClipHasWidths ? count : 0;
  const size_t rest = data.size() - ClipHeaderBytes;
  // The first test must come first: the subtraction in the second is unsigned and would wrap if
  // the bits and widths were longer than the data. Dividing by 8 likewise avoids multiplying an
  // unchecked count.
  if (bitBytes + widthBytes > rest || (rest - bitBytes - widthBytes) / 8 < codes)
    return Fail(Status::Truncated, Detail::Glyphs);
  // The length must match exactly. Two glyphs of 16 bytes with widths and one code point need 32 +
  // 2 + 8 = 42 bytes after the header; more is refused as well.
  if (rest - bitBytes - widthBytes != size_t{codes} * 8) return Fail(Status::BadHeader);

  const uint8_t* at = data.data() + ClipHeaderBytes;
  font.bits.assign(at, at + bitBytes);
  // Bits past the cell are nobody's: they stay paper.
  const int32_t rowBytes = font.RowBytes();
  // The part of a row's last byte that belongs to the cell: 12 wide has 2 bytes a row, and
  // LeftBits(12 - 8) = 0xF0.
  const uint8_t keep = LeftBits(font.cellWidth - 8 * (rowBytes - 1));
  for (size_t b = static_cast<size_t>(rowBytes) - 1; b < font.bits.size(); b += rowBytes)
    font.bits[b] &= keep;
  at += bitBytes;
  font.widths.assign(at, at + widthBytes);
  for (size_t n = 0; n < font.widths.size(); ++n) {
    const int32_t width = font.widths[n];
    if (width < 1 || width > font.cellWidth)
      return Fail(Status::BadGlyph, Detail::Size, SizeText(width, font.cellHeight), 0,
                  static_cast<int64_t>(n));
    // Nor is ink past a narrow glyph's own width, which no view shows.
    for (int32_t y = 0; y < font.cellHeight && width < font.cellWidth; ++y) {
      // Starts at the byte the width ends in. For width 5 in a cell of 16, byte 0 is masked with
      // 0xF8 and byte 1 cleared; for width 8 it starts at byte 1 and clears that.
      uint8_t* row = font.bits.data() + n * font.GlyphBytes() + static_cast<size_t>(y) * rowBytes;
      for (int32_t b = width / 8; b < rowBytes; ++b)
        row[b] &= width > 8 * b ? LeftBits(width - 8 * b) : uint8_t{0};
    }
  }
  at += widthBytes;
  std::vector<uint32_t> seen;
  // The count was checked against the data's length above, so this reserves no more than the data
  // can fill.
  seen.reserve(codes);
  for (uint32_t i = 0; i < codes; ++i, at += 8) {
    const uint32_t code = GetLe(at, 4);
    const uint32_t glyph = GetLe(at + 4, 4);
    if (code > LastCode) return Fail(Status::BadCode, Detail::None, {}, 0, glyph, code);
    if (glyph >= count) return Fail(Status::BadHeader, Detail::UnicodeTable, {}, 0, glyph, code);
    seen.push_back(code);
    font.unicode.push_back({code, static_cast<int32_t>(glyph)});
  }
  // Sorting brings equal codes side by side for the search below. It is done on a copy because
  // font.unicode keeps the order of the data.
  std::sort(seen.begin(), seen.end());
  if (const auto twice = std::adjacent_find(seen.begin(), seen.end()); twice != seen.end())
    return Fail(Status::DuplicateCode, Detail::None, {}, 0, -1, *twice);
  glyphs = std::move(font);
  return {};
}

Problem WriteClipPng(const Font& glyphs, std::vector<uint8_t>& out) {
  const int64_t count = glyphs.Count();
  if (count == 0) return Fail(Status::EmptyFont);
  // Tests count * width * height against the limit without forming the product. It also keeps the
  // count small enough for the 32-bit column number below.
  if (count > MaxClipImagePixels / (int64_t{glyphs.cellWidth} * glyphs.cellHeight))
    return Fail(Status::TooLarge, Detail::Size,
                SizeText(count * glyphs.cellWidth, glyphs.cellHeight));
  SheetLayout row;
  row.columns = static_cast<int32_t>(count);
  std::vector<uint8_t> png;
  if (Problem problem = WritePngSheet(GlyphView::Of(glyphs), row, png)) return problem;
  out = std::move(png);
  return {};
}

Problem WriteClipText(const Font& glyphs, const GlyphSet& numbers, std::string& out) {
  const int64_t count = glyphs.Count();
  if (count == 0) return Fail(Status::EmptyFont);
  const bool hex = HexHolds(glyphs);
  // What the text will take, to refuse it before writing any.
  uint64_t bytes = 0;
  // An upper bound for the reserve. A hex line is taken as 8 key digits, a colon, 64 digits and a
  // newline, 74 bytes; art 8 x 16 takes (8 + 1) * 16 + 1 = 145 with its blank line. Testing inside
  // the loop ends the sum soon after the limit.
  for (int64_t n = 0; n < count; ++n) {
    bytes +=
        hex ? 8 + 1 + 64 + 1 : (static_cast<uint64_t>(glyphs.Width(n)) + 1) * glyphs.cellHeight + 1;
    if (bytes > MaxClipTextBytes)
      return Fail(Status::TooLarge, Detail::Count, std::to_string(count));
  }
  std::string text;
  text.reserve(static_cast<size_t>(bytes));
  static constexpr char Digits[] = "0123456789ABCDEF";
  const std::vector<uint32_t> codes = FirstCodes(glyphs);
  Numbers number(numbers, count);
  for (int64_t n = 0; n < count; ++n) {
    const uint8_t* glyph = glyphs.Glyph(n);
    // Taken for every glyph, even one keyed by its code point, so that the numbers stay in step
    // with `n`.
    const int64_t key = number.Next();
    if (hex) {
      const uint64_t code = codes[static_cast<size_t>(n)] != NoCode ? codes[static_cast<size_t>(n)]
                                                                    : static_cast<uint64_t>(key);
      // At least four digits, more only as needed: 0x41 is written 0041 and 0x1F600 as 1F600.
      int digits = 4;
      while (digits < 16 && (code >> (4 * digits)) != 0)
        ++digits;
      for (int d = digits - 1; d >= 0; --d)
        text += Digits[(code >> (4 * d)) & 15];
      text += ':';
      // A narrow glyph in a 16-wide cell is written with 32 digits, leaving out its right half.
      // ReadHexText gets the width back from that length.
      const int32_t rowBytes = glyphs.Width(n) <= 8 ? 1 : 2;
      for (int32_t y = 0; y < GlyphRows; ++y) {
        for (int32_t b = 0; b < rowBytes; ++b) {
          const uint8_t byte = glyph[y * glyphs.RowBytes() + b];
          text += Digits[byte >> 4];
          text += Digits[byte & 15];
        }
      }
      text += '\n';
      continue;
    }
    // Written before each glyph but the first, so the text does not end in a blank line.
    if (n > 0) text += '\n';
    const int32_t width = glyphs.Width(n);
    for (int32_t y = 0; y < glyphs.cellHeight; ++y) {
      const uint8_t* row = glyph + static_cast<size_t>(y) * glyphs.RowBytes();
      for (int32_t x = 0; x < width; ++x)
        text += row[x / 8] & (0x80 >> (x % 8)) ? '#' : '.';
      text += '\n';
    }
  }
  out = std::move(text);
  return {};
}

Problem ReadClipText(std::string_view text, Font& glyphs) {
  if (text.size() > MaxClipTextBytes)
    return Fail(Status::TooLarge, Detail::Size, std::to_string(text.size()));
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    line = TrimLeft(line);
    if (line.empty()) continue;
    // Art has no colon, so one in the first line with content decides for hex. The chosen reader
    // gets the whole text again, not the rest, so that its line numbers count from the top.
    if (line.find(':') != std::string_view::npos) return ReadHexText(text, glyphs);
    return ReadArtText(text, glyphs);
  }
  return Fail(Status::EmptyFont);
}

Problem ReadClipImage(const uint8_t* rgba, int64_t width, int64_t height, int64_t stride,
                      int32_t cellWidth, int32_t cellHeight, Font& glyphs) {
  if (rgba == nullptr || width <= 0 || height <= 0) return Fail(Status::EmptyFont);
  // Bounding the width first and then dividing keeps width * height from overflowing.
  if (width > MaxClipImagePixels || height > MaxClipImagePixels / width)
    return Fail(Status::TooLarge, Detail::Size, SizeText(width, height));
  if (stride < width * 4 || cellWidth < 1 || cellWidth > MaxCellSide || cellHeight < 1 ||
      cellHeight > MaxCellSide)
    return Fail(Status::BadGlyph, Detail::Size, SizeText(cellWidth, cellHeight));
  Font font;
  // A picture smaller than the cell shrinks the cell, so there is at least one column and one row.
  // With a cell of 8, a picture 20 wide gives 2 columns and ignores the last 4 pixels; one 6 wide
  // gives a single glyph 6 wide.
  font.cellWidth = static_cast<int32_t>(std::min<int64_t>(cellWidth, width));
  font.cellHeight = static_cast<int32_t>(std::min<int64_t>(cellHeight, height));
  const int64_t columns = width / font.cellWidth;
  const int64_t rows = height / font.cellHeight;
  const int64_t count = columns * rows;
  if (static_cast<size_t>(count) > MaxClipGlyphBytes / font.GlyphBytes())
    return Fail(Status::TooLarge, Detail::Count, std::to_string(count));
  font.bits.resize(static_cast<size_t>(count) * font.GlyphBytes());
  // Over white, ink where the luminance (Rec. 601, in thousandths) falls below half of white.
  constexpr int64_t White = 255 * 1000;
  // Luminance is scaled by 1000 and then by alpha's 255, so the middle is too and no pixel needs a
  // division. An opaque grey of 127 gives 32385000, below the middle of 32512500, and is ink; 128
  // gives 32640000 and is paper.
  constexpr int64_t Middle = 255 * White / 2;
  for (int64_t y = 0; y < rows * font.cellHeight; ++y) {
    const uint8_t* pixel = rgba + y * stride;
    const int64_t glyphRow = y / font.cellHeight;
    const size_t rowInGlyph = static_cast<size_t>(y % font.cellHeight);
    for (int64_t x = 0; x < columns * font.cellWidth; ++x, pixel += 4) {
      const int64_t luminance = 299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2];
      const int64_t alpha = pixel[3];
      if (alpha * luminance + (255 - alpha) * White >= Middle) continue;
      // In cells of 8 x 16 with 2 columns, the pixel x = 9, y = 17 is in glyph 1 * 2 + 1 = 3, at
      // column 1 of its row 1, and sets bit 0x40.
      const int64_t n = glyphRow * columns + x / font.cellWidth;
      const int64_t column = x % font.cellWidth;
      font.bits[static_cast<size_t>(n) * font.GlyphBytes() + rowInGlyph * font.RowBytes() +
                static_cast<size_t>(column / 8)] |= static_cast<uint8_t>(0x80 >> (column % 8));
    }
  }
  glyphs = std::move(font);
  return {};
}

Problem PasteGlyphs(const GlyphSpan& glyphs, int64_t at, const Font& pasted, bool over,
                    GlyphChange& change, PasteReport& report) {
  report = {};
  if (glyphs.bits == nullptr || at < 0 || at >= glyphs.count || pasted.Count() == 0)
    return Fail(Status::EmptyFont);
  const int64_t fitted = std::min(pasted.Count(), glyphs.count - at);
  report.pasted = fitted;
  report.left = pasted.Count() - fitted;
  report.otherCell = pasted.cellWidth != glyphs.cellWidth || pasted.cellHeight != glyphs.cellHeight;
  // Must come before the loop, which overwrites the very bytes kept here.
  change = KeepGlyphs(glyphs, {at, fitted});
  const int32_t rows = std::min(pasted.cellHeight, glyphs.cellHeight);
  const size_t rowBytes = static_cast<size_t>(glyphs.RowBytes());
  const size_t fromRowBytes = static_cast<size_t>(pasted.RowBytes());
  for (int64_t i = 0; i < fitted; ++i) {
    uint8_t* glyph = glyphs.Glyph(at + i);
    const uint8_t* from = pasted.Glyph(i);
    // Clearing the whole glyph first lets the same OR below serve both modes, and leaves paper
    // where a smaller pasted glyph does not reach.
    if (!over) std::memset(glyph, 0, glyphs.GlyphBytes());
    // Ink is cut at the narrower of the two glyphs, by the width the span reports during the call.
    // PastedWidths computes new widths but does not touch the span.
    const int32_t width = std::min(glyphs.Width(at + i), pasted.Width(i));
    const size_t bytes = static_cast<size_t>(width + 7) / 8;
    // Masks only the last byte copied: width 12 takes 2 bytes and keeps 0xF0 of the second, so
    // nothing lands past the width.
    const uint8_t last = LeftBits(width - 8 * static_cast<int32_t>(bytes - 1));
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* to = glyph + static_cast<size_t>(y) * rowBytes;
      const uint8_t* source = from + static_cast<size_t>(y) * fromRowBytes;
      for (size_t b = 0; b < bytes; ++b)
        to[b] |= b + 1 == bytes ? source[b] & last : source[b];
    }
  }
  return {};
}

std::vector<Mapping> PastedCodes(const std::vector<Mapping>& unicode, int64_t at,
                                 const Font& pasted, int64_t fitted) {
  // A code point another glyph holds stays there: pasting a copy leaves its source as it was.
  std::vector<Mapping> held = unicode;
  // Sorted by code for the binary search below; a copy, because the result must keep the order of
  // `unicode`.
  std::sort(held.begin(), held.end(),
            [](const Mapping& a, const Mapping& b) { return a.code < b.code; });
  const auto heldElsewhere = [&](uint32_t code, int64_t glyph) {
    auto it = std::lower_bound(held.begin(), held.end(), code,
                               [](const Mapping& m, uint32_t c) { return m.code < c; });
    // One code may stand in the table several times, so all its entries are looked at. An entry
    // for the receiving glyph itself does not count against it.
    for (; it != held.end() && it->code == code; ++it)
      if (it->glyph != glyph) return true;
    return false;
  };
  std::vector<Mapping> taken;
  // Marks the pasted glyphs that bring at least one code point. Only those lose what they had: if
  // glyph 10 has 97 and receives 65, 97 goes; if 65 is held by glyph 50, nothing is brought and 97
  // stays.
  std::vector<uint8_t> coded(static_cast<size_t>(std::max<int64_t>(fitted, 0)), 0);
  for (const Mapping& m : pasted.unicode) {
    if (m.glyph < 0 || m.glyph >= fitted || heldElsewhere(m.code, at + m.glyph)) continue;
    taken.push_back({m.code, static_cast<int32_t>(at + m.glyph)});
    coded[static_cast<size_t>(m.glyph)] = 1;
  }
  const auto isTaken = [&](const Mapping& m) {
    return std::any_of(taken.begin(), taken.end(),
                       [&](const Mapping& t) { return t.code == m.code && t.glyph == m.glyph; });
  };
  std::vector<Mapping> codes;
  codes.reserve(unicode.size() + taken.size());
  for (const Mapping& m : unicode) {
    const bool replaced =
        m.glyph >= at && m.glyph - at < fitted && coded[static_cast<size_t>(m.glyph - at)];
    // A code the glyph had and takes again keeps its place.
    if (!replaced || isTaken(m)) codes.push_back(m);
  }
  // New mappings go after the kept ones; those that kept their place above are already there and
  // must not be added twice.
  for (const Mapping& t : taken)
    if (std::find(codes.begin(), codes.end(), t) == codes.end()) codes.push_back(t);
  return codes;
}

std::vector<uint8_t> PastedWidths(std::vector<uint8_t> widths, int32_t cellWidth, int64_t at,
                                  const Font& pasted, int64_t fitted, bool over) {
  // Ends with the widths as well as with the paste, so an empty list comes back empty.
  for (int64_t i = 0; i < fitted && at + i < static_cast<int64_t>(widths.size()); ++i) {
    uint8_t& width = widths[static_cast<size_t>(at + i)];
    // Brings a glyph from a wider cell within this one: 20 in a cell of 16 counts as 16. Pasting
    // width 6 on width 10 then gives 6, or 10 with `over`, where the old ink stays.
    const auto own = static_cast<uint8_t>(std::clamp(pasted.Width(i), 1, cellWidth));
    width = over ? std::max(width, own) : own;
  }
  return widths;
}

}  // namespace tesvirk
