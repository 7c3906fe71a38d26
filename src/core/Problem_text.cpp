/*
 * Turns a Problem into text for people, in English or Korean: a one-line message from ProblemText,
 * or a notice with a second line of particulars from KoreanNotice. Both are put together from the
 * same pieces: Where gives the place, MainWords the sentence for the status, and Particulars the
 * detail sentence from DetailWords followed by the system's cause from ErrorText. Say picks the
 * language and fills "{}" places from the problem's detail string. The pieces end without a full
 * stop, so that they can be chained with ": ", and a piece that starts with ';' tells the caller
 * to join it without one. The code keeps no state of its own between calls.
 */
#include "Problem_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tesvirk {
namespace {

// One sentence in both languages. The members are views, so they must point at text that outlives
// the object; here they are string literals or empty. Both languages need the same "{}" places in
// the same order, because Say hands out the parts of a value by position and knows nothing of what
// they mean.
struct Words {
  std::string_view en;
  std::string_view ko;
};

// The text of `language`, with "{}" standing for `value`; where the words hold several, for the
// parts of `value` between '|' in turn.
std::string Say(const Words& words, Language language, const std::string& value = {}) {
  std::string text(language == Language::Korean ? words.ko : words.en);
  size_t places = 0;
  // The places are counted before any is filled, since filling changes the text and the count
  // decides whether the value is split at all.
  for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + 2))
    ++places;
  size_t from = 0;
  for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
    // With a single place the value goes in whole, so a '|' in quoted user text survives. With two
    // places, "2|4" gives "the stride of 2 bytes is less than a glyph's 4 bytes".
    const size_t bar = places > 1 ? value.find('|', from) : std::string::npos;
    const std::string part =
        value.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
    // When no bar is left, `from` stops at the value's end, where substr gives an empty string;
    // one step further and substr would throw. A value with too few parts thus leaves the later
    // places blank.
    from = bar == std::string::npos ? value.size() : bar + 1;
    text.replace(at, 2, part);
    // Steps over the text just put in, so a "{}" that came with the value is not taken for another
    // place. Without this, a value of "{}" would be replaced by itself for ever.
    at += part.size();
  }
  return text;
}

// Chooses the sentence by status alone where it can, and looks at `about` or `detail` where one
// status covers several situations. The switch has no default, so a compiler that warns of
// unhandled enumerators can point out a new Status that has no words yet.
Words MainWords(const Problem& problem) {
  switch (problem.status) {
    case Status::Ok:
      return {"nothing went wrong", "문제가 없습니다"};
    case Status::CannotOpen:
      return {"the file cannot be opened", "파일을 열 수 없습니다"};
    case Status::NotAFile:
      return {"it is not a regular file", "일반 파일이 아닙니다"};
    case Status::TooLarge:
      return {"it is too large", "너무 큽니다"};
    case Status::OutOfMemory:
      return {"there is not enough memory", "메모리가 부족합니다"};
    case Status::ReadFailed:
      return {"the file cannot be read to the end", "파일을 끝까지 읽지 못했습니다"};
    case Status::FileChanged:
      return {"the file changed while it was being read", "파일을 읽는 동안 파일이 바뀌었습니다"};
    case Status::CannotCreate:
      return {"the file cannot be created", "파일을 생성할 수 없습니다"};
    case Status::WriteFailed:
      // Standard output has no file to name, and Particulars leaves out its remark on the old file
      // for the same case.
      if (problem.about == Detail::StandardOutput)
        return {"the output cannot be written", "출력을 쓰지 못했습니다"};
      return {"the file cannot be written", "파일을 저장하지 못했습니다"};
    case Status::NoWholeGlyph:
      return {"the file is shorter than one glyph", "파일이 글자 하나보다 짧습니다"};
    case Status::Truncated:
      return {"the file ends too early", "파일이 너무 일찍 끝납니다"};
    case Status::BadHeader:
      return {"its header is not valid", "헤더가 올바르지 않습니다"};
    case Status::BadSyntax:
      // The same status serves for a list of glyph numbers and for the lines of a font file; these
      // two details mark the list.
      if (problem.about == Detail::GlyphItem || problem.about == Detail::GlyphPast)
        return {"the glyph numbers are not valid", "글자 번호가 올바르지 않습니다"};
      return {"a line is not of the file's format", "형식에 맞지 않는 줄이 있습니다"};
    case Status::BadGlyph:
      return {"a glyph does not fit the cell", "칸에 맞지 않는 글자가 있습니다"};
    case Status::BadCode:
      return {"a code point is past U+10FFFF", "U+10FFFF를 넘는 코드 포인트가 있습니다"};
    case Status::DuplicateCode:
      return {"one code point is on two different glyphs; the first is kept",
              "한 코드 포인트가 서로 다른 두 글자에 있어 첫 번째를 씁니다"};
    case Status::ShortGlyphs:
      return {"its glyphs are shorter than 16 rows; they were centred in the cell",
              "16줄보다 낮은 글자를 칸 가운데에 놓았습니다"};
    case Status::UnknownFormat:
      // These formats are recognised but not usable here, so the general words about a format that
      // cannot be told would mislead.
      if (problem.about == Detail::Png || problem.about == Detail::Psf1)
        return {"that format cannot be used here", "그 형식은 여기에 쓸 수 없습니다"};
      return {"its format cannot be told", "형식을 알 수 없습니다"};
    case Status::UnsupportedCodePage:
      return {"this system cannot convert that code page",
              "이 시스템이 변환할 수 없는 코드 페이지입니다"};
    case Status::TooManyGlyphs:
      return {"it has more glyphs than the output can hold",
              "글자가 출력 형식이 담을 수 있는 것보다 많습니다"};
    case Status::EmptyFont:
      return {"the font has no glyph", "글꼴에 글자가 없습니다"};
    case Status::UncodedGlyphs:
      // Only Detail::Count says that `detail` holds a number. Under any other detail the sentence
      // has to do without one, or the "{}" would be filled with unrelated text.
      if (problem.about != Detail::Count)
        return {"glyphs without a code point were left out", "코드 포인트가 없는 글자를 뺐습니다"};
      // The count arrives as decimal text, so the singular is found by comparing with "1". Only
      // the English needs it; the Korean reads the same as the general form with 1 filled in.
      if (problem.detail == "1")
        return {"1 glyph without a code point was left out",
                "코드 포인트가 없는 글자 1개를 뺐습니다"};
      return {"{} glyphs without a code point were left out",
              "코드 포인트가 없는 글자 {}개를 뺐습니다"};
    case Status::CodePageNeeds256Glyphs:
      return {"a code page maps exactly 256 glyphs", "코드 페이지는 정확히 256자에 씁니다"};
    case Status::BadLayout:
      return {"the layout text is not valid", "배치 글이 올바르지 않습니다"};
    case Status::LayoutDoesNotFit:
      if (problem.about == Detail::LayoutCell)
        return {"the layout does not fit the font", "배치가 글꼴에 맞지 않습니다"};
      return {"the layout does not fit the file", "배치가 파일에 맞지 않습니다"};
    case Status::WidenedGlyphs:
      // Handled as for UncodedGlyphs: no number without Detail::Count, and a singular of its own
      // for "1".
      if (problem.about != Detail::Count)
        return {"glyphs 8 pixels wide were widened to 16, the one width of a PSF font",
                "8픽셀 너비 글자를 PSF 글꼴의 한 너비인 16픽셀로 넓혔습니다"};
      if (problem.detail == "1")
        return {"1 glyph 8 pixels wide was widened to 16, the one width of a PSF font",
                "8픽셀 너비 글자 1개를 PSF 글꼴의 한 너비인 16픽셀로 넓혔습니다"};
      return {"{} glyphs 8 pixels wide were widened to 16, the one width of a PSF font",
              "8픽셀 너비 글자 {}개를 PSF 글꼴의 한 너비인 16픽셀로 넓혔습니다"};
  }
  // Reached only by a status value that matches no case above, so even then the caller has a
  // sentence to show.
  return {"the operation failed", "작업에 실패했습니다"};
}

// What in particular: a sentence of its own, or nothing.
Words DetailWords(const Problem& problem) {
  // Callers take an empty `en` to mean that there is no detail, so a case with nothing to add
  // returns both languages empty, and a case with words must fill `en` as well as `ko`.
  const Status status = problem.status;
  switch (problem.about) {
    case Detail::None:
    case Detail::StandardOutput:
      return {};
    case Detail::Folder:
      // These words must stay equal to ErrorText's for EISDIR in both languages: Particulars
      // compares the two texts and drops the cause when they match, so that the folder is not told
      // twice.
      return {"it is a folder", "폴더입니다"};
    case Detail::Device:
      return {"it is a device", "장치입니다"};
    case Detail::Fifo:
      return {"it is a FIFO", "FIFO입니다"};
    case Detail::Socket:
      return {"it is a socket", "소켓입니다"};
    case Detail::FileSize:
      return {"a font file may be at most 2 GiB - 1 bytes",
              "글꼴 파일은 2 GiB - 1바이트까지입니다"};
    case Detail::Header:
      return {"it is too short to hold a header", "헤더를 담기에도 짧습니다"};
    case Detail::Magic:
      return {"its magic number is not PSF's", "매직 넘버가 PSF의 것이 아닙니다"};
    case Detail::Version:
      return {"its version is not 0", "버전이 0이 아닙니다"};
    case Detail::HeaderSize:
      return {"its header size is below 32 bytes or past the end of the file",
              "헤더 크기가 32바이트보다 작거나 파일 끝을 넘습니다"};
    case Detail::GlyphSize:
      return {"its glyph size does not agree with its width and height",
              "글자 크기가 너비, 높이와 맞지 않습니다"};
    case Detail::Glyphs:
      return {"it holds fewer glyphs than its header counts", "헤더가 센 것보다 글자가 적습니다"};
    case Detail::UnicodeTable:
      return {"its Unicode table is cut short", "유니코드 표가 중간에 끊깁니다"};
    case Detail::Utf8:
      return {"its Unicode table holds bytes that are not UTF-8",
              "유니코드 표에 UTF-8이 아닌 바이트가 있습니다"};
    case Detail::Gzip:
      // One detail covers the ways unpacking can fail, and the status tells them apart; any status
      // not tested here is told as damage.
      if (status == Status::Truncated)
        return {"its gzip data is cut short", "gzip 데이터가 중간에 끊깁니다"};
      if (status == Status::TooLarge)
        return {"its gzip data unpacks to more than this program takes",
                "gzip 데이터를 풀면 이 프로그램이 받는 것보다 큽니다"};
      if (status == Status::OutOfMemory)
        return {"the gzip data cannot be unpacked", "gzip 데이터를 풀 수 없습니다"};
      return {"its gzip data is damaged", "gzip 데이터가 손상되었습니다"};
    case Detail::StartFont:
      return {"it does not begin with STARTFONT, as a BDF font does",
              "BDF 글꼴처럼 STARTFONT로 시작하지 않습니다"};
    case Detail::FontBox:
      // Three situations share this detail. BadGlyph means a box that is too tall; otherwise a
      // filled `detail` quotes a box without a positive size, and an empty one means that no box
      // came before the first glyph.
      if (status == Status::BadGlyph)
        return {"its FONTBOUNDINGBOX is {}, taller than 16 rows",
                "FONTBOUNDINGBOX가 {}로 16줄보다 높습니다"};
      if (!problem.detail.empty())
        return {"its FONTBOUNDINGBOX of {} is not of a positive size",
                "FONTBOUNDINGBOX {}의 크기가 양수가 아닙니다"};
      return {"it has no FONTBOUNDINGBOX before its first glyph",
              "첫 글자 앞에 FONTBOUNDINGBOX가 없습니다"};
    case Detail::Numbers:
      return {"its {} line does not hold the numbers it needs", "{} 줄에 있어야 할 수가 없습니다"};
    case Detail::FewerRows:
      return {"the glyph has fewer BITMAP rows than its BBX says",
              "글자의 BITMAP 줄이 BBX가 말한 것보다 적습니다"};
    case Detail::MoreRows:
      return {"the glyph has more BITMAP rows than its BBX says",
              "글자의 BITMAP 줄이 BBX가 말한 것보다 많습니다"};
    case Detail::RowDigits:
      return {"a BITMAP row is not hex digits as wide as the glyph",
              "BITMAP 줄이 글자 너비만큼의 16진수가 아닙니다"};
    case Detail::NoBitmap:
      return {"the glyph ends without a BITMAP", "글자가 BITMAP 없이 끝납니다"};
    case Detail::NoEndChar:
      return {"a glyph has no ENDCHAR", "글자에 ENDCHAR가 없습니다"};
    case Detail::NoStartChar:
      return {"a BITMAP or ENDCHAR line stands outside any glyph",
              "BITMAP이나 ENDCHAR 줄이 글자 밖에 있습니다"};
    case Detail::NoEndProperties:
      return {"its properties have no ENDPROPERTIES", "속성에 ENDPROPERTIES가 없습니다"};
    case Detail::NoEndFont:
      return {"there is no ENDFONT line", "ENDFONT 줄이 없습니다"};
    case Detail::Advance:
      return {"its DWIDTH of {} pixels is wider than 16", "DWIDTH가 {}픽셀로 16보다 넓습니다"};
    case Detail::Size:
      // The same size text is told as a property of the glyphs, as the size of a result, or as a
      // plain fact, depending on the status.
      if (status == Status::ShortGlyphs) return {"they are {} pixels", "글자는 {} 픽셀입니다"};
      if (status == Status::TooLarge) return {"it would be {} pixels", "{} 픽셀이 됩니다"};
      return {"it is {} pixels", "글자가 {} 픽셀입니다"};
    case Detail::OutsideCell:
      // Without a name or number in `detail`, the second form would leave a gap in the sentence,
      // so the glyph is left unnamed.
      if (problem.detail.empty())
        return {"the glyph does not lie within its cell", "글자가 칸 안에 놓이지 않습니다"};
      return {"the glyph {} does not lie within its cell", "글자 {}가 칸 안에 놓이지 않습니다"};
    case Detail::Wide:
      return {"it is 16 pixels wide where only 8 fit",
              "8픽셀만 들어가는 칸에 16픽셀 너비 글자입니다"};
    case Detail::CodeDigits:
      return {"the code point before the colon is not hex digits",
              "쌍점 앞의 코드 포인트가 16진수가 아닙니다"};
    case Detail::Colon:
      return {"there is no colon after the code point", "코드 포인트 뒤에 쌍점이 없습니다"};
    case Detail::GlyphDigits:
      return {"the glyph's bits are not hex digits", "글자 비트가 16진수가 아닙니다"};
    case Detail::OddDigits:
      return {"the glyph has an odd number of hex digits", "글자의 16진수 자릿수가 홀수입니다"};
    case Detail::DigitCount:
      return {"the glyph has {} hex digits, not 32 or 64",
              "글자가 16진수 {}자리로, 32자리나 64자리가 아닙니다"};
    case Detail::Count:
      // MainWords has already put the number into its own sentence for these two, so repeating it
      // here would say the count twice.
      if (status == Status::UncodedGlyphs || status == Status::WidenedGlyphs) return {};
      if (status == Status::BadCode)
        return {"{} cells from the first code point do not fit",
                "첫 코드 포인트부터 {}칸은 들어가지 않습니다"};
      return {"it has {} glyphs", "글자가 {}개입니다"};
    case Detail::CodePage:
      return {"the code page is {}", "코드 페이지는 {}입니다"};
    case Detail::CellWidth:
      return {"a raw font's cell is 1 to 64 pixels wide",
              "raw 글꼴의 칸 너비는 1에서 64픽셀까지입니다"};
    case Detail::Png:
      return {"PNG is a picture this program writes and never reads",
              "PNG는 이 프로그램이 쓰기만 하는 그림 형식입니다"};
    case Detail::Psf1:
      return {"PSF1 is read and never written; PSF2 is written",
              "PSF1은 읽기만 하고 쓸 때는 PSF2로 씁니다"};
    case Detail::Layout:
      // `detail` names the layout in each of these sentences; the status decides which requirement
      // of that layout was missed.
      if (status == Status::Truncated)
        return {"it is shorter than the {} layout", "{} 배열보다 짧습니다"};
      if (status == Status::BadHeader)
        return {"its size is not that of the {} layout", "크기가 {} 배열과 맞지 않습니다"};
      if (status == Status::BadGlyph)
        return {"the {} layout needs glyphs of 16x16", "{} 배열에는 16x16 글자가 필요합니다"};
      return {"the layout is {}", "배열은 {}입니다"};
    case Detail::Latin:
      return {"a Latin companion is 256 glyphs of 8x16 in code page 437 order",
              "라틴 글꼴은 코드 페이지 437 순서의 8x16 글자 256개여야 합니다"};
    case Detail::HexCell:
      return {"hex holds glyphs of 8x16 and 16x16 only, and these are {}",
              "hex에는 8x16과 16x16 글자만 들어가는데, 이 글자는 {}입니다"};
    case Detail::LayoutItem:
      return {"\"{}\" is not an item of a layout such as 8x14,offset=0x83c0,count=256",
              "\"{}\"는 8x14,offset=0x83c0,count=256 같은 배치의 항목이 아닙니다"};
    case Detail::LayoutTwice:
      return {"\"{}\" is given twice", "\"{}\"가 두 번 있습니다"};
    case Detail::LayoutZero:
      return {"the {} is 0, and must be at least 1", "{}가 0인데, 1 이상이어야 합니다"};
    case Detail::LayoutNumberPast:
      // Takes three parts: the item's name, the value given and the limit. "count|5000|4096"
      // becomes "the count 5000 is past the largest, 4096".
      return {"the {} {} is past the largest, {}", "{} 값 {}이(가) 가장 큰 값 {}보다 큽니다"};
    case Detail::LayoutLsbCols:
      return {"lsb cannot go with cols", "lsb는 cols와 함께 쓸 수 없습니다"};
    case Detail::LayoutNeedsCols:
      return {"msb and pages go with cols only", "msb와 pages는 cols와만 씁니다"};
    case Detail::LayoutWidth:
      return {"the cell is {} pixels wide, and may be 1 to 64",
              "칸 너비가 {}픽셀인데, 1에서 64까지여야 합니다"};
    case Detail::LayoutHeight:
      return {"the cell is {} pixels tall, and may be 1 to 64",
              "칸 높이가 {}픽셀인데, 1에서 64까지여야 합니다"};
    case Detail::LayoutStride:
      return {"the stride of {} bytes is less than a glyph's {} bytes",
              "stride {}바이트가 글자 하나의 {}바이트보다 작습니다"};
    case Detail::LayoutCount:
      // The order of the parts matters: first the count asked for, then the number the file holds.
      return {"the count is {}, and the file holds {} glyphs",
              "count가 {}인데, 파일에는 글자가 {}개 들어 있습니다"};
    case Detail::LayoutEmptyFile:
      return {"the file is empty", "파일이 비어 있습니다"};
    case Detail::LayoutOffset:
      return {"the offset {} is not inside the file's {} bytes",
              "offset {}가 파일의 {}바이트 안에 있지 않습니다"};
    case Detail::LayoutRoom:
      // Three parts again: the offset, the bytes left after it, and the bytes one glyph needs.
      return {"after the offset {} the file has {} bytes, less than a glyph's {}",
              "offset {} 뒤로 파일에 {}바이트만 있어 글자 하나의 {}바이트보다 적습니다"};
    case Detail::LayoutCell:
      return {"the layout's cell is {}, and the font's is {}",
              "배치의 칸은 {}인데, 글꼴의 칸은 {}입니다"};
    case Detail::LayoutHolds:
      return {"the layout holds {} glyphs, and the font has {}",
              "배치에는 글자가 {}개까지 들어가는데, 글꼴의 글자는 {}개입니다"};
    case Detail::GlyphItem:
      return {"\"{}\" is not a glyph number or a range such as 0x41-0x5a,200",
              "\"{}\"는 글자 번호나 0x41-0x5a,200 같은 범위가 아닙니다"};
    case Detail::GlyphPast:
      return {"glyph {} is past the last of the font's {} glyphs",
              "글자 {}번은 글꼴의 글자 {}개를 넘습니다"};
  }
  // Reached only by a detail value that matches no case above, which is then treated as having
  // nothing to add.
  return {};
}

std::string Where(const Problem& problem, Language language) {
  const bool korean = language == Language::Korean;
  std::string where;
  auto add = [&where](const std::string& part) {
    if (!where.empty()) where += ", ";
    where += part;
  };
  // Lines count from 1, so 0 means no line; glyphs count from 0, so the next test lets 0 through
  // and a negative number means no glyph.
  if (problem.line > 0) add((korean ? "줄 " : "line ") + std::to_string(problem.line));
  if (problem.glyph >= 0) add((korean ? "글자 " : "glyph ") + std::to_string(problem.glyph));
  if (problem.code != NoCode) {
    char code[16];
    // At least four hex digits, as code points are usually written: 0x41 gives U+0041 and 0x1F600
    // gives U+1F600. Even eight digits need just 11 of the 16 bytes, the final null included.
    std::snprintf(code, sizeof code, "U+%04X", problem.code);
    add(code);
  }
  return where;
}

// The sentences after the main one: what in particular, then the system's cause unless it says
// the same.
std::string Particulars(const Problem& problem, Language language) {
  // The main sentence is not part of the result; the caller puts it in front or leaves it out.
  std::string text;
  const Words detail = DetailWords(problem);
  if (!detail.en.empty()) text = Say(detail, language, problem.detail);
  // A file being made that is not there means its folder is not.
  const bool making =
      problem.status == Status::CannotCreate || problem.status == Status::WriteFailed;
  // A FIFO opened to write with no reader fails with ENXIO, which is no missing device.
  const std::string cause =
      making && problem.error == ENOENT
          ? Say({"the folder it goes in does not exist", "파일이 들어갈 폴더가 없습니다"}, language)
      : problem.about == Detail::Fifo && problem.error == ENXIO
          ? Say({"nothing is reading from it", "읽는 쪽이 없습니다"}, language)
          : ErrorText(problem.error, language);
  // A full disk with no detail gives just "the disk is full". A folder detail together with EISDIR
  // gives the same words twice, and the second is dropped.
  if (!cause.empty() && cause != text) text += (text.empty() ? "" : ": ") + cause;
  // This follows even when there is neither detail nor cause, and the text then begins with "; ".
  // ProblemText and KoreanNotice both test for that start, so the separator cannot change here
  // alone.
  if (problem.status == Status::WriteFailed && problem.about != Detail::StandardOutput)
    text += Say({"; any old file is left as it was", "; 원래 파일은 그대로입니다"}, language);
  return text;
}

// The last part of a path, as a view into the caller's text that is valid only as long as that
// text. Slashes at the end do not count: "fonts/a.psf/" gives "a.psf".
std::string_view BaseName(std::string_view path) {
  // Stops at one character, so a path of slashes alone comes down to "/" and not to nothing.
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  // The size test keeps "/" whole; without it, the text after its slash would be empty.
  return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

}  // namespace

// Words for an errno value, without a full stop. 0 means that the system reported no error and
// gives an empty string, which Particulars relies on to leave the cause out.
std::string ErrorText(int32_t error, Language language) {
  Words words;
  switch (error) {
    case 0:
      return {};
    // Fits a file that was to be read. For a file being made, Particulars puts its own words about
    // the folder in place of these.
    case ENOENT:
      words = {"it does not exist", "파일이 없습니다"};
      break;
    case ENOTDIR:
      words = {"a part of its path is not a folder", "경로 가운데 폴더가 아닌 것이 있습니다"};
      break;
    case EACCES:
    case EPERM:
      words = {"permission is denied", "권한이 없습니다"};
      break;
    case EISDIR:
      words = {"it is a folder", "폴더입니다"};
      break;
    // A used-up quota stops a write just as a full disk does, so both share one sentence.
    case ENOSPC:
    case EDQUOT:
      words = {"the disk is full", "디스크가 가득 찼습니다"};
      break;
    case EIO:
      words = {"an input/output error occurred", "입출력 오류가 났습니다"};
      break;
    case EROFS:
      words = {"the file system is read-only", "읽기 전용 파일 시스템입니다"};
      break;
    case ENAMETOOLONG:
      words = {"its name is too long", "이름이 너무 깁니다"};
      break;
    case ELOOP:
      words = {"its symbolic links go round in a loop", "심볼릭 링크가 끝없이 돕니다"};
      break;
    case EMFILE:
    case ENFILE:
      words = {"too many files are open", "열린 파일이 너무 많습니다"};
      break;
    case ENOMEM:
      words = {"there is not enough memory", "메모리가 부족합니다"};
      break;
    case EBUSY:
    case ETXTBSY:
      words = {"it is in use", "사용 중입니다"};
      break;
    // Particulars catches ENXIO on a FIFO before it comes here, where these words would be wrong
    // for it.
    case ENXIO:
    case ENODEV:
      words = {"no device is behind it", "연결된 장치가 없습니다"};
      break;
    case EFBIG:
      words = {"it would be larger than the file system allows",
               "파일 시스템이 허용하는 것보다 커집니다"};
      break;
    // The other cases break out to the shared Say below; this one returns at once, because its
    // text is built here and Words can only hold views.
    default: {
      const std::string number = std::to_string(error);
      // The Korean sentence carries the number alone, since the text of strerror follows the
      // process's locale and not `language`.
      if (language == Language::Korean) return "시스템 오류 " + number + "번이 났습니다";
      return "the system reports error " + number + ", " + std::strerror(error);
    }
  }
  return Say(words, language);
}

std::string ProblemText(const Problem& problem, Language language) {
  std::string text = Where(problem, language);
  if (!text.empty()) text += ": ";
  text += Say(MainWords(problem), language, problem.detail);
  // Text that starts with ';' brings its own separator: a failed write with no known cause reads
  // "the file cannot be written; any old file is left as it was".
  if (const std::string more = Particulars(problem, language); !more.empty())
    text += more.starts_with(';') ? more : ": " + more;
  return text;
}

// Builds a Korean notice: first `lead`, or the main sentence when there is no lead, then a line
// with the file's base name and whatever the first line has not said. A lead is needed when
// `problem` tests false, because `main` is empty then. The lead is used as it stands, so it brings
// its own full stop.
std::string KoreanNotice(const Problem& problem, std::string_view lead, std::string_view file) {
  const Language korean = Language::Korean;
  // A problem of no Status of its own only names the file the notice is about.
  const std::string main =
      problem ? Say(MainWords(problem), korean, problem.detail) : std::string();
  std::string text = lead.empty() ? main + "." : std::string(lead);
  std::string more = problem ? Particulars(problem, korean) : std::string();
  // The notice's own words say what failed; the problem's follow when they add to them and no
  // detail says it better.
  const bool mainSaid = lead.empty() || text.find(main) != std::string::npos;
  // The main sentence goes in front only when the lead does not contain it and there is no detail,
  // which would be more exact. The other branch removes a leading "; ", since nothing would stand
  // before it on the second line.
  if (problem && !mainSaid && DetailWords(problem).en.empty())
    more = main + (more.empty() || more.starts_with("; ") ? more : ": " + more);
  else if (more.starts_with("; "))
    more.erase(0, 2);
  // A place needs something said about it, so the main sentence stands in when there are no
  // particulars, even if the first line already holds it.
  if (const std::string where = Where(problem, korean); !where.empty())
    more = where + ": " + (more.empty() ? main : more);
  // A name passed by the caller wins over the one stored in the problem.
  if (file.empty()) file = problem.file;
  if (!file.empty()) {
    text += '\n';
    text += BaseName(file);
    // With nothing to add, the name stands alone and without a full stop.
    if (!more.empty()) text += ": " + more + ".";
  } else if (!more.empty()) {
    // With no file to name, the particulars take the second line by themselves; with neither, the
    // notice stays at its first line.
    text += '\n' + more + '.';
  }
  return text;
}

}  // namespace tesvirk
