// A bitmap font as a plain value: glyphs in cells of 1 to 64 pixels each way, with the code
// points the source gave them. No globals, no window, no notices: failures come back as a Problem
// that each front end words in its own language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tesvirk {

// The height of the design's two kinds (8 x 16 and 16 x 16), and of a font made by default.
constexpr int32_t GlyphRows = 16;
// The largest cell, pixels each way.
constexpr int32_t MaxCellSide = 64;
constexpr uint32_t NoCode = 0xFFFFFFFFu;
constexpr uint32_t LastCode = 0x10FFFF;

// Why an operation failed, or what a warning is about. Front ends map each to their words.
enum class Status {
  Ok,
  CannotOpen,  // missing, no permission
  NotAFile,    // a folder, device or FIFO where a font file was expected
  TooLarge,    // past what the program takes (2 GiB - 1 for a font file, a gzip bomb)
  OutOfMemory,
  ReadFailed,
  CannotCreate,   // the output or its temporary cannot be made
  WriteFailed,    // a write, flush or rename failed; the old file is untouched
  NoWholeGlyph,   // a raw file shorter than one glyph
  Truncated,      // the data ends before its header says it does
  BadHeader,      // a magic number, version or size that cannot be
  BadSyntax,      // a line of text that is not of the format (BDF, hex)
  BadGlyph,       // a glyph that does not fit a 16-row cell of 8 or 16 pixels
  BadCode,        // a code point past U+10FFFF or negative
  DuplicateCode,  // warning: one code point on two different glyphs; the first is kept
  ShortGlyphs,    // warning: glyphs shorter than 16 rows were centred in the cell
  UnknownFormat,  // a name or content whose format cannot be told
  UnsupportedCodePage,
  TooManyGlyphs,  // more than the output format or a raw font can hold
  EmptyFont,      // nothing to write, or a font file without glyphs
  UncodedGlyphs,  // warning: glyphs without a code point were left out of a format that needs
                  // one (hex, BDF); `detail` is how many
  CodePageNeeds256Glyphs,  // a code page maps exactly 256 glyphs; `detail` is the font's count
  BadLayout,               // raw layout text that cannot be read; `detail` is the item at fault
  LayoutDoesNotFit,        // a raw layout that does not fit the file or the font; `detail` names
                           // the field and its limit
};

// What went wrong, with the details a message needs. Unknown details stay at their defaults.
struct Problem {
  Status status = Status::Ok;
  std::string file;        // the file concerned, as named by the caller
  int64_t line = 0;        // 1-based line of a text format, 0 when none
  int64_t glyph = -1;      // glyph number in the source, -1 when none
  uint32_t code = NoCode;  // code point concerned
  std::string detail;      // a short untranslated fact (a keyword, a value), may be empty

  explicit operator bool() const { return status != Status::Ok; }
};

// Warnings gathered while reading or writing; the operation still succeeded.
using Warnings = std::vector<Problem>;

// One code point the font maps, to the glyph that shows it. A glyph may have several.
struct Mapping {
  uint32_t code;
  int32_t glyph;
  bool operator==(const Mapping&) const = default;
};

struct Font {
  // 1 to 64: every glyph occupies a cell this wide; its rows are ceil(cellWidth / 8) bytes.
  int32_t cellWidth = 8;
  // 1 to 64 rows.
  int32_t cellHeight = GlyphRows;
  // The glyphs one after another, each cellHeight rows from the top, left byte first, bit 0x80
  // leftmost. Bits past cellWidth in a row are 0.
  std::vector<uint8_t> bits;
  // Empty when every glyph is cellWidth wide; otherwise one per glyph, 1 to cellWidth. A narrow
  // glyph uses the left part of its rows.
  std::vector<uint8_t> widths;
  // Empty for a raw font. Otherwise the source's code points in its order; each code point
  // appears once (readers keep the first and warn).
  std::vector<Mapping> unicode;
  // True when the source knows its glyphs by code point only (hex, BDF), so that their order in
  // the file means nothing: made raw, such a font goes by code point.
  bool byCode = false;

  int32_t RowBytes() const { return (cellWidth + 7) / 8; }
  size_t GlyphBytes() const { return static_cast<size_t>(cellHeight) * RowBytes(); }
  int64_t Count() const {
    return GlyphBytes() == 0 ? 0 : static_cast<int64_t>(bits.size() / GlyphBytes());
  }
  const uint8_t* Glyph(int64_t n) const {
    return bits.data() + static_cast<size_t>(n) * GlyphBytes();
  }
  int32_t Width(int64_t n) const {
    return widths.empty() ? cellWidth : widths[static_cast<size_t>(n)];
  }
};

// Glyph bytes held elsewhere (a store, a mapping of a file), seen as a font for drawing.
struct GlyphView {
  const uint8_t* bits = nullptr;
  int64_t count = 0;
  int32_t cellWidth = 8;
  int32_t cellHeight = GlyphRows;

  static GlyphView Of(const Font& font) {
    return {font.bits.data(), font.Count(), font.cellWidth, font.cellHeight};
  }
  int32_t RowBytes() const { return (cellWidth + 7) / 8; }
  size_t GlyphBytes() const { return static_cast<size_t>(cellHeight) * RowBytes(); }
  const uint8_t* Glyph(int64_t n) const { return bits + static_cast<size_t>(n) * GlyphBytes(); }
};

}  // namespace tesvirk
