// The glyph editor in the real window: opened with Ctrl+D, drawn on with the mouse, the sheet
// following the stroke, and Ctrl+Z taking the stroke back whole.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <thread>

#include "window_fixture.h"

namespace {

using namespace x11test;

struct BlackArea {
  int left = 1 << 30;
  int top = 1 << 30;
  int right = -1;
  int bottom = -1;
  int count = 0;
};

// The pure black pixels of `shot` in columns [from, to): their number, and the bounds of those
// that start a black 4 x 4 square (a pixel of the canvas, not a stroke of a letter).
BlackArea Black(const Shot& shot, int from, int to) {
  BlackArea area;
  const auto black = [&](int x, int y) {
    return shot.Contains(x, y) && shot.At(x, y) == xsession::kBlack;
  };
  for (int y = 0; y < shot.height; ++y)
    for (int x = from; x < std::min(to, shot.width); ++x) {
      if (!black(x, y)) continue;
      ++area.count;
      bool solid = true;
      for (int k = 0; k < 16 && solid; ++k)
        solid = black(x + k % 4, y + k / 4);
      if (!solid) continue;
      area.left = std::min(area.left, x);
      area.top = std::min(area.top, y);
      area.right = std::max(area.right, x);
      area.bottom = std::max(area.bottom, y);
    }
  return area;
}

TEST_F(WindowTest, GlyphEditorDrawsWithTheMouseAndCtrlZUndoes) {
  const fs::path font = WriteSolidPsf(work_ / "solid.psf", 4);
  ASSERT_NO_FATAL_FAILURE(StartProgram({font.string()}));
  ClickClient(Rect{kInfoBar.x + 600, kInfoBar.y + 10, 20, 20});
  const Rect client{0, 0, kClientWidth, kClientHeight};
  const int half = kClientWidth / 2;
  ASSERT_TRUE(session_.TapKey(XK_d, false, true));

  // A solid 16 x 16 glyph at 20 screen pixels a font pixel, grid lines between: the canvas is
  // the black at the right, the sheet the black at the left.
  Shot shown;
  BlackArea canvas;
  xsession::WaitFor(
      [&] {
        shown = SettledGrab(client);
        canvas = Black(shown, half, kClientWidth);
        return canvas.count >= 16 * 16 * 18 * 18;
      },
      kReactLimit);
  ASSERT_GE(canvas.count, 16 * 16 * 18 * 18) << "no glyph editor at the right" << Picture("opened");
  const int zoom = (canvas.right - canvas.left + 5) / 16;
  ASSERT_EQ(zoom, 20) << Picture("zoom");
  const int originX = canvas.left - 1;
  const int originY = canvas.top - 1;
  const auto centre = [&](int px, int py) {
    return std::pair{originX + px * zoom + zoom / 2, originY + py * zoom + zoom / 2};
  };
  const int sheetBlack = Black(shown, 0, half).count;

  // A press on ink paints paper, down the column, as one stroke.
  auto [x, y] = centre(2, 2);
  session_.MovePointer(ScreenX(x), ScreenY(y));
  session_.PressButton(1);
  for (int row = 3; row <= 10; ++row) {
    std::this_thread::sleep_for(Millis(15));
    std::tie(x, y) = centre(2, row);
    session_.MovePointer(ScreenX(x), ScreenY(y));
  }
  session_.ReleaseButton(1);

  const auto drawn = [&](bool stroke) {
    const Shot now = GrabClient(client);
    for (int row = 2; row <= 10; ++row) {
      const auto [cx, cy] = centre(2, row);
      if ((now.At(cx, cy) == xsession::kWhite) != stroke) return false;
    }
    const auto [nx, ny] = centre(3, 5);
    return now.At(nx, ny) == xsession::kBlack &&
           Black(now, 0, half).count == sheetBlack - (stroke ? 9 : 0);
  };
  EXPECT_TRUE(xsession::WaitFor([&] { return drawn(true); }, kReactLimit))
      << "the stroke is not on the canvas and the sheet" << Picture("stroke");

  ASSERT_TRUE(session_.TapKey(XK_z, false, true));
  EXPECT_TRUE(xsession::WaitFor([&] { return drawn(false); }, kReactLimit))
      << "Ctrl+Z did not take the stroke back" << Picture("undone");

  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  ExpectCleanExit("WM_DELETE_WINDOW");
}

}  // namespace
