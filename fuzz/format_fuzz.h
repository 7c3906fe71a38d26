// One fuzz check for each font reader; the fuzz targets and the kept-input test share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class FormatFuzzTarget { Psf1, Psf2, Gzip, Bdf, Hex };

// The name of a target's folder of kept inputs: "psf1", "psf2", "gzip", "bdf", "hex".
std::string_view FormatFuzzName(FormatFuzzTarget target);

// Reads `data` as the target's format and aborts when anything read breaks the font's rules, or
// when its first few glyphs do not survive being written in each format and read again. PSF1 and
// PSF2 inputs start after the magic number, which the check adds, so that every input reaches that
// version's reader.
int FuzzFontFormat(FormatFuzzTarget target, const uint8_t* data, size_t size);
