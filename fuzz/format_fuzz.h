// One fuzz check for each font reader and for raw layouts; the fuzz targets and the kept-input
// test share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class FormatFuzzTarget { Psf1, Psf2, Gzip, Bdf, Hex, Layout };

// The name of a target's folder of kept inputs: "psf1", "psf2", "gzip", "bdf", "hex",
// "layout".
std::string_view FormatFuzzName(FormatFuzzTarget target);

// Reads `data` as the target's format and aborts when anything read breaks the font's rules or
// does not survive being written and read again. PSF1 and PSF2 inputs start after the magic
// number, which the check adds, so that every input reaches that version's reader. A layout
// input is layout text, a line feed, then the file's bytes: the layout is read, fitted and the
// glyphs read, written over the file (which must come back byte for byte) and into a new one.
int FuzzFontFormat(FormatFuzzTarget target, const uint8_t* data, size_t size);
