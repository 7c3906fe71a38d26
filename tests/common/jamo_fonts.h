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

namespace jamo_fonts {

// A jamo font that looks like one: a few consonants and vowels drawn as 5x5 pictures, placed
// where each set puts them (beside a vertical vowel, above a horizontal one, higher with a
// final), so composed syllables can be checked by eye. Jamo without a picture are a box.
inline std::vector<uint8_t> ShapedFont(const tesvirk::HangulLayout& layout) {
  using tesvirk::JamoRole;
  std::vector<uint8_t> bytes(static_cast<size_t>(layout.Bytes()), 0);
  auto plot = [&](int32_t glyph, int x, int y) {
    if (x < 0 || x > 15 || y < 0 || y > 15) return;
    bytes[static_cast<size_t>(glyph) * 32 + static_cast<size_t>(y * 2 + x / 8)] |=
        static_cast<uint8_t>(0x80 >> (x % 8));
  };
  // A 5x5 picture stretched over the box (x, y, w, h).
  auto draw = [&](int32_t glyph, const char* picture, int x, int y, int w, int h) {
    for (int py = 0; py < h; ++py) {
      for (int px = 0; px < w; ++px) {
        if (picture[(py * 5 / h) * 5 + px * 5 / w] == '#') plot(glyph, x + px, y + py);
      }
    }
  };
  auto consonant = [](int32_t jamo, bool final) -> const char* {
    const int ieung = final ? 21 : 11, kiyeok = final ? 1 : 0, nieun = final ? 4 : 2,
              mieum = final ? 16 : 6;
    if (jamo == kiyeok) return "#####....#....#....#....#";
    if (jamo == nieun) return "#....#....#....#....#####";
    if (jamo == mieum) return "######...##...##...######";
    if (jamo == ieung) return ".###.#...##...##...#.###.";
    return "######...##.#.##...######";
  };
  // Initial sets 0-4 without a final, the rest with one; each set's vowel shape decides where.
  for (int32_t set = 0; set < layout.initialSets; ++set) {
    // 0 beside ㅏ, 1 above ㅗ, 2 above ㅜ, 3 by ㅘ, 4 by ㅝ; 8x4x4 has one set for ㅗ and ㅜ with
    // a final and one for both mixed shapes.
    const int32_t kind = set < 5 ? set
                         : layout.initialSets == 8
                             ? std::vector<int32_t>{0, 1, 3}[static_cast<size_t>(set - 5)]
                             : set - 5;
    const bool withFinal = set >= 5;
    const int h = withFinal ? 6 : 9;
    for (int32_t l = 0; l < 19; ++l) {
      const int32_t g = layout.FirstGlyph(JamoRole::Initial, set) + l + 1;
      const char* picture = consonant(l, false);
      if (kind == 0) {
        draw(g, picture, 1, 2, 7, h);
      } else if (kind == 1 || kind == 2) {
        draw(g, picture, 4, 1, 8, withFinal ? 4 : 6);
      } else {
        draw(g, picture, 1, 1, 7, withFinal ? 4 : 5);
      }
    }
  }
  const char* vertical = "..#....#....###..#....#..";    // ㅏ
  const char* down = ".....#####..#....#.......";        // ㅜ
  const char* horizontal = ".......#....#..#####.....";  // ㅗ
  for (int32_t set = 0; set < layout.medialSets; ++set) {
    const bool withFinal = set >= 2;
    const int bottom = withFinal ? 10 : 14;
    for (int32_t v = 0; v < 21; ++v) {
      const int32_t g = layout.FirstGlyph(JamoRole::Medial, set) + v + 1;
      const bool hasVertical = v <= 7 || v == 9 || v == 10 || v == 11 || v == 14 || v == 15 ||
                               v == 16 || v == 19 || v == 20;
      const bool hasHorizontal = v >= 8 && v != 20;
      if (hasVertical) draw(g, vertical, 10, 1, 5, bottom);
      const bool isDown = v >= 13 && v <= 17;
      if (hasHorizontal)
        draw(g, isDown ? down : horizontal, 1, bottom - 5, hasVertical ? 9 : 14, 5);
    }
  }
  for (int32_t set = 0; set < layout.finalSets; ++set) {
    for (int32_t t = 1; t < 28; ++t) {
      const int32_t g = layout.FirstGlyph(JamoRole::Final, set) + t;
      draw(g, consonant(t, true), 3, 11, 10, 4);
    }
  }
  return bytes;
}

}  // namespace jamo_fonts
