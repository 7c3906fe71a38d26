// Reading and writing fonts in the formats the rest of the world uses, and the files they live
// in. Everything works on memory; the file functions only move bytes.
#pragma once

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

struct ReadOptions {
  // The cell width of raw data, 8 or 16 rows of 16; raw data does not say.
  int32_t rawCellWidth = 16;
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

struct WriteOptions {
  // A PSF2 gets a Unicode table when the font has code points (from its source, or assigned).
  bool psfUnicodeTable = true;
};

// Writes `font` as `format` (not Png: the sheet has its own writer).
Problem WriteFont(const Font& font, Format format, const WriteOptions& options,
                  std::vector<uint8_t>& out, Warnings& warnings);

}  // namespace tesvirk
