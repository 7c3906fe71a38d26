// tesvirk-tool convert as a script uses it: formats from the names or the options, raw fonts
// given code points and taken by them, round trips, and failures that leave the output alone.
#include <gtest/gtest.h>

#include <cstdio>

#include "tool_run.h"

namespace {

// Unifont hex text of raw glyphs, glyph n at code point first + n, written here rather than by
// the program.
std::string HexOf(const Bytes& bits, int32_t cellWidth, uint32_t first) {
  // A glyph is 16 rows of cellWidth / 8 bytes: 16 bytes for width 8 and 32 for width 16. `bits`
  // must hold whole glyphs, because the loop below treats a remainder as a full glyph and would
  // read past the end.
  const size_t glyphBytes = 2 * static_cast<size_t>(cellWidth);
  std::string text;
  for (size_t n = 0; n * glyphBytes < bits.size(); ++n) {
    char code[16];
    // `%04X` pads to at least four digits, so glyph 1 with `first` 0 becomes "0001:" and with
    // 0xAC00 "AC01:".
    std::snprintf(code, sizeof code, "%04X:", static_cast<unsigned>(first + n));
    text += code;
    for (size_t i = 0; i < glyphBytes; ++i) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02X", bits[n * glyphBytes + i]);
      text += digits;
    }
    text += '\n';
  }
  return text;
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The fonts come from RandomBytes, so a swapped glyph, a shifted row or a lost byte shows up in a
// comparison. They hold 256 glyphs of 8x16 and 300 of 16x16.
class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir / "narrow.Fnt", narrow);
    WriteBytes(dir / "wide.Fnt", wide);
  }
  ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, dir); }

  TempDir dir;
  const Bytes narrow = RandomBytes(16 * 256, 21);
  const Bytes wide = RandomBytes(32 * 300, 22);
};

TEST_F(ConvertTest, RawGivesGlyphNumbersOrFirstAsCodePoints) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
  };
  // 44032 is 0xAC00, so the last two cases expect the same text although the number's form, the
  // option style and the destination differ.
  const Case cases[] = {
      {"narrow", {"convert", "-k", "1", "narrow.Fnt", "out.hex"}, HexOf(narrow, 8, 0)},
      {"wide", {"convert", "-k", "16x16", "wide.Fnt", "out.hex"}, HexOf(wide, 16, 0)},
      {"first_hex",
       {"convert", "-k", "2", "--first", "U+AC00", "wide.Fnt", "out.hex"},
       HexOf(wide, 16, 0xAC00)},
      {"first_decimal_to_output",
       {"convert", "-k2", "--first=44032", "wide.Fnt", "-", "--to", "hex"},
       HexOf(wide, 16, 0xAC00)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolResult result = Run(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The one case that writes to standard output ends in `--to hex`, while the others end in a
    // file name, so the last argument tells where the result is.
    EXPECT_EQ(c.args.back() == "hex" ? result.out : Text(ReadBytes(dir / "out.hex")), c.expected);
  }
}

TEST_F(ConvertTest, RoundTripsGiveBackTheSameBytes) {
  for (const char* kind : {"1", "2"}) {
    const std::string raw = kind[0] == '1' ? "narrow.Fnt" : "wide.Fnt";
    for (const char* ending : {".psf", ".psf.gz", ".bdf", ".hex"}) {
      SCOPED_TRACE(raw + ending);
      // No `--to` is given, so the ending of the name picks the format. back.Fnt is reused by
      // every round, so each conversion back has to replace the previous result.
      const std::string middle = std::string("middle") + ending;
      ToolResult there = Run({"convert", "-k", kind, raw, middle});
      ASSERT_EQ(there.status, 0) << there.err;
      ToolResult back = Run({"convert", "-k", kind, middle, "back.Fnt"});
      ASSERT_EQ(back.status, 0) << back.err;
      EXPECT_EQ(back.err, "");
      EXPECT_EQ(ReadBytes(dir / "back.Fnt"), ReadBytes(dir / raw));
    }
  }
}

TEST_F(ConvertTest, TakenByCodePointTheToolCountsBlankCellsAndGlyphsLeftOut) {
  const std::string hex = "0041:" + std::string(32, 'F') + "\n0043:" + std::string(32, '0') +
                          "\n4E00:" + std::string(64, 'F') + "\n";
  WriteBytes(dir / "three.hex", Bytes(hex.begin(), hex.end()));

  // The range is 0x40 to 0x43. U+0040 and U+0042 have no glyph, which makes two blank cells;
  // U+0043 has a glyph of zeros and is not counted as blank. U+4E00 is the one glyph outside.
  ToolResult result = Run({"convert", "--first", "0x40", "--count", "4", "three.hex", "out.Fnt"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "tesvirk-tool: three.hex: 2 blank cells (code points the source lacks), 1 glyphs "
            "outside the range\n");
  // With the wide glyph left out the cells are 8x16, 16 bytes each. U+0041 is cell 1, so it fills
  // bytes 16 to 31.
  Bytes expected(4 * 16, 0);
  std::fill(expected.begin() + 16, expected.begin() + 32, 0xFF);
  EXPECT_EQ(ReadBytes(dir / "out.Fnt"), expected);

  // Without a range every code point from 0 to the highest gets a cell; a wide glyph makes the
  // font 16x16, and narrow ones take the left half.
  result = Run({"convert", "three.hex", "all.Fnt"});
  EXPECT_EQ(result.status, 0) << result.err;
  const Bytes all = ReadBytes(dir / "all.Fnt");
  // U+4E00 is the highest code, which with U+0000 makes 0x4E01 cells, 639008 bytes in all.
  ASSERT_EQ(all.size(), 0x4E01u * 32);
  EXPECT_EQ(all[0x41 * 32], 0xFF);
  EXPECT_EQ(all[0x41 * 32 + 1], 0x00);
  EXPECT_EQ(Bytes(all.end() - 32, all.end()), Bytes(32, 0xFF));
}

TEST_F(ConvertTest, CodePageGivesThePcsCharacters) {
  ToolResult result =
      Run({"convert", "-k", "1", "--codepage", "cp437", "narrow.Fnt", "-", "--to", "hex"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Byte 0x01 is the smiling face on a PC, 0x80 is Ç, 0xDB the full block.
  const std::string& hex = result.out;
  // Builds a whole expected line. HexOf numbers its single glyph 0, and substr(5) drops that
  // "0000:" so that `code` can take its place. The newline stays, so a match cannot end inside a
  // longer glyph.
  const auto line = [&](const char* code, size_t glyph) {
    return std::string(code) + ":" +
           HexOf(Bytes(narrow.begin() + glyph * 16, narrow.begin() + glyph * 16 + 16), 8, 0)
               .substr(5);
  };
  EXPECT_NE(hex.find(line("263A", 1)), std::string::npos);
  EXPECT_NE(hex.find(line("00C7", 0x80)), std::string::npos);
  EXPECT_NE(hex.find(line("2588", 0xDB)), std::string::npos);
}

class ConvertRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Each case gets all of the inputs below in a fresh folder, whichever of them it uses. Cases with
// status 0 expect a warning rather than a refusal.
TEST_P(ConvertRefusalTest, TellsWhyAndKeepsTheOldOutput) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  // Ten glyphs of 16 bytes, too few for a code page, which needs 256.
  WriteBytes(dir / "font.Fnt", RandomBytes(16 * 10, 2));
  const std::string bad = "0041:00FF\n0042:" + std::string(31, '0') + "G\n";
  WriteBytes(dir / "bad.hex", Bytes(bad.begin(), bad.end()));
  const std::string dup = "0041:" + std::string(32, 'F') + "\n0041:" + std::string(32, '0') + "\n";
  WriteBytes(dir / "dup.hex", Bytes(dup.begin(), dup.end()));
  // One glyph 8 pixels wide and one 16 wide. A PSF font has a single cell size, so the narrow
  // glyph has to be widened there, while hex can hold both.
  const std::string mixed =
      "0041:" + std::string(32, 'F') + "\n4E00:" + std::string(64, 'F') + "\n";
  WriteBytes(dir / "mixed.hex", Bytes(mixed.begin(), mixed.end()));
  // An earlier output with known bytes: a failing run that opened or truncated the file too soon
  // would change them.
  WriteBytes(dir / "out.hex", {'o', 'l', 'd'});
  const ToolResult result = RunTool(c.args, dir);
  EXPECT_EQ(result.status, c.status);
  EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  // Runs that only warn may replace the file, so the old bytes are required only after a failure.
  if (c.status != 0) {
    EXPECT_EQ(ReadBytes(dir / "out.hex"), (Bytes{'o', 'l', 'd'}));
  }
  // After success and failure alike, no file name in the folder may contain `.out.hex.`, which is
  // how a leftover temporary of this output is recognised.
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".out.hex."), std::string::npos)
        << "a temporary was left: " << entry.path();
}

// The statuses form three groups: 2 for a command line that cannot be carried out, 1 for a font
// whose content does not fit the request, and 0 for a conversion done with a warning. `err` is
// matched as a part of standard error, so a longer text also pins the file and position, and a
// short one leaves the wording around it free.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertRefusalTest,
    ::testing::Values(
        RefusalCase{"raw_without_kind", {"convert", "font.Fnt", "out.hex"}, 2, "needs -k"},
        RefusalCase{"output_format_unknown",
                    {"convert", "-k", "1", "font.Fnt", "out.txt"},
                    2,
                    "out.txt: cannot tell the output format from the name; use --to"},
        RefusalCase{"unknown_to",
                    {"convert", "-k", "1", "--to", "ttf", "font.Fnt", "out.hex"},
                    2,
                    "--to: unknown format 'ttf'"},
        RefusalCase{"first_past_unicode",
                    {"convert", "-k", "1", "--first", "0x110000", "font.Fnt", "out.hex"},
                    2,
                    "--first: expects a code point up to U+10FFFF"},
        RefusalCase{"count_without_raw_output",
                    {"convert", "-k", "1", "--count", "5", "font.Fnt", "out.hex"},
                    2,
                    "--count applies when the output is a raw font"},
        RefusalCase{"codepage_not_a_number",
                    {"convert", "-k", "1", "--codepage", "latin", "font.Fnt", "out.hex"},
                    2,
                    "--codepage: not a code page: 'latin'"},
        RefusalCase{"codepage_unknown_names_the_option",
                    {"convert", "-k", "1", "--codepage", "9999", "font.Fnt", "out.hex"},
                    2,
                    "tesvirk-tool: --codepage 9999: this system cannot convert that code page"},
        RefusalCase{"narrow_glyphs_widened_for_psf_warns",
                    {"convert", "mixed.hex", "out.psf"},
                    0,
                    "tesvirk-tool: warning: out.psf: 1 glyph 8 pixels wide was widened to 16"},
        RefusalCase{"widened_on_standard_output_names_it_so",
                    {"convert", "--to", "psf", "mixed.hex", "-"},
                    0,
                    "tesvirk-tool: warning: standard output: 1 glyph 8 pixels wide was widened"},
        RefusalCase{"codepage_needs_256",
                    {"convert", "-k", "1", "--codepage", "437", "font.Fnt", "out.hex"},
                    1,
                    "font.Fnt: a code page maps exactly 256 glyphs"},
        RefusalCase{"codes_past_unicode",
                    {"convert", "-k", "1", "--first", "0x10FFFA", "font.Fnt", "out.hex"},
                    1,
                    "font.Fnt: glyph 9, U+10FFFA: a code point is past U+10FFFF"},
        RefusalCase{"bad_hex_line",
                    {"convert", "bad.hex", "out.hex"},
                    1,
                    "tesvirk-tool: bad.hex: line 1, glyph 0, U+0041: a glyph does not fit the cell: "
                    "the glyph has 4 hex digits, not 32 or 64\n"},
        RefusalCase{"one_code_on_two_glyphs_warns",
                    {"convert", "dup.hex", "out.hex"},
                    0,
                    "tesvirk-tool: warning: dup.hex: line 2, glyph 1, U+0041: one code point is "
                    "on two different glyphs; the first is kept"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
