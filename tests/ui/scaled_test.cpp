// On a screen scaled by 2 every font pixel must stay a crisp 2 x 2 square, in the sheet and
// in the preview.
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <functional>
#include <memory>

#include "Form_main.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

// Compares a grab of `widget` with the ink `inkAt` gives for each font pixel, square by square:
// a font pixel is `size` device pixels wide and high.
int BlurredSquares(QWidget* widget, int size, const std::function<bool(int, int)>& inkAt) {
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (shot.width() != 2 * widget->width()) return -1;
  int wrong = 0;
  for (int y = 0; y < shot.height() / size; ++y) {
    for (int x = 0; x < shot.width() / size; ++x) {
      const QRgb expected = inkAt(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      for (int dy = 0; dy < size; ++dy)
        for (int dx = 0; dx < size; ++dx)
          wrong += shot.pixel(size * x + dx, size * y + dy) != expected;
    }
  }
  return wrong;
}

bool Ink(const Bytes& font, int glyph, int x, int y) {
  return (font[static_cast<size_t>(glyph) * 32 + y * 2 + x / 8] & (0x80 >> (x % 8))) != 0;
}

}  // namespace

class ScaledTest : public QObject {
  Q_OBJECT

 private slots:
  void fontPixelsStaySquare() {
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    TempDir dir;
    NoticeLog notices;
    const Bytes font = RandomBytes(32 * 150, 61);
    WriteBytes(dir / "font.fnt", font);
    TMainWin window;
    MainWin = &window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Accept(window.Dial_Open, dir / "font.fnt", 2);
    window.Btn_LoadClick(nullptr);
    window.Image_FontMouseMove(nullptr, {}, 50, 20);
    window.Shape_BoxMouseDown(nullptr, Qt::LeftButton, {}, 0, 0);

    const TBitmap* preview = window.Image_Char->Picture().Peek();
    QVERIFY(preview != nullptr);
    QCOMPARE(
        BlurredSquares(window.Image_Char, 2,
                       [&](int x, int y) { return preview->ScanLine(y)[x] == TBitmap::Black; }),
        0);
    // The press chose the glyph too; its tint is not what this looks at.
    window.Sb_Font->Choose({});
    for (int zoom : {1, 3}) {
      window.Sb_Font->SetZoom(zoom);
      window.Sb_Font->horizontalScrollBar()->setValue(0);
      window.Sb_Font->verticalScrollBar()->setValue(0);
      const auto sheetInk = [&](int x, int y) {
        const int glyph = y / 16 * 48 + x / 16;
        return glyph < 150 && Ink(font, glyph, x % 16, y % 16);
      };
      QCOMPARE(BlurredSquares(window.Image_Font, 2 * zoom, sheetInk), 0);
    }
    MainWin = nullptr;
  }

  // The screen is too small for the design's size at this scale: the window shrinks so that
  // its frame, not only its inside, is within the screen's available area.
  void wholeFrameFitsTheScreen() {
    NoticeLog notices;
    TMainWin window;
    MainWin = &window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    QVERIFY(window.frameGeometry() != window.geometry());
    QTRY_VERIFY2(area.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1x%2 at %3,%4 in %5x%6")
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(area.width())
                                .arg(area.height())));
    QVERIFY(window.width() < 792);
    MainWin = nullptr;
  }
};

TESVIRK_WIDGET_TEST_MAIN(ScaledTest)
#include "scaled_test.moc"
