// The 한글 조합 panel and the 조합표 window, driven through the real window.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <cstring>
#include <memory>

#include "../common/jamo_fonts.h"
#include "Font_formats.h"
#include "Form_main.h"
#include "Hangul_compose.h"
#include "Ui_controls.h"
#include "Ui_finder.h"
#include "Ui_hangul.h"
#include "Ui_image.h"
#include "Ui_layout.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

// The layout is found by name and the result is dereferenced unchecked, so the name must be one
// the finder knows. 8x4x4 holds 8 sets of 20 initials, 4 of 22 medials and 4 of 28 finals: 160 +
// 88 + 112 = 360 glyphs. The glyph numbers expected below follow from that order.
const tesvirk::HangulLayout& Layout8() {
  return *tesvirk::FindHangulLayout("8x4x4");
}

// The 16x16 glyph a view shows at (x, y), as 32 bytes of raw rows, at `zoom`.
std::vector<uint8_t> GlyphShown(const QImage& image, int x, int y, int zoom) {
  // Starts as all paper; only dark pixels set bits, so a view that draws nothing gives 32 zero
  // bytes, which the tests use to mean blank.
  std::vector<uint8_t> glyph(32, 0);
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      // One pixel is sampled for each font pixel, and anything darker than mid-grey counts as ink.
      // The leftmost column is the high bit: row 1, column 9 goes to byte 3 with mask 0x40.
      if (qGray(image.pixel(x + col * zoom, y + row * zoom)) < 128)
        glyph[static_cast<size_t>(row * 2 + col / 8)] |= static_cast<uint8_t>(0x80 >> (col % 8));
    }
  }
  return glyph;
}

// A pointer move over `widget`, delivered as the window system would.
void PointAt(QWidget* widget, QPoint at) {
  // No button is held, so this is a plain hover. The global position is worked out from the widget
  // because the event carries both.
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

// The expected picture, made by the composer straight from the font's bytes with no window
// involved. A font that cannot be opened gives an empty vector, which never equals the 32 bytes of
// GlyphShown, so a comparison fails instead of passing on two blanks.
std::vector<uint8_t> Composed(const Bytes& font, uint32_t code) {
  tesvirk::JamoFont jamo;
  if (tesvirk::JamoFont::Open(font, Layout8(), 0, false, jamo)) return {};
  std::vector<uint8_t> glyph(32);
  jamo.Compose(code, glyph.data());
  return glyph;
}

// Claims every key before shortcuts are looked up.
class TGreedyEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  // Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut;
  // accepting it asks for the key as ordinary input. Every other event keeps the line edit's own
  // handling.
  bool event(QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return QLineEdit::event(event);
    event->accept();
    return true;
  }
};

}  // namespace

// Each test gets a fresh window from init() and drives it by menu actions, clicks, pointer moves
// and files written to the fixture's directory, then compares grabbed pixels and status text with
// what the composer gives for the same font bytes. Dialogs are answered in advance through Accept,
// Cancel or a responder, so those must be set before the action that opens the dialog. A slot
// ending in _data supplies the rows for the test it is named after, and init() and cleanup() run
// around every row. QObject has to stay the first base for moc.
class HangulTest : public QObject, WindowFixture {
  Q_OBJECT

 private:
  // Both windows are looked up by object name on each call, so renaming one in the program makes
  // these return null. The sheet is found this way too, although it is a top-level window, because
  // it is still a child of the main one.
  THangulPanel* Panel() { return window_->findChild<THangulPanel*>("Dock_Hangul"); }
  THangulSheet* Sheet() { return window_->findChild<THangulSheet*>("Form_HangulSheet"); }
  QAction* Action(const char* name) { return window_->N2->findChild<QAction*>(name); }

  // Loads a font as a person would through the open dialog. The file must exist and the dialog's
  // answer must be in place before the click.
  void Load(const std::string& name, const Bytes& bytes, int kind = 2) {
    WriteBytes(Path(name), bytes);
    Accept(window_->Dial_Open, Path(name), kind);
    window_->Btn_LoadClick(nullptr);
  }

  // A failed QVERIFY returns from this helper only; the calling test runs on, already marked as
  // failed.
  void OpenPanel() {
    Action("Menu_Hangul")->trigger();
    QVERIFY(Panel()->isVisible());
  }

  QString Status() { return Panel()->Label_HangulStatus->text(); }

 private slots:
  void init() {
    Open();
    // Rebuilt for every test. Glyphs of this font can still be told apart after they are laid over
    // one another, which is what lets ShownGlyphs name the pieces in a composed picture.
    numbered_ = jamo_fonts::NumberedFont(Layout8());
  }
  void cleanup() { Close(); }

  void panelIsHiddenUntilAskedFor() {
    QVERIFY(Panel() != nullptr);
    QVERIFY(!Panel()->isVisible());
    QCOMPARE(Action("Menu_Hangul")->text(), QStringLiteral("한글 조합"));
    QCOMPARE(Action("Menu_HangulSheet")->text(), QStringLiteral("조합표"));
    OpenPanel();
    QCOMPARE(window_->dockWidgetArea(Panel()), Qt::BottomDockWidgetArea);
    // No font has been loaded yet, so the panel has to say so rather than show an empty status.
    QVERIFY(Status().contains(QStringLiteral("글꼴이 없습니다")));
  }

  void typedSyllablesAreComposedAndTheirPiecesMarked() {
    Load("jamo.fnt", numbered_);
    OpenPanel();
    QVERIFY2(Status().contains(QStringLiteral("8×4×4")), qPrintable(Status()));
    Panel()->Edit_HangulText->setText(QStringLiteral("각a"));
    THangulTextView* view = Panel()->View_HangulText;
    // A syllable takes a 16-pixel cell and a Latin letter an 8-pixel one, even with no Latin font
    // to draw it.
    QCOMPARE(view->width(), 16 + 8);
    const QImage shown = view->grab().toImage();
    const std::vector<uint8_t> glyph = GlyphShown(shown, 0, 0, 1);
    QCOMPARE(glyph, Composed(numbered_, 0xAC01));
    // Checked apart from the composer, so a mistake shared by the view and Composed still shows.
    // With sets counted from 1: ㄱ in initial set 6 is 5 × 20 + 1 = 101, ㅏ in medial set 3 is 160 +
    // 2 × 22 + 1 = 205, and ㄱ in final set 1 is 248 + 1 = 249.
    QCOMPARE(jamo_fonts::ShownGlyphs(glyph.data()), (std::vector<int32_t>{101, 205, 249}));
    QVERIFY(Status().contains(QStringLiteral("라틴 글꼴이 없어")));

    // Inside the syllable's cell, which covers x from 0 to 15.
    PointAt(view, QPoint(5, 5));
    QCOMPARE(
        Panel()->Label_HangulPieces->text(),
        QStringLiteral("각 U+AC01 — 초성 ㄱ 6벌 101번 · 중성 ㅏ 3벌 205번 · 종성 ㄱ 1벌 249번"));
    const std::vector<TSheetMark>& marks = window_->Image_Font->Marks();
    QCOMPARE(marks.size(), size_t{3});
    const int64_t glyphs[] = {101, 205, 249};
    // A set drops duplicates, so a size of 3 afterwards proves that no two pieces share a colour.
    QSet<QRgb> colours;
    for (size_t i = 0; i < 3; ++i) {
      QCOMPARE(marks[i].glyph, glyphs[i]);
      colours.insert(marks[i].colour.rgb());
    }
    QCOMPARE(colours.size(), 3);
    // Each is drawn around its cell: the top-left pixel of 101's cell is the initial's colour.
    const QImage sheet = window_->Image_Font->grab().toImage();
    // The sheet view can be scrolled, so its offset is taken from the cell's place. With 48 glyphs
    // to a row, 101 is column 5 of row 2, at (80, 32) before scrolling.
    const int64_t left = window_->Image_Font->Left(), top = window_->Image_Font->Top();
    QCOMPARE(
        sheet.pixel(static_cast<int>(101 % 48 * 16 - left), static_cast<int>(101 / 48 * 16 - top)),
        marks[0].colour.rgb());

    // Off the syllable, onto a Latin letter: the marks go.
    PointAt(view, QPoint(20, 5));
    QVERIFY2(Panel()->Label_HangulPieces->text().isEmpty(),
             qPrintable(Panel()->Label_HangulPieces->text()));
    QVERIFY(window_->Image_Font->Marks().empty());

    // The window's zoom draws the text larger, every font pixel a square.
    window_->Menu_ZoomIn->trigger();
    QCOMPARE(view->width(), (16 + 8) * 2);
    // At zoom 2 each font pixel is a 2 × 2 square. Starting at (1, 1) samples the lower right
    // pixel of each square, so a square that is only partly filled would be caught.
    QCOMPARE(GlyphShown(view->grab().toImage(), 1, 1, 2), Composed(numbered_, 0xAC01));

    // Another font loaded while the panel is open is taken up at once.
    Load("ten.fnt", jamo_fonts::NumberedFont(*tesvirk::FindHangulLayout("10x4x4")));
    QVERIFY2(Status().contains(QStringLiteral("10×4×4")), qPrintable(Status()));
  }

  // Every menu key works while the text box has the focus (a line edit would take Ctrl+E to
  // the end of its line), sent through the window system's path as a key press.
  void menuKeysWorkFromTheTextBox_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("불러오기") << "Menu_Load" << int(Qt::Key_O) << ctrl;
    QTest::newRow("저장하기") << "Menu_Save" << int(Qt::Key_S) << ctrl;
    QTest::newRow("끝내기") << "Menu_Exit" << int(Qt::Key_Q) << ctrl;
    QTest::newRow("확대 +") << "Menu_ZoomIn" << int(Qt::Key_Plus) << ctrl;
    QTest::newRow("확대 =") << "Menu_ZoomIn" << int(Qt::Key_Equal) << ctrl;
    QTest::newRow("축소") << "Menu_ZoomOut" << int(Qt::Key_Minus) << ctrl;
    QTest::newRow("원래 크기") << "Menu_ZoomReset" << int(Qt::Key_0) << ctrl;
    QTest::newRow("글꼴 번호로 가기") << "Menu_GoTo" << int(Qt::Key_G) << ctrl;
    QTest::newRow("16진수로 보기") << "Menu_Hex" << int(Qt::Key_H) << ctrl;
    QTest::newRow("내보내기") << "Menu_Export" << int(Qt::Key_E) << ctrl;
    QTest::newRow("글꼴 찾기") << "Menu_Find" << int(Qt::Key_F) << ctrl;
    QTest::newRow("한글 조합") << "Menu_Hangul" << int(Qt::Key_J) << ctrl;
    QTest::newRow("조합표") << "Menu_HangulSheet" << int(Qt::Key_J)
                            << int(ctrl | Qt::ShiftModifier);
  }

  void menuKeysWorkFromTheTextBox() {
    QFETCH(QString, action);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Some of the commands open a dialog or ask for a number. Cancelled answers let them return at
    // once, so the test never waits for a person.
    Cancel(window_->Dial_Open);
    Cancel(window_->Finder->Dial_Files);
    window_->GoToResponder = [] { return std::nullopt; };
    OpenPanel();
    // Besides the text box, a field that claims every key before shortcuts are looked up, as
    // a line edit claims Ctrl+E (to the end of the line) under X11's key bindings.
    auto* greedy = new TGreedyEdit(Panel()->widget());
    // A child added to a parent that is already showing stays hidden until shown, and a hidden
    // field cannot take the focus.
    greedy->show();
    auto* command = window_->findChild<QAction*>(action);
    QVERIFY(command != nullptr);
    // The spy lives through both fields, which is why the loop compares with the count taken
    // before each key press rather than with 1.
    QSignalSpy triggered(command, &QAction::triggered);
    for (QLineEdit* edit : {Panel()->Edit_HangulText, static_cast<QLineEdit*>(greedy)}) {
      // Shortcuts and focus both need an active window, so this is waited for before the field is
      // given the focus.
      window_->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(window_.get()));
      edit->setText(QStringLiteral("ab"));
      // At the start of the text, a key that leaked into the box would show: Ctrl+E taken as an
      // editing key would move the cursor to 2.
      edit->setCursorPosition(0);
      edit->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
      const int before = triggered.count();
      QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
      QCOMPARE(triggered.count(), before + 1);
      // The key went to the command, not into the box.
      QCOMPARE(edit->text(), QStringLiteral("ab"));
      QCOMPARE(edit->cursorPosition(), 0);
      // The quit command hides the window, and waiting for it to become active again for the
      // second field would fail.
      if (!window_->isVisible()) break;  // 끝내기
    }
  }

  // A text field keeps its editing keys even where a menu command has the same key; anywhere
  // else the command has it.
  void textBoxKeepsItsEditingKeys_data() {
    QTest::addColumn<int>("standard");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("clipboardAfter");
    // Typed "ab", all of it selected, "c" on the clipboard, then the key.
    QTest::newRow("undo") << int(QKeySequence::Undo) << ""
                          << "c";
    QTest::newRow("cut") << int(QKeySequence::Cut) << ""
                         << "ab";
    QTest::newRow("copy") << int(QKeySequence::Copy) << "ab"
                          << "ab";
    QTest::newRow("paste") << int(QKeySequence::Paste) << "c"
                           << "c";
    // Undone first; then nothing selected.
    QTest::newRow("redo") << int(QKeySequence::Redo) << "ab"
                          << "c";
    QTest::newRow("select all") << int(QKeySequence::SelectAll) << "ab"
                                << "c";
  }

  void textBoxKeepsItsEditingKeys() {
    QFETCH(int, standard);
    QFETCH(QString, textAfter);
    QFETCH(QString, clipboardAfter);
    const QKeySequence sequence(static_cast<QKeySequence::StandardKey>(standard));
    // A platform may have no key for a standard command; sequence[0] below needs at least one.
    QVERIFY(!sequence.isEmpty());
    // The window's own command where one has the key (the clipboard's under 편집), else one
    // added for the test.
    QAction* command = nullptr;
    // Disabled actions are passed over because their shortcuts do not fire and the final count of
    // 1 could not be reached.
    for (QAction* action : window_->findChildren<QAction*>())
      if (action->isEnabled() && action->shortcuts().contains(sequence)) command = action;
    // The key has to belong to some command, or the count of 0 below would hold for no reason.
    if (command == nullptr) {
      command = window_->N2->addAction(QStringLiteral("시험"));
      command->setShortcut(sequence);
    }
    QSignalSpy triggered(command, &QAction::triggered);
    OpenPanel();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QLineEdit* edit = Panel()->Edit_HangulText;
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QCOMPARE(edit->text(), QStringLiteral("ab"));
    // The order matters: the letters are typed first so that there is something to undo, and the
    // clipboard is set last so that "c" is known to be there before the key.
    edit->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("c"));
    // Redo needs an undone step to bring back, and select-all must start with nothing selected or
    // it would pass without doing anything.
    if (standard == QKeySequence::Redo) edit->undo();
    if (standard == QKeySequence::SelectAll) edit->deselect();
    const QKeyCombination combination = sequence[0];
    QTest::keyClick(edit, combination.key(), combination.keyboardModifiers());
    // The field had the focus, so it kept the key and the command stayed quiet.
    QCOMPARE(triggered.count(), 0);
    QCOMPARE(edit->text(), textAfter);
    QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
    if (standard == QKeySequence::SelectAll) QCOMPARE(edit->selectedText(), textAfter);

    // The same key with the focus outside a text field now reaches the command. This also proves
    // that the spy was on an action the key can trigger, which gives the earlier 0 its meaning.
    window_->Sb_Font->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window_->Sb_Font));
    QTest::keyClick(window_->Sb_Font, combination.key(), combination.keyboardModifiers());
    QCOMPARE(triggered.count(), 1);
  }

  void stampingPreviewStillWorksBesideThePanel() {
    Load("jamo.fnt", numbered_);
    OpenPanel();
    // Three pixels into column 5 of row 2, which is glyph 2 × 48 + 5 = 101.
    window_->Image_FontMouseMove(nullptr, {}, 5 * 16 + 3, 2 * 16 + 3);
    QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("101"));
    window_->Shape_BoxMouseDown(nullptr, Qt::LeftButton, {}, 0, 0);
    // The preview must show the font's own glyph, untouched by the panel: bytes 101 × 32 = 3232 up
    // to 3264.
    QCOMPARE(GlyphShown(window_->Image_Char->grab().toImage(), 0, 0, 1),
             std::vector<uint8_t>(numbered_.begin() + 101 * 32, numbered_.begin() + 102 * 32));
  }

  // Composing takes 16 x 16 glyphs: a font of another cell says so in the panel and the
  // 조합표, naming its cell, and composes nothing.
  void otherCellsSayTheyCannotCompose() {
    tesvirk::Font font;
    font.cellWidth = 12;
    font.cellHeight = 12;
    // 360 glyphs is exactly what 8x4x4 needs, so the cell size is the only thing left to refuse.
    font.bits.assign(static_cast<size_t>(360) * font.GlyphBytes(), 0xF0);
    Bytes bytes;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::WriteFont(font, tesvirk::Format::Psf2, {}, bytes, warnings));
    // A font that composes is loaded first and both views are opened on it, so the test also shows
    // that they drop it when the new font arrives.
    Load("jamo.fnt", numbered_);
    OpenPanel();
    Action("Menu_HangulSheet")->trigger();
    WriteBytes(Path("small.psf"), bytes);
    window_->OpenNamed({Path("small.psf")});
    const QString says = QStringLiteral("12×12 글꼴로는 한글을 조합할 수 없습니다");
    QVERIFY2(Status().contains(says), qPrintable(Status()));
    QVERIFY2(Sheet()->Label_HangulSheetInfo->text().contains(says),
             qPrintable(Sheet()->Label_HangulSheetInfo->text()));
    QVERIFY(Sheet()->Syllables().bits.empty());
    QVERIFY(!Sheet()->Btn_HangulSheetExport->isEnabled());
    Sheet()->close();
  }

  // A jamo font opened past its header, at the layout's offset, composes at once: the header
  // is not offered again.
  void aHeaderSkippedByTheLayoutIsNotOfferedAgain() {
    Bytes font = {'J', 'M', 'O'};
    font.insert(font.end(), numbered_.begin(), numbered_.end());
    WriteBytes(Path("header.fnt"), font);
    window_->LayoutResponder = [](TLayoutDialog& dialog) {
      // The offset equals the three bytes put before the font, so the glyphs start where the
      // layout expects them.
      dialog.SetLayout({.width = 16, .height = 16, .offset = 3});
      return true;
    };
    window_->OpenNamed({Path("header.fnt")});
    QCOMPARE(window_->Document->Origin().layout.offset, int64_t{3});
    OpenPanel();
    QVERIFY2(Status().contains(QStringLiteral("8×4×4 배열로 조합")), qPrintable(Status()));
    QVERIFY(!Panel()->Btn_HangulSkip->isVisible());
    Panel()->Edit_HangulText->setText(QStringLiteral("각"));
    QCOMPARE(GlyphShown(Panel()->View_HangulText->grab().toImage(), 0, 0, 1),
             Composed(numbered_, 0xAC01));
  }

  void fontsThatFitNoLayoutSaySoAndOfferAChoice_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<int>("choose");  // combo index, 0 none
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("composes");
    // The glyph count is in units of 32 bytes whatever the kind, so this row writes 720 × 32 =
    // 23,040 bytes. 400 in the last row is the full 10x4x4 size, 200 + 88 + 112, and so needs no
    // choice.
    QTest::newRow("1-byte") << 1 << 720 << 0 << "1 Byte 글꼴로는" << false;
    QTest::newRow("too small, none chosen") << 2 << 100 << 0 << "맞지 않습니다" << false;
    QTest::newRow("too small, 8x4x4 chosen") << 2 << 100 << 1 << "작습니다" << false;
    QTest::newRow("larger, 8x4x4 chosen") << 2 << 500 << 1 << "8×4×4 배열로 조합" << true;
    QTest::newRow("exact 10x4x4") << 2 << 400 << 0 << "10×4×4 배열로 조합" << true;
  }

  void fontsThatFitNoLayoutSaySoAndOfferAChoice() {
    QFETCH(int, kind);
    QFETCH(int, glyphs);
    QFETCH(int, choose);
    QFETCH(QString, says);
    QFETCH(bool, composes);
    Bytes font = numbered_;
    // Cuts the numbered font short or pads it with 0x11 bytes. In the 500-glyph row the first 360
    // glyphs are intact, so 8x4x4 still composes from them.
    font.resize(static_cast<size_t>(glyphs) * 32, 0x11);
    Load("odd.fnt", font, kind);
    OpenPanel();
    Panel()->Edit_HangulText->setText(QStringLiteral("한"));
    if (choose > 0) {
      QVERIFY(Status().contains(QStringLiteral("고르십시오")));
      Panel()->Combo_HangulLayout->setCurrentIndex(choose);
      // Qt emits activated only when a person picks an item, not when the index is set from code,
      // so the test sends it itself.
      emit Panel()->Combo_HangulLayout->activated(choose);
    }
    QVERIFY2(Status().contains(says), qPrintable(Status()));
    const QImage shown = Panel()->View_HangulText->grab().toImage();
    // Ink of any shape is enough here; the status text tells which layout was used.
    const bool inked = GlyphShown(shown, 0, 0, 1) != std::vector<uint8_t>(32, 0);
    QCOMPARE(inked, composes);
  }

  // Whether the font came through the open dialog or was named on the command line.
  void aFewHeaderBytesAreSkippedWhenAccepted_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("open dialog") << false;
    QTest::newRow("command line") << true;
  }

  void aFewHeaderBytesAreSkippedWhenAccepted() {
    QFETCH(bool, named);
    Bytes font = {'J', 'M', 'O'};
    font.insert(font.end(), numbered_.begin(), numbered_.end());
    if (named) {
      // The window already holds a usable font, so the named file has to replace it and still
      // bring up the offer to skip.
      Load("other.fnt", numbered_);
      WriteBytes(Path("header.fnt"), font);
      window_->LayoutResponder = [](TLayoutDialog& dialog) {
        dialog.SetLayout(tesvirk::RawLayout::OfKind(2));
        return true;
      };
      window_->OpenNamed({Path("header.fnt")});
    } else {
      Load("header.fnt", font);
    }
    OpenPanel();
    QVERIFY2(Status().contains(QStringLiteral("3바이트")), qPrintable(Status()));
    QVERIFY(Panel()->Btn_HangulSkip->isVisible());
    Panel()->Edit_HangulText->setText(QStringLiteral("ㅎ"));
    // Until the skip is accepted nothing is composed, since every glyph would be read three bytes
    // out of place.
    QCOMPARE(GlyphShown(Panel()->View_HangulText->grab().toImage(), 0, 0, 1),
             std::vector<uint8_t>(32, 0));
    QTest::mouseClick(Panel()->Btn_HangulSkip, Qt::LeftButton);
    QVERIFY(!Panel()->Btn_HangulSkip->isVisible());
    QVERIFY2(Status().contains(QStringLiteral("건너뜀")), qPrintable(Status()));
    const std::vector<uint8_t> glyph =
        GlyphShown(Panel()->View_HangulText->grab().toImage(), 0, 0, 1);
    // A lone ㅎ is drawn from the first initial set, where it is number 19; no medial or final is
    // laid over it.
    QCOMPARE(jamo_fonts::ShownGlyphs(glyph.data()), std::vector<int32_t>{19});
  }

  void badTextIsToldAndDrawnBlank_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");
    // The syllable between the two surrogates keeps them from forming a pair, so both are counted.
    // The emoji in the next row is a proper pair, and is refused for lying outside the BMP
    // instead.
    QTest::newRow("unpaired surrogates")
        << QString(QChar(0xD800)) + QStringLiteral("가") + QChar(0xDC00) << "서로게이트 2개";
    QTest::newRow("outside the BMP") << QStringLiteral("가\U0001F600") << "BMP";
    QTest::newRow("100,000 characters") << QString(100000, QChar(0xD55C)) << "처음 4096자";
  }

  void badTextIsToldAndDrawnBlank() {
    QFETCH(QString, text);
    QFETCH(QString, says);
    Load("jamo.fnt", numbered_);
    OpenPanel();
    // Pasted, as a person would.
    Panel()->Edit_HangulText->insert(text);
    QVERIFY2(Status().contains(says), qPrintable(Status()));
    // Each character takes at most a 16-pixel cell, so the limit on characters also bounds the
    // view's width, even for the 100,000-character row.
    QVERIFY(Panel()->View_HangulText->width() <= int{tesvirk::MaxTextCodes} * 16);
  }

  void latinCompanionDrawsTheRest() {
    // 256 glyphs of 16 rows, one byte a row. Only row 3 of each is inked, with the glyph's own
    // number as its bits, so one row of pixels tells which glyph was drawn.
    Bytes latin(4096, 0);
    for (size_t n = 0; n < 256; ++n)
      latin[n * 16 + 3] = static_cast<uint8_t>(n);
    WriteBytes(Path("cp437.fnt"), latin);
    WriteBytes(Path("short.fnt"), Bytes(100, 0xFF));
    Load("jamo.fnt", numbered_);
    OpenPanel();
    Panel()->Edit_HangulText->setText(QStringLiteral("가é"));

    // A file of the wrong size is tried first: the panel must name the size it needs and keep no
    // companion.
    Panel()->LatinFileResponder = [&] { return QString::fromStdString(Path("short.fnt")); };
    QTest::mouseClick(Panel()->Btn_HangulLatin, Qt::LeftButton);
    QVERIFY2(Status().contains(QStringLiteral("4096바이트")), qPrintable(Status()));
    QVERIFY(Panel()->Latin().Empty());

    Panel()->LatinFileResponder = [&] { return QString::fromStdString(Path("cp437.fnt")); };
    QTest::mouseClick(Panel()->Btn_HangulLatin, Qt::LeftButton);
    QVERIFY(!Panel()->Latin().Empty());
    const QImage shown = Panel()->View_HangulText->grab().toImage();
    QCOMPARE(shown.width(), 24);
    // 0x82 is 10000010, so exactly pixels 0 and 6 are dark. The letter's cell starts at x = 16,
    // after the syllable.
    for (int x = 0; x < 8; ++x)  // é is 0x82 in code page 437
      QCOMPARE(qGray(shown.pixel(16 + x, 3)) < 128, ((0x82 << x) & 0x80) != 0);

    // A companion in a standard format does as well as a raw one.
    tesvirk::Font psf;
    psf.cellWidth = 8;
    psf.bits = latin;
    Bytes written;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::WriteFont(psf, tesvirk::Format::Psf2, {}, written, warnings));
    WriteBytes(Path("cp437.psf"), written);
    Panel()->LatinFileResponder = [&] { return QString::fromStdString(Path("cp437.psf")); };
    QTest::mouseClick(Panel()->Btn_HangulLatin, Qt::LeftButton);
    QVERIFY(Panel()->Btn_HangulLatin->text().endsWith(QStringLiteral("cp437.psf")));
    // The same glyphs from a different container must give the same picture, pixel for pixel.
    QCOMPARE(Panel()->View_HangulText->grab().toImage(), shown);
  }

  void proofSheetShowsEverySyllableAndExports() {
    Load("jamo.fnt", numbered_);
    Action("Menu_HangulSheet")->trigger();
    THangulSheet* sheet = Sheet();
    QVERIFY(sheet->isVisible());
    QVERIFY(sheet->isWindow());
    QCOMPARE(sheet->windowTitle(), QStringLiteral("조합표"));
    THangulSheetView* view = sheet->Image_HangulSheet;
    // 11,172 syllables at 48 to a row, rounded up, make 233 rows. The last row holds 36 of them
    // and leaves 12 cells empty.
    QCOMPARE(view->size(), QSize(48 * 16, (11172 + 47) / 48 * 16));
    // The sheet follows the main window's zoom, and is set back to 1 because the positions below
    // count 16-pixel cells.
    window_->Sb_Font->SetZoom(2);
    QCOMPARE(view->size(), QSize(48 * 32, (11172 + 47) / 48 * 32));
    window_->Sb_Font->SetZoom(1);

    // Syllable 49 (갱 U+AC31) is the second row's second cell.
    PointAt(view, QPoint(16 + 4, 16 + 4));
    QCOMPARE(view->Marked(), 49);
    QVERIFY2(sheet->Label_HangulSheetInfo->text().startsWith(QStringLiteral("갱 U+AC31 — 초성 ㄱ")),
             qPrintable(sheet->Label_HangulSheetInfo->text()));
    // Grabs just the marked cell; its bottom left pixel lies on the frame, not on the glyph.
    const QImage shown = view->grab(QRect(16, 16, 16, 16)).toImage();
    QCOMPARE(qRed(shown.pixel(0, 15)), 255);  // the frame
    QCOMPARE(qGreen(shown.pixel(0, 15)), 0);

    sheet->ExportFileResponder = [&] { return QString::fromStdString(Path("sheet.png")); };
    QTest::mouseClick(sheet->Btn_HangulSheetExport, Qt::LeftButton);
    const QImage png(QString::fromStdString(Path("sheet.png")));
    QCOMPARE(png.size(), QSize(768, 233 * 16));
    // The first cell, its neighbour, the start of the second column in row 1, and the last
    // syllable, at column 35 of row 232. Together they catch a wrong row length or a missing end.
    for (const uint32_t s : {0u, 1u, 49u, 11171u}) {
      QCOMPARE(GlyphShown(png, static_cast<int>(s % 48) * 16, static_cast<int>(s / 48) * 16, 1),
               Composed(numbered_, 0xAC00 + s));
    }
    // Past the last syllable the sheet is white.
    QCOMPARE(qGray(png.pixel(767, 233 * 16 - 1)), 255);

    // The path given is a directory, which cannot be written as a file, so the export must fail
    // and say so.
    sheet->ExportFileResponder = [&] { return QString::fromStdString(dir_->Path().string()); };
    QTest::mouseClick(sheet->Btn_HangulSheetExport, Qt::LeftButton);
    QVERIFY(sheet->Label_HangulSheetInfo->text().contains(QStringLiteral("저장하지 못했습니다")));
    sheet->close();
  }

  void proofSheetWithoutAFontSaysSo() {
    Action("Menu_HangulSheet")->trigger();
    QVERIFY(Sheet()->isVisible());
    // With no font there is nothing to export, so the button must be off, though the window itself
    // still opens.
    QVERIFY(!Sheet()->Btn_HangulSheetExport->isEnabled());
    QVERIFY(Sheet()->Label_HangulSheetInfo->text().contains(QStringLiteral("글꼴이 없습니다")));
    Sheet()->close();
  }

 private:
  Bytes numbered_;
};

TESVIRK_WIDGET_TEST_MAIN(HangulTest)
#include "hangul_test.moc"
