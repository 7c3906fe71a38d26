#include "Form_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <utility>

#include "File_io.h"
#include "File_map.h"
#include "Font_convert.h"
#include "Font_formats.h"
#include "Gfx_bitmap.h"
#include "Glyph_clipboard.h"
#include "Glyph_set.h"
#include "Png_sheet.h"
#include "Problem_text.h"
#include "Raw_file.h"
#include "Ui_app.h"
#include "Ui_clipboard.h"
#include "Ui_controls.h"
#include "Ui_dialogs.h"
#include "Ui_finder.h"
#include "Ui_glyph_editor.h"
#include "Ui_hangul.h"
#include "Ui_image.h"
#include "Ui_layout.h"
#include "Ui_newfont.h"
#include "Ui_sheet.h"
#include "_sys_system.h"

TMainWin* MainWin = nullptr;

namespace {

// Tells why a font could not be opened from `path`: the design's notice for the kind of failure
// first, then the file and the cause.
void TellOpenFailure(const tesvirk::Problem& problem, const std::string& path) {
  using tesvirk::Status;
  const char* lead = notice::WrongFormat;
  switch (problem.status) {
    case Status::CannotOpen:
    case Status::NotAFile:
    case Status::ReadFailed:
      lead = notice::CannotOpen;
      break;
    case Status::TooLarge:
    case Status::TooManyGlyphs:
      lead = notice::TooLarge;
      break;
    case Status::OutOfMemory:
      lead = notice::OutOfMemory;
      break;
    case Status::FileChanged:
      lead = notice::NotReadToEnd;
      break;
    case Status::EmptyFont:
      lead = notice::NoWholeGlyph;
      break;
    case Status::BadGlyph:
      lead = "글꼴의 글자가 64×64 칸에 맞지 않아서 열 수 없습니다.";
      break;
    case Status::LayoutDoesNotFit:
      lead = problem.about == tesvirk::Detail::LayoutEmptyFile ? notice::NoWholeGlyph
                                                               : "이 배치는 파일에 맞지 않습니다.";
      break;
    default:
      break;
  }
  ShowNotice(notice::Caption, "%s", tesvirk::KoreanNotice(problem, lead, path).c_str());
}

constexpr int ClientWidth = 792;
constexpr int ClientHeight = 553;
constexpr int NumberPanelWidth = 61;

// A glyph number as typed: decimal, or hexadecimal after "0x". Nothing when it is not one.
std::optional<int64_t> ParseGlyphNumber(const QString& typed) {
  QString text = typed.trimmed();
  int base = 10;
  if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    text = text.mid(2);
    base = 16;
  }
  if (text.isEmpty() || text.size() > 32) return std::nullopt;
  int64_t value = 0;
  for (const QChar c : text) {
    const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                      : base == 16 && c.toLower() >= 'a' && c.toLower() <= 'f'
                          ? c.toLower().unicode() - 'a' + 10
                          : -1;
    if (digit < 0) return std::nullopt;
    // Past any glyph number: saturate rather than overflow, the range check rejects it.
    value = value > (std::numeric_limits<int64_t>::max() - digit) / base
                ? std::numeric_limits<int64_t>::max()
                : value * base + digit;
  }
  return value;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& geometry,
                  const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->adjustSize();
  return label;
}

// A panel that shows a number: flat single-line border, caption centred.
QLabel* MakeNumberPanel(QWidget* parent, const QString& name, const QRect& geometry) {
  auto* panel = new QLabel(QStringLiteral("0"), parent);
  panel->setObjectName(name);
  panel->setGeometry(geometry);
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  panel->setLineWidth(1);
  panel->setAlignment(Qt::AlignCenter);
  return panel;
}

QFont WindowFont() {
  QFont font;
  // Gulim where it exists; elsewhere any Korean face, so that Hangul never shows as boxes.
  font.setFamilies({QStringLiteral("Gulim"), QStringLiteral("굴림"), QStringLiteral("NanumGothic"),
                    QStringLiteral("NanumBarunGothic"), QStringLiteral("Noto Sans CJK KR"),
                    QStringLiteral("UnDotum")});
  font.setPixelSize(13);
  return font;
}

// A busy cursor over the whole program while a file is read or written.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ignored);
}

// A widget where text is typed or selected, which keeps its own editing keys.
bool IsTextField(const QObject* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget))
    return label->textInteractionFlags() != Qt::NoTextInteraction;
  return qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const QTextEdit*>(widget) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// Keys that delete or insert text, whatever the modifiers, which the 편집 menu has too.
bool IsTextDeletingKey(const QKeyEvent* event) {
  const int key = event->key();
  return key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Insert;
}

bool IsTextEditingKey(const QKeyEvent* event) {
  for (const QKeySequence::StandardKey key :
       {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Copy,
        QKeySequence::Paste, QKeySequence::SelectAll})
    if (event->matches(key)) return true;
  return false;
}

bool HasShortcut(const QMenu* menu, const std::vector<QKeySequence>& keys) {
  for (const QAction* action : menu->actions()) {
    if (!action->isEnabled()) continue;
    if (action->menu() != nullptr && HasShortcut(action->menu(), keys)) return true;
    for (const QKeySequence& shortcut : action->shortcuts())
      if (std::find(keys.begin(), keys.end(), shortcut) != keys.end()) return true;
  }
  return false;
}

// Widgets that take keys for themselves (a line edit takes Ctrl+E to the end of the line, as
// Emacs does) claim them before shortcuts are looked up: a menu's keys are taken back from
// every widget of the window, bar a text field's own editing keys.
class TMenuKeys : public QObject {
 public:
  explicit TMenuKeys(QMainWindow* window) : QObject(window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType() ||
        !InWindow(static_cast<QWidget*>(watched)))
      return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (IsTextField(watched) && IsTextEditingKey(key)) return false;
    // Not every field claims these for itself (a line edit lets Ctrl+Delete go): it gets them.
    if (IsTextField(watched) && IsTextDeletingKey(key)) {
      event->accept();
      return true;
    }
    // As the shortcut map matches them: a shifted or keypad key also as its plain one. A key
    // taken back that no shortcut fires on still comes to the widget as a key press.
    const QKeyCombination pressed = key->keyCombination();
    std::vector<QKeySequence> keys;
    for (const Qt::KeyboardModifiers dropped :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::KeypadModifier),
          Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier)})
      keys.emplace_back(QKeyCombination(pressed.keyboardModifiers() & ~dropped, pressed.key()));
    const QMenuBar* bar = window_->menuBar();
    for (const QAction* action : bar->actions()) {
      if (action->menu() != nullptr && HasShortcut(action->menu(), keys)) {
        event->ignore();
        return true;
      }
    }
    return false;
  }

 private:
  // The window's own widgets, its docked or floating panels included, not its dialogs.
  bool InWindow(const QWidget* widget) const {
    while (widget != nullptr && widget != window_) {
      if (widget->isWindow() && qobject_cast<const QDockWidget*>(widget) == nullptr) return false;
      widget = widget->parentWidget();
    }
    return widget == window_;
  }

  QMainWindow* window_;
};

}  // namespace

template <typename TSender, typename TSignal>
void TMainWin::Wire(TSender* sender, TSignal signal, THandler handler) {
  connect(sender, signal, this, [this, sender, handler] {
    Shielded([this, sender, handler] { (this->*handler)(sender); });
  });
}

TMainWin::TMainWin(QWidget* owner) : QMainWindow(owner) {
  setObjectName(QStringLiteral("MainWin"));
  // "*" after the name while the font has changes not saved.
  setWindowTitle(QStringLiteral("Tesvirk Ver 1.0[*]"));
  setWindowIcon(QIcon(QStringLiteral(":/res/tesvirk.xpm")));
  setFont(WindowFont());
  setAcceptDrops(true);

  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("Client"));
  setCentralWidget(client_);

  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  N1 = MainMenu1->addMenu(QStringLiteral("파일"));
  N1->setObjectName(QStringLiteral("N1"));
  Menu_New = AddCommand(N1, QStringLiteral("Menu_New"), QStringLiteral("새 글꼴"),
                        QKeySequence(Qt::CTRL | Qt::Key_N), &TMainWin::Menu_NewClick);
  Menu_Load = N1->addAction(QStringLiteral("불러오기"));
  Menu_Load->setObjectName(QStringLiteral("Menu_Load"));
  Menu_Save = N1->addAction(QStringLiteral("저장하기"));
  Menu_Save->setObjectName(QStringLiteral("Menu_Save"));
  Menu_Revert = AddCommand(N1, QStringLiteral("Menu_Revert"), QStringLiteral("되돌리기"), {},
                           &TMainWin::Menu_RevertClick);
  Menu_Exit = N1->addAction(QStringLiteral("끝내기"));
  Menu_Exit->setObjectName(QStringLiteral("Menu_Exit"));
  Menu_Load->setShortcut(QKeySequence::Open);
  Menu_Save->setShortcut(QKeySequence::Save);
  Menu_Exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  N3 = MainMenu1->addMenu(QStringLiteral("편집"));
  N3->setObjectName(QStringLiteral("N3"));
  N2 = MainMenu1->addMenu(QStringLiteral("기능"));
  N2->setObjectName(QStringLiteral("N2"));
  Menu_ZoomIn = AddCommand(N2, QStringLiteral("Menu_ZoomIn"), QStringLiteral("확대"),
                           QKeySequence::ZoomIn, &TMainWin::Menu_ZoomInClick);
  // Ctrl+= as well: on most keyboards plus is a shifted equals sign.
  Menu_ZoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  Menu_ZoomOut = AddCommand(N2, QStringLiteral("Menu_ZoomOut"), QStringLiteral("축소"),
                            QKeySequence::ZoomOut, &TMainWin::Menu_ZoomOutClick);
  Menu_ZoomReset = AddCommand(N2, QStringLiteral("Menu_ZoomReset"), QStringLiteral("원래 크기"),
                              QKeySequence(Qt::CTRL | Qt::Key_0), &TMainWin::Menu_ZoomResetClick);
  Menu_GoTo = AddCommand(N2, QStringLiteral("Menu_GoTo"), QStringLiteral("글꼴 번호로 가기"),
                         QKeySequence(Qt::CTRL | Qt::Key_G), &TMainWin::Menu_GoToClick);
  Menu_Hex = AddCommand(N2, QStringLiteral("Menu_Hex"), QStringLiteral("16진수로 보기"),
                        QKeySequence(Qt::CTRL | Qt::Key_H), &TMainWin::Menu_HexClick);
  Menu_Hex->setCheckable(true);
  Menu_Export = AddCommand(N2, QStringLiteral("Menu_Export"), QStringLiteral("내보내기"),
                           QKeySequence(Qt::CTRL | Qt::Key_E), &TMainWin::Menu_ExportClick);
  Menu_Reopen =
      AddCommand(N2, QStringLiteral("Menu_Reopen"), QStringLiteral("다른 배치로 다시 열기"),
                 QKeySequence(Qt::CTRL | Qt::Key_L), &TMainWin::Menu_ReopenClick);
  Menu_Find = AddCommand(N2, QStringLiteral("Menu_Find"), QStringLiteral("글꼴 찾기…"),
                         QKeySequence(Qt::CTRL | Qt::Key_F), &TMainWin::Menu_FindClick);

  Panel_BtnBox = new TPanel(client_, QStringLiteral("Panel_BtnBox"), QRect(0, 0, 792, 41));
  Btn_Load = new TSpeedButton(Panel_BtnBox, QStringLiteral("Btn_Load"), QRect(8, 8, 29, 25),
                              QStringLiteral(":/res/btn_load.xpm"), QStringLiteral("불러오기"));
  Btn_Save = new TSpeedButton(Panel_BtnBox, QStringLiteral("Btn_Save"), QRect(44, 8, 29, 25),
                              QStringLiteral(":/res/btn_save.xpm"), QStringLiteral("저장하기"));
  Btn_Exit = new TSpeedButton(Panel_BtnBox, QStringLiteral("Btn_Exit"), QRect(80, 8, 29, 25),
                              QStringLiteral(":/res/btn_exit.xpm"), QStringLiteral("끝내기"));

  Dial_Open = new TFileDialog(
      this, QStringLiteral("Dial_Open"), TFileDialog::Open, QStringLiteral("글꼴 불러오기"),
      QStringLiteral("1 Byte 글꼴|*.Fnt|2 Byte 글꼴|*.Fnt|PSF 글꼴|*.psf;*.psfu;*.psf.gz;*.psfu.gz|"
                     "BDF 글꼴|*.bdf|Unifont hex 글꼴|*.hex|다른 배치의 글꼴|*"),
      2, QStringLiteral("Fnt"));
  Dial_Export = new TFileDialog(
      this, QStringLiteral("Dial_Export"), TFileDialog::Save, QStringLiteral("내보내기"),
      QStringLiteral(
          "PNG 그림 (지금 배율)|*.png|PNG 그림 (1배)|*.png|PSF2 글꼴|*.psf|BDF 글꼴|*.bdf|"
          "Unifont hex 글꼴|*.hex"),
      1, QStringLiteral("png"));
  Dial_Save = new TFileDialog(this, QStringLiteral("Dial_Save"), TFileDialog::Save,
                              QStringLiteral("글꼴 저장하기"), QStringLiteral("글꼴파일|*.Fnt"), 1,
                              QStringLiteral("Fnt"));

  Sb_Font = new TSheetArea(client_, QStringLiteral("Sb_Font"), QRect(0, 88, 792, 465));
  Panel_Font = Sb_Font->Panel();
  Image_Font = Sb_Font->Image();
  Shape_Box = Sb_Font->Frame();

  Panel_Info = new TPanel(client_, QStringLiteral("Panel_Info"), QRect(0, 44, 792, 41));
  Panel_Char = new TPanel(Panel_Info, QStringLiteral("Panel_Char"), QRect(8, 12, 18, 18));
  Image_Char = new TImageWidget(Panel_Char, QStringLiteral("Image_Char"), 16, 16);
  Image_Char->move(1, 1);
  Label1 = MakeLabel(Panel_Info, QStringLiteral("Label1"), QRect(44, 16, 43, 13),
                     QStringLiteral("총 갯수"));
  Panel_FontNumber =
      MakeNumberPanel(Panel_Info, QStringLiteral("Panel_FontNumber"), QRect(94, 12, 61, 21));
  Panel_CurrNumber =
      MakeNumberPanel(Panel_Info, QStringLiteral("Panel_CurrNumber"), QRect(236, 12, 61, 21));
  Label2 = MakeLabel(Panel_Info, QStringLiteral("Label2"), QRect(172, 16, 56, 13),
                     QStringLiteral("글꼴 번호"));
  Label_Tail = MakeLabel(Panel_Info, QStringLiteral("Label_Tail"), QRect(312, 16, 0, 13), {});
  Label_Layout = MakeLabel(Panel_Info, QStringLiteral("Label_Layout"), QRect(312, 16, 0, 13), {});
  Label_Status = MakeLabel(Panel_BtnBox, QStringLiteral("Label_Status"), QRect(128, 14, 0, 13), {});

  Timer_Read = new QTimer(this);
  Timer_Read->setObjectName(QStringLiteral("Timer_Read"));
  Timer_Read->setInterval(0);

  Document = new TFontDocument(this);
  // Nothing writes to a font until all of it is the program's own.
  Document->SetReadIn([this] { return ReadFontIn(); });
  Menu_Undo = AddCommand(N3, QStringLiteral("Menu_Undo"), QStringLiteral("실행 취소"),
                         QKeySequence::Undo, nullptr);
  Menu_Redo = AddCommand(N3, QStringLiteral("Menu_Redo"), QStringLiteral("다시 실행"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), nullptr);
  Menu_Redo->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  N3->addSeparator();
  Menu_Cut = AddCommand(N3, QStringLiteral("Menu_Cut"), QStringLiteral("잘라내기"),
                        QKeySequence(Qt::CTRL | Qt::Key_X), &TMainWin::Menu_CutClick);
  Menu_Copy = AddCommand(N3, QStringLiteral("Menu_Copy"), QStringLiteral("복사"),
                         QKeySequence(Qt::CTRL | Qt::Key_C), &TMainWin::Menu_CopyClick);
  Menu_Paste = AddCommand(N3, QStringLiteral("Menu_Paste"), QStringLiteral("붙여넣기"),
                          QKeySequence(Qt::CTRL | Qt::Key_V), &TMainWin::Menu_PasteClick);
  Menu_PasteOver =
      AddCommand(N3, QStringLiteral("Menu_PasteOver"), QStringLiteral("겹쳐 붙이기"),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), &TMainWin::Menu_PasteOverClick);
  NameHistorySteps();
  connect(Document, &TFontDocument::HistorySwapped, this, &TMainWin::NameHistorySteps);
  connect(Menu_Undo, &QAction::triggered, this,
          [this] { Shielded([this] { Document->History()->undo(); }); });
  connect(Menu_Redo, &QAction::triggered, this,
          [this] { Shielded([this] { Document->History()->redo(); }); });
  connect(Document, &TFontDocument::ModifiedChanged, this, &QWidget::setWindowModified);
  connect(Document, &TFontDocument::FontReplaced, this,
          [this] { Shielded([this] { FontReplaced(); }); });
  connect(Document, &TFontDocument::GlyphsChanged, this,
          [this] { Shielded([this] { Image_Font->update(); }); });
  Image_Font->SetChanged(&Document->Changed());
  connect(Document, &TFontDocument::ChangedCleared, Image_Font, [this] { Image_Font->update(); });
  Menu_SelectAll = AddCommand(N3, QStringLiteral("Menu_SelectAll"), QStringLiteral("모두 선택"),
                              QKeySequence::SelectAll, &TMainWin::Menu_SelectAllClick);
  connect(Sb_Font, &TSheetArea::ChoiceChanged, this,
          [this] { Shielded([this] { UpdateEditCommands(); }); });
  AddGlyphCommands();

  Wire(Menu_Load, &QAction::triggered, &TMainWin::Menu_LoadClick);
  Wire(Timer_Read, &QTimer::timeout, &TMainWin::Timer_ReadTimer);
  Wire(Menu_Save, &QAction::triggered, &TMainWin::Menu_SaveClick);
  Wire(Menu_Exit, &QAction::triggered, &TMainWin::Menu_ExitClick);
  Wire(Btn_Load, &QToolButton::clicked, &TMainWin::Btn_LoadClick);
  Wire(Btn_Save, &QToolButton::clicked, &TMainWin::Btn_SaveClick);
  Wire(Btn_Exit, &QToolButton::clicked, &TMainWin::Btn_ExitClick);
  connect(Image_Font, &TSheetImage::MouseMove, this,
          [this](Qt::KeyboardModifiers shift, int x, int y) {
            Shielded([&] { Image_FontMouseMove(Image_Font, shift, x, y); });
          });
  connect(Image_Char, &TImageWidget::Click, this,
          [this] { Shielded([this] { Image_CharClick(Image_Char); }); });
  connect(Shape_Box, &TShape::MouseDown, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            Shielded([&] { Shape_BoxMouseDown(Shape_Box, button, shift, x, y); });
          });
  connect(Sb_Font, &TSheetArea::ZoomChanged, this,
          [this] { Shielded([this] { FormResize(nullptr); }); });
  connect(Sb_Font, &TSheetArea::MarkedChanged, this,
          [this] { Shielded([this] { ShowNumbers(); }); });
  connect(Sb_Font, &TSheetArea::StampKey, this, [this] { Shielded([this] { Stamp(); }); });
  connect(Sb_Font, &TSheetArea::EmptyKey, this,
          [this] { Shielded([this] { Image_Char->EmptyPicture(); }); });

  qApp->installEventFilter(new TMenuKeys(this));

  // The views let go of glyphs the store gives up before their memory goes; a font whose read
  // failed gives way to the one before, its details shown too, before the notice says why.
  SetGlyphsWatcher([this](bool wentBack) {
    if (!wentBack) {
      // Glyphs the document keeps itself are no view of the store's.
      if (!Document->OwnsFont() && !ShowsReader())
        ShowHeldFont(opening_ ? incoming_ : Document->Origin());
      return;
    }
    Timer_Read->stop();
    ShowFormerFont();
  });

  PlaceOnScreen();
  client_->installEventFilter(this);
  FormResize(nullptr);
  Sb_Font->setFocus();
  Finder = new TFinderWindow(this);
  UpdateEditCommands();
  AddHangulPanel(this);
  AddHangulSheet(this);
  Dock_GlyphEditor = AddGlyphEditor(this);
}

void TMainWin::NameHistorySteps() {
  // The items name the step they take back or take again.
  QUndoStack* history = Document->History();
  connect(history, &QUndoStack::indexChanged, this, &TMainWin::NameHistorySteps,
          Qt::UniqueConnection);
  connect(history, &QUndoStack::cleanChanged, this, &TMainWin::NameHistorySteps,
          Qt::UniqueConnection);
  Menu_Undo->setEnabled(history->canUndo());
  Menu_Undo->setText(history->canUndo() ? QStringLiteral("실행 취소: ") + history->undoText()
                                        : QStringLiteral("실행 취소"));
  Menu_Redo->setEnabled(history->canRedo());
  Menu_Redo->setText(history->canRedo() ? QStringLiteral("다시 실행: ") + history->redoText()
                                        : QStringLiteral("다시 실행"));
}

TMainWin::~TMainWin() {
  SetGlyphsWatcher(nullptr);
  // The history empties itself as it goes, after the menu items it would name.
  for (QUndoStack* history : Document->findChildren<QUndoStack*>())
    QObject::disconnect(history, nullptr, this, nullptr);
}

QAction* TMainWin::AddCommand(QMenu* menu, const QString& name, const QString& caption,
                              const QKeySequence& shortcut, THandler handler) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  if (handler != nullptr) Wire(action, &QAction::triggered, handler);
  return action;
}

void TMainWin::PlaceOnScreen() {
  const int menuHeight = MainMenu1->sizeHint().height();
  const QRect area = screen()->availableGeometry();
  const QMargins frame = FrameMargins();
  const QSize size =
      QSize(ClientWidth, ClientHeight + menuHeight).boundedTo(area.size().shrunkBy(frame));
  const QSize outer = size.grownBy(frame);
  const int x = std::max(area.left(), std::min(324, area.left() + area.width() - outer.width()));
  const int y = std::max(area.top(), std::min(104, area.top() + area.height() - outer.height()));
  placedFrame_ = frame;
  move(x, y);
  resize(size);
  client_->resize(size.width(), size.height() - menuHeight);
}

QMargins TMainWin::FrameMargins() const {
  const QRect inner = geometry();
  const QRect outer = frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

bool TMainWin::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  // A window manager puts its frame around the window after it is shown, and tells it by
  // moving or activating it: then the window is fitted again, title bar and borders included.
  // Past the first fit that saw a frame this changes nothing, whatever the user does after.
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize ||
       event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) &&
      isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
      placedFrame_.isNull() && !FrameMargins().isNull())
    Shielded([this] { PlaceOnScreen(); });
  return handled;
}

bool TMainWin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) Shielded([this] { FormResize(this); });
  return QMainWindow::eventFilter(watched, event);
}

void TMainWin::FormResize(QObject*) {
  const int w = client_->width();
  const int h = client_->height();
  Panel_BtnBox->resize(w, Panel_BtnBox->height());
  // A client area shorter than the bars leaves the sheet area a negative height; Qt shows
  // it as 0 high, but the centring works with the height as it comes out.
  const int areaHeight = h - Sb_Font->y();
  Sb_Font->resize(w, areaHeight);
  Sb_Font->PlaceContent((Sb_Font->width() - (Sb_Font->SheetWidth() + 2)) / 2,
                        (areaHeight - (Sb_Font->SheetHeight() + 2)) / 2);
}

void TMainWin::ShowHeldFont(TFontOrigin origin) {
  const tesvirk::GlyphView held{FontStore.Kind == 1   ? FontStore.Glyphs1Byte
                                : FontStore.Kind == 2 ? FontStore.Glyphs2Byte
                                                      : nullptr,
                                FontStore.IsLoaded() ? FontStore.GetCount() : 0,
                                FontStore.Kind == 1 ? 8 : 16, tesvirk::GlyphRows};
  if (held.bits == nullptr || held.count <= 0) origin = {};
  if (origin.IsRaw()) {
    origin.tailBytes = FontStore.GetTailBytes();
    origin.layout.count = held.count;
  }
  tesvirk::Font gone = Document->Replace(held, std::move(origin));
  if (opening_) goneFont_ = std::move(gone);
}

void TMainWin::FontReplaced() {
  // The same font with glyphs inserted or deleted keeps its view; the splice sets the choice.
  const bool sameFont = Document->Generation() == shownGeneration_;
  shownGeneration_ = Document->Generation();
  if (!sameFont) {
    keepAsked_ = false;
    Label_Status->clear();
    Sb_Font->Choose({});
  }
  Sb_Font->SetGlyphs(Document->Glyphs(), sameFont);
  // Glyphs past a shortened font drop out of the choice.
  if (sameFont) Sb_Font->Choose(Sb_Font->Choice());
  UpdateEditCommands();
  FormResize(nullptr);
  if (Document->HasFont()) ShowFontDetails();
  Panel_FontNumber->setText(NumberText(Document->Glyphs().count));
  ShowNumbers();
}

QString TMainWin::NumberText(int64_t number) const {
  if (Menu_Hex->isChecked()) return QStringLiteral("0x") + QString::number(number, 16).toUpper();
  return QString::number(number);
}

void TMainWin::ShowNumbers() {
  const int64_t marked = Sb_Font->Marked();
  if (marked != TSheetArea::NoGlyph)
    Panel_CurrNumber->setText(NumberText(marked));
  else if (Sb_Font->HasGlyphs())
    Panel_CurrNumber->clear();
  const auto fit = [](QLabel* panel) {
    const int wanted = QFontMetrics(panel->font()).horizontalAdvance(panel->text()) + 8;
    panel->resize(std::max(NumberPanelWidth, wanted), panel->height());
  };
  fit(Panel_FontNumber);
  fit(Panel_CurrNumber);
  // The second pair moves right by as much as the first panel widened, and the words about a
  // tail by as much as both did, or a nine-digit number would cover them.
  const int shift = Panel_FontNumber->width() - NumberPanelWidth;
  Label2->move(172 + shift, Label2->y());
  Panel_CurrNumber->move(236 + shift, Panel_CurrNumber->y());
  Label_Tail->move(312 + shift + Panel_CurrNumber->width() - NumberPanelWidth, Label_Tail->y());
  ShowLayout();
}

void TMainWin::ShowLayout() {
  QString text;
  if (Document->HasFont()) {
    const TFontOrigin& origin = Document->Origin();
    text = QString::fromStdString(tesvirk::LayoutText(origin.layout));
    if (!origin.IsRaw())
      text = QString::fromLatin1(origin.format == tesvirk::Format::Bdf   ? "BDF "
                                 : origin.format == tesvirk::Format::Hex ? "hex "
                                                                         : "PSF ") +
             QStringLiteral("%1x%2").arg(origin.layout.width).arg(origin.layout.height);
    const int64_t marked = Sb_Font->Marked();
    if (origin.IsRaw() && marked >= 0 && marked < Document->Glyphs().count)
      text += QStringLiteral("  파일 위치 0x%1")
                  .arg(QString::number(origin.layout.offset + marked * origin.layout.Stride(), 16)
                           .toUpper());
  }
  Label_Layout->setText(text);
  Label_Layout->adjustSize();
  const int after =
      Label_Tail->text().isEmpty() ? Label_Tail->x() : Label_Tail->x() + Label_Tail->width() + 16;
  Label_Layout->move(after, Label_Tail->y());
}

void TMainWin::Menu_ZoomInClick(QObject*) {
  Sb_Font->SetZoom(Sb_Font->Zoom() + 1);
}

void TMainWin::Menu_ZoomOutClick(QObject*) {
  Sb_Font->SetZoom(Sb_Font->Zoom() - 1);
}

void TMainWin::Menu_ZoomResetClick(QObject*) {
  Sb_Font->SetZoom(1);
}

void TMainWin::Menu_GoToClick(QObject*) {
  if (!Document->HasFont()) return;
  std::optional<QString> typed;
  if (GoToResponder) {
    typed = GoToResponder();
  } else {
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("Dial_GoTo"));
    dialog.setWindowTitle(QStringLiteral("글꼴 번호로 가기"));
    dialog.setLabelText(QStringLiteral("글꼴 번호 (16진수는 0x로 시작):"));
    if (dialog.exec() == QDialog::Accepted) typed = dialog.textValue();
  }
  if (!typed) return;
  const int64_t last = Document->Glyphs().count - 1;
  const std::optional<int64_t> number = ParseGlyphNumber(*typed);
  if (!number) {
    ShowNotice(notice::Caption, "%s", "글꼴 번호를 알아볼 수 없습니다.");
    return;
  }
  if (*number > last) {
    ShowNotice(notice::Caption, "글꼴 번호는 0부터 %s까지입니다.",
               NumberText(last).toUtf8().constData());
    return;
  }
  // A glyph not read yet is read first, with every glyph still to come.
  if (ShowsReader() && *number >= reading_->ReadCount() && !ReadFontIn()) return;
  Sb_Font->ScrollTo(*number);
  Sb_Font->Mark(*number);
}

void TMainWin::Menu_HexClick(QObject*) {
  Panel_FontNumber->setText(NumberText(Document->Glyphs().count));
  ShowNumbers();
}

void TMainWin::Menu_ExportClick(QObject*) {
  if (!Document->HasFont()) {
    ShowNotice(notice::Caption, "%s", "저장할 글꼴이 없습니다.");
    return;
  }
  if (!ReadFontIn()) return;
  if (!Dial_Export->Execute()) return;
  const int entry = Dial_Export->FilterIndex;
  const tesvirk::Format format = entry <= 2   ? tesvirk::Format::Png
                                 : entry == 3 ? tesvirk::Format::Psf2
                                 : entry == 4 ? tesvirk::Format::Bdf
                                              : tesvirk::Format::Hex;
  WriteAs(Dial_Export->FileName, format, entry == 1 ? Sb_Font->Zoom() : 1);
}

bool TMainWin::WriteAs(const std::string& path, tesvirk::Format format, int scale) {
  const tesvirk::GlyphView& glyphs = Document->Glyphs();
  const tesvirk::Font& codes = Document->Origin().codes;
  tesvirk::Problem problem;
  {
    BusyCursor busy;
    if (format == tesvirk::Format::Png) {
      tesvirk::SheetLayout layout;
      layout.scale = scale;
      problem = tesvirk::ReplaceFileWith(path, [&](const tesvirk::ByteSink& sink) {
        return tesvirk::WritePngSheet(glyphs, layout, sink);
      });
    } else {
      tesvirk::Font font;
      font.cellWidth = glyphs.cellWidth;
      font.cellHeight = glyphs.cellHeight;
      font.bits.assign(glyphs.bits,
                       glyphs.bits + static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes());
      // A font read from a standard file goes out with its own code points and widths; a raw
      // one, which has none, with glyph n at code point n.
      if (!Document->Origin().IsRaw() && codes.cellWidth == font.cellWidth &&
          (codes.widths.empty() || codes.widths.size() == static_cast<size_t>(glyphs.count))) {
        font.widths = codes.widths;
        font.unicode = codes.unicode;
        font.byCode = codes.byCode;
      }
      std::vector<uint8_t> bytes;
      tesvirk::Warnings warnings;
      problem = tesvirk::WriteFont(font, format, {}, bytes, warnings);
      if (!problem && QByteArray::fromStdString(path).toLower().endsWith(".gz")) {
        std::vector<uint8_t> packed;
        problem = tesvirk::GzipBytes(bytes, packed);
        bytes = std::move(packed);
      }
      if (!problem) problem = tesvirk::ReplaceFile(path, bytes);
    }
  }
  if (!problem) return true;
  const char* text = notice::CannotWrite;
  if (problem.status == tesvirk::Status::CannotCreate) text = notice::CannotCreate;
  if (problem.status == tesvirk::Status::TooManyGlyphs ||
      problem.status == tesvirk::Status::TooLarge)
    text = "글꼴이 이 형식에 담기에는 너무 큽니다.";
  ShowNotice(notice::Caption, "%s", tesvirk::KoreanNotice(problem, text, path).c_str());
  return false;
}

void TMainWin::Menu_ReopenClick(QObject*) {
  if (!Document->HasFont() || Document->Origin().file.empty()) {
    ShowNotice(notice::Caption, "%s", "다시 열 글꼴이 없습니다.");
    return;
  }
  // Copied: opening replaces the origin it came from.
  const TFontOrigin origin = Document->Origin();
  const std::optional<tesvirk::RawLayout> layout =
      AskLayout(origin.file, origin.IsRaw() ? &origin.layout : nullptr);
  if (layout && OpenAs(origin.file, OtherLayoutEntry, layout)) {
    Panel_FontNumber->setText(NumberText(Document->Glyphs().count));
    ShowNumbers();
  }
}

tesvirk::GlyphSet TMainWin::ChosenGlyphs() const {
  if (!Document->HasFont()) return {};
  if (!Sb_Font->Choice().empty()) return Sb_Font->Choice();
  const int64_t framed = Sb_Font->Marked();
  if (framed < 0 || framed >= Document->Glyphs().count) return {};
  return {{framed, 1}};
}

void TMainWin::Menu_FindClick(QObject*) {
  Finder->Start();
}

bool TMainWin::OpenHit(const std::string& path, const tesvirk::RawLayout& layout) {
  if (!OpenAs(path, OtherLayoutEntry, layout)) return false;
  Panel_FontNumber->setText(NumberText(Document->Glyphs().count));
  ShowNumbers();
  return true;
}

void TMainWin::Menu_SelectAllClick(QObject*) {
  Sb_Font->ChooseAll();
}

void TMainWin::AddGlyphCommands() {
  using tesvirk::GlyphOp;
  N3->addSeparator();
  const auto add = [this](QMenu* menu, const char* name, const char* caption,
                          const QKeySequence& key, GlyphOp op) {
    QAction* action =
        AddCommand(menu, QString::fromLatin1(name), QString::fromUtf8(caption), key, nullptr);
    connect(action, &QAction::triggered, this,
            [this, action, op] { Shielded([&] { ApplyGlyphOp(op, action->text()); }); });
    glyphCommands_.push_back(action);
    return action;
  };
  const auto keys = [](Qt::KeyboardModifiers modifiers, Qt::Key key) {
    return QKeySequence(QKeyCombination(modifiers, key));
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  const Qt::KeyboardModifiers alt = Qt::AltModifier;
  const Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
  // Ctrl+Shift+V is 겹쳐 붙이기, so the vertical flip takes U, for up and down.
  add(N3, "Menu_FlipH", "좌우 뒤집기", keys(ctrlShift, Qt::Key_H), GlyphOp::FlipH);
  add(N3, "Menu_FlipV", "상하 뒤집기", keys(ctrlShift, Qt::Key_U), GlyphOp::FlipV);
  Menu_RotateCw =
      add(N3, "Menu_RotateCw", "오른쪽으로 90° 돌리기", keys(ctrl, Qt::Key_R), GlyphOp::RotateCw);
  Menu_RotateCcw = add(N3, "Menu_RotateCcw", "왼쪽으로 90° 돌리기", keys(ctrlShift, Qt::Key_R),
                       GlyphOp::RotateCcw);
  QMenu* shifts = N3->addMenu(QStringLiteral("한 칸 옮기기"));
  shifts->setObjectName(QStringLiteral("N3_Shift"));
  shifts->menuAction()->setObjectName(QStringLiteral("Menu_Shift"));
  add(shifts, "Menu_ShiftUp", "위로 한 칸 옮기기", keys(alt, Qt::Key_Up), GlyphOp::ShiftUp);
  add(shifts, "Menu_ShiftDown", "아래로 한 칸 옮기기", keys(alt, Qt::Key_Down), GlyphOp::ShiftDown);
  add(shifts, "Menu_ShiftLeft", "왼쪽으로 한 칸 옮기기", keys(alt, Qt::Key_Left),
      GlyphOp::ShiftLeft);
  add(shifts, "Menu_ShiftRight", "오른쪽으로 한 칸 옮기기", keys(alt, Qt::Key_Right),
      GlyphOp::ShiftRight);
  shifts->addSeparator();
  add(shifts, "Menu_DropUp", "위로 한 칸 밀기 (넘친 점 버림)", keys(altShift, Qt::Key_Up),
      GlyphOp::DropUp);
  add(shifts, "Menu_DropDown", "아래로 한 칸 밀기 (넘친 점 버림)", keys(altShift, Qt::Key_Down),
      GlyphOp::DropDown);
  add(shifts, "Menu_DropLeft", "왼쪽으로 한 칸 밀기 (넘친 점 버림)", keys(altShift, Qt::Key_Left),
      GlyphOp::DropLeft);
  add(shifts, "Menu_DropRight", "오른쪽으로 한 칸 밀기 (넘친 점 버림)",
      keys(altShift, Qt::Key_Right), GlyphOp::DropRight);
  add(N3, "Menu_Invert", "반전", keys(ctrl, Qt::Key_I), GlyphOp::Invert);
  add(N3, "Menu_Bold", "굵게", keys(ctrl, Qt::Key_B), GlyphOp::Bold);
  add(N3, "Menu_Clear", "지우기", QKeySequence(Qt::Key_Backspace), GlyphOp::Clear);
  N3->addSeparator();
  Menu_InsertBlank =
      AddCommand(N3, QStringLiteral("Menu_InsertBlank"), QStringLiteral("빈 글자 넣기"),
                 QKeySequence(Qt::Key_Insert), &TMainWin::Menu_InsertBlankClick);
  Menu_DeleteGlyphs =
      AddCommand(N3, QStringLiteral("Menu_DeleteGlyphs"), QStringLiteral("글자 삭제"),
                 keys(ctrl, Qt::Key_Delete), &TMainWin::Menu_DeleteGlyphsClick);
  glyphCommands_.push_back(Menu_InsertBlank);
  glyphCommands_.push_back(Menu_DeleteGlyphs);
  connect(Sb_Font, &TSheetArea::DropChoice, this,
          [this](int64_t gap) { Shielded([&] { MoveChosen(gap); }); });
}

void TMainWin::UpdateEditCommands() {
  // Disabled, a command's key is free for whatever else has it, such as a text field.
  const bool font = Document->HasFont();
  Menu_SelectAll->setEnabled(font);
  for (QAction* action : glyphCommands_)
    action->setEnabled(font);
  // Only a square cell turns; a proportional font's narrower glyphs are refused with a notice.
  const tesvirk::GlyphView& glyphs = Document->Glyphs();
  const bool square = font && glyphs.cellWidth == glyphs.cellHeight;
  Menu_RotateCw->setEnabled(square);
  Menu_RotateCcw->setEnabled(square);
}

void TMainWin::ApplyGlyphOp(tesvirk::GlyphOp op, const QString& name) {
  const tesvirk::GlyphSet chosen = ChosenGlyphs();
  if (chosen.empty()) return;
  const tesvirk::GlyphSpan glyphs = Document->Writable();
  if (glyphs.bits == nullptr) return;
  tesvirk::GlyphChange change;
  tesvirk::Problem problem;
  try {
    problem = tesvirk::ApplyOp(glyphs, chosen, op, change);
  } catch (const std::bad_alloc&) {
    problem.status = tesvirk::Status::OutOfMemory;
  }
  if (problem.status == tesvirk::Status::BadGlyph) {
    ShowNotice(notice::Caption, "정사각형이 아닌 글자는 90° 돌릴 수 없습니다.\n글자 %s: %s",
               NumberText(std::max<int64_t>(problem.glyph, 0)).toUtf8().constData(),
               problem.detail.c_str());
    return;
  }
  if (problem) {
    ShowNotice(notice::Caption, "%s", "메모리가 부족하여 글자를 바꾸지 못했습니다.");
    return;
  }
  Document->Push(name, std::move(change));
}

bool TMainWin::CountMayChange() {
  const TFontOrigin& origin = Document->Origin();
  if (!origin.IsRaw() || origin.file.empty()) return true;
  const tesvirk::RawLayout& layout = origin.layout;
  QString why;
  if (layout.offset != 0)
    why = QStringLiteral("글꼴 앞에 %1바이트가 있습니다.").arg(layout.offset);
  else if (layout.Stride() != static_cast<int64_t>(layout.GlyphBytes()))
    why = QStringLiteral("글자가 %1바이트마다 하나씩 있고 그 사이에 다른 바이트가 있습니다.")
              .arg(layout.Stride());
  else if (origin.tailBytes != 0)
    why = QStringLiteral("글꼴 뒤에 %1바이트가 있습니다.").arg(origin.tailBytes);
  if (why.isEmpty()) return true;
  ShowNotice(
      notice::Caption, "%s\n%s\n%s",
      "파일에 글꼴이 아닌 데이터가 함께 있어서 글자를 넣거나 지울 수 없습니다.",
      QFile::decodeName(origin.file.c_str()).section('/', -1).toUtf8().constData(),
      (why + QStringLiteral(" 글자 수가 바뀌면 이 바이트들이 밀립니다.")).toUtf8().constData());
  return false;
}

bool TMainWin::HoldFontWhole() {
  if (Document->OwnsFont()) return true;
  // Read in first: a read that fails has told why.
  if (Document->Writable().bits == nullptr) return false;
  if (!Document->HoldWhole()) {
    ShowNotice(notice::Caption, "%s",
               "메모리가 부족하여 글자를 넣거나 지우거나 옮기지 못했습니다.");
    return false;
  }
  // The document has its own copy now, and every view shows it.
  FontStore.Clear();
  return true;
}

void TMainWin::TellSpliceProblem(const tesvirk::Problem& problem) {
  ShowNotice(notice::Caption, "%s",
             problem.status == tesvirk::Status::TooManyGlyphs
                 ? "글꼴에 글자를 더 넣을 수 없습니다: 2,147,483,647개까지입니다."
                 : "메모리가 부족하여 글자를 넣거나 지우거나 옮기지 못했습니다.");
}

void TMainWin::Menu_InsertBlankClick(QObject*) {
  const tesvirk::GlyphSet chosen = ChosenGlyphs();
  if (chosen.empty() || !CountMayChange() || !HoldFontWhole()) return;
  tesvirk::GlyphSplice splice;
  const tesvirk::Problem problem = Document->InsertBlank(
      Menu_InsertBlank->text(), chosen.front().first, tesvirk::CountOf(chosen), splice);
  if (problem) {
    TellSpliceProblem(problem);
    return;
  }
  Sb_Font->Choose(splice.glyphs);
}

void TMainWin::Menu_DeleteGlyphsClick(QObject*) {
  const tesvirk::GlyphSet chosen = ChosenGlyphs();
  if (chosen.empty() || !CountMayChange()) return;
  if (tesvirk::CountOf(chosen) >= Document->Glyphs().count) {
    ShowNotice(notice::Caption, "%s", "글꼴의 글자를 모두 지울 수는 없습니다.");
    return;
  }
  if (!HoldFontWhole()) return;
  tesvirk::GlyphSplice splice;
  const tesvirk::Problem problem = Document->Delete(Menu_DeleteGlyphs->text(), chosen, splice);
  if (problem) {
    TellSpliceProblem(problem);
    return;
  }
  Sb_Font->Choose({});
  Sb_Font->Mark(std::min(chosen.front().first, Document->Glyphs().count - 1));
}

void TMainWin::MoveChosen(int64_t gap) {
  const tesvirk::GlyphSet chosen = Sb_Font->Choice();
  if (chosen.empty()) return;
  // Dropped inside or beside one run of glyphs, it stays where it is.
  if (chosen.size() == 1 && gap >= chosen.front().first &&
      gap <= chosen.front().first + chosen.front().count)
    return;
  if (!HoldFontWhole()) return;
  tesvirk::GlyphSplice splice;
  const tesvirk::Problem problem =
      Document->Move(QStringLiteral("글자 옮기기"), chosen, gap, splice);
  if (problem) {
    TellSpliceProblem(problem);
    return;
  }
  Sb_Font->Choose({{splice.to, tesvirk::CountOf(chosen)}});
}

namespace {

constexpr char NoFontToEdit[] = "편집할 글꼴이 없습니다.";

}  // namespace

bool TMainWin::CopyChosen(tesvirk::GlyphSet& chosen) {
  if (!Document->HasFont()) {
    ShowNotice(notice::Caption, "%s", NoFontToEdit);
    return false;
  }
  // Glyphs of a large font still coming in are read in first: those not yet read are blank.
  const tesvirk::GlyphSpan span = Document->Writable();
  if (span.bits == nullptr) return false;
  chosen = ChosenGlyphs();
  const tesvirk::GlyphView view{span.bits, span.count, span.cellWidth, span.cellHeight};
  tesvirk::Font glyphs;
  tesvirk::Problem problem =
      tesvirk::CopyGlyphs(view, span.widths, Document->Origin().codes.unicode, chosen, glyphs);
  QMimeData* mime = problem ? nullptr : MakeGlyphsMime(glyphs, chosen, problem);
  if (mime == nullptr) {
    ShowNotice(notice::Caption, "%s",
               problem.status == tesvirk::Status::TooLarge
                   ? "고른 글자가 너무 많아서 복사할 수 없습니다."
                   : "복사할 글자가 없습니다.");
    return false;
  }
  QGuiApplication::clipboard()->setMimeData(mime);
  return true;
}

void TMainWin::Menu_CopyClick(QObject*) {
  tesvirk::GlyphSet chosen;
  CopyChosen(chosen);
}

void TMainWin::Menu_CutClick(QObject*) {
  tesvirk::GlyphSet chosen;
  if (!CopyChosen(chosen)) return;
  const tesvirk::GlyphSpan span = Document->Writable();
  if (span.bits == nullptr) return;
  tesvirk::GlyphChange change;
  if (tesvirk::ApplyOp(span, chosen, tesvirk::GlyphOp::Clear, change)) return;
  // The code points go with the glyphs cut, so that pasting them elsewhere moves them there.
  const QString name = QStringLiteral("잘라내기");
  const tesvirk::Font& codes = Document->Origin().codes;
  std::vector<tesvirk::Mapping> unicode;
  for (const tesvirk::Mapping& mapping : codes.unicode)
    if (!tesvirk::Contains(chosen, mapping.glyph)) unicode.push_back(mapping);
  const bool codesGo = unicode.size() != codes.unicode.size();
  if (codesGo) {
    Document->History()->beginMacro(name);
    Document->PushCodes(
        name, std::move(unicode), codes.widths,
        {chosen.front().first, chosen.back().first + chosen.back().count - chosen.front().first});
  }
  Document->Push(name, std::move(change));
  if (codesGo) Document->History()->endMacro();
}

void TMainWin::Menu_PasteClick(QObject*) {
  PasteClipboard(false);
}

void TMainWin::Menu_PasteOverClick(QObject*) {
  PasteClipboard(true);
}

void TMainWin::PasteClipboard(bool over) {
  if (!Document->HasFont()) {
    ShowNotice(notice::Caption, "%s", NoFontToEdit);
    return;
  }
  tesvirk::Font pasted;
  TClipForm form = TClipForm::None;
  const tesvirk::GlyphView& shown = Document->Glyphs();
  if (const tesvirk::Problem problem =
          ReadGlyphsMime(QGuiApplication::clipboard()->mimeData(), shown.cellWidth,
                         shown.cellHeight, pasted, form)) {
    ShowNotice(notice::Caption, "%s", PasteProblemText(problem, form).toUtf8().constData());
    return;
  }
  tesvirk::GlyphSpan span = Document->Writable();
  if (span.bits == nullptr) return;
  const tesvirk::GlyphSet chosen = ChosenGlyphs();
  if (chosen.empty()) {
    ShowNotice(notice::Caption, "%s", "붙여 넣을 자리의 글자를 고르십시오.");
    return;
  }
  const int64_t at = chosen.front().first;
  const int64_t fitted = std::min(pasted.Count(), span.count - at);
  const QString name = over ? QStringLiteral("겹쳐 붙이기") : QStringLiteral("붙여넣기");

  // The glyphs' own code points come with them into a font that has a table of them; a
  // proportional font takes their widths.
  const tesvirk::Font& codes = Document->Origin().codes;
  std::vector<tesvirk::Mapping> unicode = codes.unicode;
  if (!over && form == TClipForm::Own && !pasted.unicode.empty() && !codes.unicode.empty())
    unicode = tesvirk::PastedCodes(codes.unicode, at, pasted, fitted);
  std::vector<uint8_t> widths = codes.widths;
  if (span.widths != nullptr && static_cast<int64_t>(widths.size()) == span.count)
    widths = tesvirk::PastedWidths(widths, span.cellWidth, at, pasted, fitted, over);
  const bool codesChange = unicode != codes.unicode || widths != codes.widths;

  QUndoStack* history = Document->History();
  if (codesChange) {
    history->beginMacro(name);
    Document->PushCodes(name, std::move(unicode), std::move(widths), {at, fitted});
    // The glyphs are now as wide as the pasted ones.
    span = Document->Writable();
  }
  tesvirk::GlyphChange change;
  tesvirk::PasteReport report;
  const tesvirk::Problem problem = tesvirk::PasteGlyphs(span, at, pasted, over, change, report);
  if (!problem) Document->Push(name, std::move(change));
  if (codesChange) history->endMacro();

  QStringList told;
  if (report.otherCell) {
    const bool cropped = pasted.cellWidth > span.cellWidth || pasted.cellHeight > span.cellHeight;
    told << QStringLiteral("붙여 넣은 글자는 %1×%2 칸이라서 이 글꼴의 %3×%4 칸 왼쪽 위에 맞추어 %5")
                .arg(pasted.cellWidth)
                .arg(pasted.cellHeight)
                .arg(span.cellWidth)
                .arg(span.cellHeight)
                .arg(cropped ? QStringLiteral("넣고, 칸을 넘는 부분은 잘랐습니다.")
                             : QStringLiteral("넣었습니다."));
  }
  if (report.left > 0) {
    told << QStringLiteral("글꼴의 끝을 넘는 글자 %1개는 붙여 넣지 못했습니다.").arg(report.left);
  }
  if (!told.isEmpty())
    ShowNotice(notice::Caption, "%s", told.join(QLatin1Char('\n')).toUtf8().constData());
}

void TMainWin::Menu_LoadClick(QObject*) {
  if (Dial_Open->Execute()) OpenFont(Dial_Open->FileName, Dial_Open->FilterIndex);
  // Either way of loading shows the count of the font held.
  Panel_FontNumber->setText(NumberText(Document->Glyphs().count));
  ShowNumbers();
}

std::optional<tesvirk::RawLayout> TMainWin::AskLayout(const std::string& path,
                                                      const tesvirk::RawLayout* initial) {
  Label_Status->clear();
  int fd = -1;
  int64_t size = 0;
  tesvirk::Problem problem = tesvirk::OpenRegularFile(path, fd, size);
  if (!problem && size == 0) {
    problem.status = tesvirk::Status::LayoutDoesNotFit;
    problem.about = tesvirk::Detail::LayoutEmptyFile;
    problem.file = path;
  }
  if (!problem && size > tesvirk::MaxFileBytes) {
    problem.status = tesvirk::Status::TooLarge;
    problem.about = tesvirk::Detail::FileSize;
    problem.file = path;
  }
  // Mapped, not read: the dialog looks at a sample and at the glyphs it shows, in any file.
  uint8_t* bytes = nullptr;
  if (!problem) {
    bytes = tesvirk::MapFile(fd, static_cast<size_t>(size));
    if (bytes == nullptr) problem.status = tesvirk::Status::OutOfMemory;
  }
  if (fd >= 0) ::close(fd);
  if (problem) {
    TellOpenFailure(problem, path);
    return std::nullopt;
  }
  std::optional<tesvirk::RawLayout> chosen;
  // Nothing edits the font while its layout is asked, and the dialog keeps its own Alt+arrows.
  for (QAction* action : glyphCommands_)
    action->setEnabled(false);
  {
    TLayoutDialog dialog(this, path, {bytes, static_cast<size_t>(size)}, Sb_Font->Zoom(), initial);
    const bool accepted =
        LayoutResponder ? LayoutResponder(dialog) : dialog.exec() == QDialog::Accepted;
    if (accepted && dialog.Fits()) chosen = dialog.Layout();
  }
  // Left by the user's own choice: said where it stays in view, with no box to close.
  if (!chosen) {
    Label_Status->setText(QStringLiteral("%1: 배치를 고르지 않아 열지 않았습니다.")
                              .arg(QFile::decodeName(path.c_str()).section('/', -1)));
    Label_Status->adjustSize();
  }
  tesvirk::UnmapFile(bytes, static_cast<size_t>(size));
  UpdateEditCommands();
  return chosen;
}

bool TMainWin::OpenLayout(const std::string& path, const tesvirk::RawLayout& layout,
                          TFontOrigin& origin) {
  // Only the glyphs are read: a font inside a file of any size takes no more than itself.
  tesvirk::ByteSource source;
  tesvirk::Problem problem = tesvirk::OpenByteSource(path, source);
  tesvirk::RawLayout fitted = layout;
  tesvirk::Font font;
  if (!problem) problem = tesvirk::FitLayout(fitted, source.size);
  if (!problem) problem = tesvirk::ReadRawGlyphs(source, fitted, font);
  std::error_code error;
  if (problem.status == tesvirk::Status::ReadFailed &&
      std::filesystem::file_size(path, error) != source.size && !error)
    problem.status = tesvirk::Status::FileChanged;
  if (problem) {
    problem.file = path;
    TellOpenFailure(problem, path);
    return false;
  }
  origin.format = tesvirk::Format::Raw;
  origin.layout = fitted;
  origin.fileBytes = static_cast<int64_t>(source.size);
  origin.tailBytes = static_cast<int64_t>(source.size) - fitted.End();
  goneFont_ = Document->Hold(std::move(font), origin);
  FontStore.Clear();
  return true;
}

bool TMainWin::OpenStandard(const std::string& path, TFontOrigin& origin) {
  std::vector<uint8_t> bytes;
  tesvirk::Problem problem = tesvirk::ReadFileBytes(path, bytes);
  tesvirk::Font font;
  tesvirk::Format found = tesvirk::Format::Raw;
  if (!problem) {
    const tesvirk::Format format = tesvirk::FormatFromName(path).value_or(tesvirk::Format::Raw);
    found = format == tesvirk::Format::Raw || format == tesvirk::Format::Png
                ? tesvirk::SniffFormat(bytes)
                : format;
    tesvirk::Warnings warnings;
    if (found == tesvirk::Format::Raw)
      problem.status = tesvirk::Status::UnknownFormat;
    else
      problem = tesvirk::ReadFont(bytes, found, {}, font, warnings);
  }
  if (!problem && (font.Count() <= 0 || font.Count() > INT32_MAX / 32))
    problem.status = font.Count() <= 0 ? tesvirk::Status::EmptyFont : tesvirk::Status::TooLarge;
  if (problem) {
    TellOpenFailure(problem, path);
    return false;
  }
  // Told before the store takes the glyphs, as the views hear of them while it does.
  origin.format = found;
  origin.layout = tesvirk::RawLayout{};
  origin.layout.width = font.cellWidth;
  origin.layout.height = font.cellHeight;
  origin.layout.count = font.Count();
  origin.codes.cellWidth = font.cellWidth;
  origin.codes.cellHeight = font.cellHeight;
  origin.codes.widths = font.widths;
  origin.codes.unicode = font.unicode;
  origin.codes.byCode = font.byCode;
  if ((font.cellWidth == 8 || font.cellWidth == 16) && font.cellHeight == tesvirk::GlyphRows)
    return FontStore.Hold(font.bits.data(), static_cast<int32_t>(font.Count()), font.cellWidth / 8);
  // Other cells are no kind of the store's: the document keeps the glyphs, and every view has
  // them before the store lets go of its own.
  goneFont_ = Document->Hold(std::move(font), origin);
  FontStore.Clear();
  return true;
}

bool TMainWin::OpenFont(const std::string& path, int filterIndex) {
  if (filterIndex == 0) {
    // Raw by its name, or by its content when the name says nothing.
    const std::optional<tesvirk::Format> named = tesvirk::FormatFromName(path);
    // Only a regular file is looked into; anything else is refused by the reader, which
    // never blocks on a FIFO or a device.
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    // Refused before anything is asked of a file that could never open.
    if (const auto size = regular ? std::filesystem::file_size(path, error) : 0;
        !error && size > static_cast<uintmax_t>(tesvirk::MaxFileBytes)) {
      tesvirk::Problem problem;
      problem.status = tesvirk::Status::TooLarge;
      problem.about = tesvirk::Detail::FileSize;
      ShowNotice(notice::Caption, "%s",
                 tesvirk::KoreanNotice(problem, notice::TooLarge, path).c_str());
      return false;
    }
    bool raw = regular && named == tesvirk::Format::Raw;
    if (regular && !named) {
      std::vector<uint8_t> head(4096);
      std::ifstream in(path, std::ios::binary);
      in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
      head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
      raw = !in.bad() && !head.empty() && tesvirk::SniffFormat(head) == tesvirk::Format::Raw;
    }
    if (raw) {
      // What a file holds is not asked when it cannot be read: the load below tells why.
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      filterIndex = fd < 0 ? 1 : OtherLayoutEntry;
    }
  }
  std::optional<tesvirk::RawLayout> layout;
  if (filterIndex == OtherLayoutEntry) {
    layout = AskLayout(path, nullptr);
    if (!layout) return false;
  }
  return OpenAs(path, filterIndex, layout);
}

bool TMainWin::OpenAs(const std::string& path, int filterIndex,
                      const std::optional<tesvirk::RawLayout>& layout, bool askFirst) {
  if (askFirst && !MayLetChangesGo()) return false;
  // The design's two kinds, whole and alone in their file, go to the store, which shows a
  // large file at once and reads it in steps.
  if (layout) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const tesvirk::RawLayout& l = *layout;
    if (!error && l.IsPlain() && l.offset == 0 && l.height == tesvirk::GlyphRows &&
        (l.width == 8 || l.width == 16) && l.count == static_cast<int64_t>(size / l.GlyphBytes()))
      filterIndex = l.width / 8;
  }
  // A font still coming in is dropped for the new one; the one to go back to stays.
  const bool wasReading = StillReading();
  TFontOrigin held = Document->Origin();
  const uint64_t shown = Document->Generation();
  const bool raw = filterIndex == 1 || filterIndex == 2;
  incoming_ = TFontOrigin::Of(path, tesvirk::Format::Raw, tesvirk::RawLayout::OfKind(filterIndex));
  const bool other = !raw && layout && filterIndex == OtherLayoutEntry;
  // Glyphs from a large part of a file are shown before they are all read, in any layout.
  bool large = false;
  if (other) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    tesvirk::RawLayout fitted = *layout;
    large = !error && !tesvirk::FitLayout(fitted, size) &&
            fitted.End() - fitted.offset >= static_cast<int64_t>(TFontStore::MapAtBytes);
  }
  // Should the new font be a large one whose read fails, this one comes back with its steps.
  Document->SetHistoryAsideAtNextFont(!wasReading);
  bool loaded = false;
  {
    BusyCursor busy;
    opening_ = true;
    loaded = raw     ? FontStore.Load(path.c_str(), filterIndex)
             : large ? OpenLarge(path, *layout, incoming_)
             : other ? OpenLayout(path, *layout, incoming_)
                     : OpenStandard(path, incoming_);
    // The store tells the views of a new font only when it gives up one it held.
    if (loaded && Document->Generation() == shown) ShowHeldFont(incoming_);
    opening_ = false;
  }
  incoming_ = {};
  tesvirk::Font gone = std::exchange(goneFont_, {});
  Document->SetHistoryAsideAtNextFont(false);
  // Let go of only here, once every view shows the new font.
  std::unique_ptr<tesvirk::RawLayoutReader> goneReader = std::move(goneReader_);
  if (!loaded) {
    if (!wasReading) Document->BringHistoryBack();
    return false;
  }
  if (reading_ && !ShowsReader()) goneReader = std::move(reading_);

  if (!wasReading) {
    formerSource_ = std::move(held);
    formerFont_ = std::move(gone);
    formerReader_ = std::move(goneReader);
  }
  if (StillReading()) {
    Timer_Read->start();
  } else {
    formerSource_ = {};
    formerFont_ = {};
    formerReader_.reset();
    Document->DropHistoryAside();
  }
  return true;
}

void TMainWin::ShowFontDetails() {
  // The preview shows a glyph at 1x, scaled down when it would not fit the information bar.
  constexpr int RoomDown = 37;
  constexpr int RoomAcross = 34;
  const tesvirk::GlyphView& glyphs = Document->Glyphs();
  const double scale =
      std::min({1.0, double(RoomDown) / glyphs.cellHeight, double(RoomAcross) / glyphs.cellWidth});
  const int width = std::max(1, static_cast<int>(glyphs.cellWidth * scale));
  const int height = std::max(1, static_cast<int>(glyphs.cellHeight * scale));
  if (height != Image_Char->Height()) Image_Char->EmptyPicture();
  Image_Char->SetWidth(width);
  Image_Char->SetHeight(height);
  Image_Char->resize(width, height);
  Panel_Char->setGeometry(8, height <= 16 ? 12 : (Panel_Info->height() - height - 2) / 2, width + 2,
                          height + 2);
  const int64_t tail = Document->Origin().tailBytes;
  Label_Tail->setText(tail == 0
                          ? QString()
                          : QStringLiteral("끝의 %1바이트는 글꼴이 아니어서 뺐습니다.").arg(tail));
  Label_Tail->adjustSize();
}

namespace {
// About 10 ms of copying a step: the rest of a 200 MiB font comes in within a second or two
// while the window goes on answering.
constexpr size_t StepBytes = size_t{2} << 20;
}  // namespace

bool TMainWin::ShowsReader() const {
  return reading_ != nullptr && Document->Glyphs().bits == reading_->Glyphs().bits &&
         Document->HasFont();
}

bool TMainWin::StillReading() const {
  return FontStore.IsReading() || (reading_ != nullptr && !reading_->Done());
}

bool TMainWin::OpenLarge(const std::string& path, const tesvirk::RawLayout& layout,
                         TFontOrigin& origin) {
  auto reader = std::make_unique<tesvirk::RawLayoutReader>();
  tesvirk::Problem problem = reader->Open(path, layout);
  // Before the first screen only the glyphs it shows are read: the view starts at the top.
  const int64_t rows =
      Sb_Font->viewport()->height() / (int64_t{layout.height} * Sb_Font->Zoom()) + 2;
  const auto first = static_cast<size_t>(rows * SheetColumns * layout.Stride());
  if (!problem) problem = reader->ReadOn(std::clamp(first, size_t{64} << 10, StepBytes));
  if (problem) {
    TellOpenFailure(problem, path);
    return false;
  }
  origin.format = tesvirk::Format::Raw;
  origin.layout = reader->Layout();
  origin.fileBytes = reader->FileBytes();
  origin.tailBytes = reader->FileBytes() - reader->Layout().End();
  goneReader_ = std::exchange(reading_, std::move(reader));
  goneFont_ = Document->Replace(reading_->Glyphs(), origin);
  // A large font of the store's still coming in gives way; the font to go back to stays.
  FontStore.DropReading();
  return true;
}

bool TMainWin::ReadLayoutOn(bool all) {
  const int64_t first = reading_->ReadCount();
  const tesvirk::Problem problem = all ? reading_->ReadAll() : reading_->ReadOn(StepBytes);
  if (problem) {
    Timer_Read->stop();
    // The font before is shown before the failed one's memory goes and before the notice,
    // under which the window may be drawn again.
    std::unique_ptr<tesvirk::RawLayoutReader> failed = std::move(reading_);
    ShowFormerFont();
    failed.reset();
    ShowNotice(notice::Caption, "%s",
               tesvirk::KoreanNotice(problem, notice::NotReadToEnd, problem.file).c_str());
    return false;
  }
  Document->TellRead(first, reading_->ReadCount() - first);
  if (reading_->Done()) {
    // Wholly read: the font to go back to is needed no more.
    FontStore.Clear();
    formerSource_ = {};
    formerFont_ = {};
    formerReader_.reset();
    Document->DropHistoryAside();
  }
  return true;
}

void TMainWin::Timer_ReadTimer(QObject*) {
  // Stopped while the step runs: a failure's notice box must not run steps beneath it.
  Timer_Read->stop();
  if (reading_ != nullptr && !reading_->Done()) {
    if (ReadLayoutOn(false) && !reading_->Done()) Timer_Read->start();
    return;
  }
  if (!FontStore.IsReading()) return;
  // A failed read has shown the font before already, through the store's watcher.
  if (FontStore.ReadOn(StepBytes) && FontStore.IsReading()) {
    Timer_Read->start();
  } else if (!FontStore.IsReading()) {
    formerFont_ = {};
    Document->DropHistoryAside();
  }
}

bool TMainWin::ReadFontIn() {
  Timer_Read->stop();
  if (reading_ != nullptr && !reading_->Done()) {
    BusyCursor busy;
    return ReadLayoutOn(true);
  }
  if (!FontStore.IsReading()) return true;
  BusyCursor busy;
  const bool read = FontStore.ReadAll();
  formerFont_ = {};
  if (read) Document->DropHistoryAside();
  return read;
}

void TMainWin::ShowFormerFont() {
  if (formerReader_ != nullptr) {
    std::unique_ptr<tesvirk::RawLayoutReader> gone =
        std::exchange(reading_, std::move(formerReader_));
    Document->Replace(reading_->Glyphs(), std::exchange(formerSource_, {}));
  } else if (!FontStore.IsLoaded() && !formerFont_.bits.empty())
    Document->Hold(std::exchange(formerFont_, {}), std::exchange(formerSource_, {}));
  else
    ShowHeldFont(std::exchange(formerSource_, {}));
  formerFont_ = {};
  Document->BringHistoryBack();
}

void TMainWin::OpenNamed(const std::vector<std::string>& paths) {
  if (paths.empty()) {
    ShowNotice(notice::Caption, "%s", "파일만 열 수 있습니다.");
    return;
  }
  if (OpenFont(paths.front(), 0)) {
    Panel_FontNumber->setText(NumberText(Document->Glyphs().count));
    ShowNumbers();
  }
  if (paths.size() > 1)
    ShowNotice(notice::Caption, "여러 파일 가운데 첫 파일만 열었습니다: %s",
               QFile::decodeName(paths.front().c_str()).section('/', -1).toUtf8().constData());
}

void TMainWin::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainWin::dropEvent(QDropEvent* event) {
  // Only local files open; anything else dropped alone gets a notice.
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(NativeFileName(url.toLocalFile()));
  event->acceptProposedAction();
  // The drag is still under way here; open once it has ended.
  QTimer::singleShot(0, this, [this, paths] { Shielded([&] { OpenNamed(paths); }); });
}

void TMainWin::Btn_LoadClick(QObject*) {
  Menu_LoadClick(nullptr);
}

void TMainWin::Menu_SaveClick(QObject*) {
  SaveFont();
}

bool TMainWin::SaveFont() {
  if (!Document->HasFont()) {
    ShowNotice(notice::Caption, "%s", notice::NothingToSave);
    return false;
  }
  if (!ReadFontIn()) return false;
  // The font's own file is offered, so that Return saves over it; a new font has none yet.
  Dial_Save->FileName = Document->Origin().file;
  if (!Dial_Save->Execute()) return false;
  const std::string path = Dial_Save->FileName;
  const TFontOrigin& origin = Document->Origin();
  // A name ending in a format's extension gets that format; a name that names none, the form
  // the font came in. PSF1 is read but written as PSF2.
  const std::optional<tesvirk::Format> named = tesvirk::FormatFromName(path);
  tesvirk::Format format = named.value_or(origin.format);
  if (format == tesvirk::Format::Psf1) format = tesvirk::Format::Psf2;
  if (format == tesvirk::Format::Png) return WriteAs(path, format, 1);
  bool saved = false;
  if (format != tesvirk::Format::Raw) {
    const tesvirk::GlyphView& glyphs = Document->Glyphs();
    // As WriteAs has it: a font without code points of its own goes out with glyph n at n.
    const bool ownCodes = !origin.IsRaw() && origin.codes.cellWidth == glyphs.cellWidth;
    saved = WriteAs(path, format, 1);
    if (saved) {
      tesvirk::RawLayout cell;
      cell.width = glyphs.cellWidth;
      cell.height = glyphs.cellHeight;
      cell.count = glyphs.count;
      Document->KeepOrigin(TFontOrigin::Of(path, format, cell), 0);
      // Code points edited from now on go out with the file, beside the ones it was given.
      if (!ownCodes) {
        tesvirk::Font codes;
        codes.cellWidth = glyphs.cellWidth;
        codes.cellHeight = glyphs.cellHeight;
        if (format != tesvirk::Format::Psf2)
          for (int64_t n = 0; n < glyphs.count; ++n)
            codes.unicode.push_back({static_cast<uint32_t>(n), static_cast<int32_t>(n)});
        Document->KeepCodes(std::move(codes));
      }
    }
  } else if (origin.IsRaw() && !origin.file.empty() &&
             (path == origin.file || SameFile(path, origin.file))) {
    // Over the raw file it came from, the font takes the place of its glyph bits only.
    saved = SaveInPlace(path);
  } else {
    saved = SaveRawAs(path);
  }
  if (saved) {
    Document->MarkSaved();
    // The file may be another one now, in another format or layout, without the tail it had.
    ShowFontDetails();
    ShowNumbers();
  }
  return saved;
}

bool TMainWin::SaveRawAs(const std::string& path) {
  // A new file holds just the glyphs, in the layout they were read in (from a standard format,
  // or made here: as they are held).
  const TFontOrigin& origin = Document->Origin();
  const tesvirk::GlyphView& glyphs = Document->Glyphs();
  tesvirk::RawLayout layout;
  if (origin.IsRaw()) {
    layout = origin.layout;
    layout.offset = 0;
  }
  layout.width = glyphs.cellWidth;
  layout.height = glyphs.cellHeight;
  layout.count = glyphs.count;
  BusyCursor busy;
  if (!Document->OwnsFont() && !ShowsReader()) {
    if (!FontStore.Save(path.c_str())) return false;
  } else {
    tesvirk::Problem problem;
    if (!layout.IsPlain()) {
      std::vector<uint8_t> bytes;
      problem = tesvirk::WriteRawLayout(HeldFont(), layout, {}, bytes);
      if (!problem) problem = tesvirk::ReplaceFile(path, bytes);
    } else {
      problem = tesvirk::ReplaceFile(
          path, {glyphs.bits, static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes()});
    }
    if (problem) {
      TellWriteProblem(problem, path);
      return false;
    }
  }
  // The file is the font's now: a later save goes over it in place.
  Document->KeepOrigin(TFontOrigin::Of(path, tesvirk::Format::Raw, layout), 0);
  return true;
}

tesvirk::Font TMainWin::HeldFont() const {
  const tesvirk::GlyphView& glyphs = Document->Glyphs();
  tesvirk::Font font;
  font.cellWidth = glyphs.cellWidth;
  font.cellHeight = glyphs.cellHeight;
  font.bits.assign(glyphs.bits,
                   glyphs.bits + static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes());
  return font;
}

void TMainWin::TellWriteProblem(const tesvirk::Problem& problem, const std::string& path) {
  ShowNotice(
      notice::Caption, "%s",
      tesvirk::KoreanNotice(problem,
                            problem.status == tesvirk::Status::CannotCreate ? notice::CannotCreate
                                                                            : notice::CannotWrite,
                            path)
          .c_str());
}

bool TMainWin::SaveInPlace(const std::string& path) {
  const TFontOrigin& origin = Document->Origin();
  // The bytes around the glyphs come from the file now; it must be the file that was opened.
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::error_code timeError;
  const auto modified = std::filesystem::last_write_time(path, timeError);
  if (error || timeError || static_cast<int64_t>(size) != origin.fileBytes ||
      modified != origin.modified) {
    tesvirk::Problem problem;
    problem.status = tesvirk::Status::FileChanged;
    problem.file = path;
    ShowNotice(notice::Caption, "%s",
               tesvirk::KoreanNotice(problem,
                                     error ? "파일이 없어져서 저장하지 않았습니다."
                                           : "파일이 연 뒤에 바뀌어서 저장하지 않았습니다.",
                                     path)
                   .c_str());
    return false;
  }
  // Bytes before the glyphs, or more after them than a glyph's worth, are something else: the
  // first save over them asks.
  const tesvirk::RawLayout& layout = origin.layout;
  if ((layout.offset > 0 || origin.tailBytes >= layout.Stride()) && !keepAsked_) {
    if (Application == nullptr ||
        !Application->Question(
            QStringLiteral(
                "글꼴이 아닌 데이터가 함께 있는 파일입니다. 글꼴 부분만 바꿔서 저장할까요?"),
            QString::fromUtf8(notice::Caption)))
      return false;
    keepAsked_ = true;
  }
  BusyCursor busy;
  // The file is copied a piece at a time with the glyphs put in, its holes kept: a font inside
  // an image of gigabytes saves without holding the image.
  tesvirk::ByteSource original;
  tesvirk::Problem problem = tesvirk::OpenByteSource(path, original);
  if (!problem && static_cast<int64_t>(original.size) != origin.fileBytes) {
    problem.status = tesvirk::Status::FileChanged;
    problem.file = path;
  }
  // Glyphs inserted or deleted, which only a file of nothing but glyphs allows: the new file is
  // the glyphs alone.
  const bool reshaped = layout.End() != origin.fileBytes - origin.tailBytes;
  if (!problem && reshaped) {
    std::vector<uint8_t> bytes;
    problem = tesvirk::WriteRawLayout(HeldFont(), layout, {}, bytes);
    if (!problem) problem = tesvirk::ReplaceFile(path, bytes);
  } else if (!problem) {
    problem = tesvirk::ReplaceFileWith(
        path,
        [&](const tesvirk::ByteSink& sink) {
          return tesvirk::WriteRawGlyphsOver(Document->Glyphs(), layout, original, sink);
        },
        true);
  }
  if (problem) {
    TellWriteProblem(problem, path);
    return false;
  }
  // The file is the font's again: what it is now is what a later save checks against.
  Document->KeepOrigin(TFontOrigin::Of(path, origin.format, origin.layout), origin.tailBytes);
  return true;
}

void TMainWin::Btn_SaveClick(QObject*) {
  Menu_SaveClick(nullptr);
}

void TMainWin::Menu_ExitClick(QObject*) {
  close();
}

void TMainWin::Btn_ExitClick(QObject*) {
  Menu_ExitClick(nullptr);
}

void TMainWin::closeEvent(QCloseEvent* event) {
  TCloseAction action = TCloseAction::Hide;
  Shielded([&] { FormClose(this, action); });
  event->setAccepted(action != TCloseAction::None);
}

void TMainWin::FormClose(QObject*, TCloseAction& Action) {
  if (!MayLetChangesGo()) {
    Action = TCloseAction::None;
    return;
  }
  // The store tells the document, and through it every view, before the glyphs go.
  FontStore.Clear();
  if (Document->OwnsFont() || ShowsReader()) Document->Replace({}, {});
  reading_.reset();
  formerReader_.reset();
}

bool TMainWin::MayLetChangesGo() {
  if (Dock_GlyphEditor != nullptr) Dock_GlyphEditor->Canvas()->FinishStroke();
  if (!Document->IsModified()) return true;
  const TSaveAnswer answer = Application == nullptr
                                 ? TSaveAnswer::Cancel
                                 : Application->AskToSave(QStringLiteral("바뀐 내용을 저장할까요?"),
                                                          QString::fromUtf8(notice::Caption));
  if (answer == TSaveAnswer::Cancel) return false;
  return answer == TSaveAnswer::Discard || SaveFont();
}

void TMainWin::Menu_NewClick(QObject*) {
  int width = 0;
  int height = 0;
  int64_t count = 0;
  {
    TNewFontDialog dialog(this);
    if (!(NewFontResponder ? NewFontResponder(dialog) : dialog.exec() == QDialog::Accepted)) return;
    width = dialog.Width();
    height = dialog.Height();
    count = dialog.Count();
  }
  tesvirk::Font font;
  font.cellWidth = std::clamp(width, 1, tesvirk::MaxCellSide);
  font.cellHeight = std::clamp(height, 1, tesvirk::MaxCellSide);
  // A font no larger than one that opens, so that it can be saved and opened again.
  if (count < 1 || count > tesvirk::MaxFileBytes / static_cast<int64_t>(font.GlyphBytes())) {
    ShowNotice(notice::Caption, "%s", "글꼴이 너무 커서 만들 수 없습니다.");
    return;
  }
  if (!MayLetChangesGo()) return;
  try {
    font.bits.assign(static_cast<size_t>(count) * font.GlyphBytes(), 0);
  } catch (const std::bad_alloc&) {
    ShowNotice(notice::Caption, "%s", "메모리가 부족하여 글꼴을 만들 수 없습니다.");
    return;
  }
  TFontOrigin origin;
  origin.layout.width = font.cellWidth;
  origin.layout.height = font.cellHeight;
  origin.layout.count = count;
  // A font still coming in is dropped, and with it the font to go back to.
  Timer_Read->stop();
  Document->Hold(std::move(font), std::move(origin));
  FontStore.Clear();
  // No view shows the reader's glyphs any more; left, it would read on into the new font.
  reading_.reset();
  formerReader_.reset();
  formerSource_ = {};
  formerFont_ = {};
  Document->DropHistoryAside();
  Panel_FontNumber->setText(NumberText(Document->Glyphs().count));
  ShowNumbers();
}

void TMainWin::Menu_RevertClick(QObject*) {
  // Copied: opening replaces the origin it came from.
  const TFontOrigin origin = Document->Origin();
  if (!Document->HasFont() || origin.file.empty()) {
    ShowNotice(notice::Caption, "%s", "되돌릴 저장된 글꼴이 없습니다.");
    return;
  }
  if (Document->IsModified() &&
      (Application == nullptr ||
       !Application->Question(QStringLiteral("바뀐 내용을 버리고 저장된 글꼴로 되돌릴까요?"),
                              QString::fromUtf8(notice::Caption))))
    return;
  // Glyphs inserted or deleted since: the file still holds the count it was saved with.
  tesvirk::RawLayout layout = origin.layout;
  if (origin.IsRaw() && origin.fileBytes >= 0 && layout.Stride() > 0 &&
      layout.End() != origin.fileBytes - origin.tailBytes)
    layout.count = (origin.fileBytes - origin.tailBytes - layout.offset) / layout.Stride();
  const bool opened = origin.IsRaw()
                          ? OpenAs(origin.file, OtherLayoutEntry, layout, false)
                          : OpenAs(origin.file, OtherLayoutEntry - 1, std::nullopt, false);
  if (opened) {
    Panel_FontNumber->setText(NumberText(Document->Glyphs().count));
    ShowNumbers();
  }
}

void TMainWin::Image_FontMouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y) {
  if (!Document->HasFont()) return;
  Sb_Font->Mark(Sb_Font->GlyphAt(QPoint(X, Y)));
}

void TMainWin::Stamp() {
  // With no font nothing is framed, and the frame only ever marks a glyph that exists.
  const int64_t glyph = Sb_Font->Marked();
  if (!Document->HasFont() || glyph < 0 || glyph >= Document->Glyphs().count) return;
  if (Document->OwnsFont() || ShowsReader())
    StampOwn(glyph);
  else
    FontStore.DrawGlyph(*Image_Char, 0, 0, static_cast<int32_t>(glyph));
  Image_Char->update();
  Image_Char->repaint();
}

void TMainWin::StampOwn(int64_t glyph) {
  const tesvirk::GlyphView& glyphs = Document->Glyphs();
  TBitmap& bitmap = Image_Char->Picture().Bitmap();
  if (bitmap.Width() != Image_Char->Width() || bitmap.Height() != Image_Char->Height()) {
    if (!bitmap.SetWidth(Image_Char->Width()) || !bitmap.SetHeight(Image_Char->Height())) return;
    Image_Char->PictureChanged();
  }
  // Each preview pixel shows the glyph pixel at its top-left corner; ink is added, as the
  // design's stamp does, and clear bits leave the preview as it was.
  const uint8_t* bits = glyphs.Glyph(glyph);
  const int rowBytes = glyphs.RowBytes();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const int64_t row = int64_t{y} * glyphs.cellHeight / bitmap.Height();
    uint8_t* line = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const int64_t column = int64_t{x} * glyphs.cellWidth / bitmap.Width();
      if (bits[row * rowBytes + column / 8] & (0x80 >> (column % 8))) line[x] = TBitmap::Black;
    }
  }
}

void TMainWin::Shape_BoxMouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                  int, int) {
  if (Button != Qt::LeftButton) {
    Image_Char->EmptyPicture();
    return;
  }
  // Choosing with Shift or Ctrl stamps nothing.
  if (Shift & Qt::ShiftModifier) {
    Sb_Font->ChooseTo(Sb_Font->Marked());
    return;
  }
  if (Shift & Qt::ControlModifier) {
    Sb_Font->ToggleChosen(Sb_Font->Marked());
    return;
  }
  Stamp();
  Sb_Font->PressOn(Sb_Font->Marked());
}

void TMainWin::Image_CharClick(QObject*) {
  Image_Char->EmptyPicture();
}
