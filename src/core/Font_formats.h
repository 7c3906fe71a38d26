// Reading and writing fonts in the formats the rest of the world uses, and the files they live
// in. Everything works on memory; the file functions only move bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "File_io.h"
#include "Font_value.h"
#include "Raw_layout.h"

namespace tesvirk {

enum class Format { Raw, Psf1, Psf2, Bdf, Hex, Png };

// The format a file name's ending names (".Fnt" raw, ".psf"/".psfu" and their ".gz" forms PSF,
// ".bdf", ".hex", ".png"), whatever the case; nothing for an ending it does not know.
std::optional<Format> FormatFromName(std::string_view fileName);
// The format content shows (PSF magic numbers, "STARTFONT", hex lines); gzip data is looked at
// unpacked. Raw when nothing else fits.
Format SniffFormat(std::span<const uint8_t> data);

// The most a gzip stream may unpack to: a whole-Unicode hex font of 16 x 16 glyphs fits with
// room to spare; anything past it is treated as a bomb.
constexpr size_t MaxUnpackedBytes = size_t{128} << 20;

struct ReadOptions {
  // The cell width of raw data, 8 or 16 rows of 16; raw data does not say.
  int32_t rawCellWidth = 16;
  // gzip data that unpacks to more is refused as too large. Only the fuzz targets lower it, so
  // that a small input cannot spend its time unpacking megabytes.
  size_t unpackLimit = MaxUnpackedBytes;
  // Any other raw layout, in place of rawCellWidth. A layout that does not fit the data is
  // LayoutDoesNotFit.
  std::optional<RawLayout> rawLayout;
};

// Reads `data` (gzip-compressed PSF included) as `format` into `font`. On failure the Problem
// says why and `font` is left as it was.
Problem ReadFont(std::span<const uint8_t> data, Format format, const ReadOptions& options,
                 Font& font, Warnings& warnings);

// ReadFileBytes, then ReadFont in the format given, else the name's, else the content's.
Problem LoadFont(const std::string& path, std::optional<Format> format, const ReadOptions& options,
                 Font& font, Warnings& warnings);

// What a PSF file's header says of its glyphs, told even of a font whose glyphs cannot be read.
struct PsfHeader {
  Format format = Format::Psf2;
  int64_t glyphs = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool unicode = false;  // a Unicode table follows the glyphs
};
// The header of PSF data (gzip-compressed too); nothing when it has none.
std::optional<PsfHeader> ReadPsfHeader(std::span<const uint8_t> data);

struct WriteOptions {
  // A PSF2 gets a Unicode table when the font has code points (from its source, or assigned).
  bool psfUnicodeTable = true;
};

// `data` as one gzip member, as a font named ".gz" is written.
Problem GzipBytes(std::span<const uint8_t> data, std::vector<uint8_t>& out);

// Writes `font` as `format` (not Png: the sheet has its own writer).
Problem WriteFont(const Font& font, Format format, const WriteOptions& options,
                  std::vector<uint8_t>& out, Warnings& warnings);

}  // namespace tesvirk
