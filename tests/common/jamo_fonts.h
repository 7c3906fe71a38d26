// Jamo fonts made for the checks: every glyph shows its own number, so a piece taken from a
// wrong set or of a wrong role shows at once.
#pragma once

#include <cstdint>
#include <vector>

#include "Hangul_compose.h"

namespace jamo_fonts {

// Each role writes in rows of its own: the number in binary on the first, a full bar below it.
constexpr int RowOf[3] = {0, 6, 12};

inline std::vector<uint8_t> NumberedFont(const tesvirk::HangulLayout& layout) {
  using tesvirk::JamoRole;
  std::vector<uint8_t> bytes(static_cast<size_t>(layout.Bytes()), 0);
  for (const JamoRole role : {JamoRole::Initial, JamoRole::Medial, JamoRole::Final}) {
    const int32_t sets = role == JamoRole::Initial  ? layout.initialSets
                         : role == JamoRole::Medial ? layout.medialSets
                                                    : layout.finalSets;
    const int32_t perSet = role == JamoRole::Initial  ? tesvirk::InitialSetGlyphs
                           : role == JamoRole::Medial ? tesvirk::MedialSetGlyphs
                                                      : tesvirk::FinalSetGlyphs;
    for (int32_t set = 0; set < sets; ++set) {
      for (int32_t k = 1; k < perSet; ++k) {
        const int32_t n = layout.FirstGlyph(role, set) + k;
        uint8_t* glyph = bytes.data() + static_cast<size_t>(n) * 32;
        const int row = RowOf[static_cast<int>(role)];
        glyph[row * 2] = static_cast<uint8_t>(n >> 8);
        glyph[row * 2 + 1] = static_cast<uint8_t>(n);
        glyph[row * 2 + 2] = 0xFF;
        glyph[row * 2 + 3] = 0xFF;
      }
    }
  }
  return bytes;
}

// The numbers a composed glyph of a numbered font shows, initial first.
inline std::vector<int32_t> ShownGlyphs(const uint8_t* glyph) {
  std::vector<int32_t> shown;
  for (const int row : RowOf) {
    if (glyph[row * 2 + 2] == 0) continue;
    shown.push_back(glyph[row * 2] << 8 | glyph[row * 2 + 1]);
  }
  return shown;
}

}  // namespace jamo_fonts
