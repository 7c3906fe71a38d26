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
  FileChanged,    // the file changed size while it was read: what was read is not the file
  CannotCreate,   // the output or its temporary cannot be made
  WriteFailed,    // a write, flush or rename failed; the old file is untouched
  NoWholeGlyph,   // a raw file shorter than one glyph
  Truncated,      // the data ends before its header says it does
  BadHeader,      // a magic number, version or size that cannot be
  BadSyntax,      // a line of text that is not of the format (BDF, hex)
  BadGlyph,       // a glyph that does not fit its cell, or a cell past 64 x 64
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
  WidenedGlyphs,  // warning: narrow glyphs were widened to the one width of the output (PSF);
                  // `detail` is how many
};

// What in particular a Problem is about, beyond its Status; each front end words it. Where it
// quotes `Problem::detail`, the entry says what that holds.
enum class Detail {
  None,
  Folder,  // the file is a folder, a device, a FIFO or a socket
  Device,
  Fifo,
  Socket,
  StandardOutput,   // the output was standard output, so there was no old file to keep
  FileSize,         // a file past the largest a font is read from
  Header,           // PSF: too short for a header
  Magic,            // PSF: the magic number
  Version,          // PSF2: a version other than 0
  HeaderSize,       // PSF2: a header size below 32 or past the file's end
  GlyphSize,        // PSF: a glyph size of 0, or one that disagrees with the width and height
  Glyphs,           // the glyphs the header counts
  UnicodeTable,     // PSF: the Unicode table
  Utf8,             // PSF2: bytes of the Unicode table that are not UTF-8
  Gzip,             // the gzip data
  StartFont,        // BDF: no STARTFONT first
  FontBox,          // BDF: FONTBOUNDINGBOX missing or not positive; `detail` its size when known
  Numbers,          // BDF: a line without the numbers it needs; `detail` the keyword
  FewerRows,        // BDF: a BITMAP with fewer rows than its BBX
  MoreRows,         // BDF: a BITMAP with more rows than its BBX
  RowDigits,        // BDF: a BITMAP row that is not hex digits of the glyph's width
  NoBitmap,         // BDF: ENDCHAR before BITMAP
  NoEndChar,        // BDF: a glyph without ENDCHAR
  NoStartChar,      // BDF: BITMAP or ENDCHAR outside a glyph
  NoEndProperties,  // BDF: properties without ENDPROPERTIES
  NoEndFont,        // BDF: no ENDFONT
  Advance,          // BDF: a DWIDTH past 16 pixels; `detail` the width
  Size,             // a glyph's or picture's size; `detail` "WxH"
  OutsideCell,      // BDF: a glyph placed outside its cell; `detail` its name
  Wide,             // a 16-pixel glyph where only 8 pixels fit
  CodeDigits,       // hex: a code point that is not hex digits
  Colon,            // hex: no colon after the code point
  GlyphDigits,      // hex: glyph bits that are not hex digits
  OddDigits,        // hex: an odd number of digits
  DigitCount,       // hex: neither 32 nor 64 digits; `detail` how many
  Count,            // `detail` is a count (glyphs, cells), the Status says of what
  CodePage,         // `detail` is the code page's number
  CellWidth,        // a raw font's cell width other than 8 or 16
  Png,              // PNG, which is written and never read
  Psf1,             // PSF1, which is read and never written
  Layout,           // a Hangul jamo layout; `detail` its name
  Latin,            // a Latin companion of 256 8x16 glyphs in code page 437 order
  HexCell,          // hex holds 8x16 and 16x16 only; `detail` the font's "WxH"
  // Raw layouts. Where two values are given, `detail` holds them as "A|B".
  LayoutItem,        // `detail` the item of layout text that cannot be read
  LayoutTwice,       // `detail` an item given twice
  LayoutZero,        // `detail` "stride" or "count", given as 0
  LayoutNumberPast,  // `detail` "name|number as given|largest": a number past int64
  LayoutLsbCols,     // lsb together with cols
  LayoutNeedsCols,   // msb or pages without cols
  LayoutWidth,       // `detail` a cell width past 1 to 64
  LayoutHeight,      // `detail` a cell height past 1 to 64
  LayoutStride,      // `detail` "stride|glyph bytes": a stride below a glyph
  LayoutCount,       // `detail` "count|glyphs the file holds"
  LayoutEmptyFile,   // the file has no bytes
  LayoutOffset,      // `detail` "offset|file bytes": an offset at or past the file's end
  LayoutRoom,        // `detail` "offset|bytes left|glyph bytes": too little after the offset
  LayoutCell,        // `detail` "layout cell|font cell": the font's cell is not the layout's
  LayoutHolds,       // `detail` "glyphs the layout holds|the font's, more"
  // Glyph numbers such as 0x41-0x5a,200.
  GlyphItem,  // `detail` the item that is neither a number nor an ascending range
  GlyphPast,  // `detail` "number|glyphs the font has": a number past the last glyph
};

// What went wrong, with the details a message needs. Unknown details stay at their defaults.
struct Problem {
  Status status = Status::Ok;
  std::string file;        // the file concerned, as named by the caller
  int64_t line = 0;        // 1-based line of a text format, 0 when none
  int64_t glyph = -1;      // glyph number in the source, -1 when none
  uint32_t code = NoCode;  // code point concerned
  Detail about = Detail::None;
  std::string detail;  // the value the Detail quotes, if any
  int32_t error = 0;   // the system's error number (errno) when a system call failed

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
