// Changes and saves: the caption's "*", the question before changes are lost, saving a font in
// the form it came in, 되돌리기, 새 글꼴, and the history of a font that comes back.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSpinBox>
#include <QUndoStack>
#include <QUrl>
#include <QWindow>
#include <map>

#include "../common/small_disk.h"
#include "Font_formats.h"
#include "Form_main.h"
#include "Raw_layout.h"
#include "Ui_document.h"
#include "Ui_layout.h"
#include "Ui_newfont.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

const QString SaveQuestion = QStringLiteral("바뀐 내용을 저장할까요?");

Bytes Held(const TFontDocument* document) {
  const tesvirk::GlyphView& glyphs = document->Glyphs();
  return Bytes(glyphs.bits, glyphs.bits + glyphs.count * glyphs.GlyphBytes());
}

// Turns the top-left pixel of `glyph` over, as one step of the history.
void Flip(TFontDocument* document, int64_t glyph) {
  const tesvirk::GlyphSpan glyphs = document->Writable();
  QVERIFY(glyphs.bits != nullptr);
  tesvirk::GlyphChange change = tesvirk::KeepGlyphs(glyphs, {glyph, 1});
  glyphs.Glyph(glyph)[0] ^= 0x80;
  document->Push(QStringLiteral("연필"), std::move(change));
}

QString Shown(const QWidget* window) {
  return window->windowHandle()->title();
}

}  // namespace

class ChangesTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    font_ = RandomBytes(32 * 100, 31);
    WriteBytes(Path("hundred.Fnt"), font_);
    WriteBytes(Path("other.Fnt"), RandomBytes(16 * 40, 32));
  }
  void cleanup() { Close(); }

  // The caption has its "*" exactly while the font differs from its file: after an edit, not
  // after undoing it, and not once it is saved.
  void captionTellsUnsavedChanges() {
    OpenRaw(Path("hundred.Fnt"), 2);
    TFontDocument* document = window_->Document;
    const QString plain = QStringLiteral("Tesvirk Ver 1.0");
    QCOMPARE(Shown(window_.get()), plain);
    Flip(document, 3);
    QCOMPARE(Shown(window_.get()), plain + "*");
    window_->Menu_Undo->trigger();
    QCOMPARE(Shown(window_.get()), plain);
    window_->Menu_Redo->trigger();
    QCOMPARE(Shown(window_.get()), plain + "*");
    Accept(window_->Dial_Save, Path("hundred.Fnt"));
    window_->Menu_Save->trigger();
    QCOMPARE(Shown(window_.get()), plain);
    QVERIFY(notices_->seen.empty());
    QCOMPARE(ReadBytes(Path("hundred.Fnt")), Held(document));
    window_->Menu_Undo->trigger();
    QCOMPARE(Shown(window_.get()), plain + "*");
  }

  // Quitting, opening another font and dropping one ask about unsaved changes, and only then:
  // 취소 stays, 저장 안 함 goes on and leaves the file, 저장 saves over the font's file and goes
  // on, and a save that fails stays with the changes.
  void leavingWithChangesAsks_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    for (const char* how : {"quit", "open", "drop"})
      for (const char* answer : {"unchanged", "save", "discard", "cancel", "save fails"})
        QTest::addRow("%s, %s", how, answer) << how << answer;
  }

  void leavingWithChangesAsks() {
    QFETCH(QString, how);
    QFETCH(QString, answer);
    OpenRaw(Path("hundred.Fnt"), 2);
    TFontDocument* document = window_->Document;
    if (answer != "unchanged") Flip(document, 5);
    const Bytes edited = Held(document);
    saveAnswers_->queued = {answer == "discard"  ? TSaveAnswer::Discard
                            : answer == "cancel" ? TSaveAnswer::Cancel
                                                 : TSaveAnswer::Save};
    std::string offered = "none";
    window_->Dial_Save->Responder = [&](TFileDialog& dialog) {
      offered = dialog.FileName;
      dialog.FileName = answer == "save fails" ? "/dev/full" : offered;
      return true;
    };

    if (how == "quit") {
      window_->Menu_Exit->trigger();
    } else if (how == "open") {
      Accept(window_->Dial_Open, Path("other.Fnt"), 1);
      window_->Menu_Load->trigger();
    } else {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("other.Fnt")))});
      QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(window_.get(), &enter);
      QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(window_.get(), &drop);
      // The drop opens once the drag has ended; the raw file's layout is asked.
      window_->LayoutResponder = [](TLayoutDialog& dialog) {
        dialog.SetLayout(tesvirk::RawLayout::OfKind(1));
        return true;
      };
      QTest::qWait(50);
    }

    const bool goesOn = answer == "unchanged" || answer == "save" || answer == "discard";
    QCOMPARE(saveAnswers_->asked,
             answer == "unchanged" ? QStringList() : QStringList{SaveQuestion});
    QCOMPARE(offered, answer == "save" || answer == "save fails" ? Path("hundred.Fnt") : "none");
    QCOMPARE(ReadBytes(Path("hundred.Fnt")), answer == "save" ? edited : font_);
    QCOMPARE(notices_->seen.size(), size_t{answer == "save fails"});
    if (how == "quit") {
      QCOMPARE(window_->isVisible(), !goesOn);
    } else {
      QCOMPARE(window_->FontFileName(), goesOn ? Path("other.Fnt") : Path("hundred.Fnt"));
    }
    if (!goesOn) {
      QCOMPARE(Held(document), edited);
      QVERIFY(document->IsModified());
      QVERIFY(document->History()->canUndo());
      QVERIFY(Shown(window_.get()).endsWith('*'));
    } else {
      QVERIFY(!document->IsModified());
    }
  }

  // 저장하기 offers the font's own name, and Return writes it back in its own form: a PSF, BDF
  // (glyphs of their own widths) or hex font in that format with the code points as edited, a
  // raw font with every byte around its glyphs as it was.
  void eachFormatSavesBackInItsOwnForm_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("PSF2") << "font.psf";
    QTest::newRow("PSF2, gzip") << "font.psf.gz";
    QTest::newRow("BDF, proportional") << "font.bdf";
    QTest::newRow("hex") << "font.hex";
    QTest::newRow("raw behind a header") << "rom.bin";
  }

  void eachFormatSavesBackInItsOwnForm() {
    QFETCH(QString, name);
    const std::string path = Path(name.toStdString());
    const std::optional<tesvirk::Format> format = tesvirk::FormatFromName(path);
    tesvirk::Font font;
    font.cellWidth = name.contains("hex") ? 16 : 10;
    font.cellHeight = 16;
    constexpr int Count = 40;
    font.bits.assign(font.GlyphBytes() * Count, 0);
    const Bytes noise = RandomBytes(font.bits.size(), 33);
    for (size_t i = 0; i < font.bits.size(); ++i)  // ink inside the cell only
      font.bits[i] = noise[i] & (i % 2 == 0 || font.cellWidth == 16 ? 0xFF : 0xC0);
    for (int i = 0; i < Count; ++i)
      font.unicode.push_back({static_cast<uint32_t>(0x41 + i), i});
    if (name.contains("bdf"))
      for (int i = 0; i < Count; ++i)
        font.widths.push_back(static_cast<uint8_t>(i % 2 == 0 ? 10 : 9));
    Bytes file;
    const Bytes header = RandomBytes(100, 34);
    const Bytes tail = RandomBytes(77, 35);
    if (format) {
      tesvirk::Warnings warnings;
      QVERIFY(!tesvirk::WriteFont(font, *format, {}, file, warnings));
      if (name.endsWith(".gz")) {
        Bytes packed;
        QVERIFY(!tesvirk::GzipBytes(file, packed));
        file = packed;
      }
    } else {
      file = header;
      file.insert(file.end(), font.bits.begin(), font.bits.end());
      file.insert(file.end(), tail.begin(), tail.end());
      window_->LayoutResponder = [](TLayoutDialog& dialog) {
        dialog.SetLayout({.width = 10, .height = 16, .offset = 100, .count = Count});
        return true;
      };
    }
    WriteBytes(path, file);
    window_->OpenNamed({path});
    QVERIFY(notices_->seen.empty());
    TFontDocument* document = window_->Document;
    QCOMPARE(document->Glyphs().count, int64_t{Count});

    Flip(document, 7);
    std::vector<tesvirk::Mapping> codes = document->Origin().codes.unicode;
    if (format) {
      std::swap(codes[1].code, codes[2].code);
      codes.push_back({0xAC00, 3});
      document->PushCodes(QStringLiteral("코드"), codes, document->Origin().codes.widths, {1, 3});
    }
    std::string offered;
    window_->Dial_Save->Responder = [&](TFileDialog& dialog) {
      offered = dialog.FileName;
      return true;
    };
    // Saving over the glyphs of a file with more in it asks once; 예 saves.
    if (!format)
      OnNextModal([](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::Yes)->click();
      });
    window_->Menu_Save->trigger();
    QCOMPARE(offered, path);
    QVERIFY(notices_->seen.empty());
    QVERIFY(!document->IsModified());

    const Bytes saved = ReadBytes(path);
    if (!format) {
      QCOMPARE(saved.size(), file.size());
      QCOMPARE(Bytes(saved.begin(), saved.begin() + 100), header);
      QCOMPARE(Bytes(saved.end() - 77, saved.end()), tail);
      QCOMPARE(Bytes(saved.begin() + 100, saved.end() - 77), Held(document));
      return;
    }
    QCOMPARE(tesvirk::SniffFormat(saved), *format);
    QCOMPARE(saved[0] == 0x1f && saved[1] == 0x8b, name.endsWith(".gz"));
    tesvirk::Font back;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::ReadFont(saved, *format, {}, back, warnings));
    // A PSF keeps the glyphs in their order; BDF and hex know them by code point.
    if (name.contains("psf")) QCOMPARE(back.bits, Held(document));
    QCOMPARE(Coded(tesvirk::GlyphView::Of(back), back.unicode, back.widths),
             Coded(document->Glyphs(), codes, font.widths));
  }

  // A save that fails (the font's folder can no longer be written) leaves the file, the history
  // and the "*" as they were, and the next save over it may still be made.
  void failedSaveKeepsEverything() {
    SmallDisk disk(dir_->Path() / "disk");
    if (!disk.Failure().empty())
      QSKIP(qPrintable("no small disk: " + QString::fromStdString(disk.Failure())));
    const std::string path = Path("disk/font.Fnt");
    WriteBytes(path, font_);
    OpenRaw(path, 2);
    TFontDocument* document = window_->Document;
    Flip(document, 9);
    QVERIFY(disk.MakeReadOnly());
    Accept(window_->Dial_Save, path);
    window_->Menu_Save->trigger();
    QCOMPARE(notices_->seen.size(), size_t{1});
    QCOMPARE(ReadBytes(path), font_);
    QVERIFY(document->IsModified());
    QCOMPARE(document->History()->count(), 1);
    QVERIFY(Shown(window_.get()).endsWith('*'));
    window_->Menu_Undo->trigger();
    QCOMPARE(Held(document), font_);
  }

  // 되돌리기 reopens the font as its file holds it, in its layout, after asking; the history
  // starts anew. 아니요 keeps the changes.
  void revertReopensTheSavedFont_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");
    QTest::newRow("2 Byte, 예") << "hundred.Fnt"
                                << "예";
    QTest::newRow("2 Byte, 아니요") << "hundred.Fnt"
                                    << "아니요";
    QTest::newRow("layout with offset, 예") << "rom.bin"
                                            << "예";
    QTest::newRow("PSF, 예") << "font.psf"
                             << "예";
  }

  void revertReopensTheSavedFont() {
    QFETCH(QString, name);
    QFETCH(QString, answer);
    const std::string path = Path(name.toStdString());
    if (name == "rom.bin") {
      Bytes rom = RandomBytes(3000, 36);
      WriteBytes(path, rom);
      window_->LayoutResponder = [](TLayoutDialog& dialog) {
        dialog.SetLayout({.width = 8, .height = 14, .offset = 40, .count = 200});
        return true;
      };
      window_->OpenNamed({path});
    } else if (name == "font.psf") {
      tesvirk::Font font;
      font.cellHeight = 14;
      font.bits = RandomBytes(14 * 30, 37);
      Bytes bytes;
      tesvirk::Warnings warnings;
      QVERIFY(!tesvirk::WriteFont(font, tesvirk::Format::Psf2, {}, bytes, warnings));
      WriteBytes(path, bytes);
      window_->OpenNamed({path});
    } else {
      OpenRaw(path, 2);
    }
    TFontDocument* document = window_->Document;
    const Bytes saved = Held(document);
    const std::string layout = tesvirk::LayoutText(document->Origin().layout);
    Flip(document, 2);
    Flip(document, 4);
    const Bytes edited = Held(document);
    QString asked;
    OnNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) return;
      asked = box->text();
      for (QAbstractButton* button : box->buttons())
        if (button->text() == answer) button->click();
    });
    window_->Menu_Revert->trigger();
    QCOMPARE(asked, QStringLiteral("바뀐 내용을 버리고 저장된 글꼴로 되돌릴까요?"));
    QVERIFY(saveAnswers_->asked.isEmpty());
    QVERIFY(notices_->seen.empty());
    if (answer == "아니요") {
      QCOMPARE(Held(document), edited);
      QCOMPARE(document->History()->count(), 2);
      return;
    }
    QCOMPARE(Held(document), saved);
    QCOMPARE(tesvirk::LayoutText(document->Origin().layout), layout);
    QCOMPARE(window_->FontFileName(), path);
    QVERIFY(!document->IsModified());
    QVERIFY(!document->History()->canUndo());
    QVERIFY(!window_->Menu_Undo->isEnabled());
  }

  // A raw font saved as hex keeps the code points the file was given (glyph n at n), and a code
  // point edited afterwards goes out with the next save, the other glyphs with it.
  void rawSavedAsHexKeepsItsCodePoints() {
    OpenRaw(Path("hundred.Fnt"), 2);
    TFontDocument* document = window_->Document;
    Accept(window_->Dial_Save, Path("font.hex"));
    window_->Menu_Save->trigger();
    QVERIFY(notices_->seen.empty());
    QCOMPARE(document->Origin().codes.unicode.size(), size_t{100});
    std::vector<tesvirk::Mapping> unicode = document->Origin().codes.unicode;
    unicode[3].code = 0x4E00;
    document->PushCodes(QStringLiteral("코드"), unicode, {}, {3, 1});
    Accept(window_->Dial_Save, Path("font.hex"));
    window_->Menu_Save->trigger();
    QVERIFY(notices_->seen.empty());
    tesvirk::Font read;
    tesvirk::Warnings warnings;
    QVERIFY(
        !tesvirk::ReadFont(ReadBytes(Path("font.hex")), tesvirk::Format::Hex, {}, read, warnings));
    QCOMPARE(read.Count(), int64_t{100});
    const auto coded = Coded(tesvirk::GlyphView::Of(read), read.unicode, {});
    QVERIFY(coded.count(0x4E00) == 1);
    QVERIFY(coded.count(3) == 0);
    QCOMPARE(coded.at(0x4E00).first, Bytes(font_.begin() + 3 * 32, font_.begin() + 4 * 32));
  }

  // 되돌리기 after glyphs were inserted or deleted reads the file's own glyphs, all of them and
  // no more, in the kind it was opened as.
  void revertAfterTheCountChanged_data() {
    QTest::addColumn<bool>("insert");
    QTest::newRow("inserted") << true;
    QTest::newRow("deleted") << false;
  }

  void revertAfterTheCountChanged() {
    QFETCH(bool, insert);
    OpenRaw(Path("hundred.Fnt"), 2);
    TFontDocument* document = window_->Document;
    window_->Sb_Font->Mark(5);
    (insert ? window_->Menu_InsertBlank : window_->Menu_DeleteGlyphs)->trigger();
    QCOMPARE(document->Glyphs().count, insert ? 101 : 99);
    OnNextModal([](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal))
        for (QAbstractButton* button : box->buttons())
          if (button->text() == QStringLiteral("예")) button->click();
    });
    window_->Menu_Revert->trigger();
    QVERIFY(notices_->seen.empty());
    QCOMPARE(document->Glyphs().count, 100);
    QCOMPARE(Held(document), font_);
    QCOMPARE(document->Origin().tailBytes, 0);
    QVERIFY(!document->IsModified());
    QVERIFY(document->Changed().empty());
  }

  // 새 글꼴 makes a blank font of the cell and count chosen (256 of 8x16 unless changed), with no
  // file: 저장하기 then offers no name, and what it writes opens as that font.
  void newFontIsBlankAndHasNoFile_data() {
    QTest::addColumn<int>("entry");  // the kind chosen; -1 leaves the dialog as it comes
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("count");
    QTest::newRow("as it comes") << -1 << 8 << 16 << 256;
    QTest::newRow("2 Byte 글꼴") << 1 << 16 << 16 << 256;
    QTest::newRow("12x20") << 2 << 12 << 20 << 100;
    QTest::newRow("64x64") << 2 << 64 << 64 << 3;
    QTest::newRow("1x1") << 2 << 1 << 1 << 1;
  }

  void newFontIsBlankAndHasNoFile() {
    QFETCH(int, entry);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, count);
    OpenRaw(Path("hundred.Fnt"), 2);
    QCOMPARE(window_->Menu_New->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QStringList kinds;
    window_->NewFontResponder = [&](TNewFontDialog& dialog) {
      for (int i = 0; i < dialog.Combo_Kind->count(); ++i)
        kinds << dialog.Combo_Kind->itemText(i);
      if (entry >= 0) {
        dialog.Combo_Kind->setCurrentIndex(entry);
        emit dialog.Combo_Kind->activated(entry);
      }
      if (entry == 2) {
        dialog.Edit_Width->setValue(width);
        dialog.Edit_Height->setValue(height);
        dialog.Edit_Count->setValue(count);
      }
      return true;
    };
    window_->Menu_New->trigger();
    QCOMPARE(kinds.mid(0, 2), (QStringList{QStringLiteral("1 Byte 글꼴 (8×16)"),
                                           QStringLiteral("2 Byte 글꼴 (16×16)")}));
    TFontDocument* document = window_->Document;
    QCOMPARE(document->Glyphs().cellWidth, width);
    QCOMPARE(document->Glyphs().cellHeight, height);
    QCOMPARE(document->Glyphs().count, int64_t{count});
    QCOMPARE(window_->Sb_Font->Glyphs().count, int64_t{count});
    QCOMPARE(window_->Panel_FontNumber->text(), QString::number(count));
    const Bytes blank = Held(document);
    QVERIFY(std::all_of(blank.begin(), blank.end(), [](uint8_t b) { return b == 0; }));
    QVERIFY(window_->FontFileName().empty());
    QVERIFY(!document->IsModified());

    Flip(document, count - 1);
    std::string offered = "none";
    window_->Dial_Save->Responder = [&](TFileDialog& dialog) {
      offered = dialog.FileName;
      dialog.FileName = Path("new.Fnt");
      return true;
    };
    window_->Menu_Save->trigger();
    QCOMPARE(offered, std::string());
    QVERIFY(notices_->seen.empty());
    QVERIFY(!document->IsModified());
    QCOMPARE(ReadBytes(Path("new.Fnt")), Held(document));
    QCOMPARE(window_->FontFileName(), Path("new.Fnt"));
  }

  // A font past what opens is not made; with changes the question comes first, and 취소 keeps
  // the font that was open.
  void newFontRefusedOrCancelled() {
    OpenRaw(Path("hundred.Fnt"), 2);
    window_->NewFontResponder = [](TNewFontDialog& dialog) {
      dialog.Combo_Kind->setCurrentIndex(2);
      dialog.Edit_Width->setValue(64);
      dialog.Edit_Height->setValue(64);
      dialog.Edit_Count->setValue(INT_MAX);
      return true;
    };
    window_->Menu_New->trigger();
    QCOMPARE(notices_->seen, Told("글꼴이 너무 커서 만들 수 없습니다."));
    QCOMPARE(window_->FontFileName(), Path("hundred.Fnt"));

    Flip(window_->Document, 1);
    window_->NewFontResponder = [](TNewFontDialog&) { return true; };
    saveAnswers_->queued = {TSaveAnswer::Cancel};
    window_->Menu_New->trigger();
    QCOMPARE(saveAnswers_->asked, QStringList{SaveQuestion});
    QCOMPARE(window_->FontFileName(), Path("hundred.Fnt"));
    QVERIFY(window_->Document->IsModified());
  }

  // An open that fails after 저장 안 함 leaves the font with its history and its "*", also
  // while the notice says why.
  void failedOpenKeepsTheHistory() {
    OpenRaw(Path("hundred.Fnt"), 2);
    TFontDocument* document = window_->Document;
    Flip(document, 3);
    bool modifiedWhenTold = false;
    const TNoticeSink log = SetNoticeSink([&](const char*, const char*) {
      modifiedWhenTold = document->IsModified() && Shown(window_.get()).endsWith('*');
      return IDOK;
    });
    Accept(window_->Dial_Open, Path("missing.Fnt"), 2);
    window_->Menu_Load->trigger();
    SetNoticeSink(log);
    QCOMPARE(saveAnswers_->asked, QStringList{SaveQuestion});
    QVERIFY(modifiedWhenTold);
    QCOMPARE(window_->FontFileName(), Path("hundred.Fnt"));
    QVERIFY(document->IsModified());
    QCOMPARE(document->History()->count(), 1);
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 연필"));
  }

  // A large font whose read fails brings back the font before it with its history, its "*"
  // and its changed glyphs' marks, also when an inserted glyph had made the font the
  // document's own; one read to the end leaves a history of its own, empty. The menu names the
  // right steps.
  void failedReadBringsBackTheFormerHistory_data() {
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("inserted");
    QTest::newRow("read fails") << true << false;
    QTest::newRow("read fails after an insert") << true << true;
    QTest::newRow("read whole") << false << false;
  }

  void failedReadBringsBackTheFormerHistory() {
    QFETCH(bool, fails);
    QFETCH(bool, inserted);
    OpenRaw(Path("hundred.Fnt"), 2);
    TFontDocument* document = window_->Document;
    QUndoStack* history = document->History();
    Flip(document, 1);
    Flip(document, 2);
    if (inserted) {
      window_->Sb_Font->Mark(50);
      window_->Menu_InsertBlank->trigger();
      QVERIFY(document->OwnsFont());
    }
    const Bytes edited = Held(document);
    const tesvirk::GlyphSet marks = document->Changed();
    const int steps = history->count();
    WriteBytes(Path("large.Fnt"), RandomBytes(TFontStore::MapAtBytes + 32, 38));
    Accept(window_->Dial_Open, Path("large.Fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(saveAnswers_->asked, QStringList{SaveQuestion});
    QVERIFY(FontStore.IsReading());
    QVERIFY(!document->IsModified());
    QVERIFY(!document->History()->canUndo());
    QVERIFY(!window_->Menu_Undo->isEnabled());
    QVERIFY(document->Changed().empty());
    QCOMPARE(Shown(window_.get()), QStringLiteral("Tesvirk Ver 1.0"));
    if (fails) QVERIFY(::truncate(Path("large.Fnt").c_str(), 1 << 20) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!FontStore.IsReading(), 10000);
    // Whichever way, the history is the one stack it was.
    QCOMPARE(document->History(), history);
    if (!fails) {
      QCOMPARE(window_->FontFileName(), Path("large.Fnt"));
      QCOMPARE(history->count(), 0);
      QVERIFY(!document->IsModified());
      QVERIFY(document->Changed().empty());
      return;
    }
    QCOMPARE(notices_->seen.size(), size_t{1});
    QCOMPARE(window_->FontFileName(), Path("hundred.Fnt"));
    QCOMPARE(Held(document), edited);
    QCOMPARE(history->count(), steps);
    QCOMPARE(document->Changed(), marks);
    QVERIFY(document->IsModified());
    QCOMPARE(Shown(window_.get()), QStringLiteral("Tesvirk Ver 1.0*"));
    QCOMPARE(window_->Menu_Undo->text(),
             inserted ? QStringLiteral("실행 취소: ") + window_->Menu_InsertBlank->text()
                      : QStringLiteral("실행 취소: 연필"));
    for (int step = 0; step < steps; ++step)
      window_->Menu_Undo->trigger();
    QCOMPARE(Held(document), font_);
    QVERIFY(!document->IsModified());
  }

 private:
  void OpenRaw(const std::string& path, int kind) {
    Accept(window_->Dial_Open, path, kind);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(window_->FontFileName(), path);
  }

  // Each code point's glyph bits and width.
  static std::map<uint32_t, std::pair<Bytes, int>> Coded(const tesvirk::GlyphView& glyphs,
                                                         const std::vector<tesvirk::Mapping>& codes,
                                                         const std::vector<uint8_t>& widths) {
    std::map<uint32_t, std::pair<Bytes, int>> coded;
    for (const tesvirk::Mapping& code : codes) {
      const uint8_t* bits = glyphs.Glyph(code.glyph);
      coded[code.code] = {Bytes(bits, bits + glyphs.GlyphBytes()),
                          widths.empty() ? glyphs.cellWidth : widths[code.glyph]};
    }
    return coded;
  }

  Bytes font_;
};

TESVIRK_WIDGET_TEST_MAIN(ChangesTest)
#include "changes_test.moc"
