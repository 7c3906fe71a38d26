// The real program in a real X window on a private Xvfb, driven the way a user drives it:
// pointer and keys through XTest, what is on screen read back pixel by pixel. No window
// manager runs, so whatever the program shows is where it asked to be.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "xsession.h"

#ifndef TESVIRK_BINARY
#error "TESVIRK_BINARY must name the program under test"
#endif

namespace {

namespace fs = std::filesystem;
using xsession::Millis;
using xsession::Rect;
using xsession::Rgb;
using xsession::Shot;

constexpr char kMainTitle[] = "Tesvirk Ver 1.0";
constexpr char kOpenTitle[] = "글꼴 불러오기";
constexpr char kSaveTitle[] = "글꼴 저장하기";
constexpr char kNoticeTitle[] = "알림";

constexpr int kClientWidth = 792;
constexpr int kClientHeight = 553;
constexpr int kColumns = 48;
constexpr int kGlyphRows = 16;

// Client-area places of what the tests touch or read.
constexpr Rect kLoadButton{8, 8, 29, 25};
constexpr Rect kSaveButton{44, 8, 29, 25};
constexpr Rect kQuitButton{80, 8, 29, 25};
constexpr Rect kInfoBar{0, 44, 792, 41};
constexpr Rect kCountPanel{kInfoBar.x + 94, kInfoBar.y + 12, 61, 21};
constexpr Rect kCellPanel{kInfoBar.x + 236, kInfoBar.y + 12, 61, 21};
constexpr int kPreviewX = kInfoBar.x + 8 + 1;
constexpr int kPreviewY = kInfoBar.y + 12 + 1;
constexpr Rect kScrollArea{0, 88, 792, 465};
constexpr int kScrollFrame = 1;

// Generous for a loaded machine, short enough that a hung program fails the test quickly.
constexpr Millis kShowLimit(15000);
constexpr Millis kReactLimit(5000);
constexpr Millis kExitLimit(10000);

// ----------------------------------------------------------------------------------------------
// The font as the test knows it, and the sheet it must look like, computed here on their own.

struct Font {
  int kind = 1;  // bytes a glyph row
  int count = 0;
  std::vector<uint8_t> bytes;  // the whole file, a tail that is not a glyph included

  int CellWidth() const { return 8 * kind; }
  int GlyphBytes() const { return kGlyphRows * kind; }
  int SheetWidth() const { return kColumns * CellWidth(); }
  int SheetHeight() const { return (count + kColumns - 1) / kColumns * kGlyphRows; }
  bool Ink(int glyph, int x, int y) const {
    const uint8_t row = bytes[static_cast<size_t>(glyph) * GlyphBytes() + y * kind + x / 8];
    return (row & (0x80 >> (x % 8))) != 0;
  }
  // What the sheet pixel at (x, y) must be.
  Rgb SheetPixel(int x, int y) const {
    const int glyph = y / kGlyphRows * kColumns + x / CellWidth();
    if (glyph >= count) return xsession::kWhite;
    return Ink(glyph, x % CellWidth(), y % kGlyphRows) ? xsession::kBlack : xsession::kWhite;
  }
};

// Random bytes from a fixed seed: std::mt19937's output is the same on every library, unlike
// the distributions built on it.
Font MakeFont(int kind, int count, int tail, uint32_t seed) {
  Font font;
  font.kind = kind;
  font.count = count;
  std::mt19937 random(seed);
  const size_t size = static_cast<size_t>(count) * font.GlyphBytes() + tail;
  for (size_t i = 0; i < size; ++i)
    font.bytes.push_back(static_cast<uint8_t>(random() >> 24));
  return font;
}

// Where the sheet must be in the client area: the frame panel is centred in the scroll area's
// inside, and the sheet sits inside the panel's 1-pixel frame.
Rect ExpectedSheet(const Font& font) {
  const int panelWidth = font.SheetWidth() + 2;
  const int panelHeight = font.SheetHeight() + 2;
  return {kScrollArea.x + kScrollFrame + (kScrollArea.width - panelWidth) / 2 + 1,
          kScrollArea.y + kScrollFrame + (kScrollArea.height - panelHeight) / 2 + 1,
          font.SheetWidth(), font.SheetHeight()};
}

Rect CellRect(const Font& font, int cell) {
  return {cell % kColumns * font.CellWidth(), cell / kColumns * kGlyphRows, font.CellWidth(),
          kGlyphRows};
}

bool OnEdge(const Rect& r, int x, int y) {
  return (x == r.x || x == r.x + r.width - 1 || y == r.y || y == r.y + r.height - 1) && x >= r.x &&
         x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Compares a grabbed sheet with what it must show, the frame of `framed` (if any) in red.
// Returns an empty string when they agree, else where and how they first differ.
std::string CompareSheet(const Shot& sheet, const Font& font, const Rect* framed) {
  int wrong = 0;
  std::ostringstream first;
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      const Rgb want =
          framed != nullptr && OnEdge(*framed, x, y) ? xsession::kRed : font.SheetPixel(x, y);
      const Rgb got = sheet.At(x, y);
      if (got == want) continue;
      if (wrong++ == 0)
        first << "sheet pixel (" << x << "," << y << ") of glyph "
              << y / kGlyphRows * kColumns + x / font.CellWidth() << " is "
              << xsession::ToString(got) << ", must be " << xsession::ToString(want);
    }
  }
  if (wrong == 0) return {};
  first << "; " << wrong << " of " << sheet.width * sheet.height << " pixels differ";
  return first.str();
}

// ----------------------------------------------------------------------------------------------

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tesvirk-x11-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "cannot make a temporary folder";
    work_ = pattern;
    std::string error;
    ASSERT_TRUE(server_.Start(1280, 1024, (work_ / "xvfb.log").string(), &error)) << error;
    ASSERT_TRUE(session_.Open(server_.Name(), &error)) << error;
  }

  void TearDown() override {
    program_.Kill();
    session_.Close();
    server_.Stop();
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // Starts the program and waits for its main window.
  // `environment` changes the program's environment after the defaults ("NAME=value").
  void StartProgram(const std::vector<std::string>& arguments = {},
                    const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv{TESVIRK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string error;
    // Qt is told nothing about scaling: the private screen is a plain 96-dpi one, as a user's
    // may be, so one font pixel is one screen pixel.
    std::vector<std::string> changes{"DISPLAY=" + server_.Name(),
                                     "QT_QPA_PLATFORM=xcb",
                                     "WAYLAND_DISPLAY",
                                     "QT_SCALE_FACTOR",
                                     "QT_SCREEN_SCALE_FACTORS",
                                     "QT_ENABLE_HIGHDPI_SCALING",
                                     "QT_FONT_DPI",
                                     "QT_QPA_PLATFORMTHEME",
                                     "QT_STYLE_OVERRIDE"};
    changes.insert(changes.end(), environment.begin(), environment.end());
    program_ = xsession::Child::Start(argv, xsession::EnvironmentWith(changes), LogPath(), &error);
    ASSERT_TRUE(program_.Started()) << error;
    const auto window = session_.FindWindow(kMainTitle, kShowLimit);
    ASSERT_TRUE(window.has_value()) << "no window titled \"" << kMainTitle << "\" within "
                                    << kShowLimit.count() << " ms" << ProgramLogNote();
    window_ = *window;
    const auto rect = session_.ScreenRect(window_);
    ASSERT_TRUE(rect.has_value());
    windowRect_ = *rect;
    menuHeight_ = windowRect_.height - kClientHeight;
  }

  // Screen position of a client-area point.
  int ScreenX(int clientX) const { return windowRect_.x + clientX; }
  int ScreenY(int clientY) const { return windowRect_.y + menuHeight_ + clientY; }
  Rect OnScreen(const Rect& client) const {
    return {ScreenX(client.x), ScreenY(client.y), client.width, client.height};
  }
  Shot GrabClient(const Rect& client) { return session_.Grab(OnScreen(client)); }

  void ClickClient(const Rect& control) {
    session_.Click(ScreenX(control.x + control.width / 2), ScreenY(control.y + control.height / 2));
  }

  // The client rect's look once it has stopped changing and shows more than one colour.
  Shot SettledGrab(const Rect& client) {
    Shot last = GrabClient(client);
    xsession::WaitFor(
        [&] {
          std::this_thread::sleep_for(Millis(80));
          Shot now = GrabClient(client);
          const bool settled =
              now == last && std::any_of(now.pixels.begin(), now.pixels.end(),
                                         [&](Rgb c) { return c != now.pixels[0]; });
          last = std::move(now);
          return settled;
        },
        kReactLimit, Millis(1));
    return last;
  }

  std::string LogPath() const { return (work_ / "tesvirk.log").string(); }
  std::string ProgramLogNote() const {
    std::ifstream log(LogPath());
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    return text.empty() ? std::string() : "\nthe program's output:\n" + text;
  }

  // Saves what is on screen for a person to look at, and says where.
  std::string Picture(const std::string& what) {
    const char* folder = std::getenv("TESVIRK_SHOT_DIR");
    const fs::path dir = folder != nullptr && *folder != '\0'
                             ? fs::path(folder)
                             : fs::temp_directory_path() / "x11shots";
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" + what;
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') c = '-';
    const fs::path file = dir / (name + ".png");
    // Only what the program shows: the pictures are uncompressed.
    const Shot screen = session_.GrabScreen();
    int left = screen.width, top = screen.height, right = 0, bottom = 0;
    for (const auto& [window, r] : session_.ViewableTopLevels()) {
      left = std::min(left, std::max(r.x, 0));
      top = std::min(top, std::max(r.y, 0));
      right = std::max(right, std::min(r.x + r.width, screen.width));
      bottom = std::max(bottom, std::min(r.y + r.height, screen.height));
    }
    const Shot shown = left < right && top < bottom
                           ? screen.Crop({left, top, right - left, bottom - top})
                           : screen;
    return xsession::WritePng(shown, file.string())
               ? "\nscreenshot: " + file.string()
               : "\n(screenshot could not be written to " + file.string() + ")";
  }

  // Waits for the program to end; a program still running is killed and the test fails.
  void ExpectCleanExit(const std::string& how) {
    const auto status = program_.WaitExit(kExitLimit);
    if (!status) {
      const std::string shot = Picture("still-running");
      program_.Kill();
      FAIL() << "the program still runs " << kExitLimit.count() << " ms after " << how << shot
             << ProgramLogNote();
    }
    EXPECT_TRUE(status->Clean()) << how << " ended the program with " << xsession::ToString(*status)
                                 << ProgramLogNote();
  }

  fs::path work_;
  xsession::VirtualServer server_;
  xsession::Session session_;
  xsession::Child program_;
  ::Window window_ = 0;
  Rect windowRect_;
  int menuHeight_ = 0;
};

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

// A PSF2 font of `count` solid 16 x 16 glyphs: its kind comes from the file, so nothing is asked.
fs::path WriteSolidPsf(const fs::path& path, uint32_t count) {
  std::string bytes = {'\x72', '\xb5', '\x4a', '\x86'};
  for (const uint32_t field : {0u, 32u, 0u, count, 32u, 16u, 16u})
    for (int k = 0; k < 4; ++k)
      bytes += static_cast<char>(field >> (8 * k));
  bytes += std::string(32 * count, '\xff');
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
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

// What a user does through the program's dialogs and notice boxes.
class DialogTest : public WindowTest {
 protected:
  // Opens the load dialog, chooses the kind and accepts `path`, as a user at the keyboard.
  void LoadThroughDialog(int kind, const std::string& path) {
    ClickClient(kLoadButton);
    const auto dialog = session_.FindWindow(kOpenTitle, kShowLimit);
    ASSERT_TRUE(dialog.has_value()) << "no dialog \"" << kOpenTitle << "\" after the load button"
                                    << Picture("no-load-dialog") << ProgramLogNote();
    ASSERT_TRUE(session_.WaitFocus(*dialog, kReactLimit))
        << "the load dialog never got the keyboard" << Picture("load-dialog-focus");
    // With the name still empty the open button is disabled, so the file type box is the next
    // stop after the name: pick the entry there (the first two are the raw kinds), then come
    // back to type the name.
    ASSERT_TRUE(session_.TapKey(XK_Tab));
    ASSERT_TRUE(session_.TapKey(XK_Home));
    if (kind == 2) ASSERT_TRUE(session_.TapKey(XK_Down));
    ASSERT_TRUE(session_.TapKey(XK_Tab, /*shift=*/true));
    ASSERT_TRUE(session_.TypeText(path)) << "cannot type " << path;
    ASSERT_TRUE(session_.TapKey(XK_Return));
    ASSERT_TRUE(session_.WaitGone(*dialog, kReactLimit))
        << "the load dialog is still open after Return" << Picture("load-dialog-stays");
  }

  void SaveThroughDialog(const std::string& path) {
    ClickClient(kSaveButton);
    const auto dialog = session_.FindWindow(kSaveTitle, kShowLimit);
    ASSERT_TRUE(dialog.has_value()) << "no dialog \"" << kSaveTitle << "\" after the save button"
                                    << Picture("no-save-dialog") << ProgramLogNote();
    ASSERT_TRUE(session_.WaitFocus(*dialog, kReactLimit))
        << "the save dialog never got the keyboard" << Picture("save-dialog-focus");
    ASSERT_TRUE(session_.TypeText(path)) << "cannot type " << path;
    ASSERT_TRUE(session_.TapKey(XK_Return));
    ASSERT_TRUE(session_.WaitGone(*dialog, kReactLimit))
        << "the save dialog is still open after Return" << Picture("save-dialog-stays");
  }

  // Top-level windows other than the main one that are on screen: nothing of a closed dialog
  // may stay behind, least of all something that holds the pointer.
  std::string StrayWindows() {
    std::ostringstream text;
    for (const auto& [window, r] : session_.ViewableTopLevels()) {
      if (window == window_) continue;
      text << " \"" << session_.Title(window) << "\" " << r.width << "x" << r.height << " at "
           << r.x << "," << r.y << ";";
    }
    return text.str();
  }

  // Fails when anything but the main window is still on screen after `what` closed, then gets
  // rid of it as a user would, with a click where a click does nothing, so that the rest is
  // still tried.
  void ExpectNothingLeftOf(const std::string& what) {
    std::string strays;
    auto none = [&] { return (strays = StrayWindows()).empty(); };
    if (xsession::WaitFor(none, Millis(2000))) return;
    ADD_FAILURE() << "still on screen after " << what << " closed:" << strays
                  << Picture("left-after-" + what);
    session_.Click(ScreenX(600), ScreenY(kInfoBar.y + 20));
    ASSERT_TRUE(xsession::WaitFor(none, Millis(2000)))
        << "a click elsewhere does not remove it either:" << strays;
  }

  // When the sheet is not where it must be, whether it is near there: tells a misplaced sheet
  // from a wrongly drawn one.
  std::string WhereTheSheetIs(const Font& font, const Rect& expected) {
    constexpr int kReach = 12;
    const Shot around = GrabClient({expected.x - kReach, expected.y - kReach,
                                    expected.width + 2 * kReach, expected.height + 2 * kReach});
    for (int dy = -kReach; dy <= kReach; ++dy)
      for (int dx = -kReach; dx <= kReach; ++dx)
        if (CompareSheet(around.Crop({kReach + dx, kReach + dy, expected.width, expected.height}),
                         font, nullptr)
                .empty())
          return "\nthe sheet is drawn right but " + std::to_string(dx) + "," + std::to_string(dy) +
                 " pixels from where it must be";
    return "\nno correct sheet within " + std::to_string(kReach) + " pixels of its place";
  }

  static std::string Describe(const Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) +
           "," + std::to_string(r.y);
  }

  // Waits for the notice box and closes it with Return, as a user who has read it.
  void DismissNotice(const std::string& after) {
    const auto notice = session_.FindWindow(kNoticeTitle, kShowLimit);
    ASSERT_TRUE(notice.has_value()) << "no notice \"" << kNoticeTitle << "\" after " << after
                                    << Picture("no-notice") << ProgramLogNote();
    ASSERT_TRUE(session_.WaitFocus(*notice, kReactLimit)) << "the notice never got the keyboard";
    ASSERT_TRUE(session_.TapKey(XK_Return));
    ASSERT_TRUE(session_.WaitGone(*notice, kReactLimit)) << "the notice stays after Return";
  }

  void WriteFont(const fs::path& path, const Font& font) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(font.bytes.data()),
               static_cast<std::streamsize>(font.bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << path;
  }

  // Waits for the sheet to show `font`, framed at `framed` when given.
  std::string SheetDifference(const Font& font, const Rect* framed) {
    std::string difference;
    const Rect sheet = ExpectedSheet(font);
    xsession::WaitFor(
        [&] { return (difference = CompareSheet(GrabClient(sheet), font, framed)).empty(); },
        kReactLimit, Millis(50));
    return difference;
  }
};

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

// The preview shows exactly `glyph`, or what differs.
std::string PreviewDifference(const Shot& shot, const Font& font, int glyph) {
  for (int y = 0; y < kGlyphRows; ++y)
    for (int x = 0; x < font.CellWidth(); ++x) {
      const Rgb want = font.Ink(glyph, x, y) ? xsession::kBlack : xsession::kWhite;
      if (shot.At(x, y) != want)
        return "preview pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
               xsession::ToString(shot.At(x, y)) + ", must be " + xsession::ToString(want);
    }
  return {};
}

class FaultTest : public DialogTest {
 protected:
  std::string PreviewOf(const Font& font, int glyph) {
    const Rect preview{kPreviewX, kPreviewY, font.CellWidth(), kGlyphRows};
    std::string difference;
    xsession::WaitFor(
        [&] { return (difference = PreviewDifference(GrabClient(preview), font, glyph)).empty(); },
        kReactLimit, Millis(50));
    return difference;
  }

  void Quit() {
    ClickClient(kQuitButton);
    ExpectCleanExit("pressing the quit button");
  }
};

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
  fs::create_directory(disk);
  if (::mount("tesvirk", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk.string()};

  const Font keep = MakeFont(2, 600, 0, 21);  // 19,200 bytes
  ASSERT_NO_FATAL_FAILURE(WriteFont(disk / "keep.Fnt", keep));
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, '\x55');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush())
      ;
  }
  ASSERT_NO_FATAL_FAILURE(WriteFont(work_ / "big.Fnt", MakeFont(2, 4096, 0, 22)));
  const auto contents = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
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
