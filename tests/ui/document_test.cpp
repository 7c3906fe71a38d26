// The window's one font document: every way of opening replaces it once, with the font and
// where it came from, and every view takes the font from it.
#include <unistd.h>
#include <QLabel>
#include <QSignalSpy>
#include <QUndoStack>

#include <filesystem>

#include "Font_formats.h"
#include "Form_main.h"
#include "Ui_document.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

class DocumentTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    good_ = RandomBytes(32 * 60 + 5, 91);
    WriteBytes(Path("good.Fnt"), good_);
  }
  void cleanup() { Close(); }

  // A raw kind, a standard format, and a file that cannot be read: a held font comes with
  // its file, format, cell, size and time, once; a refused one leaves the document alone.
  void eachOpenReplacesTheDocumentOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    using F = tesvirk::Format;
    QTest::newRow("1 Byte") << "one.Fnt" << 1 << int(F::Raw) << 8 << 120;
    QTest::newRow("2 Byte") << "two.Fnt" << 2 << int(F::Raw) << 16 << 60;
    QTest::newRow("PSF2") << "a.psf" << 3 << int(F::Psf2) << 16 << 40;
    QTest::newRow("broken PSF") << "broken.psf" << 3 << -1 << 0 << 0;
  }

  void eachOpenReplacesTheDocumentOnce() {
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(int, format);
    QFETCH(int, width);
    QFETCH(int, count);
    const std::string path = Path(name.toStdString());
    Bytes bytes = good_;
    if (format == int(tesvirk::Format::Psf2)) {
      tesvirk::Font font;
      font.cellWidth = 16;
      font.bits = RandomBytes(32 * 40, 7);
      for (int i = 0; i < 40; ++i)
        font.unicode.push_back({static_cast<uint32_t>(0xAC00 + i), i});
      tesvirk::Warnings warnings;
      bytes.clear();
      QVERIFY(!tesvirk::WriteFont(font, tesvirk::Format::Psf2, {}, bytes, warnings));
    }
    if (format < 0) bytes = {0x72, 0xb5, 0x4a, 0x86, 0, 0, 0};
    WriteBytes(path, bytes);

    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    TFontDocument* document = window_->Document;
    QSignalSpy replaced(document, &TFontDocument::FontReplaced);
    // The views have the new font by the time the document tells of it.
    int64_t sheetCountWhenTold = -1;
    connect(document, &TFontDocument::FontReplaced, this,
            [&] { sheetCountWhenTold = window_->Sb_Font->Glyphs().count; });
    notices_->seen.clear();
    Accept(window_->Dial_Open, path, filter);
    window_->Btn_LoadClick(nullptr);

    const TFontOrigin& origin = document->Origin();
    if (format < 0) {
      QCOMPARE(replaced.count(), 0);
      QCOMPARE(notices_->seen.size(), size_t{1});
      QCOMPARE(origin.file, Path("good.Fnt"));
      QCOMPARE(document->Glyphs().count, int64_t{60});
      QCOMPARE(origin.tailBytes, int64_t{5});
      return;
    }
    QVERIFY(notices_->seen.empty());
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(sheetCountWhenTold, int64_t{count});
    QCOMPARE(document->Glyphs().count, int64_t{count});
    QCOMPARE(document->Glyphs().cellWidth, width);
    QCOMPARE(document->Glyphs().cellHeight, 16);
    QCOMPARE(window_->Sb_Font->Glyphs().bits, document->Glyphs().bits);
    QCOMPARE(origin.file, path);
    QCOMPARE(int(origin.format), format);
    QCOMPARE(origin.layout.width, width);
    QCOMPARE(origin.layout.height, 16);
    QCOMPARE(origin.fileBytes, int64_t(bytes.size()));
    QVERIFY(origin.modified == std::filesystem::last_write_time(path));
    QCOMPARE(origin.tailBytes, format == int(tesvirk::Format::Raw) ? int64_t{5} : int64_t{0});
    QCOMPARE(origin.codes.unicode.size(),
             format == int(tesvirk::Format::Raw) ? size_t{0} : size_t{40});
    QCOMPARE(window_->Panel_FontNumber->text(), QString::number(count));

    // Closing lets go of the font: every view hears of it, the document holds nothing.
    window_->close();
    QCOMPARE(replaced.count(), 2);
    QVERIFY(!document->HasFont());
    QVERIFY(document->Origin().file.empty());
    QVERIFY(!window_->Sb_Font->HasGlyphs());
  }

  // The information bar says the layout, and where in the file the framed glyph starts.
  void layoutAndOffsetAreShown() {
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(window_->Label_Layout->text(), QStringLiteral("16x16,offset=0,count=60"));
    window_->Sb_Font->Mark(3);
    QCOMPARE(window_->Label_Layout->text(),
             QStringLiteral("16x16,offset=0,count=60  파일 위치 0x60"));
    QVERIFY(window_->Label_Layout->x() >= window_->Label_Tail->geometry().right());
    WriteBytes(Path("a.psf"), PsfBytes(8, 14, 4));
    window_->OpenNamed({Path("a.psf")});
    QCOMPARE(window_->Label_Layout->text(), QStringLiteral("PSF 8x14"));
  }

  // A font the document keeps itself (a cell no store kind has) is the one gone back to when a
  // large font after it cannot be read to the end: its glyphs were kept until then.
  void readThatFailsGoesBackToAFontOfAnotherCell() {
    const Bytes psf = PsfBytes(8, 14, 300);
    WriteBytes(Path("vga.psf"), psf);
    window_->OpenNamed({Path("vga.psf")});
    const Bytes glyphs(window_->Document->Glyphs().bits,
                       window_->Document->Glyphs().bits + 300 * 14);
    WriteBytes(Path("large.Fnt"), RandomBytes(TFontStore::MapAtBytes + 32, 92));
    Accept(window_->Dial_Open, Path("large.Fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    QVERIFY(FontStore.IsReading());
    QCOMPARE(window_->Sb_Font->Glyphs().cellHeight, 16);
    QVERIFY(::truncate(Path("large.Fnt").c_str(), 1 << 20) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!FontStore.IsReading(), 10000);
    QCOMPARE(notices_->seen.size(), size_t{1});
    const tesvirk::GlyphView& shown = window_->Sb_Font->Glyphs();
    QCOMPARE(shown.cellHeight, 14);
    QCOMPARE(shown.count, int64_t{300});
    QCOMPARE(Bytes(shown.bits, shown.bits + glyphs.size()), glyphs);
    QCOMPARE(window_->FontFileName(), Path("vga.psf"));
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("300"));
  }

  // An edit is one step of the font's history: undone and redone byte for byte, told to the
  // views each way, named in the 편집 menu, and gone with the font it was made on.
  void editIsOneStepOfTheFontsHistory() {
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    TFontDocument* document = window_->Document;
    const Bytes before(document->Glyphs().bits, document->Glyphs().bits + good_.size() - 5);
    QSignalSpy changed(document, &TFontDocument::GlyphsChanged);
    QSignalSpy modified(document, &TFontDocument::ModifiedChanged);
    const tesvirk::GlyphSpan glyphs = document->Writable();
    QVERIFY(glyphs.bits != nullptr);
    tesvirk::GlyphChange change = tesvirk::KeepGlyphs(glyphs, {7, 2});
    glyphs.Glyph(7)[0] ^= 0x80;
    glyphs.Glyph(8)[31] ^= 0x01;
    const Bytes after(glyphs.bits, glyphs.bits + before.size());
    document->Push(QStringLiteral("연필"), std::move(change));
    QVERIFY(document->IsModified());
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 연필"));
    QVERIFY(!window_->Menu_Redo->isEnabled());
    window_->Menu_Undo->trigger();
    QCOMPARE(Bytes(document->Glyphs().bits, document->Glyphs().bits + before.size()), before);
    QVERIFY(!document->IsModified());
    QCOMPARE(window_->Menu_Redo->text(), QStringLiteral("다시 실행: 연필"));
    window_->Menu_Redo->trigger();
    QCOMPARE(Bytes(document->Glyphs().bits, document->Glyphs().bits + before.size()), after);
    QCOMPARE(changed.count(), 3);
    for (const QList<QVariant>& told : changed) {
      QCOMPARE(told.at(0).toLongLong(), 7);
      QCOMPARE(told.at(1).toLongLong(), 2);
    }
    QCOMPARE(modified.count(), 3);
    Accept(window_->Dial_Open, Path("good.Fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    QVERIFY(!document->History()->canUndo());
    QVERIFY(!document->IsModified());
    QVERIFY(!window_->Menu_Undo->isEnabled());
  }

  // New code points are a step too; undone, the font's own come back.
  void codePointsAreOneStep() {
    WriteBytes(Path("a.psf"), PsfBytes(8, 14, 4));
    window_->OpenNamed({Path("a.psf")});
    TFontDocument* document = window_->Document;
    const std::vector<tesvirk::Mapping> own = document->Origin().codes.unicode;
    std::vector<tesvirk::Mapping> changed = own;
    changed.push_back({0x41, 2});
    QSignalSpy told(document, &TFontDocument::GlyphsChanged);
    document->PushCodes(QStringLiteral("코드"), changed, {}, {2, 1});
    QCOMPARE(document->Origin().codes.unicode, changed);
    QVERIFY(document->IsModified());
    document->History()->undo();
    QCOMPARE(document->Origin().codes.unicode, own);
    QCOMPARE(told.count(), 2);
    QVERIFY(!document->IsModified());
  }

 private:
  static Bytes PsfBytes(int width, int height, int count) {
    tesvirk::Font font;
    font.cellWidth = width;
    font.cellHeight = height;
    font.bits = RandomBytes(static_cast<size_t>(count) * font.GlyphBytes(), 3);
    Bytes bytes;
    tesvirk::Warnings warnings;
    if (tesvirk::WriteFont(font, tesvirk::Format::Psf2, {}, bytes, warnings)) return {};
    return bytes;
  }

  Bytes good_;
};

TESVIRK_WIDGET_TEST_MAIN(DocumentTest)
#include "document_test.moc"
