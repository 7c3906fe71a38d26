// How well the finder finds: fonts of every kind it looks for, made here from the console fonts
// Debian ships (resampled, mirrored, turned into columns, laid side by side) and its Unifont
// (slices, and whole blocks of Hangul, CJK, jamo and kana), written over random places of
// this system's programs and libraries; and how many hits it gives at the default score in files
// that hold no font.
//
//   build/bench/find_accuracy [--trials N] [--seed S]        found rate per kind
//   build/bench/find_accuracy --free FILE...                  false hits per 100 MiB
//
// A planted font is found when the best hit over its bytes has its exact layout (cell, offset,
// count, bit order, columns) and reaches the default score. KIND=text measures only the kinds
// whose name holds the text; DUMP=1 writes each slice with a missed font to
// /tmp/find_accuracy_missN.bin (DUMP=PREFIX to PREFIXN.bin), for `tesvirk-tool find` and
// `sheet --raw` to look at.

#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/common/jamo_fonts.h"
#include "../tests/common/unifont_glyphs.h"
#include "Byte_source.h"
#include "Font_find.h"
#include "Hangul_compose.h"
#include "Raw_layout.h"

namespace {

namespace fs = std::filesystem;
using namespace tesvirk;
using Bytes = std::vector<uint8_t>;

// Glyphs as pixels, one byte a pixel, row by row.
struct Pixels {
  int32_t width = 0, height = 0;
  std::vector<Bytes> glyphs;
  uint8_t At(size_t g, int32_t x, int32_t y) const {
    return glyphs[g][static_cast<size_t>(y * width + x)];
  }
};

Pixels ConsoleFont(const std::string& name) {
  Pixels font;
  gzFile in = gzopen(("/usr/share/consolefonts/" + name).c_str(), "rb");
  if (in == nullptr) return font;
  Bytes raw;
  std::array<uint8_t, 65536> chunk;
  for (int got; (got = gzread(in, chunk.data(), chunk.size())) > 0;)
    raw.insert(raw.end(), chunk.begin(), chunk.begin() + got);
  gzclose(in);
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(raw[at] | raw[at + 1] << 8 | raw[at + 2] << 16 |
                                 static_cast<uint32_t>(raw[at + 3]) << 24);
  };
  size_t start = 0, glyphBytes = 0, count = 0;
  if (raw.size() > 4 && raw[0] == 0x36 && raw[1] == 0x04) {
    count = (raw[2] & 1) ? 512 : 256;
    font.width = 8;
    font.height = raw[3];
    start = 4;
    glyphBytes = raw[3];
  } else if (raw.size() > 32 && raw[0] == 0x72 && raw[1] == 0xB5) {
    start = le32(8);
    count = le32(16);
    glyphBytes = le32(20);
    font.height = static_cast<int32_t>(le32(24));
    font.width = static_cast<int32_t>(le32(28));
  }
  if (glyphBytes == 0 || start + count * glyphBytes > raw.size()) return {};
  const size_t rowBytes = static_cast<size_t>((font.width + 7) / 8);
  for (size_t g = 0; g < count; ++g) {
    Bytes pixels(static_cast<size_t>(font.width * font.height));
    for (int32_t y = 0; y < font.height; ++y)
      for (int32_t x = 0; x < font.width; ++x)
        pixels[static_cast<size_t>(y * font.width + x)] =
            raw[start + g * glyphBytes + static_cast<size_t>(y) * rowBytes +
                static_cast<size_t>(x / 8)] >>
                (7 - x % 8) &
            1;
    font.glyphs.push_back(std::move(pixels));
  }
  return font;
}

// Nearest-neighbour resampling of rows [top, bottom) and columns [left, right) to a new cell.
Pixels Resample(const Pixels& in, int32_t width, int32_t height, int32_t top, int32_t bottom,
                int32_t left, int32_t right) {
  Pixels out;
  out.width = width;
  out.height = height;
  for (size_t g = 0; g < in.glyphs.size(); ++g) {
    Bytes pixels(static_cast<size_t>(width * height));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const int32_t sy = top + y * (bottom - top) / height;
        const int32_t sx = left + x * (right - left) / width;
        pixels[static_cast<size_t>(y * width + x)] = in.At(g, sx, sy);
      }
    out.glyphs.push_back(std::move(pixels));
  }
  return out;
}

// Blank rows added above and below, blank columns to the right.
Pixels Pad(const Pixels& in, int32_t above, int32_t below, int32_t right) {
  Pixels out;
  out.width = in.width + right;
  out.height = in.height + above + below;
  for (size_t g = 0; g < in.glyphs.size(); ++g) {
    Bytes pixels(static_cast<size_t>(out.width * out.height), 0);
    for (int32_t y = 0; y < in.height; ++y)
      for (int32_t x = 0; x < in.width; ++x)
        pixels[static_cast<size_t>((y + above) * out.width + x)] = in.At(g, x, y);
    out.glyphs.push_back(std::move(pixels));
  }
  return out;
}

Pixels Slice(const Pixels& in, size_t first, size_t count) {
  Pixels out = in;
  out.glyphs.assign(in.glyphs.begin() + static_cast<std::ptrdiff_t>(first),
                    in.glyphs.begin() + static_cast<std::ptrdiff_t>(first + count));
  return out;
}

// Bytes of the glyphs in a layout (offset and count left to the caller).
Bytes Encode(const Pixels& font, RawLayout layout) {
  layout.offset = 0;
  layout.count = static_cast<int64_t>(font.glyphs.size());
  const size_t glyphBytes = layout.GlyphBytes();
  const size_t rowBytes = static_cast<size_t>((font.width + 7) / 8);
  Bytes out(glyphBytes * font.glyphs.size(), 0);
  Bytes rows(rowBytes * static_cast<size_t>(font.height));
  for (size_t g = 0; g < font.glyphs.size(); ++g) {
    std::fill(rows.begin(), rows.end(), 0);
    for (int32_t y = 0; y < font.height; ++y)
      for (int32_t x = 0; x < font.width; ++x)
        if (font.At(g, x, y))
          rows[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8)] |=
              static_cast<uint8_t>(0x80 >> (x % 8));
    EncodeGlyph(layout, rows.data(), out.data() + g * glyphBytes);
  }
  return out;
}

RawLayout Layout(int32_t width, int32_t height, int64_t count, bool lsb = false,
                 bool cols = false) {
  RawLayout layout;
  layout.width = width;
  layout.height = height;
  layout.count = count;
  layout.lsb = lsb;
  layout.cols = cols;
  return layout;
}

struct Made {
  Bytes bytes;
  std::vector<RawLayout> fonts;  // offsets within `bytes`
  bool zerosAround = false;      // put between runs of zero bytes
  std::string what;
};

using Random = std::mt19937_64;
size_t Pick(Random& random, size_t n) {
  return static_cast<size_t>(random() % n);
}
template <typename T>
const T& PickOf(Random& random, const std::vector<T>& items) {
  return items[Pick(random, items.size())];
}

const std::vector<std::string>& Languages() {
  static const std::vector<std::string> names = {"Lat15", "Lat2", "Lat7",  "Greek", "CyrSlav",
                                                 "Uni1",  "Uni2", "Lat38", "Lat4"};
  return names;
}

// An 8-wide font of `height` rows from a console font of a near height.
Pixels EightWide(Random& random, int32_t height, bool many) {
  for (;;) {
    std::string name;
    if (many) {
      name = PickOf(random, std::vector<std::string>{
                                "Uni1-VGA8", "Uni2-VGA16", "Uni2-Fixed16", "Uni2-VGA14",
                                "Uni2-Fixed14", "Uni2-Terminus16", "Uni2-Fixed18", "Uni2-Fixed13"});
    } else {
      const std::string language = PickOf(random, Languages());
      const std::vector<std::string> styles =
          height <= 9    ? std::vector<std::string>{"VGA8"}
          : height <= 13 ? std::vector<std::string>{"Fixed13", "VGA8", "Terminus14"}
          : height <= 15 ? std::vector<std::string>{"VGA14", "Fixed14", "Terminus14", "Fixed15"}
                         : std::vector<std::string>{"VGA16",          "Fixed16", "Terminus16",
                                                    "TerminusBold16", "Fixed18", "VGA14"};
      name = language + "-" + PickOf(random, styles);
    }
    Pixels font = ConsoleFont(name + ".psf.gz");
    if (font.glyphs.empty() || font.width != 8) continue;
    if (many && font.glyphs.size() < 512) continue;
    if (font.height == height) return font;
    if (height < font.height) {
      // Drop the rows glyphs use least: the top one first, then the bottom.
      const int32_t cut = font.height - height;
      const int32_t top = (cut + 1) / 2;
      if (height >= font.height * 3 / 4) return Resample(font, 8, height, top, top + height, 0, 8);
      return Resample(font, 8, height, 0, font.height, 0, 8);
    }
    return Resample(font, 8, height, 0, font.height, 0, 8);
  }
}

Made RowFont(Random& random) {
  Made made;
  const int32_t height = 6 + static_cast<int32_t>(Pick(random, 27));
  const int64_t count = PickOf(random, std::vector<int64_t>{96, 128, 256, 256, 512});
  const bool lsb = random() % 2;
  Pixels font = EightWide(random, height, count == 512);
  font = count == 96 ? Slice(font, 0x20, 96) : Slice(font, 0, static_cast<size_t>(count));
  const RawLayout layout = Layout(8, height, count, lsb);
  made.bytes = Encode(font, layout);
  made.fonts = {layout};
  made.what = "8x" + std::to_string(height);
  return made;
}

// 16 x 16 fonts: Latin ones from Terminus's 16-wide fonts, in code page order; and slices of a
// large font of dense glyphs, each four 8 x 8 letters in a square, as CJK-like as letters get.
Made WideFont(Random& random) {
  Made made;
  if (random() % 2) {
    const std::string name =
        PickOf(random, Languages()) + "-" +
        PickOf(random, std::vector<std::string>{"Terminus32x16", "TerminusBold32x16"});
    Pixels source = ConsoleFont(name + ".psf.gz");
    if (source.glyphs.empty()) source = ConsoleFont("Lat15-Terminus32x16.psf.gz");
    Pixels font = Resample(source, 16, 16, 0, 32, 0, 16);
    const int64_t count = PickOf(random, std::vector<int64_t>{96, 128, 256});
    font = count == 96 ? Slice(font, 0x20, 96) : Slice(font, 0, static_cast<size_t>(count));
    const RawLayout layout = Layout(16, 16, count);
    made.bytes = Encode(font, layout);
    made.fonts = {layout};
    made.zerosAround = count > 96 && random() % 2;
    made.what = "16x16 latin";
    return made;
  }
  // Two thin letters side by side, joined by a stroke across, as CJK glyphs are built of parts.
  const Pixels thin = ConsoleFont(PickOf(random, Languages()) + "-Fixed16.psf.gz");
  const Pixels& small = thin.glyphs.empty() ? ConsoleFont("Lat15-Fixed16.psf.gz") : thin;
  std::vector<size_t> inked;
  for (size_t g = 0x21; g < small.glyphs.size(); ++g)
    if (std::count(small.glyphs[g].begin(), small.glyphs[g].end(), 1) >= 10 &&
        (g < 0xB0 || g > 0xDF))
      inked.push_back(g);
  const size_t count = 96 + Pick(random, 417);
  Pixels font;
  font.width = 16;
  font.height = 16;
  for (size_t g = 0; g < count; ++g) {
    Bytes pixels(256, 0);
    for (int half = 0; half < 2; ++half) {
      const size_t from = PickOf(random, inked);
      for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 7; ++x)
          pixels[static_cast<size_t>(y * 16 + 1 + half * 6 + x)] |= small.At(from, x, y);
    }
    for (int stroke = 0; stroke < 2; ++stroke) {
      const int32_t row = 2 + static_cast<int32_t>(Pick(random, 12));
      // Strokes a pixel wide keep off the ink above and below them, as a thin font's do.
      for (int32_t x = 1; x < 14; ++x)
        if (!pixels[static_cast<size_t>((row - 1) * 16 + x)] &&
            !pixels[static_cast<size_t>((row + 1) * 16 + x)])
          pixels[static_cast<size_t>(row * 16 + x)] = 1;
    }
    font.glyphs.push_back(std::move(pixels));
  }
  const RawLayout layout = Layout(16, 16, static_cast<int64_t>(count));
  made.bytes = Encode(font, layout);
  made.fonts = {layout};
  made.what = "16x16 dense";
  return made;
}

// Slices of GNU Unifont's 16 x 16 glyphs (CJK, Hangul, Latin and other blocks), Debian's data.
Made UnifontSlice(Random& random) {
  static const std::vector<Bytes> wide = [] {
    std::vector<Bytes> glyphs;
    for (auto& [code, glyph] : unifont_glyphs::Wide())
      glyphs.push_back(std::move(glyph));
    return glyphs;
  }();
  Made made;
  if (wide.size() < 1024) return made;
  const size_t count = 96 + Pick(random, 417);
  const size_t first = Pick(random, wide.size() - count);
  for (size_t g = first; g < first + count; ++g)
    made.bytes.insert(made.bytes.end(), wide[g].begin(), wide[g].end());
  made.fonts = {Layout(16, 16, static_cast<int64_t>(count))};
  made.what = "unifont slice from " + std::to_string(first);
  return made;
}

// Whole blocks and long ranges of Unifont's 16 x 16 glyphs, as a Hangul or CJK font holds them:
// all 11,172 Hangul syllables or KS X 1001's 2,350 of them (those EUC-KR encodes), a run of
// 1,000 to 8,000 CJK ideographs or all 20,992 of them, the Hangul jamo block, kana.
Made WholeBlock(Random& random) {
  static const std::map<uint32_t, Bytes> glyphs = unifont_glyphs::Wide();
  Made made;
  auto take = [&](uint32_t first, uint32_t last, const std::function<bool(uint32_t)>& wanted) {
    int64_t count = 0;
    for (auto it = glyphs.lower_bound(first); it != glyphs.end() && it->first <= last; ++it) {
      if (!wanted(it->first)) continue;
      made.bytes.insert(made.bytes.end(), it->second.begin(), it->second.end());
      ++count;
    }
    made.fonts = {Layout(16, 16, count)};
  };
  auto all = [](uint32_t) { return true; };
  switch (Pick(random, 6)) {
    case 0:
      take(0xAC00, 0xD7A3, all);
      made.what = "hangul syllables";
      break;
    case 1: {
      // The syllables of KS X 1001: those that EUC-KR has a code for.
      iconv_t convert = iconv_open("EUC-KR", "UTF-32LE");
      take(0xAC00, 0xD7A3, [&](uint32_t code) {
        char in[4] = {static_cast<char>(code), static_cast<char>(code >> 8), 0, 0};
        char out[8];
        char* from = in;
        char* to = out;
        size_t left = 4, room = sizeof out;
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        return iconv(convert, &from, &left, &to, &room) != static_cast<size_t>(-1);
      });
      iconv_close(convert);
      made.what = "KS X 1001 syllables";
      break;
    }
    case 2: {
      const uint32_t count = 1000 + static_cast<uint32_t>(Pick(random, 7001));
      const uint32_t first = 0x4E00 + static_cast<uint32_t>(Pick(random, 0x9FFF - 0x4E00 - count));
      take(first, first + count - 1, all);
      made.what = "CJK ideographs from " + std::to_string(first);
      break;
    }
    case 3:
      take(0x4E00, 0x9FFF, all);
      made.what = "all CJK ideographs";
      break;
    case 4:
      take(0x1100, 0x11FF, all);
      made.what = "hangul jamo";
      break;
    default:
      take(0x3000, 0x30FF, all);
      made.what = "kana";
      break;
  }
  return made;
}

Made JamoFont(Random& random) {
  Made made;
  const HangulLayout* layout = FindHangulLayout(random() % 2 ? "10x4x4" : "8x4x4");
  made.bytes = jamo_fonts::ShapedFont(*layout);
  made.fonts = {Layout(16, 16, layout->Glyphs())};
  made.what = "jamo";
  return made;
}

// LCD fonts: five columns of letters from Terminus's 6 x 12 (or VGA's 8 x 8 for seven and eight),
// on rows 0 to 6, the bottom row kept clear; six columns are five and a blank one.
Made ColumnFont(Random& random) {
  Made made;
  const int32_t columns = 5 + static_cast<int32_t>(Pick(random, 4));
  const int64_t count = PickOf(random, std::vector<int64_t>{96, 96, 128, 256});
  Pixels font;
  if (columns <= 6) {
    const Pixels source = ConsoleFont(PickOf(random, Languages()) + "-Terminus12x6.psf.gz");
    Pixels narrow =
        Resample(source.glyphs.empty() ? ConsoleFont("Lat15-Terminus12x6.psf.gz") : source, 5, 7, 2,
                 11, 0, 5);
    font = Pad(narrow, 0, 1, columns - 5);
  } else {
    const Pixels source = ConsoleFont(PickOf(random, Languages()) + "-VGA8.psf.gz");
    font = Resample(source.glyphs.empty() ? ConsoleFont("Lat15-VGA8.psf.gz") : source, columns, 8,
                    0, 8, 0, columns);
  }
  font = count == 96 ? Slice(font, 0x20, 96) : Slice(font, 0, static_cast<size_t>(count));
  const RawLayout layout = Layout(columns, 8, count, false, true);
  made.bytes = Encode(font, layout);
  made.fonts = {layout};
  made.what = std::to_string(columns) + "x8 cols";
  return made;
}

Made BackToBack(Random& random) {
  Made made;
  const std::string language = PickOf(random, Languages());
  int64_t at = 0;
  for (const char* style : {"VGA16", "VGA14", "VGA8"}) {
    Pixels font = ConsoleFont(language + "-" + style + ".psf.gz");
    if (font.glyphs.empty()) font = ConsoleFont(std::string("Lat15-") + style + ".psf.gz");
    font = Slice(font, 0, 256);
    RawLayout layout = Layout(8, font.height, 256);
    const Bytes bytes = Encode(font, layout);
    made.bytes.insert(made.bytes.end(), bytes.begin(), bytes.end());
    layout.offset = at;
    made.fonts.push_back(layout);
    at += static_cast<int64_t>(bytes.size());
  }
  made.what = "back to back";
  return made;
}

// Debian's 8-wide console fonts as they are, not resampled: the first 96 (from the space), 128,
// 256 or 512 glyphs in either bit order.
Made ConsoleRows(Random& random) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/share/consolefonts", error)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".psf.gz") && ConsoleFont(name).width == 8) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
  }();
  Made made;
  if (names.empty()) return made;
  const std::string& name = PickOf(random, names);
  Pixels font = ConsoleFont(name);
  std::vector<int64_t> counts = {96, 128, 256};
  if (font.glyphs.size() >= 512) counts.push_back(512);
  const int64_t count = PickOf(random, counts);
  const bool lsb = random() % 2;
  font = count == 96 ? Slice(font, 0x20, 96) : Slice(font, 0, static_cast<size_t>(count));
  const RawLayout layout = Layout(8, font.height, count, lsb);
  made.bytes = Encode(font, layout);
  made.fonts = {layout};
  made.what = name;
  return made;
}

// Programs and libraries of this system, none of them holding a font.
std::vector<std::string> Hosts() {
  std::vector<std::string> hosts;
  for (const char* folder : {"/usr/bin", "/usr/lib/x86_64-linux-gnu"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
      const auto size = entry.file_size(error);
      const std::string name = entry.path().filename().string();
      if (size < 300000 || size > 200000000) continue;
      if (name.find("grub") != std::string::npos || name.find("gif") != std::string::npos) continue;
      hosts.push_back(entry.path().string());
    }
  }
  std::sort(hosts.begin(), hosts.end());
  return hosts;
}

Bytes ReadSlice(const std::string& path, uint64_t from, size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  Bytes out(bytes);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(bytes));
  out.resize(static_cast<size_t>(in.gcount()));
  return out;
}

int Planting(int trials, uint64_t seed) {
  const std::vector<std::string> hosts = Hosts();
  if (hosts.empty()) return 1;
  struct Kind {
    const char* name;
    std::function<Made(Random&)> make;
  };
  const std::vector<Kind> kinds = {{"8-wide rows", RowFont},
                                   {"16x16", WideFont},
                                   {"unifont 16x16", UnifontSlice},
                                   {"jamo sets", JamoFont},
                                   {"cols", ColumnFont},
                                   {"back to back", BackToBack},
                                   {"whole blocks", WholeBlock},
                                   {"console 8-wide", ConsoleRows}};
  Random random(seed);
  const char* only = std::getenv("KIND");
  for (const Kind& kind : kinds) {
    if (only && std::string(kind.name).find(only) == std::string::npos) continue;
    int found = 0, fonts = 0;
    for (int trial = 0; trial < trials; ++trial) {
      Made made = kind.make(random);
      const std::string& host = PickOf(random, hosts);
      const uint64_t size = fs::file_size(host);
      const size_t slice = static_cast<size_t>(std::min<uint64_t>(size, uint64_t{1} << 20));
      Bytes bytes = ReadSlice(host, random() % (size - slice + 1), slice);
      if (made.zerosAround) {
        Bytes padded(64 + Pick(random, 512), 0);
        const size_t before = padded.size();
        padded.insert(padded.end(), made.bytes.begin(), made.bytes.end());
        padded.resize(padded.size() + 64 + Pick(random, 512), 0);
        for (RawLayout& layout : made.fonts)
          layout.offset += static_cast<int64_t>(before);
        made.bytes = std::move(padded);
      }
      if (bytes.size() < made.bytes.size() + 16) bytes.resize(made.bytes.size() + 4096, 0x90);
      const size_t at = Pick(random, bytes.size() - made.bytes.size());
      std::copy(made.bytes.begin(), made.bytes.end(),
                bytes.begin() + static_cast<std::ptrdiff_t>(at));
      std::vector<FontHit> hits;
      FindFonts(ByteSource::Of(bytes), hits);
      for (RawLayout want : made.fonts) {
        want.offset += static_cast<int64_t>(at);
        ++fonts;
        const FontHit* top = nullptr;
        for (const FontHit& hit : hits)
          if (hit.layout.offset < want.End() && want.offset < hit.layout.End() &&
              (!top || hit.score > top->score))
            top = &hit;
        const bool ok =
            top && LayoutText(top->layout) == LayoutText(want) && top->score >= DefaultMinScore;
        found += ok;
        if (!ok && std::getenv("DUMP")) {
          static int dumped = 0;
          const std::string prefix = std::string(std::getenv("DUMP")) == "1"
                                         ? "/tmp/find_accuracy_miss"
                                         : std::getenv("DUMP");
          std::ofstream(prefix + std::to_string(dumped++) + ".bin", std::ios::binary)
              .write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        }
        if (!ok)
          std::printf(
              "  missed %s %s in %s at %zu: %s\n", made.what.c_str(), LayoutText(want).c_str(),
              fs::path(host).filename().c_str(), at,
              top ? (LayoutText(top->layout) + " score " + std::to_string(top->score)).c_str()
                  : "no hit");
      }
    }
    std::printf("%-14s %4d of %4d found exactly (%.1f%%)\n", kind.name, found, fonts,
                100.0 * found / std::max(1, fonts));
    std::fflush(stdout);
  }
  return 0;
}

int FontFree(const std::vector<std::string>& files) {
  uint64_t scanned = 0;
  int shown = 0;
  for (const std::string& file : files) {
    ByteSource source;
    if (OpenByteSource(file, source)) continue;
    std::vector<FontHit> hits;
    FindFonts(source, hits);
    scanned += source.size;
    for (const FontHit& hit : hits)
      if (hit.score >= DefaultMinScore) {
        ++shown;
        std::printf("  %s: %s score %.3f\n", file.c_str(), LayoutText(hit.layout).c_str(),
                    hit.score);
      }
  }
  const double mib = static_cast<double>(scanned) / (1 << 20);
  std::printf("%zu files, %.0f MiB, %d hits at the default score, %.2f per 100 MiB\n", files.size(),
              mib, shown, mib > 0 ? shown * 100 / mib : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int trials = 100;
  uint64_t seed = 1;
  std::vector<std::string> free;
  bool freeMode = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--trials" && i + 1 < argc) {
      trials = std::atoi(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--free") {
      freeMode = true;
    } else {
      free.push_back(arg);
    }
  }
  return freeMode ? FontFree(free) : Planting(trials, seed);
}
