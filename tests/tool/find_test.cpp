// tesvirk-tool find, run as a script runs it.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <regex>
#include <sstream>

#include "tool_run.h"

namespace {

const std::string Bios = "/usr/share/seabios/vgabios-stdvga.bin";

// A newline at the end adds no empty entry and an empty text gives an empty list, so the size of
// the result is the number of lines printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

class FindTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test's body from running, so a machine without the package
    // reports a skip and not a failure.
    if (!fs::is_regular_file(Bios)) GTEST_SKIP() << "seabios is not installed";
  }
  TempDir dir;
};

TEST_F(FindTool, PrintsOneLineAHit) {
  const ToolResult result = RunTool({"find", Bios}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 3u) << result.out;
  // The groups are the decimal offset, the same in hex, the height, and the offset inside the
  // layout. The checks below tie them together: 0x73c0, for one, must stand beside 29632 in both
  // places.
  const std::regex line(
      Bios +
      R"(: (\d+) \(0x([0-9a-f]+)\) 8x(\d+),offset=(\d+),count=256, 256 glyphs, score \d\.\d\d)");
  for (const std::string& text : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    EXPECT_EQ(std::stoll(match[1]), std::stoll(match[2], nullptr, 16));
    EXPECT_EQ(match[1], match[4]);
  }
}

TEST_F(FindTool, JsonGivesEveryKeyAndALayoutRawTakes) {
  const ToolResult result = RunTool({"find", "--json", Bios}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 3u);
  // The raw string needs its own delimiter because the pattern contains a parenthesis followed by
  // a quote, which would end a plain one. Keys must come in this order. Groups 3 and 4 are the
  // height in the layout and the height by itself, and group 2 is handed to --raw unchanged.
  const std::regex object(
      R"re(\{"file":"[^"]+","offset":(\d+),"layout":"(8x(\d+),offset=\d+,count=256)","width":8,"height":(\d+),"count":256,"lsb":false,"cols":false,"score":[01]\.\d\d\})re");
  for (const std::string& text : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, object)) << text;
    EXPECT_EQ(match[3], match[4]);
    // The layout opens the font with --raw: 256 glyphs of its size.
    const ToolResult info = RunTool({"info", "--json", "--raw", match[2], Bios}, dir);
    EXPECT_EQ(info.status, 0) << info.err;
  }
}

TEST_F(FindTool, FontFreeFilesPrintNothingAndUnreadableOnesFailAfterTheRest) {
  WriteBytes(dir / "text.txt", Bytes(100000, 'a'));
  // The good file comes last, so its three hits show that neither the missing file nor the folder
  // before it ended the run.
  const ToolResult result =
      RunTool({"find", dir / "missing", dir / "text.txt", dir.Path().string(), Bios}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Lines(result.out).size(), 3u) << result.out;
  EXPECT_NE(result.err.find("missing: the file cannot be opened: it does not exist"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("it is not a regular file: it is a folder"), std::string::npos)
      << result.err;

  // Finding nothing is a success with empty output, unlike grep, so a script must look at the
  // output to tell.
  const ToolResult clean = RunTool({"find", dir / "text.txt"}, dir);
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "");
}

TEST_F(FindTool, MinScoreIsAUsageErrorOutsideZeroToOne) {
  // One value just past each end of the range, one that is no number and one that is empty.
  for (const char* bad : {"1.5", "-0.1", "x", ""}) {
    const ToolResult result = RunTool({"find", "--min-score", bad, Bios}, dir);
    EXPECT_EQ(result.status, 2) << bad;
    EXPECT_EQ(result.out, "");
  }
  // Zero itself is allowed and sets the lowest bar, so at least the three hits of a default run
  // must remain.
  EXPECT_EQ(Lines(RunTool({"find", "--min-score", "0", Bios}, dir).out).size() >= 3, true);
}

// Two inputs with one name get sheets of their own; each sheet shows the hit's glyphs.
TEST_F(FindTool, SheetsAreNamedAfterFileAndOffsetAndNeverShared) {
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  fs::copy_file(Bios, dir / "a/rom.bin");
  fs::copy_file(Bios, dir / "b/rom.bin");
  fs::create_directories(dir / "sheets");
  const ToolResult result =
      RunTool({"find", "--sheet", dir / "sheets", dir / "a/rom.bin", dir / "b/rom.bin"}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "sheets"))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted. "-" sorts before "@", which puts the
  // three sheets of the second input, marked -2, at 0 to 2 and those of the first at 3 to 5.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], "rom.bin-2@0x73c0.png");
  EXPECT_EQ(names[3], "rom.bin@0x73c0.png");
  for (const std::string& name : names) {
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(dir / ("sheets/" + name)))) << name;
    // The glyphs are 8 pixels wide, so 256 pixels is 32 to a row with no scaling or margin.
    EXPECT_EQ(image.width(), 32 * 8) << name;
  }
}

// A sheet is never written over one of the files looked into, even when it bears the sheet's name.
TEST_F(FindTool, ASheetNamedAsAnInputIsRefusedAndTheInputKept) {
  fs::copy_file(Bios, dir / "rom.bin");
  // The link bears the name of the first sheet but leads to the input, so comparing names would
  // miss it and writing through it would destroy the ROM. The target is relative to the link's own
  // folder.
  fs::create_symlink("rom.bin", dir / "rom.bin@0x73c0.png");
  const Bytes before = ReadBytes(dir / "rom.bin");
  const ToolResult result = RunTool({"find", "--sheet", ".", "rom.bin"}, dir);
  // One refused sheet makes the whole run fail, even though the remaining ones are written.
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("rom.bin@0x73c0.png: is the same file as the input rom.bin"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadBytes(dir / "rom.bin"), before);
  // The other two sets still get their sheets.
  EXPECT_TRUE(fs::is_regular_file(dir / "rom.bin@0x83c0.png"));
  EXPECT_TRUE(fs::is_regular_file(dir / "rom.bin@0x91c0.png"));
}

}  // namespace
