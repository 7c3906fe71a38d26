/*
 * Asks for the cell size and glyph count of a new font. The width and height boxes hold the actual
 * answer, and the kind list is a shortcut kept in step with them: picking a kind fills the boxes,
 * and editing a box makes ShowKind() pick the matching entry.
 */
#include "Ui_newfont.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <climits>

#include "Font_value.h"

namespace {

struct TKind {
  const char* name;
  int width;
};
// The order here is the order of the combo entries, so an entry number indexes this table and
// std::size(Kinds) is the entry for other sizes.
constexpr TKind Kinds[] = {{"1 Byte 글꼴 (8×16)", 8}, {"2 Byte 글꼴 (16×16)", 16}};

QSpinBox* MakeSpin(QWidget* parent, const QString& name, int low, int high, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(low, high);
  // The range comes first: against the default maximum of 99, a value of 256 would be cut to 99.
  spin->setValue(value);
  spin->setGroupSeparatorShown(true);
  return spin;
}

}  // namespace

TNewFontDialog::TNewFontDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Dial_New"));
  setWindowTitle(QStringLiteral("새 글꼴"));
  Combo_Kind = new QComboBox(this);
  Combo_Kind->setObjectName(QStringLiteral("Combo_Kind"));
  for (const TKind& kind : Kinds)
    Combo_Kind->addItem(QString::fromUtf8(kind.name));
  Combo_Kind->addItem(QStringLiteral("다른 크기"));
  Edit_Width = MakeSpin(this, QStringLiteral("Edit_Width"), 1, tesvirk::MaxCellSide, 8);
  Edit_Height =
      MakeSpin(this, QStringLiteral("Edit_Height"), 1, tesvirk::MaxCellSide, tesvirk::GlyphRows);
  Edit_Count = MakeSpin(this, QStringLiteral("Edit_Count"), 1, INT_MAX, 256);

  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("종류"), Combo_Kind);
  form->addRow(QStringLiteral("글자 너비"), Edit_Width);
  form->addRow(QStringLiteral("글자 높이"), Edit_Height);
  form->addRow(QStringLiteral("글자 수"), Edit_Count);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("만들기"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // activated fires only for the person's choice, so setCurrentIndex in ShowKind() does not come
  // back here.
  connect(Combo_Kind, &QComboBox::activated, this, [this](int entry) {
    if (entry >= static_cast<int>(std::size(Kinds))) return;
    // Without the blockers, going from 10×20 to the second kind would run ShowKind() at 16×20 and
    // flip the list to the last entry midway.
    const QSignalBlocker width(Edit_Width);
    const QSignalBlocker height(Edit_Height);
    Edit_Width->setValue(Kinds[entry].width);
    Edit_Height->setValue(tesvirk::GlyphRows);
  });
  connect(Edit_Width, &QSpinBox::valueChanged, this, [this] { ShowKind(); });
  connect(Edit_Height, &QSpinBox::valueChanged, this, [this] { ShowKind(); });
  Edit_Count->setFocus();
  Edit_Count->selectAll();
}

void TNewFontDialog::ShowKind() {
  int entry = static_cast<int>(std::size(Kinds));
  // A match lowers entry, which is also the loop bound, so the search stops there: width 16 at
  // GlyphRows matches at i = 1, and 2 < 1 ends it.
  for (int i = 0; i < entry; ++i)
    if (Width() == Kinds[i].width && Height() == tesvirk::GlyphRows) entry = i;
  Combo_Kind->setCurrentIndex(entry);
}

int TNewFontDialog::Width() const {
  return Edit_Width->value();
}

int TNewFontDialog::Height() const {
  return Edit_Height->value();
}

int64_t TNewFontDialog::Count() const {
  return Edit_Count->value();
}
