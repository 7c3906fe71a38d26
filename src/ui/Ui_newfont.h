// 파일 → 새 글꼴: the cell and the glyph count of a blank font.
#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;
class QSpinBox;

class TNewFontDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TNewFontDialog(QWidget* owner);

  // The design's two kinds first, then any cell; choosing a kind sets the cell.
  QComboBox* Combo_Kind;
  QSpinBox* Edit_Width;
  QSpinBox* Edit_Height;
  QSpinBox* Edit_Count;

  int Width() const;
  int Height() const;
  int64_t Count() const;

 private:
  // The kind that the cell typed in is, or the last entry for any other.
  void ShowKind();
};
