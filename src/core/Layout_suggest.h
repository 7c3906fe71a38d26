// Which raw layouts a file of unknown make could be, judged by its size and by what its bytes
// look like when read in each of them.
#pragma once

#include <cstdint>
#include <vector>

#include "Byte_source.h"
#include "Raw_layout.h"

namespace tesvirk {

struct LayoutSuggestion {
  RawLayout layout;       // plain, at offset 0, count filled in
  double score = 0;       // 0 to 1, higher is likelier
  int64_t tailBytes = 0;  // bytes past the last whole glyph
};

constexpr size_t MaxSuggestions = 10;

// The layouts that fit `file`, best first, at most MaxSuggestions. Cells whose glyph bytes times
// a usual count (96, 128, 256, 512, 1024, 360, 400), or any count of 8 x 16 and 16 x 16, make
// the file's size; when none does, the cells that hold the most likely whole glyphs, the rest of
// the file told as a tail. Only a bounded sample of the file is read, so a file of any size is
// judged in the same short time. A failed read is Status::ReadFailed; an empty file has none.
Problem SuggestLayouts(const ByteSource& file, std::vector<LayoutSuggestion>& suggestions);

}  // namespace tesvirk
