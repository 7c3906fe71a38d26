// Suggested layouts, judged on fonts nobody here wrote (Debian's console fonts with their PSF
// header stripped, Unifont made a raw plane) and on the jamo fonts of the composition tests.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../common/jamo_fonts.h"
#include "Font_convert.h"
#include "Font_formats.h"
#include "Hangul_compose.h"
#include "Layout_suggest.h"

namespace tesvirk {
namespace {

using Bytes = std::vector<uint8_t>;

// The tests read installed system files. directory_iterator throws when this folder is missing, so
// a machine without the fonts fails the tests rather than skipping them.
const char* const ConsoleFonts = "/usr/share/consolefonts";
const char* const UnifontHex = "/usr/share/unifont/unifont.hex";

// EXPECT rather than ASSERT, because a function that returns a value cannot hold GoogleTest's
// fatal checks. After a reported problem the caller still gets the list, so callers that use
// front() have to check for an empty one.
std::vector<LayoutSuggestion> Suggest(const Bytes& bytes) {
  std::vector<LayoutSuggestion> suggestions;
  const Problem problem = SuggestLayouts(ByteSource::Of(bytes), suggestions);
  EXPECT_FALSE(problem) << static_cast<int>(problem.status);
  return suggestions;
}

// The count comes last in the arguments but first in the text: Cell(8, 16, 256) gives "256 x
// 8x16". The expected strings in FirstCase are typed in this same form, so a change here has to be
// made there too.
std::string Cell(int32_t width, int32_t height, int64_t count) {
  return std::to_string(count) + " x " + std::to_string(width) + "x" + std::to_string(height);
}

// An empty list gives "none", which turns a missing suggestion into a readable mismatch instead of
// a call of front() on an empty vector.
std::string First(const std::vector<LayoutSuggestion>& suggestions) {
  if (suggestions.empty()) return "none";
  const RawLayout& l = suggestions.front().layout;
  return Cell(l.width, l.height, l.count);
}

// Used for failure messages. std::to_string writes six decimals, and the first five characters
// keep three of them: 0.912345 becomes "0.912".
std::string All(const std::vector<LayoutSuggestion>& suggestions) {
  std::string text;
  for (const LayoutSuggestion& s : suggestions)
    text += Cell(s.layout.width, s.layout.height, s.layout.count) + " " +
            std::to_string(s.score).substr(0, 5) + "; ";
  return text;
}

// A console font's glyph bytes, its header and Unicode table left out.
struct ConsoleFont {
  std::string name;
  // Stays 8 for a PSF1 font, whose header has no width because its rows are one byte each. The
  // PSF2 branch overwrites it.
  int32_t width = 8;
  int32_t height = 0;
  int64_t count = 0;
  Bytes glyphs;
};

// gzopen also reads files that are not compressed, so .psf and .psf.gz both work. False means that
// the file did not open, has neither PSF magic, or is shorter than its header claims. The size
// fields may be set by then, but the glyphs are filled only on success.
bool ReadConsoleFont(const std::filesystem::path& path, ConsoleFont& font) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  Bytes data;
  uint8_t buffer[65536];
  int got;
  // gzread returns 0 at the end and -1 on an error, and both end the loop. A damaged archive
  // leaves the bytes unpacked so far, which the length check further down refuses if glyphs are
  // cut off.
  while ((got = gzread(in, buffer, sizeof buffer)) > 0)
    data.insert(data.end(), buffer, buffer + got);
  gzclose(in);
  // Each byte is widened to uint32_t before its shift, since a byte of 0x80 or more moved up 24
  // bits would not fit a signed int. There is no bounds check here: the last field read is at 28
  // to 31, hence the test for 32 bytes before the first call.
  const auto le32 = [&](size_t at) {
    return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
           uint32_t{data[at + 3]} << 24;
  };
  size_t header = 0, glyphBytes = 0;
  // PSF1 has a four-byte header. Bit 0 of the mode byte picks 512 glyphs over 256, and the last
  // byte is both the height and the bytes of a glyph, as a row is one byte.
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    header = 4;
    font.count = (data[2] & 1) ? 512 : 256;
    font.height = data[3];
    glyphBytes = data[3];
  } else if (data.size() >= 32 && le32(0) == 0x864AB572) {
    // The glyphs start where the PSF2 header says it ends, not at a fixed 32, so a longer header
    // is stepped over as well.
    header = le32(8);
    font.count = le32(16);
    glyphBytes = le32(20);
    font.height = static_cast<int32_t>(le32(24));
    font.width = static_cast<int32_t>(le32(28));
  } else {
    return false;
  }
  const size_t bytes = glyphBytes * static_cast<size_t>(font.count);
  // Without this check the iterators below could run past the data. Whatever follows the glyphs,
  // such as the Unicode table, is dropped, so the glyph bytes are exactly count times glyph size.
  if (data.size() < header + bytes) return false;
  font.name = path.filename().string();
  font.glyphs.assign(data.begin() + static_cast<ptrdiff_t>(header),
                     data.begin() + static_cast<ptrdiff_t>(header + bytes));
  return true;
}

// If the font cannot be read the failure is recorded and the returned glyphs are empty, so the
// calling test goes on with no bytes.
ConsoleFont ConsoleFontNamed(const std::string& name) {
  ConsoleFont font;
  EXPECT_TRUE(ReadConsoleFont(std::filesystem::path(ConsoleFonts) / name, font)) << name;
  return font;
}

// Unifont's glyphs from `first` on, `count` of them in 16 x 16 cells, as a raw font of them.
Bytes UnifontCells(uint32_t first, int64_t count) {
  // LoadFont and MakeRaw both give something that tests true on failure, so the || below skips
  // MakeRaw when loading failed. A 16 x 16 cell is 32 bytes: 256 glyphs make 8192.
  Font hex, raw;
  Warnings warnings;
  RawReport report;
  RawOptions options;
  options.cellWidth = 16;
  options.first = first;
  options.count = count;
  if (LoadFont(UnifontHex, Format::Hex, ReadOptions{}, hex, warnings) ||
      MakeRaw(hex, options, raw, report))
    ADD_FAILURE() << "Unifont cannot be read";
  return raw.bits;
}

// The width a console font's glyphs show: its own, or the whole bytes of its rows when some
// glyph has ink in the padding bits (some Terminus fonts do).
int32_t ShownWidth(const ConsoleFont& font) {
  const int32_t rowBytes = (font.width + 7) / 8;
  // A width of whole bytes has no padding. It has to leave here, since the shift below would be by
  // 0 and mark all eight bits of the last byte as padding.
  if (font.width % 8 == 0) return font.width;
  // Padding is the low bits of a row's last byte: a 12-pixel row has 0xFF >> 4 = 0x0F, a 6-pixel
  // row 0xFF >> 6 = 0x03.
  const auto padding = static_cast<uint8_t>(0xFF >> (font.width % 8));
  // Starts at the last byte of the first row and steps a row at a time: for 12 pixels that is
  // bytes 1, 3, 5 and so on. Glyph borders need no care, as rows follow each other without gaps.
  for (size_t i = static_cast<size_t>(rowBytes) - 1; i < font.glyphs.size();
       i += static_cast<size_t>(rowBytes))
    if (font.glyphs[i] & padding) return rowBytes * 8;
  return font.width;
}

TEST(SuggestLayouts, EveryConsoleFontComesOutFirstInItsOwnCell) {
  std::vector<ConsoleFont> fonts;
  for (const auto& entry : std::filesystem::directory_iterator(ConsoleFonts)) {
    ConsoleFont font;
    // Entries that are not PSF fonts, or are cut short, are passed over silently. The count
    // asserted after the loop keeps that from hiding a reader that refuses everything.
    if (ReadConsoleFont(entry.path(), font)) fonts.push_back(std::move(font));
  }
  ASSERT_GT(fonts.size(), 400u);
  int pcCells = 0;
  for (const ConsoleFont& font : fonts) {
    const auto suggestions = Suggest(font.glyphs);
    ASSERT_FALSE(suggestions.empty()) << font.name;
    EXPECT_EQ(First(suggestions), Cell(ShownWidth(font), font.height, font.count))
        << font.name << ": " << All(suggestions);
    // The bytes are exactly the font's glyphs, so the right cell leaves nothing over.
    EXPECT_EQ(suggestions.front().tailBytes, 0) << font.name;
    // Adds 1 or 0 for the classic PC heights. The total is checked at the end, so the test cannot
    // pass on a set of fonts with few of them.
    pcCells += font.width == 8 && (font.height == 8 || font.height == 14 || font.height == 16);
  }
  EXPECT_GT(pcCells, 100);
}

// The bytes come from a plain function pointer, so the lambdas in the table must capture nothing.
// They run inside the test, not while the table is built, so a font is read only by the case that
// uses it.
struct FirstCase {
  const char* name;
  Bytes (*bytes)();
  const char* first;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FirstCase's namespace.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const FirstCase& c, std::ostream* os) {
  *os << c.name;
}

class FirstSuggestion : public ::testing::TestWithParam<FirstCase> {};

// Beyond the first suggestion, the whole list is held to its rules: bounded length, scores from 0
// to 1 that never rise down the list, and sizes that account for the file.
TEST_P(FirstSuggestion, IsTheCellTheFileWasMadeIn) {
  const FirstCase& c = GetParam();
  const Bytes bytes = c.bytes();
  const auto suggestions = Suggest(bytes);
  EXPECT_EQ(First(suggestions), c.first) << bytes.size() << " bytes: " << All(suggestions);
  EXPECT_LE(suggestions.size(), MaxSuggestions);
  for (size_t i = 0; i < suggestions.size(); ++i) {
    const LayoutSuggestion& s = suggestions[i];
    EXPECT_GE(s.score, 0.0);
    EXPECT_LE(s.score, 1.0);
    if (i > 0) {
      EXPECT_LE(s.score, suggestions[i - 1].score);
    }
    // For the 4101-byte case, 8x16 cells give 16 * 256 + 5. With the tail below one glyph, the
    // count is the largest that fits.
    EXPECT_EQ(static_cast<int64_t>(s.layout.GlyphBytes()) * s.layout.count + s.tailBytes,
              static_cast<int64_t>(bytes.size()));
    EXPECT_LT(s.tailBytes, static_cast<int64_t>(s.layout.GlyphBytes()));
    EXPECT_TRUE(s.layout.IsPlain());
    EXPECT_EQ(s.layout.offset, 0);
  }
}

// The result of the lookup is dereferenced unchecked, so the name must be one FindHangulLayout
// knows.
Bytes Jamo(const char* layout) {
  return jamo_fonts::ShapedFont(*FindHangulLayout(layout));
}

// Works on its own copy of the bytes. The tail must be shorter than one glyph of the case, or the
// expected count would be too low.
Bytes WithTail(Bytes bytes, size_t tail) {
  bytes.resize(bytes.size() + tail, 0x5A);
  return bytes;
}

// The number in a case's name is its size in bytes. Pairs of equal size are deliberate: 8192 bytes
// are 512 glyphs of 16 bytes or 256 of 32, and the expected answers differ. The names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FirstSuggestion,
    ::testing::Values(
        FirstCase{"Vga8x8_2048", [] { return ConsoleFontNamed("Lat15-VGA8.psf.gz").glyphs; },
                  "256 x 8x8"},
        // The same size, but 8 x 16 glyphs: the content decides, not the size.
        FirstCase{"Vga8x16FirstHalf_2048",
                  [] {
                    Bytes glyphs = ConsoleFontNamed("Lat15-VGA16.psf.gz").glyphs;
                    // 2048 bytes are the first 128 glyphs of 16 bytes, the length of 256 glyphs of
                    // 8.
                    glyphs.resize(2048);
                    return glyphs;
                  },
                  "128 x 8x16"},
        FirstCase{"Vga8x14_3584", [] { return ConsoleFontNamed("Lat15-VGA14.psf.gz").glyphs; },
                  "256 x 8x14"},
        FirstCase{"Vga8x16_4096", [] { return ConsoleFontNamed("Lat15-VGA16.psf.gz").glyphs; },
                  "256 x 8x16"},
        FirstCase{"Narrow512Glyphs8x16_8192",
                  [] { return ConsoleFontNamed("Uni2-VGA16.psf.gz").glyphs; }, "512 x 8x16"},
        FirstCase{"Wide256Glyphs16x16_8192", [] { return UnifontCells(0xAC00, 256); },
                  "256 x 16x16"},
        FirstCase{"WideCjk256Glyphs16x16_8192", [] { return UnifontCells(0x4E00, 256); },
                  "256 x 16x16"},
        FirstCase{"Jamo8x4x4_11520", [] { return Jamo("8x4x4"); }, "360 x 16x16"},
        FirstCase{"Jamo10x4x4_12800", [] { return Jamo("10x4x4"); }, "400 x 16x16"},
        FirstCase{"NumberedJamo8x4x4_11520",
                  [] { return jamo_fonts::NumberedFont(*FindHangulLayout("8x4x4")); },
                  "360 x 16x16"},
        FirstCase{"UnifontPlane_2097152", [] { return UnifontCells(0, 65536); }, "65536 x 16x16"},
        FirstCase{"Vga8x16WithATail_4101",
                  [] { return WithTail(ConsoleFontNamed("Lat15-VGA16.psf.gz").glyphs, 5); },
                  "256 x 8x16"},
        FirstCase{"Hangul16x16WithATail_8199",
                  [] { return WithTail(UnifontCells(0xAC00, 256), 7); }, "256 x 16x16"},
        FirstCase{"Terminus6x12WithATail_3074",
                  [] { return WithTail(ConsoleFontNamed("Lat15-Terminus12x6.psf.gz").glyphs, 2); },
                  "256 x 6x12"},
        FirstCase{
            "Terminus16x32WithATail_16395",
            [] { return WithTail(ConsoleFontNamed("Lat15-Terminus32x16.psf.gz").glyphs, 11); },
            "256 x 16x32"},
        FirstCase{"Vga8x14WithATail_3587",
                  [] { return WithTail(ConsoleFontNamed("Lat15-VGA14.psf.gz").glyphs, 3); },
                  "256 x 8x14"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of 2 GiB - 1 bytes, a PC font over and over: judged from a small sample, whole glyphs
// counted and the 15 bytes after them told as a tail.
TEST(SuggestLayouts, LargeFileIsJudgedFromASampleOfIt) {
  const Bytes font = ConsoleFontNamed("Lat15-VGA16.psf.gz").glyphs;
  // Has to be fatal: the reader below divides by font.size(), which is 0 if the font was not read.
  ASSERT_EQ(font.size(), 4096u);
  uint64_t bytesRead = 0;
  ByteSource source;
  // 2147483647 = 16 * 134217727 + 15, which gives the count and tail expected below.
  source.size = (uint64_t{1} << 31) - 1;
  source.read = [&](uint64_t offset, std::span<uint8_t> out) {
    EXPECT_LE(offset + out.size(), source.size);
    bytesRead += out.size();
    // The file is never held in memory; each byte is worked out from its offset. Offset 5000 gives
    // font byte 904, as 5000 - 4096 = 904.
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = font[(offset + i) % font.size()];
    return true;
  };
  std::vector<LayoutSuggestion> suggestions;
  ASSERT_FALSE(SuggestLayouts(source, suggestions));
  EXPECT_EQ(First(suggestions), Cell(8, 16, 134217727)) << All(suggestions);
  EXPECT_EQ(suggestions.front().tailBytes, 15);
  // At most 131072 bytes in all, a range read twice being counted twice.
  EXPECT_LE(bytesRead, uint64_t{128} << 10);
}

// Sizes about the edges of what is read whole and of the pieces read from a larger file, and
// of cells of one byte to 64 x 64: every suggestion adds up to the file, and no read passes it.
TEST(SuggestLayouts, EverySuggestionAddsUpToTheFileAtAnySize) {
  std::mt19937 random(15);
  // The last size is past 32 bits, so a size or offset cut to 32 bits would show as a sum that is
  // wrong.
  for (const uint64_t size : {uint64_t{1}, uint64_t{7}, uint64_t{511}, uint64_t{512}, uint64_t{513},
                              uint64_t{4095}, uint64_t{65535}, uint64_t{65536}, uint64_t{65537},
                              uint64_t{81919}, uint64_t{1} << 20, (uint64_t{1} << 32) + 1}) {
    SCOPED_TRACE(size);
    ByteSource source;
    source.size = size;
    source.read = [&](uint64_t offset, std::span<uint8_t> out) {
      EXPECT_LE(offset + out.size(), size);
      // The fixed seed repeats the run. ANDing two draws sets about one bit in four, sparser than
      // plain noise. Reading an offset again gives other bytes, which is harmless because the
      // checks below do not depend on the content.
      for (uint8_t& byte : out)
        byte = static_cast<uint8_t>(random() & random());
      return true;
    };
    std::vector<LayoutSuggestion> suggestions;
    ASSERT_FALSE(SuggestLayouts(source, suggestions));
    ASSERT_FALSE(suggestions.empty());
    EXPECT_LE(suggestions.size(), MaxSuggestions);
    for (const LayoutSuggestion& s : suggestions) {
      EXPECT_EQ(s.layout.GlyphBytes() * static_cast<uint64_t>(s.layout.count) +
                    static_cast<uint64_t>(s.tailBytes),
                size)
          << LayoutText(s.layout);
      EXPECT_GE(s.score, 0.0);
      EXPECT_LE(s.score, 1.0);
      EXPECT_GE(s.layout.width, 1);
      EXPECT_LE(s.layout.width, MaxCellSide);
      EXPECT_LE(s.layout.height, MaxCellSide);
      // Fitted on a copy, so that the failure message shows the layout as it was suggested. A
      // false result means that FitLayout accepts it for this size.
      RawLayout fitted = s.layout;
      EXPECT_FALSE(FitLayout(fitted, size)) << LayoutText(s.layout);
    }
  }
}

TEST(SuggestLayouts, FailedReadIsToldAndEmptyFileHasNone) {
  ByteSource shrunk;
  shrunk.size = 8192;
  shrunk.read = [](uint64_t, std::span<uint8_t>) { return false; };
  // Starts with one element, so finding it empty after the failure proves that the old contents
  // were cleared.
  std::vector<LayoutSuggestion> suggestions(1);
  EXPECT_EQ(SuggestLayouts(shrunk, suggestions).status, Status::ReadFailed);
  EXPECT_TRUE(suggestions.empty());

  const Bytes nothing;
  // An empty file is not a problem, only a file without suggestions.
  EXPECT_FALSE(SuggestLayouts(ByteSource::Of(nothing), suggestions));
  EXPECT_TRUE(suggestions.empty());
  // 0x18 is 00011000: its ink is in the fourth and fifth columns, so five columns are the fewest
  // that hold it, in a single row.
  const Bytes one{0x18};
  EXPECT_EQ(First(Suggest(one)), "1 x 5x1");
}

}  // namespace
}  // namespace tesvirk
