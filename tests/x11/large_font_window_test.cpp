// Fonts of hundreds of megabytes through the real window, as a user meets them: opened through
// the dialog, looked at from the first glyph to the last, zoomed, saved, and how soon the first
// screen comes.
//
// The files are sparse: real glyph bytes in a few regions, a hole elsewhere, so that making a
// 2 GiB font costs little disk and time. The test knows every byte, so each screen it reads back
// is checked against its own rendering of the glyphs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "window_fixture.h"

namespace {

using namespace x11test;
using Clock = std::chrono::steady_clock;

constexpr int64_t kMiB = int64_t{1} << 20;

// A raw font file of which the test holds only the regions that are not a hole.
struct SparseFont {
  struct Region {
    int64_t offset = 0;
    std::vector<uint8_t> bytes;
  };
  int kind = 2;
  int64_t size = 0;
  std::vector<Region> regions;

  int CellWidth() const { return 8 * kind; }
  int GlyphBytes() const { return kGlyphRows * kind; }
  int64_t Count() const { return size / GlyphBytes(); }
  uint8_t Byte(int64_t offset) const {
    for (const Region& r : regions)
      if (offset >= r.offset && offset < r.offset + static_cast<int64_t>(r.bytes.size()))
        return r.bytes[static_cast<size_t>(offset - r.offset)];
    return 0;
  }
  // The sheet pixel at (x, y) of the sheet drawn `zoom` times larger.
  Rgb SheetPixel(int64_t x, int64_t y, int zoom) const {
    x /= zoom;
    y /= zoom;
    const int64_t column = x / CellWidth();
    const int64_t glyph = y / kGlyphRows * kColumns + column;
    if (column >= kColumns || glyph >= Count()) return xsession::kWhite;
    const int64_t inGlyph = x % CellWidth();
    const uint8_t row = Byte(glyph * GlyphBytes() + y % kGlyphRows * kind + inGlyph / 8);
    return (row & (0x80 >> (inGlyph % 8))) != 0 ? xsession::kBlack : xsession::kWhite;
  }
  int64_t GlyphStart(int64_t glyph) const { return glyph * GlyphBytes(); }
};

// A font of `size` bytes with random bytes in [offset, offset + length) of each region.
SparseFont MakeSparseFont(int kind, int64_t size,
                          const std::vector<std::pair<int64_t, int64_t>>& at, uint32_t seed) {
  SparseFont font;
  font.kind = kind;
  font.size = size;
  std::mt19937 random(seed);
  for (const auto& [offset, length] : at) {
    SparseFont::Region region;
    region.offset = offset;
    region.bytes.resize(static_cast<size_t>(length));
    for (uint8_t& byte : region.bytes)
      byte = static_cast<uint8_t>(random() >> 24);
    font.regions.push_back(std::move(region));
  }
  return font;
}

// Writes the regions into a file cut to its size, the rest left a hole; empty or why not.
std::string WriteSparse(const fs::path& path, const SparseFont& font) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return "cannot create " + path.string() + ": " + std::strerror(errno);
  std::string error;
  if (::ftruncate(fd, font.size) != 0) error = std::strerror(errno);
  for (const auto& r : font.regions) {
    size_t done = 0;
    while (error.empty() && done < r.bytes.size()) {
      const ssize_t n = ::pwrite(fd, r.bytes.data() + done, r.bytes.size() - done, r.offset + done);
      if (n <= 0) error = std::strerror(errno);
      done += n > 0 ? static_cast<size_t>(n) : 0;
    }
  }
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  return error.empty() ? std::string() : "cannot write " + path.string() + ": " + error;
}

// Whether the file holds exactly the font's bytes, read in steps rather than whole.
std::string SameBytes(const fs::path& path, const SparseFont& font) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path.string();
  std::vector<char> chunk(static_cast<size_t>(4 * kMiB));
  int64_t at = 0;
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const int64_t got = in.gcount();
    for (int64_t i = 0; i < got; ++i)
      if (static_cast<uint8_t>(chunk[static_cast<size_t>(i)]) != font.Byte(at + i))
        return "byte " + std::to_string(at + i) + " differs";
    at += got;
  }
  if (at != font.size)
    return "the file has " + std::to_string(at) + " bytes, not " + std::to_string(font.size);
  return {};
}

struct Point {
  int x = 0;
  int y = 0;
};

// The part of the sheet the view shows: which sheet pixel is at the view's top-left.
struct ViewAt {
  int zoom = 1;
  int64_t left = 0;
  int64_t top = 0;
};

// The frame's rectangle in `shot` from its red pixels, if there are any.
std::optional<Rect> RedBox(const Shot& shot) {
  int left = shot.width, top = shot.height, right = -1, bottom = -1;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.At(x, y) == xsession::kRed) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

// The frame of `framed` (none for -1) in a view seen from `at`.
Rect FrameIn(const SparseFont& font, const ViewAt& at, int64_t framed) {
  if (framed < 0) return {-1, -1, 0, 0};
  const int64_t cellWidth = int64_t{font.CellWidth()} * at.zoom;
  const int64_t cellHeight = int64_t{kGlyphRows} * at.zoom;
  return {static_cast<int>(framed % kColumns * cellWidth - at.left),
          static_cast<int>(framed / kColumns * cellHeight - at.top), static_cast<int>(cellWidth),
          static_cast<int>(cellHeight)};
}

Rgb Expected(const SparseFont& font, const ViewAt& at, const Rect& frame, int x, int y) {
  return OnEdge(frame, x, y) ? xsession::kRed : font.SheetPixel(at.left + x, at.top + y, at.zoom);
}

// Compares a grab of the sheet image with the font seen from `at`, `framed` (if not -1)
// in red. Empty when they agree.
std::string CompareView(const Shot& shot, const SparseFont& font, const ViewAt& at,
                        int64_t framed) {
  const Rect frame = FrameIn(font, at, framed);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const Rgb want = Expected(font, at, frame, x, y);
      if (shot.At(x, y) == want) continue;
      if (wrong++ == 0)
        first = "view pixel (" + std::to_string(x) + "," + std::to_string(y) + "), sheet pixel (" +
                std::to_string(at.left + x) + "," + std::to_string(at.top + y) + ") at " +
                std::to_string(at.zoom) + "x, is " + xsession::ToString(shot.At(x, y)) +
                ", must be " + xsession::ToString(want);
    }
  if (wrong == 0) return {};
  return first + "; " + std::to_string(wrong) + " pixels differ";
}

bool Matches(const Shot& shot, const SparseFont& font, const ViewAt& at) {
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.At(x, y) != font.SheetPixel(at.left + x, at.top + y, at.zoom)) return false;
  return true;
}

// How far from its top-left `shot` shows the view seen from `at`: the columns and rows before
// the panel's edge.
Rect Extent(const Shot& shot, const SparseFont& font, const ViewAt& at, int64_t framed) {
  const Rect frame = FrameIn(font, at, framed);
  const auto columnMatches = [&](int x) {
    for (int y = 0; y < std::min(shot.height, 64); ++y)
      if (shot.At(x, y) != Expected(font, at, frame, x, y)) return false;
    return true;
  };
  Rect extent;
  while (extent.width < shot.width && columnMatches(extent.width))
    ++extent.width;
  const auto rowMatches = [&](int y) {
    for (int x = 0; x < extent.width; ++x)
      if (shot.At(x, y) != Expected(font, at, frame, x, y)) return false;
    return true;
  };
  while (extent.width > 0 && extent.height < shot.height && rowMatches(extent.height))
    ++extent.height;
  return extent;
}

// Runs of dark pixels along a row: the edges of boxes drawn in the text colour.
std::vector<int> DarkRuns(const Shot& row) {
  std::vector<int> runs;
  int run = 0;
  for (int x = 0; x <= row.width; ++x) {
    const bool dark = x < row.width && row.At(x, 0).r < 80 && row.At(x, 0).g < 80;
    if (dark) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  return runs;
}

// Where `pattern` lies within `shot`, if anywhere.
std::optional<Point> Find(const Shot& shot, const Shot& pattern) {
  for (int y = 0; y + pattern.height <= shot.height; ++y)
    for (int x = 0; x + pattern.width <= shot.width; ++x)
      if (shot.Crop({x, y, pattern.width, pattern.height}) == pattern) return Point{x, y};
  return std::nullopt;
}

// The smallest piece of `shot` holding every pixel unlike its top-left one: the text a
// label or a number panel shows, without the panel around it.
std::optional<Shot> Ink(const Shot& shot, int margin) {
  const Rect inside{margin, margin, shot.width - 2 * margin, shot.height - 2 * margin};
  const Shot area = shot.Crop(inside);
  int left = area.width, top = area.height, right = -1, bottom = -1;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      if (area.At(x, y) != area.At(0, 0)) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  return area.Crop({left, top, right - left + 1, bottom - top + 1});
}

class LargeFontTest : public FaultTest {
 protected:
  // The sheet area's inside, in the client area, as the scroll area's frame leaves it.
  static constexpr Rect kViewport{kScrollArea.x + kScrollFrame, kScrollArea.y + kScrollFrame,
                                  kScrollArea.width - 2 * kScrollFrame,
                                  kScrollArea.height - 2 * kScrollFrame};
  static constexpr int kSheetRows = 2 * kGlyphRows;

  void GiveKeyboard() {
    ClickClient(Rect{kInfoBar.x + 600, kInfoBar.y + 10, 20, 20});
    ASSERT_TRUE(session_.WaitFocus(window_, kReactLimit))
        << "a click does not give the window the keyboard" << Picture("focus");
  }

  // Where the first glyph rows of `font`'s sheet show in the viewport, if they do now.
  std::optional<Point> FirstRowsAt(const SparseFont& font, int rows = kSheetRows) {
    const Shot view = GrabClient(kViewport);
    const int width = kColumns * font.CellWidth();
    for (int dy = 0; dy <= 4; ++dy)
      for (int dx = 0; dx + width <= view.width; ++dx)
        if (Matches(view.Crop({dx, dy, width, rows}), font, {})) return Point{dx, dy};
    return std::nullopt;
  }

  // Waits for the first screen of `font`, then learns the sheet image's place and size from it.
  void WaitFirstScreen(const SparseFont& font) {
    std::optional<Point> at;
    ASSERT_TRUE(xsession::WaitFor([&] { return (at = FirstRowsAt(font)).has_value(); }, kShowLimit,
                                  Millis(50)))
        << "the first glyphs are not on screen" << Picture("first-screen") << ProgramLogNote();
    // The image reaches down to the panel's edge: rows below it are not the sheet.
    const Shot view = GrabClient({kViewport.x + at->x, kViewport.y + at->y,
                                  kColumns * font.CellWidth(), kViewport.height - at->y});
    image_ = {kViewport.x + at->x, kViewport.y + at->y, view.width, 0};
    image_.height = Extent(view, font, {}, -1).height;
    ASSERT_GT(image_.height, 20 * kGlyphRows) << Picture("image-height");
    const std::string difference = CompareView(GrabClient(image_), font, {}, -1);
    ASSERT_EQ(difference, "") << Picture("first-screen");
  }

  // Waits for the view to show `framed` in its frame, and checks every pixel of it; `where`
  // gets where the view is, as found from the frame. Zoomed in, the panel fills the view
  // beside its scroll bars, and the image is as large as the sheet is seen to reach.
  std::string FramedView(const SparseFont& font, int zoom, int64_t framed, ViewAt* where) {
    const Rect area = zoom == 1 ? image_
                                : Rect{kViewport.x + 1, kViewport.y + 1, kViewport.width - 2,
                                       kViewport.height - 2};
    const int64_t cellWidth = int64_t{font.CellWidth()} * zoom;
    const int64_t cellHeight = int64_t{kGlyphRows} * zoom;
    std::string difference = "no frame in view";
    xsession::WaitFor(
        [&] {
          const Shot shot = GrabClient(area);
          const auto box = RedBox(shot);
          if (!box || box->width != cellWidth || box->height != cellHeight) {
            difference = box ? "the frame is " + std::to_string(box->width) + "x" +
                                   std::to_string(box->height) + ", not a cell"
                             : "no frame in view";
            return false;
          }
          const ViewAt at{zoom, framed % kColumns * cellWidth - box->x,
                          framed / kColumns * cellHeight - box->y};
          if (where != nullptr) *where = at;
          if (zoom == 1) return (difference = CompareView(shot, font, at, framed)).empty();
          // Scroll bars are narrower than this.
          const Rect extent = Extent(shot, font, at, framed);
          difference = extent.width >= area.width - 30 && extent.height >= area.height - 30
                           ? ""
                           : "the view matches the font only in its top-left " +
                                 std::to_string(extent.width) + "x" +
                                 std::to_string(extent.height) + " pixels";
          return difference.empty();
        },
        kReactLimit, Millis(50));
    return difference;
  }

  void TypeGoTo(int64_t glyph) {
    ASSERT_NO_FATAL_FAILURE(GiveKeyboard());
    ASSERT_TRUE(session_.TapKey(XK_g, false, true));
    const auto dialog = session_.FindWindow("글꼴 번호로 가기", kShowLimit);
    ASSERT_TRUE(dialog.has_value()) << "no go-to dialog after Ctrl+G" << Picture("no-go-to");
    ASSERT_TRUE(session_.WaitFocus(*dialog, kReactLimit));
    ASSERT_TRUE(session_.TypeText(std::to_string(glyph) + "\n"));
    ASSERT_TRUE(session_.WaitGone(*dialog, kReactLimit)) << Picture("go-to-stays");
    ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the go-to dialog"));
  }

  // The text of a panel or label once it has settled.
  std::optional<Shot> PanelText(const Rect& client, int margin = 2) {
    return Ink(SettledGrab(client), margin);
  }

  void OffTheSheet() { session_.MovePointer(ScreenX(600), ScreenY(kInfoBar.y + 20)); }

  // The number panels widen for long numbers; what the bar shows right of the count.
  static constexpr Rect kNumberBand{kInfoBar.x + 160, kInfoBar.y + 10, 632, 25};

  Rect image_;
};

// A 300 MiB font of 16 x 16 glyphs: shown at once, counted, its last glyph reached, a glyph in
// its middle gone to and zoomed, pointed at, saved byte for byte, and the program ends cleanly.
TEST_F(LargeFontTest, ThreeHundredMegabyteFontFromFirstGlyphToLast) {
  const int64_t size = 300 * kMiB;
  const int64_t middle = 150 * kMiB;
  const SparseFont font =
      MakeSparseFont(2, size, {{0, 4 * kMiB}, {middle, 4 * kMiB}, {size - 4 * kMiB, 4 * kMiB}}, 71);
  const int64_t count = font.Count();
  const fs::path input = work_ / "large.Fnt";
  ASSERT_EQ(WriteSparse(input, font), "");
  // A font of one glyph more, all blank, is where the count's number shows as a glyph number.
  SparseFont blank;
  blank.kind = 1;
  blank.size = (count + 1) * blank.GlyphBytes();
  ASSERT_EQ(WriteSparse(work_ / "blank.Fnt", blank), "");

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(1, (work_ / "blank.Fnt").string()));
  OffTheSheet();
  ASSERT_NO_FATAL_FAILURE(TypeGoTo(count));
  // The panels may have widened: the number is looked for right of the count's panel.
  const Shot countAsNumber = SettledGrab(kNumberBand);

  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(2, input.string()));
  OffTheSheet();
  ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the load dialog"));
  ASSERT_NO_FATAL_FAILURE(WaitFirstScreen(font));
  // Glyph number `count` in the first font looks as the second one's count does.
  const auto shownCount = PanelText(kCountPanel);
  EXPECT_TRUE(shownCount && Find(countAsNumber, *shownCount))
      << "총 갯수 does not show " << count << Picture("count");

  // End: the last row at the bottom of the view, the last glyph framed.
  ASSERT_NO_FATAL_FAILURE(GiveKeyboard());
  ASSERT_TRUE(session_.TapKey(XK_End));
  ViewAt at;
  EXPECT_EQ(FramedView(font, 1, count - 1, &at), "") << Picture("end");
  const int64_t sheetHeight = (count + kColumns - 1) / kColumns * kGlyphRows;
  EXPECT_EQ(at.top + image_.height, sheetHeight) << "the last row is not at the bottom";

  // Go to a glyph in the middle region, zoom in to 8x there and back.
  const int64_t goal = middle / font.GlyphBytes() + 1000;
  OffTheSheet();
  ASSERT_NO_FATAL_FAILURE(TypeGoTo(goal));
  EXPECT_EQ(FramedView(font, 1, goal, nullptr), "") << Picture("go-to");
  ASSERT_NO_FATAL_FAILURE(GiveKeyboard());
  for (int zoom = 2; zoom <= 8; ++zoom)
    ASSERT_TRUE(session_.TapKey(XK_plus, false, true));
  // The frame keeps its glyph; a step away and back brings it into view.
  ASSERT_TRUE(session_.TapKey(XK_Right));
  ASSERT_TRUE(session_.TapKey(XK_Left));
  EXPECT_EQ(FramedView(font, 8, goal, nullptr), "") << Picture("zoom-8");
  ASSERT_TRUE(session_.TapKey(XK_0, false, true));
  ASSERT_TRUE(session_.TapKey(XK_Right));
  ASSERT_TRUE(session_.TapKey(XK_Left));
  EXPECT_EQ(FramedView(font, 1, goal, &at), "") << Picture("zoom-back");

  // The frame follows the pointer over the view.
  for (const auto& [column, row] : {std::pair{3, 2}, std::pair{40, 20}, std::pair{0, 0}}) {
    const int64_t glyph = (at.top / kGlyphRows + row) * kColumns + column;
    const int x = static_cast<int>(column * font.CellWidth() - at.left) + 5;
    const int y = static_cast<int>((at.top / kGlyphRows + row) * kGlyphRows - at.top) + 5;
    if (y < 0 || y >= image_.height) continue;
    session_.MovePointer(ScreenX(image_.x + x), ScreenY(image_.y + y));
    EXPECT_EQ(FramedView(font, 1, glyph, nullptr), "")
        << "pointer on glyph " << glyph << Picture("pointer");
  }

  // 저장하기 writes the font's bytes: every glyph, nothing else.
  const fs::path output = work_ / "saved.Fnt";
  ASSERT_NO_FATAL_FAILURE(SaveThroughDialog(output.string()));
  ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the save dialog"));
  std::error_code ignored;
  xsession::WaitFor([&] { return fs::exists(output, ignored); }, kShowLimit);
  EXPECT_EQ(SameBytes(output, font), "");
  Quit();
}

// A font cut short by another program while it comes in, as a user may find it: a notice comes
// up, the window resized under it is drawn again without a crash, and once the notice is read
// the font before is back on screen.
TEST_F(LargeFontTest, FontCutWhileItComesInGivesWayToTheFontBefore) {
  const SparseFont before = MakeSparseFont(2, kMiB, {{0, kMiB}}, 76);
  const SparseFont font = MakeSparseFont(2, 300 * kMiB, {{0, 4 * kMiB}}, 77);
  const fs::path input = work_ / "large.Fnt";
  ASSERT_EQ(WriteSparse(work_ / "before.Fnt", before), "");
  ASSERT_EQ(WriteSparse(input, font), "");

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(2, (work_ / "before.Fnt").string()));
  OffTheSheet();
  ASSERT_NO_FATAL_FAILURE(WaitFirstScreen(before));

  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(2, input.string()));
  // The program keeps the file open while it reads it.
  const auto reading = [&] {
    std::error_code ignored;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(program_.Pid()) + "/fd", ignored))
      if (fs::read_symlink(entry.path(), ignored) == input) return true;
    return false;
  };
  if (!reading()) GTEST_SKIP() << "the whole font came in before it could be cut";
  ASSERT_EQ(::truncate(input.c_str(), 100 * kMiB), 0) << std::strerror(errno);

  const auto notice = session_.FindWindow(kNoticeTitle, kShowLimit);
  ASSERT_TRUE(notice.has_value()) << "no notice after the cut" << Picture("no-notice")
                                  << ProgramLogNote();
  const int taller = windowRect_.height + 60;
  ::XResizeWindow(session_.Raw(), window_, static_cast<unsigned>(windowRect_.width),
                  static_cast<unsigned>(taller));
  ::XFlush(session_.Raw());
  EXPECT_TRUE(xsession::WaitFor(
      [&] {
        const auto rect = session_.ScreenRect(window_);
        return rect && rect->height == taller;
      },
      kReactLimit))
      << "the window was not resized" << Picture("resize");
  std::this_thread::sleep_for(Millis(300));
  ASSERT_TRUE(program_.Running()) << "the program ended while the notice was up"
                                  << ProgramLogNote();

  ASSERT_NO_FATAL_FAILURE(DismissNotice("the cut"));
  EXPECT_TRUE(
      xsession::WaitFor([&] { return FirstRowsAt(before).has_value(); }, kReactLimit, Millis(50)))
      << "the font before is not back" << Picture("font-before");
  Quit();
}

// The largest font: 2 GiB - 1 bytes of 8 x 16 glyphs, 15 bytes over.
TEST_F(LargeFontTest, TwoGigabyteFontReachesItsLastGlyph) {
  int64_t available = 0;
  {
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    int64_t kib = 0;
    std::string unit;
    while (meminfo >> name >> kib >> unit)
      if (name == "MemAvailable:") available = kib * 1024;
  }
  // The program reads the whole file into its own memory; the page cache holds it as well.
  if (available < 5 * (int64_t{1} << 30))
    GTEST_SKIP() << "only " << available / kMiB
                 << " MiB of memory available; a 2 GiB font needs about 5 GiB";

  const int64_t size = (int64_t{1} << 31) - 1;
  const int64_t middle = int64_t{1} << 30;
  const SparseFont font =
      MakeSparseFont(1, size, {{0, 2 * kMiB}, {middle, 2 * kMiB}, {size - 2 * kMiB, 2 * kMiB}}, 72);
  ASSERT_EQ(font.Count(), 134217727);
  const fs::path input = work_ / "largest.Fnt";
  ASSERT_EQ(WriteSparse(input, font), "");
  // The tail's words, as a font of one glyph and the same tail has them told.
  SparseFont small = MakeSparseFont(1, 16 + 15, {{0, 31}}, 73);
  ASSERT_EQ(WriteSparse(work_ / "small.Fnt", small), "");

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(1, (work_ / "small.Fnt").string()));
  OffTheSheet();
  const auto tailWords = PanelText(
      {kCellPanel.x + kCellPanel.width + 4, kInfoBar.y + 8, 792 - kCellPanel.x - 70, 30}, 0);
  ASSERT_TRUE(tailWords.has_value()) << "no words about the tail" << Picture("tail-small");

  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(1, input.string()));
  OffTheSheet();
  ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the load dialog"));
  ASSERT_NO_FATAL_FAILURE(WaitFirstScreen(font));
  const Shot numberBefore = SettledGrab(kNumberBand);

  ASSERT_NO_FATAL_FAILURE(GiveKeyboard());
  ASSERT_TRUE(session_.TapKey(XK_End));
  EXPECT_EQ(FramedView(font, 1, 134217726, nullptr), "") << Picture("end");
  xsession::WaitFor([&] { return GrabClient(kNumberBand) != numberBefore; }, kReactLimit);
  const Shot endNumber = SettledGrab(kNumberBand);
  // The panels' top edges: the count's and the glyph number's, wider than at first.
  const std::vector<int> edges = DarkRuns(GrabClient({0, kCountPanel.y, kInfoBar.width, 1}));
  EXPECT_TRUE(edges.size() >= 2 && edges[0] > kCountPanel.width && edges[1] > kCellPanel.width)
      << "the number panels did not widen for nine digits" << Picture("widened");

  // The same number, gone to by its digits, looks the same: End reached 134,217,726.
  ASSERT_TRUE(session_.TapKey(XK_Home));
  EXPECT_TRUE(xsession::WaitFor([&] { return GrabClient(kNumberBand) != endNumber; }, kReactLimit));
  ASSERT_NO_FATAL_FAILURE(TypeGoTo(134217726));
  EXPECT_TRUE(SettledGrab(kNumberBand) == endNumber)
      << "글꼴 번호 after End is not 134217726" << Picture("end-number");

  // The number panels are wider than at first, and the tail is still told beside them.
  const Shot bar = SettledGrab(kInfoBar);
  EXPECT_TRUE(Find(bar, *tailWords).has_value())
      << "the information bar does not tell the tail of 15 bytes" << Picture("tail");
  Quit();
}

// From Return in the open dialog to the first glyph on screen, for a 200 MiB font already in the
// page cache and for the 65,536-glyph one. Printed, never asserted.
TEST_F(LargeFontTest, TimeFromReturnToTheFirstScreen) {
  const SparseFont plane = MakeSparseFont(2, 65536 * 32, {{0, 65536 * 32}}, 74);
  const SparseFont large = [] {
    // Real glyphs all through: a block of random ones over and over.
    SparseFont font = MakeSparseFont(2, 200 * kMiB, {{0, 8 * kMiB}}, 75);
    for (int64_t at = 8 * kMiB; at < font.size; at += 8 * kMiB)
      font.regions.push_back({at, font.regions.front().bytes});
    return font;
  }();
  ASSERT_EQ(WriteSparse(work_ / "plane.Fnt", plane), "");
  ASSERT_EQ(WriteSparse(work_ / "large.Fnt", large), "");

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // Once untimed, to learn where the first glyph shows.
  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(2, (work_ / "plane.Fnt").string()));
  OffTheSheet();
  ASSERT_NO_FATAL_FAILURE(WaitFirstScreen(plane));
  const Rect firstGlyph{image_.x, image_.y, 16, 16};

  const auto timedLoad = [&](const SparseFont& font, const fs::path& path) -> double {
    ClickClient(kLoadButton);
    const auto dialog = session_.FindWindow(kOpenTitle, kShowLimit);
    if (!dialog || !session_.WaitFocus(*dialog, kReactLimit)) return -1;
    if (!ChooseEntryAndName(2, path.string())) return -1;
    const auto start = Clock::now();
    session_.TapKey(XK_Return);
    const bool shown = xsession::WaitFor([&] { return Matches(GrabClient(firstGlyph), font, {}); },
                                         kShowLimit, Millis(1));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    session_.WaitGone(*dialog, kReactLimit);
    OffTheSheet();
    return shown ? ms : -1;
  };

  // The program's own memory, which grows as the rest of a large font is read in.
  const auto ownBytes = [&] {
    std::ifstream status("/proc/" + std::to_string(program_.Pid()) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("RssAnon:", 0) == 0) return std::stoll(line.substr(8)) * 1024;
    return 0LL;
  };
  std::vector<double> planeTimes, largeTimes;
  for (int round = 0; round < 3; ++round) {
    largeTimes.push_back(timedLoad(large, work_ / "large.Fnt"));
    // A font still being read is read in whole before another opens: the next load is timed
    // from the state a user is in a moment later.
    xsession::WaitFor([&] { return ownBytes() >= large.size; }, Millis(30000), Millis(50));
    planeTimes.push_back(timedLoad(plane, work_ / "plane.Fnt"));
  }
  const auto text = [](const std::vector<double>& times) {
    std::string out;
    for (const double t : times) {
      char one[32];
      std::snprintf(one, sizeof one, "%s%.1f", out.empty() ? "" : " ", t);
      out += one;
    }
    return out;
  };
  std::printf("Return to first screen, ms: 200 MiB font: %s; 65,536-glyph font: %s\n",
              text(largeTimes).c_str(), text(planeTimes).c_str());
  RecordProperty("first_screen_ms_200MiB", text(largeTimes));
  RecordProperty("first_screen_ms_65536_glyphs", text(planeTimes));
  for (const double t : largeTimes)
    EXPECT_GE(t, 0) << "the 200 MiB font's first glyph never showed" << Picture("large");
  for (const double t : planeTimes)
    EXPECT_GE(t, 0) << "the 65,536-glyph font's first glyph never showed" << Picture("plane");
  Quit();
}

}  // namespace
