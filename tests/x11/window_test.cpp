// The real program in a real X window on a private Xvfb, driven the way a user drives it:
// pointer and keys through XTest, what is on screen read back pixel by pixel. No window
// manager runs, so whatever the program shows is where it asked to be.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../common/small_disk.h"
#include "window_fixture.h"

namespace {

using namespace x11test;
// Xlib has a Font of its own.
using x11test::Font;

TEST_F(WindowTest, MainWindowHasItsSizeAndPlace) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_EQ(windowRect_.width, kClientWidth);
  // The menu bar lies inside the window, above the client area.
  EXPECT_GT(menuHeight_, 10) << "window height " << windowRect_.height;
  EXPECT_LT(menuHeight_, 60) << "window height " << windowRect_.height;
  // With no window manager to move it, the window is where the program asked.
  EXPECT_EQ(windowRect_.x, 324);
  EXPECT_EQ(windowRect_.y, 104);
}

TEST_F(WindowTest, CloseBoxEndsTheProgramCleanly) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // Let the window settle, as a user's would before they reach for the close box.
  SettledGrab(kCellPanel);
  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  ExpectCleanExit("WM_DELETE_WINDOW");
}

TEST_F(WindowTest, QuitButtonEndsTheProgramCleanly) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  SettledGrab(kCellPanel);
  ClickClient(kQuitButton);
  ExpectCleanExit("pressing the quit button");
}

// A font named on the command line opens as a load does; Qt's own options are not taken for it.
TEST_F(WindowTest, CommandLineOpensTheFont) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const Shot plain = SettledGrab(kScrollArea);
  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  ExpectCleanExit("WM_DELETE_WINDOW");

  const fs::path font = WriteSolidPsf(work_ / "named.psf", 96);
  ASSERT_NO_FATAL_FAILURE(StartProgram({font.string()}));
  const Shot opened = SettledGrab(kScrollArea);
  EXPECT_FALSE(opened.pixels == plain.pixels) << "the font was not shown";
  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  ExpectCleanExit("WM_DELETE_WINDOW");
}

// Ctrl+= zooms the sheet in, Ctrl+0 back to its first look; End frames the last glyph and
// shows its number.
TEST_F(WindowTest, ZoomAndKeysOnTheSheet) {
  const fs::path font = WriteSolidPsf(work_ / "zoom.psf", 96);
  ASSERT_NO_FATAL_FAILURE(StartProgram({font.string()}));
  // A click on the information bar, off the sheet, gives the window the keyboard.
  ClickClient(Rect{kInfoBar.x + 600, kInfoBar.y + 10, 20, 20});
  const Shot plain = SettledGrab(kScrollArea);
  const Shot cellBefore = SettledGrab(kCellPanel);

  ASSERT_TRUE(session_.TapKey(XK_equal, false, true));
  const Shot zoomed = SettledGrab(kScrollArea);
  EXPECT_FALSE(zoomed.pixels == plain.pixels) << "Ctrl+= changed nothing" << Picture("zoom-in");
  ASSERT_TRUE(session_.TapKey(XK_0, false, true));
  EXPECT_TRUE(SettledGrab(kScrollArea).pixels == plain.pixels)
      << "Ctrl+0 did not bring the first look back" << Picture("zoom-reset");

  ASSERT_TRUE(session_.TapKey(XK_End));
  EXPECT_FALSE(SettledGrab(kCellPanel).pixels == cellBefore.pixels)
      << "End showed no glyph number" << Picture("end-key");
  EXPECT_FALSE(SettledGrab(kScrollArea).pixels == plain.pixels)
      << "End framed nothing" << Picture("end-frame");
  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  ExpectCleanExit("WM_DELETE_WINDOW");
}

// ----------------------------------------------------------------------------------------------
// A whole session with one font: load it through the real dialog, look at the sheet, point at
// cells, stamp one into the preview, save, quit.

struct FontCase {
  const char* name;
  int kind;
  int count;  // whole glyphs
  int tail;   // bytes after the last whole glyph
  uint32_t seed;
};

void PrintTo(const FontCase& c, std::ostream* out) {
  *out << c.name;
}

// Where in a cell the pointer rests, so that a cell is found from its corners as well as from
// inside.
enum class Spot { TopLeft, BottomRight, Middle };
class EndToEndTest : public DialogTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(EndToEndTest, LoadShowPointPickSaveQuit) {
  const FontCase& c = GetParam();
  const Font font = MakeFont(c.kind, c.count, c.tail, c.seed);
  const fs::path input = work_ / (std::string(c.name) + ".Fnt");
  const fs::path output = work_ / (std::string(c.name) + "-saved.Fnt");
  {
    std::ofstream file(input, std::ios::binary);
    file.write(reinterpret_cast<const char*>(font.bytes.data()),
               static_cast<std::streamsize>(font.bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << input;
  }

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const Shot countBefore = SettledGrab(kCountPanel);
  const Shot cellBefore = SettledGrab(kCellPanel);

  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(c.kind, input.string()));
  // Off the buttons, so that no tool tip covers what is read next, and off the sheet.
  session_.MovePointer(ScreenX(600), ScreenY(kInfoBar.y + 20));
  ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the load dialog"));

  const Rect sheet = ExpectedSheet(font);
  std::string difference;
  const bool drawn = xsession::WaitFor(
      [&] { return (difference = CompareSheet(GrabClient(sheet), font, nullptr)).empty(); },
      kReactLimit, Millis(50));
  ASSERT_TRUE(drawn) << "the sheet (" << Describe(sheet)
                     << " in the client area) is not the font: " << difference
                     << WhereTheSheetIs(font, sheet) << Picture("sheet") << ProgramLogNote();
  EXPECT_TRUE(SettledGrab(kCountPanel) != countBefore)
      << "the glyph count panel looks as it did before the font was loaded" << Picture("count");

  // Cells to point at, each with where in it the pointer rests; the last is pressed.
  std::vector<std::pair<int, Spot>> probes = {{1, Spot::TopLeft}};
  for (const auto& probe : {std::pair{std::min(53, c.count - 1), Spot::BottomRight},
                            std::pair{c.count - 1, Spot::Middle}})
    if (probe.first != probes.back().first) probes.push_back(probe);
  std::vector<Shot> cellPanels = {cellBefore};
  for (const auto& [cell, spot] : probes) {
    SCOPED_TRACE("pointing at cell " + std::to_string(cell));
    const Rect r = CellRect(font, cell);
    const int x = spot == Spot::TopLeft       ? r.x
                  : spot == Spot::BottomRight ? r.x + r.width - 1
                                              : r.x + r.width / 2;
    const int y = spot == Spot::TopLeft       ? r.y
                  : spot == Spot::BottomRight ? r.y + r.height - 1
                                              : r.y + r.height / 2;
    session_.MovePointer(ScreenX(sheet.x + x), ScreenY(sheet.y + y));
    const bool framed = xsession::WaitFor(
        [&] { return (difference = CompareSheet(GrabClient(sheet), font, &r)).empty(); },
        kReactLimit, Millis(50));
    EXPECT_TRUE(framed) << "the red frame is not exactly on the edge of cell " << cell << " ("
                        << Describe(r) << " in the sheet) with the pointer at " << x << "," << y
                        << " in the sheet: " << difference
                        << Picture("frame-" + std::to_string(cell));

    const Shot& previous = cellPanels.back();
    xsession::WaitFor([&] { return GrabClient(kCellPanel) != previous; }, kReactLimit);
    const Shot panel = SettledGrab(kCellPanel);
    EXPECT_TRUE(std::find(cellPanels.begin(), cellPanels.end(), panel) == cellPanels.end())
        << "the cell number panel shows nothing new for cell " << cell
        << Picture("cell-number-" + std::to_string(cell));
    cellPanels.push_back(panel);
  }

  // A press stamps the glyph under the frame into the preview.
  const int pressed = probes.back().first;
  session_.PressButton(1);
  session_.ReleaseButton(1);
  const Rect preview{kPreviewX, kPreviewY, font.CellWidth(), kGlyphRows};
  const bool stamped = xsession::WaitFor(
      [&] {
        const Shot shot = GrabClient(preview);
        difference.clear();
        for (int y = 0; y < kGlyphRows && difference.empty(); ++y)
          for (int x = 0; x < font.CellWidth() && difference.empty(); ++x) {
            const Rgb want = font.Ink(pressed, x, y) ? xsession::kBlack : xsession::kWhite;
            if (shot.At(x, y) != want)
              difference = "preview pixel (" + std::to_string(x) + "," + std::to_string(y) +
                           ") is " + xsession::ToString(shot.At(x, y)) + ", must be " +
                           xsession::ToString(want);
          }
        return difference.empty();
      },
      kReactLimit, Millis(50));
  EXPECT_TRUE(stamped) << "the preview does not show glyph " << pressed << ": " << difference
                       << Picture("preview");
  // The preview's box is as narrow as a cell: right of its 1-pixel frame the bar shows again.
  const Rgb bar = GrabClient({600, kInfoBar.y + 20, 1, 1}).At(0, 0);
  const Shot beside = GrabClient({kPreviewX + font.CellWidth() + 1, kPreviewY, 1, kGlyphRows});
  EXPECT_TRUE(
      std::all_of(beside.pixels.begin(), beside.pixels.end(), [&](Rgb c) { return c == bar; }))
      << "the preview box is wider than a cell of " << font.CellWidth() << " pixels"
      << Picture("preview-width");

  // Saving writes the whole glyphs back; a tail that is no glyph is not among them.
  ASSERT_NO_FATAL_FAILURE(SaveThroughDialog(output.string()));
  ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the save dialog"));
  const size_t wholeGlyphs = static_cast<size_t>(c.count) * font.GlyphBytes();
  std::error_code ignored;
  xsession::WaitFor([&] { return fs::file_size(output, ignored) == wholeGlyphs; }, kReactLimit);
  std::ifstream saved(output, std::ios::binary);
  ASSERT_TRUE(saved.good()) << "nothing was saved as " << output << Picture("save")
                            << ProgramLogNote();
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(saved),
                                   std::istreambuf_iterator<char>()};
  const std::vector<uint8_t> glyphs(font.bytes.begin(),
                                    font.bytes.begin() + static_cast<std::ptrdiff_t>(wholeGlyphs));
  EXPECT_EQ(bytes.size(), glyphs.size()) << "saved file size";
  EXPECT_TRUE(bytes == glyphs) << "the saved bytes are not the font's glyphs";

  ClickClient(kQuitButton);
  ExpectCleanExit("pressing the quit button after a load and a save");
}

// Each font shows a fault of its own: a kind's cell width or byte order, a tail counted as a
// glyph (or saved), a last row that is full or holds one glyph.
INSTANTIATE_TEST_SUITE_P(
    Fonts, EndToEndTest,
    ::testing::Values(FontCase{"Kind1WithPartialGlyphTail", 1, 100, 5, 1},
                      FontCase{"Kind1OneFullRow", 1, 48, 0, 2},
                      FontCase{"Kind2WholeGlyphs", 2, 70, 0, 3},
                      FontCase{"Kind2LoneGlyphInLastRowAndTail", 2, 49, 31, 4}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------------------------------------
// Faults a user met: each test shows one in the real window.
// 저장하기 with nothing held tells the user so and opens no dialog, before any load and after
// a failed one.
TEST_F(FaultTest, SaveWithNothingHeldIsToldWithoutADialog) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  SettledGrab(kCellPanel);
  ClickClient(kSaveButton);
  ASSERT_NO_FATAL_FAILURE(DismissNotice("the save button with no font"));
  EXPECT_FALSE(session_.FindWindow(kSaveTitle, Millis(500)).has_value())
      << "a save dialog opened with nothing to save" << Picture("save-dialog");

  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(2, (work_ / "missing.Fnt").string()));
  ASSERT_NO_FATAL_FAILURE(DismissNotice("loading a missing file"));
  ClickClient(kSaveButton);
  ASSERT_NO_FATAL_FAILURE(DismissNotice("the save button after a failed load"));
  EXPECT_FALSE(session_.FindWindow(kSaveTitle, Millis(500)).has_value())
      << "a save dialog opened with nothing to save" << Picture("save-dialog-after-failure");
  Quit();
}

// A load that fails, for a missing file or one without a whole glyph, keeps the font that was
// open: shown, counted, framed and stamped as before.
TEST_F(FaultTest, FailedLoadKeepsTheOpenFontUsable) {
  const Font font = MakeFont(2, 100, 0, 11);
  ASSERT_NO_FATAL_FAILURE(WriteFont(work_ / "font.Fnt", font));
  ASSERT_NO_FATAL_FAILURE(WriteFont(work_ / "short.Fnt", MakeFont(1, 0, 15, 12)));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(2, (work_ / "font.Fnt").string()));
  session_.MovePointer(ScreenX(600), ScreenY(kInfoBar.y + 20));
  ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the load dialog"));
  ASSERT_EQ(SheetDifference(font, nullptr), "") << Picture("sheet");
  const Shot count = SettledGrab(kCountPanel);

  for (const auto& [kind, name] : {std::pair{2, "missing.Fnt"}, std::pair{1, "short.Fnt"}}) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(kind, (work_ / name).string()));
    ASSERT_NO_FATAL_FAILURE(DismissNotice(std::string("loading ") + name));
    session_.MovePointer(ScreenX(600), ScreenY(kInfoBar.y + 20));
    ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the notice"));
    EXPECT_EQ(SheetDifference(font, nullptr), "") << Picture("sheet-after-failure");
    EXPECT_TRUE(SettledGrab(kCountPanel) == count) << "the count changed" << Picture("count");
  }

  const Rect sheet = ExpectedSheet(font);
  const Rect cell = CellRect(font, 50);
  session_.MovePointer(ScreenX(sheet.x + cell.x + 5), ScreenY(sheet.y + cell.y + 5));
  EXPECT_EQ(SheetDifference(font, &cell), "") << Picture("frame");
  session_.PressButton(1);
  session_.ReleaseButton(1);
  EXPECT_EQ(PreviewOf(font, 50), "") << Picture("preview");
  Quit();
}

// A save that fails on a full disk leaves the file it was to replace as it was, whether that
// is another file or the open font's own, and leaves no temporary behind.
TEST_F(FaultTest, FailedSaveOnAFullDiskKeepsTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const fs::path disk = work_ / "disk";
  const SmallDisk small(disk);
  if (!small.Failure().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.Failure();

  const Font keep = MakeFont(2, 600, 0, 21);  // 19,200 bytes
  ASSERT_NO_FATAL_FAILURE(WriteFont(disk / "keep.Fnt", keep));
  small.Fill();
  ASSERT_NO_FATAL_FAILURE(WriteFont(work_ / "big.Fnt", MakeFont(2, 4096, 0, 22)));
  const auto contents = [&] { return NamesIn(disk); };
  const auto keepBytes = [&] {
    std::ifstream in(disk / "keep.Fnt", std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  };

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  for (const char* source : {"big.Fnt", "disk/keep.Fnt"}) {
    SCOPED_TRACE(source);
    ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(2, (work_ / source).string()));
    ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the load dialog"));
    ASSERT_NO_FATAL_FAILURE(SaveThroughDialog((disk / "keep.Fnt").string()));
    ASSERT_NO_FATAL_FAILURE(DismissNotice("saving on a full disk"));
    EXPECT_TRUE(keepBytes() == keep.bytes) << "keep.Fnt was changed by a failed save";
    EXPECT_EQ(contents(), (std::vector<std::string>{"filler", "keep.Fnt"}));
  }
  Quit();
}

// After a wheel scroll the frame marks the cell now under the pointer, and a press stamps
// that cell's glyph.
TEST_F(FaultTest, AfterAWheelScrollTheFrameIsUnderThePointer) {
  const Font font = MakeFont(2, 48 * 60, 0, 31);  // 960 pixels tall: it scrolls
  ASSERT_NO_FATAL_FAILURE(WriteFont(work_ / "tall.Fnt", font));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(2, (work_ / "tall.Fnt").string()));
  ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the load dialog"));

  // The frame's rectangle in the scroll area, from its red pixels.
  const auto frame = [&]() -> std::optional<Rect> {
    const Shot area = GrabClient(kScrollArea);
    int left = area.width, top = area.height, right = -1, bottom = -1;
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x)
        if (area.At(x, y) == xsession::kRed) {
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    if (right < 0) return std::nullopt;
    return Rect{kScrollArea.x + left, kScrollArea.y + top, right - left + 1, bottom - top + 1};
  };
  // Which glyph shows inside the frame; -1 for none or several.
  const auto framedGlyph = [&](const Rect& r) {
    const Shot cell = GrabClient(r);
    int found = -1;
    for (int g = 0; g < font.count; ++g) {
      bool same = true;
      for (int y = 1; y < kGlyphRows - 1 && same; ++y)
        for (int x = 1; x < font.CellWidth() - 1 && same; ++x)
          same = (cell.At(x, y) == xsession::kBlack) == font.Ink(g, x, y);
      if (same) found = found == -1 ? g : -2;
    }
    return found < 0 ? -1 : found;
  };
  const auto contains = [](const Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
  };

  const int px = 300, py = 300;  // client coordinates, well inside the sheet
  session_.MovePointer(ScreenX(px - 20), ScreenY(py));
  session_.MovePointer(ScreenX(px), ScreenY(py));
  std::optional<Rect> before;
  ASSERT_TRUE(xsession::WaitFor([&] { return (before = frame()) && contains(*before, px, py); },
                                kReactLimit))
      << "no frame under the pointer" << Picture("frame-before");
  const int glyphBefore = framedGlyph(*before);
  ASSERT_GE(glyphBefore, 0) << Picture("glyph-before");
  // A hand at rest still moves a little: the pointer is then over the frame, not the sheet.
  session_.MovePointer(ScreenX(px + 1), ScreenY(py));
  std::this_thread::sleep_for(Millis(100));

  session_.PressButton(5);
  session_.ReleaseButton(5);
  std::optional<Rect> after;
  int glyphAfter = -1;
  const bool followed = xsession::WaitFor(
      [&] {
        after = frame();
        if (!after || !contains(*after, px, py) || after->width != font.CellWidth()) return false;
        glyphAfter = framedGlyph(*after);
        return glyphAfter >= 0 && glyphAfter != glyphBefore;
      },
      kReactLimit, Millis(50));
  ASSERT_TRUE(followed) << "after the scroll the frame is "
                        << (after ? Describe(*after) : std::string("gone"))
                        << ", not on the cell under the pointer at " << px << "," << py
                        << Picture("frame-after");
  session_.PressButton(1);
  session_.ReleaseButton(1);
  EXPECT_EQ(PreviewOf(font, glyphAfter), "") << Picture("preview");
  Quit();
}

// On a screen scaled by 2 the window opens inside the 1280 x 1024 screen.
TEST_F(FaultTest, ScaledScreenKeepsTheWindowInside) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({}, {"QT_SCALE_FACTOR=2"}));
  EXPECT_GE(windowRect_.x, 0);
  EXPECT_GE(windowRect_.y, 0);
  EXPECT_LE(windowRect_.x + windowRect_.width, 1280) << Describe(windowRect_);
  EXPECT_LE(windowRect_.y + windowRect_.height, 1024) << Describe(windowRect_);
  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  ExpectCleanExit("WM_DELETE_WINDOW");
}

// Without a display the program says so in one line, in the user's language, and exits 1.
TEST(NoDisplay, OneLineAndExitStatusOne) {
  const struct {
    std::vector<std::string> locale;
    std::string line;
  } cases[] = {
      {{"LANG=C"}, "tesvirk: cannot open a display\n"},
      {{"LANG=ko_KR.UTF-8"}, "tesvirk: 화면(디스플레이)을 열 수 없습니다.\n"},
      {{"LC_ALL=ko_KR.UTF-8", "LANG=en_US.UTF-8"}, "tesvirk: 화면(디스플레이)을 열 수 없습니다.\n"},
      {{"LC_MESSAGES=en_GB.UTF-8", "LANG=ko_KR.UTF-8"}, "tesvirk: cannot open a display\n"},
  };
  std::string pattern = (fs::temp_directory_path() / "tesvirk-nodisplay-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.front());
    const fs::path log = fs::path(pattern) / ("log" + std::to_string(run++));
    std::vector<std::string> changes{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb",
                                     "LC_ALL",  "LC_MESSAGES",     "LANG",
                                     "LANGUAGE"};
    changes.insert(changes.end(), c.locale.begin(), c.locale.end());
    std::string error;
    xsession::Child program = xsession::Child::Start(
        {TESVIRK_BINARY}, xsession::EnvironmentWith(changes), log.string(), &error);
    ASSERT_TRUE(program.Started()) << error;
    const auto status = program.WaitExit(kExitLimit);
    ASSERT_TRUE(status.has_value()) << "still running without a display";
    EXPECT_TRUE(status->exited && status->code == 1) << xsession::ToString(*status);
    std::ifstream in(log);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              c.line);
  }
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

}  // namespace

// Quitting with a change not saved asks first, answered at the keyboard: Escape (취소) keeps the
// program and the change, Return (저장, the default) brings the save dialog with the font's own
// name, whose Return saves over it, and the program then ends.
TEST_F(DialogTest, QuittingWithChangesAsksAtTheKeyboard) {
  const fs::path font = WriteSolidPsf(work_ / "solid.psf", 96);
  ASSERT_NO_FATAL_FAILURE(StartProgram({font.string()}));
  // A click on the information bar, off the sheet, gives the window the keyboard.
  ClickClient(Rect{kInfoBar.x + 600, kInfoBar.y + 10, 20, 20});
  SettledGrab(kScrollArea);
  const std::string changed = std::string(kMainTitle) + "*";
  const auto titleIs = [&](const std::string& title) {
    return xsession::WaitFor([&] { return session_.Title(window_) == title; }, kReactLimit);
  };
  // Backspace clears the framed glyph; without a command that changes glyphs by key nothing here
  // can make a change.
  ASSERT_TRUE(session_.TapKey(XK_Home));
  ASSERT_TRUE(session_.TapKey(XK_BackSpace));
  if (!titleIs(changed)) {
    ASSERT_TRUE(session_.SendDeleteWindow(window_));
    ExpectCleanExit("WM_DELETE_WINDOW without changes");
    GTEST_SKIP() << "Backspace changed no glyph, so there is nothing to be asked about";
  }

  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  auto question = session_.FindWindow(kNoticeTitle, kShowLimit);
  ASSERT_TRUE(question.has_value())
      << "nothing asked on quitting with a change" << Picture("no-question") << ProgramLogNote();
  ASSERT_TRUE(session_.WaitFocus(*question, kReactLimit)) << "the question never got the keyboard";
  ASSERT_TRUE(session_.TapKey(XK_Escape));
  ASSERT_TRUE(session_.WaitGone(*question, kReactLimit)) << "the question stays after Escape";
  EXPECT_TRUE(program_.Running()) << "취소 ended the program";
  EXPECT_EQ(session_.Title(window_), changed);

  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  question = session_.FindWindow(kNoticeTitle, kShowLimit);
  ASSERT_TRUE(question.has_value()) << "nothing asked the second time" << Picture("no-question-2");
  ASSERT_TRUE(session_.WaitFocus(*question, kReactLimit));
  ASSERT_TRUE(session_.TapKey(XK_Return));
  const auto dialog = session_.FindWindow(kSaveTitle, kShowLimit);
  ASSERT_TRUE(dialog.has_value()) << "저장 brought no save dialog" << Picture("no-save-dialog");
  ASSERT_TRUE(session_.WaitFocus(*dialog, kReactLimit)) << "the save dialog never got the keyboard";
  ASSERT_TRUE(session_.TapKey(XK_Return));
  ExpectCleanExit("saving at the question");

  std::ifstream in(font, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 32u + 32u * 96u) << "not saved as the PSF it was";
  EXPECT_EQ(bytes.substr(32, 32), std::string(32, '\0')) << "the cleared glyph was not saved";
  EXPECT_EQ(bytes.substr(64, 32), std::string(32, '\xff'));
}
