// 글꼴 찾기 through the real window: Ctrl+F, the file typed into the dialog, the list filled
// by the search, a hit opened with Return, and both windows resized while the list is up.
#include <gtest/gtest.h>
#include <zlib.h>

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "window_fixture.h"

namespace {

using namespace x11test;
using Bytes = std::vector<uint8_t>;

constexpr char kFilesTitle[] = "글꼴을 찾을 파일";
constexpr char kFinderTitle[] = "글꼴 찾기";

// The glyphs of a Debian console font of 256 glyphs of 8 x 16, from its PSF1 or PSF2 file.
Bytes ConsoleGlyphs(const std::string& name) {
  gzFile in = gzopen(("/usr/share/consolefonts/" + name).c_str(), "rb");
  if (in == nullptr) return {};
  Bytes raw;
  std::array<uint8_t, 65536> chunk;
  for (int got; (got = gzread(in, chunk.data(), chunk.size())) > 0;)
    raw.insert(raw.end(), chunk.begin(), chunk.begin() + got);
  gzclose(in);
  size_t start = 0;
  if (raw.size() > 4 && raw[0] == 0x36 && raw[1] == 0x04 && raw[3] == 16) {
    start = 4;
  } else if (raw.size() > 32 && raw[0] == 0x72 && raw[1] == 0xB5 && raw[20] == 16) {
    start = raw[8] | raw[9] << 8;
  } else {
    return {};
  }
  if (raw.size() < start + 4096) return {};
  return Bytes(raw.begin() + static_cast<ptrdiff_t>(start),
               raw.begin() + static_cast<ptrdiff_t>(start + 4096));
}

class FinderWindowTest : public DialogTest {
 protected:
  // The sheet's part right of the middle of the client area shows ink.
  bool SheetShowsInk() {
    const Shot shot = GrabClient(
        {kClientWidth / 2, kScrollArea.y, kClientWidth / 2 - 20, kScrollArea.height - 20});
    return std::any_of(shot.pixels.begin(), shot.pixels.end(),
                       [](Rgb c) { return c == xsession::kBlack; });
  }
};

TEST_F(FinderWindowTest, CtrlFFindsOpensAndStaysUpThroughResizes) {
  const Bytes glyphs = ConsoleGlyphs("Lat15-VGA16.psf.gz");
  if (glyphs.empty()) GTEST_SKIP() << "Debian's console fonts are not installed";
  std::ifstream program("/usr/bin/cmake", std::ios::binary);
  Bytes file(std::istreambuf_iterator<char>(program), {});
  if (file.size() < 200000) GTEST_SKIP() << "no program to hide the font in";
  file.erase(file.begin(), file.begin() + 65536);
  file.resize(60000);
  std::copy(glyphs.begin(), glyphs.end(), file.begin() + 3333);
  const fs::path input = work_ / "firmware.bin";
  std::ofstream(input, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // With no window manager, a click gives a window the keyboard: here off the sheet.
  ClickClient(Rect{kInfoBar.x + 600, kInfoBar.y + 10, 20, 20});
  ASSERT_TRUE(session_.WaitFocus(window_, kShowLimit)) << Picture("no-focus");
  EXPECT_FALSE(SheetShowsInk());
  ASSERT_TRUE(session_.TapKey(XK_f, false, true));
  const auto files = session_.FindWindow(kFilesTitle, kShowLimit);
  ASSERT_TRUE(files.has_value()) << "no \"" << kFilesTitle << "\" after Ctrl+F"
                                 << Picture("no-file-dialog") << ProgramLogNote();
  ASSERT_TRUE(session_.WaitFocus(*files, kReactLimit)) << Picture("file-dialog-focus");
  ASSERT_TRUE(session_.TypeText(input.string()));
  ASSERT_TRUE(session_.TapKey(XK_Return));
  ASSERT_TRUE(session_.WaitGone(*files, kReactLimit)) << Picture("file-dialog-stays");

  const auto finder = session_.FindWindow(kFinderTitle, kShowLimit);
  ASSERT_TRUE(finder.has_value()) << "no \"" << kFinderTitle << "\" window" << Picture("no-finder")
                                  << ProgramLogNote();
  // Out of the main window's way, as a person would put it.
  ::XMoveWindow(session_.Raw(), *finder, 0, 700);
  ::XFlush(session_.Raw());
  ASSERT_TRUE(xsession::WaitFor(
      [&] {
        const auto rect = session_.ScreenRect(*finder);
        return rect && rect->y == 700;
      },
      kReactLimit));
  // The progress bar takes no keyboard: the click leaves it with the list.
  session_.Click(60, 712);
  ASSERT_TRUE(session_.WaitFocus(*finder, kReactLimit)) << Picture("finder-focus");
  // Return opens the list's current row, the best hit, once the search has filled the list.
  EXPECT_TRUE(xsession::WaitFor(
      [&] {
        session_.TapKey(XK_Return);
        std::this_thread::sleep_for(Millis(100));
        return SheetShowsInk();
      },
      kShowLimit, Millis(100)))
      << "no font on the sheet after Return in the list" << Picture("not-opened")
      << ProgramLogNote();
  EXPECT_TRUE(session_.Viewable(*finder)) << "the list went away when a hit was opened";

  const int taller = windowRect_.height + 80;
  ::XResizeWindow(session_.Raw(), window_, static_cast<unsigned>(windowRect_.width),
                  static_cast<unsigned>(taller));
  ::XResizeWindow(session_.Raw(), *finder, 500, 300);
  ::XFlush(session_.Raw());
  EXPECT_TRUE(xsession::WaitFor(
      [&] {
        const auto rect = session_.ScreenRect(window_);
        return rect && rect->height == taller;
      },
      kReactLimit))
      << "the window was not resized" << Picture("resize");
  EXPECT_TRUE(xsession::WaitFor([&] { return SheetShowsInk(); }, kReactLimit, Millis(50)))
      << "the sheet is not drawn after the resize" << Picture("after-resize");
  ASSERT_TRUE(program_.Running()) << ProgramLogNote();
  EXPECT_TRUE(session_.Viewable(*finder));

  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  ExpectCleanExit("WM_DELETE_WINDOW with the list up");
}

}  // namespace
