// 기능 → 글꼴 찾기 on the real window: files looked into by a worker while the window answers,
// hits listed, opened as raw fonts, saved back in place, exported; bad input told, never hung.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>

#include "../common/watchdog.h"
#include "Byte_source.h"
#include "Font_formats.h"
#include "Raw_file.h"
#include "Raw_layout.h"
#include "Ui_document.h"
#include "Ui_finder.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

// A Debian console font's glyphs, as a font value.
tesvirk::Font ConsoleFont(const char* name) {
  tesvirk::Font font;
  tesvirk::Warnings warnings;
  const std::string path = std::string("/usr/share/consolefonts/") + name;
  if (tesvirk::LoadFont(path, std::nullopt, {}, font, warnings)) return {};
  return font;
}

// A sparse file of `size` bytes, when the scratch folder's file system has holes: elsewhere
// making one would write every byte.
bool MakeHoleFile(const std::string& path, off_t size) {
  const std::string probe = path + ".probe";
  struct stat info {};
  const bool holes = MakeSparse(probe, 64 << 20) && ::stat(probe.c_str(), &info) == 0 &&
                     info.st_blocks * 512 < (1 << 20);
  ::unlink(probe.c_str());
  return holes && MakeSparse(path, size);
}

// A slice of a program nobody here wrote, `bytes` long.
Bytes ProgramBytes(size_t bytes) {
  Bytes program = ReadBytes("/usr/bin/cmake");
  if (program.size() < bytes + 65536) return RandomBytes(bytes, 17);
  return Bytes(program.begin() + 65536, program.begin() + 65536 + static_cast<ptrdiff_t>(bytes));
}

void Plant(Bytes& host, size_t offset, const Bytes& glyphs) {
  std::copy(glyphs.begin(), glyphs.end(), host.begin() + static_cast<ptrdiff_t>(offset));
}

// `font` in `layout`'s encoding, as a file would hold it.
Bytes Stored(const tesvirk::Font& font, tesvirk::RawLayout layout) {
  layout.offset = 0;
  Bytes bytes;
  if (tesvirk::WriteRawLayout(font, layout, {}, bytes)) return {};
  return bytes;
}

tesvirk::RawLayout Layout(const char* text) {
  tesvirk::RawLayout layout;
  if (tesvirk::ParseLayout(text, layout)) return {};
  return layout;
}

// Clicks the button of the next question box that says `answer`, keeping what it asked.
void Answer(const char* answer, QString* asked) {
  OnNextModal([answer, asked](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return;
    *asked = box->text();
    for (QAbstractButton* button : box->buttons())
      if (button->text() == QString::fromUtf8(answer)) button->click();
  });
}

const QString KeepQuestion =
    QStringLiteral("글꼴이 아닌 데이터가 함께 있는 파일입니다. 글꼴 부분만 바꿔서 저장할까요?");

}  // namespace

class FinderTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() { Open(); }
  void cleanup() { Close(); }

  // Found through the menu at an odd offset among a program's bytes, opened from the list in its
  // layout, changed and saved back: the file is the old one with only those glyphs' bits new.
  void foundFontOpensAndSavesInPlace_data() {
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("layout");
    QTest::newRow("8x16") << "Lat15-VGA16.psf.gz"
                          << "8x16,offset=3333,count=256";
    QTest::newRow("8x14 bits reversed") << "Lat15-VGA14.psf.gz"
                                        << "8x14,offset=777,count=256,lsb";
    QTest::newRow("8x8 in columns") << "Lat15-VGA8.psf.gz"
                                    << "8x8,offset=3001,count=256,cols";
  }

  void foundFontOpensAndSavesInPlace() {
    QFETCH(QString, font);
    QFETCH(QString, layout);
    const tesvirk::RawLayout planted = Layout(layout.toUtf8().constData());
    tesvirk::Font glyphs = ConsoleFont(font.toUtf8().constData());
    if (glyphs.bits.empty()) QSKIP("Debian's console fonts are not installed");
    glyphs.bits.resize(256 * glyphs.GlyphBytes());
    const Bytes stored = Stored(glyphs, planted);
    Bytes file = ProgramBytes(planted.offset + stored.size() + 9000);
    Plant(file, planted.offset, stored);
    const std::string path = Path("program.bin");
    WriteBytes(path, file);

    TFinderWindow* finder = window_->Finder;
    QSignalSpy ended(finder, &TFinderWindow::ScanEnded);
    Accept(finder->Dial_Files, path);
    window_->Menu_Find->trigger();
    QVERIFY(finder->isVisible());
    QVERIFY(ended.wait(30000));
    QVERIFY(notices_->seen.empty());
    QVERIFY(!finder->Found().empty());
    const TFoundFont& best = finder->Found().front();
    QCOMPARE(QString::fromStdString(tesvirk::LayoutText(best.hit.layout)),
             QString::fromStdString(tesvirk::LayoutText(planted)));
    QTreeWidgetItem* row = finder->List_Hits->topLevelItem(0);
    QCOMPARE(row->text(1), QStringLiteral("program.bin"));
    QCOMPARE(row->text(2), QString::fromStdString(tesvirk::LayoutText(planted)));
    QCOMPARE(row->text(3), QStringLiteral("256"));
    QVERIFY(!row->data(0, Qt::DecorationRole).value<QPixmap>().isNull());

    finder->List_Hits->setCurrentItem(row);
    finder->Btn_Open->click();
    const TFontOrigin origin = window_->Document->Origin();
    QCOMPARE(origin.file, path);
    QCOMPARE(QString::fromStdString(tesvirk::LayoutText(origin.layout)),
             QString::fromStdString(tesvirk::LayoutText(planted)));
    const tesvirk::GlyphView& shown = window_->Document->Glyphs();
    QCOMPARE(shown.count, int64_t{256});
    QVERIFY(Bytes(shown.bits, shown.bits + 256 * glyphs.GlyphBytes()) == glyphs.bits);
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("256"));
    QVERIFY(finder->isVisible());

    // An edit, as the window would make it: glyph 0x41 inverted.
    tesvirk::Font edited = glyphs;
    for (size_t i = 0; i < edited.GlyphBytes(); ++i)
      edited.bits[0x41 * edited.GlyphBytes() + i] ^= 0xFF;
    window_->Document->Hold(edited, origin);
    QString asked;
    Answer("예", &asked);
    Accept(window_->Dial_Save, path);
    window_->Btn_SaveClick(nullptr);
    QCOMPARE(asked, KeepQuestion);
    QVERIFY2(notices_->seen.empty(), notices_->seen.empty() ? "" : notices_->seen[0].c_str());
    const Bytes editedStored = Stored(edited, planted);
    Bytes expected = file;
    std::copy(editedStored.begin(), editedStored.end(), expected.begin() + planted.offset);
    QVERIFY(ReadBytes(path) == expected);
    QVERIFY(ReadBytes(path) != file);
  }

  // Cancel stops a long search at once, keeping what it found; the files after it are not
  // looked into, and the window answered all along.
  void cancelStopsAndKeepsTheFound() {
    tesvirk::Font glyphs = ConsoleFont("Lat15-VGA16.psf.gz");
    if (glyphs.bits.empty()) QSKIP("Debian's console fonts are not installed");
    const std::string large = Path("large.bin");
    const uint64_t size = uint64_t{8} << 30;
    if (!MakeHoleFile(large, static_cast<off_t>(size))) QSKIP("no sparse files here");
    const Bytes head = [&] {
      Bytes bytes = ProgramBytes(20000);
      Plant(bytes, 3333, Bytes(glyphs.bits.begin(), glyphs.bits.begin() + 4096));
      return bytes;
    }();
    {
      const int fd = ::open(large.c_str(), O_WRONLY);
      QVERIFY(fd >= 0);
      QCOMPARE(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
      ::close(fd);
    }
    WriteBytes(Path("after.bin"), head);

    TFinderWindow* finder = window_->Finder;
    QSignalSpy ended(finder, &TFinderWindow::ScanEnded);
    finder->Scan({large, Path("after.bin")});
    QVERIFY(finder->IsScanning());
    QVERIFY(finder->Btn_Cancel->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(finder->Bar_Progress->value() > 0, 30000);
    // The window answers while the worker reads.
    window_->Menu_ZoomIn->trigger();
    QCOMPARE(window_->Sb_Font->Zoom(), 2);
    finder->Btn_Cancel->click();
    QVERIFY(ended.wait(30000));
    QVERIFY(!finder->IsScanning());
    QVERIFY(!finder->Btn_Cancel->isEnabled());
    QVERIFY(notices_->seen.empty());
    QVERIFY2(finder->Label_Status->text().startsWith(QStringLiteral("취소했습니다.")),
             qPrintable(finder->Label_Status->text()));
    QVERIFY(finder->Bar_Progress->value() < finder->Bar_Progress->maximum());
    QCOMPARE(finder->Found().size(), size_t{1});
    QCOMPARE(finder->Found()[0].file, large);
    QCOMPARE(finder->Found()[0].hit.layout.offset, int64_t{3333});
  }

  // A folder, a FIFO, a device, a missing file and one of no bytes among good files: the good
  // ones are looked into, each bad one gets a row saying why, and one notice after the rest
  // names every file that could not be read. Nothing blocks on the FIFO.
  void badInputIsToldAfterTheOthers() {
    tesvirk::Font glyphs = ConsoleFont("Lat15-VGA16.psf.gz");
    if (glyphs.bits.empty()) QSKIP("Debian's console fonts are not installed");
    Bytes good = ProgramBytes(30000);
    Plant(good, 3333, Bytes(glyphs.bits.begin(), glyphs.bits.begin() + 4096));
    WriteBytes(Path("good.bin"), good);
    WriteBytes(Path("empty.bin"), {});
    QVERIFY(::mkfifo(Path("pipe").c_str(), 0600) == 0);
    std::filesystem::create_directory(Path("folder"));
    std::vector<std::string> paths{Path("folder"),      Path("pipe"),      "/dev/null",
                                   Path("missing.bin"), Path("empty.bin"), Path("good.bin")};

    TFinderWindow* finder = window_->Finder;
    QSignalSpy ended(finder, &TFinderWindow::ScanEnded);
    {
      Watchdog watchdog("the search over bad input", std::chrono::seconds(40));
      finder->Scan(paths);
      QVERIFY(ended.wait(30000));
    }
    QCOMPARE(finder->Found().size(), size_t{1});
    QCOMPARE(finder->Found()[0].hit.layout.offset, int64_t{3333});
    QCOMPARE(notices_->seen.size(), size_t{1});
    const std::string& told = notices_->seen[0];
    QVERIFY2(told.starts_with(Notice("파일을 열 수 없습니다.") + "\nfolder: "), told.c_str());
    for (const char* name : {"\nfolder: ", "\npipe: ", "\nnull: ", "\nmissing.bin: "})
      QVERIFY2(told.find(name) != std::string::npos, told.c_str());
    QVERIFY2(told.find("empty.bin") == std::string::npos, told.c_str());
    // A row a file: the five that gave no font say why, the font is listed.
    QCOMPARE(finder->List_Hits->topLevelItemCount(), 6);
    QStringList files;
    for (int i = 0; i < 6; ++i) {
      const QTreeWidgetItem* row = finder->List_Hits->topLevelItem(i);
      files << row->text(1);
      QVERIFY2(!row->text(2).isEmpty(), qPrintable(row->text(1)));
    }
    QCOMPARE(files,
             QStringList({"folder", "pipe", "null", "missing.bin", "empty.bin", "good.bin"}));
    // A row that is no font opens nothing.
    finder->List_Hits->setCurrentItem(finder->List_Hits->topLevelItem(0));
    finder->Btn_Open->click();
    QVERIFY(!window_->Document->HasFont());
  }

  // A file cut short while it is looked into is told, with the fonts found before the cut.
  void fileThatShrinksIsTold() {
    tesvirk::Font glyphs = ConsoleFont("Lat15-VGA16.psf.gz");
    if (glyphs.bits.empty()) QSKIP("Debian's console fonts are not installed");
    const std::string path = Path("shrinks.bin");
    if (!MakeHoleFile(path, off_t{8} << 30)) QSKIP("no sparse files here");
    Bytes head = ProgramBytes(20000);
    Plant(head, 333, Bytes(glyphs.bits.begin(), glyphs.bits.begin() + 4096));
    const int fd = ::open(path.c_str(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    ::close(fd);

    TFinderWindow* finder = window_->Finder;
    QSignalSpy ended(finder, &TFinderWindow::ScanEnded);
    finder->Scan({path});
    QTRY_VERIFY_WITH_TIMEOUT(finder->Bar_Progress->value() > 0, 30000);
    QVERIFY(::truncate(path.c_str(), 1 << 20) == 0);
    QVERIFY(ended.wait(30000));
    QCOMPARE(notices_->seen.size(), size_t{1});
    QVERIFY2(
        notices_->seen[0].starts_with(Notice("파일을 끝까지 읽지 못했습니다.") + "\nshrinks.bin"),
        notices_->seen[0].c_str());
    QCOMPARE(finder->Found().size(), size_t{1});
    QCOMPARE(finder->Found()[0].hit.layout.offset, int64_t{333});
  }

  // A font past 2 GiB into a sparse file opens reading only its glyphs, and saves back in
  // place: every other byte kept, the file's holes too.
  void fontPastTwoGiBOpensAndSaves() {
    tesvirk::Font glyphs = ConsoleFont("Lat15-VGA16.psf.gz");
    if (glyphs.bits.empty()) QSKIP("Debian's console fonts are not installed");
    const std::string path = Path("huge.img");
    const off_t size = (off_t{2} << 30) + (4 << 20) + 12345;
    if (!MakeHoleFile(path, size)) QSKIP("no sparse files here");
    struct stat info {};
    const off_t at = (off_t{2} << 30) + 3;  // past what 32 bits can count
    Bytes around = ProgramBytes(4096 + 20);
    std::copy(glyphs.bits.begin(), glyphs.bits.begin() + 4096, around.begin() + 10);
    const int fd = ::open(path.c_str(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, around.data(), around.size(), at - 10), ssize_t(around.size()));
    QCOMPARE(::pwrite(fd, "head", 4, 1), ssize_t{4});
    QCOMPARE(::pwrite(fd, "tail", 4, size - 4), ssize_t{4});
    ::close(fd);

    tesvirk::RawLayout layout = Layout("8x16,count=256");
    layout.offset = at;
    QVERIFY(window_->OpenHit(path, layout));
    QVERIFY(notices_->seen.empty());
    const tesvirk::GlyphView& shown = window_->Document->Glyphs();
    QCOMPARE(shown.count, int64_t{256});
    QVERIFY(Bytes(shown.bits, shown.bits + 4096) ==
            Bytes(glyphs.bits.begin(), glyphs.bits.begin() + 4096));
    QCOMPARE(window_->Document->Origin().fileBytes, int64_t{size});
    QCOMPARE(window_->Document->Origin().layout.offset, int64_t{at});

    tesvirk::Font edited;
    edited.cellWidth = 8;
    edited.cellHeight = 16;
    edited.bits.assign(shown.bits, shown.bits + 4096);
    std::fill_n(edited.bits.begin() + 0x20 * 16, 16, 0xAA);
    window_->Document->Hold(edited, window_->Document->Origin());
    QString asked;
    Answer("예", &asked);
    Accept(window_->Dial_Save, path);
    {
      Watchdog watchdog("saving a sparse file past 2 GiB", std::chrono::seconds(150));
      window_->Btn_SaveClick(nullptr);
    }
    QCOMPARE(asked, KeepQuestion);
    QVERIFY2(notices_->seen.empty(), notices_->seen.empty() ? "" : notices_->seen[0].c_str());
    QVERIFY(::stat(path.c_str(), &info) == 0);
    QCOMPARE(info.st_size, size);
    QVERIFY2(info.st_blocks * 512 < (8 << 20), "the holes were written out");
    // Every byte with data is where it was put; the rest is holes, which read as zeros.
    Bytes expected = around;
    std::fill_n(expected.begin() + 10 + 0x20 * 16, 16, 0xAA);
    const int in = ::open(path.c_str(), O_RDONLY);
    QVERIFY(in >= 0);
    const auto readAt = [in](off_t offset, size_t bytes) {
      Bytes got(bytes);
      return ::pread(in, got.data(), bytes, offset) == ssize_t(bytes) ? got : Bytes{};
    };
    QVERIFY(readAt(at - 10, expected.size()) == expected);
    QVERIFY(readAt(0, 8) == Bytes({0, 'h', 'e', 'a', 'd', 0, 0, 0}));
    QVERIFY(readAt(size - 8, 8) == Bytes({0, 0, 0, 0, 't', 'a', 'i', 'l'}));
    const auto expectedAt = [&](off_t p) -> uint8_t {
      if (p >= 1 && p < 5) return static_cast<uint8_t>("head"[p - 1]);
      if (p >= size - 4) return static_cast<uint8_t>("tail"[p - (size - 4)]);
      if (p >= at - 10 && p < at - 10 + off_t(expected.size())) return expected[p - (at - 10)];
      return 0;
    };
    off_t dataBytes = 0;
    for (off_t data = ::lseek(in, 0, SEEK_DATA); data >= 0; data = ::lseek(in, data, SEEK_DATA)) {
      const off_t hole = ::lseek(in, data, SEEK_HOLE);
      QVERIFY(hole > data);
      dataBytes += hole - data;
      QVERIFY2(dataBytes <= (8 << 20), "more data than the file was given");
      const Bytes bytes = readAt(data, static_cast<size_t>(hole - data));
      QCOMPARE(off_t(bytes.size()), hole - data);
      for (off_t p = data; p < hole; ++p)
        if (bytes[p - data] != expectedAt(p)) QFAIL(qPrintable(QStringLiteral("byte %1").arg(p)));
      data = hole;
    }
    ::close(in);
  }

  // A hit is exported straight from the list, in each format, its glyphs read from its file.
  void hitIsExported_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << 1 << "found.png";
    QTest::newRow("PSF2") << 2 << "found.psf";
    QTest::newRow("BDF") << 3 << "found.bdf";
  }

  void hitIsExported() {
    QFETCH(int, entry);
    QFETCH(QString, name);
    tesvirk::Font glyphs = ConsoleFont("Lat15-VGA14.psf.gz");
    if (glyphs.bits.empty()) QSKIP("Debian's console fonts are not installed");
    glyphs.bits.resize(256 * glyphs.GlyphBytes());
    Bytes file = ProgramBytes(20000);
    Plant(file, 2223, glyphs.bits);
    WriteBytes(Path("rom.bin"), file);
    TFinderWindow* finder = window_->Finder;
    QSignalSpy ended(finder, &TFinderWindow::ScanEnded);
    finder->Scan({Path("rom.bin")});
    QVERIFY(ended.wait(30000));
    QVERIFY(!finder->Found().empty());
    finder->List_Hits->setCurrentItem(finder->List_Hits->topLevelItem(0));
    const std::string out = Path(name.toStdString());
    Accept(finder->Dial_Export, out, entry);
    finder->Btn_Export->click();
    QVERIFY(notices_->seen.empty());
    if (entry == 1) {
      QImage image;
      QVERIFY(image.load(QString::fromStdString(out), "PNG"));
      QCOMPARE(image.width(), 48 * 8);
      QCOMPARE(image.height(), 6 * 14);
      return;
    }
    tesvirk::Font back;
    tesvirk::Warnings warnings;
    QVERIFY(!tesvirk::LoadFont(out, std::nullopt, {}, back, warnings));
    QCOMPARE(back.cellHeight, 14);
    QCOMPARE(back.Count(), int64_t{256});
    QVERIFY(back.bits == glyphs.bits);
    // Nothing in the window changed.
    QVERIFY(!window_->Document->HasFont());
  }
};

TESVIRK_WIDGET_TEST_MAIN(FinderTest)
#include "finder_test.moc"
