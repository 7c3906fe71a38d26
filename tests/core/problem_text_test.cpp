// Every Problem in words: whole sentences in both languages, details and causes said in words,
// and the window's notices led by their fixed texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "Problem_text.h"
#include "Src_quorvin.h"

namespace {

using namespace tesvirk;

// Cuts at ": " and "; ", so "a: b; c" gives a, b and c. A colon or semicolon without a space after
// it does not cut. Empty text gives one empty clause, never an empty list.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> clauses;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(": ", start);
    const size_t semicolon = text.find("; ", start);
    // npos is the largest value, so min picks the nearer separator when only one is found. When
    // neither is, end is npos and substr takes the rest as the last clause.
    const size_t end = std::min(colon, semicolon);
    clauses.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return clauses;
    // Both separators are two characters long.
    start = end + 2;
  }
}

// Each clause has a subject and ends its sentence: an English one starts with a word that can
// begin one (no bare "has ..." or "is ..."), a Korean one ends in a verb's ending.
void ExpectWholeSentences(const std::string& text, Language language, const std::string& what) {
  // The trace names the case and its text in each failure below, as the checks themselves print
  // only a clause.
  SCOPED_TRACE(what + ": " + text);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('('), std::string::npos);
  // A "{}" left in the text is a placeholder that no value was put into.
  EXPECT_EQ(text.find("{}"), std::string::npos);
  // Matched exactly and by case against a clause's first word. "1" and "7" are the counts the
  // detail table below uses. A message that begins with a new word, or a row with another count,
  // needs its word added here.
  static const std::set<std::string> Starters = {
      "the",        "its", "it",  "a",    "an",   "this", "there", "one", "glyphs", "nothing", "no",
      "permission", "too", "any", "they", "that", "PSF1", "PSF2",  "PNG", "1",      "7"};
  for (const std::string& clause : Split(text)) {
    ASSERT_FALSE(clause.empty());
    // A space at the end of a clause shows where an empty value was put in.
    EXPECT_NE(clause.back(), ' ');
    if (language == Language::Korean) {
      // Compares the UTF-8 bytes at the very end, so a full stop there fails as well: ProblemText
      // gives sentences without one, and KoreanNotice adds it.
      EXPECT_TRUE(clause.ends_with("다")) << clause;
    } else {
      // For a clause of one word, find gives npos and the whole clause is the word.
      const std::string first = clause.substr(0, clause.find(' '));
      EXPECT_TRUE(Starters.count(first)) << clause;
    }
  }
}

// Statuses are numbered from Ok; the fallback past the last one says only that something failed.
std::vector<Status> EveryStatus() {
  // The statuses are counted by asking for their texts, so a new one is covered without a change
  // here. A status in the middle with no text of its own would end the list early. The limit of
  // 100 only ends the loop if the fallback's wording changes and is never met.
  std::vector<Status> statuses;
  for (int i = 0; i < 100; ++i) {
    Problem problem;
    problem.status = static_cast<Status>(i);
    if (ProblemText(problem, Language::English) == "the operation failed") break;
    statuses.push_back(problem.status);
  }
  return statuses;
}

TEST(ProblemText, EveryStatusIsWholeSentencesInBothLanguages) {
  const std::vector<Status> statuses = EveryStatus();
  // A list of n statuses holds the numbers 0 to n - 1, so n must be greater than WidenedGlyphs'
  // number for that status to have been reached. A list cut short by a missing text fails here
  // instead of passing with fewer checks.
  ASSERT_GT(statuses.size(), static_cast<size_t>(Status::WidenedGlyphs));
  for (const Status status : statuses) {
    Problem problem;
    problem.status = status;
    for (const Language language : {Language::English, Language::Korean})
      ExpectWholeSentences(ProblemText(problem, language), language,
                           "status " + std::to_string(static_cast<int>(status)));
  }
}

// Every detail with each status that reports it, the value it quotes filled in.
TEST(ProblemText, EveryDetailIsSaidInWords) {
  // An empty value stands for a problem that quotes nothing, and then the check that the value
  // appears in the text is left out.
  struct Row {
    Status status;
    Detail about;
    std::string value;
  };
  // A pair appears twice where its wording may depend on the value: FontBox with and without a
  // size, and counts of 1 and 7 for singular and plural. The statuses differ too, as one detail
  // can be reported with several.
  const Row rows[] = {
      {Status::NotAFile, Detail::Folder, ""},
      {Status::NotAFile, Detail::Device, ""},
      {Status::NotAFile, Detail::Fifo, ""},
      {Status::NotAFile, Detail::Socket, ""},
      {Status::WriteFailed, Detail::StandardOutput, ""},
      {Status::TooLarge, Detail::FileSize, ""},
      {Status::Truncated, Detail::Header, ""},
      {Status::BadHeader, Detail::Magic, ""},
      {Status::BadHeader, Detail::Version, ""},
      {Status::BadHeader, Detail::HeaderSize, ""},
      {Status::Truncated, Detail::HeaderSize, ""},
      {Status::BadHeader, Detail::GlyphSize, ""},
      {Status::Truncated, Detail::Glyphs, ""},
      {Status::Truncated, Detail::UnicodeTable, ""},
      {Status::BadSyntax, Detail::Utf8, ""},
      {Status::Truncated, Detail::Gzip, ""},
      {Status::TooLarge, Detail::Gzip, ""},
      {Status::OutOfMemory, Detail::Gzip, ""},
      {Status::BadHeader, Detail::Gzip, ""},
      {Status::BadHeader, Detail::StartFont, ""},
      {Status::BadHeader, Detail::FontBox, ""},
      {Status::BadHeader, Detail::FontBox, "0x16"},
      {Status::BadGlyph, Detail::FontBox, "8x20"},
      {Status::BadSyntax, Detail::Numbers, "ENCODING"},
      {Status::BadSyntax, Detail::FewerRows, ""},
      {Status::BadSyntax, Detail::MoreRows, ""},
      {Status::BadSyntax, Detail::RowDigits, ""},
      {Status::BadSyntax, Detail::NoBitmap, ""},
      {Status::BadSyntax, Detail::NoEndChar, ""},
      {Status::BadSyntax, Detail::NoStartChar, ""},
      {Status::BadSyntax, Detail::NoEndProperties, ""},
      {Status::Truncated, Detail::NoEndFont, ""},
      {Status::BadGlyph, Detail::Advance, "20"},
      {Status::BadGlyph, Detail::Size, "8x32"},
      {Status::ShortGlyphs, Detail::Size, "6x13"},
      {Status::TooLarge, Detail::Size, "70000x3"},
      {Status::BadGlyph, Detail::OutsideCell, "c1"},
      {Status::BadGlyph, Detail::OutsideCell, ""},
      {Status::BadGlyph, Detail::Wide, ""},
      {Status::BadSyntax, Detail::CodeDigits, ""},
      {Status::BadSyntax, Detail::Colon, ""},
      {Status::BadSyntax, Detail::GlyphDigits, ""},
      {Status::BadSyntax, Detail::OddDigits, ""},
      {Status::BadGlyph, Detail::DigitCount, "7"},
      {Status::TooManyGlyphs, Detail::Count, "70000"},
      {Status::UncodedGlyphs, Detail::Count, "1"},
      {Status::UncodedGlyphs, Detail::Count, "7"},
      {Status::WidenedGlyphs, Detail::Count, "1"},
      {Status::WidenedGlyphs, Detail::Count, "7"},
      {Status::CodePageNeeds256Glyphs, Detail::Count, "7"},
      {Status::BadCode, Detail::Count, "7"},
      {Status::UnsupportedCodePage, Detail::CodePage, "9999"},
      {Status::UnknownFormat, Detail::CellWidth, ""},
      {Status::UnknownFormat, Detail::Png, ""},
      {Status::UnknownFormat, Detail::Psf1, ""},
      {Status::Truncated, Detail::Layout, "8x4x4"},
      {Status::BadHeader, Detail::Layout, "8x4x4"},
      {Status::BadGlyph, Detail::Layout, "8x4x4"},
      {Status::EmptyFont, Detail::Layout, "8x4x4"},
      {Status::BadHeader, Detail::Latin, ""},
  };
  std::set<Detail> covered;
  for (const Row& row : rows) {
    Problem problem;
    problem.status = row.status;
    problem.about = row.about;
    problem.detail = row.value;
    // The same status without its detail. Comparing the two texts shows that the detail adds
    // something, which whole sentences alone would not prove.
    Problem plain;
    plain.status = row.status;
    covered.insert(row.about);
    for (const Language language : {Language::English, Language::Korean}) {
      const std::string text = ProblemText(problem, language);
      ExpectWholeSentences(text, language, "detail " + std::to_string(static_cast<int>(row.about)));
      if (!row.value.empty()) {
        EXPECT_NE(text.find(row.value), std::string::npos) << text;
      }
      // StandardOutput is the one detail that may leave the text as it is.
      if (row.about != Detail::StandardOutput) {
        EXPECT_NE(text, ProblemText(plain, language));
      }
    }
  }
  // A set, so details listed several times count once. The comparison relies on None being 0 and
  // Latin being the last detail: then Latin's number is how many there are besides None. A detail
  // added before Latin without a row fails here; if one is added after it, this line has to name
  // the new last one.
  EXPECT_EQ(covered.size(), static_cast<size_t>(Detail::Latin));  // all but None
}

TEST(ProblemText, SaysTheSystemsCauseAndWhere) {
  struct Row {
    Status status;
    int error;
    const char* english;
    const char* korean;
  };
  // The same errno reads differently by status: ENOENT on opening means that the file is missing,
  // but on creating that its folder is. For a failed write the cause goes between the status
  // sentence and the closing words on the old file, not at the end.
  const Row rows[] = {
      {Status::CannotOpen, ENOENT, "the file cannot be opened: it does not exist",
       "파일을 열 수 없습니다: 파일이 없습니다"},
      {Status::CannotOpen, EACCES, "the file cannot be opened: permission is denied",
       "파일을 열 수 없습니다: 권한이 없습니다"},
      {Status::ReadFailed, EIO,
       "the file cannot be read to the end: an input/output error occurred",
       "파일을 끝까지 읽지 못했습니다: 입출력 오류가 났습니다"},
      {Status::CannotCreate, ENOENT,
       "the file cannot be created: the folder it goes in does not exist",
       "파일을 생성할 수 없습니다: 파일이 들어갈 폴더가 없습니다"},
      {Status::CannotCreate, EROFS, "the file cannot be created: the file system is read-only",
       "파일을 생성할 수 없습니다: 읽기 전용 파일 시스템입니다"},
      {Status::WriteFailed, ENOSPC,
       "the file cannot be written: the disk is full; any old file is left as it was",
       "파일을 저장하지 못했습니다: 디스크가 가득 찼습니다; 원래 파일은 그대로입니다"},
  };
  for (const Row& row : rows) {
    Problem problem;
    problem.status = row.status;
    problem.error = row.error;
    EXPECT_EQ(ProblemText(problem, Language::English), row.english);
    EXPECT_EQ(ProblemText(problem, Language::Korean), row.korean);
  }
  // These causes are checked for their form only, in both languages. Their exact words are not
  // fixed by this test.
  for (const int error : {ENOTDIR, EISDIR, EDQUOT, ENAMETOOLONG, ELOOP, EMFILE, ENOMEM, EBUSY,
                          ENXIO, EFBIG, EINVAL, EOPNOTSUPP}) {
    Problem problem;
    problem.status = Status::CannotOpen;
    problem.error = error;
    for (const Language language : {Language::English, Language::Korean})
      ExpectWholeSentences(ProblemText(problem, language), language,
                           "errno " + std::to_string(error));
  }

  Problem folder;
  folder.status = Status::NotAFile;
  folder.about = Detail::Folder;
  // Detail and errno say the same thing here, and the text must give it once: the detail is kept
  // and EISDIR adds no clause.
  folder.error = EISDIR;
  EXPECT_EQ(ProblemText(folder, Language::English), "it is not a regular file: it is a folder");

  // A FIFO nobody reads from is refused at once; "no device" would be the wrong cause.
  Problem fifo;
  fifo.status = Status::CannotCreate;
  fifo.about = Detail::Fifo;
  // Here, unlike for the folder above, the errno does add a clause after the detail.
  fifo.error = ENXIO;
  EXPECT_EQ(ProblemText(fifo, Language::English),
            "the file cannot be created: it is a FIFO: nothing is reading from it");
  EXPECT_EQ(ProblemText(fifo, Language::Korean),
            "파일을 생성할 수 없습니다: FIFO입니다: 읽는 쪽이 없습니다");

  // Position comes first, in the order line, glyph, code, joined by commas, and the code is padded
  // to four hex digits: 0x41 gives U+0041. That opening would fail ExpectWholeSentences, since
  // "line" is not among its starters, so the texts are compared whole.
  Problem line;
  line.status = Status::BadSyntax;
  line.about = Detail::Numbers;
  line.detail = "ENCODING";
  line.line = 12;
  line.glyph = 3;
  line.code = 0x41;
  EXPECT_EQ(ProblemText(line, Language::English),
            "line 12, glyph 3, U+0041: a line is not of the file's format: its ENCODING line does "
            "not hold the numbers it needs");
  EXPECT_EQ(ProblemText(line, Language::Korean),
            "줄 12, 글자 3, U+0041: 형식에 맞지 않는 줄이 있습니다: ENCODING 줄에 있어야 할 수가 "
            "없습니다");
}

// A notice is two lines: the fixed text, then the file's name without its folders and the cause,
// each line ending in a full stop. Both languages come from ProblemText, but only Korean has such
// notices here.
TEST(KoreanNotice, LeadsWithTheNoticeThenNamesTheFileAndTheCause) {
  Problem missing;
  missing.status = Status::CannotOpen;
  missing.file = "/home/user/fonts/HANGUL.Fnt";
  missing.error = ENOENT;
  // The status sentence says the same as the notice, so it is not repeated: after the name comes
  // only the cause from ENOENT.
  EXPECT_EQ(KoreanNotice(missing, notice::CannotOpen),
            "파일을 열 수 없습니다.\nHANGUL.Fnt: 파일이 없습니다.");

  Problem fifo;
  fifo.status = Status::NotAFile;
  fifo.about = Detail::Fifo;
  // The problem names no file, so the name comes from the path in the third argument, cut to
  // "pipe" in the same way. The status sentence is left out here too, and only the detail follows.
  EXPECT_EQ(KoreanNotice(fifo, notice::CannotOpen, "/tmp/pipe"),
            "파일을 열 수 없습니다.\npipe: FIFO입니다.");

  Problem full;
  full.status = Status::WriteFailed;
  full.file = "out.Fnt";
  full.error = ENOSPC;
  // The words on the old file stay after the cause, and the full stop comes once, at the very end.
  // A name without folders is kept whole.
  EXPECT_EQ(KoreanNotice(full, notice::CannotWrite),
            "파일을 저장하지 못했습니다.\nout.Fnt: 디스크가 가득 찼습니다; 원래 파일은 "
            "그대로입니다.");

  // Without a notice text of its own the problem leads; a cause the text does not give follows.
  Problem magic;
  magic.status = Status::BadHeader;
  magic.about = Detail::Magic;
  magic.file = "a/b.psf";
  // With no notice given, the status sentence moves up to the first line and only the detail is
  // left to follow the name.
  EXPECT_EQ(KoreanNotice(magic),
            "헤더가 올바르지 않습니다.\nb.psf: 매직 넘버가 PSF의 것이 아닙니다.");
  Problem empty;
  empty.status = Status::EmptyFont;
  empty.file = "e.bdf";
  // The notice says that the format is wrong but not why, so here the status sentence is kept as
  // the cause on the second line.
  EXPECT_EQ(KoreanNotice(empty, notice::WrongFormat),
            "파일 포맷이 맞지 않습니다.\ne.bdf: 글꼴에 글자가 없습니다.");
  Problem line;
  line.status = Status::BadSyntax;
  line.line = 4;
  line.file = "x.hex";
  // The line number goes after the file name and before the sentence, so the place in the file is
  // not lost when a fixed text leads.
  EXPECT_EQ(KoreanNotice(line, notice::WrongFormat),
            "파일 포맷이 맞지 않습니다.\nx.hex: 줄 4: 형식에 맞지 않는 줄이 있습니다.");
}

}  // namespace
