#include "Png_sheet.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tesvirk {
namespace {

constexpr int64_t PngMaxSide = 0x7FFFFFFF;
// Rows are painted this many bytes at a time: enough to keep PaintSheet's per-call work small,
// little enough to stay in cache.
constexpr size_t BandBytes = size_t{1} << 20;

struct PngJob {
  const PngSink* sink = nullptr;
  bool sinkFailed = false;
};

void WriteData(png_structp png, png_bytep data, size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  bool taken = false;
  try {
    taken = (*job->sink)({data, length});
  } catch (...) {
    taken = false;
  }
  if (!taken) {
    job->sinkFailed = true;
    png_error(png, "sink");
  }
}

void Flush(png_structp) {}
[[noreturn]] void OnError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Eight 0x00/0xFF pixels into one byte of a 1-bit row, the first pixel in the high bit.
inline uint8_t PackEight(const uint8_t* pixels) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t v;
    std::memcpy(&v, pixels, 8);
    return static_cast<uint8_t>(((v & 0x0102040810204080u) * 0x0101010101010101u) >> 56);
  } else {
    uint8_t byte = 0;
    for (int k = 0; k < 8; ++k)
      byte |= (pixels[k] & 0x80) >> k;
    return byte;
  }
}

void PackRow(const uint8_t* pixels, int64_t width, uint8_t* packed) {
  const int64_t whole = width / 8;
  for (int64_t i = 0; i < whole; ++i)
    packed[i] = PackEight(pixels + 8 * i);
  if (width % 8 != 0) {
    uint8_t last[8] = {};
    std::memcpy(last, pixels + 8 * whole, static_cast<size_t>(width % 8));
    packed[whole] = PackEight(last);
  }
}

// Everything libpng may jump out of lives here, with no object that needs destroying.
bool Encode(png_structp png, png_infop info, const GlyphView& glyphs, const SheetLayout& layout,
            PngCompression compression, int64_t width, int64_t height, Surface& band,
            uint8_t* packed) {
  if (setjmp(png_jmpbuf(png))) return false;
  const bool grey = layout.grid;
  png_set_user_limits(png, PngMaxSide, PngMaxSide);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               grey ? 8 : 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (compression == PngCompression::Fast) {
    // A whole Unicode plane at 1x is 2 MiB of rows: run-length deflate halves it but takes as
    // long as all the rest of the work. Enlarged or grey rows are long runs that it shrinks many
    // times over, quickly.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_set_compression_level(png, !grey && layout.scale == 1 ? 0 : 1);
  }
  png_set_compression_buffer_size(png, 1 << 16);
  png_write_info(png, info);
  if (!grey && layout.scale == 1 && glyphs.cellWidth % 8 == 0) {
    // At 1x a 1-bit row is the glyphs' own row bytes side by side, ink inverted to black.
    const size_t rowBytes = static_cast<size_t>(glyphs.RowBytes());
    for (int64_t y = 0; y < height; ++y) {
      const int64_t first = (y / glyphs.cellHeight) * layout.columns;
      const size_t fontRow = static_cast<size_t>(y % glyphs.cellHeight);
      uint8_t* out = packed;
      for (int64_t n = first; n < first + layout.columns; ++n, out += rowBytes) {
        if (n >= glyphs.count) {
          std::memset(out, 0xFF, rowBytes);
          continue;
        }
        const uint8_t* bits = glyphs.Glyph(n) + fontRow * rowBytes;
        for (size_t j = 0; j < rowBytes; ++j)
          out[j] = static_cast<uint8_t>(~bits[j]);
      }
      png_write_row(png, packed);
    }
    png_write_end(png, nullptr);
    return true;
  }
  for (int64_t top = 0; top < height; top += band.height) {
    Surface part = band;
    part.height = static_cast<int32_t>(std::min<int64_t>(band.height, height - top));
    PaintSheet(glyphs, layout, 0, top, part);
    for (int32_t y = 0; y < part.height; ++y) {
      uint8_t* row = part.pixels + static_cast<size_t>(y) * part.stride;
      if (!grey) {
        PackRow(row, width, packed);
        row = packed;
      }
      png_write_row(png, row);
    }
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

Problem WritePngSheet(const GlyphView& glyphs, const SheetLayout& layout, const PngSink& sink,
                      PngCompression compression) {
  Problem problem;
  if (glyphs.bits == nullptr || glyphs.count <= 0) {
    problem.status = Status::EmptyFont;
    return problem;
  }
  if (glyphs.cellWidth < 1 || glyphs.cellWidth > 64 || glyphs.cellHeight < 1 ||
      glyphs.cellHeight > 64 || layout.columns <= 0 || layout.scale <= 0 ||
      layout.columns > PngMaxSide ||
      layout.scale > PngMaxSide / std::max(glyphs.cellWidth, glyphs.cellHeight) ||
      glyphs.count / layout.columns >= PngMaxSide) {
    problem.status = Status::TooLarge;
    return problem;
  }
  // Rows, columns and pitches are below 2^31 here, so no product below overflows 64 bits.
  const int64_t width = layout.Width(glyphs.cellWidth);
  const int64_t height = layout.Height(glyphs.count, glyphs.cellHeight);
  if (width > PngMaxSide || height > PngMaxSide) {
    problem.status = Status::TooLarge;
    problem.detail = std::to_string(width) + "x" + std::to_string(height);
    return problem;
  }

  std::vector<uint8_t> pixels;
  std::vector<uint8_t> packed;
  Surface band;
  try {
    band.width = static_cast<int32_t>(width);
    band.stride = static_cast<size_t>(width);
    band.height = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(BandBytes / band.stride), 1, height));
    pixels.resize(band.stride * static_cast<size_t>(band.height));
    packed.resize(static_cast<size_t>(width + 7) / 8);
  } catch (const std::bad_alloc&) {
    problem.status = Status::OutOfMemory;
    return problem;
  } catch (const std::length_error&) {
    problem.status = Status::OutOfMemory;
    return problem;
  }
  band.pixels = pixels.data();

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    problem.status = Status::OutOfMemory;
    return problem;
  }
  PngJob job;
  job.sink = &sink;
  png_set_write_fn(png, &job, WriteData, Flush);
  bool written = false;
  try {
    written = Encode(png, info, glyphs, layout, compression, width, height, band, packed.data());
  } catch (const std::bad_alloc&) {
    written = false;  // from painting a band, never from inside libpng
  }
  png_destroy_write_struct(&png, &info);
  if (!written) problem.status = job.sinkFailed ? Status::WriteFailed : Status::OutOfMemory;
  return problem;
}

Problem WritePngSheet(const GlyphView& glyphs, const SheetLayout& layout, std::vector<uint8_t>& out,
                      PngCompression compression) {
  const size_t kept = out.size();
  const auto append = [&out](std::span<const uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  };
  Problem problem = WritePngSheet(glyphs, layout, append, compression);
  if (problem) out.resize(kept);
  return problem;
}

}  // namespace tesvirk
