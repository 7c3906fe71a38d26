// Loading, saving and quitting through the menu and the tool buttons.
#include <QLabel>
#include <memory>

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
  // 100 glyphs was loaded through the menu, so the count panel still reads "0", and the
  // frame was moved onto a cell.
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
    QTest::newRow("menu, cancelled") << false << "cancel" << 100 << "0" << QSize(16, 16) << 16 << 0;
    QTest::newRow("button, failed") << true << "fail" << 0 << "0" << QSize(16, 16) << 16 << 1;
    QTest::newRow("menu, failed") << false << "fail" << 0 << "0" << QSize(16, 16) << 16 << 1;
    QTest::newRow("button, loaded") << true << "load" << 200 << "200" << QSize(8, 16) << 8 << 0;
    QTest::newRow("menu, loaded") << false << "load" << 200 << "0" << QSize(8, 16) << 8 << 0;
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

  void loadWithNoWholeGlyph() {
    WriteBytes(Path("short.fnt"), Bytes(20, 0xFF));
    Accept(window_->Dial_Open, Path("short.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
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

  void saveWithNothingLoadedAsksButWritesNothing() {
    bool asked = false;
    window_->Dial_Save->Responder = [&](TFileDialog& d) {
      asked = true;
      d.FileName = Path("never.fnt");
      return true;
    };
    window_->Btn_SaveClick(nullptr);
    QVERIFY(asked);
    QVERIFY(!fs::exists(Path("never.fnt")));
    QVERIFY(notices_->seen.empty());
  }

  void saveFailureIsTold() {
    Accept(window_->Dial_Open, Path("hundred.fnt"), 2);
    window_->Btn_LoadClick(nullptr);
    Accept(window_->Dial_Save, "/dev/full");
    window_->Menu_SaveClick(nullptr);
    QCOMPARE(notices_->seen, std::vector<std::string>{Notice(notice::CannotWrite)});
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
