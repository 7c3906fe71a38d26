// Cut, copy, paste and 겹쳐 붙이기 through the system clipboard: between glyphs of this window,
// from what another program puts there, and refusals that leave the font and its history alone.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUndoStack>

#include "Font_formats.h"
#include "Form_main.h"
#include "Glyph_clipboard.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

static Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ClipboardTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    QGuiApplication::clipboard()->clear();
  }
  void cleanup() { Close(); }

  // A copy puts all three forms on the clipboard; pasted onto another glyph it is that glyph's
  // twin, as one step named in the menu, undone and redone byte for byte.
  void copyThenPasteIntoAnotherGlyph() {
    OpenRaw(16, 40);
    const Bytes before = AllGlyphs();
    window_->Sb_Font->Mark(3);
    window_->Menu_Copy->trigger();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime->hasFormat(tesvirk::GlyphsMimeType));
    QVERIFY(mime->hasFormat(QStringLiteral("image/png")));
    QVERIFY(mime->hasImage());
    QCOMPARE(qvariant_cast<QImage>(mime->imageData()).size(), QSize(16, 16));
    QVERIFY(mime->text().startsWith(QStringLiteral("0003:")));
    QVERIFY(!Document()->History()->canUndo());

    window_->Sb_Font->Mark(10);
    window_->Menu_Paste->trigger();
    QVERIFY(notices_->seen.empty());
    QCOMPARE(Glyph(10), Glyph(3));
    QCOMPARE(Document()->History()->count(), 1);
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 붙여넣기"));
    Bytes after = before;
    std::copy_n(before.begin() + 3 * 32, 32, after.begin() + 10 * 32);
    QCOMPARE(AllGlyphs(), after);
    window_->Menu_Undo->trigger();
    QCOMPARE(AllGlyphs(), before);
    window_->Menu_Redo->trigger();
    QCOMPARE(AllGlyphs(), after);
  }

  // The keys of 편집 reach the commands from the sheet.
  void keysCutAndPaste() {
    OpenRaw(8, 30);
    const Bytes five = Glyph(5);
    window_->Sb_Font->Mark(5);
    window_->Sb_Font->setFocus();
    QTest::keyClick(window_->Sb_Font, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(Glyph(5), Bytes(16, 0));
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 잘라내기"));
    window_->Sb_Font->Mark(20);
    QTest::keyClick(window_->Sb_Font, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Glyph(20), five);
    QCOMPARE(Document()->History()->count(), 2);
    window_->Menu_Undo->trigger();
    window_->Menu_Undo->trigger();
    QCOMPARE(Glyph(5), five);
    QVERIFY(!Document()->IsModified());
  }

  // What another program puts on the clipboard: Unifont hex or # art text, or a picture with
  // anti-aliased edges, made 1 bit at its middle grey and cut into the font's cells.
  void pasteFromAnotherProgram_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("hex text") << "hex";
    QTest::newRow("art text") << "art";
    QTest::newRow("picture") << "image";
    QTest::newRow("PNG bytes") << "png";
  }
  void pasteFromAnotherProgram() {
    QFETCH(QString, kind);
    OpenRaw(8, 30);
    const Bytes before = AllGlyphs();
    // Two glyphs: a bar across row 2 and a dot in row 5, and the left column.
    Bytes want(32, 0);
    want[2] = 0xFF;
    want[5] = 0x80;
    for (int y = 0; y < 16; ++y)
      want[16 + y] = 0x80;
    auto* mime = new QMimeData;
    if (kind == "hex") {
      QString hex;
      for (int glyph = 0; glyph < 2; ++glyph) {
        hex += QStringLiteral("%1:").arg(0x41 + glyph, 4, 16, QChar('0'));
        for (int y = 0; y < 16; ++y)
          hex += QStringLiteral("%1").arg(want[16 * glyph + y], 2, 16, QChar('0')).toUpper();
        hex += QStringLiteral("\r\n");
      }
      mime->setText(hex);
    } else if (kind == "art") {
      QString art;
      for (int glyph = 0; glyph < 2; ++glyph) {
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 8; ++x)
            art += want[16 * glyph + y] & (0x80 >> x) ? '#' : '.';
          art += QStringLiteral("  \n");
        }
        art += "\n";
      }
      mime->setText(art);
    } else {
      QImage image(17, 16, QImage::Format_ARGB32);
      image.fill(QColor(240, 240, 240));
      for (int x = 0; x < 8; ++x)
        image.setPixelColor(x, 2, QColor(100, 100, 100));
      // Edges of grey that fall either way, and the 17th column, cut off as part of no cell.
      image.setPixelColor(3, 3, QColor(140, 140, 140));
      image.setPixelColor(0, 5, QColor(115, 115, 115));
      image.setPixelColor(4, 1, QColor(0, 0, 0, 40));
      for (int y = 0; y < 16; ++y) {
        image.setPixelColor(8, y, QColor(20, 20, 20));
        image.setPixelColor(16, y, Qt::black);
      }
      if (kind == "image") {
        mime->setImageData(image);
      } else {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        mime->setData(QStringLiteral("image/png"), png);
      }
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    window_->Sb_Font->Mark(7);
    window_->Menu_Paste->trigger();
    QVERIFY(notices_->seen.empty());
    QCOMPARE(Glyph(7) + Glyph(8), want);
    window_->Menu_Undo->trigger();
    QCOMPARE(AllGlyphs(), before);
  }

  // 겹쳐 붙이기 adds the pasted ink to the glyph's own; undone, the glyph is as it was.
  void pasteOverLaysTheInkOver() {
    OpenRaw(8, 30);
    const Bytes own = Glyph(4);
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("0000:F00000000000000000000000000000F0\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    window_->Sb_Font->Mark(4);
    QTest::keyClick(window_->Sb_Font, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    Bytes want = own;
    want[0] |= 0xF0;
    want[15] |= 0xF0;
    QCOMPARE(Glyph(4), want);
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 겹쳐 붙이기"));
    window_->Menu_Undo->trigger();
    QCOMPARE(Glyph(4), own);
  }

  // Glyphs past the font's end are left out and counted in a notice; the rest are one step.
  void tooManyToFit() {
    OpenRaw(8, 30);
    auto* mime = new QMimeData;
    QString text;
    for (int n = 0; n < 5; ++n)
      text += QStringLiteral("%1:%2\n").arg(n, 4, 10, QChar('0')).arg(QString(32, QChar('F')));
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
    window_->Sb_Font->Mark(28);
    window_->Menu_Paste->trigger();
    QCOMPARE(notices_->seen, Told("글꼴의 끝을 넘는 글자 3개는 붙여 넣지 못했습니다."));
    QCOMPARE(Glyph(28) + Glyph(29), Bytes(32, 0xFF));
    QCOMPARE(Document()->History()->count(), 1);
  }

  // Glyphs of another cell sit at the top left of the font's cells, cropped, with a notice; an
  // undo brings the font's own back.
  void anotherCellSize() {
    OpenRaw(16, 40);
    window_->Sb_Font->Mark(1);
    window_->Menu_Copy->trigger();
    const Bytes big = Glyph(1);
    OpenRaw(8, 30);
    const Bytes before = AllGlyphs();
    window_->Sb_Font->Mark(2);
    window_->Menu_Paste->trigger();
    QCOMPARE(notices_->seen, Told("붙여 넣은 글자는 16×16 칸이라서 이 글꼴의 8×16 칸 왼쪽 위에 "
                                  "맞추어 넣고, 칸을 넘는 부분은 잘랐습니다."));
    Bytes left(16);
    for (int y = 0; y < 16; ++y)
      left[y] = big[2 * y];
    QCOMPARE(Glyph(2), left);
    window_->Menu_Undo->trigger();
    QCOMPARE(AllGlyphs(), before);
  }

  // Text of no known form, an empty clipboard and a huge picture: a notice, the font as it
  // was, nothing in the history.
  void garbageChangesNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("notice");
    QTest::newRow("prose") << "prose"
                           << "클립보드의 글은 글자를 나타내는 형식이 아닙니다.";
    QTest::newRow("empty") << "empty"
                           << "클립보드에 붙여 넣을 글자가 없습니다.";
    QTest::newRow("blank text") << "blank"
                                << "클립보드에 붙여 넣을 글자가 없습니다.";
    QTest::newRow("huge picture") << "huge"
                                  << "클립보드의 그림이 너무 커서 붙여 넣을 수 없습니다.";
    QTest::newRow("broken own data") << "own"
                                     << "클립보드의 글자 데이터가 잘못되어 붙여 넣을 수 "
                                        "없습니다.";
  }
  void garbageChangesNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, notice);
    OpenRaw(8, 30);
    const Bytes before = AllGlyphs();
    auto* mime = new QMimeData;
    if (kind == "prose") mime->setText(QStringLiteral("Hello, world"));
    if (kind == "blank") mime->setText(QStringLiteral("\r\n  \n"));
    if (kind == "huge") {
      QImage image(8192, 8192, QImage::Format_Mono);
      image.fill(0);
      mime->setImageData(image);
    }
    if (kind == "own") mime->setData(tesvirk::GlyphsMimeType, QByteArray("TVKG\x01"));
    QGuiApplication::clipboard()->setMimeData(mime);
    window_->Sb_Font->Mark(3);
    for (QAction* paste : {window_->Menu_Paste, window_->Menu_PasteOver}) {
      notices_->seen.clear();
      paste->trigger();
      QCOMPARE(notices_->seen.size(), size_t{1});
      QVERIFY2(notices_->seen[0].starts_with(Notice(notice.toUtf8().constData())),
               notices_->seen[0].c_str());
    }
    QCOMPARE(AllGlyphs(), before);
    QCOMPARE(Document()->History()->count(), 0);
    QVERIFY(!Document()->IsModified());
  }

  // A copy leaves its font as it was: pasted in the same font, the glyph keeps its code point
  // and the one pasted onto its own. Pasted into a font where no glyph holds the code point, the
  // glyph brings it along; the codes and the bits are one step, undone together.
  void ownDataBringsFreeCodePoints() {
    const auto writePsf = [this](const char* name, uint32_t firstCode) {
      tesvirk::Font font;
      font.cellWidth = 8;
      font.cellHeight = 14;
      font.bits = RandomBytes(14 * 10, firstCode);
      for (int n = 0; n < 10; ++n)
        font.unicode.push_back({firstCode + static_cast<uint32_t>(n), n});
      Bytes psf;
      tesvirk::Warnings warnings;
      QVERIFY(!tesvirk::WriteFont(font, tesvirk::Format::Psf2, {}, psf, warnings));
      WriteBytes(Path(name), psf);
    };
    writePsf("a.psf", 0x41);
    writePsf("b.psf", 0x61);
    const auto codeOf = [this](int glyph) {
      std::vector<uint32_t> codes;
      for (const tesvirk::Mapping& m : Document()->Origin().codes.unicode)
        if (m.glyph == glyph) codes.push_back(m.code);
      return codes;
    };
    window_->OpenNamed({Path("a.psf")});
    const std::vector<tesvirk::Mapping> own = Document()->Origin().codes.unicode;
    window_->Sb_Font->Mark(2);
    window_->Menu_Copy->trigger();
    window_->Sb_Font->Mark(6);
    window_->Menu_Paste->trigger();
    QCOMPARE(Glyph(6), Glyph(2));
    QCOMPARE(Document()->Origin().codes.unicode, own);
    // Cut and pasted, a glyph takes its code points along.
    const Bytes two = Glyph(2);
    window_->Sb_Font->Mark(2);
    window_->Menu_Cut->trigger();
    QVERIFY(codeOf(2).empty());
    window_->Sb_Font->Mark(7);
    window_->Menu_Paste->trigger();
    QCOMPARE(Glyph(7), two);
    QCOMPARE(codeOf(7), std::vector<uint32_t>{0x43});
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 붙여넣기"));
    window_->Menu_Undo->trigger();
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 잘라내기"));
    window_->Menu_Undo->trigger();
    QCOMPARE(Document()->Origin().codes.unicode, own);
    QCOMPARE(Glyph(2), two);

    window_->OpenNamed({Path("b.psf")});
    const std::vector<tesvirk::Mapping> other = Document()->Origin().codes.unicode;
    const Bytes six = Glyph(6);
    window_->Sb_Font->Mark(6);
    window_->Menu_Paste->trigger();
    QCOMPARE(codeOf(6), std::vector<uint32_t>{0x43});
    QCOMPARE(codeOf(2), std::vector<uint32_t>{0x63});
    QCOMPARE(Document()->History()->count(), 1);
    QCOMPARE(window_->Menu_Undo->text(), QStringLiteral("실행 취소: 붙여넣기"));
    window_->Menu_Undo->trigger();
    QCOMPARE(Document()->Origin().codes.unicode, other);
    QCOMPARE(Glyph(6), six);
    window_->Menu_Redo->trigger();
    QCOMPARE(codeOf(6), std::vector<uint32_t>{0x43});
  }

  // A proportional font takes the pasted glyph's width with it, in the same step: a wide glyph
  // pasted onto a narrow one keeps all its ink.
  void proportionalFontTakesTheWidth() {
    std::string hex = "0041:" + std::string(32, 'F') + "\n0042:";
    for (int y = 0; y < 16; ++y)
      hex += "81C3";
    WriteText(Path("mixed.hex"), hex + "\n");
    window_->OpenNamed({Path("mixed.hex")});
    QCOMPARE(Document()->Glyphs().cellWidth, 16);
    QCOMPARE(Document()->Origin().codes.widths, (std::vector<uint8_t>{8, 16}));
    const Bytes narrow = Glyph(0);
    const Bytes wide = Glyph(1);
    window_->Sb_Font->Mark(1);
    window_->Menu_Copy->trigger();
    window_->Sb_Font->Mark(0);
    window_->Menu_Paste->trigger();
    QCOMPARE(Document()->Origin().codes.widths, (std::vector<uint8_t>{16, 16}));
    QCOMPARE(Glyph(0), wide);
    QCOMPARE(Document()->History()->count(), 1);
    window_->Menu_Undo->trigger();
    QCOMPARE(Document()->Origin().codes.widths, (std::vector<uint8_t>{8, 16}));
    QCOMPARE(Glyph(0), narrow);
    window_->Menu_Redo->trigger();
    QCOMPARE(Glyph(0), wide);
  }

  // Without a font, each command says so and the clipboard keeps what it had.
  void withoutAFont() {
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("kept"));
    QGuiApplication::clipboard()->setMimeData(mime);
    for (QAction* command :
         {window_->Menu_Cut, window_->Menu_Copy, window_->Menu_Paste, window_->Menu_PasteOver}) {
      notices_->seen.clear();
      command->trigger();
      QCOMPARE(notices_->seen, Told("편집할 글꼴이 없습니다."));
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  }

 private:
  TFontDocument* Document() const { return window_->Document; }

  // A raw font of `count` random glyphs, 8 or 16 wide.
  void OpenRaw(int width, int count) {
    const std::string name = "font" + std::to_string(width) + ".Fnt";
    WriteBytes(Path(name), RandomBytes(static_cast<size_t>(count) * width * 2, width + 40));
    Accept(window_->Dial_Open, Path(name), width == 8 ? 1 : 2);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(Document()->Glyphs().count, int64_t{count});
  }
  static void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, Bytes(text.begin(), text.end()));
  }
  Bytes Glyph(int64_t n) const {
    const tesvirk::GlyphView& glyphs = Document()->Glyphs();
    return Bytes(glyphs.Glyph(n), glyphs.Glyph(n + 1));
  }
  Bytes AllGlyphs() const {
    const tesvirk::GlyphView& glyphs = Document()->Glyphs();
    return Bytes(glyphs.bits, glyphs.Glyph(glyphs.count));
  }
};

TESVIRK_WIDGET_TEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
