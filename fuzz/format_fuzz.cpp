#include "format_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "Font_convert.h"
#include "Font_formats.h"

using namespace tesvirk;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckFont(const Font& font) {
  Check(font.cellWidth == 8 || font.cellWidth == 16);
  Check(font.bits.size() % font.GlyphBytes() == 0);
  const int64_t count = font.Count();
  Check(count > 0);
  Check(font.widths.empty() || static_cast<int64_t>(font.widths.size()) == count);
  for (uint8_t width : font.widths)
    Check(width == 8 || (width == 16 && font.cellWidth == 16));
  std::vector<uint32_t> codes;
  for (const Mapping& m : font.unicode) {
    Check(m.code <= LastCode && m.glyph >= 0 && m.glyph < count);
    codes.push_back(m.code);
  }
  std::sort(codes.begin(), codes.end());
  Check(std::adjacent_find(codes.begin(), codes.end()) == codes.end());
}

// A window of at most 4096 code points from the font's lowest, as a raw font.
Font Window(const Font& font, uint32_t first, int32_t cellWidth) {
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
  }
  return "";
}

int FuzzFontFormat(FormatFuzzTarget target, const uint8_t* data, size_t size) {
  std::vector<uint8_t> input;
  Format format = Format::Psf2;
  switch (target) {
    case FormatFuzzTarget::Psf1:
      input = {0x36, 0x04};
      format = Format::Psf1;
      break;
    case FormatFuzzTarget::Psf2:
      input = {0x72, 0xb5, 0x4a, 0x86};
      break;
    case FormatFuzzTarget::Gzip:
      break;
    case FormatFuzzTarget::Bdf:
      format = Format::Bdf;
      break;
    case FormatFuzzTarget::Hex:
      format = Format::Hex;
      break;
  }
  input.insert(input.end(), data, data + size);
  (void)SniffFormat(input);

  Font font;
  Warnings warnings;
  if (ReadFont(input, format, {}, font, warnings)) {
    Check(font.bits.empty() && font.unicode.empty());
    return 0;
  }
  CheckFont(font);
  // Round trips of big fonts teach the fuzzer nothing new and slow it down.
  if (font.Count() > 1024) return 0;

  const std::vector<Mapping> codes = CodesOf(font);
  const uint32_t first = codes.empty() ? 0 : codes.front().code;
  const Font window = Window(font, first, font.cellWidth);
  for (Format to : {Format::Psf2, Format::Hex, Format::Bdf, Format::Raw}) {
    std::vector<uint8_t> out;
    Warnings written;
    Check(!WriteFont(font, to, {}, out, written));
    Font back;
    Warnings read;
    Check(!ReadFont(out, to, {font.cellWidth}, back, read));
    CheckFont(back);
    if (to == Format::Psf2 || to == Format::Raw) {
      Check(back.bits == font.bits);
    } else {
      Check(Window(back, first, font.cellWidth).bits == window.bits);
    }
  }
  return 0;
}
