#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

#include "../common/watchdog.h"
#include "test_support.h"

namespace {

const std::string Fixtures = TESVIRK_FIXTURES;

std::string Fixture(const char* name) {
  return Fixtures + "/" + name;
}

// The notice for a file that changed while it was read.
std::vector<std::string> ToldChanged(const std::string& name) {
  return Told(std::string(notice::NotReadToEnd) + "\n" + name +
              ": 파일을 읽는 동안 파일이 바뀌었습니다.");
}

// The held glyph bytes, whatever the kind.
Bytes Held() {
  const uint8_t* glyphs = FontStore.Kind == 1 ? FontStore.Glyphs1Byte : FontStore.Glyphs2Byte;
  const size_t size = static_cast<size_t>(FontStore.Count) * (FontStore.Kind == 1 ? 16 : 32);
  return glyphs == nullptr ? Bytes() : Bytes(glyphs, glyphs + size);
}

}  // namespace

struct CountCase {
  const char* name;
  size_t fileSize;
  int32_t kind;
  StoreState expected;
  int32_t tail;
  friend void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }
};

class LoadCounts : public StoreTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(LoadCounts, TakesWholeGlyphsOnly) {
  const CountCase& c = GetParam();
  const Bytes file = RandomBytes(c.fileSize, 1);
  WriteBytes(dir / "font.fnt", file);

  EXPECT_TRUE(FontStore.Load((dir / "font.fnt").c_str(), c.kind));
  EXPECT_EQ(StateOf(FontStore), c.expected);
  const size_t glyphBytes = c.kind == 1 ? 16 : 32;
  EXPECT_EQ(Held(), Bytes(file.begin(), file.begin() + c.expected.count * glyphBytes));
  EXPECT_EQ(FontStore.GetTailBytes(), c.tail);
  EXPECT_TRUE(notices.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LoadCounts,
    ::testing::Values(
        CountCase{"hundred_as_kind1", 100, 1, {1, 6, 8, 16, true, true, false}, 4},
        CountCase{"hundred_as_kind2", 100, 2, {2, 3, 16, 16, true, false, true}, 4},
        CountCase{"sixtyfour_as_kind1", 64, 1, {1, 4, 8, 16, true, true, false}, 0},
        CountCase{"sixtyfour_as_kind2", 64, 2, {2, 2, 16, 16, true, false, true}, 0},
        CountCase{"one_glyph_kind1", 16, 1, {1, 1, 8, 16, true, true, false}, 0},
        CountCase{"one_glyph_and_a_byte_kind2", 33, 2, {2, 1, 16, 16, true, false, true}, 1},
        CountCase{
            "one_glyph_and_all_but_a_byte_kind2", 63, 2, {2, 1, 16, 16, true, false, true}, 31}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, SaveWritesBackExactlyTheWholeGlyphs) {
  struct Case {
    const char* fixture;
    int32_t kind;
    size_t written;
  };
  const Case cases[] = {{"tail_not_a_whole_glyph.fnt", 1, 96},
                        {"tail_not_a_whole_glyph.fnt", 2, 96}};
  for (const Case& c : cases) {
    const Bytes original = ReadBytes(Fixture(c.fixture));
    ASSERT_TRUE(FontStore.Load(Fixture(c.fixture).c_str(), c.kind));
    ASSERT_TRUE(FontStore.Save((dir / "copy.fnt").c_str()));
    EXPECT_EQ(ReadBytes(dir / "copy.fnt"), Bytes(original.begin(), original.begin() + c.written));
  }

  // A whole-glyph file comes back identical, and saving replaces what was there.
  const Bytes whole = RandomBytes(32 * 300, 2);
  WriteBytes(dir / "whole.fnt", whole);
  WriteBytes(dir / "copy.fnt", Bytes(50000, 0xAA));
  ASSERT_TRUE(FontStore.Load((dir / "whole.fnt").c_str(), 2));
  ASSERT_TRUE(FontStore.Save((dir / "copy.fnt").c_str()));
  EXPECT_EQ(ReadBytes(dir / "copy.fnt"), whole);
  EXPECT_TRUE(notices.seen.empty());
}

TEST_F(StoreTest, NothingToSaveWritesNothingAndSaysNothing) {
  EXPECT_FALSE(FontStore.Save((dir / "never.fnt").c_str()));
  TFontStore local;
  EXPECT_EQ(StateOf(local), EmptyStore);
  EXPECT_FALSE(local.Save((dir / "never.fnt").c_str()));
  local.Clear();
  EXPECT_FALSE(fs::exists(dir / "never.fnt"));
  EXPECT_TRUE(notices.seen.empty());
}

TEST_F(StoreTest, ShortReadIsAChangedFileAndKeepsTheFontHeld) {
  // A sysfs attribute claims 4096 bytes and yields a few dozen: a real short read, which must
  // not pass for a font with blank glyphs past what it yielded.
  const Bytes good = RandomBytes(16 * 3, 2);
  WriteBytes(dir / "good.fnt", good);
  ASSERT_TRUE(FontStore.Load((dir / "good.fnt").c_str(), 1));
  const char* candidates[] = {"/sys/kernel/mm/transparent_hugepage/enabled",
                              "/sys/kernel/profiling", "/sys/kernel/uevent_seqnum"};
  for (const char* path : candidates) {
    if (FileSizeOf(path) != 4096 || ReadBytes(path).size() >= 4096) continue;
    EXPECT_FALSE(FontStore.Load(path, 1));
    EXPECT_EQ(notices.seen, ToldChanged(std::strrchr(path, '/') + 1));
    EXPECT_EQ(StateOf(FontStore), (StoreState{1, 3, 8, 16, true, true, false}));
    EXPECT_EQ(Held(), good);
    return;
  }
  GTEST_SKIP() << "no file here claims more bytes than it yields";
}

TEST_F(StoreTest, ReplacingAFontKeepsOnlyTheNewKindsBuffer) {
  WriteBytes(dir / "font.fnt", RandomBytes(640, 3));
  ASSERT_TRUE(FontStore.Load((dir / "font.fnt").c_str(), 2));
  ASSERT_TRUE(FontStore.Load((dir / "font.fnt").c_str(), 1));
  EXPECT_EQ(StateOf(FontStore), (StoreState{1, 40, 8, 16, true, true, false}));

  FontStore.Clear();
  FontStore.Clear();
  EXPECT_EQ(StateOf(FontStore), EmptyStore);
}

// Each failing load shows one notice, returns false and keeps the font held before, bytes and
// all; and another font loads right after.
struct BadLoad {
  const char* name;
  std::function<std::string(const TempDir&)> make;
  int32_t kind;
  const char* message;
  // How the notice ends after its first line: the file's base name and the cause.
  const char* about;
  // Only a store that draws the whole sheet for a window refuses a sheet taller than one.
  bool drawsSheet = false;
  friend void PrintTo(const BadLoad& c, std::ostream* out) { *out << c.name; }
};

class LoadFailures : public StoreTest, public ::testing::WithParamInterface<BadLoad> {};

TEST_P(LoadFailures, TellTheUserAndKeepTheFontHeld) {
  const BadLoad& c = GetParam();
  std::optional<MemoryHost> host;
  if (c.drawsSheet) host.emplace();
  const std::string good = dir / "good.fnt";
  const Bytes goodBytes = RandomBytes(32 * 10 + 7, 4);
  WriteBytes(good, goodBytes);
  ASSERT_TRUE(FontStore.Load(good.c_str(), 2));
  const StoreState held = StateOf(FontStore);

  const std::string path = c.make(dir);
  {
    Watchdog watchdog("the load", std::chrono::seconds(10));  // a FIFO must not block it
    EXPECT_FALSE(FontStore.Load(path.c_str(), c.kind));
  }
  ASSERT_EQ(notices.seen.size(), 1u);
  EXPECT_TRUE(notices.seen[0].starts_with(Notice(c.message) + "\n")) << notices.seen[0];
  EXPECT_TRUE(notices.seen[0].ends_with(c.about)) << notices.seen[0];
  EXPECT_EQ(StateOf(FontStore), held);
  EXPECT_EQ(Held(), Bytes(goodBytes.begin(), goodBytes.begin() + 32 * 10));
  EXPECT_EQ(FontStore.GetTailBytes(), 7);

  EXPECT_TRUE(FontStore.Load(good.c_str(), 1));
  EXPECT_EQ(FontStore.Count, 20);
}

std::string Sparse(const TempDir& dir, off_t size) {
  const std::string path = dir / "sparse.fnt";
  if (!MakeSparse(path, size)) ADD_FAILURE() << std::strerror(errno);
  return path;
}

// A file too large is told with the limit it passes.
const char* const PastTheLimit = "\nsparse.fnt: 글꼴 파일은 2 GiB - 1바이트까지입니다.";

INSTANTIATE_TEST_SUITE_P(
    Inputs, LoadFailures,
    ::testing::Values(BadLoad{"missing_file", [](const TempDir& d) { return d / "missing.fnt"; }, 1,
                              notice::CannotOpen, "\nmissing.fnt: 파일이 없습니다."},
                      BadLoad{"directory", [](const TempDir& d) { return d.Path().string(); }, 1,
                              notice::CannotOpen, ": 폴더입니다."},
                      BadLoad{"fifo",
                              [](const TempDir& d) {
                                ::mkfifo((d / "pipe.fnt").c_str(), 0600);
                                return d / "pipe.fnt";
                              },
                              2, notice::CannotOpen, "\npipe.fnt: FIFO입니다."},
                      BadLoad{"dev_zero", [](const TempDir&) { return std::string("/dev/zero"); },
                              1, notice::CannotOpen, "\nzero: 장치입니다."},
                      BadLoad{"dev_null", [](const TempDir&) { return std::string("/dev/null"); },
                              2, notice::CannotOpen, "\nnull: 장치입니다."},
                      BadLoad{"empty_file", [](const TempDir&) { return Fixtures + "/empty.fnt"; },
                              1, notice::NoWholeGlyph, "\nempty.fnt"},
                      BadLoad{
                          "shorter_than_one_glyph",
                          [](const TempDir&) { return Fixtures + "/shorter_than_one_glyph.fnt"; },
                          1, notice::NoWholeGlyph, "\nshorter_than_one_glyph.fnt"},
                      BadLoad{"all_but_a_byte_of_a_two_byte_glyph",
                              [](const TempDir& d) {
                                WriteBytes(d / "short.fnt", Bytes(31, 0xFF));
                                return d / "short.fnt";
                              },
                              2, notice::NoWholeGlyph, "\nshort.fnt"},
                      BadLoad{"kind_0", [](const TempDir& d) { return d / "good.fnt"; }, 0,
                              notice::WrongFormat, "\ngood.fnt"},
                      BadLoad{"kind_3", [](const TempDir& d) { return d / "good.fnt"; }, 3,
                              notice::WrongFormat, "\ngood.fnt"},
                      BadLoad{"size_beyond_32_bits",
                              [](const TempDir& d) { return Sparse(d, (off_t{1} << 31) + 1); }, 2,
                              notice::TooLarge, PastTheLimit},
                      BadLoad{"sheet_taller_than_a_widget",
                              [](const TempDir& d) { return Sparse(d, off_t{1} << 30); }, 1,
                              notice::SheetTooLarge, "\nsparse.fnt", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, SaveFailuresAreReportedAndKeepTheFont) {
  const Bytes font = RandomBytes(16 * 30, 5);
  WriteBytes(dir / "good.fnt", font);
  ASSERT_TRUE(FontStore.Load((dir / "good.fnt").c_str(), 1));
  fs::create_directory(dir / "folder");

  struct Case {
    std::string path;
    const char* message;
    const char* about;
  };
  const Case cases[] = {
      {dir / "missing/folder/x.fnt", notice::CannotCreate, "x.fnt: 파일이 들어갈 폴더가 없습니다."},
      {dir / "folder", notice::CannotCreate, "folder: 폴더입니다."},
      {"/dev/full", notice::CannotWrite,
       "full: 디스크가 가득 찼습니다; 원래 파일은 그대로입니다."}};
  for (const Case& c : cases) {
    notices.seen.clear();
    EXPECT_FALSE(FontStore.Save(c.path.c_str())) << c.path;
    EXPECT_EQ(notices.seen, Told(std::string(c.message) + "\n" + c.about)) << c.path;
    EXPECT_EQ(StateOf(FontStore), (StoreState{1, 30, 8, 16, true, true, false}));
  }
  EXPECT_TRUE(FontStore.Save((dir / "elsewhere.fnt").c_str()));
  EXPECT_EQ(ReadBytes(dir / "elsewhere.fnt"), font);
}

TEST_F(StoreTest, SaveOverAReadOnlyFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  WriteBytes(dir / "good.fnt", RandomBytes(32, 6));
  WriteBytes(dir / "locked.fnt", Bytes(8, 1));
  ::chmod((dir / "locked.fnt").c_str(), 0444);
  ASSERT_TRUE(FontStore.Load((dir / "good.fnt").c_str(), 1));
  EXPECT_FALSE(FontStore.Save((dir / "locked.fnt").c_str()));
  EXPECT_EQ(notices.seen,
            Told(std::string(notice::CannotCreate) + "\nlocked.fnt: 권한이 없습니다."));
  EXPECT_EQ(ReadBytes(dir / "locked.fnt"), Bytes(8, 1));
}

TEST_F(StoreTest, NamesInKoreanAndInBytesThatAreNotUtf8) {
  const std::string names[] = {"한글 글꼴.Fnt", std::string("\xff\xfe bad \xc3(.fnt")};
  for (const std::string& name : names) {
    const Bytes font = RandomBytes(64, 7);
    WriteBytes(dir / name, font);
    ASSERT_TRUE(FontStore.Load((dir / name).c_str(), 1)) << name;
    ASSERT_TRUE(FontStore.Save((dir / (name + ".copy")).c_str()));
    EXPECT_EQ(ReadBytes(dir / (name + ".copy")), font);
  }
  EXPECT_TRUE(notices.seen.empty());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Runs `body` in a child whose address space is capped at `limit` bytes; the child's exit
// code tells whether its expectations held.
void UnderMemoryLimit(rlim_t limit, const std::function<bool()>& body) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit cap{limit, limit};
    ::setrlimit(RLIMIT_AS, &cap);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child died with signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(StoreTest, MemoryThatCannotBeHadIsReportedNotFatal) {
  const std::string huge = Sparse(dir, off_t{1} << 30);  // 1 GiB: 8.6 GB of kind-2 sheet
  const std::string good = dir / "good.fnt";
  WriteBytes(good, RandomBytes(32 * 100, 8));

  struct Case {
    const char* what;
    rlim_t limit;
  };
  // Below 1 GiB the glyph buffer cannot be had; above it, the sheet cannot.
  const Case cases[] = {{"glyph buffer", rlim_t{512} << 20}, {"sheet", rlim_t{3} << 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnderMemoryLimit(c.limit, [&] {
      MemoryHost host;
      const bool failed = !FontStore.Load(huge.c_str(), 2);
      const bool told =
          notices.seen.size() == 1 && notices.seen[0].starts_with(Notice(notice::OutOfMemory));
      const bool empty = StateOf(FontStore) == EmptyStore;
      const bool sheetEmpty = host.sheet.Height() == 0 && host.sheet.Picture().Peek() == nullptr;
      const bool recovers = FontStore.Load(good.c_str(), 2) && FontStore.Count == 100 &&
                            host.sheet.Picture().Peek() != nullptr;
      return failed && told && empty && sheetEmpty && recovers;
    });
  }
}
#endif

// A font of MapAtBytes or more is held at once from a mapping of its file and read in steps.
class LargeFontTest : public StoreTest {
 protected:
  static constexpr size_t Tail = 7;
  const size_t size = TFontStore::MapAtBytes + 32 * 5 + Tail;
  const Bytes bytes = RandomBytes(size, 9);
  const std::string path = dir / "large.fnt";
  Bytes Glyphs() const { return Bytes(bytes.begin(), bytes.end() - Tail); }
  void SetUp() override {
    StoreTest::SetUp();
    WriteBytes(path, bytes);
  }
};

TEST_F(LargeFontTest, IsHeldBeforeItIsReadAndKeptWhenTheFileChangesAfter) {
  ASSERT_TRUE(FontStore.Load(path.c_str(), 2));
  EXPECT_TRUE(FontStore.IsReading());
  EXPECT_EQ(StateOf(FontStore), (StoreState{2, int32_t(size / 32), 16, 16, true, false, true}));
  EXPECT_EQ(FontStore.TailBytes, int32_t(Tail));
  EXPECT_EQ(Held(), Glyphs());

  ASSERT_TRUE(FontStore.ReadOn(1 << 20));
  EXPECT_TRUE(FontStore.IsReading());
  ASSERT_TRUE(FontStore.ReadAll());
  EXPECT_FALSE(FontStore.IsReading());
  // Once read, the font is the program's own: the file rewritten in place does not reach it.
  WriteBytes(path, Bytes(size, 0xFF));
  EXPECT_EQ(Held(), Glyphs());
  ASSERT_TRUE(FontStore.Save((dir / "saved.fnt").c_str()));
  EXPECT_EQ(ReadBytes(dir / "saved.fnt"), Glyphs());
  EXPECT_TRUE(notices.seen.empty());
}

// However the file changes size while it comes in, the font it was is gone: the font before
// comes back, and the notice says the file changed. Pages the sheet touched past a cut read
// blank meanwhile, and a file grown back to its size does not pass for the font either.
struct SizeChange {
  const char* name;
  off_t cut;   // the size the file is cut to, or -1 for none
  bool touch;  // every glyph is looked at after the cut, as a sheet drawing them would
  off_t grow;  // bytes the file is then made longer by, or to its size again with -1
  friend void PrintTo(const SizeChange& c, std::ostream* out) { *out << c.name; }
};

class LargeFontChanges : public LargeFontTest, public ::testing::WithParamInterface<SizeChange> {};

TEST_P(LargeFontChanges, GiveWayToTheFontBefore) {
  const SizeChange& c = GetParam();
  const Bytes small = RandomBytes(4096, 4);
  WriteBytes(dir / "small.fnt", small);
  ASSERT_TRUE(FontStore.Load((dir / "small.fnt").c_str(), 1));
  ASSERT_TRUE(FontStore.Load(path.c_str(), 1));
  ASSERT_TRUE(FontStore.ReadOn(1 << 20));
  EXPECT_EQ(Held(), Glyphs());

  if (c.cut >= 0) {
    ASSERT_EQ(::truncate(path.c_str(), c.cut), 0);
  }
  if (c.touch) {
    Bytes blanked = Glyphs();
    std::fill(blanked.begin() + std::max<long>(c.cut, 1 << 20), blanked.end(), 0);
    EXPECT_EQ(Held(), blanked);  // pages gone from under the mapping
  }
  if (c.grow > 0) {
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(size_t(c.grow), 'x');
  } else if (c.grow < 0) {
    ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);
  }

  EXPECT_FALSE(FontStore.ReadAll());
  EXPECT_EQ(notices.seen, ToldChanged("large.fnt"));
  EXPECT_FALSE(FontStore.IsReading());
  EXPECT_EQ(StateOf(FontStore), (StoreState{1, 256, 8, 16, true, true, false}));
  EXPECT_EQ(Held(), small);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LargeFontChanges,
    ::testing::Values(SizeChange{"cut_past_what_was_read", (3 << 20) + 100, false, 0},
                      SizeChange{"cut_past_what_was_read_after_a_look", (3 << 20) + 100, true, 0},
                      SizeChange{"cut_within_what_was_read", 1000, false, 0},
                      SizeChange{"cut_to_nothing", 0, true, 0},
                      SizeChange{"cut_to_a_glyph_short", off_t(TFontStore::MapAtBytes), false, 0},
                      SizeChange{"grown_by_a_byte", -1, false, 1},
                      SizeChange{"cut_after_a_look_and_grown_back", (3 << 20) + 100, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever shows the store's glyphs is told before memory it may still draw from goes: by then
// the store holds what comes instead, and the old glyphs are still whole.
struct GlyphsGoing {
  const char* name;
  // Done to the store while it reads large.fnt, in `folder`.
  std::function<void(const std::string& folder, const std::string& file, TFontStore&)> act;
  std::vector<bool> told;  // each telling: went back to the font before
  int32_t countAfter;
};

class WatcherTold : public LargeFontTest, public ::testing::WithParamInterface<GlyphsGoing> {};

TEST_P(WatcherTold, BeforeGlyphsGo) {
  const GlyphsGoing& c = GetParam();
  WriteBytes(dir / "small.fnt", RandomBytes(4096, 4));
  ASSERT_TRUE(FontStore.Load((dir / "small.fnt").c_str(), 1));
  ASSERT_TRUE(FontStore.Load(path.c_str(), 2));
  ASSERT_TRUE(FontStore.ReadOn(1 << 20));
  const uint8_t* shown = FontStore.Glyphs2Byte;
  const Bytes read(bytes.begin(), bytes.begin() + (1 << 20));

  std::vector<bool> told;
  std::vector<bool> shownWhole;
  std::vector<int32_t> heldCount;
  SetGlyphsWatcher([&](bool wentBack) {
    // The first telling takes the views off the old glyphs; read them through the old pointer
    // then: memory already given back would end the test here.
    if (told.empty()) shownWhole.push_back(std::equal(read.begin(), read.end(), shown));
    told.push_back(wentBack);
    heldCount.push_back(FontStore.Count);
  });
  c.act(dir.Path().string(), path, FontStore);
  SetGlyphsWatcher(nullptr);

  ASSERT_GE(told.size(), c.told.size());
  EXPECT_EQ(std::vector<bool>(told.begin(), told.begin() + long(c.told.size())), c.told);
  EXPECT_TRUE(shownWhole.front());
  EXPECT_EQ(heldCount.front(), c.countAfter);
  EXPECT_EQ(FontStore.Count, c.countAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WatcherTold,
    ::testing::Values(
        GlyphsGoing{"a_read_that_fails",
                    [](const std::string& folder, const std::string&, TFontStore& store) {
                      const int unreadable = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
                      ASSERT_GE(::dup2(unreadable, store.MappedFile), 0);
                      ::close(unreadable);
                      EXPECT_FALSE(store.ReadAll());
                    },
                    {true},
                    256},
        GlyphsGoing{"a_file_cut_short",
                    [](const std::string&, const std::string& file, TFontStore& store) {
                      ASSERT_EQ(::truncate(file.c_str(), 2 << 20), 0);
                      EXPECT_FALSE(store.ReadAll());
                    },
                    {true},
                    256},
        GlyphsGoing{"another_load",
                    [](const std::string& folder, const std::string&, TFontStore& store) {
                      EXPECT_TRUE(store.Load((folder + "/small.fnt").c_str(), 2));
                    },
                    {false},
                    128},
        GlyphsGoing{"a_held_font",
                    [](const std::string&, const std::string&, TFontStore& store) {
                      const Bytes glyph(32, 0xA5);
                      EXPECT_TRUE(store.Hold(glyph.data(), 1, 2));
                    },
                    {false},
                    1},
        GlyphsGoing{
            "clearing",
            [](const std::string&, const std::string&, TFontStore& store) { store.Clear(); },
            {false},
            0}),
    [](const auto& info) { return std::string(info.param.name); });

// Also when another large font was opened while the first was still coming in: the font to
// go back to is the last one wholly read.
TEST_F(LargeFontTest, ReadThatFailsGoesBackToTheFontBefore) {
  for (const int largeOnes : {1, 2}) {
    SCOPED_TRACE(largeOnes);
    notices.seen.clear();
    const Bytes small = RandomBytes(4096, 4);
    WriteBytes(dir / "small.fnt", small);
    ASSERT_TRUE(FontStore.Load((dir / "small.fnt").c_str(), 1));
    for (int n = 0; n < largeOnes; ++n)
      ASSERT_TRUE(FontStore.Load(path.c_str(), 2));
    ASSERT_TRUE(FontStore.IsReading());
    ASSERT_NE(FontStore.Previous, nullptr);
    EXPECT_EQ(FontStore.Previous->Previous, nullptr);

    // The file turns unreadable part-way, as on a failing disk: a folder stands in for it.
    const int unreadable = ::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(::dup2(unreadable, FontStore.MappedFile), 0);
    ::close(unreadable);

    EXPECT_FALSE(FontStore.ReadAll());
    ASSERT_EQ(notices.seen.size(), 1u);
    EXPECT_TRUE(notices.seen[0].starts_with(Notice(notice::NotReadToEnd))) << notices.seen[0];
    // The file's name and the cause the system gave for the read that failed.
    EXPECT_TRUE(notices.seen[0].ends_with("\nlarge.fnt: 폴더입니다.")) << notices.seen[0];
    EXPECT_FALSE(FontStore.IsReading());
    EXPECT_EQ(StateOf(FontStore), (StoreState{1, 256, 8, 16, true, true, false}));
    EXPECT_EQ(Held(), small);
  }
}
