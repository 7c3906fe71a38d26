// Finding bitmap fonts inside any file: ROM images, programs, data. A quick pass over every
// byte marks the stretches whose bytes behave like glyph rows; only those are looked at closely,
// layout by layout, so a file of gigabytes streams through a few megabytes of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Byte_source.h"
#include "Font_value.h"
#include "Raw_layout.h"

namespace tesvirk {

struct FontHit {
  RawLayout layout;  // offset and count filled in; stride 0
  double score = 0;  // 0 to 1: how surely these bytes are a font in this layout
};

// The least score the tool shows unless told otherwise: no font-free program, library, text,
// random or compressed file we tried comes near it.
constexpr double DefaultMinScore = 0.75;

// Told how many bytes of the source the quick pass has been through; returning false stops the
// search, which then returns the hits found so far.
using FindProgress = std::function<bool(uint64_t bytesDone)>;

// Fills `hits` with the fonts in `source`, best first, overlapping candidates merged into the one
// that explains the bytes best. A read that fails (the file shrank or broke) is ReadFailed, with
// the hits found before it kept.
Problem FindFonts(const ByteSource& source, std::vector<FontHit>& hits,
                  const FindProgress& progress = {});

}  // namespace tesvirk
