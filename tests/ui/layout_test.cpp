// The layout dialog: fields, suggestions, keys, the preview and a layout that does not fit;
// opening through it, again in another layout, and by Return or Escape.
#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

#include "../common/watchdog.h"
#include "Form_main.h"
#include "Raw_layout.h"
#include "Ui_document.h"
#include "Ui_layout.h"
#include "Ui_newfont.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

// Bytes enough that a font in them comes in steps, about a quarter of the bits set; made a word
// at a time, as a sanitized build makes them slowly otherwise.
constexpr size_t LargeSize = size_t{9} << 20;

Bytes LargeBytes(uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(LargeSize);
  for (size_t at = 0; at < bytes.size(); at += 4) {
    const uint32_t word = random() & random();
    std::memcpy(bytes.data() + at, &word, 4);
  }
  return bytes;
}

QString Text(const tesvirk::RawLayout& layout) {
  return QString::fromStdString(tesvirk::LayoutText(layout));
}

}  // namespace

class LayoutTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    // 8 x 14 glyphs after a 100-byte header, and 20 bytes of something else after them.
    rom_ = RandomBytes(100 + 256 * 14 + 20, 5);
    WriteBytes(Path("rom.bin"), rom_);
    good_ = RandomBytes(32 * 60, 91);
    WriteBytes(Path("good.Fnt"), good_);
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
  }
  void cleanup() { Close(); }

  // Every field makes the layout; a suggestion picked fills them; the keys move the offset by a
  // byte and by a glyph; the preview shows the sheet as the layout reads the file.
  void fieldsSuggestionsKeysAndPreview() {
    bool seen = false;
    window_->LayoutResponder = [&](TLayoutDialog& dialog) {
      seen = true;
      [&] {
        QVERIFY(!dialog.Suggestions().empty());
        QCOMPARE(Text(dialog.Layout()), Text(dialog.Suggestions().front().layout));
        dialog.List_Suggestions->setCurrentRow(static_cast<int>(dialog.Suggestions().size()) - 1);
        QCOMPARE(Text(dialog.Layout()), Text(dialog.Suggestions().back().layout));

        dialog.Spin_Width->setValue(8);
        dialog.Spin_Height->setValue(14);
        dialog.Spin_Offset->setValue(100);
        dialog.Spin_Count->setValue(256);
        QVERIFY(dialog.Fits());
        QCOMPARE(Text(dialog.Layout()), QStringLiteral("8x14,offset=100,count=256"));
        QVERIFY2(dialog.Label_Fit->text().contains(QStringLiteral("글꼴 256개")) &&
                     dialog.Label_Fit->text().contains(QStringLiteral("앞 100바이트")) &&
                     dialog.Label_Fit->text().contains(QStringLiteral("뒤 20바이트")),
                 qPrintable(dialog.Label_Fit->text()));
        const tesvirk::GlyphView& shown = dialog.Sb_Preview->Glyphs();
        QCOMPARE(shown.count, int64_t{256});
        QCOMPARE(shown.cellHeight, 14);
        QCOMPARE(Bytes(shown.bits, shown.bits + 14), Bytes(rom_.begin() + 100, rom_.begin() + 114));
        QCOMPARE(dialog.Sb_Preview->Zoom(), window_->Sb_Font->Zoom());

        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(dialog.Layout().offset, int64_t{101});
        QTest::keyClick(&dialog, Qt::Key_Left, Qt::AltModifier);
        QTest::keyClick(&dialog, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(dialog.Layout().offset, int64_t{86});
        QTest::keyClick(&dialog, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(dialog.Layout().offset, int64_t{100});

        for (QCheckBox* check : {dialog.Check_Reverse, dialog.Check_Inverse})
          check->setChecked(true);
        dialog.Spin_Stride->setValue(15);
        dialog.Spin_Count->setValue(200);
        QCOMPARE(Text(dialog.Layout()),
                 QStringLiteral("8x14,offset=100,count=200,stride=15,lsb,inverse"));
        dialog.Check_Cols->setChecked(true);
        dialog.Check_Pages->setChecked(true);
        QCOMPARE(Text(dialog.Layout()),
                 QStringLiteral("8x14,offset=100,count=200,stride=15,cols,pages,msb,inverse"));
        dialog.hide();
      }();
      return false;
    };
    window_->OpenNamed({Path("rom.bin")});
    QVERIFY(seen);
    QCOMPARE(window_->FontFileName(), Path("good.Fnt"));
  }

  // A layout that does not fit says why in the window's words and cannot be accepted; the font
  // open stays.
  void aLayoutThatDoesNotFitCannotBeAccepted_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stride");
    QTest::newRow("offset past the file") << 5000 << 0 << 0;
    QTest::newRow("more glyphs than the file holds") << 100 << 300 << 0;
    QTest::newRow("stride below a glyph") << 100 << 0 << 10;
  }

  void aLayoutThatDoesNotFitCannotBeAccepted() {
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(int, stride);
    window_->LayoutResponder = [&](TLayoutDialog& dialog) {
      dialog.Spin_Width->setValue(8);
      dialog.Spin_Height->setValue(14);
      dialog.Spin_Offset->setValue(offset);
      dialog.Spin_Count->setValue(count);
      dialog.Spin_Stride->setValue(stride);
      [&] {
        QVERIFY(!dialog.Fits());
        QVERIFY(!dialog.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        QVERIFY2(dialog.Label_Fit->text().startsWith(
                     QStringLiteral("이 배치는 파일에 맞지 않습니다.")) &&
                     dialog.Label_Fit->text().contains(QStringLiteral("rom.bin")),
                 qPrintable(dialog.Label_Fit->text()));
        QVERIFY(!dialog.Sb_Preview->HasGlyphs());
      }();
      return true;
    };
    window_->OpenNamed({Path("rom.bin")});
    QVERIFY(notices_->seen.empty());
    QCOMPARE(window_->FontFileName(), Path("good.Fnt"));
    QCOMPARE(window_->Document->Glyphs().count, int64_t{60});
  }

  // The open dialog's last entry takes any file through the layout dialog; 다시 열기 brings the
  // same file back in the dialog, filled in with the layout it has now.
  void openedInALayoutAndReopenedInAnother() {
    window_->LayoutResponder = [](TLayoutDialog& dialog) {
      dialog.SetLayout({.width = 8, .height = 14, .offset = 100, .count = 256});
      return true;
    };
    Accept(window_->Dial_Open, Path("rom.bin"), TMainWin::OtherLayoutEntry);
    window_->Btn_LoadClick(nullptr);
    QVERIFY(notices_->seen.empty());
    const tesvirk::GlyphView& shown = window_->Sb_Font->Glyphs();
    QCOMPARE(shown.count, int64_t{256});
    QCOMPARE(shown.cellHeight, 14);
    QCOMPARE(Bytes(shown.bits, shown.bits + 256 * 14),
             Bytes(rom_.begin() + 100, rom_.begin() + 100 + 256 * 14));
    QCOMPARE(window_->Document->Origin().tailBytes, int64_t{20});
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("256"));
    window_->Sb_Font->Mark(2);
    QVERIFY2(window_->Label_Layout->text().endsWith(QStringLiteral("파일 위치 0x80")),
             qPrintable(window_->Label_Layout->text()));

    QString filled;
    window_->LayoutResponder = [&](TLayoutDialog& dialog) {
      filled = Text(dialog.Layout());
      dialog.Spin_Offset->setValue(114);
      dialog.Spin_Count->setValue(255);
      return true;
    };
    QCOMPARE(window_->Menu_Reopen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    window_->Menu_Reopen->trigger();
    QCOMPARE(filled, QStringLiteral("8x14,offset=100,count=256"));
    QCOMPARE(window_->Document->Glyphs().count, int64_t{255});
    QCOMPARE(Bytes(window_->Sb_Font->Glyphs().bits, window_->Sb_Font->Glyphs().bits + 14),
             Bytes(rom_.begin() + 114, rom_.begin() + 128));
  }

  // In the real dialog Return opens the best suggestion; Escape leaves it, and nothing changes.
  void returnOpensAndEscapeLeaves_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("count");
    QTest::newRow("Return") << int(Qt::Key_Return) << 256;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 60;
  }

  void returnOpensAndEscapeLeaves() {
    QFETCH(int, key);
    QFETCH(int, count);
    Bytes font = RandomBytes(4096, 8);
    std::fill_n(font.begin() + 0x20 * 16, 16, 0);
    std::fill_n(font.begin() + 0xDB * 16, 16, 0xFF);
    WriteBytes(Path("pc.bin"), font);
    QString offered;
    OnNextModal([&](QWidget* modal) {
      if (auto* dialog = qobject_cast<TLayoutDialog*>(modal)) offered = Text(dialog->Layout());
      QTest::keyClick(modal, Qt::Key(key));
    });
    {
      Watchdog watchdog("the layout dialog", std::chrono::seconds(20));
      window_->OpenNamed({Path("pc.bin")});
    }
    QCOMPARE(offered, QStringLiteral("8x16,offset=0,count=256"));
    QVERIFY(notices_->seen.empty());
    QCOMPARE(window_->Document->Glyphs().count, int64_t{count});
    // Left with Escape, the window says so where it stays in view, with no box to close.
    QCOMPARE(window_->Label_Status->text(),
             key == Qt::Key_Escape ? QStringLiteral("pc.bin: 배치를 고르지 않아 열지 않았습니다.")
                                   : QString());
    QVERIFY(window_->Label_Status->isVisible());
  }

  // Return on a layout that does not fit opens nothing and leaves the dialog up, though the
  // disabled 열기 had the keyboard: it goes to the fields, not to 취소.
  void returnOnALayoutThatDoesNotFitKeepsTheDialogUp() {
    WriteBytes(Path("pc.bin"), RandomBytes(4096, 8));
    bool upAfterReturn = false;
    OnNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<TLayoutDialog*>(modal);
      if (dialog == nullptr) return;
      QVERIFY(QTest::qWaitForWindowActive(dialog));
      QVERIFY(dialog->Buttons->button(QDialogButtonBox::Ok)->hasFocus());
      dialog->Spin_Offset->setValue(5000);
      QVERIFY(!dialog->Fits());
      const auto focused = [&]() -> QWidget* {
        return dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
      };
      QTest::keyClick(focused(), Qt::Key_Return);
      upAfterReturn = dialog->isVisible();
      if (upAfterReturn) QTest::keyClick(focused(), Qt::Key_Escape);
    });
    {
      Watchdog watchdog("the layout dialog", std::chrono::seconds(20));
      window_->OpenNamed({Path("pc.bin")});
    }
    QVERIFY(upAfterReturn);
    QVERIFY(notices_->seen.empty());
    QCOMPARE(window_->FontFileName(), Path("good.Fnt"));
  }

  // A dropped file of no bytes is told, naming it, before any dialog; the font open stays.
  void aDroppedEmptyFileIsTold() {
    WriteBytes(Path("empty.Fnt"), {});
    int asked = 0;
    window_->LayoutResponder = [&](TLayoutDialog&) { return ++asked, true; };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("empty.Fnt")))});
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &enter);
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &drop);
    QTRY_VERIFY(!notices_->seen.empty());
    QCOMPARE(asked, 0);
    QVERIFY(ToldOf(notices_->seen, notice::NoWholeGlyph, Path("empty.Fnt")));
    QCOMPARE(window_->FontFileName(), Path("good.Fnt"));
    QCOMPARE(window_->Sb_Font->Glyphs().count, int64_t{60});
  }

  // Saved over its own file, a font in any layout leaves every byte that is not glyph data as
  // it was: unchanged, the file comes back byte for byte. A new file holds just the glyphs.
  void savedOverItsFileInAnyLayout_data() {
    QTest::addColumn<QString>("layout");
    QTest::newRow("plain 8x14") << "8x14";
    QTest::newRow("lsb") << "8x14,lsb";
    QTest::newRow("stride with padding") << "8x14,stride=16";
    QTest::newRow("cols") << "8x14,cols";
    QTest::newRow("cols, pages, msb") << "8x14,cols,pages,msb";
    QTest::newRow("inverse, 12 wide") << "12x12,inverse";
  }

  void savedOverItsFileInAnyLayout() {
    QFETCH(QString, layout);
    tesvirk::RawLayout parsed;
    QVERIFY(!tesvirk::ParseLayout(layout.toStdString(), parsed));
    const Bytes file = RandomBytes(static_cast<size_t>(parsed.Stride()) * 64, 13);
    WriteBytes(Path("font.bin"), file);
    window_->LayoutResponder = [&](TLayoutDialog& dialog) {
      dialog.SetLayout(parsed);
      return true;
    };
    Accept(window_->Dial_Open, Path("font.bin"), TMainWin::OtherLayoutEntry);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(window_->Document->Glyphs().count, int64_t{64});
    Accept(window_->Dial_Save, Path("font.bin"));
    window_->Btn_SaveClick(nullptr);
    QVERIFY(notices_->seen.empty());
    QVERIFY(ReadBytes(Path("font.bin")) == file);

    // Elsewhere: the glyphs alone in the same layout, padding 0, and read back the same.
    Accept(window_->Dial_Save, Path("copy.bin"));
    window_->Btn_SaveClick(nullptr);
    QVERIFY(notices_->seen.empty());
    const Bytes copy = ReadBytes(Path("copy.bin"));
    tesvirk::RawLayout fitted = parsed;
    QVERIFY(!tesvirk::FitLayout(fitted, copy.size()));
    QCOMPARE(fitted.count, int64_t{64});
    tesvirk::Font read;
    QVERIFY(!tesvirk::ReadRawLayout(copy, fitted, read));
    const tesvirk::GlyphView& shown = window_->Document->Glyphs();
    QVERIFY(read.bits == Bytes(shown.bits, shown.bits + 64 * shown.GlyphBytes()));
  }

  // A file with more than glyphs in it asks once before the first save over it, 아니요 first;
  // 아니요 writes nothing.
  void aFileWithOtherDataAsksOnce() {
    window_->LayoutResponder = [](TLayoutDialog& dialog) {
      dialog.SetLayout({.width = 8, .height = 14, .offset = 100, .count = 256});
      return true;
    };
    Accept(window_->Dial_Open, Path("rom.bin"), TMainWin::OtherLayoutEntry);
    window_->Btn_LoadClick(nullptr);
    const auto inode = [&] {
      struct stat info {};
      ::stat(Path("rom.bin").c_str(), &info);
      return info.st_ino;
    };
    const auto before = inode();
    for (const char* answer : std::initializer_list<const char*>{"아니요", "예", nullptr}) {
      QString asked;
      QString defaultButton;
      if (answer != nullptr)
        OnNextModal([&](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          if (box == nullptr) return;
          asked = box->text();
          defaultButton = box->defaultButton()->text();
          for (QAbstractButton* button : box->buttons())
            if (button->text() == QString::fromUtf8(answer)) button->click();
        });
      Accept(window_->Dial_Save, Path("rom.bin"));
      window_->Btn_SaveClick(nullptr);
      QVERIFY(notices_->seen.empty());
      QVERIFY(ReadBytes(Path("rom.bin")) == rom_);
      if (answer == nullptr) continue;
      QCOMPARE(asked,
               QStringLiteral(
                   "글꼴이 아닌 데이터가 함께 있는 파일입니다. 글꼴 부분만 바꿔서 저장할까요?"));
      QCOMPARE(defaultButton, QStringLiteral("아니요"));
      QCOMPARE(inode() == before, QByteArray(answer) == "아니요");
    }
  }

  // A file that changed after it was opened is not saved over: a notice names it and says
  // why, nothing is written, and the font stays shown.
  void aFileChangedSinceOpeningIsNotSavedOver_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("shrunk") << "shrunk";
    QTest::newRow("grown") << "grown";
    QTest::newRow("vanished") << "vanished";
    QTest::newRow("rewritten, same size") << "rewritten";
  }

  void aFileChangedSinceOpeningIsNotSavedOver() {
    QFETCH(QString, change);
    const Bytes file = RandomBytes(14 * 256, 4);
    WriteBytes(Path("vga.bin"), file);
    window_->LayoutResponder = [](TLayoutDialog& dialog) {
      dialog.SetLayout({.width = 8, .height = 14});
      return true;
    };
    Accept(window_->Dial_Open, Path("vga.bin"), TMainWin::OtherLayoutEntry);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(window_->Document->Glyphs().count, int64_t{256});
    Bytes now = file;
    if (change == "shrunk") now.resize(100);
    if (change == "grown") now.push_back(1);
    if (change == "rewritten") std::reverse(now.begin(), now.end());
    if (change == "vanished")
      std::filesystem::remove(Path("vga.bin"));
    else
      WriteBytes(Path("vga.bin"), now);
    if (change == "rewritten")
      std::filesystem::last_write_time(
          Path("vga.bin"), window_->Document->Origin().modified + std::chrono::seconds(5));
    Accept(window_->Dial_Save, Path("vga.bin"));
    window_->Btn_SaveClick(nullptr);
    QCOMPARE(notices_->seen.size(), size_t{1});
    QVERIFY2(QString::fromStdString(notices_->seen.front()).contains(QStringLiteral("vga.bin")),
             notices_->seen.front().c_str());
    QCOMPARE(std::filesystem::exists(Path("vga.bin")), change != "vanished");
    if (change != "vanished") QVERIFY(ReadBytes(Path("vga.bin")) == now);
    QCOMPARE(window_->Sb_Font->Glyphs().count, int64_t{256});
    QCOMPARE(window_->FontFileName(), Path("vga.bin"));
  }

  // A large file in any layout shows its first glyphs at once; the rest come in between
  // events, blank until then, and end up as the whole file read at once gives them. Saving a
  // copy, or going to a glyph not read yet, reads the rest first.
  void aLargeFileInAnyLayoutComesInSteps_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("then");
    QTest::newRow("lsb, waited for") << "8x16,lsb"
                                     << "wait";
    QTest::newRow("cols, saved meanwhile") << "16x16,cols"
                                           << "save";
    QTest::newRow("stride and offset, gone to the end") << "8x14,offset=7,stride=16"
                                                        << "go to";
    QTest::newRow("12 wide, inverse, saved meanwhile") << "12x12,inverse"
                                                       << "save";
  }

  void aLargeFileInAnyLayoutComesInSteps() {
    QFETCH(QString, layout);
    QFETCH(QString, then);
    tesvirk::RawLayout parsed;
    QVERIFY(!tesvirk::ParseLayout(layout.toStdString(), parsed));
    const Bytes file = LargeBytes(21);
    WriteBytes(Path("large.bin"), file);
    tesvirk::Font whole;
    QVERIFY(!tesvirk::ReadRawLayout(file, parsed, whole));
    const size_t glyphBytes = whole.GlyphBytes();
    window_->LayoutResponder = [&](TLayoutDialog& dialog) {
      dialog.SetLayout(parsed);
      return true;
    };
    window_->OpenNamed({Path("large.bin")});
    QVERIFY(notices_->seen.empty());
    const tesvirk::GlyphView& shown = window_->Sb_Font->Glyphs();
    QCOMPARE(shown.count, whole.Count());
    QCOMPARE(window_->FontFileName(), Path("large.bin"));
    QVERIFY(window_->Timer_Read->isActive());
    QVERIFY(std::equal(shown.bits, shown.bits + 1000 * glyphBytes, whole.bits.begin()));
    const uint8_t* last = shown.Glyph(shown.count - 1);
    QVERIFY(std::all_of(last, last + glyphBytes, [](uint8_t b) { return b == 0; }));

    if (then == "wait") {
      QTRY_VERIFY_WITH_TIMEOUT(!window_->Timer_Read->isActive(), 30000);
    } else if (then == "save") {
      Accept(window_->Dial_Save, Path("copy.bin"));
      window_->Btn_SaveClick(nullptr);
      tesvirk::RawLayout alone = parsed;
      alone.offset = 0;
      Bytes expected;
      QVERIFY(!tesvirk::WriteRawLayout(whole, alone, {}, expected));
      QVERIFY(ReadBytes(Path("copy.bin")) == expected);
    } else {
      window_->GoToResponder = [&] { return QString::number(whole.Count() - 1); };
      window_->Menu_GoTo->trigger();
      QCOMPARE(window_->Sb_Font->Marked(), whole.Count() - 1);
    }
    QVERIFY(notices_->seen.empty());
    QVERIFY(!window_->Timer_Read->isActive());
    QVERIFY(std::equal(shown.bits, shown.bits + whole.bits.size(), whole.bits.begin()));
    // Glyphs read in are the file's: none is marked as changed.
    QVERIFY(window_->Document->Changed().empty());
    tesvirk::RawLayout fitted = parsed;
    QVERIFY(!tesvirk::FitLayout(fitted, file.size()));
    QCOMPARE(Text(window_->Document->Origin().layout), Text(fitted));
  }

  // A large file cut short or grown while it comes in gives way to the font before, which is
  // back on screen before the notice naming the file comes up. The font before may be a large
  // one in another layout, or one of the design's kinds still coming in itself, which gives way
  // to the font before it.
  void aLargeFileChangedWhileItComesInBringsBackTheFontBefore_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("before");
    for (const char* change : {"cut", "grown"})
      for (const char* before : {"small", "large layout", "large kind still coming in"})
        QTest::addRow("%s, %s before", change, before) << change << before;
  }

  void aLargeFileChangedWhileItComesInBringsBackTheFontBefore() {
    QFETCH(QString, change);
    QFETCH(QString, before);
    window_->LayoutResponder = [](TLayoutDialog& dialog) {
      dialog.SetLayout({.width = 8, .height = 16, .cols = true});
      return true;
    };
    const size_t size = LargeSize;
    std::string shownBefore = Path("good.Fnt");
    int64_t beforeCount = 60;
    if (before == "large layout") {
      shownBefore = Path("before.bin");
      beforeCount = static_cast<int64_t>(size / 16);
      WriteBytes(shownBefore, LargeBytes(30));
      window_->OpenNamed({shownBefore});
      QTRY_VERIFY_WITH_TIMEOUT(!window_->Timer_Read->isActive(), 30000);
    }
    const auto shownBits = [&] {
      const tesvirk::GlyphView& shown = window_->Sb_Font->Glyphs();
      return Bytes(shown.bits, shown.bits + shown.count * shown.GlyphBytes());
    };
    const Bytes beforeBits = shownBits();
    if (before == "large kind still coming in") {
      WriteBytes(Path("kind.Fnt"), LargeBytes(32));
      Accept(window_->Dial_Open, Path("kind.Fnt"), 1);
      window_->Btn_LoadClick(nullptr);
      QCOMPARE(window_->FontFileName(), Path("kind.Fnt"));
      QVERIFY(FontStore.IsReading());
    }

    WriteBytes(Path("large.bin"), LargeBytes(31));
    window_->OpenNamed({Path("large.bin")});
    QCOMPARE(window_->FontFileName(), Path("large.bin"));
    QVERIFY(window_->Timer_Read->isActive());
    QVERIFY(!FontStore.IsReading());
    if (change == "cut") {
      QCOMPARE(::truncate(Path("large.bin").c_str(), 4 << 20), 0);
    } else {
      std::ofstream(Path("large.bin"), std::ios::binary | std::ios::app) << "more";
    }
    // What the window shows while the notice is up.
    std::string shownUnderNotice;
    NoticeLog told;
    const TNoticeSink log = SetNoticeSink(nullptr);
    SetNoticeSink([&](const char* caption, const char* text) {
      shownUnderNotice = window_->FontFileName();
      return log(caption, text);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!told.seen.empty(), 30000);
    SetNoticeSink(log);
    QVERIFY(ToldOf(told.seen, notice::NotReadToEnd, Path("large.bin")));
    QCOMPARE(shownUnderNotice, shownBefore);
    QCOMPARE(window_->FontFileName(), shownBefore);
    QCOMPARE(window_->Sb_Font->Glyphs().count, beforeCount);
    QVERIFY(shownBits() == beforeBits);
    QVERIFY(!window_->Timer_Read->isActive());
  }

  // 새 글꼴 while a large file still comes in ends its read: the new font is neither marked by
  // glyphs read in for the old one nor replaced by the font before when that read fails.
  void aNewFontEndsALargeFileComingIn() {
    window_->LayoutResponder = [](TLayoutDialog& dialog) {
      dialog.SetLayout({.width = 8, .height = 16, .cols = true});
      return true;
    };
    WriteBytes(Path("large.bin"), LargeBytes(33));
    window_->OpenNamed({Path("large.bin")});
    QVERIFY(window_->Timer_Read->isActive());
    window_->NewFontResponder = [](TNewFontDialog&) { return true; };
    window_->Menu_New->trigger();
    QVERIFY(window_->FontFileName().empty());
    TFontDocument* document = window_->Document;
    const int64_t count = document->Glyphs().count;
    QCOMPARE(::truncate(Path("large.bin").c_str(), 4 << 20), 0);

    const tesvirk::GlyphSpan glyphs = document->Writable();
    QVERIFY(glyphs.bits != nullptr);
    tesvirk::GlyphChange change = tesvirk::KeepGlyphs(glyphs, {2, 1});
    glyphs.Glyph(2)[0] ^= 0x80;
    document->Push(QStringLiteral("연필"), std::move(change));
    QVERIFY(notices_->seen.empty());
    QVERIFY(window_->FontFileName().empty());
    QCOMPARE(document->Glyphs().count, count);
    QCOMPARE(document->Changed(), (tesvirk::GlyphSet{{2, 1}}));
    QVERIFY(!window_->Timer_Read->isActive());
  }

 private:
  Bytes rom_;
  Bytes good_;
};

TESVIRK_WIDGET_TEST_MAIN(LayoutTest)
#include "layout_test.moc"
