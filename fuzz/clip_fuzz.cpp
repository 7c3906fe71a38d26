/*
 * Hands the input to one of three clipboard readers and aborts when the outcome breaks a rule. On
 * a refusal, the font passed in must be as it was. On success, CheckFont tests the font before its
 * glyphs are used further, and RoundTrip then writes a few of them as data and as text and reads
 * both back. A picture's glyphs are also compared with its pixels. Aborting is how a failure is
 * reported, so a return of 0 covers refused and accepted input alike.
 */
#include "clip_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Glyph_clipboard.h"

using namespace tesvirk;

namespace {

// Written back and read again, a few glyphs show what thousands would.
constexpr int64_t RoundTripGlyphs = 16;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The leftmost pixel is the top bit of a row's first byte, so x = 10 is bit 0x20 of the second
// byte. Nothing here checks n, x or y; callers stay inside the cell and the count.
bool Ink(const Font& font, int64_t n, int32_t x, int32_t y) {
  return (font.Glyph(n)[y * font.RowBytes() + x / 8] & (0x80 >> (x % 8))) != 0;
}

void CheckFont(const Font& font) {
  Check(font.cellWidth >= 1 && font.cellWidth <= MaxCellSide);
  Check(font.cellHeight >= 1 && font.cellHeight <= MaxCellSide);
  // The sides are tested before this, so that the divisor comes from a cell of at least 1 x 1.
  Check(font.bits.size() % font.GlyphBytes() == 0);
  Check(font.bits.size() <= MaxClipGlyphBytes);
  const int64_t count = font.Count();
  Check(count > 0);
  const size_t rowBytes = static_cast<size_t>(font.RowBytes());
  // The mask covers the bits of a row's last byte that lie past the cell. A cell 12 wide has 2
  // bytes a row and gives 0xFF >> 4 = 0x0F; one 8 wide gives 0, so nothing is tested.
  const uint8_t padding = static_cast<uint8_t>(0xFF >> (font.cellWidth - 8 * (rowBytes - 1)));
  for (size_t at = rowBytes - 1; at < font.bits.size(); at += rowBytes)
    Check((font.bits[at] & padding) == 0);
  // Widths are optional, but a font that has them needs one for each glyph.
  Check(font.widths.empty() || static_cast<int64_t>(font.widths.size()) == count);
  for (size_t n = 0; n < font.widths.size(); ++n) {
    const int32_t width = font.widths[n];
    Check(width >= 1 && width <= font.cellWidth);
    // Ink between a glyph's own width and the cell's edge is refused here because SameShown
    // compares the columns inside the width alone and would miss it.
    for (int32_t y = 0; y < font.cellHeight; ++y)
      for (int32_t x = width; x < font.cellWidth; ++x)
        Check(!Ink(font, static_cast<int64_t>(n), x, y));
  }
  std::vector<uint32_t> codes;
  for (const Mapping& m : font.unicode) {
    Check(m.code <= LastCode && m.glyph >= 0 && m.glyph < count);
    codes.push_back(m.code);
  }
  // Sorting brings equal code points together, so one look at neighbours finds a duplicate. A
  // glyph may have several code points, but a code point has one glyph.
  std::sort(codes.begin(), codes.end());
  Check(std::adjacent_find(codes.begin(), codes.end()) == codes.end());
}

// Cuts a font to its first glyphs. Mappings to glyphs cut away are dropped, as they would point
// past the new count; the others keep their order, which RoundTrip compares too.
Font Head(const Font& font) {
  const int64_t count = std::min(font.Count(), RoundTripGlyphs);
  Font head;
  head.cellWidth = font.cellWidth;
  head.cellHeight = font.cellHeight;
  head.bits.assign(font.bits.begin(),
                   font.bits.begin() + static_cast<std::ptrdiff_t>(count * font.GlyphBytes()));
  if (!font.widths.empty()) head.widths.assign(font.widths.begin(), font.widths.begin() + count);
  for (const Mapping& m : font.unicode)
    if (m.glyph < count) head.unicode.push_back(m);
  return head;
}

// Leaves out the code points, which the caller compares itself.
bool SameGlyphs(const Font& a, const Font& b) {
  return a.cellWidth == b.cellWidth && a.cellHeight == b.cellHeight && a.bits == b.bits &&
         a.widths == b.widths;
}

// Text says each glyph at its own width: the cell it comes back in is as wide as the widest.
bool SameShown(const Font& text, const Font& font) {
  // Equal counts and heights come first, so that the loops below index both fonts within bounds.
  if (text.Count() != font.Count() || text.cellHeight != font.cellHeight) return false;
  int32_t widest = 0;
  for (int64_t n = 0; n < font.Count(); ++n) {
    const int32_t width = font.Width(n);
    widest = std::max(widest, width);
    if (text.Width(n) != width) return false;
    for (int32_t y = 0; y < font.cellHeight; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (Ink(text, n, x, y) != Ink(font, n, x, y)) return false;
  }
  // Glyphs 5 and 7 wide in a cell of 16 must come back in a cell of 7.
  return text.cellWidth == widest;
}

// Every form keeps the glyphs: the own data with their code points too.
void RoundTrip(const Font& whole) {
  const Font font = Head(whole);
  std::vector<uint8_t> data;
  // Readers and writers return a problem that tests false on success, hence the negation.
  Check(!WriteClipData(font, data));
  Font back;
  Check(!ReadClipData(data, back));
  Check(SameGlyphs(back, font) && back.unicode == font.unicode);

  std::string text;
  Check(!WriteClipText(font, {}, text));
  Font fromText;
  Check(!ReadClipText(text, fromText));
  // The font read from text is a new one, so it has to pass the rules itself before its pixels are
  // compared.
  CheckFont(fromText);
  Check(SameShown(fromText, font));
}

int FuzzText(const uint8_t* data, size_t size) {
  Font font;
  // The width is a marker: if it is still 3 after a refusal, the reader did not touch it.
  font.cellWidth = 3;
  if (ReadClipText({reinterpret_cast<const char*>(data), size}, font)) {
    Check(font.cellWidth == 3 && font.bits.empty());
    return 0;
  }
  CheckFont(font);
  RoundTrip(font);
  return 0;
}

int FuzzData(const uint8_t* data, size_t size) {
  Font font;
  font.cellWidth = 3;
  if (ReadClipData({data, size}, font)) {
    Check(font.cellWidth == 3 && font.bits.empty());
    return 0;
  }
  CheckFont(font);
  // Read whole, the data is what writing the glyphs makes, bits past the cell aside.
  std::vector<uint8_t> again;
  // The whole font is written here, not its head, because the length has to match the full input.
  Check(!WriteClipData(font, again));
  Check(again.size() == size);
  RoundTrip(font);
  return 0;
}

int FuzzImage(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The width runs from 1 to 256 and so is never 0 as a divisor below.
  const int64_t width = int64_t{data[0]} + 1;
  const int32_t cellWidth = data[1] % 64 + 1;
  const int32_t cellHeight = data[2] % 64 + 1;
  // Bytes that do not fill a row are dropped: 90 bytes at width 5 are 22 pixels, which make 4
  // rows.
  const int64_t height = static_cast<int64_t>((size - 3) / 4 / static_cast<size_t>(width));
  // Exactly the picture's bytes, so that a read past them is caught.
  const std::vector<uint8_t> rgba(data + 3, data + 3 + height * width * 4);
  Font font;
  font.cellWidth = 3;
  if (ReadClipImage(rgba.data(), width, height, width * 4, cellWidth, cellHeight, font)) {
    // A picture without rows is the one refusal allowed, since the width and the cell's sides are
    // at least 1.
    Check(height == 0 && font.cellWidth == 3 && font.bits.empty());
    return 0;
  }
  CheckFont(font);
  Check(font.widths.empty() && font.unicode.empty());
  // A cell larger than the picture is cut down to it: 40 wide on a picture of 10 gives glyphs 10
  // wide.
  const int64_t glyphWidth = std::min<int64_t>(cellWidth, width);
  const int64_t glyphHeight = std::min<int64_t>(cellHeight, height);
  Check(font.cellWidth == glyphWidth && font.cellHeight == glyphHeight);
  // Only whole cells count. A picture 20 wide with cells of 8 has 2 columns, and its last 4 pixels
  // belong to no glyph.
  const int64_t columns = width / glyphWidth;
  Check(font.Count() == columns * (height / glyphHeight));
  for (int64_t n = 0; n < font.Count(); ++n) {
    for (int64_t y = 0; y < glyphHeight; ++y) {
      for (int64_t x = 0; x < glyphWidth; ++x) {
        // Glyphs are numbered along each row of cells, then down. With 2 columns of 8 x 16 cells,
        // glyph 5 starts at x = 8, y = 32.
        const uint8_t* p = &rgba[static_cast<size_t>(
            ((n / columns * glyphHeight + y) * width + n % columns * glyphWidth + x) * 4)];
        // Over white, in 255ths of white: darker than half is ink.
        const double luminance = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        // A fully transparent pixel comes out as 255 whatever its colour, so it is not ink. Black
        // at alpha 128 gives 127, just dark enough to be ink.
        const double over = (p[3] * luminance + (255 - p[3]) * 255.0) / 255.0;
        const bool ink = (font.Glyph(n)[y * font.RowBytes() + x / 8] & (0x80 >> (x % 8))) != 0;
        // Rounding at the very middle may fall either way.
        if (std::abs(over - 127.5) > 1e-6) Check(ink == (over < 127.5));
      }
    }
  }
  RoundTrip(font);
  return 0;
}

}  // namespace

std::string_view ClipFuzzName(ClipFuzzTarget target) {
  switch (target) {
    case ClipFuzzTarget::Text:
      return "clip_text";
    case ClipFuzzTarget::Image:
      return "clip_image";
    case ClipFuzzTarget::Data:
      return "clip_data";
  }
  return "";
}

int FuzzClipboard(ClipFuzzTarget target, const uint8_t* data, size_t size) {
  switch (target) {
    case ClipFuzzTarget::Text:
      return FuzzText(data, size);
    case ClipFuzzTarget::Image:
      return FuzzImage(data, size);
    case ClipFuzzTarget::Data:
      return FuzzData(data, size);
  }
  return 0;
}
