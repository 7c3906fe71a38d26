// Opening the standard formats, files named on the command line and dropped files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <bit>
#include <chrono>
#include <fstream>
#include <memory>

#include "../common/watchdog.h"
#include "File_io.h"
#include "Font_formats.h"
#include "Form_main.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "Ui_layout.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

// A font of `count` glyphs `width` wide written as `format`.
Bytes FormatBytes(tesvirk::Format format, int width, int count) {
  tesvirk::Font font;
  font.cellWidth = width;
  font.bits = RandomBytes(static_cast<size_t>(count) * 2 * width, 81);
  for (int i = 0; i < count; ++i)
    font.unicode.push_back({static_cast<uint32_t>(0x20 + i), i});
  Bytes out;
  tesvirk::Warnings warnings;
  if (tesvirk::WriteFont(font, format, {}, out, warnings)) return {};
  return out;
}

const char* const WrongFormat = notice::WrongFormat;

const QString NotReadToEnd = QStringLiteral("파일을 끝까지 읽지 못했습니다.");

// Swaps the descriptor a large font is read through for a folder's, as a disk that fails
// part-way would.
bool MakeUnreadable(const TempDir& dir) {
  const int unreadable = ::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC);
  const bool swapped = unreadable >= 0 && ::dup2(unreadable, FontStore.MappedFile) >= 0;
  ::close(unreadable);
  return swapped;
}

}  // namespace

class OpenTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    good_ = RandomBytes(32 * 60, 91);
    WriteBytes(Path("good.Fnt"), good_);
  }
  void cleanup() { Close(); }

  // Each standard format opens with its kind from the file, through the dialog's entry or by
  // name alone; broken files are told and leave the open font as it was.
  void formats_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("told");
    const QString none;
    using F = tesvirk::Format;
    QTest::newRow("PSF2 8x16, dialog") << "a.psf" << int(F::Psf2) << 8 << 3 << none;
    QTest::newRow("PSF2 16x16, by name") << "a.psfu" << int(F::Psf2) << 16 << 0 << none;
    QTest::newRow("BDF 16x16, dialog") << "a.bdf" << int(F::Bdf) << 16 << 4 << none;
    QTest::newRow("BDF 8x16, by name") << "a.bdf" << int(F::Bdf) << 8 << 0 << none;
    QTest::newRow("hex, dialog") << "a.hex" << int(F::Hex) << 16 << 5 << none;
    QTest::newRow("PSF without its name, by content") << "font" << int(F::Psf2) << 8 << 0 << none;
    QTest::newRow("broken PSF") << "broken.psf" << -1 << 8 << 3 << WrongFormat;
    QTest::newRow("BDF cut short") << "short.bdf" << -2 << 8 << 4 << WrongFormat;
    QTest::newRow("a raw file under the PSF entry") << "raw.psf" << -3 << 8 << 3 << WrongFormat;
    QTest::newRow("empty hex") << "empty.hex" << -4 << 8 << 5
                               << "파일에 온전한 글꼴이 하나도 없습니다.";
    // /proc says the file is empty, then yields its text.
    QTest::newRow("a file that changes while it is read")
        << "/proc/self/status" << -5 << 8 << 3 << NotReadToEnd;
  }

  void formats() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(int, width);
    QFETCH(int, filter);
    QFETCH(QString, told);
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);

    Bytes bytes;
    if (format >= 0) bytes = FormatBytes(tesvirk::Format(format), width, 40);
    if (format == -1) bytes = {0x72, 0xb5, 0x4a, 0x86, 0, 0, 0, 0, 99, 0, 0, 0};
    if (format == -2) {
      bytes = FormatBytes(tesvirk::Format::Bdf, 8, 40);
      bytes.resize(bytes.size() / 2);
    }
    if (format == -3) bytes = RandomBytes(32 * 4, 5);
    QVERIFY(format < 0 || !bytes.empty());
    const bool elsewhere = name.startsWith('/');
    const std::string path = elsewhere ? name.toStdString() : Path(name.toStdString());
    if (!elsewhere) WriteBytes(path, bytes);
    bool kindAsked = false;
    window_->LayoutResponder = [&](TLayoutDialog&) {
      kindAsked = true;
      return false;
    };
    if (filter == 0) {
      window_->OpenNamed({path});
    } else {
      Accept(window_->Dial_Open, path, filter);
      window_->Btn_LoadClick(nullptr);
    }

    QVERIFY(ToldOf(notices_->seen, told.toStdString(), path));
    QVERIFY(!kindAsked);
    if (told.isEmpty()) {
      QCOMPARE(FontStore.GetKind(), width / 8);
      QCOMPARE(FontStore.GetCount(), 40);
      QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("40"));
      QCOMPARE(window_->Sb_Font->Glyphs().count, 40);
    } else {
      QCOMPARE(FontStore.GetKind(), 2);
      QCOMPARE(FontStore.GetCount(), 60);
      QCOMPARE(window_->Sb_Font->Glyphs().count, 60);
    }
  }

  // A standard file opens at its own cell, whatever its size: the sheet, the numbers and the
  // preview take it as it is; the design's two cells still go to the store.
  void fontsOfOtherSizes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("preview");
    QTest::newRow("8x14, as VGA text mode") << 8 << 14 << 0 << QSize(8, 14);
    QTest::newRow("6x9") << 6 << 9 << 0 << QSize(6, 9);
    QTest::newRow("12x12 Hangul") << 12 << 12 << 0 << QSize(12, 12);
    QTest::newRow("16x16") << 16 << 16 << 2 << QSize(16, 16);
    QTest::newRow("8x16") << 8 << 16 << 1 << QSize(8, 16);
    QTest::newRow("8x32, taller than the design's cell") << 8 << 32 << 0 << QSize(8, 32);
    QTest::newRow("24x24, wider than the design's cell") << 24 << 24 << 0 << QSize(24, 24);
    QTest::newRow("64x64, scaled down in the preview") << 64 << 64 << 0 << QSize(34, 34);
  }

  void fontsOfOtherSizes() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, kind);
    QFETCH(QSize, preview);
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    tesvirk::Font font;
    font.cellWidth = width;
    font.cellHeight = height;
    font.bits = RandomBytes(static_cast<size_t>(100) * font.GlyphBytes(), 17);
    const size_t rowBytes = static_cast<size_t>(font.RowBytes());
    for (size_t at = rowBytes - 1; at < font.bits.size(); at += rowBytes)
      font.bits[at] &= static_cast<uint8_t>(0xFF00 >> (width - 8 * (rowBytes - 1)));
    Bytes bytes;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::WriteFont(font, tesvirk::Format::Psf2, {}, bytes, warnings));
    WriteBytes(Path("other.psf"), bytes);
    window_->OpenNamed({Path("other.psf")});

    QCOMPARE(notices_->seen, Told(""));
    QCOMPARE(FontStore.GetKind(), kind);
    const tesvirk::GlyphView& shown = window_->Sb_Font->Glyphs();
    QCOMPARE(shown.count, 100);
    QCOMPARE(shown.cellWidth, width);
    QCOMPARE(shown.cellHeight, height);
    QCOMPARE(Bytes(shown.bits, shown.bits + font.bits.size()), font.bits);
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("100"));
    QCOMPARE(window_->Sb_Font->SheetHeight(), int64_t{3} * height);
    QCOMPARE(QSize(window_->Image_Char->Width(), window_->Image_Char->Height()), preview);
    QVERIFY(window_->Panel_Char->geometry().bottom() < window_->Panel_Info->height());

    // The glyph under the pointer is framed, its cell the font's; go-to and the stamp work on it.
    window_->GoToResponder = [] { return QStringLiteral("0x31"); };
    window_->Menu_GoToClick(nullptr);
    QCOMPARE(window_->Sb_Font->Marked(), int64_t{49});
    QCOMPARE(window_->Shape_Box->size(), QSize(width, height));
    window_->Image_Char->EmptyPicture();
    window_->Shape_BoxMouseDown(nullptr, Qt::LeftButton, {}, 0, 0);
    const TBitmap* stamped = window_->Image_Char->Picture().Peek();
    QVERIFY(stamped != nullptr);
    int ink = 0;
    for (int y = 0; y < stamped->Height(); ++y)
      for (int x = 0; x < stamped->Width(); ++x)
        ink += stamped->ScanLine(y)[x] == TBitmap::Black;
    QVERIFY(ink > 0);
    if (preview == QSize(width, height)) {
      int bits = 0;
      for (size_t at = 0; at < font.GlyphBytes(); ++at)
        bits += std::popcount(font.Glyph(49)[at]);
      QCOMPARE(ink, bits);
    }
  }

  // A raw file named without the dialog gets the layout dialog, its best suggestion chosen:
  // accepted as it stands, that layout opens; the design's whole kinds go to the store, other
  // cells to the document; left, nothing changes.
  void rawFileGetsTheLayoutDialog_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("layout");  // the best suggestion
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::newRow("4096: a PC font") << 4096 << "8x16,offset=0,count=256" << true << 1 << 256;
    QTest::newRow("11520: 16x16 jamo") << 11520 << "16x16,offset=0,count=360" << true << 2 << 360;
    QTest::newRow("2048: 8x8") << 2048 << "8x8,offset=0,count=256" << true << 0 << 256;
    QTest::newRow("3584: 8x14") << 3584 << "8x14,offset=0,count=256" << true << 0 << 256;
    QTest::newRow("2 MiB of noise, read as it suggests")
        << (2 << 20) << "8x16,offset=0,count=131072" << true << 1 << 131072;
    QTest::newRow("left with Escape") << 4096 << "8x16,offset=0,count=256" << false << 2 << 60;
  }

  void rawFileGetsTheLayoutDialog() {
    QFETCH(int, size);
    QFETCH(QString, layout);
    QFETCH(bool, accept);
    QFETCH(int, kind);
    QFETCH(int, count);
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    // A PC font's landmarks, so that the content agrees with the size: a blank space, a full
    // block, and ink elsewhere.
    Bytes bytes = RandomBytes(static_cast<size_t>(size), 3);
    const int glyphBytes = size / 256;
    if (size <= 4096) {
      std::fill_n(bytes.begin() + 0x20 * glyphBytes, glyphBytes, 0);
      std::fill_n(bytes.begin() + 0xDB * glyphBytes, glyphBytes, 0xFF);
    }
    WriteBytes(Path("raw.Fnt"), bytes);
    int asked = 0;
    QString offered;
    window_->LayoutResponder = [&](TLayoutDialog& dialog) {
      ++asked;
      offered = QString::fromStdString(tesvirk::LayoutText(dialog.Layout()));
      return accept;
    };
    window_->OpenNamed({Path("raw.Fnt")});
    QCOMPARE(asked, 1);
    QCOMPARE(offered, layout);
    QVERIFY(notices_->seen.empty());
    QCOMPARE(FontStore.GetKind(), kind);
    QCOMPARE(window_->Document->Glyphs().count, int64_t{count});
    QCOMPARE(window_->Panel_FontNumber->text(), QString::number(count));
    if (!accept) return;
    QCOMPARE(window_->FontFileName(), Path("raw.Fnt"));
    QCOMPARE(QString::fromStdString(tesvirk::LayoutText(window_->Document->Origin().layout)),
             layout);
  }

  // A file too large to open is refused, naming it, before its kind is asked, named or
  // dropped; one byte less is asked about.
  void tooLargeIsRefusedBeforeTheQuestion_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("refused");
    const qint64 limit = tesvirk::MaxFileBytes;
    QTest::newRow("2 GiB, named") << limit + 1 << false << true;
    QTest::newRow("2 GiB, dropped") << limit + 1 << true << true;
    QTest::newRow("4 GiB + 1, named") << (qint64{4} << 30) + 1 << false << true;
    QTest::newRow("2 GiB - 1, named") << limit << false << false;
    QTest::newRow("2 GiB - 1, dropped") << limit << true << false;
  }

  void tooLargeIsRefusedBeforeTheQuestion() {
    QFETCH(qint64, size);
    QFETCH(bool, dropped);
    QFETCH(bool, refused);
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    const std::string path = Path("huge.Fnt");
    QVERIFY(MakeSparse(path, static_cast<off_t>(size)));
    int asked = 0;
    window_->LayoutResponder = [&](TLayoutDialog&) { return ++asked, false; };
    if (dropped) {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
      QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(window_.get(), &enter);
      QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(window_.get(), &drop);
      QTRY_VERIFY(!notices_->seen.empty() || asked != 0);
    } else {
      window_->OpenNamed({path});
    }
    QCOMPARE(asked, refused ? 0 : 1);
    QVERIFY(ToldOf(notices_->seen, refused ? notice::TooLarge : "", path));
    QCOMPARE(FontStore.GetCount(), 60);
  }

  // A raw file that cannot be read is told so, naming it and the cause, without first asking
  // its layout. Root reads anything, so the open is tried as nobody.
  void unreadableIsRefusedBeforeTheQuestion() {
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    const std::string path = Path("secret.Fnt");
    WriteBytes(path, RandomBytes(4096, 7));
    QCOMPARE(::chmod(path.c_str(), 0), 0);
    QCOMPARE(::chmod(Path("").c_str(), 0755), 0);
    const bool root = ::geteuid() == 0;
    if (root) QCOMPARE(::seteuid(65534), 0);
    int asked = 0;
    window_->LayoutResponder = [&](TLayoutDialog&) { return ++asked, true; };
    window_->OpenNamed({path});
    if (root) QCOMPARE(::seteuid(0), 0);
    QCOMPARE(asked, 0);
    QVERIFY(ToldOf(notices_->seen, notice::CannotOpen, path));
    QVERIFY(notices_->seen[0].ends_with(": 권한이 없습니다."));
    QCOMPARE(FontStore.GetCount(), 60);
  }

  // What is dropped: each case is told, and the font that was open stays when nothing opens.
  void drops_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("cause");  // what the notice says of the file, when it names one
    const QString cannotOpen = QString::fromUtf8(notice::CannotOpen);
    QTest::newRow("a font") << "font" << QString() << 30 << QString();
    QTest::newRow("a folder") << "folder" << cannotOpen << 60 << "folder: 폴더입니다.";
    QTest::newRow("a FIFO") << "fifo" << cannotOpen << 60 << "pipe: FIFO입니다.";
    QTest::newRow("a device") << "device" << cannotOpen << 60 << "zero: 장치입니다.";
    QTest::newRow("a vanished file")
        << "vanished" << cannotOpen << 60 << "gone.Fnt: 파일이 없습니다.";
    QTest::newRow("a web address") << "web"
                                   << "파일만 열 수 있습니다." << 60 << QString();
    QTest::newRow("many files") << "many"
                                << "여러 파일 가운데 첫 파일만 열었습니다: b.psf" << 30
                                << QString();
  }

  void drops() {
    QFETCH(QString, what);
    QFETCH(QString, told);
    QFETCH(int, count);
    QFETCH(QString, cause);
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    WriteBytes(Path("b.psf"), FormatBytes(tesvirk::Format::Psf2, 16, 30));
    ::mkfifo(Path("pipe").c_str(), 0600);
    fs::create_directory(Path("folder"));
    window_->LayoutResponder = [](TLayoutDialog&) { return true; };

    QList<QUrl> urls;
    if (what == "font") urls << QUrl::fromLocalFile(QString::fromStdString(Path("b.psf")));
    if (what == "folder") urls << QUrl::fromLocalFile(QString::fromStdString(Path("folder")));
    if (what == "fifo") urls << QUrl::fromLocalFile(QString::fromStdString(Path("pipe")));
    if (what == "device") urls << QUrl::fromLocalFile(QStringLiteral("/dev/zero"));
    if (what == "vanished") urls << QUrl::fromLocalFile(QString::fromStdString(Path("gone.Fnt")));
    if (what == "web") urls << QUrl(QStringLiteral("https://example.org/font.psf"));
    if (what == "many")
      urls << QUrl::fromLocalFile(QString::fromStdString(Path("b.psf")))
           << QUrl::fromLocalFile(QString::fromStdString(Path("good.Fnt")));
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
    {
      Watchdog watchdog("the drop", std::chrono::seconds(10));
      QApplication::sendEvent(window_.get(), &drop);
      QTRY_VERIFY(!notices_->seen.empty() || FontStore.GetCount() != 60);
      QTest::qWait(10);
    }
    QCOMPARE(notices_->seen,
             Told(told.toStdString() + (cause.isEmpty() ? "" : "\n" + cause.toStdString())));
    QCOMPARE(FontStore.GetCount(), count);
    QCOMPARE(window_->Sb_Font->Glyphs().count, count);
    QCOMPARE(window_->Panel_FontNumber->text(), QString::number(count));
  }

  // A large font shows at once and comes in whole between events; one whose file fails while
  // it comes in gives way to the font open before, with that font's details.
  void largeFontComesInAfterItShows() {
    const Bytes large = RandomBytes(TFontStore::MapAtBytes + 16 * 3, 92);
    WriteBytes(Path("large.Fnt"), large);
    const int64_t count = int64_t(large.size() / 16);

    for (const bool fails : {false, true}) {
      Accept(window_->Dial_Open, Path("good.Fnt"), 2);
      window_->Btn_LoadClick(nullptr);
      // Opened twice when it fails: the first, still coming in, is dropped for the second.
      for (int n = 0; n < (fails ? 2 : 1); ++n) {
        Accept(window_->Dial_Open, Path("large.Fnt"), 1);
        window_->Btn_LoadClick(nullptr);
      }
      QVERIFY(FontStore.IsReading());
      QCOMPARE(window_->Sb_Font->Glyphs().count, count);
      QCOMPARE(window_->Panel_FontNumber->text(), QString::number(count));
      if (fails) QVERIFY(MakeUnreadable(*dir_));
      QTRY_VERIFY_WITH_TIMEOUT(!FontStore.IsReading(), 10000);
      if (!fails) {
        QVERIFY(notices_->seen.empty());
        const tesvirk::GlyphView shown = window_->Sb_Font->Glyphs();
        QVERIFY(std::equal(large.begin(), large.end(), shown.bits));
        continue;
      }
      QCOMPARE(notices_->seen.size(), size_t{1});
      const QString told = QString::fromStdString(notices_->seen.front());
      QVERIFY2(told.startsWith(QStringLiteral("알림|") + NotReadToEnd), qPrintable(told));
      QVERIFY2(told.endsWith(QStringLiteral("\nlarge.Fnt: 폴더입니다.")), qPrintable(told));
      QCOMPARE(window_->Sb_Font->Glyphs().count, 60);
      QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("60"));
      QCOMPARE(window_->FontFileName(), Path("good.Fnt"));
      QVERIFY(std::equal(good_.begin(), good_.end(), window_->Sb_Font->Glyphs().bits));
      // Saving over the good font's own file asks nothing: it is raw and has no tail.
      Accept(window_->Dial_Save, Path("good.Fnt"), 1);
      window_->Btn_SaveClick(nullptr);
      QCOMPARE(ReadBytes(Path("good.Fnt")), good_);
    }
  }

  // A large font whose read stops part-way, failing or finding its file changed, is off every
  // view before the notice comes up: the window drawn again under the notice, larger, shows the
  // font before with its details, and the notice names the file and why.
  void readThatStopsGivesWayBeforeItsNotice_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("cause");
    const QString changed = QStringLiteral("파일을 읽는 동안 파일이 바뀌었습니다.");
    QTest::newRow("unreadable part-way") << "unreadable" << QString();
    QTest::newRow("cut short") << "cut" << changed;
    QTest::newRow("cut to nothing") << "emptied" << changed;
    QTest::newRow("grown") << "grown" << changed;
  }

  void readThatStopsGivesWayBeforeItsNotice() {
    QFETCH(QString, change);
    QFETCH(QString, cause);
    const Bytes large = RandomBytes(TFontStore::MapAtBytes + 16 * 3, 92);
    WriteBytes(Path("large.Fnt"), large);
    Accept(window_->Dial_Open, Path("good.Fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    Accept(window_->Dial_Open, Path("large.Fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    QVERIFY(FontStore.IsReading());
    if (change == "unreadable") QVERIFY(MakeUnreadable(*dir_));
    if (change == "cut") QVERIFY(::truncate(Path("large.Fnt").c_str(), 1 << 20) == 0);
    if (change == "emptied") QVERIFY(::truncate(Path("large.Fnt").c_str(), 0) == 0);
    if (change == "grown") std::ofstream(Path("large.Fnt"), std::ios::app) << 'x';

    // The application's own box, shown through the notice sink as in the program.
    std::vector<QString> told;
    const TNoticeSink log = SetNoticeSink([&](const char* caption, const char* text) {
      told.push_back(QString::fromUtf8(text));
      return Application->MessageBox(QString::fromUtf8(text), QString::fromUtf8(caption));
    });
    int64_t shownCount = -1;
    QString shownNumber;
    std::string shownFile;
    OnNextModal([&](QWidget* modal) {
      window_->resize(window_->size() + QSize(40, 30));
      QApplication::processEvents();
      window_->repaint();
      shownCount = window_->Sb_Font->Glyphs().count;
      shownNumber = window_->Panel_FontNumber->text();
      shownFile = window_->FontFileName();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::Ok)->click();
    });
    {
      Watchdog watchdog("the notice", std::chrono::seconds(30));
      QTRY_VERIFY_WITH_TIMEOUT(!FontStore.IsReading() && !told.empty(), 5000);
    }
    SetNoticeSink(log);

    QCOMPARE(told.size(), size_t{1});
    QVERIFY2(told.front().startsWith(NotReadToEnd), qPrintable(told.front()));
    QVERIFY2(told.front().contains(QStringLiteral("\nlarge.Fnt: ")), qPrintable(told.front()));
    if (!cause.isEmpty())
      QCOMPARE(told.front(), NotReadToEnd + QStringLiteral("\nlarge.Fnt: ") + cause);
    QCOMPARE(shownCount, 60);
    QCOMPARE(shownNumber, QStringLiteral("60"));
    QCOMPARE(shownFile, Path("good.Fnt"));
    QCOMPARE(window_->Sb_Font->Glyphs().count, 60);
    QVERIFY(std::equal(good_.begin(), good_.end(), window_->Sb_Font->Glyphs().bits));
  }

 private:
  Bytes good_;
};

TESVIRK_WIDGET_TEST_MAIN(OpenTest)
#include "open_test.moc"
