// The glyph editor dock, driven with the mouse and the keys on the real window: what each tool
// leaves in the glyph, that a stroke is one step of the history, and that the views follow.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>
#include <QUndoStack>
#include <QWheelEvent>

#include "../common/jamo_fonts.h"
#include "Font_formats.h"
#include "Form_main.h"
#include "Hangul_compose.h"
#include "Ui_controls.h"
#include "Ui_document.h"
#include "Ui_glyph_editor.h"
#include "Ui_hangul.h"
#include "Ui_layout.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

// One press, the moves and the release, as the window system delivers them, at glyph pixels.
struct Drag {
  // Must hold at least one pixel, as Perform reads both front() and back(). A single pixel is a
  // plain click: press and release at one spot with no move between.
  std::vector<QPoint> pixels;
  // Also reported as held during the moves between press and release.
  Qt::MouseButton button = Qt::LeftButton;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// sendEvent delivers synchronously, so the widget's handlers have run by the time this returns and
// a test can check the glyph in the middle of a stroke. `button` is the one that changed and
// `held` those down afterwards: a press passes the same button twice, a move passes NoButton with
// the held one, a release the button with NoButton.
void Send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, modifiers);
  QApplication::sendEvent(widget, &event);
}

// Through({2, 2, 4, 2, 6, 2}) becomes a press at (2, 2), moves to (4, 2) and (6, 2), and a release
// at (6, 2). Pixels between the given points get no event, so joining them is left to the canvas.
void Perform(TGlyphCanvas* canvas, const Drag& drag) {
  // Asking the canvas for the rectangle keeps the drags independent of the zoom, and the centre
  // stays clear of neighbouring pixels.
  const auto centre = [canvas](QPoint pixel) {
    return canvas->PixelRect(pixel.x(), pixel.y()).center();
  };
  Send(canvas, QEvent::MouseButtonPress, centre(drag.pixels.front()), drag.button, drag.button,
       drag.modifiers);
  // Starts at 1 because pixel 0 was the press.
  for (size_t i = 1; i < drag.pixels.size(); ++i)
    Send(canvas, QEvent::MouseMove, centre(drag.pixels[i]), Qt::NoButton, drag.button,
         drag.modifiers);
  Send(canvas, QEvent::MouseButtonRelease, centre(drag.pixels.back()), drag.button, Qt::NoButton,
       drag.modifiers);
}

// A glyph as rows of '#' (ink) and '.', `width` wide.
QStringList Rows(const tesvirk::GlyphView& glyphs, int64_t glyph, int width = -1) {
  // The default covers just the cell. A width given by the caller must stay within RowBytes() * 8,
  // or the last columns would be read from the next row's bytes.
  if (width < 0) width = glyphs.cellWidth;
  QStringList rows;
  const uint8_t* bits = glyphs.bits + static_cast<size_t>(glyph) * glyphs.GlyphBytes();
  for (int y = 0; y < glyphs.cellHeight; ++y) {
    QString row;
    // Bits run from the high end of each byte: x = 10 is read from byte 1 of the row with mask
    // 0x20.
    for (int x = 0; x < width; ++x)
      row += bits[y * glyphs.RowBytes() + x / 8] & (0x80 >> (x % 8)) ? QLatin1Char('#')
                                                                     : QLatin1Char('.');
    rows << row;
  }
  return rows;
}

// A raw font of `count` glyphs of `width` x `height`, glyph `glyph` drawn as `rows`.
Bytes RawFont(int width, int height, int count, int glyph = 0, const QStringList& rows = {}) {
  // Each row is rounded up to whole bytes: 5 pixels take 1 byte, 12 and 16 take 2.
  const int rowBytes = (width + 7) / 8;
  // Zero filled, so padding bits and the glyphs not drawn start out as paper.
  Bytes bytes(static_cast<size_t>(rowBytes * height * count), 0);
  // Pixel (6, 2) of glyph 3 in a 16 x 16 font lands in byte (3 * 16 + 2) * 2 + 0 = 100 with mask
  // 0x02. Fewer rows than the height leave the rest blank; more would run into the next glyph.
  for (int y = 0; y < rows.size(); ++y)
    for (int x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == QLatin1Char('#'))
        bytes[static_cast<size_t>((glyph * height + y) * rowBytes + x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
  return bytes;
}

using Drags = std::vector<Drag>;

// A drag through glyph pixels given as x, y pairs.
Drag Through(std::initializer_list<int> xy, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  Drag drag{{}, button, modifiers};
  // Takes two numbers at a time; an odd one left at the end is dropped.
  for (auto it = xy.begin(); it + 1 < xy.end(); it += 2)
    drag.pixels.emplace_back(*it, *(it + 1));
  return drag;
}

}  // namespace

// Lets a QVariant carry the drags, which addColumn<Drags> and QFETCH need. The macro has to stand
// at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Drags)

class GlyphEditorTest : public QObject, WindowFixture {
  Q_OBJECT

 private:
  // These look the objects up through window_ at each call, so no pointer is carried from one
  // test's window into the next.
  TGlyphEditor* Editor() { return window_->Dock_GlyphEditor; }
  TGlyphCanvas* Canvas() { return Editor()->Canvas(); }
  TFontDocument* Document() { return window_->Document; }
  QUndoStack* History() { return Document()->History(); }

  // Opens `bytes` as a raw font of any cell through the layout dialog, and shows the editor on
  // glyph `glyph`.
  void OpenRaw(const Bytes& bytes, int width, int height, int64_t glyph) {
    WriteBytes(Path("font.bin"), bytes);
    // Set before OpenNamed, which asks it for the layout in place of a user; returning true
    // accepts the dialog. The sizes are captured by value because the window keeps the responder
    // after this helper has returned.
    window_->LayoutResponder = [width, height](TLayoutDialog& dialog) {
      dialog.SetLayout({.width = width, .height = height});
      return true;
    };
    window_->OpenNamed({Path("font.bin")});
    // A failed check in a helper returns from the helper alone, and the calling test goes on with
    // whatever state is left.
    QCOMPARE(Document()->Glyphs().cellWidth, width);
    ShowEditor(glyph);
  }

  void ShowEditor(int64_t glyph) {
    // The action toggles the dock, so this may be called once per window: a second call would hide
    // the editor and fail the next check.
    window_->findChild<QAction*>(QStringLiteral("Menu_GlyphEditor"))->trigger();
    QVERIFY(Editor()->isVisible());
    Editor()->SetGlyph(glyph);
    QCOMPARE(Canvas()->Glyph(), glyph);
  }

  // Whether the sheet shows pixel (x, y) of `glyph` as ink (1x, in view).
  bool SheetInk(int64_t glyph, int x, int y) {
    // The sheet lays out 48 glyphs a row. Glyph 50 of a 16 x 16 font starts at 50 % 48 * 16 = 32
    // across and 50 / 48 * 16 = 16 down; subtracting Left() and Top() turns that into a position
    // in the grabbed image. A pixel outside the image would give no meaningful answer.
    const tesvirk::GlyphView& glyphs = Document()->Glyphs();
    const QImage sheet = window_->Image_Font->grab().toImage();
    const int64_t sx = glyph % 48 * glyphs.cellWidth + x - window_->Image_Font->Left();
    const int64_t sy = glyph / 48 * glyphs.cellHeight + y - window_->Image_Font->Top();
    return qGray(sheet.pixel(static_cast<int>(sx), static_cast<int>(sy))) < 128;
  }

  bool CanvasInk(int x, int y) {
    // grab() renders the widget on the spot, so there is no need to wait for a paint event. The
    // centre is sampled because grid lines run along a pixel's edge and could pass for ink.
    const QImage shown = Canvas()->grab().toImage();
    return qGray(shown.pixel(Canvas()->PixelRect(x, y).center())) < 128;
  }

 private slots:
  // Qt Test runs init and cleanup around each data row as well as each test, so history counts
  // don't add up across rows.
  void init() { Open(); }
  void cleanup() { Close(); }

  void editorIsAHiddenDockUntilAskedFor() {
    QVERIFY(Editor() != nullptr);
    QVERIFY(!Editor()->isVisible());
    // Searched for under N2 and not the whole window, so this also checks which menu holds the
    // action.
    auto* action = window_->N2->findChild<QAction*>(QStringLiteral("Menu_GlyphEditor"));
    QCOMPARE(action->text(), QStringLiteral("글자 편집"));
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    // Taken before the dock is first shown: showing and hiding it again must leave the window at
    // this size.
    const QSize before = window_->size();
    action->trigger();
    QVERIFY(Editor()->isVisible());
    QCOMPARE(window_->dockWidgetArea(Editor()), Qt::RightDockWidgetArea);
    action->trigger();
    QVERIFY(!Editor()->isVisible());
    QCOMPARE(window_->size(), before);
    // A tooltip may add to the tool's name, but has to begin with it.
    for (QToolButton* tool : {Editor()->Btn_Pencil, Editor()->Btn_Line, Editor()->Btn_Rect,
                              Editor()->Btn_FilledRect, Editor()->Btn_Fill, Editor()->Btn_Select})
      QVERIFY(tool->toolTip().startsWith(tool->text()));
  }

  // A left press sets the opposite of the pixel under it and the drag paints that; the right
  // button paints paper. One stroke is one step, and undoing it gives the bytes back.
  void pencilStrokeIsOneStep_data() {
    // The button travels as an int and is turned back into Qt::MouseButton when the drag is built.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("before");  // row 2 of glyph 3; the stroke runs over x = 2 to 6
    QTest::addColumn<QString>("after");
    // The pixel at x = 6 is ink already and stays ink: the colour is picked once, at the press,
    // and not toggled pixel by pixel.
    QTest::newRow("left on paper inks") << int(Qt::LeftButton) << "......#.#......."
                                        << "..#####.#.......";
    // x = 2 is ink, so the stroke paints paper over 2 to 6 and only 7 and 8 remain.
    QTest::newRow("left on ink clears") << int(Qt::LeftButton) << "..#######......."
                                        << ".......##.......";
    QTest::newRow("right clears") << int(Qt::RightButton) << "..#.#.#.#......."
                                  << "........#.......";
    // A stroke that alters no pixel must not leave an empty step in the history.
    QTest::newRow("right on paper, no step") << int(Qt::RightButton) << "................"
                                             << "................";
  }
  void pencilStrokeIsOneStep() {
    QFETCH(int, button);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QStringList rows(16, QString(16, QLatin1Char('.')));
    rows[2] = before;
    const Bytes bytes = RawFont(16, 16, 60, 3, rows);
    WriteBytes(Path("two.Fnt"), bytes);
    // Accept prepares the dialog's answer, so it has to come before the click that opens it. Entry
    // 2 goes with 16 x 16 fonts in these tests, entry 1 with 8 x 16.
    Accept(window_->Dial_Open, Path("two.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    ShowEditor(3);
    // The points skip x = 3 and x = 5, so the expected row also proves that the canvas joins
    // successive moves into a line.
    Perform(Canvas(), Through({2, 2, 4, 2, 6, 2}, Qt::MouseButton(button)));
    QCOMPARE(Rows(Document()->Glyphs(), 3)[2], after);
    const bool changed = after != before;
    QCOMPARE(History()->count(), changed ? 1 : 0);
    if (!changed) return;
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 연필"));
    QCOMPARE(SheetInk(3, 2, 2), after[2] == QLatin1Char('#'));
    QCOMPARE(CanvasInk(4, 2), after[4] == QLatin1Char('#'));
    window_->Menu_Undo->trigger();
    const tesvirk::GlyphView& glyphs = Document()->Glyphs();
    // Compares all 60 glyphs and not just glyph 3, so a stroke that spilled into a neighbour would
    // show up here.
    QVERIFY(std::equal(bytes.begin(), bytes.end(), glyphs.bits));
    QCOMPARE(SheetInk(3, 2, 2), before[2] == QLatin1Char('#'));
    QCOMPARE(CanvasInk(4, 2), before[4] == QLatin1Char('#'));
  }

  // Ctrl+Z with the button still down takes back the stroke so far, and the rest of the drag
  // draws nothing more.
  void undoInTheMiddleOfAStroke() {
    OpenRaw(RawFont(8, 8, 4), 8, 8, 1);
    Canvas()->setFocus();
    const auto at = [this](int x, int y) { return Canvas()->PixelRect(x, y).center(); };
    // Sent one by one and not through Perform, which would release the button before the undo.
    Send(Canvas(), QEvent::MouseButtonPress, at(1, 1), Qt::LeftButton, Qt::LeftButton,
         Qt::NoModifier);
    Send(Canvas(), QEvent::MouseMove, at(3, 1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(Rows(Document()->Glyphs(), 1)[1], QStringLiteral(".###...."));
    QTest::keyClick(Canvas(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Rows(Document()->Glyphs(), 1)[1], QStringLiteral("........"));
    Send(Canvas(), QEvent::MouseMove, at(5, 1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    Send(Canvas(), QEvent::MouseButtonRelease, at(5, 1), Qt::LeftButton, Qt::NoButton,
         Qt::NoModifier);
    QCOMPARE(Rows(Document()->Glyphs(), 1)[1], QStringLiteral("........"));
    // count() includes undone steps. Still 1 means the stroke was recorded by the undo and the
    // later moves pushed nothing; a new step would have thrown away the one waiting for redo.
    QCOMPARE(History()->count(), 1);
    QCOMPARE(History()->redoText(), QStringLiteral("연필"));
    // Redo brings back x = 1 to 3, the part drawn before the undo, and nothing of the later move
    // to x = 5.
    window_->Menu_Redo->trigger();
    QCOMPARE(Rows(Document()->Glyphs(), 1)[1], QStringLiteral(".###...."));
  }

  // Closing the window with the button still down (the window manager's close) counts the
  // stroke so far as a change: the question comes, and 취소 keeps it as one step to undo.
  void closingInTheMiddleOfAStrokeAsks() {
    OpenRaw(RawFont(8, 8, 4), 8, 8, 1);
    Canvas()->setFocus();
    const auto at = [this](int x, int y) { return Canvas()->PixelRect(x, y).center(); };
    Send(Canvas(), QEvent::MouseButtonPress, at(1, 1), Qt::LeftButton, Qt::LeftButton,
         Qt::NoModifier);
    Send(Canvas(), QEvent::MouseMove, at(3, 1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The answer is queued first because close() asks its question before it returns.
    saveAnswers_->queued = {TSaveAnswer::Cancel};
    QVERIFY(!window_->close());
    QCOMPARE(saveAnswers_->asked, QStringList{QStringLiteral("바뀐 내용을 저장할까요?")});
    // No release was ever sent, so the step must have been recorded by the attempt to close.
    QCOMPARE(History()->count(), 1);
    window_->Menu_Undo->trigger();
    QCOMPARE(Rows(Document()->Glyphs(), 1)[1], QStringLiteral("........"));
  }

  // Each tool's result on a 5 x 7 cell, as rows, and its name in the history.
  void toolsDrawWhatTheySay_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<Drags>("drags");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("step");
    const QStringList blank(7, QStringLiteral("....."));
    // Only the two ends count; the stop at (3, 3) leaves no trace. From (0, 0) to (4, 6) the line
    // moves 4/6 of a pixel per row, so x rounds to 0, 1, 1, 2, 3, 3, 4.
    QTest::newRow("line") << int(TGlyphTool::Line) << blank << Drags{Through({0, 0, 3, 3, 4, 6})}
                          << QStringList{"#....", ".#...", ".#...", "..#..",
                                         "...#.", "...#.", "....#"}
                          << "선";
    QTest::newRow("line with the right button")
        << int(TGlyphTool::Line) << QStringList(7, QStringLiteral("#####"))
        << Drags{Through({0, 3, 4, 3}, Qt::RightButton)}
        << QStringList{"#####", "#####", "#####", ".....", "#####", "#####", "#####"} << "선";
    // Dragged up and to the left, out to (0, 0) and back to (1, 1). The outline spans x = 1 to 3
    // and y = 1 to 5, whichever corner came first, and the larger rectangle passed on the way is
    // gone.
    QTest::newRow("rectangle") << int(TGlyphTool::Rect) << blank
                               << Drags{Through({3, 5, 0, 0, 1, 1})}
                               << QStringList{".....", ".###.", ".#.#.", ".#.#.",
                                              ".#.#.", ".###.", "....."}
                               << "사각형";
    QTest::newRow("filled rectangle")
        << int(TGlyphTool::FilledRect) << blank << Drags{Through({1, 2, 3, 3})}
        << QStringList{".....", ".....", ".###.", ".###.", ".....", ".....", "....."}
        << "채운 사각형";
    // The fill from (0, 0) takes the four paper pixels enclosed by column 2 and row 2; the paper
    // on the other side of the wall is untouched.
    QTest::newRow("fill inside a wall")
        << int(TGlyphTool::Fill)
        << QStringList{"..#..", "..#..", "###..", ".....", "#####", "....#", "....."}
        << Drags{Through({0, 0})}
        << QStringList{"###..", "###..", "###..", ".....", "#####", "....#", "....."} << "채우기";
    // Starting at (4, 4) it clears row 4 and the pixel joined to it at (4, 5). The ink at the top
    // survives because blank row 3 separates it.
    QTest::newRow("fill ink with paper")
        << int(TGlyphTool::Fill)
        << QStringList{"..#..", "..#..", "###..", ".....", "#####", "....#", "....."}
        << Drags{Through({4, 4}, Qt::RightButton)}
        << QStringList{"..#..", "..#..", "###..", ".....", ".....", ".....", "....."} << "채우기";
    // Both direct neighbours of (0, 0) are ink and (1, 1) touches it only at a corner. Fill
    // spreads sideways, up and down but not diagonally, so a single pixel changes.
    QTest::newRow("fill through a diagonal gap stops")
        << int(TGlyphTool::Fill)
        << QStringList{".#...", "#....", ".....", ".....", ".....", ".....", "....."}
        << Drags{Through({0, 0})}
        << QStringList{"##...", "#....", ".....", ".....", ".....", ".....", "....."} << "채우기";
    // The first drag selects the 2 x 2 block; the second starts inside it and so moves it by (2,
    // 3), taking ink at (0, 0), (1, 0) and (0, 1) to (2, 3), (3, 3) and (2, 4). Selecting is no
    // step of its own, as the test expects just one.
    QTest::newRow("selection moved")
        << int(TGlyphTool::Select)
        << QStringList{"##...", "#....", ".....", ".....", ".....", ".....", "....."}
        << Drags{Through({0, 0, 1, 1}), Through({0, 0, 1, 2, 2, 3})}
        << QStringList{".....", ".....", ".....", "..##.", "..#..", ".....", "....."}
        << "선택 옮기기";
    // The selection is drawn from its lower right corner. Copied by (4, 5), the ink at (1, 0)
    // would land at x = 5, outside the cell, and is dropped, while the other two pixels arrive at
    // (4, 5) and (4, 6). The source stays.
    QTest::newRow("selection copied with Ctrl, cut at the edge")
        << int(TGlyphTool::Select)
        << QStringList{"##...", "#....", ".....", ".....", ".....", ".....", "....."}
        << Drags{Through({1, 1, 0, 0}), Through({0, 0, 4, 5}, Qt::LeftButton, Qt::ControlModifier)}
        << QStringList{"##...", "#....", ".....", ".....", ".....", "....#", "....#"}
        << "선택 복사";
  }
  void toolsDrawWhatTheySay() {
    QFETCH(int, tool);
    QFETCH(QStringList, before);
    QFETCH(Drags, drags);
    QFETCH(QStringList, after);
    QFETCH(QString, step);
    OpenRaw(RawFont(5, 7, 10, 4, before), 5, 7, 4);
    // Confirms that the glyph was loaded as drawn, so a later mismatch can be put down to the
    // tool.
    QCOMPARE(Rows(Document()->Glyphs(), 4), before);
    Canvas()->SetTool(TGlyphTool(tool));
    for (const Drag& drag : drags)
      Perform(Canvas(), drag);
    QCOMPARE(Rows(Document()->Glyphs(), 4), after);
    QCOMPARE(History()->count(), 1);
    QCOMPARE(History()->undoText(), step);
    // Padding bits past the cell stay clear.
    const tesvirk::GlyphView& glyphs = Document()->Glyphs();
    // Five pixels use the top five bits of each one-byte row, which leaves the low three, 0x07, as
    // padding.
    for (int y = 0; y < 7; ++y)
      QCOMPARE(glyphs.Glyph(4)[y] & 0x07, 0);
    window_->Menu_Undo->trigger();
    QCOMPARE(Rows(Document()->Glyphs(), 4), before);
  }

  // Arrows move the cursor, Space toggles, Shift+arrows select, Ctrl+arrows shift the whole
  // glyph around its edges, each shift one step.
  void keyboardDraws() {
    // Ink in two opposite corners makes the wrapping visible when the glyph is shifted further
    // down.
    OpenRaw(RawFont(5, 7, 3, 1, {"#....", ".....", ".....", ".....", ".....", ".....", "....#"}), 5,
            7, 1);
    Canvas()->setFocus();
    QCOMPARE(Canvas()->Cursor(), QPoint(0, 0));
    QTest::keyClick(Canvas(), Qt::Key_Right);
    QTest::keyClick(Canvas(), Qt::Key_Down);
    QTest::keyClick(Canvas(), Qt::Key_Down);
    QTest::keyClick(Canvas(), Qt::Key_Left);
    QTest::keyClick(Canvas(), Qt::Key_Left);  // stops at the edge
    QCOMPARE(Canvas()->Cursor(), QPoint(0, 2));
    QTest::keyClick(Canvas(), Qt::Key_Space);
    QCOMPARE(Rows(Document()->Glyphs(), 1)[2], QStringLiteral("#...."));
    QCOMPARE(History()->undoText(), QStringLiteral("연필"));
    QTest::keyClick(Canvas(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(Canvas(), Qt::Key_Down, Qt::ShiftModifier);
    // Shift+arrow starts the selection at the cursor, (0, 2), and stretches it to (1, 3): two
    // pixels each way, both ends included.
    QCOMPARE(Canvas()->Selection(), QRect(0, 2, 2, 2));
    // Left wraps the ink at x = 0 in rows 0 and 2 round to x = 4, and moves the corner pixel from
    // x = 4 to 3. Up then sends row 0 to row 6, row 2 to row 1 and row 6 to row 5. The whole glyph
    // moves although a selection is active.
    QTest::keyClick(Canvas(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(Canvas(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(Rows(Document()->Glyphs(), 1),
             (QStringList{".....", "....#", ".....", ".....", ".....", "...#.", "....#"}));
    // Space and the two shifts. Moving the cursor and selecting add nothing to the history.
    QCOMPARE(History()->count(), 3);
    QCOMPARE(History()->undoText(), QStringLiteral("한 칸 옮기기"));
    // Takes back the two shifts only; the pixel set with Space remains.
    History()->undo();
    History()->undo();
    // The Shift+arrows left the cursor at (1, 3) and the shifts did not move it, so one step left
    // and one up return it to (0, 2).
    QTest::keyClick(Canvas(), Qt::Key_Left);
    QTest::keyClick(Canvas(), Qt::Key_Up);
    QCOMPARE(Canvas()->Cursor(), QPoint(0, 2));
    QTest::keyClick(Canvas(), Qt::Key_Space);  // toggles it back
    QCOMPARE(Rows(Document()->Glyphs(), 1),
             (QStringList{"#....", ".....", ".....", ".....", ".....", ".....", "....#"}));
  }

  // Odd and largest cells: every pixel reachable, the canvas the cell's size at its zoom, and
  // the bytes exactly the pixels drawn.
  void anyCellSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // One byte a row with three padding bits; the next two are a row of eight full bytes and a
    // cell with a single row.
    QTest::newRow("5x7") << 5 << 7;
    QTest::newRow("64x64") << 64 << 64;
    QTest::newRow("12x1") << 12 << 1;
  }
  void anyCellSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    OpenRaw(RawFont(width, height, 4), width, height, 2);
    QCOMPARE(Canvas()->size(), QSize(width * Canvas()->Zoom(), height * Canvas()->Zoom()));
    // The two opposite corners are the likeliest to be cut off by a wrong size or offset. Each
    // click is a stroke, hence two steps below.
    Perform(Canvas(), Through({width - 1, height - 1}));
    Perform(Canvas(), Through({0, 0}));
    const tesvirk::GlyphView& glyphs = Document()->Glyphs();
    const int rowBytes = (width + 7) / 8;
    // Built separately from the drawing code. For 12 x 1 the last pixel is byte 1, mask 0x10; for
    // 5 x 7 byte 6, mask 0x08; for 64 x 64 byte 511, mask 0x01.
    Bytes expected(static_cast<size_t>(rowBytes * height), 0);
    expected[0] |= 0x80;
    expected[static_cast<size_t>((height - 1) * rowBytes + (width - 1) / 8)] |=
        static_cast<uint8_t>(0x80 >> ((width - 1) % 8));
    QCOMPARE(Bytes(glyphs.Glyph(2), glyphs.Glyph(2) + expected.size()), expected);
    QCOMPARE(History()->count(), 2);
    QVERIFY(SheetInk(2, width - 1, height - 1));
    // The same pixel of the glyph before it must still be paper.
    QVERIFY(!SheetInk(1, width - 1, height - 1));
  }

  // The editor's zoom is its own: buttons and Ctrl+wheel change it, not the sheet's; a plain
  // wheel is left to the scroll bars. The grid is drawn between pixels only when asked.
  void zoomAndGridAreTheEditorsOwn() {
    OpenRaw(RawFont(8, 8, 4), 8, 8, 1);
    const int zoom = Canvas()->Zoom();
    QTest::mouseClick(Editor()->Btn_ZoomIn, Qt::LeftButton);
    QCOMPARE(Canvas()->Zoom(), zoom + 2);
    QCOMPARE(Canvas()->size(), QSize(8 * (zoom + 2), 8 * (zoom + 2)));
    QCOMPARE(window_->Sb_Font->Zoom(), 1);
    // `delta` is the wheel angle, 120 to a notch, so -240 below is two notches towards smaller.
    const auto wheel = [this](Qt::KeyboardModifiers modifiers, int delta) {
      const QPointF at = Canvas()->PixelRect(2, 2).center();
      QWheelEvent event(at, Canvas()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(Canvas(), &event);
    };
    wheel(Qt::ControlModifier, -240);
    QVERIFY(Canvas()->Zoom() < zoom + 2);
    const int wheeled = Canvas()->Zoom();
    wheel(Qt::NoModifier, 120);
    QCOMPARE(Canvas()->Zoom(), wheeled);
    // Clicks well past the lower limit, so the zoom has to stop at MinZoom and not run below it.
    for (int i = 0; i < 40; ++i)
      QTest::mouseClick(Editor()->Btn_ZoomOut, Qt::LeftButton);
    QCOMPARE(Canvas()->Zoom(), TGlyphCanvas::MinZoom);
    Canvas()->SetZoom(10);
    // Samples the top left corner of a blank pixel, where the grid line is drawn; with the grid
    // off the same spot shows plain paper.
    const auto gridPixel = [this] {
      return Canvas()->grab().toImage().pixel(Canvas()->PixelRect(3, 3).topLeft());
    };
    QCOMPARE(QColor(gridPixel()), QColor(160, 160, 160));
    QTest::mouseClick(Editor()->Btn_Grid, Qt::LeftButton);
    QCOMPARE(QColor(gridPixel()), QColor(Qt::white));
  }

  // A proportional glyph's width and a glyph's code point, each one step, undone whole.
  void widthAndCodePointAreSteps() {
    tesvirk::Font font;
    font.cellWidth = 8;
    font.cellHeight = 4;
    // Four one-byte rows per glyph, the ink as wide as the glyph: 0xf8 is five pixels and 0xfc
    // six, matching the widths 5 and 6 below.
    font.bits = {0xff, 0xff, 0xff, 0xff, 0xf8, 0xf8, 0xf8, 0xf8, 0xfc, 0xfc, 0xfc, 0xfc};
    font.widths = {8, 5, 6};
    font.unicode = {{0x41, 0}, {0x42, 1}, {0x43, 2}};
    font.byCode = true;
    Bytes bytes;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::WriteFont(font, tesvirk::Format::Bdf, {}, bytes, warnings));
    WriteBytes(Path("p.bdf"), bytes);
    window_->OpenNamed({Path("p.bdf")});
    ShowEditor(1);
    QVERIFY(Editor()->Edit_Width->isEnabled());
    QCOMPARE(Editor()->Edit_Width->value(), 5);
    QCOMPARE(Editor()->Edit_Code->text(), QStringLiteral("U+0042"));

    // Narrowing also cuts the ink beyond the new width: 0xf8 becomes three pixels.
    Editor()->Edit_Width->setValue(3);
    QCOMPARE(Document()->Origin().codes.widths, (std::vector<uint8_t>{8, 3, 6}));
    QCOMPARE(Rows(Document()->Glyphs(), 1, 8)[0], QStringLiteral("###....."));
    QCOMPARE(Canvas()->GlyphWidth(), 3);
    QCOMPARE(History()->count(), 1);
    QCOMPARE(History()->undoText(), QStringLiteral("너비"));
    // Widening again does not bring the cut pixels back; only undo does, which is why each step
    // must restore bits and width together.
    Editor()->Edit_Width->setValue(6);
    QCOMPARE(Document()->Origin().codes.widths, (std::vector<uint8_t>{8, 6, 6}));
    QCOMPARE(Rows(Document()->Glyphs(), 1, 8)[0], QStringLiteral("###....."));
    History()->undo();
    History()->undo();
    QCOMPARE(Document()->Origin().codes.widths, (std::vector<uint8_t>{8, 5, 6}));
    QCOMPARE(Rows(Document()->Glyphs(), 1, 8)[0], QStringLiteral("#####..."));
    QCOMPARE(Editor()->Edit_Width->value(), 5);

    // setText does not emit editingFinished, so the signal is sent by hand as if Enter had been
    // pressed.
    Editor()->Edit_Code->setText(QStringLiteral("U+AC00"));
    emit Editor()->Edit_Code->editingFinished();
    // The changed mapping keeps its place in the list; it is not sorted behind 0x43.
    QCOMPARE(Document()->Origin().codes.unicode,
             (std::vector<tesvirk::Mapping>{{0x41, 0}, {0xAC00, 1}, {0x43, 2}}));
    QCOMPARE(History()->undoText(), QStringLiteral("코드"));
    // Another glyph's code, or no code point at all: told, nothing recorded.
    const int steps = History()->count();
    // U+0043 belongs to glyph 2, U+110000 is one past the last Unicode code point, and the third
    // is no number. After each the field goes back to the code the glyph really has.
    for (const char* typed : {"U+0043", "U+110000", "xyz"}) {
      Editor()->Edit_Code->setText(QString::fromLatin1(typed));
      emit Editor()->Edit_Code->editingFinished();
      QVERIFY(!Editor()->Label_EditorStatus->text().isEmpty());
      QCOMPARE(History()->count(), steps);
      QCOMPARE(Editor()->Edit_Code->text(), QStringLiteral("U+AC00"));
    }
    History()->undo();
    QCOMPARE(Document()->Origin().codes.unicode, font.unicode);
    QCOMPARE(Editor()->Edit_Code->text(), QStringLiteral("U+0042"));
  }

  // A raw font has neither: its fields stay disabled.
  void rawFontHasNoWidthOrCode() {
    OpenRaw(RawFont(8, 8, 4), 8, 8, 0);
    QVERIFY(!Editor()->Edit_Width->isEnabled());
    QVERIFY(!Editor()->Edit_Code->isEnabled());
  }

  // The editor takes the glyph pressed on the sheet or moved to with the keys, not every glyph
  // the pointer crosses; undo, redo and a new font redraw it.
  void followsTheChosenGlyph() {
    WriteBytes(Path("two.Fnt"), RawFont(16, 16, 100));
    Accept(window_->Dial_Open, Path("two.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    ShowEditor(0);
    // Mark alone moves the highlight, as a passing pointer would, and must not change the edited
    // glyph; the press on the box over it does.
    window_->Sb_Font->Mark(5);
    QCOMPARE(Canvas()->Glyph(), 0);
    Send(window_->Shape_Box, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton,
         Qt::NoModifier);
    Send(window_->Shape_Box, QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, Qt::NoButton,
         Qt::NoModifier);
    QCOMPARE(Canvas()->Glyph(), 5);
    window_->Sb_Font->setFocus();
    QTest::keyClick(window_->Sb_Font, Qt::Key_Right);
    QCOMPARE(Canvas()->Glyph(), 6);
    QTest::qWait(1);
    window_->Sb_Font->Mark(40);
    QCOMPARE(Canvas()->Glyph(), 6);
    // Set before the menu is triggered, since it answers in place of the input dialog. 0x20 is
    // glyph 32.
    window_->GoToResponder = [] { return QStringLiteral("0x20"); };
    window_->Menu_GoTo->trigger();
    QCOMPARE(Canvas()->Glyph(), 32);
    Perform(Canvas(), Through({1, 1}));
    QVERIFY(CanvasInk(1, 1));
    window_->Menu_Undo->trigger();
    QVERIFY(!CanvasInk(1, 1));
    window_->Menu_Redo->trigger();
    QVERIFY(CanvasInk(1, 1));
    WriteBytes(Path("one.Fnt"), RawFont(8, 16, 10));
    Accept(window_->Dial_Open, Path("one.Fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    // The new font has 10 glyphs, so the editor cannot stay on 32 and falls back to the last one,
    // 9.
    QCOMPARE(Canvas()->Glyph(), 9);
    QCOMPARE(Canvas()->width(), 8 * Canvas()->Zoom());
    QVERIFY(!CanvasInk(1, 1));
  }

  // Drawing on a jamo glyph recomposes every syllable that uses it, on the panel and in 조합표,
  // with the font's header skipped either way; undo brings them back.
  void jamoEditsRecomposeLive_data() {
    QTest::addColumn<int>("header");
    QTest::addColumn<bool>("skippedByLayout");
    QTest::newRow("no header") << 0 << false;
    QTest::newRow("header at the layout's offset") << 3 << true;
    QTest::newRow("header skipped by the panel") << 3 << false;
  }
  void jamoEditsRecomposeLive() {
    QFETCH(int, header);
    QFETCH(bool, skippedByLayout);
    const tesvirk::HangulLayout& layout = *tesvirk::FindHangulLayout("8x4x4");
    // Header bytes that are not zero show up as stray ink if a view fails to skip them.
    Bytes file(static_cast<size_t>(header), 0x5a);
    const Bytes jamo = jamo_fonts::NumberedFont(layout);
    file.insert(file.end(), jamo.begin(), jamo.end());
    WriteBytes(Path("jamo.fnt"), file);
    if (skippedByLayout) {
      window_->LayoutResponder = [header](TLayoutDialog& dialog) {
        dialog.SetLayout({.width = 16, .height = 16, .offset = header});
        return true;
      };
      window_->OpenNamed({Path("jamo.fnt")});
    } else {
      // Opened this way the document starts at byte 0, so a header of 3 bytes becomes part of its
      // first glyph and shifts the jamo against the sheet's cells.
      Accept(window_->Dial_Open, Path("jamo.fnt"), 2);
      window_->Btn_LoadClick(nullptr);
    }
    auto* panel = window_->findChild<THangulPanel*>(QStringLiteral("Dock_Hangul"));
    auto* sheet = window_->findChild<THangulSheet*>(QStringLiteral("Form_HangulSheet"));
    window_->findChild<QAction*>(QStringLiteral("Menu_Hangul"))->trigger();
    window_->findChild<QAction*>(QStringLiteral("Menu_HangulSheet"))->trigger();
    // Needed only when the document still contains the header; otherwise the layout's offset has
    // already removed it.
    if (header > 0 && !skippedByLayout) QTest::mouseClick(panel->Btn_HangulSkip, Qt::LeftButton);
    panel->Edit_HangulText->setText(QStringLiteral("각"));
    // Packs the 16 x 16 pixels at the view's top left into 32 bytes, the form the table and the
    // composer use, so the three can be compared directly.
    const auto shownOnPanel = [panel] {
      const QImage image = panel->View_HangulText->grab().toImage();
      Bytes glyph(32, 0);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          if (qGray(image.pixel(x, y)) < 128)
            glyph[static_cast<size_t>(y * 2 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      return glyph;
    };
    const auto inTable = [sheet] {
      const tesvirk::Font& syllables = sheet->Syllables();
      return Bytes(syllables.Glyph(1), syllables.Glyph(1) + 32);  // 각, U+AC01
    };
    // What 각 is, composed from the bytes the file would hold now.
    const auto composed = [&] {
      Bytes now = file;
      const tesvirk::GlyphView& glyphs = Document()->Glyphs();
      const size_t at = skippedByLayout ? static_cast<size_t>(header) : 0;
      std::copy_n(glyphs.bits, glyphs.count * 32, now.begin() + static_cast<ptrdiff_t>(at));
      tesvirk::JamoFont font;
      if (tesvirk::JamoFont::Open(now, layout, header, false, font)) return Bytes{};
      Bytes glyph(32);
      font.Compose(0xAC01, glyph.data());
      return glyph;
    };
    const Bytes before = inTable();
    QVERIFY(!before.empty());
    QCOMPARE(shownOnPanel(), before);
    QCOMPARE(composed(), before);
    // The initial ㄱ of 각 in its set: drawn over its middle in the sheet's glyph numbers.
    const tesvirk::HangulPieces pieces = tesvirk::PiecesOf(layout, 0xAC01);
    // With the header left in the document, sheet glyph g covers file bytes 32g to 32g + 31 but
    // jamo g covers 32g + 3 to 32g + 34. They share 29 bytes, enough for the drawing to change the
    // syllable.
    const int64_t initial = pieces.Pieces().front().glyph;
    ShowEditor(initial);
    Canvas()->SetTool(TGlyphTool::FilledRect);
    Perform(Canvas(), Through({0, 0, 15, 15}));
    const Bytes after = inTable();
    // Without this check the comparisons that follow would also pass if the drawing had missed the
    // jamo altogether.
    QVERIFY(after != before);
    QCOMPARE(after, composed());
    QCOMPARE(shownOnPanel(), after);
    window_->Menu_Undo->trigger();
    QCOMPARE(inTable(), before);
    QCOMPARE(shownOnPanel(), before);
  }
};

// The .moc file included next holds the meta-object code for the Q_OBJECT class above; being
// defined in a .cpp, the class needs it here for its slots to be found and run.
TESVIRK_WIDGET_TEST_MAIN(GlyphEditorTest)
#include "glyph_editor_test.moc"
