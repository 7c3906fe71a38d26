// X11's Glyph Bitmap Distribution Format 2.1. Each glyph's BBX places its bitmap relative to
// the font's bounding box, which is the cell: as tall, and at least as wide.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "Fmt_internal.h"
#include "Font_convert.h"

namespace tesvirk::fmt {

namespace {

// Reads and writes BDF fonts. ReadBdf goes through the text once, a line at a time, and a few
// flags (started, inProperties, inBitmap, inChar) decide which keywords a line may hold.
// FONTBOUNDINGBOX has to come before the first STARTCHAR, because the GlyphCollector made there
// needs the cell's height. The caller's font and warnings are written only once ENDFONT has been
// seen and at least one glyph is held. WriteBdf goes the other way and writes a glyph once for
// each code point mapped to it.
bool IsSpace(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Carriage returns count as space here, so lines ending in CR LF read the same as lines ending in
// LF. The result is a view into the same bytes.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(static_cast<uint8_t>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && IsSpace(static_cast<uint8_t>(text.back())))
    text.remove_suffix(1);
  return text;
}

// Numbers far past any glyph's size are refused as syntax, so that sums of them cannot overflow.
constexpr int64_t NumberLimit = int64_t{1} << 32;

// Reads `count` integers from the start of `text`; more may follow.
bool ReadNumbers(std::string_view text, int64_t* values, int32_t count) {
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int32_t i = 0; i < count; ++i) {
    while (at < end && IsSpace(static_cast<uint8_t>(*at)))
      ++at;
    // from_chars takes a minus sign but no plus sign, so a plus is stepped over first.
    if (at < end && *at == '+') ++at;
    const auto [next, error] = std::from_chars(at, end, values[i]);
    // A number must end at a space or at the end of the text: "12 " is read, "12x" is refused.
    // Numbers read before a failure are already in `values`.
    if (error != std::errc() || (next < end && !IsSpace(static_cast<uint8_t>(*next)))) return false;
    if (values[i] > NumberLimit || values[i] < -NumberLimit) return false;
    at = next;
  }
  return true;
}

// What is known of the glyph being read. STARTCHAR replaces it whole, so nothing carries over from
// the glyph before.
struct CharState {
  std::string name;
  uint32_t code = NoCode;
  // -1 stands for no DWIDTH seen, and loses to the bitmap's own extent when the width is worked
  // out.
  int64_t dwidth = -1;
  int64_t box[4] = {0, 0, 0, 0};  // width, height, x offset, y offset
  bool hasBox = false;
  // The glyph's place in the file from 0, for problem reports; it is not the index in the
  // collector, which leaves out dropped glyphs.
  int64_t glyph = -1;
  int64_t left = 0;  // cell column of the bitmap's left edge
  int64_t top = 0;   // cell row of the bitmap's top row
  int64_t rows = 0;  // bitmap rows read so far
  // Points into the collector's storage. It holds from BITMAP to ENDCHAR because no glyph is added
  // or widened between them.
  uint8_t* cell = nullptr;
};

}  // namespace

Problem ReadBdf(std::span<const uint8_t> data, Font& font, Warnings& warnings) {
  const char* const begin = reinterpret_cast<const char*>(data.data());
  const char* const end = begin + data.size();
  std::optional<GlyphCollector> glyphs;  // made at the first glyph, once the cell is known
  // Warnings wait here so that a file which fails later adds none to the caller's list.
  Warnings found;
  bool started = false, ended = false, inProperties = false, inChar = false, inBitmap = false;
  bool hasFontBox = false;
  int64_t fontBox[4] = {0, 0, 0, 0};
  // A box 16 high with y offset -2 has its top row at y = -2 + 16 - 1 = 13, and its bottom row at
  // -2.
  int64_t cellTopY = 0;  // the y of the cell's top row, baseline at 0, y upwards
  int64_t cellHeight = 0;
  int64_t charsSeen = 0;
  CharState ch;
  int64_t line = 0;

  // Nothing after the ENDFONT line is looked at.
  for (const char* at = begin; at < end && !ended;) {
    ++line;
    const char* stop =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
    const char* next = stop == nullptr ? end : stop + 1;
    const std::string_view text = Trim(std::string_view(at, (stop == nullptr ? end : stop) - at));
    at = next;
    if (text.empty()) continue;
    const size_t space = text.find_first_of(" \t");
    const std::string_view keyword = text.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? "" : Trim(text.substr(space));
    // Glyph and code are reported only while inside a glyph; outside one, `ch` still holds the
    // glyph before.
    auto fail = [&](Status status, std::string detail) {
      return Fail(status, std::move(detail), line, inChar ? ch.glyph : -1,
                  inChar ? ch.code : NoCode);
    };
    auto failGlyph = [&](std::string what) {
      return Fail(Status::BadGlyph, ch.name + (what.empty() ? "" : " " + what), line, ch.glyph,
                  ch.code);
    };

    if (!started) {
      if (keyword == "COMMENT") continue;
      if (keyword != "STARTFONT") return fail(Status::BadHeader, "STARTFONT");
      started = true;
      continue;
    }
    // Properties are skipped unread, so one whose name matches a font keyword is not mistaken for
    // it.
    if (inProperties) {
      if (keyword == "ENDPROPERTIES") inProperties = false;
      continue;
    }
    // This must be tested before inChar, since both are set while bitmap rows are read.
    if (inBitmap) {
      if (keyword == "ENDCHAR") {
        if (ch.rows < ch.box[1]) return fail(Status::BadSyntax, "BITMAP");
        inBitmap = inChar = false;
        // The NoCode test comes first so that AddCode is never given NoCode. The glyph is already
        // in the collector, and only a refused code takes it out again.
        if (ch.code == NoCode || !glyphs->AddCode(ch.code, line, found)) {
          // A glyph without a code point cannot be placed by code; a second one for a code
          // point already taken loses to the first.
          if (ch.code == NoCode) continue;
          glyphs->DropLast();
        }
        continue;
      }
      // After as many rows as the box is high, ENDCHAR is the only line accepted; another row
      // would be written below the glyph's box.
      if (ch.rows == ch.box[1]) return fail(Status::BadSyntax, "ENDCHAR");
      // Rows are padded to whole bytes: a glyph 10 wide has 2 bytes, or 4 digits, a row.
      const size_t rowBytes = static_cast<size_t>((ch.box[0] + 7) / 8);
      if (text.size() < rowBytes * 2) return fail(Status::BadSyntax, "BITMAP");
      uint64_t value = 0;
      // Digits past the row's own bytes must still be hex, but are otherwise ignored.
      for (size_t i = 0; i < text.size(); ++i) {
        const int32_t digit = HexValue(static_cast<uint8_t>(text[i]));
        if (digit < 0) return fail(Status::BadSyntax, "BITMAP");
        if (i < rowBytes * 2) value = value << 4 | static_cast<uint64_t>(digit);
      }
      // A glyph of no width has nothing to draw, and its bits would be 0, making the shift below
      // one by 64, which is undefined.
      if (rowBytes != 0) {
        const uint32_t bits = static_cast<uint32_t>(rowBytes * 8);
        // Clears the padding to the right of the glyph: at width 10 in 16 bits, the low 6 bits. At
        // a width of whole bytes the mask clears nothing.
        value &= ~((uint64_t{1} << (bits - static_cast<uint32_t>(ch.box[0]))) - 1);
        // The row is moved to the top of the 64-bit word, then right to its column. F8 at left 2
        // becomes 3E in the top byte, which is the cell row's first byte.
        const uint64_t cellRow = (value << (64 - bits)) >> ch.left;
        const int32_t cellBytes = glyphs->RowBytes();
        uint8_t* to = ch.cell + (ch.top + ch.rows) * cellBytes;
        for (int32_t i = 0; i < cellBytes; ++i)
          to[i] = static_cast<uint8_t>(cellRow >> (56 - 8 * i));
      }
      ++ch.rows;
      continue;
    }
    if (inChar) {
      int64_t values[4];
      if (keyword == "ENCODING") {
        if (!ReadNumbers(rest, values, 1)) return fail(Status::BadSyntax, "ENCODING");
        // -1 says the glyph has no standard code. The code stays NoCode, and a number after the -1
        // is not read.
        if (values[0] == -1) continue;
        // A number that a code cannot hold is reported as NoCode rather than cut short by the
        // cast; the detail text gives it in full.
        if (values[0] < 0 || values[0] > LastCode)
          return Fail(
              Status::BadCode, std::to_string(values[0]), line, ch.glyph,
              values[0] < 0 || values[0] > NoCode ? NoCode : static_cast<uint32_t>(values[0]));
        ch.code = static_cast<uint32_t>(values[0]);
      } else if (keyword == "DWIDTH") {
        if (!ReadNumbers(rest, values, 1)) return fail(Status::BadSyntax, "DWIDTH");
        if (values[0] < 0 || values[0] > MaxCellSide)
          return failGlyph("DWIDTH " + std::to_string(values[0]));
        ch.dwidth = values[0];
      } else if (keyword == "BBX") {
        if (!ReadNumbers(rest, ch.box, 4)) return fail(Status::BadSyntax, "BBX");
        // Only the size is checked here. The offsets are judged at BITMAP, against the font's box.
        if (ch.box[0] < 0 || ch.box[1] < 0 || ch.box[0] > MaxCellSide || ch.box[1] > MaxCellSide)
          return failGlyph("BBX " + std::to_string(ch.box[0]) + "x" + std::to_string(ch.box[1]));
        ch.hasBox = true;
      } else if (keyword == "BITMAP") {
        // A glyph without a BBX takes the font's box, offsets included, so it lands at the cell's
        // top left.
        if (!ch.hasBox) std::copy(fontBox, fontBox + 4, ch.box);
        const int64_t width = ch.box[0], height = ch.box[1];
        // With a font box 16 high at offsets 0 and -2, cellTopY is 13. A glyph 5 x 7 at offsets 1
        // and 0 then gets left 1 and top 13 - (0 + 7 - 1) = 7, so it fills rows 7 to 13.
        ch.left = ch.box[2] - fontBox[2];
        ch.top = cellTopY - (ch.box[3] + height - 1);
        // The glyph is as wide as its advance or its bitmap's right edge, whichever is more:
        // DWIDTH 8 with a bitmap 9 wide at left 1 gives 10, and no pixel is cut off.
        const int64_t extent = std::max(ch.dwidth, width == 0 ? 0 : ch.left + width);
        // The bitmap may not stick out of the font's box at the left, top or bottom. To the right
        // it may, up to MaxCellSide, because the cell can grow that way. An empty bitmap fits
        // anywhere.
        const bool fits = width == 0 || height == 0 ||
                          (ch.left >= 0 && ch.top >= 0 && ch.top + height <= fontBox[1]);
        if (extent > MaxCellSide || !fits) return failGlyph({});
        if (glyphs->Count() >= MaxGlyphs) return fail(Status::TooManyGlyphs, {});
        // A glyph that says no width takes the font's.
        const int64_t glyphWidth = extent > 0 ? extent : std::min<int64_t>(fontBox[0], MaxCellSide);
        // Widen has to come before Add, because it would end the pointer that Add returns.
        glyphs->Widen(static_cast<int32_t>((glyphWidth + 7) / 8));
        ch.cell = glyphs->Add(static_cast<int32_t>(glyphWidth));
        inBitmap = true;
      } else if (keyword == "STARTCHAR" || keyword == "ENDFONT" || keyword == "ENDCHAR") {
        // A new glyph or the font's end here means ENDCHAR is missing; an ENDCHAR here means
        // BITMAP is. Other keywords inside a glyph, such as SWIDTH, are passed over.
        return fail(Status::BadSyntax, keyword == "ENDCHAR" ? "BITMAP" : "ENDCHAR");
      }
      continue;
    }
    if (keyword == "FONTBOUNDINGBOX") {
      if (!ReadNumbers(rest, fontBox, 4)) return fail(Status::BadSyntax, "FONTBOUNDINGBOX");
      if (fontBox[0] <= 0 || fontBox[1] <= 0) return fail(Status::BadHeader, "FONTBOUNDINGBOX");
      // Once glyphs are held, their number of rows is fixed, so a later box may differ from the
      // first in width or offsets but not in height. A width past MaxCellSide is allowed and is
      // limited where it is used.
      if (fontBox[1] > MaxCellSide || (glyphs && fontBox[1] != cellHeight))
        return Fail(
            Status::BadGlyph,
            "FONTBOUNDINGBOX " + std::to_string(fontBox[0]) + "x" + std::to_string(fontBox[1]),
            line);
      cellTopY = fontBox[3] + fontBox[1] - 1;
      hasFontBox = true;
    } else if (keyword == "STARTPROPERTIES") {
      inProperties = true;
    } else if (keyword == "STARTCHAR") {
      if (!hasFontBox) return fail(Status::BadHeader, "FONTBOUNDINGBOX");
      if (!glyphs) {
        cellHeight = fontBox[1];
        // The first figure is a guess at the number of glyphs, one for every 128 bytes of input,
        // plus one so that it is not 0.
        glyphs.emplace(
            data.size() / 128 + 1,
            std::max<int32_t>(
                2, static_cast<int32_t>((std::min<int64_t>(fontBox[0], MaxCellSide) + 7) / 8)),
            static_cast<int32_t>(cellHeight));
      }
      ch = CharState{};
      // The name is only used in problem reports, so a very long one is cut to 64 bytes.
      ch.name = std::string(rest.substr(0, 64));
      ch.glyph = charsSeen++;
      inChar = true;
    } else if (keyword == "ENDFONT") {
      ended = true;
    } else if (keyword == "ENDCHAR" || keyword == "BITMAP") {
      return fail(Status::BadSyntax, "STARTCHAR");
    }
  }
  if (!started) return Fail(data.empty() ? Status::EmptyFont : Status::BadHeader, "STARTFONT");
  // Input that stops inside a glyph or the properties is reported by the keyword it lacks; input
  // that stops between them is Truncated.
  if (inChar || inProperties)
    return Fail(Status::BadSyntax, inChar ? "ENDCHAR" : "ENDPROPERTIES", line, ch.glyph, ch.code);
  if (!ended) return Fail(Status::Truncated, "ENDFONT", line);
  if (!glyphs || glyphs->Count() == 0) return Fail(Status::EmptyFont);
  // The cell is at least as wide as the font's box, even when every glyph is narrower.
  glyphs->Finish(font, true, static_cast<int32_t>(std::min<int64_t>(fontBox[0], MaxCellSide)));
  warnings.insert(warnings.end(), found.begin(), found.end());
  return {};
}

// Appends to `out`, which is left as it was when the font is refused. Glyphs without a code point
// cannot be written; they are counted and reported in one warning.
Problem WriteBdf(const Font& font, std::vector<uint8_t>& out, Warnings& warnings) {
  // Without a code table, a font may have no more glyphs than there are code points from 0 to
  // LastCode.
  if (font.unicode.empty() && font.Count() > int64_t{LastCode} + 1)
    return Fail(Status::TooManyGlyphs, std::to_string(font.Count()));
  const std::vector<Mapping> codes = CodesOf(font);
  if (codes.empty()) return Fail(Status::EmptyFont);
  int64_t widthSum = 0;
  bool mixed = false;
  std::vector<uint8_t> taken(static_cast<size_t>(font.Count()), 0);
  for (const Mapping& m : codes) {
    widthSum += font.Width(m.glyph);
    mixed = mixed || font.Width(m.glyph) != font.Width(codes.front().glyph);
    taken[static_cast<size_t>(m.glyph)] = 1;
  }
  // In tenths of a pixel, as BDF wants it, rounded to nearest: widths 8, 8 and 16 give (320 + 1) /
  // 3 = 107. A glyph with two codes counts twice.
  const int64_t averageWidth =
      (widthSum * 10 + static_cast<int64_t>(codes.size()) / 2) / static_cast<int64_t>(codes.size());
  const char* spacing = mixed ? "M" : "C";

  // The baseline sits an eighth of the cell up from its bottom, as 2 in a 16-row cell.
  const int64_t height = font.cellHeight;
  const int64_t descent = height / 8;
  // An estimate only: each row of a glyph takes two digits a byte and a newline, which 3
  // characters a byte covers.
  out.reserve(codes.size() * (50 + static_cast<size_t>(height) * 3 * font.RowBytes()) + 1024);
  TextOut text(out);
  // STARTPROPERTIES must give the number of property lines that follow, so adding or removing one
  // means changing the 16. The FONT name repeats the size, spacing and average width, which have
  // to agree with the properties. At 72 dots an inch a point is a pixel, so the size in tenths of
  // a point is the height times 10.
  text << "STARTFONT 2.1\n"
       << "FONT -Tesvirk-Fixed-Medium-R-Normal--" << height << '-' << height * 10 << "-72-72-"
       << spacing << '-' << averageWidth << "-ISO10646-1\n"
       << "SIZE " << height << " 72 72\n"
       << "FONTBOUNDINGBOX " << int64_t{font.cellWidth} << ' ' << height << " 0 " << -descent
       << "\n"
       << "STARTPROPERTIES 16\n"
       << "FOUNDRY \"Tesvirk\"\n"
       << "FAMILY_NAME \"Fixed\"\n"
       << "WEIGHT_NAME \"Medium\"\n"
       << "SLANT \"R\"\n"
       << "SETWIDTH_NAME \"Normal\"\n"
       << "ADD_STYLE_NAME \"\"\n"
       << "PIXEL_SIZE " << height << "\n"
       << "POINT_SIZE " << height * 10 << "\n"
       << "RESOLUTION_X 72\n"
       << "RESOLUTION_Y 72\n"
       << "SPACING \"" << spacing << "\"\n"
       << "AVERAGE_WIDTH " << averageWidth << '\n'
       << "CHARSET_REGISTRY \"ISO10646\"\n"
       << "CHARSET_ENCODING \"1\"\n"
       << "FONT_ASCENT " << height - descent << "\n"
       << "FONT_DESCENT " << descent << "\n"
       << "ENDPROPERTIES\n"
       << "CHARS " << static_cast<int64_t>(codes.size()) << '\n';
  for (const Mapping& m : codes) {
    const int32_t width = font.Width(m.glyph);
    const uint8_t* glyph = font.Glyph(m.glyph);
    // At the cell's height to the em, SWIDTH is the advance in thousandths of the em.
    text << "STARTCHAR U+";
    // A glyph 8 wide in a cell 16 high has SWIDTH 500. The widths are made int64_t because TextOut
    // has no int32_t overload, and the call would be ambiguous between char and int64_t.
    text.Hex(m.code, 4) << "\nENCODING " << int64_t{m.code} << "\nSWIDTH "
                        << int64_t{width} * 1000 / height << " 0\nDWIDTH " << int64_t{width}
                        << " 0\nBBX " << int64_t{width} << ' ' << height << " 0 " << -descent
                        << "\nBITMAP\n";
    // Steps by the font's row but writes only the glyph's own bytes: a glyph 8 wide in a cell 16
    // wide gets two digits a row.
    for (int32_t row = 0; row < font.cellHeight; ++row)
      text.HexBytes(glyph + row * font.RowBytes(), static_cast<size_t>((width + 7) / 8)) << '\n';
    text << "ENDCHAR\n";
  }
  text << "ENDFONT\n";
  const auto uncoded = std::count(taken.begin(), taken.end(), 0);
  if (uncoded != 0) warnings.push_back(Fail(Status::UncodedGlyphs, std::to_string(uncoded)));
  return {};
}

}  // namespace tesvirk::fmt
