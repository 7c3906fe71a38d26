// Debian's Unifont (package unifont) as 16 x 16 glyphs by code point, for planting wide fonts.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace unifont_glyphs {

// Only the glyphs 16 pixels wide; empty where the package is not installed.
inline std::map<uint32_t, std::vector<uint8_t>> Wide() {
  std::map<uint32_t, std::vector<uint8_t>> glyphs;
  std::ifstream in("/usr/share/unifont/unifont.hex");
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.size() - colon - 1 != 64) continue;
    std::vector<uint8_t> glyph(32);
    for (size_t i = 0; i < 32; ++i)
      glyph[i] = static_cast<uint8_t>(std::stoi(line.substr(colon + 1 + 2 * i, 2), nullptr, 16));
    glyphs[static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16))] =
        std::move(glyph);
  }
  return glyphs;
}

}  // namespace unifont_glyphs
