/*
 * Checks what a notice shows and what size a file is reported to have. The notice tests create a
 * NoticeLog before they call ShowNotice and compare its `seen` entries, which join caption and
 * text with a bar. The size tests put files in a temporary folder and expect FileSizeOf to give 0
 * for a missing one and FileSizeTooLarge past the int32_t range.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <string>

#include "test_support.h"

TEST(ShowNotice, ShowsCaptionAndFormattedText) {
  NoticeLog log;
  EXPECT_EQ(ShowNotice("알림", "파일을 열 수 없습니다."), IDOK);
  EXPECT_EQ(ShowNotice("알림", "%d개 중 %s", 3, "둘"), IDOK);
  EXPECT_EQ(log.seen, (std::vector<std::string>{"알림|파일을 열 수 없습니다.", "알림|3개 중 둘"}));
}

TEST(ShowNotice, CutsTextAt255Bytes) {
  NoticeLog log;
  const std::string longText(1000, 'x');
  ShowNotice("c", "%s", longText.c_str());
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0], "c|" + std::string(255, 'x'));
}

TEST(ShowNotice, CutsOnAWholeCharacter) {
  NoticeLog log;
  // "글" takes three bytes in UTF-8, and 254 + 3 passes the 255-byte limit. A cut at 255 would keep
  // one byte of it, so the text must end at 254.
  std::string text(254, 'x');
  for (int i = 0; i < 10; ++i)
    text += "글";
  ShowNotice("c", "%s", text.c_str());
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0], "c|" + std::string(254, 'x'));
}

TEST(FileSizeOf, GivesTheRecordedSizeOrZero) {
  TempDir dir;
  WriteBytes(dir / "empty.fnt", {});
  WriteBytes(dir / "hundred.fnt", Bytes(100));
  WriteBytes(dir / ".hidden.fnt", Bytes(100));
  WriteBytes(dir / "readonly.fnt", Bytes(100));
  ::chmod((dir / "readonly.fnt").c_str(), 0444);

  struct Case {
    std::string name;
    int32_t size;
  };
  const Case cases[] = {{"empty.fnt", 0},     {"missing.fnt", 0},   {"no/such/folder", 0},
                        {"hundred.fnt", 100}, {".hidden.fnt", 100}, {"readonly.fnt", 100}};
  for (const Case& c : cases)
    EXPECT_EQ(FileSizeOf((dir / c.name).c_str()), c.size) << c.name;
  EXPECT_EQ(FileSizeOf(""), 0);
}

TEST(FileSizeOf, TellsSizesBeyond32BitsApart) {
  TempDir dir;
  struct Case {
    off_t size;
    int32_t expected;
  };
  // The low 32 bits of 1 << 32 are zero, so a plain narrowing would make that file look empty.
  const off_t max32 = std::numeric_limits<int32_t>::max();
  const Case cases[] = {{max32, std::numeric_limits<int32_t>::max()},
                        {max32 + 1, FileSizeTooLarge},
                        {off_t{1} << 32, FileSizeTooLarge}};
  for (const Case& c : cases) {
    const std::string path = dir / "sparse.fnt";
    WriteBytes(path, {});
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0) << std::strerror(errno);
    EXPECT_EQ(FileSizeOf(path.c_str()), c.expected) << c.size;
  }
}
