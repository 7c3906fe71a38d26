// What the real-window tests share: the program started on a private Xvfb, the font the
// test knows and the sheet it must show, and the user's ways through the dialogs and notices.
#pragma once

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

namespace x11test {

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
inline Font MakeFont(int kind, int count, int tail, uint32_t seed) {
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
inline Rect ExpectedSheet(const Font& font) {
  const int panelWidth = font.SheetWidth() + 2;
  const int panelHeight = font.SheetHeight() + 2;
  return {kScrollArea.x + kScrollFrame + (kScrollArea.width - panelWidth) / 2 + 1,
          kScrollArea.y + kScrollFrame + (kScrollArea.height - panelHeight) / 2 + 1,
          font.SheetWidth(), font.SheetHeight()};
}

inline Rect CellRect(const Font& font, int cell) {
  return {cell % kColumns * font.CellWidth(), cell / kColumns * kGlyphRows, font.CellWidth(),
          kGlyphRows};
}

inline bool OnEdge(const Rect& r, int x, int y) {
  return (x == r.x || x == r.x + r.width - 1 || y == r.y || y == r.y + r.height - 1) && x >= r.x &&
         x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Compares a grabbed sheet with what it must show, the frame of `framed` (if any) in red.
// Returns an empty string when they agree, else where and how they first differ.
inline std::string CompareSheet(const Shot& sheet, const Font& font, const Rect* framed) {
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

// A PSF2 font of `count` solid 16 x 16 glyphs: its kind comes from the file, so nothing is asked.
inline fs::path WriteSolidPsf(const fs::path& path, uint32_t count) {
  std::string bytes = {'\x72', '\xb5', '\x4a', '\x86'};
  for (const uint32_t field : {0u, 32u, 0u, count, 32u, 16u, 16u})
    for (int k = 0; k < 4; ++k)
      bytes += static_cast<char>(field >> (8 * k));
  bytes += std::string(32 * count, '\xff');
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// What a user does through the program's dialogs and notice boxes.
class DialogTest : public WindowTest {
 protected:
  // Opens the load dialog, chooses the file type entry (1 and 2 are the raw kinds) and
  // accepts `path`, as a user at the keyboard.
  // In a file dialog that has the keyboard: file type entry `entry` (counted from 1) and the
  // name `path`, typed, not yet accepted. With the name still empty the accepting button is
  // disabled, so the file type box is the next stop after the name: pick the entry there, then
  // come back to type the name.
  bool ChooseEntryAndName(int entry, const std::string& path) {
    bool typed = session_.TapKey(XK_Tab) && session_.TapKey(XK_Home);
    for (int i = 1; i < entry; ++i)
      typed = typed && session_.TapKey(XK_Down);
    return typed && session_.TapKey(XK_Tab, /*shift=*/true) && session_.TypeText(path);
  }

  void LoadThroughDialog(int entry, const std::string& path) {
    ClickClient(kLoadButton);
    const auto dialog = session_.FindWindow(kOpenTitle, kShowLimit);
    ASSERT_TRUE(dialog.has_value()) << "no dialog \"" << kOpenTitle << "\" after the load button"
                                    << Picture("no-load-dialog") << ProgramLogNote();
    ASSERT_TRUE(session_.WaitFocus(*dialog, kReactLimit))
        << "the load dialog never got the keyboard" << Picture("load-dialog-focus");
    ASSERT_TRUE(ChooseEntryAndName(entry, path)) << "cannot choose entry " << entry << ", " << path;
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

// The preview shows exactly `glyph`, or what differs.
inline std::string PreviewDifference(const Shot& shot, const Font& font, int glyph) {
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

  // Resizes the main window taller and back while `what` is up, so that it is painted again
  // beneath it: the program must live through it.
  void RepaintUnder(const std::string& what) {
    const Rect before = windowRect_;
    for (const int height : {before.height + 60, before.height}) {
      ::XResizeWindow(session_.Raw(), window_, static_cast<unsigned>(before.width),
                      static_cast<unsigned>(height));
      ::XFlush(session_.Raw());
      EXPECT_TRUE(xsession::WaitFor(
          [&] {
            const auto rect = session_.ScreenRect(window_);
            return rect && rect->height == height;
          },
          kReactLimit))
          << "the window was not resized under " << what << Picture("resize");
      std::this_thread::sleep_for(Millis(200));
    }
    ASSERT_TRUE(program_.Running()) << "the program ended under " << what << ProgramLogNote();
  }

  void Quit() {
    ClickClient(kQuitButton);
    ExpectCleanExit("pressing the quit button");
  }
};

}  // namespace x11test
