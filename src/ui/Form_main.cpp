#include "Form_main.h"

#include <QCloseEvent>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "Gfx_bitmap.h"
#include "Ui_app.h"
#include "Ui_controls.h"
#include "Ui_dialogs.h"
#include "Ui_image.h"

TMainWin* MainWin = nullptr;

namespace {

constexpr int ClientWidth = 792;
constexpr int ClientHeight = 553;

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

}  // namespace

template <typename TSender, typename TSignal>
void TMainWin::Wire(TSender* sender, TSignal signal, THandler handler) {
  connect(sender, signal, this, [this, sender, handler] {
    Shielded([this, sender, handler] { (this->*handler)(sender); });
  });
}

TMainWin::TMainWin(QWidget* owner) : QMainWindow(owner) {
  setObjectName(QStringLiteral("MainWin"));
  setWindowTitle(QStringLiteral("Tesvirk Ver 1.0"));
  setWindowIcon(QIcon(QStringLiteral(":/res/tesvirk.xpm")));
  setFont(WindowFont());

  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("Client"));
  setCentralWidget(client_);

  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  N1 = MainMenu1->addMenu(QStringLiteral("파일"));
  N1->setObjectName(QStringLiteral("N1"));
  Menu_Load = N1->addAction(QStringLiteral("불러오기"));
  Menu_Load->setObjectName(QStringLiteral("Menu_Load"));
  Menu_Save = N1->addAction(QStringLiteral("저장하기"));
  Menu_Save->setObjectName(QStringLiteral("Menu_Save"));
  Menu_Exit = N1->addAction(QStringLiteral("끝내기"));
  Menu_Exit->setObjectName(QStringLiteral("Menu_Exit"));
  N2 = MainMenu1->addMenu(QStringLiteral("기능"));
  N2->setObjectName(QStringLiteral("N2"));

  Panel_BtnBox = new TPanel(client_, QStringLiteral("Panel_BtnBox"), QRect(0, 0, 792, 41));
  Btn_Load = new TSpeedButton(Panel_BtnBox, QStringLiteral("Btn_Load"), QRect(8, 8, 29, 25),
                              QStringLiteral(":/res/btn_load.xpm"), QStringLiteral("불러오기"));
  Btn_Save = new TSpeedButton(Panel_BtnBox, QStringLiteral("Btn_Save"), QRect(44, 8, 29, 25),
                              QStringLiteral(":/res/btn_save.xpm"), QStringLiteral("저장하기"));
  Btn_Exit = new TSpeedButton(Panel_BtnBox, QStringLiteral("Btn_Exit"), QRect(80, 8, 29, 25),
                              QStringLiteral(":/res/btn_exit.xpm"), QStringLiteral("끝내기"));

  Dial_Open = new TFileDialog(
      this, QStringLiteral("Dial_Open"), TFileDialog::Open, QStringLiteral("글꼴 불러오기"),
      QStringLiteral("1 Byte 글꼴|*.Fnt|2 Byte 글꼴|*.Fnt"), 2, QStringLiteral("Fnt"));
  Dial_Save = new TFileDialog(this, QStringLiteral("Dial_Save"), TFileDialog::Save,
                              QStringLiteral("글꼴 저장하기"), QStringLiteral("글꼴파일|*.Fnt"), 1,
                              QStringLiteral("Fnt"));

  Sb_Font = new TScrollBox(client_, QStringLiteral("Sb_Font"), QRect(0, 88, 792, 465));
  Panel_Font = new TPanel(nullptr, QStringLiteral("Panel_Font"), QRect(0, 0, 770, 481));
  Sb_Font->SetContent(Panel_Font);
  Image_Font = new TImageWidget(Panel_Font, QStringLiteral("Image_Font"), 768, 472);
  Image_Font->move(1, 1);
  Image_Font->setCursor(Qt::PointingHandCursor);
  Image_Font->setMouseTracking(true);
  Shape_Box = new TShape(Panel_Font, QStringLiteral("Shape_Box"), QRect(280, 208, 65, 65));
  Shape_Box->hide();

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

  Wire(Menu_Load, &QAction::triggered, &TMainWin::Menu_LoadClick);
  Wire(Menu_Save, &QAction::triggered, &TMainWin::Menu_SaveClick);
  Wire(Menu_Exit, &QAction::triggered, &TMainWin::Menu_ExitClick);
  Wire(Btn_Load, &QToolButton::clicked, &TMainWin::Btn_LoadClick);
  Wire(Btn_Save, &QToolButton::clicked, &TMainWin::Btn_SaveClick);
  Wire(Btn_Exit, &QToolButton::clicked, &TMainWin::Btn_ExitClick);
  connect(Image_Font, &TImageWidget::MouseMove, this,
          [this](Qt::KeyboardModifiers shift, int x, int y) {
            Shielded([&] { Image_FontMouseMove(Image_Font, shift, x, y); });
          });
  connect(Image_Char, &TImageWidget::Click, this,
          [this] { Shielded([this] { Image_CharClick(Image_Char); }); });
  connect(Shape_Box, &TShape::MouseDown, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            Shielded([&] { Shape_BoxMouseDown(Shape_Box, button, shift, x, y); });
          });

  move(324, 104);
  resize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
  client_->resize(ClientWidth, ClientHeight);
  client_->installEventFilter(this);
  FormResize(nullptr);
  SetSheetHost(this);
}

TMainWin::~TMainWin() {
  if (SheetHost() == this) SetSheetHost(nullptr);
}

QAction* TMainWin::AddCommand(QMenu* menu, const QString& name, const QString& caption,
                              const QKeySequence& shortcut, THandler handler) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  Wire(action, &QAction::triggered, handler);
  return action;
}

TImage& TMainWin::SheetImage() {
  return *Image_Font;
}

void TMainWin::SheetResized() {
  FormResize(nullptr);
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
  Panel_Font->resize(Image_Font->Width() + 2, Image_Font->Height() + 2);
  Sb_Font->PlaceContent((Sb_Font->width() - Panel_Font->width()) / 2,
                        (areaHeight - Panel_Font->height()) / 2);
}

void TMainWin::Menu_LoadClick(QObject*) {
  if (!Dial_Open->Execute()) return;
  if (!FontStore.Load(Dial_Open->FileName.c_str(), Dial_Open->FilterIndex)) return;

  Shape_Box->resize(FontStore.GetCellWidth(), FontStore.GetCellHeight());
  Shape_Box->setVisible(true);
  Shape_Box->raise();
  Image_Char->SetWidth(FontStore.GetKind() * 8);
  Panel_Char->resize(Image_Char->Width() + 2, Panel_Char->height());
}

void TMainWin::Btn_LoadClick(QObject*) {
  Menu_LoadClick(nullptr);
  Panel_FontNumber->setText(QString::number(FontStore.GetCount()));
}

void TMainWin::Menu_SaveClick(QObject*) {
  if (!Dial_Save->Execute()) return;
  FontStore.Save(Dial_Save->FileName.c_str());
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

void TMainWin::FormClose(QObject*, TCloseAction&) {
  FontStore.Clear();
}

int TMainWin::MarkedCell() const {
  return ((Shape_Box->y() - 1) / FontStore.GetCellHeight()) * SheetColumns +
         (Shape_Box->x() - 1) / FontStore.GetCellWidth();
}

void TMainWin::Image_FontMouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y) {
  if (!FontStore.IsLoaded()) return;
  const int cellWidth = FontStore.GetCellWidth();
  const int cellHeight = FontStore.GetCellHeight();
  Shape_Box->move((X / cellWidth) * cellWidth + 1, (Y / cellHeight) * cellHeight + 1);
  Panel_CurrNumber->setText(QString::number(MarkedCell()));
}

void TMainWin::Shape_BoxMouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int,
                                  int) {
  if (Button != Qt::LeftButton) {
    Image_Char->EmptyPicture();
    return;
  }
  // With no font the cell size is 0, and past the last glyph there is nothing to read.
  if (!FontStore.IsLoaded()) return;
  const int cell = MarkedCell();
  if (cell < 0 || cell >= FontStore.GetCount()) return;
  FontStore.DrawGlyph(*Image_Char, 0, 0, cell);
  Image_Char->update();
  Image_Char->repaint();
}

void TMainWin::Image_CharClick(QObject*) {
  Image_Char->EmptyPicture();
}
