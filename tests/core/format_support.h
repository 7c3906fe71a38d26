// Building font files in memory and reading them back, for the format tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "../common/files.h"

#include "Font_convert.h"
#include "Font_formats.h"

namespace tesvirk {

inline Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline std::string TextOf(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Shifting out the low byte first makes the result independent of the host's byte order:
// 0x12345678 is appended as 78 56 34 12.
inline void PutLe32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A PSF2 header followed by `glyphs` bytes and an optional table.
inline Bytes Psf2(uint32_t count, uint32_t width, uint32_t height, const Bytes& glyphs,
                  const Bytes& table = {}, uint32_t headerSize = 32) {
  // The fields go in as given, with no check that `glyphs` really holds `count` glyphs, so the
  // same helper builds damaged files.
  Bytes out = {0x72, 0xb5, 0x4a, 0x86};
  PutLe32(out, 0);
  PutLe32(out, headerSize);
  PutLe32(out, table.empty() ? 0 : 1);
  PutLe32(out, count);
  // Bytes of one glyph, its rows rounded up to whole bytes: 12 x 24 gives 24 * ((12 + 7) / 8) =
  // 48.
  PutLe32(out, height * ((width + 7) / 8));
  PutLe32(out, height);
  PutLe32(out, width);
  // A headerSize above 32 pads with zeros; the max keeps a smaller one from cutting off fields
  // already written.
  out.resize(std::max<size_t>(out.size(), headerSize), 0);
  out.insert(out.end(), glyphs.begin(), glyphs.end());
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

// cellWidth has to be a multiple of 8, since the division drops any remainder: 8 gives 16 bytes a
// glyph, 16 gives 32.
inline Font RawFont(int32_t cellWidth, int64_t count, uint32_t seed = 1) {
  Font font;
  font.cellWidth = cellWidth;
  font.bits = RandomBytes(static_cast<size_t>(count) * GlyphRows * (cellWidth / 8), seed);
  return font;
}

inline Problem Read(const Bytes& data, Format format, Font& font, Warnings& warnings,
                    int32_t rawCellWidth = 16) {
  ReadOptions options;
  options.rawCellWidth = rawCellWidth;
  return ReadFont(data, format, options, font, warnings);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the caller therefore goes on with whatever font came back.
inline Font ReadOk(const Bytes& data, Format format, Warnings* warningsOut = nullptr) {
  Font font;
  Warnings warnings;
  const Problem problem = Read(data, format, font, warnings);
  EXPECT_EQ(problem.status, Status::Ok) << problem.detail << " line " << problem.line;
  if (warningsOut != nullptr) *warningsOut = warnings;
  return font;
}

inline Bytes WriteOk(const Font& font, Format format, Warnings* warningsOut = nullptr) {
  Bytes out;
  Warnings warnings;
  const Problem problem = WriteFont(font, format, WriteOptions{}, out, warnings);
  EXPECT_EQ(problem.status, Status::Ok) << problem.detail;
  if (warningsOut != nullptr) *warningsOut = warnings;
  return out;
}

inline Font RawOf(const Font& font, RawOptions options = {}, RawReport* reportOut = nullptr) {
  Font raw;
  RawReport report;
  const Problem problem = MakeRaw(font, options, raw, report);
  EXPECT_EQ(problem.status, Status::Ok) << problem.detail;
  if (reportOut != nullptr) *reportOut = report;
  return raw;
}

// One glyph of 16 rows as a hex line's digits, each row `width` pixels.
inline std::string HexDigits(const Font& font, int64_t glyph) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (int32_t row = 0; row < GlyphRows; ++row)
    for (int32_t b = 0; b < font.Width(glyph) / 8; ++b) {
      // Rows are RowBytes() apart but only the glyph's own width is printed, so a narrow glyph in
      // a 16-pixel cell gives 32 digits, not 64.
      const uint8_t byte = font.Glyph(glyph)[row * font.RowBytes() + b];
      text += digits[byte >> 4];
      text += digits[byte & 15];
    }
  return text;
}

inline Bytes Gzip(const Bytes& data) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound leaves room for the whole result, so one Z_FINISH call must reach Z_STREAM_END;
  // the buffer is then cut to the bytes written.
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace tesvirk
