/*
 * Lets the person set how glyphs lie in a raw file and shows at once how the file reads that way.
 * The spin boxes and check boxes are the working copy: suggestions, an initial layout and the
 * offset keys write into them, and Update() reads them back through FieldsLayout(). Update() then
 * fits that layout to the file's size, reads a capped preview from bytes_, and sets the status
 * text and the state of the open button. filling_ holds Update() back while several fields are
 * written together, so code that sets it must clear it and call Update() afterwards.
 */
#include "Ui_layout.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "Problem_text.h"
#include "Ui_app.h"
#include "Ui_sheet.h"

namespace {

// QSpinBox clamps every later setValue into low..high, so a layout with a width of 0 would show as
// 1 in a box made with low = 1.
QSpinBox* MakeSpin(QWidget* parent, const QString& name, int low, int high) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(low, high);
  return spin;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption) {
  auto* check = new QCheckBox(caption, parent);
  check->setObjectName(name);
  return check;
}

}  // namespace

TLayoutDialog::TLayoutDialog(QWidget* parent, const std::string& file,
                             std::span<const uint8_t> bytes, int zoom,
                             const tesvirk::RawLayout* initial)
    : QDialog(parent), file_(file), bytes_(bytes) {
  setObjectName(QStringLiteral("Dial_Layout"));
  setWindowTitle(QStringLiteral("글꼴 배치"));

  Spin_Width = MakeSpin(this, QStringLiteral("Spin_Width"), 1, tesvirk::MaxCellSide);
  Spin_Height = MakeSpin(this, QStringLiteral("Spin_Height"), 1, tesvirk::MaxCellSide);
  Spin_Offset = MakeSpin(this, QStringLiteral("Spin_Offset"), 0, INT_MAX);
  Spin_Count = MakeSpin(this, QStringLiteral("Spin_Count"), 0, INT_MAX);
  // Special value text replaces the minimum, here 0: a count of 0 takes as many glyphs as the file
  // holds, and a stride of 0 below spaces glyphs by their own size.
  Spin_Count->setSpecialValueText(QStringLiteral("파일에 든 만큼"));
  Spin_Stride = MakeSpin(this, QStringLiteral("Spin_Stride"), 0, INT_MAX);
  Spin_Stride->setSpecialValueText(QStringLiteral("글꼴 크기만큼"));
  Check_Reverse =
      MakeCheck(this, QStringLiteral("Check_Reverse"), QStringLiteral("비트 순서 뒤집기"));
  Check_Cols = MakeCheck(this, QStringLiteral("Check_Cols"), QStringLiteral("세로 열로 저장"));
  Check_Pages =
      MakeCheck(this, QStringLiteral("Check_Pages"), QStringLiteral("열의 바이트를 쪽마다"));
  Check_Inverse = MakeCheck(this, QStringLiteral("Check_Inverse"), QStringLiteral("반전"));
  List_Suggestions = new QListWidget(this);
  List_Suggestions->setObjectName(QStringLiteral("List_Suggestions"));
  Label_Fit = new QLabel(this);
  Label_Fit->setObjectName(QStringLiteral("Label_Fit"));
  Label_Fit->setWordWrap(true);
  Sb_Preview = new TSheetArea(this, QStringLiteral("Sb_Preview"), QRect(0, 0, 792, 300));
  Sb_Preview->setMinimumSize(400, 200);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->setObjectName(QStringLiteral("Buttons"));
  Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("열기"));
  Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
  Buttons->button(QDialogButtonBox::Ok)->setDefault(true);

  auto* form = new QFormLayout;
  auto* size = new QHBoxLayout;
  size->addWidget(Spin_Width);
  size->addWidget(new QLabel(QStringLiteral("×"), this));
  size->addWidget(Spin_Height);
  form->addRow(QStringLiteral("크기"), size);
  form->addRow(QStringLiteral("시작 위치"), Spin_Offset);
  form->addRow(QStringLiteral("글꼴 수"), Spin_Count);
  form->addRow(QStringLiteral("글꼴 간격"), Spin_Stride);
  form->addRow(Check_Reverse);
  form->addRow(Check_Cols);
  form->addRow(Check_Pages);
  form->addRow(Check_Inverse);
  auto* top = new QHBoxLayout;
  top->addLayout(form);
  top->addWidget(List_Suggestions, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(Label_Fit);
  all->addWidget(Sb_Preview, 1);
  all->addWidget(Buttons);

  tesvirk::SuggestLayouts(tesvirk::ByteSource::Of(bytes_), suggestions_);
  // Rows are added in the order of suggestions_, so a row number doubles as an index into it;
  // sorting or filtering the list alone would make a click apply the wrong layout.
  for (const tesvirk::LayoutSuggestion& suggestion : suggestions_)
    List_Suggestions->addItem(
        QStringLiteral("%1  (%2)")
            .arg(QString::fromStdString(tesvirk::LayoutText(suggestion.layout)))
            .arg(suggestion.score, 0, 'f', 2));

  for (QSpinBox* spin : {Spin_Width, Spin_Height, Spin_Offset, Spin_Count, Spin_Stride})
    connect(spin, &QSpinBox::valueChanged, this, [this] { Shielded([this] { Update(); }); });
  for (QCheckBox* check : {Check_Reverse, Check_Cols, Check_Pages, Check_Inverse})
    connect(check, &QCheckBox::toggled, this, [this] { Shielded([this] { Update(); }); });
  // The row is -1 when nothing is current, so it is tested before the cast to size_t.
  connect(List_Suggestions, &QListWidget::currentRowChanged, this, [this](int row) {
    Shielded([this, row] {
      if (row >= 0 && static_cast<size_t>(row) < suggestions_.size())
        SetLayout(suggestions_[static_cast<size_t>(row)].layout);
    });
  });
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The offset keys work wherever the focus is in the dialog, a field's own arrows aside.
  for (QWidget* child : findChildren<QWidget*>())
    child->installEventFilter(this);

  Sb_Preview->SetZoom(zoom);
  // Each branch ends in Update(), so the preview and fits_ are set before the dialog is shown.
  // setCurrentRow(0) gets there through currentRowChanged and SetLayout(), which is why the
  // connections must be made first.
  if (initial != nullptr) {
    SetLayout(*initial);
  } else if (!suggestions_.empty()) {
    List_Suggestions->setCurrentRow(0);
  } else {
    Update();
  }
  Buttons->button(QDialogButtonBox::Ok)->setFocus();
  resize(820, 640);
}

// Alt with an arrow moves the offset: left and right by one byte, up and down by one glyph.
// Returning true keeps the key from the focused child, which might otherwise act on it too.
bool TLayoutDialog::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::AltModifier) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
      // Accepting the ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
      // trying shortcuts. Only the KeyPress moves the offset, or one stroke would count twice.
      if (event->type() == QEvent::KeyPress) {
        Shielded([this, key] {
          const int64_t glyph = FieldsLayout().Stride();
          MoveOffset(key == Qt::Key_Left    ? -1
                     : key == Qt::Key_Right ? 1
                     : key == Qt::Key_Up    ? -glyph
                                            : glyph);
        });
      }
      event->accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The filter is installed on the children only, so keys that reach the dialog itself are passed
// through it here.
void TLayoutDialog::keyPressEvent(QKeyEvent* event) {
  if (!eventFilter(this, event)) QDialog::keyPressEvent(event);
}

// With filling_ set, the signals of the individual fields do nothing, and the single Update() at
// the end sees the whole layout rather than a mix of old and new values.
void TLayoutDialog::SetLayout(const tesvirk::RawLayout& layout) {
  filling_ = true;
  Spin_Width->setValue(layout.width);
  Spin_Height->setValue(layout.height);
  // The layout holds 64-bit values but a spin box holds an int: an offset of 3,000,000,000 is
  // clamped to INT_MAX, where a bare cast could turn it negative.
  Spin_Offset->setValue(static_cast<int>(std::clamp<int64_t>(layout.offset, 0, INT_MAX)));
  Spin_Count->setValue(static_cast<int>(std::clamp<int64_t>(layout.count, 0, INT_MAX)));
  Spin_Stride->setValue(static_cast<int>(std::clamp<int64_t>(layout.stride, 0, INT_MAX)));
  Check_Cols->setChecked(layout.cols);
  // One box serves both storage orders, so only the flag that matters for the chosen order is
  // kept: lsb is dropped when cols is set, msb when it is not.
  Check_Reverse->setChecked(layout.cols ? layout.msb : layout.lsb);
  Check_Pages->setChecked(layout.pages);
  Check_Inverse->setChecked(layout.inverse);
  filling_ = false;
  Update();
}

void TLayoutDialog::MoveOffset(int64_t bytes) {
  const int64_t offset = std::clamp<int64_t>(Spin_Offset->value() + bytes, 0, INT_MAX);
  // A count the file held at the old offset may not fit at the new one: it follows the file.
  filling_ = true;
  Spin_Count->setValue(0);
  filling_ = false;
  // The sum was made in 64 bits and clamped, so -32 from offset 10 gives 0. If the offset was
  // already 0, setValue emits nothing; the explicit Update() still takes in the count reset above.
  Spin_Offset->setValue(static_cast<int>(offset));
  Update();
}

// Inverse of SetLayout(). A ticked Check_Pages counts only together with Check_Cols, so its tick
// survives switching to rows and back without leaking into a row layout.
tesvirk::RawLayout TLayoutDialog::FieldsLayout() const {
  tesvirk::RawLayout layout;
  layout.width = Spin_Width->value();
  layout.height = Spin_Height->value();
  layout.offset = Spin_Offset->value();
  layout.count = Spin_Count->value();
  layout.stride = Spin_Stride->value();
  layout.cols = Check_Cols->isChecked();
  layout.lsb = !layout.cols && Check_Reverse->isChecked();
  layout.msb = layout.cols && Check_Reverse->isChecked();
  layout.pages = layout.cols && Check_Pages->isChecked();
  layout.inverse = Check_Inverse->isChecked();
  return layout;
}

void TLayoutDialog::Update() {
  if (filling_) return;
  Check_Pages->setEnabled(Check_Cols->isChecked());
  fitted_ = FieldsLayout();
  // FitLayout checks the layout against the file size and fills in the real count in fitted_, so a
  // 0 from the field does not reach the preview or the status text.
  const tesvirk::Problem problem = tesvirk::FitLayout(fitted_, bytes_.size());
  fits_ = !problem;
  // Emptied first, so a layout that fails leaves no glyphs of the previous one behind.
  preview_ = {};
  if (fits_) {
    tesvirk::RawLayout shown = fitted_;
    // Only the copy is capped, at 48 * 64 = 3072: with 11,172 glyphs the preview reads 3072 while
    // Layout() still reports them all.
    shown.count = std::min(fitted_.count, PreviewGlyphs);
    const tesvirk::Problem read = tesvirk::ReadRawLayout(bytes_, shown, preview_);
    // Reading can fail even after the fit succeeded, so fits_ is decided again here and why_ takes
    // the reader's reason.
    fits_ = !read;
    why_ = read ? QString::fromStdString(tesvirk::KoreanNotice(read, {}, file_)) : QString();
  } else {
    why_ = QString::fromStdString(
        tesvirk::KoreanNotice(problem, "이 배치는 파일에 맞지 않습니다.", file_));
  }
  Sb_Preview->SetGlyphs(fits_ ? tesvirk::GlyphView::Of(preview_) : tesvirk::GlyphView{});
  if (fits_) {
    const int64_t end = fitted_.End();
    QString text = QStringLiteral("글꼴 %1개 · 앞 %2바이트 · 뒤 %3바이트")
                       .arg(fitted_.count)
                       .arg(fitted_.offset)
                       .arg(static_cast<int64_t>(bytes_.size()) - end);
    if (fitted_.count > PreviewGlyphs)
      text += QStringLiteral(" (미리 보기는 앞의 %1개)").arg(PreviewGlyphs);
    Label_Fit->setText(text);
  } else {
    Label_Fit->setText(why_);
  }
  // A disabled button hands its focus on, to 취소, where Return would leave the dialog: a
  // layout that does not fit keeps the keyboard in the fields instead.
  QPushButton* open = Buttons->button(QDialogButtonBox::Ok);
  // Must be read before setEnabled, since disabling the button takes its focus away.
  const bool hadFocus = open->hasFocus();
  open->setEnabled(fits_);
  if (hadFocus && !fits_) Spin_Offset->setFocus();
}
