/*
 * Puts the input through a font reader, or through the raw layout code, and aborts when the
 * outcome breaks a rule. FuzzFontFormat reads the bytes as the target's format, checks the font,
 * and writes and rereads it in four formats if it is small enough. FuzzLayout instead splits the
 * input into a layout text and a file, and checks that parsing, fitting, reading and writing agree
 * with one another. In both, a refusal ends the run once the caller's objects prove unchanged.
 */
#include "format_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "Font_convert.h"
#include "Font_formats.h"
#include "Raw_layout.h"

using namespace tesvirk;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Aborts at the first broken rule. The sides are tested first because the sizes and the padding
// mask below are worked out from them.
void CheckFont(const Font& font) {
  Check(font.cellWidth >= 1 && font.cellWidth <= MaxCellSide);
  Check(font.cellHeight >= 1 && font.cellHeight <= MaxCellSide);
  Check(font.bits.size() % font.GlyphBytes() == 0);
  const int64_t count = font.Count();
  Check(count > 0);
  // Padding bits are 0.
  const size_t rowBytes = static_cast<size_t>(font.RowBytes());
  // A cell 9 wide has 2 bytes a row and uses one bit of the second, so the mask is 0xFF >> 1 =
  // 0x7F.
  const uint8_t padding = static_cast<uint8_t>(0xFF >> (font.cellWidth - 8 * (rowBytes - 1)));
  for (size_t at = rowBytes - 1; at < font.bits.size(); at += rowBytes)
    Check((font.bits[at] & padding) == 0);
  Check(font.widths.empty() || static_cast<int64_t>(font.widths.size()) == count);
  for (uint8_t width : font.widths)
    Check(width >= 1 && width <= font.cellWidth);
  std::vector<uint32_t> codes;
  for (const Mapping& m : font.unicode) {
    Check(m.code <= LastCode && m.glyph >= 0 && m.glyph < count);
    codes.push_back(m.code);
  }
  // Once sorted, a code point mapped twice sits next to itself.
  std::sort(codes.begin(), codes.end());
  Check(std::adjacent_find(codes.begin(), codes.end()) == codes.end());
}

// A window of at most 4096 code points from the font's lowest, as a raw font.
Font Window(const Font& font, uint32_t first, int32_t cellWidth) {
  // Glyphs are picked by code point, so two fonts that hold them in a different order still give
  // comparable bits. The caller sets the cell width, which keeps the rows of both windows equally
  // long.
  RawOptions options;
  options.first = first;
  options.count = 4096;
  options.cellWidth = cellWidth;
  Font raw;
  RawReport report;
  Check(!MakeRaw(font, options, raw, report));
  return raw;
}

}  // namespace

std::string_view FormatFuzzName(FormatFuzzTarget target) {
  switch (target) {
    case FormatFuzzTarget::Psf1:
      return "psf1";
    case FormatFuzzTarget::Psf2:
      return "psf2";
    case FormatFuzzTarget::Gzip:
      return "gzip";
    case FormatFuzzTarget::Bdf:
      return "bdf";
    case FormatFuzzTarget::Hex:
      return "hex";
    case FormatFuzzTarget::Layout:
      return "layout";
  }
  return "";
}

namespace {

int FuzzLayout(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  const uint8_t* newline = std::find(data, end, '\n');
  // Without a newline there is no file part, and the input is skipped.
  if (newline == end) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data),
                              static_cast<size_t>(newline - data));
  const std::span<const uint8_t> file(newline + 1, end);

  RawLayout layout;
  // The offset is a marker that a refused text must leave alone.
  layout.offset = 12345;
  if (const Problem problem = ParseLayout(text, layout)) {
    Check(problem.status == Status::BadLayout);
    Check(layout.offset == 12345);
    return 0;
  }
  // The printed form reads as the same layout and prints the same.
  const std::string printed = LayoutText(layout);
  RawLayout again;
  Check(!ParseLayout(printed, again));
  Check(LayoutText(again) == printed);

  // Fitting works on a copy. The layout as parsed goes to ReadRawLayout below, which has to reach
  // the same verdict by itself.
  RawLayout fitted = layout;
  Font font;
  font.cellWidth = 3;
  if (const Problem problem = FitLayout(fitted, file.size())) {
    Check(problem.status == Status::LayoutDoesNotFit);
    Check(ReadRawLayout(file, layout, font).status == Status::LayoutDoesNotFit);
    Check(font.cellWidth == 3);
    return 0;
  }
  // A count of 0 leaves the number of glyphs to FitLayout; any other count must stay as given.
  Check(fitted.count > 0 && (layout.count == 0 || fitted.count == layout.count));
  // The last glyph needs room for its own bytes, not for a full stride: 3 glyphs of 16 bytes at a
  // stride of 20 need 2 x 20 + 16 = 56 bytes.
  Check(static_cast<uint64_t>(fitted.offset + (fitted.count - 1) * fitted.Stride()) +
            fitted.GlyphBytes() <=
        file.size());
  Check(!ReadRawLayout(file, layout, font));
  CheckFont(font);
  Check(font.cellWidth == layout.width && font.cellHeight == layout.height);
  Check(font.Count() == fitted.count);
  std::vector<uint8_t> glyph(font.GlyphBytes());
  for (int64_t n = 0; n < std::min<int64_t>(font.Count(), 4); ++n) {
    // Decoding single glyphs must agree with reading the whole file; the first four are enough to
    // compare.
    DecodeGlyph(fitted, file.data() + fitted.offset + n * fitted.Stride(), glyph.data());
    Check(std::equal(glyph.begin(), glyph.end(), font.Glyph(n)));
  }

  std::vector<uint8_t> over;
  // Writing the unchanged glyphs over their own file must return every byte of it, including those
  // that belong to no glyph.
  Check(!WriteRawLayout(font, fitted, file, over));
  Check(std::equal(over.begin(), over.end(), file.begin(), file.end()));
  std::vector<uint8_t> fresh;
  // With no file underneath, bytes outside the glyphs have nothing to match, so only the glyph
  // bits are compared after rereading.
  Check(!WriteRawLayout(font, fitted, {}, fresh));
  Font back;
  Check(!ReadRawLayout(fresh, fitted, back));
  Check(back.bits == font.bits);
  return 0;
}

}  // namespace

int FuzzFontFormat(FormatFuzzTarget target, const uint8_t* data, size_t size) {
  // Layout leaves here, so its case in the switch below does no work.
  if (target == FormatFuzzTarget::Layout) return FuzzLayout(data, size);
  std::vector<uint8_t> input;
  Format format = Format::Psf2;
  switch (target) {
    case FormatFuzzTarget::Psf1:
      // The format's opening bytes are put in front, so that the fuzzer spends its changes on what
      // follows them.
      input = {0x36, 0x04};
      format = Format::Psf1;
      break;
    case FormatFuzzTarget::Psf2:
      input = {0x72, 0xb5, 0x4a, 0x86};
      break;
    // Nothing is put in front here and the format stays Psf2, so the input has to bring its own
    // opening bytes.
    case FormatFuzzTarget::Gzip:
      break;
    case FormatFuzzTarget::Bdf:
      format = Format::Bdf;
      break;
    case FormatFuzzTarget::Hex:
      format = Format::Hex;
      break;
    case FormatFuzzTarget::Layout:
      break;
  }
  input.insert(input.end(), data, data + size);
  (void)SniffFormat(input);

  Font font;
  Warnings warnings;
  if (ReadFont(input, format, {}, font, warnings)) {
    // The font started empty, so a refusal must leave it without glyphs and code points.
    Check(font.bits.empty() && font.unicode.empty());
    return 0;
  }
  CheckFont(font);
  // Round trips of big fonts teach the fuzzer nothing new and slow it down.
  if (font.Count() > 1024) return 0;

  const std::vector<Mapping> codes = CodesOf(font);
  // A font without code points gets a window from 0.
  const uint32_t first = codes.empty() ? 0 : codes.front().code;
  const Font window = Window(font, first, font.cellWidth);
  // Hex holds 8 x 16 and 16 x 16 only, and refuses the rest.
  const bool hexFits =
      (font.cellWidth == 8 || font.cellWidth == 16) && font.cellHeight == GlyphRows;
  for (Format to : {Format::Psf2, Format::Hex, Format::Bdf, Format::Raw}) {
    std::vector<uint8_t> out;
    Warnings written;
    if (to == Format::Hex && !hexFits) {
      // The refusal must carry this very status; another error would count as broken.
      Check(WriteFont(font, to, {}, out, written).status == Status::BadGlyph);
      continue;
    }
    Check(!WriteFont(font, to, {}, out, written));
    Font back;
    Warnings read;
    ReadOptions options;
    // Raw bytes do not say how large a cell is, so the reader is told. The same options go along
    // for the other formats.
    RawLayout plain;
    plain.width = font.cellWidth;
    plain.height = font.cellHeight;
    options.rawLayout = plain;
    Check(!ReadFont(out, to, options, back, read));
    CheckFont(back);
    if (to == Format::Psf2 || to == Format::Raw) {
      // These two are expected to keep each glyph in its place, so the bits must match as a whole.
      Check(back.bits == font.bits);
    } else {
      // Hex and Bdf list glyphs by code point, so the comparison goes through the same window of
      // code points, at the first font's cell width.
      Check(Window(back, first, font.cellWidth).bits == window.bits);
    }
  }
  return 0;
}
