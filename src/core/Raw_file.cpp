/*
 * Moves a font's glyphs between a stored file and memory about a mebibyte at a time, so the file
 * itself need not be held. Both functions first fit the layout to the file's size, which settles
 * the glyph count, and leave the bit work to ReadRawLayout and EncodeGlyph. Reading walks pieces
 * of whole glyphs; writing walks the original from start to end and hands the sink as many bytes
 * as the file has, in file order. Reading sets the caller's font at the very end, while a write
 * that fails may already have given the sink its first pieces.
 */
#include "Raw_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Fmt_internal.h"

namespace tesvirk {
namespace {

using fmt::Fail;

constexpr uint64_t PieceBytes = uint64_t{1} << 20;

}  // namespace

Problem ReadRawGlyphs(const ByteSource& source, const RawLayout& layout, Font& font) {
  RawLayout fitted = layout;
  if (Problem bad = FitLayout(fitted, source.size)) return bad;
  const uint64_t stride = static_cast<uint64_t>(fitted.Stride());
  const uint64_t glyph = fitted.GlyphBytes();
  const uint64_t count = static_cast<uint64_t>(fitted.count);
  const uint64_t value = static_cast<uint64_t>(fitted.height) * ((fitted.width + 7) / 8);
  // Dividing the limit rather than multiplying keeps the test itself from overflowing; past it,
  // count * value is at most MaxFileBytes. It is the decoded size that is limited, not the span of
  // the glyphs in the file.
  if (count > static_cast<uint64_t>(MaxFileBytes) / value)
    return Fail(Status::TooLarge, Detail::FileSize);
  // Pieces of whole glyphs; a glyph farther from the next than a piece is read alone.
  const uint64_t perPiece = std::max<uint64_t>(1, PieceBytes / stride);

  Font result;
  result.cellWidth = fitted.width;
  result.cellHeight = fitted.height;
  try {
    result.bits.reserve(static_cast<size_t>(count * value));
    std::vector<uint8_t> piece;
    for (uint64_t first = 0; first < count; first += perPiece) {
      const uint64_t n = std::min(perPiece, count - first);
      // The last glyph of a piece is read without the gap after it, so the final read cannot run
      // past the end of the file. With stride 20, 16 glyph bytes and n = 3 the piece is 2 * 20 +
      // 16 = 56 bytes.
      piece.resize(static_cast<size_t>((n - 1) * stride + glyph));
      if (!source.read(static_cast<uint64_t>(fitted.offset) + first * stride, piece))
        return Fail(Status::ReadFailed);
      // The piece begins on its first glyph, so it is decoded with offset 0 and exactly n glyphs;
      // the stride stays as it was.
      RawLayout part = fitted;
      part.offset = 0;
      part.count = static_cast<int64_t>(n);
      Font glyphs;
      if (Problem bad = ReadRawLayout(piece, part, glyphs)) return bad;
      result.bits.insert(result.bits.end(), glyphs.bits.begin(), glyphs.bits.end());
    }
  } catch (const std::bad_alloc&) {
    return Fail(Status::OutOfMemory);
  }
  font = std::move(result);
  return {};
}

Problem WriteRawGlyphsOver(const GlyphView& font, const RawLayout& layout,
                           const ByteSource& original, const ByteSink& sink) {
  RawLayout fitted = layout;
  if (font.cellWidth != layout.width || font.cellHeight != layout.height) {
    return Fail(Status::LayoutDoesNotFit, Detail::LayoutCell,
                std::to_string(layout.width) + "x" + std::to_string(layout.height) + "|" +
                    std::to_string(font.cellWidth) + "x" + std::to_string(font.cellHeight));
  }
  if (font.count <= 0 || font.bits == nullptr) return Fail(Status::EmptyFont);
  if (Problem bad = FitLayout(fitted, original.size)) return bad;
  const uint64_t glyphs = static_cast<uint64_t>(font.count);
  // Fewer glyphs than the layout holds are accepted: the places after the last one keep the file's
  // bytes.
  if (glyphs > static_cast<uint64_t>(fitted.count)) {
    return Fail(Status::TooManyGlyphs, Detail::LayoutHolds,
                std::to_string(fitted.count) + "|" + std::to_string(glyphs));
  }
  const uint64_t offset = static_cast<uint64_t>(fitted.offset);
  const uint64_t stride = static_cast<uint64_t>(fitted.Stride());
  const uint64_t glyph = fitted.GlyphBytes();

  std::vector<uint8_t> piece;
  std::vector<uint8_t> stored(static_cast<size_t>(glyph));
  try {
    piece.reserve(static_cast<size_t>(PieceBytes));
  } catch (const std::bad_alloc&) {
    return Fail(Status::OutOfMemory);
  }
  if (fitted.IsPlain()) {
    // The glyphs go out as they are held, and only the bytes around them are read: the file's
    // own glyph bytes are never needed.
    const uint64_t glyphsEnd = offset + glyphs * glyph;
    for (uint64_t at = 0; at < original.size;) {
      if (at >= offset && at < glyphsEnd) {
        const uint64_t count = std::min(PieceBytes, glyphsEnd - at);
        if (!sink({font.bits + (at - offset), static_cast<size_t>(count)}))
          return Fail(Status::WriteFailed);
        at += count;
        continue;
      }
      // A read stops at the first glyph or at the end of the file, so the next turn starts exactly
      // on the edge where the bytes change from the file's to the font's.
      const uint64_t stop = at < offset ? offset : original.size;
      piece.resize(static_cast<size_t>(std::min(PieceBytes, stop - at)));
      if (!original.read(at, piece)) return Fail(Status::ReadFailed);
      if (!sink(piece)) return Fail(Status::WriteFailed);
      at += piece.size();
    }
    return {};
  }
  for (uint64_t at = 0; at < original.size; at += piece.size()) {
    piece.resize(static_cast<size_t>(std::min(PieceBytes, original.size - at)));
    if (!original.read(at, piece)) return Fail(Status::ReadFailed);
    const uint64_t end = at + piece.size();
    // The glyphs that have a byte in this piece; one that runs over its edge is encoded whole
    // from the file and only its part here copied.
    uint64_t n = at + 1 > offset + glyph ? (at + 1 - offset - glyph + stride - 1) / stride : 0;
    // The start is the first glyph whose end lies past `at`, a division rounded up. With offset
    // 10, 4 glyph bytes, stride 6 and at = 20 it is (21 - 14 + 5) / 6 = 2: glyph 1 ends at byte
    // 20, glyph 2 starts at 22.
    for (; n < glyphs && offset + n * stride < end; ++n) {
      const uint64_t start = offset + n * stride;
      if (start >= at && start + glyph <= end) {
        EncodeGlyph(fitted, font.Glyph(static_cast<int64_t>(n)), piece.data() + (start - at));
        continue;
      }
      // EncodeGlyph keeps the bits that are not pixels, so it needs the file's bytes under it. A
      // glyph across an edge is encoded again for the next piece, from the same bytes, and the
      // parts join.
      if (!original.read(start, stored)) return Fail(Status::ReadFailed);
      EncodeGlyph(fitted, font.Glyph(static_cast<int64_t>(n)), stored.data());
      const uint64_t from = std::max(start, at);
      const uint64_t to = std::min(start + glyph, end);
      std::memcpy(piece.data() + (from - at), stored.data() + (from - start),
                  static_cast<size_t>(to - from));
    }
    if (!sink(piece)) return Fail(Status::WriteFailed);
  }
  return {};
}

}  // namespace tesvirk
