// Loading, saving and quitting through the menu and the tool buttons.
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "Font_formats.h"
#include "Form_main.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

class CommandsTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    font100_ = RandomBytes(32 * 100, 21);
    WriteBytes(Path("hundred.fnt"), font100_);
  }

  void cleanup() { Close(); }

  // What a load command leaves behind, by path and outcome. Before it, a 2-byte font of
  // 100 glyphs was loaded through the menu and the frame was moved onto a cell. Either path
  // shows the count of the font held, and a failed load keeps that font.
  void outcomes_data() {
    QTest::addColumn<bool>("button");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("countPanel");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("previewWidth");
    QTest::addColumn<int>("noticesShown");

    QTest::newRow("button, cancelled")
        << true << "cancel" << 100 << "100" << QSize(16, 16) << 16 << 0;
    QTest::newRow("menu, cancelled")
        << false << "cancel" << 100 << "100" << QSize(16, 16) << 16 << 0;
    QTest::newRow("button, failed") << true << "fail" << 100 << "100" << QSize(16, 16) << 16 << 1;
    QTest::newRow("menu, failed") << false << "fail" << 100 << "100" << QSize(16, 16) << 16 << 1;
    QTest::newRow("button, loaded") << true << "load" << 200 << "200" << QSize(8, 16) << 8 << 0;
    QTest::newRow("menu, loaded") << false << "load" << 200 << "200" << QSize(8, 16) << 8 << 0;
  }

  void outcomes() {
    QFETCH(bool, button);
    QFETCH(QString, outcome);
    QFETCH(int, count);
    QFETCH(QString, countPanel);
    QFETCH(QSize, frame);
    QFETCH(int, previewWidth);
    QFETCH(int, noticesShown);

    Accept(window_->Dial_Open, Path("hundred.fnt"), 2);
    window_->Menu_LoadClick(nullptr);
    window_->Image_FontMouseMove(nullptr, {}, 40, 20);

    if (outcome == "cancel") Cancel(window_->Dial_Open);
    if (outcome == "fail") Accept(window_->Dial_Open, Path("missing.fnt"), 1);
    if (outcome == "load") Accept(window_->Dial_Open, Path("hundred.fnt"), 1);
    if (button)
      window_->Btn_LoadClick(nullptr);
    else
      window_->Menu_LoadClick(nullptr);

    QCOMPARE(FontStore.GetCount(), count);
    QCOMPARE(window_->Panel_FontNumber->text(), countPanel);
    // The frame stays on the glyph it marked.
    QCOMPARE(window_->Shape_Box->isVisible(), count != 0);
    if (count != 0) QCOMPARE(window_->Shape_Box->size(), frame);
    QCOMPARE(window_->Sb_Font->Marked(), count != 0 ? 50 : TSheetArea::NoGlyph);
    QCOMPARE(window_->Image_Char->width(), previewWidth);
    QCOMPARE(window_->Panel_Char->size(), QSize(previewWidth + 2, 18));
    // The sheet shows the glyphs the store holds.
    QCOMPARE(window_->Sb_Font->Glyphs().count, count);
    if (count != 0)
      QCOMPARE(window_->Sb_Font->Glyphs().bits,
               FontStore.Kind == 1 ? FontStore.Glyphs1Byte : FontStore.Glyphs2Byte);
    QCOMPARE(static_cast<int>(notices_->seen.size()), noticesShown);
  }

  void buttonCancelledBeforeAnyLoadShowsZero() {
    window_->Panel_FontNumber->setText("x");
    Cancel(window_->Dial_Open);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("0"));
    QVERIFY(!window_->Shape_Box->isVisible());
  }

  // Nothing is held before: the window stays as it started.
  void loadWithNoWholeGlyphIsRefused() {
    WriteBytes(Path("short.fnt"), Bytes(20, 0xFF));
    Accept(window_->Dial_Open, Path("short.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    QVERIFY(ToldOf(notices_->seen, notice::NoWholeGlyph, Path("short.fnt")));
    QVERIFY(!FontStore.IsLoaded());
    QVERIFY(!window_->Shape_Box->isVisible());
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("0"));
    QCOMPARE(window_->Sb_Font->SheetHeight(), 472);
  }

  void kindChangeResizesFrameAndPreview() {
    const struct {
      int kind;
      QSize frame;
      int preview;
    } steps[] = {{2, {16, 16}, 16}, {1, {8, 16}, 8}, {2, {16, 16}, 16}};
    for (const auto& step : steps) {
      Accept(window_->Dial_Open, Path("hundred.fnt"), step.kind);
      window_->Btn_LoadClick(nullptr);
      window_->Image_FontMouseMove(nullptr, {}, 0, 0);
      QCOMPARE(window_->Shape_Box->size(), step.frame);
      QCOMPARE(window_->Image_Char->size(), QSize(step.preview, 16));
      QCOMPARE(window_->Panel_Char->size(), QSize(step.preview + 2, 18));
      QCOMPARE(window_->Sb_Font->SheetWidth(), 48 * step.preview);
    }
  }

  void saveWritesTheBytesAndReplacesFiles() {
    Accept(window_->Dial_Open, Path("hundred.fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    WriteBytes(Path("out.fnt"), Bytes(99999, 1));
    Accept(window_->Dial_Save, Path("out.fnt"));
    window_->Btn_SaveClick(nullptr);
    QVERIFY(ReadBytes(Path("out.fnt")) == font100_);

    Accept(window_->Dial_Save, Path("menu.fnt"));
    window_->Menu_SaveClick(nullptr);
    QVERIFY(ReadBytes(Path("menu.fnt")) == font100_);
    QVERIFY(notices_->seen.empty());
  }

  // Before any load, and after one that failed, there is nothing to save: the user is told
  // so before choosing a name.
  void saveWithNothingHeldSaysSoWithoutADialog() {
    bool asked = false;
    window_->Dial_Save->Responder = [&](TFileDialog& d) {
      asked = true;
      d.FileName = Path("never.fnt");
      return true;
    };
    window_->Btn_SaveClick(nullptr);
    Accept(window_->Dial_Open, Path("missing.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    window_->Menu_Save->trigger();
    QVERIFY(!asked);
    QVERIFY(!fs::exists(Path("never.fnt")));
    QCOMPARE(notices_->seen, (std::vector<std::string>{
                                 Notice(notice::NothingToSave),
                                 Notice(notice::CannotOpen) + "\nmissing.fnt: 파일이 없습니다.",
                                 Notice(notice::NothingToSave)}));
  }

  // A standard font saves back in its own format over the file it came from, whatever that
  // file is named (here a hex font in a .txt file), without a question; a name ending in .fnt
  // gets the raw bytes.
  void standardFontSavesBackInItsOwnFormat() {
    const std::string hex =
        "0041:00000000183C66C3C3FFC3C3C3000000\n0042:00FC666666FC666666FC000000000000\n";
    WriteBytes(Path("two.txt"), Bytes(hex.begin(), hex.end()));
    Accept(window_->Dial_Open, Path("two.txt"), 5);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(FontStore.GetCount(), 2);

    Accept(window_->Dial_Save, Path("two.txt"));
    window_->Btn_SaveClick(nullptr);
    QVERIFY(notices_->seen.empty());
    QVERIFY(ReadBytes(Path("two.txt")) == Bytes(hex.begin(), hex.end()));
    Accept(window_->Dial_Save, Path("elsewhere.fnt"));
    window_->Btn_SaveClick(nullptr);
    QCOMPARE(ReadBytes(Path("elsewhere.fnt")).size(), size_t{2 * 16});
  }

  // A saved name ending in a format's extension, whatever its case, gets that format as
  // export writes it (PNG: the sheet at 1x; ".gz" after it packs it), read back as the same
  // glyphs; any other name gets the raw glyphs. A font from a hex file keeps its code points
  // and widths, also saved over its own file, without a question.
  void saveWritesTheFormatTheNameEndsIn_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    const int raw = int(tesvirk::Format::Raw), psf = int(tesvirk::Format::Psf2),
              bdf = int(tesvirk::Format::Bdf), hex = int(tesvirk::Format::Hex),
              png = int(tesvirk::Format::Png);
    QTest::newRow(".psf") << "hundred.fnt"
                          << "out.psf" << psf;
    QTest::newRow(".PSFU") << "hundred.fnt"
                           << "out.PSFU" << psf;
    QTest::newRow(".bdf") << "hundred.fnt"
                          << "out.bdf" << bdf;
    QTest::newRow(".Hex") << "hundred.fnt"
                          << "out.Hex" << hex;
    QTest::newRow(".png") << "hundred.fnt"
                          << "out.png" << png;
    QTest::newRow(".PNG") << "hundred.fnt"
                          << "out.PNG" << png;
    QTest::newRow(".Fnt") << "hundred.fnt"
                          << "out.Fnt" << raw;
    QTest::newRow(".psf.gz, packed") << "hundred.fnt"
                                     << "out.psf.gz" << psf;
    QTest::newRow("other ending") << "hundred.fnt"
                                  << "out.dat" << raw;
    QTest::newRow("no ending") << "hundred.fnt"
                               << "out" << raw;
    QTest::newRow("hex to psf") << "coded.hex"
                                << "out.psf" << psf;
    QTest::newRow("hex to bdf") << "coded.hex"
                                << "out.bdf" << bdf;
    QTest::newRow("hex over itself") << "coded.hex"
                                     << "coded.hex" << hex;
  }

  void saveWritesTheFormatTheNameEndsIn() {
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(int, format);
    tesvirk::Font coded;
    coded.cellWidth = 16;
    coded.bits = RandomBytes(32 * 3, 23);
    coded.widths = {16, 8, 16};
    for (int row = 0; row < 16; ++row)  // the narrow glyph's right half is blank
      coded.bits[32 + row * 2 + 1] = 0;
    coded.unicode = {{0x41, 0}, {0xAC00, 1}, {0x10FFFD, 2}};
    Bytes codedHex;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::WriteFont(coded, tesvirk::Format::Hex, {}, codedHex, warnings));
    WriteBytes(Path("coded.hex"), codedHex);
    const bool fromHex = source.endsWith(".hex");
    Accept(window_->Dial_Open, Path(source.toStdString()), fromHex ? 5 : 2);
    window_->Btn_LoadClick(nullptr);
    const Bytes& glyphs = fromHex ? coded.bits : font100_;
    QCOMPARE(FontStore.GetCount(), int(glyphs.size() / 32));

    const std::string path = Path(name.toStdString());
    Accept(window_->Dial_Save, path);
    window_->Btn_SaveClick(nullptr);
    QVERIFY(notices_->seen.empty());
    QVERIFY(fs::exists(path));
    const Bytes written = ReadBytes(path);
    switch (tesvirk::Format(format)) {
      case tesvirk::Format::Raw:
        QVERIFY(written == glyphs);
        break;
      case tesvirk::Format::Png: {
        // What export writes for the sheet at 1x, byte for byte, at whatever zoom.
        window_->Sb_Font->SetZoom(3);
        Accept(window_->Dial_Export, Path("exported.png"), 2);
        window_->Menu_Export->trigger();
        QVERIFY(written == ReadBytes(Path("exported.png")));
        QCOMPARE(QImage(QString::fromStdString(path), "PNG").size(), QSize(768, 48));
        break;
      }
      default: {
        tesvirk::Font read;
        QVERIFY(!tesvirk::ReadFont(written, tesvirk::Format(format), {}, read, warnings));
        QCOMPARE(read.cellWidth, 16);
        QVERIFY(read.bits == glyphs);
        if (fromHex) {
          QCOMPARE(read.unicode, coded.unicode);
          if (tesvirk::Format(format) != tesvirk::Format::Psf2) QCOMPARE(read.widths, coded.widths);
        }
        if (name == "coded.hex") QVERIFY(written == codedHex);
      }
    }
  }

  // Bytes past the last whole glyph are named in the information bar; saving over the very
  // file they are in keeps them, without a question, and a new file holds the whole glyphs.
  void tailBytesAreToldAndKept() {
    const Bytes withTail = RandomBytes(32 * 128 + 16, 22);
    WriteBytes(Path("tail.fnt"), withTail);
    fs::create_symlink(Path("tail.fnt"), Path("link.fnt"));
    Accept(window_->Dial_Open, Path("tail.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(window_->Label_Tail->text(),
             QStringLiteral("끝의 16바이트는 글꼴이 아니어서 뺐습니다."));
    QVERIFY(window_->Label_Tail->isVisible());
    QVERIFY(window_->Label_Tail->geometry().right() < window_->Panel_Info->width());

    const Bytes glyphs(withTail.begin(), withTail.end() - 16);
    for (const std::string& target : {Path("tail.fnt"), Path("link.fnt"), Path("elsewhere.fnt")}) {
      Accept(window_->Dial_Save, target);
      window_->Btn_SaveClick(nullptr);
      QVERIFY(notices_->seen.empty());
      QVERIFY(ReadBytes(target) == (target == Path("elsewhere.fnt") ? glyphs : withTail));
    }
    QVERIFY(fs::is_symlink(Path("link.fnt")));

    // A font with no such bytes says nothing, and its file is saved over without a question.
    Accept(window_->Dial_Open, Path("hundred.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(window_->Label_Tail->text(), QString());
    Accept(window_->Dial_Save, Path("hundred.fnt"));
    window_->Btn_SaveClick(nullptr);
    QVERIFY(ReadBytes(Path("hundred.fnt")) == font100_);
    QVERIFY(notices_->seen.empty());
  }

  // The busy cursor is up while a file is read or written, and only then.
  void busyCursorWhileReadingAndWriting() {
    std::vector<int> seen;
    const auto shape = [] {
      const QCursor* cursor = QApplication::overrideCursor();
      return cursor == nullptr ? -1 : static_cast<int>(cursor->shape());
    };
    // A failure is told while the file is being read or written.
    WriteBytes(Path("short.fnt"), Bytes(20, 0xFF));
    const TNoticeSink log = SetNoticeSink([&](const char*, const char*) {
      seen.push_back(shape());
      return IDOK;
    });
    Accept(window_->Dial_Open, Path("hundred.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    Accept(window_->Dial_Open, Path("missing.fnt"), 2);
    window_->Menu_LoadClick(nullptr);
    Accept(window_->Dial_Open, Path("short.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    Accept(window_->Dial_Save, "/dev/full");
    window_->Btn_SaveClick(nullptr);
    SetNoticeSink(log);
    QCOMPARE(seen, (std::vector<int>{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor}));
    QCOMPARE(shape(), -1);
  }

  void saveFailureIsTold() {
    Accept(window_->Dial_Open, Path("hundred.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    Accept(window_->Dial_Save, "/dev/full");
    window_->Menu_SaveClick(nullptr);
    QCOMPARE(notices_->seen, Told(std::string(notice::CannotWrite) +
                                  "\nfull: 디스크가 가득 찼습니다; 원래 파일은 그대로입니다."));
    QVERIFY(FontStore.IsLoaded());
  }

  void everyWayOfQuittingEmptiesTheStore_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("menu") << "menu";
    QTest::newRow("button") << "button";
    QTest::newRow("close box") << "close";
  }

  void everyWayOfQuittingEmptiesTheStore() {
    QFETCH(QString, how);
    Accept(window_->Dial_Open, Path("hundred.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    QVERIFY(FontStore.IsLoaded());
    if (how == "menu") window_->Menu_Exit->trigger();
    if (how == "button") window_->Btn_Exit->click();
    if (how == "close") window_->close();
    QVERIFY(!window_->isVisible());
    QCOMPARE(FontStore.Kind, 0);
    QVERIFY(FontStore.Glyphs2Byte == nullptr);
  }

  // The real tool button and menu item reach the handlers.
  void buttonsAndMenuAreWired() {
    int asked = 0;
    window_->Dial_Open->Responder = [&](TFileDialog& d) {
      ++asked;
      d.FileName = Path("hundred.fnt");
      d.FilterIndex = 2;
      return true;
    };
    QTest::mouseClick(window_->Btn_Load, Qt::LeftButton);
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("100"));
    window_->Menu_Load->trigger();
    QCOMPARE(asked, 2);
  }

 private:
  Bytes font100_;
};

TESVIRK_WIDGET_TEST_MAIN(CommandsTest)
#include "commands_test.moc"
