// A raw font read out of and written back into its file a piece at a time: the same glyphs and
// the same file as reading and writing the file whole, whatever the pieces' edges cut.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../common/files.h"
#include "Byte_source.h"
#include "File_io.h"
#include "Raw_file.h"
#include "Raw_layout.h"

#include <gtest/gtest.h>

using tesvirk::ByteSource;
using tesvirk::Font;
using tesvirk::Problem;
using tesvirk::RawLayout;
using tesvirk::Status;

namespace {

struct PieceCase {
  const char* layout;
  size_t fileBytes;
};

class RawFilePieces : public testing::TestWithParam<PieceCase> {};

// Glyphs across the 1 MiB edges of the pieces, padding between glyphs, a glyph whose next is
// farther than a piece, plain glyphs longer than a piece, every kind of encoding.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RawFilePieces,
    testing::Values(PieceCase{"8x16,offset=0xFFFF3,count=300", 3u << 20},
                    PieceCase{"8x14,offset=1048000,count=256,lsb", (1u << 20) + 5000},
                    PieceCase{"12x12,offset=7,count=40,stride=100000,inverse", 5u << 20},
                    PieceCase{"6x8,offset=0x1FFFFD,count=200,cols", 3u << 20},
                    PieceCase{"16x16,offset=3,count=2,stride=0x180001", 4u << 20},
                    PieceCase{"5x7,offset=1,count=96,cols,pages,msb", 2000},
                    PieceCase{"8x16,offset=5,count=140000", 3u << 20}),
    [](const testing::TestParamInfo<PieceCase>& info) {
      return "Case" + std::to_string(info.index);
    });

TEST_P(RawFilePieces, ReadAndWriteMatchTheWholeFileWay) {
  const Bytes file = RandomBytes(GetParam().fileBytes, 41);
  RawLayout layout;
  ASSERT_FALSE(tesvirk::ParseLayout(GetParam().layout, layout));
  const ByteSource source = ByteSource::Of(file);

  Font whole;
  ASSERT_FALSE(tesvirk::ReadRawLayout(file, layout, whole));
  Font pieces;
  ASSERT_FALSE(tesvirk::ReadRawGlyphs(source, layout, pieces));
  EXPECT_EQ(pieces.cellWidth, whole.cellWidth);
  EXPECT_EQ(pieces.cellHeight, whole.cellHeight);
  EXPECT_EQ(pieces.bits, whole.bits);

  // New glyph bits, padding bits clear as a font value has them.
  RawLayout plain;
  plain.width = layout.width;
  plain.height = layout.height;
  Font cleared;
  ASSERT_FALSE(tesvirk::ReadRawLayout(RandomBytes(whole.bits.size(), 42), plain, cleared));
  Bytes expected;
  ASSERT_FALSE(tesvirk::WriteRawLayout(cleared, layout, file, expected));
  Bytes written;
  size_t largest = 0;
  ASSERT_FALSE(
      tesvirk::WriteRawGlyphsOver(cleared, layout, source, [&](std::span<const uint8_t> bytes) {
        largest = std::max(largest, bytes.size());
        written.insert(written.end(), bytes.begin(), bytes.end());
        return true;
      }));
  EXPECT_TRUE(written == expected) << "the file written differs from the whole-file write";
  EXPECT_LE(largest, size_t{1} << 20);
}

// A file that shrinks or fails under the reader, a sink that cannot take the bytes, a font that
// does not fit the layout: each told, nothing made up.
TEST(RawFile, FailuresAreTold) {
  const Bytes file = RandomBytes(4096, 5);
  RawLayout layout;
  ASSERT_FALSE(tesvirk::ParseLayout("8x16,offset=100,count=64", layout));
  ByteSource shrunk = ByteSource::Of(file);
  shrunk.read = [](uint64_t, std::span<uint8_t>) { return false; };
  Font font;
  EXPECT_EQ(tesvirk::ReadRawGlyphs(shrunk, layout, font).status, Status::ReadFailed);
  EXPECT_TRUE(font.bits.empty());

  ASSERT_FALSE(tesvirk::ReadRawGlyphs(ByteSource::Of(file), layout, font));
  const auto keep = [](std::span<const uint8_t>) { return true; };
  EXPECT_EQ(tesvirk::WriteRawGlyphsOver(font, layout, shrunk, keep).status, Status::ReadFailed);
  EXPECT_EQ(tesvirk::WriteRawGlyphsOver(font, layout, ByteSource::Of(file),
                                        [](std::span<const uint8_t>) { return false; })
                .status,
            Status::WriteFailed);
  RawLayout fewer = layout;
  fewer.count = 10;
  EXPECT_EQ(tesvirk::WriteRawGlyphsOver(font, fewer, ByteSource::Of(file), keep).status,
            Status::TooManyGlyphs);
  RawLayout other = layout;
  other.height = 14;
  EXPECT_EQ(tesvirk::WriteRawGlyphsOver(font, other, ByteSource::Of(file), keep).status,
            Status::LayoutDoesNotFit);
  RawLayout past = layout;
  past.offset = 4000;
  EXPECT_EQ(tesvirk::ReadRawGlyphs(ByteSource::Of(file), past, font).status,
            Status::LayoutDoesNotFit);
}

// A copy made with holes has the same bytes, and runs of zeros take no disk where the file
// system has holes, a zero run at the end included.
TEST(RawFile, ReplacingWithHolesKeepsTheBytesAndTheHoles) {
  TempDir dir;
  const std::string path = dir / "sparse.bin";
  Bytes data = RandomBytes(5000, 8);
  const size_t size = 64u << 20;
  Problem refused;
  refused.status = Status::WriteFailed;
  const auto produce = [&](const tesvirk::ByteSink& sink) {
    const Bytes zeros(1u << 20, 0);
    Bytes head = data;
    head.resize(1u << 20, 0);
    if (!sink(head)) return refused;
    for (size_t at = head.size(); at < size; at += zeros.size())
      if (!sink(zeros)) return refused;
    return Problem{};
  };
  ASSERT_FALSE(tesvirk::ReplaceFileWith(path, produce, true));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(static_cast<size_t>(info.st_size), size);
  const Bytes back = ReadBytes(path);
  ASSERT_EQ(back.size(), size);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  EXPECT_TRUE(
      std::all_of(back.begin() + data.size(), back.end(), [](uint8_t b) { return b == 0; }));
  // Where the file system keeps holes, 63 MiB of zeros were never written.
  const std::string probe = dir / "probe.bin";
  if (!MakeSparse(probe, 64 << 20)) GTEST_SKIP() << "no sparse files here";
  struct stat probeInfo {};
  ASSERT_EQ(::stat(probe.c_str(), &probeInfo), 0);
  if (probeInfo.st_blocks * 512 >= (1 << 20)) GTEST_SKIP() << "this file system has no holes";
  EXPECT_LT(info.st_blocks * 512, 8 << 20);
}

}  // namespace
