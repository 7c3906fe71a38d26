// 기능 → 내보내기: the sheet as PNG and the font as PSF2, BDF or hex, read back; failures are
// told and leave what was there.
#include <unistd.h>

#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>

#include "Font_formats.h"
#include "Form_main.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

// Loads a font into the window, runs the export command with a prepared answer to its dialog, and
// compares what was written with the bytes the test started from. Qt Test calls init and cleanup
// around each test and each of its data rows, so window and font file are set up anew every time.
// An entry number picks the export format: 1 and 2 are PNG, 3 PSF2, 4 BDF and 5 hex. The notices
// collected on the way tell a failed export from a good one.
class ExportTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    font_ = RandomBytes(32 * 100, 101);
    WriteBytes(Path("font.Fnt"), font_);
    // That test needs a window that holds no font, so init stops before loading; the others start
    // with 100 glyphs of 16x16, 32 bytes each.
    if (QByteArray(QTest::currentTestFunction()) == "nothingToExport") return;
    Accept(window_->Dial_Open, Path("font.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
  }
  void cleanup() { Close(); }

  void formats_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG at the zoom") << 1 << "sheet.png";
    QTest::newRow("PNG at 1x") << 2 << "sheet1.png";
    QTest::newRow("PSF2") << 3 << "font.psf";
    QTest::newRow("BDF") << 4 << "font.bdf";
    QTest::newRow("hex") << 5 << "font.hex";
  }

  void formats() {
    QFETCH(int, entry);
    QFETCH(QString, name);
    // Set for each entry, so that entry 2 shows its 1x picture does not follow the sheet's zoom.
    window_->Sb_Font->SetZoom(3);
    const std::string path = Path(name.toStdString());
    Accept(window_->Dial_Export, path, entry);
    window_->Menu_Export->trigger();
    QVERIFY(notices_->seen.empty());

    if (entry <= 2) {
      const QImage image(QString::fromStdString(path));
      const int scale = entry == 1 ? 3 : 1;
      // 48 glyphs of 16 pixels make a row of 768; 100 glyphs need three rows, 48 pixels. At zoom 3
      // that is 2304x144.
      QCOMPARE(image.size(), QSize(768 * scale, 48 * scale));
      // Glyph 49's top-left font pixel, as a square of the scale.
      const bool ink = (font_[49 * 32] & 0x80) != 0;
      // Glyph 49 is the second cell of the second row, so it starts at 16,16 before scaling. Its
      // first byte is 49 * 32 = 1568, whose top bit is the leftmost pixel; a set bit must come out
      // black.
      QCOMPARE(qGray(image.pixel(16 * scale, 16 * scale)) == 0, ink);
      return;
    }
    tesvirk::Font read;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::LoadFont(path, std::nullopt, {}, read, warnings));
    QCOMPARE(read.cellWidth, 16);
    QVERIFY(read.bits == font_);
  }

  void failuresKeepWhatWasThere_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("told");
    // /dev/full can be opened but each write to it fails for lack of space, hence a different
    // notice from the targets that cannot be created.
    QTest::newRow("full disk") << "/dev/full" << QString::fromUtf8(notice::CannotWrite);
    QTest::newRow("over a folder") << "folder" << QString::fromUtf8(notice::CannotCreate);
    QTest::newRow("missing folder") << "missing/x.png" << QString::fromUtf8(notice::CannotCreate);
    QTest::newRow("read-only folder")
        << "readonly/x.png" << QString::fromUtf8(notice::CannotCreate);
  }

  void failuresKeepWhatWasThere() {
    QFETCH(QString, target);
    QFETCH(QString, told);
    // Root is not held back by permission bits, so the export would succeed there.
    if (target.startsWith("readonly") && ::geteuid() == 0)
      QSKIP("root writes into a read-only folder");
    fs::create_directory(Path("folder"));
    fs::create_directory(Path("readonly"));
    // Without write permission no file can be created inside, while read and exec still let
    // is_empty look into it below.
    fs::permissions(Path("readonly"), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string path =
        target.startsWith('/') ? target.toStdString() : Path(target.toStdString());
    // One picture and one font format per target; clearing the notices first makes each entry tell
    // its own failure.
    for (int entry : {1, 3}) {
      notices_->seen.clear();
      Accept(window_->Dial_Export, path, entry);
      window_->Menu_Export->trigger();
      QVERIFY(ToldOf(notices_->seen, told.toStdString(), path));
    }
    QVERIFY(fs::is_directory(Path("folder")));
    QVERIFY(fs::is_empty(Path("readonly")));
    fs::permissions(Path("readonly"), fs::perms::owner_all);
    QCOMPARE(FontStore.GetCount(), 100);
  }

  // A font opened from a standard file goes out with its code points and glyph widths: the
  // same hex file again, a PSF's table as the BDF's encodings.
  void standardFontsKeepTheirCodePoints_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("openEntry");
    QTest::addColumn<int>("exportEntry");
    QTest::newRow("hex to hex") << int(tesvirk::Format::Hex) << 5 << 5;
    QTest::newRow("PSF2 to BDF") << int(tesvirk::Format::Psf2) << 3 << 4;
  }

  void standardFontsKeepTheirCodePoints() {
    QFETCH(int, from);
    QFETCH(int, openEntry);
    QFETCH(int, exportEntry);
    tesvirk::Font source;
    // The cell height stays at its default; 32 bytes a glyph at two bytes a row count on it being
    // 16.
    source.cellWidth = 16;
    source.bits = RandomBytes(32 * 3, 102);
    if (tesvirk::Format(from) == tesvirk::Format::Hex) {
      source.widths = {8, 16, 8};
      for (int row = 0; row < 16; ++row) {  // a narrow glyph's right half is blank
        // Glyphs 0 and 2 are the narrow ones, and glyph 2 starts at byte 64: for row 3 this clears
        // bytes 7 and 71.
        source.bits[row * 2 + 1] = 0;
        source.bits[64 + row * 2 + 1] = 0;
      }
    }
    // The last code point lies beyond 16 bits, so a table cut to that size would not compare
    // equal.
    source.unicode = {{0x41, 0}, {0xAC00, 1}, {0x10FFFD, 2}};
    Bytes written;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::WriteFont(source, tesvirk::Format(from), {}, written, warnings));
    const std::string opened = Path(openEntry == 5 ? "in.hex" : "in.psf");
    WriteBytes(opened, written);
    Accept(window_->Dial_Open, opened, openEntry);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(FontStore.GetCount(), 3);

    const std::string path = Path(exportEntry == 5 ? "out.hex" : "out.bdf");
    Accept(window_->Dial_Export, path, exportEntry);
    window_->Menu_Export->trigger();
    QVERIFY(notices_->seen.empty());
    if (exportEntry == 5) {
      QCOMPARE(ReadBytes(path), written);
      return;
    }
    tesvirk::Font read;
    QVERIFY(!tesvirk::LoadFont(path, std::nullopt, {}, read, warnings));
    QCOMPARE(read.unicode, source.unicode);
    QVERIFY(read.bits == source.bits);
  }

  // A name typed without an extension takes the chosen entry's, also after the entry changes.
  void typedNameTakesTheEntrysExtension() {
    TFileDialog* exporter = window_->Dial_Export;
    exporter->FilterIndex = 3;
    exporter->FileName.clear();
    // The first pass keeps entry 3; the second starts from it and steps down to 4, which the check
    // after the loop expects.
    for (const char* expected : {"out.psf", "out.bdf"}) {
      // Set up before Execute, which does not return until the dialog closes.
      OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->setDirectory(QString::fromStdString(dir_->Path().string()));
        if (QByteArray(expected) == "out.bdf") {
          auto* entries = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
          entries->setFocus();
          // A key press emits the combo box's activated signal as a user's choice does;
          // setCurrentIndex would not.
          QTest::keyClick(entries, Qt::Key_Down);
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("out");
        // accept is protected in QFileDialog, so it is called by name as a slot.
        QMetaObject::invokeMethod(dialog, "accept");
      });
      QVERIFY(exporter->Execute());
      QCOMPARE(exporter->FileName, Path(expected));
      exporter->FileName.clear();
    }
    QCOMPARE(exporter->FilterIndex, 4);
  }

  void nothingToExport() {
    bool asked = false;
    // The comma sets asked and then returns false; the flag shows whether the dialog was reached
    // at all.
    window_->Dial_Export->Responder = [&](TFileDialog&) { return asked = true, false; };
    window_->Menu_Export->trigger();
    QVERIFY(!asked);
    QCOMPARE(notices_->seen, Told("저장할 글꼴이 없습니다."));
  }

 private:
  Bytes font_;
};

TESVIRK_WIDGET_TEST_MAIN(ExportTest)
#include "export_test.moc"
