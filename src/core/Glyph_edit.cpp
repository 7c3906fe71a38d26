/*
 * Applies pixel edits to whole glyphs in a font's packed rows and keeps the bytes from before, so
 * that an edit can be undone. ApplyOp normalizes the chosen glyphs, checks that the op fits them,
 * saves their bytes in a GlyphChange and hands each piece to EditRun, which takes a byte-wise path
 * where the cell allows it and otherwise goes through EditGlyph. SwapChange exchanges the saved
 * bytes with the glyphs', which makes undo and redo the same operation. Patches are byte offsets,
 * so a change only makes sense against glyphs laid out as they were when it was taken.
 */
#include "Glyph_edit.h"

#include "Bit_reverse.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tesvirk {
namespace {

Problem Fail(Status status, Detail about, std::string detail) {
  Problem problem;
  problem.status = status;
  problem.about = about;
  problem.detail = std::move(detail);
  return problem;
}

// A row of up to 64 pixels with pixel x at bit 63 - x, so that shifts move pixels as they look.
uint64_t LoadRow(const uint8_t* row, int32_t rowBytes) {
  uint64_t value = 0;
  // Needs rowBytes of at most 8, since a ninth byte would make the shift negative. The two-byte
  // row 0x80 0x01 sets bits 63 and 48, which are pixels 0 and 15.
  for (int32_t k = 0; k < rowBytes; ++k)
    value |= static_cast<uint64_t>(row[k]) << (56 - 8 * k);
  return value;
}

void StoreRow(uint8_t* row, int32_t rowBytes, uint64_t value) {
  for (int32_t k = 0; k < rowBytes; ++k)
    row[k] = static_cast<uint8_t>(value >> (56 - 8 * k));
}

// The pixels of a row that belong to the glyph: width 5 gives 0xF8 in the top byte and zeros
// below. Width 64 is answered apart, because shifting a 64-bit value by 64 is undefined.
uint64_t WidthMask(int32_t width) {
  return width >= 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> width);
}

uint64_t Pixel(int32_t x) {
  return uint64_t{1} << (63 - x);
}

// One glyph `width` pixels wide, pixel by pixel through its rows; the way every cell can take.
void EditGlyph(uint8_t* glyph, int32_t rowBytes, int32_t height, int32_t width, GlyphOp op) {
  // All rows are read before one is written, because flips, rotations and vertical shifts take
  // pixels from rows that would already be overwritten. ApplyOp checks the height against
  // MaxCellSide, the length of these arrays.
  uint64_t rows[MaxCellSide];
  // Starts blank: Clear stores it as it is, and the rotations only ever set pixels.
  uint64_t out[MaxCellSide] = {};
  // Pixels past the width are dropped on loading and no op sets them again, so the bits beside a
  // narrow glyph come out zero.
  const uint64_t mask = WidthMask(width);
  for (int32_t y = 0; y < height; ++y)
    rows[y] = LoadRow(glyph + static_cast<size_t>(y) * rowBytes, rowBytes) & mask;
  const uint64_t last = Pixel(width - 1);
  switch (op) {
    case GlyphOp::FlipH:
      // Reversing the bits within each byte and then the bytes reverses all 64 bits, which puts
      // pixel x at bit x; the shift brings the row back to the top. With width 5, pixel 0 lands on
      // bit 0 and moves by 59 to bit 59, which is pixel 4.
      for (int32_t y = 0; y < height; ++y)
        out[y] = __builtin_bswap64(ReverseBitsOfBytes(rows[y])) << (64 - width);
      break;
    case GlyphOp::FlipV:
      for (int32_t y = 0; y < height; ++y)
        out[y] = rows[height - 1 - y];
      break;
    case GlyphOp::RotateCw:
    case GlyphOp::RotateCcw:
      // Only square glyphs get here: width == height.
      for (int32_t y = 0; y < height; ++y) {
        // In an 8x8 glyph the top left pixel goes to row 0, column 7 when turned clockwise, and to
        // row 7, column 0 when turned the other way.
        for (int32_t x = 0; x < width; ++x) {
          if ((rows[y] & Pixel(x)) == 0) continue;
          if (op == GlyphOp::RotateCw)
            out[x] |= Pixel(width - 1 - y);
          else
            out[width - 1 - x] |= Pixel(y);
        }
      }
      break;
    case GlyphOp::ShiftUp:
    case GlyphOp::DropUp:
      for (int32_t y = 0; y + 1 < height; ++y)
        out[y] = rows[y + 1];
      // The row pushed out at the top comes back at the bottom for a shift and is lost for a drop.
      out[height - 1] = op == GlyphOp::ShiftUp ? rows[0] : 0;
      break;
    case GlyphOp::ShiftDown:
    case GlyphOp::DropDown:
      for (int32_t y = 1; y < height; ++y)
        out[y] = rows[y - 1];
      out[0] = op == GlyphOp::ShiftDown ? rows[height - 1] : 0;
      break;
    case GlyphOp::ShiftLeft:
    case GlyphOp::DropLeft:
      for (int32_t y = 0; y < height; ++y) {
        out[y] = (rows[y] << 1) & mask;
        // Pixel 0 has already left through bit 63, so the wrap has to look at the unshifted row.
        if (op == GlyphOp::ShiftLeft && (rows[y] & Pixel(0)) != 0) out[y] |= last;
      }
      break;
    case GlyphOp::ShiftRight:
    case GlyphOp::DropRight:
      for (int32_t y = 0; y < height; ++y) {
        // The mask is needed here because the last pixel moves into the padding and must not stay
        // there.
        out[y] = (rows[y] >> 1) & mask;
        if (op == GlyphOp::ShiftRight && (rows[y] & last) != 0) out[y] |= Pixel(0);
      }
      break;
    case GlyphOp::Invert:
      for (int32_t y = 0; y < height; ++y)
        out[y] = rows[y] ^ mask;
      break;
    case GlyphOp::Bold:
      // Each pixel also sets its right neighbour, so 01000100 becomes 01100110; the mask cuts off
      // what the last column spills.
      for (int32_t y = 0; y < height; ++y)
        out[y] = (rows[y] | rows[y] >> 1) & mask;
      break;
    case GlyphOp::Clear:
      break;
  }
  for (int32_t y = 0; y < height; ++y)
    StoreRow(glyph + static_cast<size_t>(y) * rowBytes, rowBytes, out[y]);
}

// Every byte's pixels mirrored, and with `swapPairs` the two bytes of each 16-pixel row swapped:
// flip-h of whole rows 8 or 16 pixels wide.
void MirrorBytes(uint8_t* bytes, size_t length, bool swapPairs) {
  ReverseByteBits(bytes, bytes, length, 0, swapPairs);
}

// Suits only rows without padding, as it turns every bit over. Byte order does not matter, since
// each bit is inverted where it stands, and memcpy lets `bytes` have any alignment.
void InvertBytes(uint8_t* bytes, size_t length) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    word = ~word;
    std::memcpy(bytes + i, &word, 8);
  }
  for (; i < length; ++i)
    bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

// Glyphs first to first + count - 1, which lie at `bytes`.
void EditRun(const GlyphSpan& glyphs, uint8_t* bytes, int64_t first, int64_t count, GlyphOp op) {
  const size_t length = static_cast<size_t>(count) * glyphs.GlyphBytes();
  if (op == GlyphOp::Clear) {
    std::memset(bytes, 0, length);
    return;
  }
  // The byte-wise paths need every glyph to fill the cell. Invert also needs a width of whole
  // bytes: a 9-pixel row has seven padding bits that would be turned on.
  if (glyphs.widths == nullptr) {
    if (op == GlyphOp::Invert && glyphs.cellWidth % 8 == 0) return InvertBytes(bytes, length);
    if (op == GlyphOp::FlipH && (glyphs.cellWidth == 8 || glyphs.cellWidth == 16))
      return MirrorBytes(bytes, length, glyphs.cellWidth == 16);
  }
  for (int64_t n = 0; n < count; ++n) {
    // `first` serves to look up the glyph's own width. A stored width of 0 is taken as 1, since
    // EditGlyph shifts by 64 - width, and one wider than the cell as the cell width.
    const int32_t width = std::clamp(glyphs.Width(first + n), 1, glyphs.cellWidth);
    EditGlyph(bytes + static_cast<size_t>(n) * glyphs.GlyphBytes(), glyphs.RowBytes(),
              glyphs.cellHeight, width, op);
  }
}

bool IsRotation(GlyphOp op) {
  return op == GlyphOp::RotateCw || op == GlyphOp::RotateCcw;
}

bool ParseNumber(std::string_view text, int64_t& number) {
  int base = 10;
  // from_chars does not accept the 0x prefix in base 16, so it is taken off here. A bare "0x"
  // stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  // The whole text must be used up, so "12a" fails, and so does a number too large for int64_t,
  // which from_chars reports as an error.
  return error == std::errc() && end == text.data() + text.size() && number >= 0;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

// Counts capacity, not size, since that is what the vectors have allocated.
size_t GlyphChange::HeldBytes() const {
  size_t held = patches.capacity() * sizeof(BytePatch);
  for (const BytePatch& patch : patches)
    held += patch.bytes.capacity();
  return held;
}

GlyphChange KeepGlyphs(const GlyphSpan& glyphs, GlyphRange range) {
  GlyphChange change;
  range.first = std::clamp<int64_t>(range.first, 0, glyphs.count);
  // Cuts the count to what is left after `first`: 10 glyphs from 250 on in a font of 256 become 6.
  // An empty result has no patch, so Empty() is true.
  range.count = std::clamp<int64_t>(range.count, 0, glyphs.count - range.first);
  change.glyphs = range;
  if (range.count == 0 || glyphs.bits == nullptr) return change;
  const size_t at = static_cast<size_t>(range.first) * glyphs.GlyphBytes();
  const size_t length = static_cast<size_t>(range.count) * glyphs.GlyphBytes();
  change.patches.push_back({at, {glyphs.bits + at, glyphs.bits + at + length}});
  return change;
}

void SwapChange(const GlyphSpan& glyphs, GlyphChange& change) {
  const size_t held = static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes();
  // Through a small buffer, three copies a piece: swapping byte by byte costs several times more.
  uint8_t buffer[8192];
  for (BytePatch& patch : change.patches) {
    // Testing `at` against `held` first keeps the subtraction from wrapping below zero. A patch
    // that does not fit whole is skipped whole.
    if (glyphs.bits == nullptr || patch.at > held || patch.bytes.size() > held - patch.at) continue;
    uint8_t* font = glyphs.bits + patch.at;
    uint8_t* kept = patch.bytes.data();
    for (size_t done = 0; done < patch.bytes.size(); done += sizeof buffer) {
      const size_t piece = std::min(sizeof buffer, patch.bytes.size() - done);
      std::memcpy(buffer, font + done, piece);
      std::memcpy(font + done, kept + done, piece);
      std::memcpy(kept + done, buffer, piece);
    }
  }
}

bool OpFits(GlyphOp op, const GlyphSpan& glyphs, int64_t n) {
  // Comes first so that Width never reads past the widths.
  if (n < 0 || n >= glyphs.count) return false;
  return !IsRotation(op) || glyphs.Width(n) == glyphs.cellHeight;
}

Problem ApplyOp(const GlyphSpan& glyphs, const GlyphSet& which, GlyphOp op, GlyphChange& change) {
  // Emptied at once, so every early return leaves a change that undoes nothing.
  change = {};
  std::vector<GlyphRange> ranges;
  for (GlyphRange range : which) {
    const int64_t first = std::clamp<int64_t>(range.first, 0, glyphs.count);
    // The end is computed from the unclamped start, so the range {-3, 5} becomes glyphs 0 and 1
    // and is not moved along to 0 to 4.
    const int64_t end =
        std::clamp<int64_t>(range.first + std::max<int64_t>(range.count, 0), first, glyphs.count);
    if (end > first) ranges.push_back({first, end - first});
  }
  // A glyph named twice would be edited twice, and its patches would not swap back in order.
  ranges = NormalGlyphSet(std::move(ranges));
  if (ranges.empty() || glyphs.bits == nullptr || glyphs.cellWidth < 1 || glyphs.cellHeight < 1 ||
      glyphs.cellWidth > MaxCellSide || glyphs.cellHeight > MaxCellSide)
    return {};
  // All glyphs are checked before the first is written, so one that does not fit leaves the whole
  // choice unchanged. The problem names the first such glyph and its size.
  if (IsRotation(op)) {
    for (const GlyphRange& range : ranges) {
      for (int64_t n = range.first; n < range.first + range.count; ++n) {
        if (OpFits(op, glyphs, n)) continue;
        Problem problem =
            Fail(Status::BadGlyph, Detail::Size,
                 std::to_string(glyphs.Width(n)) + "x" + std::to_string(glyphs.cellHeight));
        problem.glyph = n;
        return problem;
      }
    }
  }
  const size_t glyphBytes = glyphs.GlyphBytes();
  // Every byte the change keeps is had before any glyph changes, so a lack of memory changes
  // nothing.
  try {
    change.patches.resize(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
      change.patches[i].at = static_cast<size_t>(ranges[i].first) * glyphBytes;
      change.patches[i].bytes.reserve(static_cast<size_t>(ranges[i].count) * glyphBytes);
    }
  } catch (const std::bad_alloc&) {
    change = {};
    return Fail(Status::OutOfMemory, Detail::None, {});
  }
  // A piece at a time, kept and then changed while it is still in the cache.
  const int64_t piece = std::max<int64_t>(1, static_cast<int64_t>(16384 / glyphBytes));
  for (size_t i = 0; i < ranges.size(); ++i) {
    std::vector<uint8_t>& kept = change.patches[i].bytes;
    for (int64_t n = ranges[i].first; n < ranges[i].first + ranges[i].count; n += piece) {
      const int64_t count = std::min(piece, ranges[i].first + ranges[i].count - n);
      uint8_t* at = glyphs.Glyph(n);
      // Must come before EditRun, which overwrites these bytes. The room was reserved, so the
      // insert cannot run out of memory halfway.
      kept.insert(kept.end(), at, at + static_cast<size_t>(count) * glyphBytes);
      EditRun(glyphs, at, n, count, op);
    }
  }
  // One range from the first glyph touched to the last, gaps included: {2, 1} and {9, 3} give {2,
  // 10}.
  change.glyphs = {ranges.front().first,
                   ranges.back().first + ranges.back().count - ranges.front().first};
  return {};
}

GlyphSet NormalGlyphSet(std::vector<GlyphRange> ranges) {
  std::erase_if(ranges, [](const GlyphRange& range) { return range.count <= 0; });
  std::sort(ranges.begin(), ranges.end(),
            [](const GlyphRange& a, const GlyphRange& b) { return a.first < b.first; });
  GlyphSet set;
  for (const GlyphRange& range : ranges) {
    // Sorting by `first` means a range can only meet the last one kept. With <=, touching ranges
    // merge too: {0, 5} and {5, 3} become {0, 8}. The max below keeps a range nested in the last
    // one from shortening it.
    if (!set.empty() && range.first <= set.back().first + set.back().count) {
      GlyphRange& last = set.back();
      last.count = std::max(last.first + last.count, range.first + range.count) - last.first;
    } else {
      set.push_back(range);
    }
  }
  return set;
}

Problem ParseGlyphSet(std::string_view text, int64_t count, GlyphSet& set) {
  // Stays empty on every failure, because the result is only stored once all items have been read.
  set.clear();
  std::vector<GlyphRange> ranges;
  size_t from = 0;
  while (true) {
    const size_t comma = text.find(',', from);
    const std::string_view item = Trimmed(
        text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    const size_t dash = item.find('-');
    int64_t first = 0;
    int64_t last = 0;
    // A single number is read into both ends. Empty items fail, so empty text and a trailing comma
    // are errors, as is a range that runs backwards. "0x41-0x5a" gives 65 and 90, kept as {65,
    // 26}.
    const bool read = dash == std::string_view::npos
                          ? ParseNumber(item, first) && ParseNumber(item, last)
                          : ParseNumber(Trimmed(item.substr(0, dash)), first) &&
                                ParseNumber(Trimmed(item.substr(dash + 1)), last) && first <= last;
    if (!read) return Fail(Status::BadSyntax, Detail::GlyphItem, std::string(item));
    // Checking `last` is enough, since first <= last holds here. The detail carries both numbers,
    // as in "300|256".
    if (last >= count) {
      return Fail(Status::BadSyntax, Detail::GlyphPast,
                  std::to_string(last) + "|" + std::to_string(count));
    }
    ranges.push_back({first, last - first + 1});
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  set = NormalGlyphSet(std::move(ranges));
  return {};
}

}  // namespace tesvirk
