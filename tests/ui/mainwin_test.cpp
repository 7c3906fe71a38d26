// The main window as built: components, the layout rule, notices and the exception box.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>
#include <QWindow>
#include <memory>

#include "Form_main.h"
#include "Ui_controls.h"
#include "Ui_image.h"
#include "Ui_sheet.h"
#include "ui_test_util.h"

// Opens the main window afresh for each test and checks both its built state and its behaviour:
// the widget tree, texts, file dialogs, sheet placement and scrolling, message boxes and closing.
// Where a font is needed, a file is written to the test's folder, Accept sets the choice Dial_Open
// will give, and Btn_LoadClick loads it; the result is then read from the sheet and from
// FontStore, which is shared with the window. A modal box blocks its caller, so OnNextModal has to
// be given its callback before the call that brings the box up. Such callbacks copy what they see
// into locals, which the test compares once the box is gone.
class MainWinTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  // Qt Test runs init and cleanup around every data row as well as every plain test, so no row
  // sees a font, zoom or dialog choice left in the window by another.
  void init() { Open(); }
  void cleanup() { Close(); }

  void components_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("cursor");

    // The cursor column is an int, so the shapes are held as int; a value streamed into a column
    // of another type makes Qt Test abort.
    const int hand = Qt::PointingHandCursor;
    const int arrow = Qt::ArrowCursor;
    const struct {
      const char* name;
      const char* parent;
      QRect geometry;
      bool visible;
      int cursor;
    } rows[] = {
        {"Panel_BtnBox", "Client", {0, 0, 792, 41}, true, arrow},
        {"Btn_Load", "Panel_BtnBox", {8, 8, 29, 25}, true, hand},
        {"Btn_Save", "Panel_BtnBox", {44, 8, 29, 25}, true, hand},
        {"Btn_Exit", "Panel_BtnBox", {80, 8, 29, 25}, true, hand},
        {"Sb_Font", "Client", {0, 88, 792, 465}, true, arrow},
        // The framed sheet is two pixels taller than the area: the view shows 461 rows of it.
        {"Image_Font", "Panel_Font", {1, 1, 768, 461}, true, hand},
        {"Shape_Box", "Panel_Font", {280, 208, 65, 65}, false, hand},
        {"Panel_Info", "Client", {0, 44, 792, 41}, true, arrow},
        {"Panel_Char", "Panel_Info", {8, 12, 18, 18}, true, arrow},
        {"Image_Char", "Panel_Char", {1, 1, 16, 16}, true, arrow},
        {"Panel_FontNumber", "Panel_Info", {94, 12, 61, 21}, true, arrow},
        {"Panel_CurrNumber", "Panel_Info", {236, 12, 61, 21}, true, arrow},
    };
    // The object name doubles as the row name, so a failure says which component is wrong.
    for (const auto& row : rows)
      QTest::newRow(row.name) << row.name << row.parent << row.geometry << row.visible
                              << row.cursor;
  }

  void components() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    QFETCH(int, cursor);
    // The lookup goes by object name, so renaming a widget breaks its row even if nothing on
    // screen changes.
    auto* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // Geometry is relative to the parent checked just above: Image_Char at (1, 1) is inside
    // Panel_Char's one-pixel frame, not at the window's corner.
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isVisible(), visible);
    QCOMPARE(static_cast<int>(widget->cursor().shape()), cursor);
  }

  void texts() {
    // The title as shown: the "*" of changes not saved comes only with them.
    QCOMPARE(window_->windowHandle()->title(), QStringLiteral("Tesvirk Ver 1.0"));
    // 553 is the 88 pixels above the sheet area plus its 465, the same split that layoutRule
    // checks at other sizes.
    QCOMPARE(window_->Client()->size(), QSize(792, 553));
    QCOMPARE(window_->Panel_FontNumber->text(), QStringLiteral("0"));
    QCOMPARE(window_->Panel_CurrNumber->text(), QStringLiteral("0"));
    QCOMPARE(window_->Panel_FontNumber->alignment(), Qt::AlignCenter);
    QCOMPARE(window_->Label1->text(), QStringLiteral("총 갯수"));
    QCOMPARE(window_->Label1->pos(), QPoint(44, 16));
    QCOMPARE(window_->Label2->text(), QStringLiteral("글꼴 번호"));
    QCOMPARE(window_->Label2->pos(), QPoint(172, 16));

    const QList<QAction*> bar = window_->MainMenu1->actions();
    // 편집 stands between the design's two menus.
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[0]->text(), QStringLiteral("파일"));
    QCOMPARE(bar[1]->text(), QStringLiteral("편집"));
    QVERIFY(bar[1]->menu() == window_->N3);
    QCOMPARE(bar[2]->text(), QStringLiteral("기능"));
    QVERIFY(bar[2]->menu() == window_->N2);
    // Every action of the menu is collected, so a separator put into N1 would show up here as one
    // more entry and fail the comparison.
    QStringList items;
    QStringList keys;
    for (QAction* item : window_->N1->actions()) {
      items << item->text();
      keys << item->shortcut().toString();
    }
    QCOMPARE(items, (QStringList{"새 글꼴", "불러오기", "저장하기", "되돌리기", "끝내기"}));
    QCOMPARE(keys, (QStringList{"Ctrl+N", "Ctrl+O", "Ctrl+S", "", "Ctrl+Q"}));
    for (const QMenu* menu : {window_->N3, window_->N2})
      for (QAction* item : menu->actions())
        QVERIFY2(item->isSeparator() || !item->objectName().isEmpty(), qPrintable(item->text()));

    const std::pair<QToolButton*, const char*> buttons[] = {{window_->Btn_Load, "불러오기"},
                                                            {window_->Btn_Save, "저장하기"},
                                                            {window_->Btn_Exit, "끝내기"}};
    for (const auto& [button, hint] : buttons) {
      QCOMPARE(button->toolTip(), QString::fromUtf8(hint));
      QCOMPARE(button->text(), QString());
      // Without focus, a click on a button leaves the keyboard where it was.
      QCOMPARE(button->focusPolicy(), Qt::NoFocus);
      QVERIFY(!button->icon().isNull());
      // The picture's transparent colour shows the button face, not purple or olive.
      const QImage icon = button->icon().pixmap(16, 16).toImage();
      // (0, 15) is the bottom left pixel of the 16 x 16 picture; alpha 0 means it is fully
      // transparent.
      QCOMPARE(qAlpha(icon.pixel(0, 15)), 0);
    }
    QVERIFY(!window_->windowIcon().isNull());
  }

  void koreanFont() {
    const QFont font = window_->Label1->font();
    // pixelSize() gives -1 for a font sized in points, so this also requires the size to be set in
    // pixels.
    QCOMPARE(font.pixelSize(), 13);
    // Both syllables occur in the window's own labels, 글 in Label2 and 갯 in Label1; a font lacking
    // either would leave the label to a substitute font.
    QVERIFY(QFontMetrics(font).inFont(QChar(0xAE00)));  // 글
    QVERIFY(QFontMetrics(font).inFont(QChar(0xAC2F)));  // 갯
  }

  void dialogs() {
    QFileDialog* open = window_->Dial_Open->Dialog();
    QCOMPARE(open->windowTitle(), QStringLiteral("글꼴 불러오기"));
    // The design's two entries first, then the standard formats, then any file in a layout
    // of its own.
    QCOMPARE(open->nameFilters(),
             (QStringList{"1 Byte 글꼴 (*.Fnt)", "2 Byte 글꼴 (*.Fnt)",
                          "PSF 글꼴 (*.psf *.psfu *.psf.gz *.psfu.gz)", "BDF 글꼴 (*.bdf)",
                          "Unifont hex 글꼴 (*.hex)", "다른 배치의 글꼴 (*)"}));
    // FilterIndex counts from 1, so 2 is the second entry, the 2 Byte one.
    QCOMPARE(window_->Dial_Open->FilterIndex, 2);
    // The tests below find the list, the name field and the type box by the object names of Qt's
    // own dialog, which a native dialog would not have.
    QVERIFY(open->testOption(QFileDialog::DontUseNativeDialog));
    // AnyFile lets a name be accepted that no file has yet; ExistingFile would refuse it.
    QCOMPARE(open->fileMode(), QFileDialog::AnyFile);

    QFileDialog* save = window_->Dial_Save->Dialog();
    QCOMPARE(save->windowTitle(), QStringLiteral("글꼴 저장하기"));
    QCOMPARE(save->nameFilters(), QStringList{"글꼴파일 (*.Fnt)"});
    QCOMPARE(window_->Dial_Save->FilterIndex, 1);
    QCOMPARE(save->defaultSuffix(), QStringLiteral("Fnt"));
    QVERIFY(save->testOption(QFileDialog::DontConfirmOverwrite));
  }

  // The real dialog: its filter lists FONT.FNT whatever the case, it takes a typed name of a
  // missing file, adds the extension, and starts the next time from the last choice.
  void openDialogAsAPersonUsesIt() {
    // Three spellings of the extension that the filter must list, and one file that it must leave
    // out.
    for (const char* name : {"FONT.FNT", "hangul.fnt", "Mixed.FnT", "notes.txt"})
      WriteBytes(Path(name), Bytes(32));
    const QString folder = QString::fromStdString(dir_->Path().string());
    QFileDialog* dialog = window_->Dial_Open->Dialog();
    dialog->setDirectory(folder);

    QStringList listed;
    OnNextModal([&](QWidget* modal) {
      auto* view = modal->findChild<QListView*>(QStringLiteral("listView"));
      // The dialog's model reads the folder in the background, so the rows are waited for. Exactly
      // 3 of the 4 files may appear, since notes.txt does not match the filter.
      QTRY_VERIFY(view != nullptr && view->model()->rowCount(view->rootIndex()) == 3);
      for (int row = 0; row < 3; ++row)
        listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
      // The type box counts from 0 and FilterIndex from 1: entry 0 here is read back below as
      // FilterIndex 1.
      modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->setCurrentIndex(0);
      modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder + "/new");
      QTest::keyClick(modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
    });
    QVERIFY(window_->Dial_Open->Execute());
    // Sorted here so that the view's own order does not matter. The comparison is by character
    // code, which puts capitals first: FONT.FNT, Mixed.FnT, hangul.fnt.
    listed.sort();
    QCOMPARE(listed, (QStringList{"FONT.FNT", "Mixed.FnT", "hangul.fnt"}));
    QCOMPARE(QString::fromStdString(window_->Dial_Open->FileName), folder + "/new.Fnt");
    QCOMPARE(window_->Dial_Open->FilterIndex, 1);

    QString offered;
    QString filter;
    QStringList buttonTexts;
    // The second run only looks and then rejects: Execute must return false, and FilterIndex must
    // keep the 1 chosen before.
    OnNextModal([&](QWidget* modal) {
      auto* dialogShown = static_cast<QFileDialog*>(modal);
      offered = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      auto* box = modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      for (QAbstractButton* button : box->buttons())
        buttonTexts << button->text();
      filter = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
      dialogShown->reject();
    });
    QVERIFY(!window_->Dial_Open->Execute());
    QCOMPARE(offered, QStringLiteral("new.Fnt"));
    // Qt's own texts speak Korean.
    QCOMPARE(buttonTexts, (QStringList{"열기(&O)", "취소"}));
    QCOMPARE(filter, QStringLiteral("1 Byte 글꼴"));
    QCOMPARE(window_->Dial_Open->FilterIndex, 1);
  }

  // A typed name is opened as typed when it names something; only a name that names nothing
  // and has no extension gets ".Fnt".
  void openDialogAddsTheExtensionOnlyToNamesOfNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::newRow("existing, no extension") << "noext"
                                            << "noext";
    QTest::newRow("missing, no extension") << "new"
                                           << "new.Fnt";
    QTest::newRow("missing, with an extension") << "new.bin"
                                                << "new.bin";
    // The leading dot marks a hidden name and does not count as the start of an extension, so
    // ".hidden" still gets ".Fnt".
    QTest::newRow("missing, hidden name") << ".hidden"
                                          << ".hidden.Fnt";
    QTest::newRow("outside the folder, no extension") << "/proc/self/status"
                                                      << "/proc/self/status";
    QTest::newRow("dangling link") << "dangling"
                                   << "dangling";
  }

  void openDialogAddsTheExtensionOnlyToNamesOfNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    WriteBytes(Path("noext"), Bytes(32));
    // The link itself exists but its target does not. A check that follows links would find
    // nothing and add ".Fnt"; the row expects the name to stay as typed.
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    const QString folder = QString::fromStdString(dir_->Path().string());
    window_->Dial_Open->Dialog()->setDirectory(folder);
    OnNextModal([&](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      edit->setText(typed);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QVERIFY(window_->Dial_Open->Execute());
    // An absolute name is expected as it stands; the others are taken relative to the folder the
    // dialog shows.
    const QString expected = opened.startsWith('/') ? opened : folder + "/" + opened;
    QCOMPARE(QString::fromStdString(window_->Dial_Open->FileName), expected);
  }

  void nonUtf8NamesComeBackAsTheirBytes() {
    // The bytes 0xff and 0xfe never occur in UTF-8, and 0xc3 needs a continuation byte that "(" is
    // not. Decoding turns them into replacement characters, so the shown text alone cannot give
    // the bytes back.
    const std::string raw = Path("\xff\xfe-\xc3(.Fnt");
    WriteBytes(raw, Bytes(16));
    const QString shown = QFile::decodeName(QByteArray::fromStdString(raw));
    QVERIFY(shown.contains(QChar::ReplacementCharacter));
    QCOMPARE(NativeFileName(shown), raw);
    QCOMPARE(NativeFileName(QStringLiteral("/tmp/한글.Fnt")), std::string("/tmp/한글.Fnt"));

    // Two names Qt shows alike: neither is taken for the other.
    WriteBytes(Path("\xfe\xff-\xc3(.Fnt"), Bytes(16));
    QCOMPARE(QFile::decodeName(QByteArray::fromStdString(Path("\xfe\xff-\xc3(.Fnt"))), shown);
    // With two files matching the shown text, the result is that text's own UTF-8, replacement
    // characters included, which is the name of neither file.
    QCOMPARE(NativeFileName(shown), shown.toStdString());
  }

  // The layout rule, centring with truncation toward zero; offsets may be negative. A framed
  // sheet larger than the area fills it and scrolls.
  void layoutRule_data() {
    // A row of the sheet is 48 glyphs, each 16 high and 8 or 16 wide by kind, and the frame adds 2
    // each way. For 96 glyphs of kind 2 that is 48 * 16 + 2 = 770 by 2 * 16 + 2 = 34. In an area
    // of 792 x 465 the offset is (792 - 770) / 2 = 11 and (465 - 34) / 2 = 215. A glyph count of
    // -1 means that no font is loaded.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("framed");
    QTest::addColumn<QPoint>("offset");
    // The height difference is 465 - 474 = -9, and half of it truncates to -4; rounding down would
    // give -5.
    QTest::newRow("at start") << 0 << -1 << QSize(792, 553) << QSize(770, 474) << QPoint(11, -4);
    QTest::newRow("2-byte sheet") << 2 << 96 << QSize(792, 553) << QSize(770, 34)
                                  << QPoint(11, 215);
    QTest::newRow("1-byte sheet") << 1 << 96 << QSize(792, 553) << QSize(386, 34)
                                  << QPoint(203, 215);
    QTest::newRow("odd difference")
        << 1 << 48 * 3 << QSize(792, 553) << QSize(386, 50) << QPoint(203, 207);
    QTest::newRow("taller than the area")
        << 2 << 48 * 49 << QSize(792, 554) << QSize(770, 786) << QPoint(11, -160);
    QTest::newRow("wider than the area")
        << 2 << 48 << QSize(700, 553) << QSize(770, 18) << QPoint(-35, 223);
    // A client height of 88 leaves the area no height at all, so the offset is (0 - 18) / 2 = -9.
    QTest::newRow("no room below the bars")
        << 1 << 48 << QSize(792, 88) << QSize(386, 18) << QPoint(203, -9);
  }

  void layoutRule() {
    QFETCH(int, kind);
    QFETCH(int, glyphs);
    QFETCH(QSize, client);
    QFETCH(QSize, framed);
    QFETCH(QPoint, offset);
    if (glyphs >= 0) LoadFont(kind, glyphs);
    window_->Client()->resize(client);
    // The client is resized directly, not through the window, so the layout is asked for
    // explicitly before anything is measured.
    window_->FormResize(nullptr);

    QCOMPARE(window_->Panel_BtnBox->width(), client.width());
    // Panel_Info keeps its width even when the client is narrower, as in the row with 700.
    QCOMPARE(window_->Panel_Info->width(), 792);
    QCOMPARE(window_->Sb_Font->size(), QSize(client.width(), client.height() - 88));
    QCOMPARE(QSize(window_->Sb_Font->SheetWidth() + 2, window_->Sb_Font->SheetHeight() + 2),
             framed);
    // The panel is never larger than the viewport: a bigger sheet is shown in part and scrolled,
    // while the offset below is still worked out from the full framed size.
    QCOMPARE(window_->Panel_Font->size(), framed.boundedTo(window_->Sb_Font->viewport()->size()));
    const QSize panel = window_->Panel_Font->size();
    // With no height left for the panel, taking off the frame would give a negative size, hence
    // the floor of 0.
    QCOMPARE(window_->Image_Font->geometry(),
             QRect(1, 1, std::max(panel.width() - 2, 0), std::max(panel.height() - 2, 0)));
    QCOMPARE(QPoint(window_->Sb_Font->ContentLeft(), window_->Sb_Font->ContentTop()), offset);
  }

  // However large the sheet and the zoom, scrolling reaches its first and its last glyph row,
  // even past the largest size a widget may have.
  void everyRowOfAHugeSheetIsReachable_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("glyphs");
    QTest::addColumn<int>("zoom");
    QTest::newRow("65,536 at 1x") << 2 << qint64{65536} << 1;
    QTest::newRow("65,536 at 8x") << 2 << qint64{65536} << 8;
    // 2^23 glyphs make 174,763 rows; at 16 pixels and 8x the sheet is 22,369,664 pixels high,
    // beyond Qt's limit of 16,777,215 for a widget.
    QTest::newRow("8 Mi 1-byte at 8x, past a widget's size") << 1 << (qint64{1} << 23) << 8;
  }

  void everyRowOfAHugeSheetIsReachable() {
    QFETCH(int, kind);
    QFETCH(qint64, glyphs);
    QFETCH(int, zoom);
    if (glyphs == 1 << 23) {
      // At 16 bytes a glyph this file is 128 MiB, so it is not built in memory from random bytes
      // as LoadFont does.
      QVERIFY(MakeSparse(Path("font.fnt"), glyphs * 16 * kind));
      Accept(window_->Dial_Open, Path("font.fnt"), kind);
      window_->Btn_LoadClick(nullptr);
    } else {
      LoadFont(kind, static_cast<int>(glyphs));
    }
    QCOMPARE(FontStore.GetCount(), glyphs);
    // Zoom starts at 1x and each trigger adds one step, so 8x takes seven.
    for (int i = 1; i < zoom; ++i)
      window_->Menu_ZoomIn->trigger();
    QCOMPARE(window_->Sb_Font->Zoom(), zoom);
    // Rounded up, so a last row that is only partly filled counts: 65,536 glyphs give 1366 rows.
    const int64_t rows = (glyphs + 47) / 48;
    QCOMPARE(window_->Sb_Font->SheetHeight(), rows * 16 * zoom);
    TSheetArea* area = window_->Sb_Font;
    QScrollBar* bar = area->verticalScrollBar();

    // Scrolled fully left, x = 0 falls in the first column, so GlyphAt gives the first glyph of a
    // row, for example 1365 * 48 = 65,520 at the bottom.
    area->horizontalScrollBar()->setValue(0);
    bar->setValue(0);
    QCOMPARE(area->GlyphAt(QPoint(0, 0)), 0);
    bar->setValue(bar->maximum());
    const QPoint bottomLeft(0, window_->Image_Font->height() - 1);
    QCOMPARE(area->GlyphAt(bottomLeft), (rows - 1) * 48);
    // The image widget covers only the part in view, so its own height stays within Qt's limit
    // however high the sheet is.
    QVERIFY(window_->Image_Font->height() < 16777215);
  }

  void noticeBoxHasCaptionTextAndOneOkButton() {
    QString title;
    QString text;
    int buttons = 0;
    // Starts as true, so that the check for no icon fails if the callback never ran.
    bool icon = true;
    OnNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box != nullptr);
      title = box->windowTitle();
      text = box->text();
      buttons = static_cast<int>(box->buttons().size());
      icon = box->icon() != QMessageBox::NoIcon;
      box->button(QMessageBox::Ok)->click();
    });
    notices_.reset();  // the application's own box, not the test's log
    QCOMPARE(ShowNotice("알림", "파일을 열 수 없습니다."), IDOK);
    QCOMPARE(title, QStringLiteral("알림"));
    QCOMPARE(text, QStringLiteral("파일을 열 수 없습니다."));
    QCOMPARE(buttons, 1);
    QVERIFY(!icon);
  }

  // A handler that throws is shown in the error box and the window carries on.
  void exceptionInAHandlerIsShownAndTheLoopGoesOn() {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    OnNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box != nullptr);
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      box->accept();
    });
    QObject thrower;
    // Queued, so that the exception is thrown while the event loop delivers the call; a direct
    // call would throw straight into this test. The thrower has to live until then, as Qt drops
    // calls queued for a destroyed object.
    QMetaObject::invokeMethod(
        &thrower, [] { throw std::runtime_error("그리기 실패"); }, Qt::QueuedConnection);
    // Waiting here is what runs the event loop: the queued call throws, the box comes up and the
    // callback fills the locals.
    QTRY_COMPARE(title, QStringLiteral("Tesvirk"));
    QCOMPARE(text, QStringLiteral("그리기 실패"));
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY(window_->isVisible());
  }

  void closingEmptiesTheStore() {
    LoadFont(1, 10);
    window_->Menu_ExitClick(nullptr);
    QVERIFY(!window_->isVisible());
    QVERIFY(!FontStore.IsLoaded());
    // Kind goes back to 0, which is neither of the two kinds LoadFont loads.
    QCOMPARE(FontStore.Kind, 0);
  }

 private:
  // A sheet of `glyphs` glyphs of `kind`, loaded through the window.
  void LoadFont(int kind, int glyphs) {
    // A glyph takes 16 bytes in kind 1 and 32 in kind 2, so 96 glyphs of kind 2 make a file of
    // 3072 bytes.
    WriteBytes(Path("font.fnt"), RandomBytes(static_cast<size_t>(glyphs) * 16 * kind, 11));
    // The kind serves as the filter index too, as entries 1 and 2 of the open dialog are the 1
    // Byte and 2 Byte fonts.
    Accept(window_->Dial_Open, Path("font.fnt"), kind);
    window_->Btn_LoadClick(nullptr);
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
    // carries on with the next line.
    QVERIFY(FontStore.IsLoaded());
  }
};

TESVIRK_WIDGET_TEST_MAIN(MainWinTest)
#include "mainwin_test.moc"
