// info's ranked layouts, on raw files cut from fonts nobody here wrote: Debian's console fonts
// without their PSF header.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tool_run.h"

namespace {

// The glyph bytes of a PSF1 console font.
Bytes ConsoleGlyphs(const std::string& name) {
  // gzread unpacks as it reads and returns 0 at the end or a negative number on an error; both end
  // the loop. Whatever goes wrong, the function gives back an empty list, which SetUp turns into a
  // failure.
  gzFile in = gzopen(("/usr/share/consolefonts/" + name).c_str(), "rb");
  Bytes data;
  if (in == nullptr) return data;
  uint8_t buffer[16384];
  int got;
  while ((got = gzread(in, buffer, sizeof buffer)) > 0)
    data.insert(data.end(), buffer, buffer + got);
  gzclose(in);
  // The PSF1 header is four bytes: two of magic, the mode, and the bytes per glyph. The length is
  // tested first so that none of them is read from a shorter file.
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) return {};
  // Bit 0 of the mode means 512 glyphs instead of 256. PSF1 glyphs are 8 pixels wide, one byte a
  // row, so a 16-row font has 16 * 256 = 4096 bytes of glyphs, or 8192 with 512.
  const size_t bytes = size_t{data[3]} * ((data[2] & 1) ? 512 : 256);
  if (data.size() < 4 + bytes) return {};
  // Anything after the glyphs, such as a Unicode table, is cut off along with the header, so the
  // size alone has to lead to the right layout.
  return Bytes(data.begin() + 4, data.begin() + 4 + static_cast<ptrdiff_t>(bytes));
}

class InfoLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [file, font] : Files) {
      const Bytes glyphs = ConsoleGlyphs(font);
      // A font that is missing or unreadable fails the test here, naming the font, and the test's
      // body does not run.
      ASSERT_FALSE(glyphs.empty()) << font;
      WriteBytes(dir / file, glyphs);
    }
    // 4096 bytes of glyphs and 5 more make 4101, so the right layout can be found only by
    // accepting a tail.
    Bytes tailed = ConsoleGlyphs("Lat15-VGA16.psf.gz");
    tailed.resize(tailed.size() + 5, 0x42);
    WriteBytes(dir / "tailed.Fnt", tailed);
  }
  static constexpr std::pair<const char*, const char*> Files[] = {
      {"vga8.Fnt", "Lat15-VGA8.psf.gz"}, {"ega.Fnt", "Lat15-VGA14.psf.gz"},
      {"vga.Fnt", "Lat15-VGA16.psf.gz"}, {"uni2.Fnt", "Uni2-VGA16.psf.gz"},
      {"unnamed", "Lat15-VGA14.psf.gz"},  // no name to go by: its content says raw
  };
  TempDir dir;
};

TEST_F(InfoLayouts, JsonRanksTheFontsOwnCellFirst) {
  const ToolResult result = RunTool(
      {"info", "--json", "vga8.Fnt", "ega.Fnt", "vga.Fnt", "uni2.Fnt", "unnamed", "tailed.Fnt"},
      dir);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // One entry for each file on the command line above, in the same order; the two lists are
  // matched by position.
  const struct {
    const char* layout;
    int width, height, count, tail;
  } expected[] = {
      {"8x8,offset=0,count=256", 8, 8, 256, 0},   {"8x14,offset=0,count=256", 8, 14, 256, 0},
      {"8x16,offset=0,count=256", 8, 16, 256, 0}, {"8x16,offset=0,count=512", 8, 16, 512, 0},
      {"8x14,offset=0,count=256", 8, 14, 256, 0}, {"8x16,offset=0,count=256", 8, 16, 256, 5},
  };
  // Trimming takes off the last newline, which would otherwise leave an empty piece after the
  // split and spoil the count.
  const QList<QByteArray> lines = QByteArray::fromStdString(result.out).trimmed().split('\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(expected))) << result.out;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QJsonObject facts = QJsonDocument::fromJson(lines[i]).object();
    const auto& want = expected[i];
    SCOPED_TRACE(facts["file"].toString().toStdString());
    EXPECT_TRUE(facts.contains("suggests"));
    EXPECT_TRUE(facts.contains("glyphs_8x16"));
    const QJsonArray suggestions = facts["suggestions"].toArray();
    ASSERT_FALSE(suggestions.isEmpty()) << lines[i].toStdString();
    EXPECT_LE(suggestions.size(), 10);
    const QJsonObject first = suggestions[0].toObject();
    EXPECT_EQ(first["layout"].toString().toStdString(), want.layout);
    EXPECT_EQ(first["width"].toInt(), want.width);
    EXPECT_EQ(first["height"].toInt(), want.height);
    EXPECT_EQ(first["count"].toInt(), want.count);
    EXPECT_EQ(first["tail"].toInt(), want.tail);
    // Starts at the highest score allowed, so the first comparison checks the upper limit and the
    // later ones check that scores do not rise down the list. Equal scores are accepted.
    double previous = 1.0;
    for (const QJsonValue& value : suggestions) {
      const QJsonObject s = value.toObject();
      // A missing or non-numeric score reads as -1 and fails the check below, where the usual
      // default of 0 would pass.
      const double score = s["score"].toDouble(-1);
      EXPECT_GE(score, 0.0);
      EXPECT_LE(score, previous);
      previous = score;
      const int rowBytes = (s["width"].toInt() + 7) / 8;
      // Glyphs and tail must account for the file to the byte: for tailed.Fnt, 1 * 16 * 256 + 5 =
      // 4101. The product is taken in 64 bits.
      EXPECT_EQ(static_cast<qint64>(rowBytes) * s["height"].toInt() * s["count"].toInt() +
                    s["tail"].toInt(),
                facts["size"].toInteger());
    }
  }
}

TEST_F(InfoLayouts, TextListsTheLayoutsInEitherLanguage) {
  const ToolResult english = RunTool({"info", "ega.Fnt", "tailed.Fnt"}, dir);
  EXPECT_EQ(english.status, 0);
  // The text is matched with its indentation and line breaks and stops right before the score, so
  // the test fixes the wording and the order but not the number.
  EXPECT_NE(english.out.find("  suggests: 256 glyphs 8x14, an EGA text-mode font\n"
                             "  layouts, likeliest first:\n"
                             "    8x14,offset=0,count=256  score "),
            std::string::npos)
      << english.out;
  // Only tailed.Fnt can give this line: 256 glyphs of 16 bytes are 4096, more than the 3584 bytes
  // of ega.Fnt.
  EXPECT_NE(english.out.find("\n    8x16,offset=0,count=256  score "), std::string::npos);
  EXPECT_NE(english.out.find(", 5 tail bytes\n"), std::string::npos);

  // The locale changes the words around a layout, while the layout itself stays as --raw takes it.
  const ToolResult korean = RunTool({"info", "tailed.Fnt"}, dir, {"LANG=ko_KR.UTF-8"});
  EXPECT_EQ(korean.status, 0);
  EXPECT_NE(korean.out.find("  배열 (가능성 높은 순):\n    8x16,offset=0,count=256  점수 "),
            std::string::npos)
      << korean.out;
  EXPECT_NE(korean.out.find(", 남는 바이트 5\n"), std::string::npos);
}

// A file past what is looked into whole is judged from a sample, and a font file gets no
// layouts.
TEST_F(InfoLayouts, LargeRawFileIsRankedAndFontFilesAreNot) {
  // The file is sparse, so it has the size without taking up the disk space, and it reads as
  // zeros. The 3 bytes past 100 MiB are there to leave a remainder.
  ASSERT_TRUE(MakeSparse(dir / "large.bin", (off_t{100} << 20) + 3));
  WriteBytes(dir / "font.hex",
             Bytes{'0', '0', '4', '1', ':', '0', '0', '0', '0', '0', '0', '0', '0',
                   '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                   '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '\n'});
  const ToolResult result = RunTool({"info", "--json", "large.bin", "font.hex"}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  const QList<QByteArray> lines = QByteArray::fromStdString(result.out).trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2);
  const QJsonObject large = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(large["size"].toInteger(), (qint64{100} << 20) + 3);
  const QJsonArray suggestions = large["suggestions"].toArray();
  ASSERT_FALSE(suggestions.isEmpty()) << lines[0].toStdString();
  // A tail of 0 would mean that a layout claimed the odd bytes at the end, so the tails must be
  // reckoned from the full size and not from the sample.
  for (const QJsonValue& value : suggestions)
    EXPECT_GT(value.toObject()["tail"].toInt(), 0);
  const QJsonObject font = QJsonDocument::fromJson(lines[1]).object();
  EXPECT_EQ(font["format"].toString(), "hex");
  // In Qt an absent key gives an undefined value, for which isNull is false. This therefore asks
  // for the key to be present and hold null.
  EXPECT_TRUE(font["suggestions"].isNull());
}

}  // namespace
