// Unifont's .hex: one glyph a line, "CODE:BITS", 32 hex digits for 8 x 16 and 64 for 16 x 16.
#include <algorithm>
#include <cstring>

#include "Fmt_internal.h"
#include "Font_convert.h"

namespace tesvirk::fmt {

namespace {

// Reads and writes .hex fonts, in which each line stands alone. ReadHex checks a line completely
// before it adds a glyph to the collector, then maps the code to that glyph and drops it again if
// the code is refused. WriteHex writes one line for each code point and reports the glyphs that
// have none in a single warning.
bool IsBlank(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

Problem ReadHex(std::span<const uint8_t> data, Font& font, Warnings& warnings) {
  // A line with four code digits, the colon and 32 glyph digits has 37 characters; this is only a
  // guess at the number of glyphs.
  GlyphCollector glyphs(data.size() / 37 + 1);
  const uint8_t* const begin = data.data();
  const uint8_t* const end = begin + data.size();
  int64_t line = 0;
  for (const uint8_t* at = begin; at < end;) {
    ++line;
    const uint8_t* stop = static_cast<const uint8_t*>(std::memchr(at, '\n', end - at));
    const uint8_t* next = stop == nullptr ? end : stop + 1;
    if (stop == nullptr) stop = end;
    // Blanks and a carriage return are cut from the line's end only; one at its start fails as a
    // code digit.
    while (stop > at && IsBlank(stop[-1]))
      --stop;
    const uint8_t* p = at;
    at = next;
    if (p == stop) continue;

    uint32_t code = 0;
    int32_t codeDigits = 0;
    for (; p < stop && *p != ':'; ++p, ++codeDigits) {
      const int32_t digit = HexValue(*p);
      if (digit < 0) return Fail(Status::BadSyntax, "code digit", line);
      // Shifting stops once the code is past LastCode, so a long run of digits cannot overflow and
      // come back into range. Leading zeros do no harm.
      if (code <= LastCode) code = code << 4 | static_cast<uint32_t>(digit);
    }
    if (p == stop) return Fail(Status::BadSyntax, "colon", line);
    if (codeDigits == 0) return Fail(Status::BadSyntax, "code digit", line);
    if (code > LastCode) return Fail(Status::BadCode, {}, line, -1, code);
    ++p;

    const size_t digits = static_cast<size_t>(stop - p);
    // With every digit checked here, the loop that fills the glyph can use HexValue without
    // looking for -1.
    for (const uint8_t* q = p; q < stop; ++q)
      if (HexValue(*q) < 0) return Fail(Status::BadSyntax, "glyph digit", line, -1, code);
    if (digits % 2 != 0) return Fail(Status::BadSyntax, "odd length", line, -1, code);
    if (digits != 32 && digits != 64)
      return Fail(Status::BadGlyph, std::to_string(digits) + " digits", line, glyphs.Count(), code);

    const int32_t width = digits == 32 ? 8 : 16;
    const size_t rowBytes = static_cast<size_t>(width / 8);
    uint8_t* glyph = glyphs.Add(width);
    // The collector has two bytes a row by default, hence row * 2: a glyph 8 wide fills the first
    // byte and leaves the second blank.
    for (int32_t row = 0; row < GlyphRows; ++row) {
      for (size_t b = 0; b < rowBytes; ++b, p += 2)
        glyph[row * 2 + b] = static_cast<uint8_t>(HexValue(p[0]) << 4 | HexValue(p[1]));
    }
    if (!glyphs.AddCode(code, line, warnings)) glyphs.DropLast();
  }
  if (glyphs.Count() == 0) return Fail(Status::EmptyFont);
  glyphs.Finish(font, true);
  return {};
}

Problem WriteHex(const Font& font, std::vector<uint8_t>& out, Warnings& warnings) {
  if ((font.cellWidth != 8 && font.cellWidth != 16) || font.cellHeight != GlyphRows) {
    return Fail(Status::BadGlyph, std::to_string(font.cellWidth) + "x" +
                                      std::to_string(font.cellHeight) +
                                      "; hex takes 8x16 and 16x16");
  }
  if (font.unicode.empty() && font.Count() > int64_t{LastCode} + 1)
    return Fail(Status::TooManyGlyphs, std::to_string(font.Count()));
  const std::vector<Mapping> codes = CodesOf(font);
  // 72 is the longest usual line: six code digits, the colon, 64 glyph digits and the newline.
  out.reserve(codes.size() * 72);
  TextOut text(out);
  std::vector<uint8_t> taken(static_cast<size_t>(font.Count()), 0);
  uint8_t row[2 * GlyphRows];
  for (const Mapping& m : codes) {
    taken[static_cast<size_t>(m.glyph)] = 1;
    const uint8_t* glyph = font.Glyph(m.glyph);
    // Each glyph goes by its own width, so a cell 16 wide can give lines of both 32 and 64 digits.
    const size_t rowBytes = font.Width(m.glyph) <= 8 ? 1 : 2;
    size_t n = 0;
    for (int32_t r = 0; r < GlyphRows; ++r)
      for (size_t b = 0; b < rowBytes; ++b)
        row[n++] = glyph[r * font.RowBytes() + b];
    // Codes past FFFF take more than four digits.
    text.Hex(m.code, 4) << ':';
    text.HexBytes(row, n) << '\n';
  }
  const auto uncoded = std::count(taken.begin(), taken.end(), 0);
  if (uncoded != 0) warnings.push_back(Fail(Status::UncodedGlyphs, std::to_string(uncoded)));
  return {};
}

}  // namespace tesvirk::fmt
