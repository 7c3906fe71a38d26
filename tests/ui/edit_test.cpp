// Glyphs on the sheet: choosing them with the mouse and the keys, the 편집 commands on them, one
// step of the history each, and the marks of glyphs changed since the font was saved.
#include <QImage>
#include <QUndoStack>
#include <QWindow>

#include "Form_main.h"
#include "Glyph_set.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

// "5-9,20": the ranges of a choice as text, to compare in one line.
QString SetText(const tesvirk::GlyphSet& set) {
  QStringList parts;
  for (const tesvirk::GlyphRange& range : set)
    parts << (range.count == 1
                  ? QString::number(range.first)
                  : QStringLiteral("%1-%2").arg(range.first).arg(range.first + range.count - 1));
  return parts.join(',');
}

bool HasInk(const TImage& image) {
  const TBitmap* bitmap = image.Picture().Peek();
  if (bitmap == nullptr) return false;
  for (int y = 0; y < bitmap->Height(); ++y)
    for (int x = 0; x < bitmap->Width(); ++x)
      if (bitmap->ScanLine(y)[x] == TBitmap::Black) return true;
  return false;
}

}  // namespace

class EditTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    font_ = RandomBytes(16 * 200, 41);
    WriteBytes(Path("font.Fnt"), font_);
  }

  void cleanup() { Close(); }

  // Steps, each one letter and a glyph number where it needs one: c plain click, s Shift+click,
  // t Ctrl+click, then Shift with an arrow key (< > ^ v), Shift+End (e), Ctrl+A (a).
  void choosingWithMouseAndKeys_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("framed");
    QTest::newRow("a click chooses one") << "c5"
                                         << "5"
                                         << "5";
    QTest::newRow("a second click replaces it") << "c5 c70"
                                                << "70"
                                                << "70";
    QTest::newRow("shift-click takes the range") << "c5 s9"
                                                 << "5-9"
                                                 << "9";
    QTest::newRow("backwards and over rows") << "c60 s3"
                                             << "3-60"
                                             << "3";
    QTest::newRow("ctrl-click adds and takes out") << "c5 t7 t20 t7"
                                                   << "5,20"
                                                   << "7";
    QTest::newRow("shift-click from the last ctrl-click") << "c5 t20 s22"
                                                          << "20-22"
                                                          << "22";
    QTest::newRow("shift with arrows") << "c10 > > v"
                                       << "10-60"
                                       << "60";
    QTest::newRow("shift arrows back over the anchor") << "c10 < < <"
                                                       << "7-10"
                                                       << "7";
    QTest::newRow("shift end") << "c190 e"
                               << "190-199"
                               << "199";
    QTest::newRow("ctrl+a all") << "c3 a"
                                << "0-199"
                                << "3";
  }

  void choosingWithMouseAndKeys() {
    QFETCH(QString, steps);
    QFETCH(QString, chosen);
    QFETCH(QString, framed);
    Load();
    for (const QString& step : steps.split(' ')) {
      const QChar what = step.at(0);
      if (QStringLiteral("cst").contains(what)) {
        const Qt::KeyboardModifiers modifiers = what == 's'   ? Qt::ShiftModifier
                                                : what == 't' ? Qt::ControlModifier
                                                              : Qt::NoModifier;
        ClickOn(step.mid(1).toInt(), modifiers);
      } else if (what == 'a') {
        QTest::keyClick(window_->Sb_Font, Qt::Key_A, Qt::ControlModifier);
      } else {
        const Qt::Key key = what == '<'   ? Qt::Key_Left
                            : what == '>' ? Qt::Key_Right
                            : what == '^' ? Qt::Key_Up
                            : what == 'v' ? Qt::Key_Down
                                          : Qt::Key_End;
        QTest::keyClick(window_->Sb_Font, key, Qt::ShiftModifier);
      }
    }
    QCOMPARE(SetText(window_->ChosenGlyphs()), chosen);
    QCOMPARE(window_->Sb_Font->Marked(), framed.toLongLong());
  }

  // A plain left press stamps as the design has it; choosing with Shift or Ctrl does not.
  void onlyAPlainPressStamps() {
    Load();
    ClickOn(4, Qt::ShiftModifier);
    ClickOn(5, Qt::ControlModifier);
    QVERIFY(!HasInk(*window_->Image_Char));
    ClickOn(6, {});
    QVERIFY(HasInk(*window_->Image_Char));
    QCOMPARE(SetText(window_->ChosenGlyphs()), QStringLiteral("6"));
  }

  // Without a choice the commands act on the framed glyph; a new font empties the choice.
  void choiceOrElseTheFramedGlyph() {
    Load();
    window_->Image_FontMouseMove(nullptr, {}, 20, 3);
    QCOMPARE(SetText(window_->ChosenGlyphs()), QStringLiteral("2"));
    QTest::keyClick(window_->Sb_Font, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(SetText(window_->ChosenGlyphs()), QStringLiteral("0-199"));
    Load();
    QVERIFY(window_->Sb_Font->Choice().empty());
  }

  // The tint covers the chosen cells and nothing else, at any zoom.
  void choiceIsTintedWhereChosen() {
    Load();
    window_->Sb_Font->SetZoom(2);
    ClickOn(1, {});
    ClickOn(3, Qt::ControlModifier);
    QCOMPARE(SetText(window_->ChosenGlyphs()), QStringLiteral("1,3"));
    const QImage sheet = window_->Image_Font->grab().toImage();
    for (int glyph = 0; glyph < 5; ++glyph) {
      const bool chosen = glyph == 1 || glyph == 3;
      int tinted = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
          const QColor colour = sheet.pixelColor(CellLeft(glyph, 2) + x, CellTop(glyph, 2) + y);
          tinted += colour.blue() > colour.red() + 20 ? 1 : 0;
        }
      QCOMPARE(tinted, chosen ? 16 * 32 : 0);
    }
  }

  // Changed glyphs get a tick in their top right corner until the font is saved; the marks are
  // ranges, so marking a whole font is one.
  void marksShowChangedGlyphsUntilSaved() {
    Load();
    Change({{3, 1}, {50, 2}});
    QCOMPARE(SetText(window_->Document->Changed()), QStringLiteral("3,50-51"));
    QImage sheet = window_->Image_Font->grab().toImage();
    for (int glyph = 0; glyph < 60; ++glyph) {
      const bool changed = glyph == 3 || glyph == 50 || glyph == 51;
      QCOMPARE(Ticked(sheet, glyph), changed);
    }
    window_->Document->History()->undo();
    QVERIFY(Ticked(window_->Image_Font->grab().toImage(), 50));
    window_->Document->MarkSaved();
    sheet = window_->Image_Font->grab().toImage();
    for (int glyph = 0; glyph < 60; ++glyph)
      QVERIFY(!Ticked(sheet, glyph));
    Change({{0, 200}});
    QCOMPARE(window_->Document->Changed().size(), size_t{1});
    Load();
    QVERIFY(window_->Document->Changed().empty());
  }

 private:
  void Load() {
    Accept(window_->Dial_Open, Path("font.Fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    QVERIFY(window_->Document->HasFont());
  }

  // Where a glyph's cell is on the sheet image, at the zoom given.
  static int CellLeft(int64_t glyph, int zoom = 1) {
    return static_cast<int>(glyph % 48) * 8 * zoom;
  }
  static int CellTop(int64_t glyph, int zoom = 1) {
    return static_cast<int>(glyph / 48) * 16 * zoom;
  }

  // Points at the glyph, so that the frame takes it, and clicks there with the real pointer.
  void ClickOn(int64_t glyph, Qt::KeyboardModifiers modifiers) {
    QWindow* screen = window_->windowHandle();
    // From off the sheet first: a move to where the pointer already is tells nothing. The
    // sheet is placed once the events of a zoom are through.
    QTest::mouseMove(screen, window_->Panel_Info->mapTo(window_.get(), QPoint(400, 5)));
    const int zoom = window_->Sb_Font->Zoom();
    const QPoint at = window_->Image_Font->mapTo(
        window_.get(), QPoint(CellLeft(glyph, zoom) + 2, CellTop(glyph, zoom) + 2));
    QTest::mouseMove(screen, at);
    QTRY_COMPARE(window_->Sb_Font->Marked(), glyph);
    QTest::mouseClick(screen, Qt::LeftButton, modifiers, at);
  }

  // Inverts the glyphs of each range as one step of the history.
  void Change(const tesvirk::GlyphSet& ranges) {
    for (const tesvirk::GlyphRange& range : ranges) {
      const tesvirk::GlyphSpan glyphs = window_->Document->Writable();
      tesvirk::GlyphChange change = tesvirk::KeepGlyphs(glyphs, range);
      for (int64_t g = range.first; g < range.first + range.count; ++g)
        for (size_t i = 0; i < glyphs.GlyphBytes(); ++i)
          glyphs.Glyph(g)[i] ^= 0xFF;
      window_->Document->Push(QStringLiteral("반전"), std::move(change));
    }
  }

  static bool Ticked(const QImage& sheet, int64_t glyph) {
    // The tick's pixel at the cell's top right corner; the frame is elsewhere, off the sheet.
    const QColor colour = sheet.pixelColor(CellLeft(glyph) + 7, CellTop(glyph));
    return colour == QColor(255, 128, 0);
  }

  Bytes font_;
};

TESVIRK_WIDGET_TEST_MAIN(EditTest)
#include "edit_test.moc"
