// The red frame that follows the pointer, the cell numbers, and stamping into the preview.
#include <QLabel>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWindow>
#include <memory>

#include "Form_main.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

// Records the rectangles an image is asked to paint.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget* watched) { watched->installEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

// The preview's pixels as text rows, '#' for ink.
QStringList PreviewRows(const TImage& image) {
  QStringList rows;
  const TBitmap* bitmap = image.Picture().Peek();
  if (bitmap == nullptr) return rows;
  for (int y = 0; y < bitmap->Height(); ++y) {
    QString row;
    for (int x = 0; x < bitmap->Width(); ++x)
      row += bitmap->ScanLine(y)[x] == TBitmap::Black ? '#' : '.';
    rows << row;
  }
  return rows;
}

// The same, worked out from the glyph bytes of the file.
QStringList GlyphRows(const Bytes& file, int kind, std::initializer_list<int> glyphs) {
  QStringList rows;
  for (int y = 0; y < 16; ++y) {
    QString row;
    for (int x = 0; x < 8 * kind; ++x) {
      bool ink = false;
      for (int g : glyphs)
        ink |=
            (file[static_cast<size_t>(g) * 16 * kind + y * kind + x / 8] & (0x80 >> (x % 8))) != 0;
      row += ink ? '#' : '.';
    }
    rows << row;
  }
  return rows;
}

}  // namespace

class PointerTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    font_ = RandomBytes(32 * 100, 31);
    WriteBytes(*dir_ / "font.fnt", font_);
  }

  void cleanup() { Close(); }

  // The frame marks the glyph under the pointer at every zoom; off the glyphs it hides and
  // the number is blank.
  void frameSnapsOntoCells_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("frame");
    QTest::addColumn<QString>("number");
    QTest::newRow("2-byte") << 2 << 1 << QPoint(35, 20) << QPoint(33, 17) << "50";
    QTest::newRow("1-byte") << 1 << 1 << QPoint(35, 20) << QPoint(33, 17) << "52";
    QTest::newRow("first cell") << 1 << 1 << QPoint(0, 0) << QPoint(1, 1) << "0";
    QTest::newRow("2-byte at 2x") << 2 << 2 << QPoint(35, 20) << QPoint(33, 1) << "1";
    QTest::newRow("1-byte at 8x") << 1 << 8 << QPoint(130, 200) << QPoint(129, 129) << "50";
    QTest::newRow("last glyph") << 2 << 1 << QPoint(3 * 16 + 15, 2 * 16 + 15) << QPoint(49, 33)
                                << "99";
    QTest::newRow("empty cell after the last glyph")
        << 2 << 1 << QPoint(4 * 16 + 3, 2 * 16 + 5) << QPoint() << "";
    QTest::newRow("left of the sheet") << 1 << 1 << QPoint(-5, 0) << QPoint() << "";
    QTest::newRow("above the sheet") << 1 << 1 << QPoint(8, -17) << QPoint() << "";
    QTest::newRow("right of the sheet") << 1 << 1 << QPoint(48 * 8 + 3, 0) << QPoint() << "";
  }

  void frameSnapsOntoCells() {
    QFETCH(int, kind);
    QFETCH(int, zoom);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, frame);
    QFETCH(QString, number);
    Load(kind);
    window_->Sb_Font->SetZoom(zoom);
    window_->Sb_Font->horizontalScrollBar()->setValue(0);
    window_->Sb_Font->verticalScrollBar()->setValue(0);
    window_->Image_FontMouseMove(window_->Image_Font, {}, pointer.x(), pointer.y());
    QCOMPARE(window_->Shape_Box->isVisible(), !number.isEmpty());
    QCOMPARE(window_->Panel_CurrNumber->text(), number);
    if (number.isEmpty()) return;
    QCOMPARE(window_->Shape_Box->pos(), frame);
    QCOMPARE(window_->Shape_Box->size(), QSize(8 * kind * zoom, 16 * zoom));
  }

  // Before any font the pointer changes nothing; a failed load keeps the font, and the frame
  // goes on following the pointer over it.
  void failedLoadsKeepTheFrameFollowing() {
    window_->Image_FontMouseMove(nullptr, {}, 35, 20);
    QVERIFY(!window_->Shape_Box->isVisible());
    QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("0"));

    WriteBytes(*dir_ / "short.fnt", Bytes(10, 0xFF));
    Load(2);
    window_->Image_FontMouseMove(nullptr, {}, 35, 20);
    for (const char* file : {"missing.fnt", "short.fnt"}) {
      Accept(window_->Dial_Open, *dir_ / file, 2);
      window_->Btn_LoadClick(nullptr);
      window_->Image_FontMouseMove(nullptr, {}, 200, 20);
      QCOMPARE(window_->Shape_Box->pos(), QPoint(193, 17));
      QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("60"));
      window_->Shape_BoxMouseDown(window_->Shape_Box, Qt::LeftButton, {}, 0, 0);
      QCOMPARE(PreviewRows(*window_->Image_Char), GlyphRows(font_, 2, {60}));
    }
  }

  void leftPressStampsAndStampsOverlay() {
    Load(2);
    Press(35, 20, Qt::LeftButton);
    QCOMPARE(PreviewRows(*window_->Image_Char), GlyphRows(font_, 2, {50}));
    Press(35, 20, Qt::LeftButton);
    QCOMPARE(PreviewRows(*window_->Image_Char), GlyphRows(font_, 2, {50}));
    Press(0, 0, Qt::LeftButton);
    QCOMPARE(PreviewRows(*window_->Image_Char), GlyphRows(font_, 2, {50, 0}));
  }

  void otherButtonsAndAClickOnThePreviewEmptyIt_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("right press on the frame") << "right";
    QTest::newRow("middle press on the frame") << "middle";
    QTest::newRow("click on the preview") << "click";
  }

  void otherButtonsAndAClickOnThePreviewEmptyIt() {
    QFETCH(QString, how);
    Load(1);
    Press(10, 10, Qt::LeftButton);
    QVERIFY(window_->Image_Char->Picture().Peek() != nullptr);
    if (how == "right") Press(10, 10, Qt::RightButton);
    if (how == "middle") Press(10, 10, Qt::MiddleButton);
    if (how == "click") QTest::mouseClick(window_->Image_Char, Qt::LeftButton);
    QVERIFY(window_->Image_Char->Picture().Peek() == nullptr);
  }

  // The preview keeps its picture across loads; the next stamp fits it to the new width.
  void previewFollowsTheKind() {
    Load(2);
    Press(35, 20, Qt::LeftButton);
    const QStringList wide = PreviewRows(*window_->Image_Char);
    Load(1);
    QCOMPARE(PreviewRows(*window_->Image_Char), wide);
    window_->Image_FontMouseMove(nullptr, {}, 8, 0);
    window_->Shape_BoxMouseDown(nullptr, Qt::LeftButton, {}, 0, 0);
    const QStringList glyph1 = GlyphRows(font_, 1, {1});
    for (int y = 0; y < 16; ++y) {
      QString expected;
      for (int x = 0; x < 8; ++x)
        expected += (wide[y][x] == '#' || glyph1[y][x] == '#') ? '#' : '.';
      QCOMPARE(PreviewRows(*window_->Image_Char)[y], expected);
    }
  }

  // A press with no font held, or with the pointer last over no glyph, stamps nothing and
  // reads nothing.
  void pressesWithoutAGlyphStampNothing_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QPoint>("pointer");
    QTest::newRow("no font yet") << "empty" << QPoint(35, 20);
    QTest::newRow("empty cell past the last glyph") << "loaded" << QPoint(47 * 16, 2 * 16);
    QTest::newRow("negative cell number") << "loaded" << QPoint(-17, 0);
    QTest::newRow("far beyond the right edge") << "loaded" << QPoint(48 * 16 * 40, 2 * 16);
  }

  void pressesWithoutAGlyphStampNothing() {
    QFETCH(QString, state);
    QFETCH(QPoint, pointer);
    if (state == "loaded") Load(2);
    window_->Image_FontMouseMove(nullptr, {}, 35, 20);
    window_->Image_FontMouseMove(nullptr, {}, pointer.x(), pointer.y());
    window_->Shape_BoxMouseDown(window_->Shape_Box, Qt::LeftButton, {}, 3, 3);
    QVERIFY(window_->Image_Char->Picture().Peek() == nullptr);
  }

  // Real pointer events: the frame takes moves and presses over its whole rectangle, so
  // moving inside it changes nothing and a press on it stamps.
  void pointerRoutingThroughTheFrame() {
    Load(2);
    QWindow* screen = window_->windowHandle();
    const auto at = [&](int x, int y) {
      return window_->Image_Font->mapTo(window_.get(), QPoint(x, y));
    };
    QTest::mouseMove(screen, at(35, 20));
    QTRY_COMPARE(window_->Shape_Box->pos(), QPoint(33, 17));
    QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("50"));

    // Inside the frame, its open middle included, moves go to the frame and change nothing.
    QTest::mouseMove(screen, at(40, 25));
    QTest::mouseMove(screen, at(33, 17));
    QTest::qWait(20);
    QCOMPARE(window_->Shape_Box->pos(), QPoint(33, 17));

    QTest::mouseClick(screen, Qt::LeftButton, {}, at(40, 25));
    QCOMPARE(PreviewRows(*window_->Image_Char), GlyphRows(font_, 2, {50}));

    // Dragging with the button held after a press on the frame stamps nothing more.
    QTest::mousePress(screen, Qt::LeftButton, {}, at(40, 25));
    QTest::mouseMove(screen, at(100, 40));
    QTest::mouseRelease(screen, Qt::LeftButton, {}, at(100, 40));
    QCOMPARE(window_->Shape_Box->pos(), QPoint(33, 17));
    QCOMPARE(PreviewRows(*window_->Image_Char), GlyphRows(font_, 2, {50}));

    QTest::mouseMove(screen, at(60, 40));
    QTRY_COMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("99"));
    QTest::mouseClick(screen, Qt::LeftButton, {},
                      window_->Image_Char->mapTo(window_.get(), QPoint(3, 3)));
    QVERIFY(window_->Image_Char->Picture().Peek() == nullptr);
  }

  // Moving across a huge sheet repaints the frame's old and new cells, never the sheet.
  void movesRepaintOnlyTheCellsTheFrameLeavesAndEnters() {
    WriteBytes(*dir_ / "huge.fnt", RandomBytes(32 * 65536, 32));
    Accept(window_->Dial_Open, *dir_ / "huge.fnt", 2);
    window_->Btn_LoadClick(nullptr);
    window_->Image_FontMouseMove(nullptr, {}, 40, 40);
    QTest::qWait(50);

    PaintLog log(window_->Image_Font);
    window_->Image_FontMouseMove(nullptr, {}, 300, 100);
    QTRY_VERIFY(!log.painted.isEmpty());
    QTest::qWait(20);
    const QRegion cells = QRegion(32, 32, 16, 16) + QRegion(288, 96, 16, 16);
    QCOMPARE(log.painted - cells, QRegion());
  }

 private:
  void Load(int kind) {
    Accept(window_->Dial_Open, *dir_ / "font.fnt", kind);
    window_->Btn_LoadClick(nullptr);
    QVERIFY(FontStore.IsLoaded());
  }

  void Press(int x, int y, Qt::MouseButton button) {
    window_->Image_FontMouseMove(nullptr, {}, x, y);
    window_->Shape_BoxMouseDown(window_->Shape_Box, button, {}, 0, 0);
  }

  Bytes font_;
};

TESVIRK_WIDGET_TEST_MAIN(PointerTest)
#include "pointer_test.moc"
