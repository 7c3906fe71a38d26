// tesvirk-tool edit against the operations' definitions pixel by pixel: the order of the
// operations, the glyphs chosen, every format's code points, widths and layout kept, and the
// requests it turns down.
#include <gtest/gtest.h>

#include "../common/glyph_reference.h"
#include "Font_formats.h"
#include "Raw_layout.h"
#include "tool_run.h"

using namespace tesvirk;
using namespace glyph_reference;

namespace {

// Fills in only the cell size and the bits, so the font has no code points or widths of its own
// until a test adds them. The bytes are not measured against the cell here: a caller passes whole
// glyphs, or an empty list it resizes afterwards.
Font RawFont(const Bytes& bytes, int32_t width, int32_t height) {
  Font font;
  font.cellWidth = width;
  font.cellHeight = height;
  font.bits = bytes;
  return font;
}

// A failed read is recorded with EXPECT, so the test goes on with whatever the font then holds,
// and the path in the message tells which file it was. Warnings are dropped.
Font ReadBack(const std::string& path, Format format) {
  Font font;
  Warnings warnings;
  const Problem problem = ReadFont(ReadBytes(path), format, ReadOptions{}, font, warnings);
  EXPECT_FALSE(problem) << path;
  return font;
}

// The ASSERT leaves only this helper, not the test that calls it: when the font cannot be encoded,
// no file is written and the caller carries on to fail at its next step.
void WriteFontFile(const std::string& path, const Font& font, Format format) {
  std::vector<uint8_t> bytes;
  Warnings warnings;
  ASSERT_FALSE(WriteFont(font, format, WriteOptions{}, bytes, warnings));
  WriteBytes(path, bytes);
}

// A font of random pixels with every padding bit 0.
Font RandomFont(int32_t width, int32_t height, int64_t count, uint32_t seed) {
  // A row takes whole bytes, so a 12x12 glyph is 2 * 12 = 24 bytes and 40 of them are 960. The
  // count is cast first to keep the product in size_t.
  Font font = RawFont(RandomBytes(static_cast<size_t>(count) * ((width + 7) / 8) * height, seed),
                      width, height);
  // Passing each glyph through its pixels drops the random bits beyond the cell's width, the last
  // 4 of each row when it is 12 wide. The tests compare whole bytes, so stray padding would show
  // up as a difference no operation made.
  for (int64_t n = 0; n < count; ++n)
    Write(font, n, Read(font, n));
  return font;
}

// One run told twice: flags is what the command line gets, ops is what the reference applies. The
// two must list the same operations in the same order, and a flag whose value stands apart takes
// two entries, as "--shift", "up" does.
struct OpCase {
  const char* name;
  std::vector<std::string> flags;
  std::vector<GlyphOp> ops;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it a case would be shown as raw bytes.
void PrintTo(const OpCase& c, std::ostream* os) {
  *os << c.name;
}

class EditOps : public ::testing::TestWithParam<OpCase> {};

// On a raw 16x16 font (whose flips take the quick way) and a 12x12 one stored by bits in reverse
// (which takes the general one), only on the glyphs chosen, in the order given.
TEST_P(EditOps, ChangeTheChosenGlyphsAsDefinedInTheOrderGiven) {
  const OpCase& c = GetParam();
  TempDir dir;
  // Each pair is a first glyph and a count, so {3, 3} is glyphs 3, 4 and 5. Glyph 39 is the last
  // of the 40, which puts the upper bound to the test.
  const GlyphSet chosen = {{3, 3}, {10, 1}, {39, 1}};
  const Font wide = RandomFont(16, 16, 40, 5);
  WriteBytes(dir / "wide.Fnt", wide.bits);
  std::vector<std::string> args = {"edit", "-k", "2", "--glyphs", "3-5,0xa,39"};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  args.insert(args.end(), {"wide.Fnt", "out.Fnt"});
  ToolResult result = RunTool(args, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  // The whole file is compared, so a glyph outside the chosen ones that changed would fail here
  // too.
  EXPECT_EQ(ReadBytes(dir / "out.Fnt"), After(wide, chosen, c.ops).bits);

  RawLayout layout;
  ASSERT_FALSE(ParseLayout("12x12,lsb", layout));
  const Font odd = RandomFont(12, 12, 40, 6);
  std::vector<uint8_t> stored;
  ASSERT_FALSE(WriteRawLayout(odd, layout, {}, stored));
  WriteBytes(dir / "odd.bin", stored);
  // The same glyphs spelled otherwise: the value is joined with "=", 10 is now decimal and 39 is
  // now 0x27. Both spellings have to select what the first run did.
  args = {"edit", "--raw", "12x12,lsb", "--glyphs=3-5,10,0x27"};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  args.insert(args.end(), {"odd.bin", "out.bin"});
  result = RunTool(args, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  Font back;
  // The layout text gives no count, so the layout is fitted to the stored size before it is used
  // for reading. The edit must not change the length, which is why the size before it serves.
  ASSERT_FALSE(FitLayout(layout, stored.size()));
  ASSERT_FALSE(ReadRawLayout(ReadBytes(dir / "out.bin"), layout, back));
  EXPECT_EQ(back.bits, After(odd, chosen, c.ops).bits);
}

// The turns can run here because both fonts have square cells. Shift is given once with a separate
// value and once with "=". Three equal turns and a repeated bold check that a flag given again is
// applied again and not merged with the first. GoogleTest needs the names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, EditOps,
    ::testing::Values(
        OpCase{"flip_h", {"--flip-h"}, {GlyphOp::FlipH}},
        OpCase{"flip_v", {"--flip-v"}, {GlyphOp::FlipV}},
        OpCase{"rotate_cw", {"--rotate-cw"}, {GlyphOp::RotateCw}},
        OpCase{"rotate_ccw", {"--rotate-ccw"}, {GlyphOp::RotateCcw}},
        OpCase{"shift_up", {"--shift", "up"}, {GlyphOp::ShiftUp}},
        OpCase{"shift_down", {"--shift=down"}, {GlyphOp::ShiftDown}},
        OpCase{"shift_left", {"--shift", "left"}, {GlyphOp::ShiftLeft}},
        OpCase{"shift_right", {"--shift", "right"}, {GlyphOp::ShiftRight}},
        OpCase{"invert", {"--invert"}, {GlyphOp::Invert}},
        OpCase{"bold", {"--bold"}, {GlyphOp::Bold}}, OpCase{"clear", {"--clear"}, {GlyphOp::Clear}},
        // Neither turns nor flips commute with each other, so the order shows.
        OpCase{"flip_then_turn", {"--flip-h", "--rotate-cw"}, {GlyphOp::FlipH, GlyphOp::RotateCw}},
        OpCase{"turn_then_flip", {"--rotate-cw", "--flip-h"}, {GlyphOp::RotateCw, GlyphOp::FlipH}},
        OpCase{"bold_twice_then_invert",
               {"--bold", "--shift", "right", "--bold", "--invert"},
               {GlyphOp::Bold, GlyphOp::ShiftRight, GlyphOp::Bold, GlyphOp::Invert}},
        OpCase{"three_turns",
               {"--rotate-cw", "--rotate-cw", "--rotate-cw"},
               {GlyphOp::RotateCw, GlyphOp::RotateCw, GlyphOp::RotateCw}}),
    [](const ::testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

// GoogleTest builds a new fixture for every test, so each starts with its own directory. File
// names in the arguments are relative to it, since Run passes it on to the tool.
class EditFormats : public ::testing::Test {
 protected:
  ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, dir); }
  TempDir dir;
};

// Code points run against the glyph order: glyph 0 gets 0x423 and glyph 19 gets 0x410, so a table
// rebuilt by counting upwards would not match. Glyph 4, one of those edited, has a second code
// point, 0x2603, that must survive as well.
TEST_F(EditFormats, PsfKeepsItsUnicodeTable) {
  Font font = RandomFont(8, 16, 20, 7);
  for (int32_t n = 0; n < 20; ++n)
    font.unicode.push_back({static_cast<uint32_t>(0x410 + 19 - n), n});
  font.unicode.push_back({0x2603, 4});
  WriteFontFile(dir / "in.psf", font, Format::Psf2);
  const ToolResult result =
      Run({"edit", "--glyphs", "2-4", "--invert", "--flip-v", "in.psf", "out.psf"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The input is read back too, instead of using the font built above, so both sides of the
  // comparison have been through the same format and only the edit can set them apart.
  const Font in = ReadBack(dir / "in.psf", Format::Psf2);
  const Font out = ReadBack(dir / "out.psf", Format::Psf2);
  EXPECT_EQ(out.unicode, in.unicode);
  EXPECT_EQ(out.bits, After(in, {{2, 3}}, {GlyphOp::Invert, GlyphOp::FlipV}).bits);
}

TEST_F(EditFormats, BdfGlyphsChangeWithinTheirOwnWidths) {
  Font font = RawFont({}, 12, 10);
  // The resize fills with zeros, so pixels right of a glyph's own width start out off; the loop
  // below sets only those inside it.
  font.bits.resize(6 * font.GlyphBytes());
  font.widths = {12, 1, 5, 8, 10, 12};
  for (int32_t n = 0; n < 6; ++n) {
    font.unicode.push_back({static_cast<uint32_t>(0x61 + n), n});
    // The pattern is lopsided on purpose of the flip: row 0 of glyph 0 repeats on, off, off, on,
    // off, which differs from its mirror image. Adding n makes neighbouring glyphs differ.
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < font.widths[static_cast<size_t>(n)]; ++x)
        SetPixel(font, n, x, y, (x * 7 + y * 3 + n) % 5 < 2);
  }
  WriteFontFile(dir / "in.bdf", font, Format::Bdf);
  const Font in = ReadBack(dir / "in.bdf", Format::Bdf);
  // If the widths were lost in writing the input, the later checks would compare full cells and
  // prove nothing about widths, so the test stops here.
  ASSERT_EQ(in.widths, font.widths);
  // Without --glyphs the operations apply to the whole font, which the reference spells as {0, 6}.
  const ToolResult result =
      Run({"edit", "--flip-h", "--shift", "left", "--bold", "in.bdf", "out.bdf"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Font out = ReadBack(dir / "out.bdf", Format::Bdf);
  EXPECT_EQ(out.widths, in.widths);
  EXPECT_EQ(out.unicode, in.unicode);
  EXPECT_EQ(out.bits,
            After(in, {{0, 6}}, {GlyphOp::FlipH, GlyphOp::ShiftLeft, GlyphOp::Bold}).bits);

  // No glyph of a 12x10 cell is square.
  ASSERT_EQ(Run({"edit", "--glyphs", "0", "--rotate-ccw", "in.bdf", "turned.bdf"}).status, 1);
  // The refusal has to come before the output is created, so not even an empty file may be left.
  EXPECT_FALSE(fs::exists(dir / "turned.bdf"));
}

TEST_F(EditFormats, HexKeepsItsCodePointsAndTurnsTheSquareGlyph) {
  const std::string hex =
      "0041:0000000018242442427E424242420000\n"
      "AC00:00000000000000000000000000000000000000000000000000000000000000FF\n";
  WriteBytes(dir / "in.hex", Bytes(hex.begin(), hex.end()));
  // Glyph 0 is 8x16 and could not be turned; the run succeeds because only the chosen glyph, the
  // 16x16 one, has to be square.
  const ToolResult result = Run({"edit", "--glyphs", "1", "--rotate-cw", "in.hex", "out.hex"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Bytes out = ReadBytes(dir / "out.hex");
  // The input's FF lights columns 8 to 15 of the bottom row. A clockwise turn brings the bottom
  // row to the left edge, top to bottom in the same order, so column 0 is lit in rows 8 to 15:
  // eight empty rows of four digits, then eight times 8000.
  EXPECT_EQ(std::string(out.begin(), out.end()),
            "0041:0000000018242442427E424242420000\n"
            "AC00:" +
                std::string(32, '0') + "80008000800080008000800080008000\n");
}

// A raw font with a header before its glyphs and a tail after them: edited in its layout, with
// every byte that is no glyph's as it was.
TEST_F(EditFormats, RawLayoutKeepsEveryByteAroundTheGlyphs) {
  RawLayout layout;
  ASSERT_FALSE(ParseLayout("12x12,lsb,offset=5,stride=30,count=6", layout));
  const Font font = RandomFont(12, 12, 6, 8);
  // A 5-byte header, six steps of 30 bytes and a 4-byte tail. A glyph fills 24 bytes of its step,
  // so 6 more lie between it and the next. All start random, so a byte that was zeroed or moved is
  // noticed.
  std::vector<uint8_t> file = RandomBytes(5 + 6 * 30 + 4, 9);
  // Copied before the glyphs are laid in, because the next call writes its result into file while
  // taking the surrounding bytes from this copy.
  const std::vector<uint8_t> around = file;
  ASSERT_FALSE(WriteRawLayout(font, layout, around, file));
  WriteBytes(dir / "in.rom", file);
  const ToolResult result = Run({"edit", "--raw", "12x12,lsb,offset=5,stride=30,count=6", "--shift",
                                 "down", "--glyphs", "5", "in.rom", "out.rom"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Bytes out = ReadBytes(dir / "out.rom");
  std::vector<uint8_t> expected;
  ASSERT_FALSE(WriteRawLayout(After(font, {{5, 1}}, {GlyphOp::ShiftDown}), layout, file, expected));
  EXPECT_EQ(out, expected);
  // The expected file comes from WriteRawLayout itself, so the header is also held against the
  // random bytes it began as, which do not depend on that function.
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 5),
            std::vector<uint8_t>(around.begin(), around.begin() + 5));
}

TEST_F(EditFormats, ToAndStandardOutputAsConvertHasThem) {
  const Font font = RandomFont(8, 16, 12, 10);
  WriteBytes(dir / "vga.Fnt", font.bits);
  const Font inverted = After(font, {{0, 12}}, {GlyphOp::Invert});
  ToolResult result = Run({"edit", "-k", "1", "--invert", "vga.Fnt", "-", "--to", "8x16,cols"});
  ASSERT_EQ(result.status, 0) << result.err;
  RawLayout cols;
  ASSERT_FALSE(ParseLayout("8x16,cols", cols));
  std::vector<uint8_t> expected;
  ASSERT_FALSE(WriteRawLayout(inverted, cols, {}, expected));
  EXPECT_EQ(result.out, std::string(expected.begin(), expected.end()));

  // With no --to, the output's name decides: .psf turns the raw input into a PSF2 font.
  result = Run({"edit", "-k", "1", "--invert", "vga.Fnt", "vga.psf"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadBack(dir / "vga.psf", Format::Psf2).bits, inverted.bits);
}

// "--to raw" names the format the input already has, so the file's bytes around the glyphs stay.
TEST_F(EditFormats, RawToRawKeepsTheTailAfterTheGlyphs) {
  // Twelve glyphs of 16 bytes make 192, and the 5 tail bytes are too few for a thirteenth, so they
  // can only be carried along.
  const Font font = RandomFont(8, 16, 12, 13);
  const Bytes tail = {0xDE, 0xAD, 0x00, 0xBE, 0xEF};
  Bytes file = font.bits;
  file.insert(file.end(), tail.begin(), tail.end());
  WriteBytes(dir / "vga.Fnt", file);
  Bytes expected = After(font, {{0, 12}}, {GlyphOp::Invert}).bits;
  expected.insert(expected.end(), tail.begin(), tail.end());
  for (const std::string out : {"out.bin", "-"}) {
    const ToolResult result = Run({"edit", "-k", "1", "--invert", "--to", "raw", "vga.Fnt", out});
    ASSERT_EQ(result.status, 0) << result.err;
    // Standard output is compared by its full length, so the zero byte inside the tail does not
    // end the comparison early.
    EXPECT_EQ(out == "-" ? Bytes(result.out.begin(), result.out.end()) : ReadBytes(dir / out),
              expected)
        << out;
  }
}

class EditRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Each leaves the old output as it was.
TEST_P(EditRefusals, TellWhyAndWriteNothing) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  // Both files hold eight glyphs, 16x16 in one and 8x16 in the other, so the last valid number is
  // 7 and the range 0-8 is one too far.
  WriteBytes(dir / "wide.Fnt", RandomBytes(32 * 8, 11));
  WriteBytes(dir / "narrow.Fnt", RandomBytes(16 * 8, 12));
  const std::string old = "old output";
  WriteBytes(dir / "out.Fnt", Bytes(old.begin(), old.end()));
  // The empty entry adds nothing to the environment. The wording is checked only in that run;
  // under the Korean locale the status must be the same and some message must appear, whatever its
  // text.
  for (const char* locale : {"", "LANG=ko_KR.UTF-8"}) {
    const ToolResult result = RunTool(
        c.args, dir, *locale ? std::vector<std::string>{locale} : std::vector<std::string>{});
    EXPECT_EQ(result.status, c.status) << result.err;
    if (!*locale) {
      EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    EXPECT_FALSE(result.err.empty());
    EXPECT_EQ(ReadBytes(dir / "out.Fnt"), Bytes(old.begin(), old.end()));
  }
}

// Status 2 goes with a faulty request, including a glyph number that only the font's size shows to
// be wrong. Status 1 goes with a sound request these files cannot meet: a turn of a tall glyph, an
// output that is the input, an input that is not there.
INSTANTIATE_TEST_SUITE_P(
    Requests, EditRefusals,
    ::testing::Values(
        RefusalCase{"no_operation", {"edit", "-k", "2", "wide.Fnt", "out.Fnt"}, 2, "at least one"},
        RefusalCase{"glyph_past_the_font",
                    {"edit", "-k", "2", "--glyphs", "0-8", "--invert", "wide.Fnt", "out.Fnt"},
                    2,
                    "glyph 8 is past"},
        RefusalCase{"glyphs_of_no_form",
                    {"edit", "-k", "2", "--glyphs", "3-1", "--invert", "wide.Fnt", "out.Fnt"},
                    2,
                    "\"3-1\""},
        RefusalCase{
            "glyphs_without_value", {"edit", "-k", "2", "--invert", "--glyphs"}, 2, "--glyphs"},
        RefusalCase{"shift_of_no_direction",
                    {"edit", "-k", "2", "--shift", "sideways", "wide.Fnt", "out.Fnt"},
                    2,
                    "sideways"},
        RefusalCase{"turn_of_a_tall_glyph",
                    {"edit", "-k", "1", "--invert", "--rotate-cw", "narrow.Fnt", "out.Fnt"},
                    1,
                    "--rotate-cw"},
        RefusalCase{"code_point_option",
                    {"edit", "-k", "2", "--first", "65", "--bold", "wide.Fnt", "out.Fnt"},
                    2,
                    "--first"},
        RefusalCase{"raw_without_layout", {"edit", "--bold", "wide.Fnt", "out.Fnt"}, 2, "-k"},
        RefusalCase{
            "output_is_input", {"edit", "-k", "2", "--bold", "out.Fnt", "out.Fnt"}, 1, "same file"},
        RefusalCase{
            "missing_input", {"edit", "-k", "2", "--bold", "none.Fnt", "out.Fnt"}, 1, "none.Fnt"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
