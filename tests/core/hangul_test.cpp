#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "../common/jamo_fonts.h"
#include "Hangul_compose.h"

namespace tesvirk {
namespace {

// The rules as the layouts' description words them, looked up by the jamo themselves, so the
// program's tables are checked against something written apart from them.
struct SetRule {
  std::u16string medials;  // compatibility jamo ㅏ-ㅣ
  int set;                 // from 1
};

int SetOf(const std::vector<SetRule>& rules, int32_t medial) {
  const auto jamo = static_cast<char16_t>(0x314F + medial);
  for (const SetRule& rule : rules) {
    if (rule.medials.find(jamo) != std::u16string::npos) return rule.set;
  }
  ADD_FAILURE() << "no rule for medial " << medial;
  return 0;
}

const std::vector<SetRule> InitialNoFinal = {
    {u"ㅏㅐㅑㅒㅓㅔㅕㅖㅣ", 1}, {u"ㅗㅛㅡ", 2}, {u"ㅜㅠ", 3}, {u"ㅘㅙㅚㅢ", 4}, {u"ㅝㅞㅟ", 5}};
const std::vector<SetRule> InitialFinal8 = {
    {u"ㅏㅐㅑㅒㅓㅔㅕㅖㅣ", 6}, {u"ㅗㅛㅜㅠㅡ", 7}, {u"ㅘㅙㅚㅢㅝㅞㅟ", 8}};
const std::vector<SetRule> InitialFinal10 = {
    {u"ㅏㅐㅑㅒㅓㅔㅕㅖㅣ", 6}, {u"ㅗㅛㅡ", 7}, {u"ㅜㅠ", 8}, {u"ㅘㅙㅚㅢ", 9}, {u"ㅝㅞㅟ", 10}};
const std::vector<SetRule> FinalRules = {
    {u"ㅏㅑㅘ", 1}, {u"ㅓㅕㅚㅝㅟㅢㅣ", 2}, {u"ㅐㅒㅔㅖㅙㅞ", 3}, {u"ㅗㅛㅜㅠㅡ", 4}};

struct Reference {
  int initialSets;
  const std::vector<SetRule>* initialFinal;
};

// Glyph numbers of the syllable U+AC00 + s by the formula: initial i*20 + L + 1, medial
// after all initial sets m*22 + V + 1, final after all medial sets f*28 + T.
std::vector<int32_t> ReferenceGlyphs(const Reference& ref, int32_t s) {
  const int32_t l = s / 588, v = s % 588 / 28, t = s % 28;
  const bool kiyeokOrKhieukh = l == 0 || l == 15;
  const int i = SetOf(t == 0 ? InitialNoFinal : *ref.initialFinal, v);
  const int m = t == 0 ? (kiyeokOrKhieukh ? 1 : 2) : (kiyeokOrKhieukh ? 3 : 4);
  const int32_t medialBase = ref.initialSets * 20;
  const int32_t finalBase = medialBase + 4 * 22;
  std::vector<int32_t> glyphs = {(i - 1) * 20 + l + 1, medialBase + (m - 1) * 22 + v + 1};
  if (t != 0) glyphs.push_back(finalBase + (SetOf(FinalRules, v) - 1) * 28 + t);
  return glyphs;
}

using jamo_fonts::NumberedFont;
using jamo_fonts::ShownGlyphs;

struct LayoutCase {
  const char* name;
  Reference ref;
  int32_t glyphs;
  int64_t bytes;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, EverySyllableTakesTheGlyphsTheRulesName) {
  const LayoutCase& c = GetParam();
  const HangulLayout* layout = FindHangulLayout(c.name);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->Glyphs(), c.glyphs);
  EXPECT_EQ(layout->Bytes(), c.bytes);

  const std::vector<uint8_t> bytes = NumberedFont(*layout);
  JamoFont jamo;
  ASSERT_FALSE(JamoFont::Open(bytes, *layout, 0, false, jamo));
  const Font all = ComposeSyllables(jamo);
  ASSERT_EQ(all.Count(), SyllableCount);
  EXPECT_EQ(all.cellWidth, 16);

  uint8_t glyph[32];
  for (int32_t s = 0; s < SyllableCount; ++s) {
    const std::vector<int32_t> expected = ReferenceGlyphs(c.ref, s);
    const HangulPieces pieces = jamo.Compose(FirstSyllable + static_cast<uint32_t>(s), glyph);
    std::vector<int32_t> told;
    for (const JamoPiece& piece : pieces.Pieces())
      told.push_back(piece.glyph);
    ASSERT_EQ(told, expected) << "syllable " << s;
    ASSERT_EQ(ShownGlyphs(glyph), expected) << "syllable " << s;
    ASSERT_EQ(std::memcmp(all.Glyph(s), glyph, 32), 0) << "syllable " << s;
    // The sets said are the ones the glyph numbers lie in.
    for (const JamoPiece& piece : pieces.Pieces()) {
      const int32_t first = layout->FirstGlyph(piece.role, piece.set);
      EXPECT_GT(piece.glyph, first);
      EXPECT_LT(piece.glyph, layout->FirstGlyph(piece.role, piece.set + 1));
    }
  }
}

TEST_P(LayoutTest, CompatibilityJamoComeAloneFromTheFirstSetOfTheirRole) {
  const HangulLayout& layout = *FindHangulLayout(GetParam().name);
  const std::u16string initials = u"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
  const std::u16string finals = u" ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ";
  const int32_t medialBase = GetParam().ref.initialSets * 20;
  const int32_t finalBase = medialBase + 4 * 22;
  const std::vector<uint8_t> bytes = NumberedFont(layout);
  JamoFont jamo;
  ASSERT_FALSE(JamoFont::Open(bytes, layout, 0, false, jamo));
  for (char16_t c = 0x3131; c <= 0x3163; ++c) {
    int32_t expected;
    if (c >= 0x314F) {
      expected = medialBase + (c - 0x314F) + 1;
    } else if (initials.find(c) != std::u16string::npos) {
      expected = static_cast<int32_t>(initials.find(c)) + 1;
    } else {
      expected = finalBase + static_cast<int32_t>(finals.find(c));
    }
    uint8_t glyph[32];
    const HangulPieces pieces = jamo.Compose(c, glyph);
    ASSERT_EQ(pieces.count, 1) << std::hex << int{c};
    EXPECT_EQ(pieces.piece[0].set, 0);
    EXPECT_EQ(pieces.piece[0].glyph, expected) << std::hex << int{c};
    EXPECT_EQ(ShownGlyphs(glyph), std::vector<int32_t>{expected});
  }
}

TEST_P(LayoutTest, UnicodeFontCarriesSyllablesThenJamoAtTheirCodePoints) {
  const HangulLayout& layout = *FindHangulLayout(GetParam().name);
  const std::vector<uint8_t> bytes = NumberedFont(layout);
  JamoFont jamo;
  ASSERT_FALSE(JamoFont::Open(bytes, layout, 0, false, jamo));
  const Font font = ComposeUnicodeFont(jamo);
  ASSERT_EQ(font.Count(), SyllableCount + CompatJamoCount);
  ASSERT_EQ(font.unicode.size(), static_cast<size_t>(SyllableCount + CompatJamoCount));
  uint8_t glyph[32];
  for (const Mapping& m : font.unicode) {
    jamo.Compose(m.code, glyph);
    ASSERT_EQ(std::memcmp(font.Glyph(m.glyph), glyph, 32), 0) << std::hex << m.code;
  }
  EXPECT_EQ(font.unicode.front().code, 0xAC00u);
  EXPECT_EQ(font.unicode[SyllableCount - 1].code, 0xD7A3u);
  EXPECT_EQ(font.unicode.back().code, 0x3163u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest,
                         testing::Values(LayoutCase{"8x4x4", {8, &InitialFinal8}, 360, 11520},
                                         LayoutCase{"10x4x4", {10, &InitialFinal10}, 400, 12800}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == 'x') ch = '_';
                           }
                           return "layout_" + name;
                         });

TEST(HangulLayout, SizeTellsTheLayout) {
  struct Case {
    int64_t size;
    const char* layout;  // nullptr: none
    int64_t skip;
  };
  const Case cases[] = {
      {11520, "8x4x4", 0}, {12800, "10x4x4", 0},    {11522, "8x4x4", 2}, {12864, "10x4x4", 64},
      {12865, nullptr, 0}, {11519, nullptr, 0},     {0, nullptr, 0},     {4096, nullptr, 0},
      {-1, nullptr, 0},    {INT64_MAX, nullptr, 0},
  };
  for (const Case& c : cases) {
    const LayoutGuess guess = GuessHangulLayout(c.size);
    if (c.layout == nullptr) {
      EXPECT_EQ(guess.layout, nullptr) << c.size;
      continue;
    }
    ASSERT_NE(guess.layout, nullptr) << c.size;
    EXPECT_STREQ(guess.layout->name, c.layout) << c.size;
    EXPECT_EQ(guess.skip, c.skip) << c.size;
    EXPECT_EQ(guess.exact(), c.skip == 0) << c.size;
  }
  EXPECT_EQ(FindHangulLayout("2x1x2"), nullptr);
  EXPECT_EQ(FindHangulLayout(""), nullptr);
}

TEST(HangulLayout, FontsThatDoNotFitAreRefusedWithTheLayoutNamed) {
  const HangulLayout& layout = *FindHangulLayout("8x4x4");
  std::vector<uint8_t> withHeader = NumberedFont(layout);
  withHeader.insert(withHeader.begin(), {'H', 'D', 'R'});
  std::vector<uint8_t> longer = NumberedFont(layout);
  longer.resize(longer.size() + 4096, 0xAA);
  const std::vector<uint8_t> shorter(11520 - 32);

  struct Case {
    const char* what;
    std::span<const uint8_t> bytes;
    int64_t skip;
    bool atLeast;
    Status status;
  };
  const Case cases[] = {
      {"empty", {}, 0, false, Status::EmptyFont},
      {"one glyph short", shorter, 0, true, Status::Truncated},
      {"longer, not chosen by hand", longer, 0, false, Status::BadHeader},
      {"longer, chosen by hand", longer, 0, true, Status::Ok},
      {"header skipped", withHeader, 3, false, Status::Ok},
      {"header not skipped", withHeader, 0, false, Status::BadHeader},
      {"skip past the end", withHeader, 20000, true, Status::Truncated},
      {"negative skip", withHeader, -1, true, Status::Truncated},
  };
  for (const Case& c : cases) {
    JamoFont jamo;
    const Problem problem = JamoFont::Open(c.bytes, layout, c.skip, c.atLeast, jamo);
    EXPECT_EQ(problem.status, c.status) << c.what;
    if (problem) {
      EXPECT_EQ(problem.detail, "8x4x4") << c.what;
    }
  }

  JamoFont jamo;
  ASSERT_FALSE(JamoFont::Open(withHeader, layout, 3, false, jamo));
  uint8_t glyph[32];
  jamo.Compose(u'ㄱ', glyph);
  EXPECT_EQ(ShownGlyphs(glyph), std::vector<int32_t>{1});

  Font narrow;
  narrow.cellWidth = 8;
  narrow.bits.resize(11520);
  EXPECT_EQ(JamoFont::Open(narrow, layout, false, jamo).status, Status::BadGlyph);
  EXPECT_EQ(JamoFont::Open(Font{}, layout, false, jamo).status, Status::EmptyFont);
}

TEST(HangulLayout, OtherCharactersHaveNoPiecesAndDrawBlank) {
  const HangulLayout& layout = *FindHangulLayout("8x4x4");
  const std::vector<uint8_t> bytes(11520, 0xFF);
  JamoFont jamo;
  ASSERT_FALSE(JamoFont::Open(bytes, layout, 0, false, jamo));
  for (const uint32_t code :
       {0u, 0x41u, 0x3130u, 0x3164u, 0xABFFu, 0xD7A4u, 0xD800u, 0x1F600u, 0x110000u, 0xFFFFFFFFu}) {
    uint8_t glyph[32];
    std::memset(glyph, 0x55, sizeof glyph);
    EXPECT_EQ(jamo.Compose(code, glyph).count, 0) << std::hex << code;
    EXPECT_EQ(std::vector<uint8_t>(glyph, glyph + 32), std::vector<uint8_t>(32, 0));
  }
}

TEST(HangulText, SurrogatesAndBadUtf8) {
  EXPECT_EQ(CodesOfUtf16(u"가\U0001F600a"), (std::vector<uint32_t>{0xAC00, 0x1F600, 'a'}));
  const char16_t lone[] = {0xD83D, u'a', 0xDE00, 0xD800};
  EXPECT_EQ(CodesOfUtf16({lone, 4}), (std::vector<uint32_t>{0xD83D, 'a', 0xDE00, 0xD800}));
  EXPECT_EQ(CodesOfUtf8("한a\xF0\x9F\x98\x80"), (std::vector<uint32_t>{0xD55C, 'a', 0x1F600}));
  struct Case {
    std::string bytes;
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {"\xFF", {0xFFFD}},
      {"\xC0\x80", {0xFFFD, 0xFFFD}},  // overlong
      {"\xED\xA0\x80", {0xFFFD}},      // an encoded surrogate
      {"\xE1\x84", {0xFFFD}},          // cut short
      {"\xE1\x84"
       "a",
       {0xFFFD, 'a'}},                 // cut short by a character
      {"\xF4\x90\x80\x80", {0xFFFD}},  // past U+10FFFF
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodesOfUtf8(c.bytes), c.codes) << c.bytes;
}

Font Cp437Font() {
  Font latin;
  latin.cellWidth = 8;
  latin.bits.resize(4096);
  for (size_t n = 0; n < 256; ++n)
    latin.bits[n * 16] = static_cast<uint8_t>(n);
  return latin;
}

TEST(HangulText, LineSortsCharactersByWhatDrawsThem) {
  LatinFont latin;
  ASSERT_FALSE(LatinFont::Open(Cp437Font(), latin));
  EXPECT_EQ(latin.GlyphOf('A'), 0x41);
  EXPECT_EQ(latin.GlyphOf(U'é'), 0x82);
  EXPECT_EQ(latin.GlyphOf(U'░'), 0xB0);
  EXPECT_EQ(latin.GlyphOf(U'€'), -1);
  EXPECT_EQ(latin.GlyphOf(U'☺'), 0x01);  // the PC's pictures where control codes stand
  EXPECT_EQ(latin.GlyphOf(U'⌂'), 0x7F);
  EXPECT_EQ(latin.GlyphOf(0x01), -1);

  const std::vector<uint32_t> codes = CodesOfUtf16(u"A가ㄱ€\U0001F600 é");
  std::vector<uint32_t> withLone = codes;
  withLone.push_back(0xDC00);
  const TextLine line = LayOutText(withLone, latin);
  ASSERT_EQ(line.cells.size(), 8u);
  const CellSource expected[] = {CellSource::Latin, CellSource::Hangul, CellSource::Hangul,
                                 CellSource::Blank, CellSource::Blank,  CellSource::Latin,
                                 CellSource::Latin, CellSource::Blank};
  for (size_t i = 0; i < 8; ++i)
    EXPECT_EQ(line.cells[i].source, expected[i]) << i;
  EXPECT_EQ(line.width, 8 * 6 + 16 * 2);
  EXPECT_EQ(line.unpaired, 1);
  EXPECT_EQ(line.outsideBmp, 1);
  EXPECT_EQ(line.withoutGlyph, 1);
  EXPECT_EQ(line.cut, 0);

  // Without a companion everything but Hangul is blank.
  const TextLine bare = LayOutText(codes, LatinFont{});
  EXPECT_EQ(bare.cells[0].source, CellSource::Blank);
  EXPECT_EQ(bare.withoutGlyph, 3);

  // A pasted flood is cut, quickly.
  const std::vector<uint32_t> flood(100000, 0xD55C);
  const TextLine cut = LayOutText(flood, latin);
  EXPECT_EQ(cut.cells.size(), MaxTextCodes);
  EXPECT_EQ(cut.cut, static_cast<int64_t>(100000 - MaxTextCodes));
  EXPECT_EQ(DrawTextLine(cut, nullptr, latin).size(), MaxTextCodes * 16 * 16);

  EXPECT_EQ(LatinFont::Open(Font{}, latin).status, Status::EmptyFont);
  Font wide = Cp437Font();
  wide.cellWidth = 16;
  EXPECT_EQ(LatinFont::Open(wide, latin).status, Status::BadHeader);
}

TEST(HangulText, DrawsHangulAndLatinSideBySide) {
  const HangulLayout& layout = *FindHangulLayout("8x4x4");
  const std::vector<uint8_t> bytes = NumberedFont(layout);
  JamoFont jamo;
  ASSERT_FALSE(JamoFont::Open(bytes, layout, 0, false, jamo));
  LatinFont latin;
  ASSERT_FALSE(LatinFont::Open(Cp437Font(), latin));

  const std::vector<uint32_t> codes = {'A', 0xAC01 /* 각 */, 0x20AC /* € is not in the font */};
  const TextLine line = LayOutText(codes, latin);
  const std::vector<uint8_t> pixels = DrawTextLine(line, &jamo, latin);
  ASSERT_EQ(line.width, 32);
  ASSERT_EQ(pixels.size(), 32u * 16);
  auto ink = [&](int x, int y) { return pixels[static_cast<size_t>(y * 32 + x)] == 0; };
  // 'A' is 0x41 in its first row.
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(ink(x, 0), ((0x41 << x) & 0x80) != 0) << x;
  // 각, as composed, beside it.
  uint8_t glyph[32];
  jamo.Compose(0xAC01, glyph);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(ink(8 + x, y), (glyph[y * 2 + x / 8] & (0x80 >> (x % 8))) != 0) << x << "," << y;
    }
  }
  for (int y = 0; y < 16; ++y) {
    for (int x = 24; x < 32; ++x)
      EXPECT_FALSE(ink(x, y));
  }
}

}  // namespace
}  // namespace tesvirk
