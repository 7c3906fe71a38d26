// On a screen scaled by 2 every font pixel must stay a crisp 2 x 2 square, in the sheet and
// in the preview.
#include <QImage>
#include <QPixmap>
#include <memory>

#include "Form_main.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "ui_test_util.h"

namespace {

// Compares a grab at twice the size with the image's own pixels, square by square.
int BlurredSquares(TImageWidget* image) {
  const QImage shot = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const TBitmap* bitmap = image->Picture().Peek();
  if (bitmap == nullptr || shot.width() != 2 * image->width()) return -1;
  int wrong = 0;
  for (int y = 0; y < bitmap->Height(); ++y) {
    for (int x = 0; x < bitmap->Width(); ++x) {
      const QRgb expected =
          bitmap->ScanLine(y)[x] == TBitmap::Black ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          wrong += shot.pixel(2 * x + dx, 2 * y + dy) != expected;
    }
  }
  return wrong;
}

}  // namespace

class ScaledTest : public QObject {
  Q_OBJECT

 private slots:
  void fontPixelsStaySquare() {
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    TempDir dir;
    NoticeLog notices;
    WriteBytes(dir / "font.fnt", RandomBytes(32 * 150, 61));
    TMainWin window;
    MainWin = &window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Accept(window.Dial_Open, dir / "font.fnt", 2);
    window.Btn_LoadClick(nullptr);
    window.Image_FontMouseMove(nullptr, {}, 50, 20);
    window.Shape_BoxMouseDown(nullptr, Qt::LeftButton, {}, 0, 0);

    QCOMPARE(BlurredSquares(window.Image_Font), 0);
    QCOMPARE(BlurredSquares(window.Image_Char), 0);
    MainWin = nullptr;
  }
};

TESVIRK_WIDGET_TEST_MAIN(ScaledTest)
#include "scaled_test.moc"
