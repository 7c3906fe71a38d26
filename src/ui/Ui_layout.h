// The layout dialog: how the glyphs of a raw file lie, every field of a layout, the layouts its
// bytes suggest, and the sheet as that layout reads the file, redrawn on every change.
#pragma once

#include <QDialog>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Layout_suggest.h"
#include "Raw_layout.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QSpinBox;
class TSheetArea;

class TLayoutDialog : public QDialog {
  Q_OBJECT

 public:
  // The preview reads no more glyphs than this, so that a change redraws at once in any file.
  static constexpr int64_t PreviewGlyphs = 48 * 64;

  // `bytes` is the whole file named `file`, held by the caller while the dialog lives. With
  // `initial`, the fields start from it; without, from the best suggestion.
  TLayoutDialog(QWidget* parent, const std::string& file, std::span<const uint8_t> bytes, int zoom,
                const tesvirk::RawLayout* initial);

  QSpinBox* Spin_Width;
  QSpinBox* Spin_Height;
  QSpinBox* Spin_Offset;
  QSpinBox* Spin_Count;
  QSpinBox* Spin_Stride;
  // Bits the other way round: lsb for rows, msb for columns.
  QCheckBox* Check_Reverse;
  QCheckBox* Check_Cols;
  QCheckBox* Check_Pages;
  QCheckBox* Check_Inverse;
  QListWidget* List_Suggestions;
  TSheetArea* Sb_Preview;
  QLabel* Label_Fit;
  QDialogButtonBox* Buttons;

  // The layout the fields say, with its count filled in from the file; valid when Fits().
  const tesvirk::RawLayout& Layout() const { return fitted_; }
  bool Fits() const { return fits_; }
  // Why the layout does not fit, in the window's words; empty when it fits.
  QString Why() const { return why_; }
  const std::vector<tesvirk::LayoutSuggestion>& Suggestions() const { return suggestions_; }
  // Fills the fields from `layout`.
  void SetLayout(const tesvirk::RawLayout& layout);
  // Moves the offset by `bytes`, or by `glyphs` glyphs.
  void MoveOffset(int64_t bytes);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Update();
  tesvirk::RawLayout FieldsLayout() const;

  std::string file_;
  std::span<const uint8_t> bytes_;
  std::vector<tesvirk::LayoutSuggestion> suggestions_;
  tesvirk::RawLayout fitted_;
  bool fits_ = false;
  QString why_;
  tesvirk::Font preview_;
  bool filling_ = false;
};
