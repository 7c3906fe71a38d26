// Zoom, the keyboard on the sheet, go to glyph, numbers in hex and the shortcuts.
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>
#include <bit>
#include <memory>

#include "Form_main.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

const QString NotANumber = QStringLiteral("글꼴 번호를 알아볼 수 없습니다.");

QString OutOfRange(const char* last) {
  return QStringLiteral("글꼴 번호는 0부터 %1까지입니다.").arg(QLatin1String(last));
}

}  // namespace

class ViewTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanup() { Close(); }

  // Zoom goes in whole steps from 1x to 8x and stops at both ends, with or without a font.
  void zoomSteps_data() {
    QTest::addColumn<bool>("font");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("zoom");
    QTest::newRow("in once") << true << "+" << 2;
    QTest::newRow("in past the top") << true << "+++++++++++" << 8;
    QTest::newRow("out at the bottom") << true << "--" << 1;
    QTest::newRow("in and back") << true << "+++-" << 3;
    QTest::newRow("reset") << true << "+++0" << 1;
    QTest::newRow("empty window, in past the top") << false << "+++++++++" << 8;
    QTest::newRow("empty window, out") << false << "-" << 1;
  }

  void zoomSteps() {
    QFETCH(bool, font);
    QFETCH(QString, keys);
    QFETCH(int, zoom);
    if (font) Load(2, 300);
    for (const QChar key : keys) {
      const Qt::Key k = key == '+' ? Qt::Key_Plus : key == '-' ? Qt::Key_Minus : Qt::Key_0;
      QTest::keyClick(window_.get(), k, Qt::ControlModifier);
    }
    QCOMPARE(window_->Sb_Font->Zoom(), zoom);
    const int cell = font ? 16 * zoom : 16;
    if (font) QCOMPARE(window_->Sb_Font->SheetWidth(), 48 * cell);
    if (!font) QCOMPARE(window_->Sb_Font->SheetWidth(), 768);
    QVERIFY(notices_->seen.empty());
  }

  // The glyph under the pointer stays under it through every zoom step, up and down.
  void zoomKeepsTheCellUnderThePointer() {
    Load(2, 65536);
    TSheetArea* area = window_->Sb_Font;
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    const QPoint anchor(300, 200);
    const auto under = [&] {
      return area->GlyphAt(window_->Image_Font->mapFrom(area->viewport(), anchor));
    };
    const int64_t glyph = under();
    QVERIFY(glyph > 20000);
    for (int zoom : {2, 3, 5, 8, 7, 4, 1}) {
      area->SetZoom(zoom, anchor);
      QCOMPARE(area->Zoom(), zoom);
      QCOMPARE(under(), glyph);
    }
  }

  void ctrlWheelZoomsAboutThePointer() {
    Load(2, 65536);
    TSheetArea* area = window_->Sb_Font;
    const QPoint at(200, 100);
    const int64_t glyph = area->GlyphAt(at);
    // Sent where the sheet passes it on to: the box's view.
    QWidget* view = area->viewport();
    const QPoint inView = window_->Image_Font->mapTo(view, at);
    const QPoint global = view->mapToGlobal(inView);
    QWheelEvent up(QPointF(inView), QPointF(global), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &up);
    QCOMPARE(area->Zoom(), 2);
    QCOMPARE(area->GlyphAt(at), glyph);
    QWheelEvent down(QPointF(inView), QPointF(global), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &down);
    QCOMPARE(area->Zoom(), 1);
  }

  // Keys move the frame in glyph numbers; the view follows and the number shows.
  void keysMoveTheFrame_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<qint64>("to");
    const int count = 65536;
    QTest::newRow("right") << 50 << int(Qt::Key_Right) << qint64{51};
    QTest::newRow("left") << 50 << int(Qt::Key_Left) << qint64{49};
    QTest::newRow("left of the first") << 0 << int(Qt::Key_Left) << qint64{0};
    QTest::newRow("down") << 50 << int(Qt::Key_Down) << qint64{98};
    QTest::newRow("up") << 50 << int(Qt::Key_Up) << qint64{2};
    QTest::newRow("up in the first row") << 5 << int(Qt::Key_Up) << qint64{5};
    QTest::newRow("right of the last") << count - 1 << int(Qt::Key_Right) << qint64{count - 1};
    QTest::newRow("down below the last row")
        << count - 10 << int(Qt::Key_Down) << qint64{count - 10};
    QTest::newRow("home") << 40000 << int(Qt::Key_Home) << qint64{0};
    QTest::newRow("end") << 7 << int(Qt::Key_End) << qint64{count - 1};
    QTest::newRow("page up at the top") << 60 << int(Qt::Key_PageUp) << qint64{12};
    QTest::newRow("page down at the bottom")
        << count - 60 << int(Qt::Key_PageDown) << qint64{count - 12};
  }

  void keysMoveTheFrame() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(qint64, to);
    Load(2, 65536);
    TSheetArea* area = window_->Sb_Font;
    area->ScrollTo(start);
    area->Mark(start);
    QTest::keyClick(area, Qt::Key(key));
    QCOMPARE(area->Marked(), to);
    QCOMPARE(window_->Panel_CurrNumber->text(), QString::number(to));
    QVERIFY(window_->Shape_Box->isVisible());
    QVERIFY(window_->Image_Font->geometry().contains(window_->Shape_Box->geometry()));
  }

  void pageDownMovesAScreen() {
    Load(2, 65536);
    TSheetArea* area = window_->Sb_Font;
    area->Mark(3);
    const int64_t rows = area->RowsInView();
    QVERIFY(rows > 10);
    QTest::keyClick(area, Qt::Key_PageDown);
    QCOMPARE(area->Marked(), 3 + rows * 48);
    QTest::keyClick(area, Qt::Key_PageUp);
    QCOMPARE(area->Marked(), 3);
  }

  // The first key with nothing framed frames the first glyph in view.
  void firstKeyFramesAGlyphInView() {
    Load(1, 100);
    QVERIFY(!window_->Shape_Box->isVisible());
    QTest::keyClick(window_->Sb_Font, Qt::Key_Down);
    QCOMPARE(window_->Sb_Font->Marked(), 0);
    QVERIFY(window_->Shape_Box->isVisible());
  }

  void keysOnAnEmptyWindowDoNothing() {
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Escape})
      QTest::keyClick(window_->Sb_Font, key);
    QVERIFY(!window_->Shape_Box->isVisible());
    QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("0"));
    QVERIFY(window_->Image_Char->Picture().Peek() == nullptr);
  }

  void spaceAndReturnStampEscapeAndDeleteEmpty_data() {
    QTest::addColumn<int>("stamp");
    QTest::addColumn<int>("empty");
    QTest::newRow("space, escape") << int(Qt::Key_Space) << int(Qt::Key_Escape);
    QTest::newRow("return, delete") << int(Qt::Key_Return) << int(Qt::Key_Delete);
  }

  void spaceAndReturnStampEscapeAndDeleteEmpty() {
    QFETCH(int, stamp);
    QFETCH(int, empty);
    Load(2, 100);
    window_->Sb_Font->Mark(7);
    QTest::keyClick(window_->Sb_Font, Qt::Key(stamp));
    const TBitmap* preview = window_->Image_Char->Picture().Peek();
    QVERIFY(preview != nullptr);
    int ink = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ink += preview->ScanLine(y)[x] == TBitmap::Black;
    int expected = 0;
    for (int i = 0; i < 32; ++i)
      expected += std::popcount(font_[7 * 32 + i]);
    QCOMPARE(ink, expected);
    QTest::keyClick(window_->Sb_Font, Qt::Key(empty));
    QVERIFY(window_->Image_Char->Picture().Peek() == nullptr);
  }

  // Go to glyph: decimal, or hex after 0x; anything else is told and nothing moves.
  void goTo_data() {
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("marked");
    QTest::addColumn<QString>("told");
    const QString none;
    const QString garbage = NotANumber;
    const QString range = OutOfRange("65535");
    QTest::newRow("decimal") << false << "40000" << qint64{40000} << none;
    QTest::newRow("hex") << false << "0x9C40" << qint64{40000} << none;
    QTest::newRow("hex, capital X and spaces") << false << " 0Xff " << qint64{255} << none;
    QTest::newRow("hex while numbers are hex") << true << "0x10" << qint64{16} << none;
    QTest::newRow("decimal while numbers are hex") << true << "10" << qint64{10} << none;
    QTest::newRow("first") << false << "0" << qint64{0} << none;
    QTest::newRow("last") << false << "65535" << qint64{65535} << none;
    QTest::newRow("one past the last") << false << "65536" << qint64{5} << range;
    QTest::newRow("past the last, in hex") << true << "65536" << qint64{5} << OutOfRange("0xFFFF");
    QTest::newRow("huge") << false << "99999999999999999999999999" << qint64{5} << range;
    QTest::newRow("hex overflow") << false << "0xFFFFFFFFFFFFFFFFFFFF" << qint64{5} << range;
    QTest::newRow("negative") << false << "-1" << qint64{5} << garbage;
    QTest::newRow("empty") << false << "" << qint64{5} << garbage;
    QTest::newRow("just 0x") << false << "0x" << qint64{5} << garbage;
    QTest::newRow("letters") << false << "abc" << qint64{5} << garbage;
    QTest::newRow("hex digits without 0x") << false << "1F" << qint64{5} << garbage;
    QTest::newRow("number and garbage") << false << "12abc" << qint64{5} << garbage;
    QTest::newRow("full-width digits") << false << "１２" << qint64{5} << garbage;
  }

  void goTo() {
    QFETCH(bool, hex);
    QFETCH(QString, typed);
    QFETCH(qint64, marked);
    QFETCH(QString, told);
    Load(2, 65536);
    if (hex) window_->Menu_Hex->trigger();
    window_->Sb_Font->Mark(5);
    const int scrolled = window_->Sb_Font->verticalScrollBar()->value();
    window_->GoToResponder = [typed] { return std::optional<QString>(typed); };
    QTest::keyClick(window_.get(), Qt::Key_G, Qt::ControlModifier);

    QCOMPARE(notices_->seen, Told(told.toStdString()));
    QCOMPARE(window_->Sb_Font->Marked(), marked);
    if (!told.isEmpty()) QCOMPARE(window_->Sb_Font->verticalScrollBar()->value(), scrolled);
    QVERIFY(window_->Shape_Box->isVisible());
    QVERIFY(window_->Image_Font->geometry().contains(window_->Shape_Box->geometry()));
  }

  void goToCancelledOrWithoutAFontDoesNothing() {
    bool asked = false;
    window_->GoToResponder = [&] {
      asked = true;
      return std::optional<QString>();
    };
    window_->Menu_GoTo->trigger();
    QVERIFY(!asked);
    Load(2, 100);
    window_->Sb_Font->Mark(5);
    window_->Menu_GoTo->trigger();
    QVERIFY(asked);
    QCOMPARE(window_->Sb_Font->Marked(), 5);
    QVERIFY(notices_->seen.empty());
  }

  void hexToggle() {
    Load(2, 300);
    window_->Sb_Font->Mark(255);
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("300"));
    QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("255"));
    window_->Menu_Hex->trigger();
    QVERIFY(window_->Menu_Hex->isChecked());
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("0x12C"));
    QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("0xFF"));
    window_->Sb_Font->Mark(10);
    QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("0xA"));
    window_->Menu_Hex->trigger();
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("300"));
    QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("10"));
  }

  // The number panels keep their width while numbers fit and widen, pushing the second pair
  // and the words about a tail right, for longer ones.
  void numberPanelsWiden() {
    const QRect designed = window_->Panel_CurrNumber->geometry();
    QVERIFY(MakeSparse(Path("big.fnt"), (off_t{1} << 27) + 15));
    Accept(window_->Dial_Open, Path("big.fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(FontStore.GetCount(), 1 << 23);
    window_->Sb_Font->Mark((1 << 23) - 1);
    for (bool hex : {false, true}) {
      if (hex) window_->Menu_Hex->trigger();
      for (QLabel* panel : {window_->Panel_FontNumber, window_->Panel_CurrNumber}) {
        QVERIFY(panel->width() >= 61);
        QVERIFY(panel->width() >= QFontMetrics(panel->font()).horizontalAdvance(panel->text()) + 4);
      }
      QVERIFY(window_->Label2->x() > window_->Panel_FontNumber->geometry().right() + 8);
      QCOMPARE(window_->Panel_CurrNumber->x() - window_->Label2->x(), 236 - 172);
      QVERIFY(window_->Label_Tail->x() > window_->Panel_CurrNumber->geometry().right() + 8);
      QVERIFY(!window_->Label_Tail->text().isEmpty());
    }
    window_->Menu_Hex->trigger();
    Accept(window_->Dial_Open, Path("small.fnt"), 2);
    WriteBytes(Path("small.fnt"), Bytes(32 * 10));
    window_->Btn_LoadClick(nullptr);
    window_->Sb_Font->Mark(3);
    QCOMPARE(window_->Panel_CurrNumber->geometry(), designed);
    QCOMPARE(window_->Label_Tail->x(), 312);
  }

  void everyFunctionHasAKey() {
    for (QAction* item : window_->N2->actions()) {
      if (item->isSeparator()) continue;
      QVERIFY2(!item->shortcut().isEmpty(), qPrintable(item->text()));
    }
  }

  void fileShortcuts() {
    int asked = 0;
    window_->Dial_Open->Responder = [&](TFileDialog&) { return ++asked, false; };
    window_->Dial_Save->Responder = [&](TFileDialog&) { return ++asked, false; };
    QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    Load(2, 10);
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked, 2);
    QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window_->isVisible());
  }

 private:
  void Load(int kind, int glyphs) {
    font_ = RandomBytes(static_cast<size_t>(glyphs) * 16 * kind, 71);
    WriteBytes(Path("font.fnt"), font_);
    Accept(window_->Dial_Open, Path("font.fnt"), kind);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(FontStore.GetCount(), glyphs);
  }

  Bytes font_;
};

TESVIRK_WIDGET_TEST_MAIN(ViewTest)
#include "view_test.moc"
