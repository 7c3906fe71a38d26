// The clipboard between the real window and another program on the same X server: what a copy
// offers, taken as another program takes it, and pastes of what another program offers.
#include <png.h>

#include "window_fixture.h"

namespace x11test {
namespace {

constexpr int kGlyphs = 60;

// A Unifont hex font of 8 x 16 glyphs at code points 0x20 on, which opens without a question.
Font WriteHexFont(const fs::path& path) {
  Font font = MakeFont(1, kGlyphs, 0, 77);
  std::ofstream out(path);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int n = 0; n < kGlyphs; ++n) {
    out << "00" << kDigits[(0x20 + n) >> 4] << kDigits[(0x20 + n) & 15] << ':';
    for (int y = 0; y < kGlyphRows; ++y) {
      const uint8_t row = font.bytes[static_cast<size_t>(n) * 16 + y];
      out << kDigits[row >> 4] << kDigits[row & 15];
    }
    out << '\n';
  }
  return font;
}

// Ink of the glyph patterns pasted in.
bool Pattern(int which, int x, int y) {
  return which == 0 ? (x + y) % 3 == 0 : (x == 2 || y == 9);
}

class ClipboardWindowTest : public WindowTest {
 protected:
  void StartWithFont() {
    font_ = WriteHexFont(work_ / "font.hex");
    ASSERT_NO_FATAL_FAILURE(StartProgram({(work_ / "font.hex").string()}));
    // A click on the information bar, off the sheet, gives the window the keyboard.
    ClickClient(Rect{kInfoBar.x + 600, kInfoBar.y + 10, 20, 20});
    ASSERT_TRUE(session_.WaitFocus(window_, kReactLimit));
    SettledGrab(kScrollArea);
  }

  Rect Cell(int glyph) const {
    const Rect sheet = ExpectedSheet(font_);
    const Rect cell = CellRect(font_, glyph);
    return {sheet.x + cell.x, sheet.y + cell.y, cell.width, cell.height};
  }

  // Puts the pointer on `glyph`, which frames it.
  void Frame(int glyph) {
    const Rect cell = Cell(glyph);
    session_.MovePointer(ScreenX(cell.x + 4), ScreenY(cell.y + 8));
    SettledGrab(kCellPanel);
  }

  // Whether the inside of `glyph`'s cell on the sheet (the frame lies on its edge) shows `ink`:
  // black where it has ink, paper elsewhere (white, or orange under a changed glyph's mark).
  bool Shows(int glyph, const std::function<bool(int, int)>& ink) {
    const Shot cell = GrabClient(Cell(glyph));
    for (int y = 1; y < kGlyphRows - 1; ++y)
      for (int x = 1; x < 7; ++x)
        if ((cell.At(x, y) == xsession::kBlack) != ink(x, y)) return false;
    return true;
  }
  std::function<bool(int, int)> Own(int glyph) const {
    return [this, glyph](int x, int y) { return font_.Ink(glyph, x, y); };
  }

  Font font_;
};

// Ctrl+C offers the framed glyph to other programs as the program's own data, as a PNG and as
// a line of Unifont hex keyed by its code point.
TEST_F(ClipboardWindowTest, CopyIsOfferedInEveryForm) {
  ASSERT_NO_FATAL_FAILURE(StartWithFont());
  Frame(5);
  ASSERT_TRUE(session_.TapKey(XK_c, false, true));
  std::string targets;
  ASSERT_TRUE(xsession::WaitFor(
      [&] {
        targets = session_.ReadClipboard("TARGETS", Millis(1000)).value_or("");
        return targets.find("application/x-tesvirk-glyphs\n") != std::string::npos;
      },
      kReactLimit))
      << "offered: " << targets << Picture("copy");
  EXPECT_NE(targets.find("image/png\n"), std::string::npos) << targets;
  EXPECT_NE(targets.find("UTF8_STRING\n"), std::string::npos) << targets;

  std::string hex = "0025:";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int y = 0; y < kGlyphRows; ++y) {
    const uint8_t row = font_.bytes[5 * 16 + y];
    hex += {kDigits[row >> 4], kDigits[row & 15]};
  }
  EXPECT_EQ(session_.ReadClipboard("UTF8_STRING", kReactLimit).value_or(""), hex + "\n");

  const std::string own =
      session_.ReadClipboard("application/x-tesvirk-glyphs", kReactLimit).value_or("");
  ASSERT_GE(own.size(), 36u);
  EXPECT_EQ(own.substr(0, 4), "TVKG");
  EXPECT_EQ(own.substr(20, 16), std::string(font_.bytes.begin() + 80, font_.bytes.begin() + 96));

  const std::string png = session_.ReadClipboard("image/png", kReactLimit).value_or("");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << "no PNG offered";
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  ASSERT_EQ(image.width, 8u);
  ASSERT_EQ(image.height, 16u);
  for (int y = 0; y < kGlyphRows; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(pixels[y * 8 + x], font_.Ink(5, x, y) ? 0 : 255) << x << "," << y;
}

// Text and a picture another program offers are pasted with Ctrl+V onto the framed glyph, the
// picture made 1 bit at its middle grey; Ctrl+Z takes each back.
TEST_F(ClipboardWindowTest, PasteTakesTextAndPicturesOfAnotherProgram) {
  ASSERT_NO_FATAL_FAILURE(StartWithFont());
  std::string art;
  for (int y = 0; y < kGlyphRows; ++y) {
    for (int x = 0; x < 8; ++x)
      art += Pattern(0, x, y) ? '#' : '.';
    art += '\n';
  }
  const auto first = [](int x, int y) { return Pattern(0, x, y); };
  const auto second = [](int x, int y) { return Pattern(1, x, y); };
  const auto paste = [this] { ASSERT_TRUE(session_.TapKey(XK_v, false, true)); };
  Frame(10);
  EXPECT_TRUE(session_.ServeClipboard(
      {{"UTF8_STRING", art}}, paste, [&] { return Shows(10, first); }, kReactLimit))
      << Picture("paste-text") << ProgramLogNote();

  xsession::Shot picture{8, 16, {}};
  for (int y = 0; y < kGlyphRows; ++y)
    for (int x = 0; x < 8; ++x)
      picture.pixels.push_back(Pattern(1, x, y) ? xsession::Rgb{70, 70, 70}
                                                : xsession::Rgb{180, 180, 180});
  const fs::path file = work_ / "picture.png";
  ASSERT_TRUE(xsession::WritePng(picture, file.string()));
  std::ifstream in(file, std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Frame(11);
  EXPECT_TRUE(session_.ServeClipboard(
      {{"image/png", png}}, paste, [&] { return Shows(11, second); }, kReactLimit))
      << Picture("paste-picture") << ProgramLogNote();

  ASSERT_TRUE(session_.TapKey(XK_z, false, true));
  EXPECT_TRUE(xsession::WaitFor([&] { return Shows(11, Own(11)); }, kReactLimit))
      << Picture("undo-picture");
  ASSERT_TRUE(session_.TapKey(XK_z, false, true));
  EXPECT_TRUE(xsession::WaitFor([&] { return Shows(10, Own(10)); }, kReactLimit))
      << Picture("undo-text");
  EXPECT_TRUE(Shows(11, Own(11)));
}

}  // namespace
}  // namespace x11test
