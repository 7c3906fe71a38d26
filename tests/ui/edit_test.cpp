// Glyphs on the sheet: choosing them with the mouse and the keys, the 편집 commands on them, one
// step of the history each, and the marks of glyphs changed since the font was saved.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QUndoStack>
#include <QWindow>

#include "Font_formats.h"
#include "Form_main.h"
#include "Glyph_set.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "Ui_layout.h"
#include "Ui_newfont.h"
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

  // A glyph of a few bytes is marked like any other when an operation changes it, and again
  // when undo takes it back to what differs from the saved font.
  void smallGlyphsAreMarkedToo() {
    window_->NewFontResponder = [](TNewFontDialog& dialog) {
      dialog.Combo_Kind->setCurrentIndex(2);
      emit dialog.Combo_Kind->activated(2);
      dialog.Edit_Width->setValue(8);
      dialog.Edit_Height->setValue(8);
      dialog.Edit_Count->setValue(20);
      return true;
    };
    window_->Menu_New->trigger();
    QCOMPARE(window_->Document->Glyphs().GlyphBytes(), size_t{8});
    window_->Sb_Font->Mark(3);
    window_->findChild<QAction*>(QStringLiteral("Menu_Invert"))->trigger();
    QCOMPARE(SetText(window_->Document->Changed()), QStringLiteral("3"));
    window_->Document->MarkSaved();
    window_->Menu_Undo->trigger();
    QCOMPARE(SetText(window_->Document->Changed()), QStringLiteral("3"));
  }

  // Each operation by its key on a choice of glyphs: they change as the core operation changes
  // them, nothing else does, and undo and redo give back the bytes exactly, named as the menu.
  void operationsUndoAndRedoByteForByte_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("op");
    using tesvirk::GlyphOp;
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    const int altShift = Qt::AltModifier | Qt::ShiftModifier;
    QTest::newRow("flip h") << "Menu_FlipH" << int(Qt::Key_H) << ctrlShift << int(GlyphOp::FlipH);
    QTest::newRow("flip v") << "Menu_FlipV" << int(Qt::Key_U) << ctrlShift << int(GlyphOp::FlipV);
    QTest::newRow("rotate cw") << "Menu_RotateCw" << int(Qt::Key_R) << ctrl
                               << int(GlyphOp::RotateCw);
    QTest::newRow("rotate ccw") << "Menu_RotateCcw" << int(Qt::Key_R) << ctrlShift
                                << int(GlyphOp::RotateCcw);
    QTest::newRow("shift up") << "Menu_ShiftUp" << int(Qt::Key_Up) << alt << int(GlyphOp::ShiftUp);
    QTest::newRow("shift down") << "Menu_ShiftDown" << int(Qt::Key_Down) << alt
                                << int(GlyphOp::ShiftDown);
    QTest::newRow("shift left") << "Menu_ShiftLeft" << int(Qt::Key_Left) << alt
                                << int(GlyphOp::ShiftLeft);
    QTest::newRow("shift right") << "Menu_ShiftRight" << int(Qt::Key_Right) << alt
                                 << int(GlyphOp::ShiftRight);
    QTest::newRow("drop up") << "Menu_DropUp" << int(Qt::Key_Up) << altShift
                             << int(GlyphOp::DropUp);
    QTest::newRow("drop down") << "Menu_DropDown" << int(Qt::Key_Down) << altShift
                               << int(GlyphOp::DropDown);
    QTest::newRow("drop left") << "Menu_DropLeft" << int(Qt::Key_Left) << altShift
                               << int(GlyphOp::DropLeft);
    QTest::newRow("drop right") << "Menu_DropRight" << int(Qt::Key_Right) << altShift
                                << int(GlyphOp::DropRight);
    QTest::newRow("invert") << "Menu_Invert" << int(Qt::Key_I) << ctrl << int(GlyphOp::Invert);
    QTest::newRow("bold") << "Menu_Bold" << int(Qt::Key_B) << ctrl << int(GlyphOp::Bold);
    QTest::newRow("clear") << "Menu_Clear" << int(Qt::Key_Backspace) << 0 << int(GlyphOp::Clear);
  }

  void operationsUndoAndRedoByteForByte() {
    QFETCH(QString, command);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, op);
    const Bytes font = RandomBytes(32 * 120, 43);
    WriteBytes(Path("square.Fnt"), font);
    Accept(window_->Dial_Open, Path("square.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    const tesvirk::GlyphSet chosen{{2, 3}, {9, 1}, {100, 20}};
    window_->Sb_Font->Choose(chosen);

    Bytes expected = font;
    tesvirk::GlyphSpan copy{expected.data(), 120, 16, 16, nullptr};
    tesvirk::GlyphChange ignored;
    QVERIFY(!tesvirk::ApplyOp(copy, chosen, static_cast<tesvirk::GlyphOp>(op), ignored));
    QVERIFY(expected != font);

    QTest::keyClick(window_->Sb_Font, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(Held(), expected);
    auto* action = window_->findChild<QAction*>(command);
    QVERIFY(action != nullptr);
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: ") + action->text());
    QCOMPARE(SetText(window_->Document->Changed()), SetText(chosen));
    QTest::keyClick(window_->Sb_Font, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Held(), font);
    QTest::keyClick(window_->Sb_Font, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Held(), expected);
    QCOMPARE(window_->Document->History()->count(), 1);
  }

  // A cell that is not square does not turn: the commands are disabled and their keys do
  // nothing.
  void onlySquareCellsTurn() {
    Load();
    window_->Sb_Font->ChooseAll();
    QVERIFY(!window_->Menu_RotateCw->isEnabled());
    QVERIFY(!window_->Menu_RotateCcw->isEnabled());
    QTest::keyClick(window_->Sb_Font, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(Held(), font_);
    QVERIFY(!window_->Document->History()->canUndo());
  }

  // Dragged below the view, the sheet scrolls on, so that glyphs go far down a long font.
  void dragScrollsPastTheView() {
    const Bytes font = RandomBytes(16 * 4800, 47);
    WriteBytes(Path("long.Fnt"), font);
    Accept(window_->Dial_Open, Path("long.Fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    ClickOn(1, {});
    QWindow* screen = window_->windowHandle();
    const QPoint start = window_->Image_Font->mapTo(window_.get(), QPoint(CellLeft(1) + 1, 4));
    QTest::mouseMove(screen, start);
    QTest::mousePress(screen, Qt::LeftButton, {}, start);
    const int bottom = window_->Image_Font->height();
    QTest::mouseMove(screen, window_->Image_Font->mapTo(window_.get(), QPoint(20, bottom - 20)));
    QTest::mouseMove(screen, window_->Image_Font->mapTo(window_.get(), QPoint(20, bottom + 5)));
    QTRY_VERIFY_WITH_TIMEOUT(window_->Sb_Font->verticalScrollBar()->value() >= 320, 30000);
    const QPoint end = window_->Image_Font->mapTo(window_.get(), QPoint(1, bottom - 8));
    QTest::mouseMove(screen, end);
    const int64_t gap = window_->Image_Font->DropGap();
    QVERIFY(gap > 48 * 40);
    QTest::mouseRelease(screen, Qt::LeftButton, {}, end);
    const tesvirk::GlyphView& glyphs = window_->Document->Glyphs();
    QCOMPARE(Bytes(glyphs.Glyph(gap - 1), glyphs.Glyph(gap)),
             Bytes(font.begin() + 16, font.begin() + 32));
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 글자 옮기기"));
  }

  // In a proportional font of square cells a narrower glyph does not turn: a notice says which,
  // and none of the chosen glyphs changes. Nor may every glyph be deleted.
  void refusalsChangeNothing() {
    tesvirk::Font bdf;
    bdf.cellWidth = 8;
    bdf.cellHeight = 8;
    bdf.bits = RandomBytes(4 * 8, 46);
    bdf.widths = {8, 8, 5, 8};
    for (int g = 0; g < 4; ++g) {
      bdf.unicode.push_back({static_cast<uint32_t>(0x61 + g), g});
      for (int y = 0; y < 8; ++y)
        bdf.bits[static_cast<size_t>(g) * 8 + y] &=
            static_cast<uint8_t>(0xFF << (8 - bdf.widths[g]));
    }
    Bytes bytes;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::WriteFont(bdf, tesvirk::Format::Bdf, {}, bytes, warnings));
    WriteBytes(Path("narrow.bdf"), bytes);
    window_->OpenNamed({Path("narrow.bdf")});
    QCOMPARE(window_->Document->Glyphs().count, 4);
    const Bytes before = Held();
    QVERIFY(window_->Menu_RotateCw->isEnabled());
    window_->Sb_Font->ChooseAll();
    QTest::keyClick(window_->Sb_Font, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(notices_->seen.size(), size_t{1});
    QVERIFY2(notices_->seen[0].starts_with(
                 Notice("정사각형이 아닌 글자는 90° 돌릴 수 없습니다.\n글자 2")),
             notices_->seen[0].c_str());
    QCOMPARE(Held(), before);
    notices_->seen.clear();
    QTest::keyClick(window_->Sb_Font, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(notices_->seen, Told("글꼴의 글자를 모두 지울 수는 없습니다."));
    QCOMPARE(window_->Document->Glyphs().count, 4);
    QVERIFY(!window_->Document->History()->canUndo());
  }

  // Blank glyphs go in before the choice, as many as chosen, without code points; deleting
  // takes code points with the glyphs; each is one step, undone exactly.
  void insertAndDeleteCarryCodePoints() {
    tesvirk::Font psf;
    psf.cellWidth = 8;
    psf.cellHeight = 8;
    psf.bits = RandomBytes(8 * 8, 44);
    for (int g = 0; g < 8; ++g)
      psf.unicode.push_back({static_cast<uint32_t>(0x41 + g), g});
    Bytes bytes;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::WriteFont(psf, tesvirk::Format::Psf2, {}, bytes, warnings));
    WriteBytes(Path("codes.psf"), bytes);
    window_->OpenNamed({Path("codes.psf")});
    TFontDocument* document = window_->Document;
    QCOMPARE(document->Glyphs().count, 8);
    const std::vector<tesvirk::Mapping> codes = document->Origin().codes.unicode;

    window_->Sb_Font->Choose({{2, 2}});
    QTest::keyClick(window_->Sb_Font, Qt::Key_Insert);
    QCOMPARE(document->Glyphs().count, 10);
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 빈 글자 넣기"));
    QCOMPARE(SetText(window_->Sb_Font->Choice()), QStringLiteral("2-3"));
    Bytes expected(psf.bits.begin(), psf.bits.begin() + 16);
    expected.resize(32, 0);
    expected.insert(expected.end(), psf.bits.begin() + 16, psf.bits.end());
    QCOMPARE(Held(), expected);
    QCOMPARE(CodeOf(0x43), 4);
    QCOMPARE(CodeOf(0x42), 1);
    QCOMPARE(CodesOn(2) + CodesOn(3), 0);
    QCOMPARE(SetText(document->Changed()), QStringLiteral("2-9"));
    document->History()->undo();
    QCOMPARE(Held(), psf.bits);
    QCOMPARE(document->Origin().codes.unicode, codes);

    window_->Sb_Font->Choose({{1, 1}, {5, 2}});
    QTest::keyClick(window_->Sb_Font, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 글자 삭제"));
    QCOMPARE(document->Glyphs().count, 5);
    QCOMPARE(CodeOf(0x42), -1);
    QCOMPARE(CodeOf(0x43), 1);
    QCOMPARE(CodeOf(0x48), 4);
    const Bytes left = Held();
    QCOMPARE(Bytes(left.begin() + 8, left.begin() + 16),
             Bytes(psf.bits.begin() + 16, psf.bits.begin() + 24));
    QTest::keyClick(window_->Sb_Font, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Held(), psf.bits);
    QCOMPARE(document->Origin().codes.unicode, codes);
    QCOMPARE(document->Glyphs().count, 8);
    QVERIFY(notices_->seen.empty());
  }

  // A font of the design's kinds moves into the document's memory for its first insert, and
  // a save over its own file writes the glyphs it has now.
  void insertIntoAStoreFontAndSave() {
    Load();
    window_->Sb_Font->Choose({{0, 1}});
    QTest::keyClick(window_->Sb_Font, Qt::Key_Insert);
    QVERIFY(window_->Document->OwnsFont());
    QCOMPARE(window_->Document->Glyphs().count, 201);
    Bytes expected(16, 0);
    expected.insert(expected.end(), font_.begin(), font_.end());
    QCOMPARE(Held(), expected);
    Accept(window_->Dial_Save, Path("font.Fnt"));
    window_->Btn_SaveClick(nullptr);
    QVERIFY(notices_->seen.empty());
    QCOMPARE(ReadBytes(Path("font.Fnt")), expected);
  }

  // Inserting or deleting in a file with other bytes around its glyphs is refused with a
  // notice naming the file and why; nothing changes.
  void countIsKeptWhereTheFileHoldsMore_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("tail");
    QTest::addColumn<QString>("why");
    QTest::newRow("header") << 4 << 0 << 0 << "글꼴 앞에 4바이트가 있습니다.";
    QTest::newRow("stride") << 0 << 20 << 0 << "20바이트마다";
    QTest::newRow("tail") << 0 << 0 << 3 << "글꼴 뒤에 3바이트가 있습니다.";
  }

  void countIsKeptWhereTheFileHoldsMore() {
    QFETCH(int, offset);
    QFETCH(int, stride);
    QFETCH(int, tail);
    QFETCH(QString, why);
    const int step = stride == 0 ? 16 : stride;
    const Bytes file = RandomBytes(static_cast<size_t>(offset + 10 * step + tail), 45);
    WriteBytes(Path("more.bin"), file);
    window_->LayoutResponder = [&](TLayoutDialog& dialog) {
      dialog.SetLayout({.width = 8, .height = 16, .offset = offset, .stride = stride, .count = 10});
      return true;
    };
    window_->OpenNamed({Path("more.bin")});
    QCOMPARE(window_->Document->Glyphs().count, 10);
    const Bytes before = Held();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
      notices_->seen.clear();
      window_->Sb_Font->Choose({{3, 2}});
      QTest::keyClick(window_->Sb_Font, modifiers ? Qt::Key_Delete : Qt::Key_Insert, modifiers);
      QVERIFY(ToldOf(notices_->seen,
                     "파일에 글꼴이 아닌 데이터가 함께 있어서 글자를 넣거나 지울 수 없습니다.",
                     Path("more.bin")));
      QVERIFY2(QString::fromStdString(notices_->seen[0]).contains(why), notices_->seen[0].c_str());
      QCOMPARE(Held(), before);
      QVERIFY(!window_->Document->History()->canUndo());
    }
  }

  // Dragging a chosen glyph drops it, with the rest of the choice, before the glyph let go on;
  // one step.
  void dragMovesTheChoice() {
    Load();
    ClickOn(2, {});
    ClickOn(4, Qt::ControlModifier);
    QWindow* screen = window_->windowHandle();
    const auto at = [&](int64_t glyph) {
      return window_->Image_Font->mapTo(window_.get(),
                                        QPoint(CellLeft(glyph) + 1, CellTop(glyph) + 4));
    };
    QTest::mouseMove(screen, at(2));
    QTRY_COMPARE(window_->Sb_Font->Marked(), 2);
    QTest::mousePress(screen, Qt::LeftButton, {}, at(2));
    QTest::mouseMove(screen, at(6));
    QTest::mouseMove(screen, at(10));
    QCOMPARE(window_->Image_Font->DropGap(), 10);
    QTest::mouseRelease(screen, Qt::LeftButton, {}, at(10));
    // 0 1 3 5 6 7 8 9 2 4 10 ...
    Bytes expected;
    for (int g : {0, 1, 3, 5, 6, 7, 8, 9, 2, 4})
      expected.insert(expected.end(), font_.begin() + g * 16, font_.begin() + g * 16 + 16);
    expected.insert(expected.end(), font_.begin() + 160, font_.end());
    QCOMPARE(Held(), expected);
    QCOMPARE(SetText(window_->Sb_Font->Choice()), QStringLiteral("8-9"));
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 글자 옮기기"));
    window_->Menu_Undo->trigger();
    QCOMPARE(Held(), font_);
    // Let go off the sheet, nothing moves.
    ClickOn(2, {});
    QTest::mouseMove(screen, at(2));
    QTest::mousePress(screen, Qt::LeftButton, {}, at(2));
    QTest::mouseMove(screen, at(10));
    const QPoint off = window_->Panel_Info->mapTo(window_.get(), QPoint(400, 5));
    QTest::mouseMove(screen, off);
    QTest::mouseRelease(screen, Qt::LeftButton, {}, off);
    QCOMPARE(Held(), font_);
    QCOMPARE(window_->Document->History()->index(), 0);
    // A glyph not chosen before the press does not drag: it is chosen and stamped.
    QTest::mouseMove(screen, at(30));
    QTRY_COMPARE(window_->Sb_Font->Marked(), 30);
    QTest::mousePress(screen, Qt::LeftButton, {}, at(30));
    QTest::mouseMove(screen, at(40));
    QTest::mouseRelease(screen, Qt::LeftButton, {}, at(40));
    QCOMPARE(Held(), font_);
    QCOMPARE(SetText(window_->Sb_Font->Choice()), QStringLiteral("30"));
  }

  // On the sheet Backspace clears the chosen glyph and Delete still empties the preview, as the
  // design has it; in a text field of the window both edit the text and leave the glyphs alone.
  void deletingKeysKeepTheirPlaces() {
    Load();
    ClickOn(7, {});
    QVERIFY(HasInk(*window_->Image_Char));
    QTest::keyClick(window_->Sb_Font, Qt::Key_Delete);
    QVERIFY(!HasInk(*window_->Image_Char));
    QCOMPARE(Held(), font_);
    QTest::keyClick(window_->Sb_Font, Qt::Key_Backspace);
    const Bytes cleared = Held();
    QCOMPARE(Bytes(cleared.begin() + 7 * 16, cleared.begin() + 8 * 16), Bytes(16, 0));
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 지우기"));
    window_->Menu_Undo->trigger();

    auto* edit = new QLineEdit(window_->Client());
    edit->show();
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Insert);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(Held(), font_);
    QVERIFY(!window_->Document->History()->canUndo());
  }

 private:
  Bytes Held() const {
    const tesvirk::GlyphView& glyphs = window_->Document->Glyphs();
    return Bytes(glyphs.bits,
                 glyphs.bits + static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes());
  }

  int CodeOf(uint32_t code) const {
    for (const tesvirk::Mapping& mapping : window_->Document->Origin().codes.unicode)
      if (mapping.code == code) return mapping.glyph;
    return -1;
  }

  int CodesOn(int glyph) const {
    int count = 0;
    for (const tesvirk::Mapping& mapping : window_->Document->Origin().codes.unicode)
      count += mapping.glyph == glyph ? 1 : 0;
    return count;
  }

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
    // The tick's square at the cell's top right corner; the frame is elsewhere, off the sheet.
    // The tick colours paper orange and leaves ink black, so some of it shows in a cell of
    // random ink.
    for (int y = 0; y < 4; ++y)
      for (int x = 4; x < 8; ++x) {
        const QColor colour = sheet.pixelColor(CellLeft(glyph) + x, CellTop(glyph) + y);
        if (colour.red() - colour.blue() >= 100) return true;
      }
    return false;
  }

  Bytes font_;
};

TESVIRK_WIDGET_TEST_MAIN(EditTest)
#include "edit_test.moc"
