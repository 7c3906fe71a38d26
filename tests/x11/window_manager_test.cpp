// The window under a real window manager (openbox), whose frame and title bar take room the
// window must leave for them.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include "window_fixture.h"

namespace {

using namespace x11test;

class WindowManagerTest : public DialogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DialogTest::SetUp());
    const std::string openbox = xsession::FindOnPath("openbox");
    ASSERT_FALSE(openbox.empty()) << "openbox is missing: scripts/deps test installs it";
    std::string error;
    manager_ = xsession::Child::Start(
        {openbox, "--sm-disable"},
        xsession::EnvironmentWith({"DISPLAY=" + server_.Name(), "HOME=" + work_.string(),
                                   "XDG_CONFIG_HOME=" + (work_ / "config").string(),
                                   "XDG_CACHE_HOME=" + (work_ / "cache").string()}),
        (work_ / "openbox.log").string(), &error);
    ASSERT_TRUE(manager_.Started()) << error;
    ASSERT_TRUE(xsession::WaitFor([&] { return ManagerReady(); }, kShowLimit))
        << "openbox did not take the screen" << ManagerLog();
  }

  void TearDown() override {
    program_.Kill();
    manager_.Kill();
    DialogTest::TearDown();
  }

  // A window manager says it runs with _NET_SUPPORTING_WM_CHECK on the root window.
  bool ManagerReady() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(session_.Raw(), "_NET_SUPPORTING_WM_CHECK", False);
    const bool set =
        XGetWindowProperty(session_.Raw(), session_.Root(), check, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        count == 1;
    if (data != nullptr) XFree(data);
    return set;
  }

  std::string ManagerLog() const {
    std::ifstream log(work_ / "openbox.log");
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    return text.empty() ? std::string() : "\nopenbox's output:\n" + text;
  }

  // The window below the root that holds `window`: the manager's frame, title bar included.
  std::optional<Rect> FrameOf(::Window window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    while (XQueryTree(session_.Raw(), window, &root, &parent, &children, &count) != 0) {
      if (children != nullptr) XFree(children);
      children = nullptr;
      if (parent == root) {
        XWindowAttributes a;
        if (XGetWindowAttributes(session_.Raw(), window, &a) == 0) return std::nullopt;
        return Rect{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
      }
      window = parent;
    }
    return std::nullopt;
  }

  static bool Inside(const Rect& r, int width, int height) {
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height;
  }

  xsession::Child manager_;
};

// At a scale of 2 on a 1280 x 1024 screen the design's size does not fit: the window shrinks so
// that its whole frame, title bar and borders included, is on the screen, and with it the
// horizontal scroll bar at the bottom of the client area.
TEST_F(WindowManagerTest, ScaledWindowFitsWithItsFrame) {
  const fs::path font = WriteSolidPsf(work_ / "solid.psf", 48 * 40);
  ASSERT_NO_FATAL_FAILURE(StartProgram({font.string()}, {"QT_SCALE_FACTOR=2"}));

  std::optional<Rect> frame, client;
  // Settled: framed (the frame larger than the client by a title bar), and inside the screen.
  const bool fits = xsession::WaitFor(
      [&] {
        frame = FrameOf(window_);
        client = session_.ScreenRect(window_);
        return frame && client && frame->height > client->height && client->y > frame->y &&
               Inside(*frame, 1280, 1024);
      },
      kReactLimit, Millis(50));
  ASSERT_TRUE(frame && client) << "the window has no frame";
  EXPECT_TRUE(fits) << "frame " << Describe(*frame) << ", client " << Describe(*client)
                    << ": the frame must be framed and on the 1280 x 1024 screen"
                    << Picture("frame");
  EXPECT_TRUE(Inside(*client, 1280, 1024)) << Describe(*client);
  // It stays so once the manager is done with it.
  std::this_thread::sleep_for(Millis(300));
  frame = FrameOf(window_);
  ASSERT_TRUE(frame.has_value());
  EXPECT_TRUE(Inside(*frame, 1280, 1024)) << Describe(*frame) << Picture("frame-later");

  // The sheet (768 pixels wide, 1536 at this scale) is wider than the view: the horizontal
  // scroll bar runs along the bottom of the client area, on the screen. Its rows are neither
  // the sheet's black nor white across the width; at this scale it is over 20 high.
  client = session_.ScreenRect(window_);
  ASSERT_TRUE(client.has_value());
  const int strip = 40;
  const Shot bottom =
      session_.Grab({client->x, client->y + client->height - strip, client->width, strip});
  int barRows = 0;
  for (int y = 0; y < bottom.height; ++y) {
    int grey = 0;
    for (int x = 0; x < bottom.width; ++x) {
      const Rgb c = bottom.At(x, y);
      if (c != xsession::kBlack && c != xsession::kWhite) ++grey;
    }
    if (grey * 10 >= bottom.width * 9) ++barRows;
  }
  EXPECT_GE(barRows, 20) << "no whole horizontal scroll bar along the bottom of the client area "
                         << Describe(*client) << " (" << barRows << " rows of it)"
                         << Picture("scroll-bar");

  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  ExpectCleanExit("WM_DELETE_WINDOW");
}

// Under X11's key bindings a line edit takes Ctrl+E (to the end of the line) and Ctrl+O for
// itself: from the 한글 조합 text box, every menu key that opens a dialog opens it all the same.
// The window manager gives the window the keyboard back after each dialog, as on a desktop.
TEST_F(WindowManagerTest, MenuKeysWorkFromTheHangulTextBox) {
  const fs::path font = WriteSolidPsf(work_ / "solid.psf", 48 * 3);
  ASSERT_NO_FATAL_FAILURE(StartProgram({font.string()}));
  ASSERT_TRUE(session_.WaitFocus(window_, kShowLimit)) << Picture("no-focus");
  ASSERT_TRUE(session_.TapKey(XK_j, false, true));  // 한글 조합 opens, its text box focused
  ASSERT_TRUE(session_.TypeText("abc"));
  const struct {
    unsigned long keysym;
    const char* title;
  } keys[] = {
      {XK_e, "내보내기"},         {XK_o, kOpenTitle},         {XK_s, kSaveTitle},
      {XK_g, "글꼴 번호로 가기"}, {XK_f, "글꼴을 찾을 파일"}, {XK_e, "내보내기"},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(key.title);
    ASSERT_TRUE(session_.TapKey(key.keysym, false, true));
    const auto dialog = session_.FindWindow(key.title, kShowLimit);
    ASSERT_TRUE(dialog.has_value()) << "no \"" << key.title << "\" from the text box"
                                    << Picture("no-dialog") << ProgramLogNote();
    ASSERT_TRUE(session_.WaitFocus(*dialog, kReactLimit));
    ASSERT_TRUE(session_.TapKey(XK_Escape));
    ASSERT_TRUE(session_.WaitGone(*dialog, kReactLimit));
    ASSERT_TRUE(session_.WaitFocus(window_, kReactLimit)) << Picture("focus-after");
  }
  ASSERT_TRUE(session_.SendDeleteWindow(window_));
  ExpectCleanExit("WM_DELETE_WINDOW");
}

}  // namespace
