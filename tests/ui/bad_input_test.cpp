// Bad input of every sort, through the real window: each row says what the user is told,
// what the store holds afterwards, and that a good font still loads.
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <chrono>
#include <memory>

#include "../common/watchdog.h"
#include "Form_main.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

namespace {

const std::string Korean = "한글 글꼴.Fnt";
const std::string NotUtf8 = "\xff\xfe-\xc3(.Fnt";

}  // namespace

class BadInputTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    Open();
    good_ = RandomBytes(32 * 60, 41);
    WriteBytes(Path("good.fnt"), good_);
  }

  void cleanup() { Close(); }

  void loads_data() {
    QTest::addColumn<QString>("make");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("state");  // kind, count, cell width, cell height, loaded

    const QString none;
    const QString cannotOpen = QString::fromUtf8(notice::CannotOpen);
    const QString noGlyph = QString::fromUtf8(notice::NoWholeGlyph);
    // What a failure leaves: the font loaded before, 60 glyphs of 2 bytes.
    const QList<int> kept{2, 60, 16, 16, 1};
    QTest::newRow("missing file") << "missing" << 1 << cannotOpen << false << kept;
    QTest::newRow("directory") << "directory" << 2 << cannotOpen << false << kept;
    QTest::newRow("fifo") << "fifo" << 1 << cannotOpen << false << kept;
    QTest::newRow("/dev/zero") << "/dev/zero" << 1 << cannotOpen << false << kept;
    QTest::newRow("/dev/null") << "/dev/null" << 2 << cannotOpen << false << kept;
    QTest::newRow("dangling link") << "dangling link" << 1 << cannotOpen << false << kept;
    QTest::newRow("link loop") << "link loop" << 2 << cannotOpen << false << kept;
    for (int size : {0, 1, 15, 16, 17, 31, 32, 33, 100}) {
      for (int kind : {1, 2}) {
        const int count = size / (16 * kind);
        QTest::addRow("%d bytes as kind %d", size, kind)
            << QString("size %1").arg(size) << kind << (count > 0 ? none : noGlyph) << (count > 0)
            << (count > 0 ? QList<int>{kind, count, 8 * kind, 16, 1} : kept);
      }
    }
    QTest::newRow("sparse 128 MiB, a sheet taller than a widget at 8x")
        << "sparse 128 MiB" << 1 << none << true << QList<int>{1, 1 << 23, 8, 16, 1};
    for (int kind : {1, 2})
      QTest::addRow("sparse 2 GiB + 1 as kind %d", kind)
          << "sparse 2 GiB + 1" << kind << QString::fromUtf8(notice::TooLarge) << false << kept;
    QTest::newRow("name in Korean")
        << "korean" << 2 << none << true << QList<int>{2, 60, 16, 16, 1};
    QTest::newRow("name not UTF-8")
        << "not utf-8" << 1 << none << true << QList<int>{1, 120, 8, 16, 1};
  }

  void loads() {
    QFETCH(QString, make);
    QFETCH(int, kind);
    QFETCH(QString, told);
    QFETCH(bool, result);
    QFETCH(QList<int>, state);

    // A font is held before each bad load, so that losing it is seen.
    Accept(window_->Dial_Open, Path("good.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    notices_->seen.clear();
    const uint8_t* held = FontStore.Glyphs2Byte;

    const std::string path = Make(make);
    Accept(window_->Dial_Open, path, kind);
    {
      Watchdog watchdog("the load", std::chrono::seconds(10));
      window_->Btn_LoadClick(nullptr);
    }

    QVERIFY2(ToldOf(notices_->seen, told.toStdString(), path), Seen().c_str());
    QCOMPARE(FontStore.Glyphs2Byte != held, result);
    // The sheet shows what the store holds, never glyphs it has let go.
    const tesvirk::GlyphView& shown = window_->Sb_Font->Glyphs();
    QCOMPARE(shown.count, FontStore.IsLoaded() ? FontStore.GetCount() : 0);
    if (FontStore.IsLoaded())
      QCOMPARE(shown.bits, FontStore.Kind == 1 ? FontStore.Glyphs1Byte : FontStore.Glyphs2Byte);
    QCOMPARE((QList<int>{FontStore.GetKind(), FontStore.GetCount(), FontStore.GetCellWidth(),
                         FontStore.GetCellHeight(), FontStore.IsLoaded()}),
             state);
    QCOMPARE(window_->Panel_FontNumber->text(), QString::number(state[1]));
    const bool buffer = FontStore.Glyphs1Byte != nullptr || FontStore.Glyphs2Byte != nullptr;
    QCOMPARE(buffer, state[0] != 0);

    Accept(window_->Dial_Open, Path("good.fnt"), 1);
    window_->Btn_LoadClick(nullptr);
    QCOMPARE(FontStore.GetCount(), 120);
    QCOMPARE(window_->Sb_Font->SheetHeight(), 3 * 16);
  }

  void saves_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("told");
    QTest::newRow("/dev/full") << "/dev/full" << QString::fromUtf8(notice::CannotWrite);
    QTest::newRow("missing folder")
        << "missing/folder/x.Fnt" << QString::fromUtf8(notice::CannotCreate);
    QTest::newRow("over a folder") << "folder" << QString::fromUtf8(notice::CannotCreate);
    QTest::newRow("name in Korean") << "korean" << QString();
    QTest::newRow("name not UTF-8") << "not utf-8" << QString();
  }

  void saves() {
    QFETCH(QString, target);
    QFETCH(QString, told);
    fs::create_directory(Path("folder"));
    Accept(window_->Dial_Open, Path("good.fnt"), 2);
    window_->Btn_LoadClick(nullptr);

    std::string path = target.startsWith('/') ? target.toStdString() : Path(target.toStdString());
    if (target == "korean") path = Path(Korean);
    if (target == "not utf-8") path = Path(NotUtf8);
    Accept(window_->Dial_Save, path);
    window_->Btn_SaveClick(nullptr);

    QVERIFY2(ToldOf(notices_->seen, told.toStdString(), path), Seen().c_str());
    if (told.isEmpty()) QVERIFY(ReadBytes(path) == good_);
    QVERIFY(FontStore.IsLoaded());
    QCOMPARE(FontStore.GetCount(), 60);

    Accept(window_->Dial_Save, Path("elsewhere.Fnt"));
    window_->Btn_SaveClick(nullptr);
    QVERIFY(ReadBytes(Path("elsewhere.Fnt")) == good_);
  }

 private:
  std::string Seen() const {
    std::string all;
    for (const std::string& notice : notices_->seen)
      all += notice + "\n";
    return all;
  }

  std::string Make(const QString& what) {
    if (what.startsWith('/')) return what.toStdString();
    if (what == "missing") return Path("missing.Fnt");
    if (what == "directory") return dir_->Path().string();
    if (what == "fifo") {
      ::mkfifo(Path("pipe.Fnt").c_str(), 0600);
      return Path("pipe.Fnt");
    }
    if (what == "dangling link") {
      fs::create_symlink(Path("nowhere.Fnt"), Path("dangling.Fnt"));
      return Path("dangling.Fnt");
    }
    if (what == "link loop") {
      fs::create_symlink(Path("loop-b.Fnt"), Path("loop-a.Fnt"));
      fs::create_symlink(Path("loop-a.Fnt"), Path("loop-b.Fnt"));
      return Path("loop-a.Fnt");
    }
    if (what.startsWith("size ")) {
      WriteBytes(Path("sized.Fnt"), RandomBytes(what.mid(5).toULongLong(), 42));
      return Path("sized.Fnt");
    }
    if (what.startsWith("sparse")) {
      const off_t size = what == "sparse 128 MiB" ? off_t{1} << 27 : (off_t{1} << 31) + 1;
      if (!MakeSparse(Path("huge.Fnt"), size)) qFatal("cannot make a sparse file");
      return Path("huge.Fnt");
    }
    const std::string name = what == "korean" ? Korean : NotUtf8;
    WriteBytes(Path(name), good_);
    return Path(name);
  }

  Bytes good_;
};

TESVIRK_WIDGET_TEST_MAIN(BadInputTest)
#include "bad_input_test.moc"
