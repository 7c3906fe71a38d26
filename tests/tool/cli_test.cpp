// The tool's command line as a user meets it: help, version, usage errors, the language of its
// messages, and info.
#include <gtest/gtest.h>

#include <functional>

#include "tool_run.h"

namespace {

// One run of the tool and what it must leave behind. `status` is 0 when all went well, 1 when a
// file could not be handled and 2 when the command line itself was wrong.
struct CliCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  int status;
  std::string out;  // the whole of standard output, unless `outHas` is set
  bool outHas;      // `out` need only appear in standard output
  std::string err;  // must appear in standard error; empty means standard error stays empty
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing test; without it the struct would be shown as raw bytes.
void PrintTo(const CliCase& c, std::ostream* os) {
  *os << c.name;
}

class CliTest : public ::testing::TestWithParam<CliCase> {
 protected:
  void SetUp() override {
    // 4096 bytes are 256 glyphs of 16 bytes (8x16) or 128 of 32 bytes (16x16); `info_pc_font`
    // expects both counts.
    ASSERT_TRUE(MakeSparse(dir / "pc.Fnt", 4096));
    // 11520 / 32 = 360 glyphs of 16x16, reported as the 8×4×4 jamo layout; the 12800 bytes of the
    // next file give 400, reported as 10×4×4.
    ASSERT_TRUE(MakeSparse(dir / "jamo.Fnt", 11520));
    ASSERT_TRUE(MakeSparse(dir / "jamo10.Fnt", 12800));
    // This size is ambiguous: 256 glyphs of 8 bytes or 128 of 16, and the `json` case expects the
    // suggestion to name both.
    ASSERT_TRUE(MakeSparse(dir / "half.Fnt", 2048));
    // A Unicode plane has 65536 code points: at 16 bytes a glyph that is 1 << 20 bytes, and at 32
    // bytes, in the next file, 2 << 20.
    ASSERT_TRUE(MakeSparse(dir / "plane8.Fnt", 1 << 20));
    ASSERT_TRUE(MakeSparse(dir / "plane16.Fnt", 2 << 20));
    // 100 divides by neither glyph size: it is 6 x 16 + 4 and 3 x 32 + 4, so both layouts report 4
    // tail bytes.
    ASSERT_TRUE(MakeSparse(dir / "odd.Fnt", 100));
    ASSERT_TRUE(MakeSparse(dir / "empty.Fnt", 0));
    fs::create_directory(dir / "folder");
    // With a five-character code and a newline, the lines are 38 + 70 + 38 = 146 bytes. The raw
    // counts in the table follow from that: 9 x 16 + 2 and 4 x 32 + 18. The codes are not in
    // ascending order, so the reported range U+0041..U+4E00 has to come from the smallest and
    // largest, not from the first and last.
    const std::string hex = "0041:" + std::string(32, 'F') + "\n4E00:" + std::string(64, '0') +
                            "\n00C0:" + std::string(32, '1') + "\n";
    WriteBytes(dir / "two.hex", Bytes(hex.begin(), hex.end()));
    // The same bytes under a raw font's name, so `raw_by_name` and `hex_json` differ only in what
    // the ending tells the tool.
    WriteBytes(dir / "hex.Fnt", Bytes(hex.begin(), hex.end()));
    const std::string bad = "STARTFONT 2.1\nCHARS 1\n";
    WriteBytes(dir / "named.bdf", Bytes(bad.begin(), bad.end()));
    // The fourth byte differs from the one in tall.psf's header below, and that is enough for the
    // magic number to be refused. The 8 bytes are still reported as the file's size.
    WriteBytes(dir / "bad.psf", Bytes{0x72, 0xb5, 0x4a, 0x87, 0, 0, 0, 0});
    // Two glyphs of 8x65: a header the tool reads, glyphs taller than it takes.
    Bytes tall{0x72, 0xb5, 0x4a, 0x86, 0,  0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
               2,    0,    0,    0,    65, 0, 0, 0, 65, 0, 0, 0, 8, 0, 0, 0};
    // At 8 pixels wide a row is one byte, so two glyphs are 130 bytes after the 32-byte header,
    // 162 in all. The glyph data is complete, so the refusal comes from the height and not from a
    // short file.
    tall.resize(32 + 2 * 65, 0xFF);
    WriteBytes(dir / "tall.psf", tall);
    // 17 = 1 x 16 + 1, which gives one glyph and one tail byte to check the singular words, and no
    // 16x16 glyph at all.
    WriteBytes(dir / "seventeen.Fnt", Bytes(17, 0x18));
  }
  TempDir dir;
};

// info's output without the ranked layouts, which info_test checks on real fonts.
std::string WithoutLayouts(const std::string& out) {
  std::string kept;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    // `end` becomes one past the newline so that kept lines keep it; a last line without one runs
    // to the end of the string.
    end = end == std::string::npos ? out.size() : end + 1;
    const std::string line = out.substr(at, end - at);
    at = end;
    // Layout entries are indented by four spaces and the other facts by two, so the indent tells
    // them apart; only the heading has to be matched by its exact text, in either language.
    if (line.rfind("    ", 0) == 0 || line == "  layouts, likeliest first:\n" ||
        line == "  배열 (가능성 높은 순):\n")
      continue;
    kept += line;
  }
  // The output holds one JSON object for each file, so this repeats until no array is left. It
  // cuts from the comma to the first `]`, which requires that no suggestion contains that
  // character. `"suggestions":null` does not match and stays, as `hex_json` expects.
  for (size_t from; (from = kept.find(",\"suggestions\":[")) != std::string::npos;)
    kept.erase(from, kept.find(']', from) + 1 - from);
  return kept;
}

TEST_P(CliTest, ExitOutputAndMessage) {
  const CliCase& c = GetParam();
  const ToolResult result = RunTool(c.args, dir, c.env);
  EXPECT_EQ(result.status, c.status) << result.err;
  // The layouts are dropped before both kinds of comparison, while a failed partial match prints
  // the full output.
  const std::string out = WithoutLayouts(result.out);
  if (c.outHas)
    EXPECT_NE(out.find(c.out), std::string::npos) << result.out;
  else
    EXPECT_EQ(out, c.out);
  // An empty `err` is a demand, not a wildcard: a stray warning fails the case even when the
  // status is right.
  if (c.err.empty())
    EXPECT_EQ(result.err, "");
  else
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
}

// Passed in a case's `env`. Cases with an empty `env` expect English, and the `json` case expects
// English text even with this set.
const std::string Korean = "LANG=ko_KR.UTF-8";

// The lambda turns `name` into the test's name, so names must be unique and hold only letters,
// digits and underscores. When one of several files fails, the others are still reported on
// standard output, but the status is 1.
INSTANTIATE_TEST_SUITE_P(
    Table, CliTest,
    ::testing::Values(
        CliCase{"help", {"--help"}, {}, 0, "Usage: tesvirk-tool COMMAND", true, ""},
        CliCase{"help_korean", {"-h"}, {Korean}, 0, "사용법: tesvirk-tool", true, ""},
        CliCase{"help_of_a_command", {"info", "--help"}, {}, 0, "tesvirk-tool info", true, ""},
        CliCase{"version", {"--version"}, {}, 0, "tesvirk-tool " TESVIRK_VERSION "\n", false, ""},
        CliCase{"no_command", {}, {}, 2, "", false, "no command given"},
        CliCase{"unknown_command", {"frob"}, {}, 2, "", false, "unknown command 'frob'"},
        CliCase{"unknown_option",
                {"info", "--bogus", "pc.Fnt"},
                {},
                2,
                "",
                false,
                "unknown option '--bogus'"},
        CliCase{"info_without_file", {"info"}, {}, 2, "", false, "info: no file given"},
        CliCase{"missing_file",
                {"info", "missing.Fnt"},
                {},
                1,
                "",
                false,
                "tesvirk-tool: missing.Fnt: the file cannot be opened: it does not exist\n"},
        CliCase{"folder",
                {"info", "folder"},
                {},
                1,
                "",
                false,
                "tesvirk-tool: folder: it is not a regular file: it is a folder\n"},
        // /proc says a file is empty and then yields its text: what was read is not the file.
        CliCase{"file_changed_while_read",
                {"sheet", "-k", "1", "/proc/self/status", "status.png"},
                {},
                1,
                "",
                false,
                "tesvirk-tool: /proc/self/status: the file changed while it was being read\n"},
        CliCase{"file_changed_while_read_korean",
                {"convert", "-k", "1", "/proc/self/status", "status.psf"},
                {Korean},
                1,
                "",
                false,
                "/proc/self/status: 파일을 읽는 동안 파일이 바뀌었습니다"},
        // The first locale variable that is set decides, as gettext has it.
        CliCase{"lang_korean",
                {"info", "missing.Fnt"},
                {Korean},
                1,
                "",
                false,
                "missing.Fnt: 파일을 열 수 없습니다: 파일이 없습니다\n"},
        CliCase{"lc_messages_korean",
                {"info", "missing.Fnt"},
                {"LANG=en_US.UTF-8", "LC_MESSAGES=ko"},
                1,
                "",
                false,
                "파일을 열 수 없습니다"},
        CliCase{"lc_all_over_korean_lang",
                {"info", "missing.Fnt"},
                {"LC_ALL=C", Korean},
                1,
                "",
                false,
                "the file cannot be opened"},
        CliCase{"empty_lc_all_is_unset",
                {"info", "missing.Fnt"},
                {"LC_ALL=", Korean},
                1,
                "",
                false,
                "파일을 열 수 없습니다"},
        CliCase{"one_failure_does_not_stop_the_rest",
                {"info", "missing.Fnt", "odd.Fnt"},
                {},
                1,
                "odd.Fnt: 100 bytes\n  8x16: 6 glyphs, 4 tail bytes\n"
                "  16x16: 3 glyphs, 4 tail bytes\n",
                false,
                "missing.Fnt: the file cannot be opened"},
        CliCase{"info_pc_font",
                {"info", "pc.Fnt"},
                {},
                0,
                "pc.Fnt: 4096 bytes\n  8x16: 256 glyphs, 0 tail bytes\n"
                "  16x16: 128 glyphs, 0 tail bytes\n"
                "  suggests: 256 glyphs 8x16, a PC text-mode font\n",
                false,
                ""},
        CliCase{"info_korean",
                {"info", "jamo.Fnt"},
                {Korean},
                0,
                "jamo.Fnt: 11520 바이트\n  8x16: 글자 720개, 남는 바이트 0\n"
                "  16x16: 글자 360개, 남는 바이트 0\n"
                "  추정: 16x16 글자 360개, 한글 자모 배열 \"8×4×4\"\n",
                false,
                ""},
        CliCase{"hex_header_facts",
                {"info", "two.hex"},
                {},
                0,
                "two.hex: 146 bytes\n  8x16: 9 glyphs, 2 tail bytes\n"
                "  16x16: 4 glyphs, 18 tail bytes\n"
                "  format: hex, 3 glyphs (1 of 16x16, the rest 8x16), 3 code points "
                "U+0041..U+4E00\n",
                false,
                ""},
        // A name that says raw is believed: the file is not read.
        CliCase{"raw_by_name",
                {"info", "--json", "hex.Fnt"},
                {},
                0,
                "{\"file\":\"hex.Fnt\",\"size\":146,\"glyphs_8x16\":9,\"tail_8x16\":2,"
                "\"glyphs_16x16\":4,\"tail_16x16\":18,\"suggests\":null}\n",
                false,
                ""},
        CliCase{"hex_json",
                {"info", "--json", "two.hex"},
                {},
                0,
                "{\"file\":\"two.hex\",\"size\":146,\"glyphs_8x16\":9,\"tail_8x16\":2,"
                "\"glyphs_16x16\":4,\"tail_16x16\":18,\"suggests\":null,\"suggestions\":null,"
                "\"format\":\"hex\","
                "\"gzip\":false,\"glyphs\":3,\"width\":16,\"height\":16,\"wide\":1,\"unicode\":3,"
                "\"centred\":null}\n",
                false,
                ""},
        CliCase{"broken_font_still_has_a_size",
                {"info", "named.bdf"},
                {},
                1,
                "named.bdf: 22 bytes\n",
                true,
                "tesvirk-tool: named.bdf: line 2: the file ends too early: there is no ENDFONT "
                "line\n"},
        // Where, what and why, each said in words in either language.
        CliCase{"bad_magic",
                {"info", "bad.psf"},
                {},
                1,
                "bad.psf: 8 bytes\n",
                true,
                "tesvirk-tool: bad.psf: its header is not valid: its magic number is not PSF's\n"},
        CliCase{
            "bad_magic_korean",
            {"info", "bad.psf"},
            {Korean},
            1,
            "bad.psf: 8 바이트\n",
            true,
            "tesvirk-tool: bad.psf: 헤더가 올바르지 않습니다: 매직 넘버가 PSF의 것이 아닙니다\n"},
        // Named PSF but no PSF header: which PSF it would be is not known.
        CliCase{"bad_magic_is_no_particular_psf",
                {"info", "--json", "bad.psf"},
                {},
                1,
                "\"format\":\"PSF\",",
                true,
                "tesvirk-tool: bad.psf: its header is not valid: its magic number is not PSF's\n"},
        CliCase{"one_of_a_thing_is_singular",
                {"info", "seventeen.Fnt"},
                {},
                0,
                "seventeen.Fnt: 17 bytes\n  8x16: 1 glyph, 1 tail byte\n"
                "  16x16: 0 glyphs, 17 tail bytes\n",
                true,
                ""},
        CliCase{"header_of_a_font_whose_glyphs_cannot_be_taken",
                {"info", "--json", "tall.psf"},
                {},
                1,
                "{\"file\":\"tall.psf\",\"size\":162,\"glyphs_8x16\":10,\"tail_8x16\":2,"
                "\"glyphs_16x16\":5,\"tail_16x16\":2,\"suggests\":null,\"suggestions\":null,"
                "\"format\":\"PSF2\","
                "\"gzip\":false,\"glyphs\":2,\"width\":8,\"height\":65,\"readable\":false}\n",
                false,
                "tesvirk-tool: tall.psf: "},
        CliCase{"header_in_words",
                {"info", "tall.psf"},
                {},
                1,
                "  format: PSF2, its header says 2 glyphs of 8x65\n",
                true,
                "tesvirk-tool: tall.psf: "},
        CliCase{
            "json",
            {"info", "--json", "jamo10.Fnt", "half.Fnt", "plane8.Fnt", "plane16.Fnt", "empty.Fnt"},
            {Korean},
            0,
            "{\"file\":\"jamo10.Fnt\",\"size\":12800,\"glyphs_8x16\":800,\"tail_8x16\":0,"
            "\"glyphs_16x16\":400,\"tail_16x16\":0,\"suggests\":\"400 glyphs 16x16, the "
            "Hangul jamo layout \\\"10×4×4\\\"\"}\n"
            "{\"file\":\"half.Fnt\",\"size\":2048,\"glyphs_8x16\":128,\"tail_8x16\":0,"
            "\"glyphs_16x16\":64,\"tail_16x16\":0,\"suggests\":\"256 glyphs 8x8, or 128 of "
            "8x16\"}\n"
            "{\"file\":\"plane8.Fnt\",\"size\":1048576,\"glyphs_8x16\":65536,\"tail_8x16\":0,"
            "\"glyphs_16x16\":32768,\"tail_16x16\":0,\"suggests\":\"a whole Unicode plane of "
            "8x16 (65536 glyphs)\"}\n"
            "{\"file\":\"plane16.Fnt\",\"size\":2097152,\"glyphs_8x16\":131072,"
            "\"tail_8x16\":0,\"glyphs_16x16\":65536,\"tail_16x16\":0,\"suggests\":\"a whole "
            "Unicode plane of 16x16 (65536 glyphs)\"}\n"
            "{\"file\":\"empty.Fnt\",\"size\":0,\"glyphs_8x16\":0,\"tail_8x16\":0,"
            "\"glyphs_16x16\":0,\"tail_16x16\":0,\"suggests\":null}\n",
            false,
            ""}),
    [](const ::testing::TestParamInfo<CliCase>& info) { return std::string(info.param.name); });

}  // namespace
