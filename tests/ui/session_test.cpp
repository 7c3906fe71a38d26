// A whole session in the real window: fonts of both kinds loaded again and again, stamps,
// emptied previews, saves, and the close. Run in the sanitizer build, it fails on any leak.
#include <memory>

#include "Form_main.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "ui_test_util.h"

class SessionTest : public QObject {
  Q_OBJECT

 private slots:
  void wholeSession() {
    TempDir dir;
    NoticeLog notices;
    const Bytes small = RandomBytes(16 * 256 + 7, 51);
    const Bytes hangul = RandomBytes(32 * 11172, 52);
    WriteBytes(dir / "vga.fnt", small);
    WriteBytes(dir / "hangul.fnt", hangul);

    auto* window = new TMainWin;
    MainWin = window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    for (int round = 0; round < 3; ++round) {
      for (const auto& [file, kind] : {std::pair{"vga.fnt", 1}, std::pair{"hangul.fnt", 2},
                                       std::pair{"missing.fnt", 2}, std::pair{"vga.fnt", 2}}) {
        Accept(window->Dial_Open, dir / file, kind);
        window->Btn_LoadClick(nullptr);
        window->Image_FontMouseMove(nullptr, {}, 20 + round * 16, 40);
        window->Shape_BoxMouseDown(nullptr, Qt::LeftButton, {}, 0, 0);
        window->Shape_BoxMouseDown(nullptr, Qt::LeftButton, {}, 0, 0);
        if (round == 1) window->Shape_BoxMouseDown(nullptr, Qt::RightButton, {}, 0, 0);
        QTest::qWait(1);
      }
      Accept(window->Dial_Save, dir / "saved.fnt");
      window->Menu_SaveClick(nullptr);
      window->Image_CharClick(nullptr);
    }
    QCOMPARE(notices.seen.size(), 3u);
    QVERIFY(ReadBytes(dir / "saved.fnt") == Bytes(small.begin(), small.begin() + 16 * 256));

    QPointer<TMainWin> alive(window);
    window->Btn_Exit->click();
    QTRY_VERIFY(alive.isNull());
    MainWin = nullptr;
    QCOMPARE(FontStore.Kind, 0);
  }
};

TESVIRK_WIDGET_TEST_MAIN(SessionTest)
#include "session_test.moc"
