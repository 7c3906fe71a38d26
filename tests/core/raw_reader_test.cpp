#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/files.h"
#include "Byte_source.h"
#include "Raw_file.h"
#include "Raw_layout.h"
#include "Raw_reader.h"

#include <gtest/gtest.h>

using tesvirk::Font;
using tesvirk::Problem;
using tesvirk::RawLayout;
using tesvirk::RawLayoutReader;
using tesvirk::Status;

namespace {

RawLayout Parsed(const std::string& text) {
  RawLayout layout;
  EXPECT_FALSE(tesvirk::ParseLayout(text, layout)) << text;
  return layout;
}

bool SameGlyphs(const tesvirk::GlyphView& view, const Font& font, int64_t count) {
  return std::memcmp(view.bits, font.bits.data(), static_cast<size_t>(count) * font.GlyphBytes()) ==
         0;
}

struct StepCase {
  const char* layout;
  size_t fileBytes;
  size_t step;  // bytes a step asks for
};

class ReaderSteps : public testing::TestWithParam<StepCase> {};

// Read a step at a time, in steps smaller than a glyph, of some glyphs, or of odd sizes, the
// glyphs come out as the whole file read at once gives them, and those not read yet are blank.
TEST_P(ReaderSteps, GivesWhatReadingTheWholeFileGives) {
  const StepCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "font.bin";
  const Bytes file = RandomBytes(c.fileBytes, 61);
  WriteBytes(path, file);
  Font whole;
  ASSERT_FALSE(tesvirk::ReadRawLayout(file, Parsed(c.layout), whole));

  RawLayoutReader reader;
  ASSERT_FALSE(reader.Open(path, Parsed(c.layout)));
  ASSERT_EQ(reader.Glyphs().count, whole.Count());
  ASSERT_EQ(reader.Layout().count, whole.Count());
  int steps = 0;
  while (!reader.Done()) {
    const int64_t before = reader.ReadCount();
    ASSERT_FALSE(reader.ReadOn(c.step));
    ASSERT_GT(reader.ReadCount(), before) << "a step read no glyph";
    ASSERT_TRUE(SameGlyphs(reader.Glyphs(), whole, reader.ReadCount()));
    const tesvirk::GlyphView view = reader.Glyphs();
    const size_t from = static_cast<size_t>(reader.ReadCount()) * view.GlyphBytes();
    const size_t all = static_cast<size_t>(view.count) * view.GlyphBytes();
    for (size_t at = from; at < all; at += 4093)
      ASSERT_EQ(view.bits[at], 0) << "an unread glyph is not blank";
    ++steps;
  }
  EXPECT_GT(steps, 1);
  EXPECT_FALSE(reader.ReadOn(c.step)) << "a step past the end";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReaderSteps,
                         testing::Values(StepCase{"8x16", 4096 + 7, 1000},
                                         StepCase{"16x16,lsb", 32 * 300, 32 * 7},
                                         StepCase{"8x16,cols", 16 * 500, 5000},
                                         StepCase{"8x14,offset=100,stride=20,count=200", 5000, 999},
                                         StepCase{"12x12,cols,pages,msb,inverse", 24 * 100 + 5, 1},
                                         StepCase{"16x16,stride=4000", 40000, 100},
                                         StepCase{"5x7,offset=3,lsb,inverse", 3000, 64}),
                         [](const testing::TestParamInfo<StepCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// A file cut short or grown between steps is no longer the file whose first glyphs were read:
// the next step says so, and keeps what was read.
TEST(RawLayoutReader, TellsAFileCutOrGrownWhileItIsRead) {
  for (const off_t newSize : {off_t{3000}, off_t{40000}, off_t{32 * 1000 + 1}}) {
    SCOPED_TRACE(newSize);
    TempDir dir;
    const std::string path = dir / "font.bin";
    WriteBytes(path, RandomBytes(32 * 1000, 62));
    RawLayoutReader reader;
    ASSERT_FALSE(reader.Open(path, Parsed("16x16,lsb")));
    ASSERT_FALSE(reader.ReadOn(32 * 10));
    ASSERT_EQ(::truncate(path.c_str(), newSize), 0);
    const Problem problem = reader.ReadAll();
    EXPECT_EQ(problem.status, Status::FileChanged);
    EXPECT_EQ(problem.file, path);
    EXPECT_FALSE(reader.Done());
    EXPECT_GE(reader.ReadCount(), 10);
  }
}

// What cannot be read is told before any memory is taken for glyphs.
TEST(RawLayoutReader, RefusesWhatItCannotRead) {
  TempDir dir;
  WriteBytes(dir / "small.bin", Bytes(100, 1));
  WriteBytes(dir / "empty.bin", {});
  const struct {
    std::string path;
    const char* layout;
    Status status;
  } rows[] = {
      {dir / "missing.bin", "8x16", Status::CannotOpen},
      {dir.Path().string(), "8x16", Status::NotAFile},
      {dir / "small.bin", "8x16,offset=100", Status::LayoutDoesNotFit},
      {dir / "small.bin", "16x16,count=4", Status::LayoutDoesNotFit},
      {dir / "empty.bin", "8x16", Status::LayoutDoesNotFit},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path + " " + row.layout);
    RawLayoutReader reader;
    const Problem problem = reader.Open(row.path, Parsed(row.layout));
    EXPECT_EQ(problem.status, row.status);
    EXPECT_EQ(reader.Glyphs().bits, nullptr);
  }
}

}  // namespace

namespace {

// Over its own file a font's bytes go out as the file with only the glyph bits replaced, read
// in pieces, whatever lies before, between and after the glyphs.
TEST(WriteRawGlyphsOver, GivesTheFileWithOnlyTheGlyphBitsReplaced) {
  for (const char* text :
       {"8x14,offset=3000000,count=256,stride=15,lsb", "12x12,cols,pages,msb,inverse"}) {
    SCOPED_TRACE(text);
    TempDir dir;
    const std::string path = dir / "font.bin";
    const Bytes file = RandomBytes(text[0] == '8' ? 5000000 : 24 * 100 + 5, 63);
    WriteBytes(path, file);
    RawLayout layout = Parsed(text);
    ASSERT_FALSE(tesvirk::FitLayout(layout, file.size()));
    Font font;
    ASSERT_FALSE(tesvirk::ReadRawLayout(file, layout, font));
    for (size_t i = 0; i < font.bits.size(); i += 3)
      font.bits[i] ^= 0x5A;
    for (size_t row = 0; row < font.bits.size() / font.RowBytes(); ++row)
      font.bits[row * font.RowBytes() + font.RowBytes() - 1] &=
          static_cast<uint8_t>(0xFF << ((8 - font.cellWidth % 8) % 8));

    tesvirk::ByteSource source;
    ASSERT_FALSE(tesvirk::OpenByteSource(path, source));
    Bytes out;
    const Problem problem =
        tesvirk::WriteRawGlyphsOver(font, layout, source, [&](std::span<const uint8_t> bytes) {
          out.insert(out.end(), bytes.begin(), bytes.end());
          return true;
        });
    EXPECT_FALSE(problem);
    Bytes expected;
    ASSERT_FALSE(tesvirk::WriteRawLayout(font, layout, file, expected));
    EXPECT_TRUE(out == expected);
  }
}

}  // namespace
