// The glyph editor: one glyph of the document, large on a pixel grid, drawn on with the mouse
// and the keyboard. It writes straight into the document's glyphs, so that the sheet and every
// other view follow each pixel, and records each stroke, press to release, as one step.
#pragma once

#include <QDockWidget>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

#include "Glyph_edit.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QScrollArea;
class QToolButton;
class TFontDocument;
class TMainWin;

enum class TGlyphTool { Pencil, Line, Rect, FilledRect, Fill, Select };

// The pixel grid of one glyph.
class TGlyphCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr int MinZoom = 1;
  static constexpr int MaxZoom = 48;
  static constexpr int64_t NoGlyph = -1;

  TGlyphCanvas(QWidget* parent, TFontDocument* document);

  // Shows glyph `glyph` of the document (NoGlyph: none); a stroke under way is finished first.
  void SetGlyph(int64_t glyph);
  int64_t Glyph() const { return glyph_; }
  void SetTool(TGlyphTool tool) { tool_ = tool; }
  TGlyphTool Tool() const { return tool_; }
  int Zoom() const { return zoom_; }
  void SetZoom(int zoom);
  bool Grid() const { return grid_; }
  void SetGrid(bool grid);
  // The keyboard's pixel, and the selection (empty when none), in glyph pixels.
  QPoint Cursor() const { return cursor_; }
  QRect Selection() const { return selection_; }
  // Where glyph pixel (x, y) is drawn on the canvas.
  QRect PixelRect(int x, int y) const { return {x * zoom_, y * zoom_, zoom_, zoom_}; }
  // The glyph's own width and the cell's height; 0 without a glyph.
  int GlyphWidth() const;
  int GlyphHeight() const;
  // The document's glyphs changed, or it has a new font.
  void GlyphsChanged(int64_t first, int64_t count);
  void FontReplaced();
  // Records a stroke still under way as a step, so that what it drew counts as a change.
  void FinishStroke();

 signals:
  void ZoomChanged(int zoom);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Keeps the glyph's bytes before a stroke; false without a glyph to write to.
  bool BeginStroke(const QString& name);
  // Paints the stroke's shape from `start_` to `to` over the glyph as it was at the press.
  void DrawStroke(QPoint to);
  // Records the stroke as one step, unless it changed nothing.
  void EndStroke();
  // Tells the views that the glyph changed, repainting here only `dirty` (glyph pixels).
  void TellChanged(QRect dirty);
  void ShiftWhole(int dx, int dy);
  void MoveCursor(int dx, int dy, bool select);
  QPoint PixelAt(QPoint canvasPoint) const;
  void Resize();

  TFontDocument* document_;
  int64_t glyph_ = NoGlyph;
  TGlyphTool tool_ = TGlyphTool::Pencil;
  int zoom_ = 16;
  bool grid_ = true;
  QPoint cursor_;
  QPoint anchor_;
  QRect selection_;

  // The stroke under way: the glyph as it was at the press, which is also its undo record.
  bool stroking_ = false;
  QString strokeName_;
  tesvirk::GlyphChange before_;
  Qt::MouseButton button_ = Qt::NoButton;
  bool value_ = true;
  QPoint start_;
  QPoint last_;
  // A selection being dragged: where it was, and whether a copy stays behind.
  bool moving_ = false;
  bool copying_ = false;
  QRect movedFrom_;
  // Set while this canvas tells the views, which repaints only what the stroke touched.
  bool telling_ = false;
};

// The dock that holds the canvas, its tools and the glyph's width and code point.
class TGlyphEditor : public QDockWidget {
  Q_OBJECT

 public:
  TGlyphEditor(TMainWin* window, TFontDocument* document);

  TGlyphCanvas* Canvas() const { return canvas_; }
  void SetGlyph(int64_t glyph);
  // Shows the glyph's number, width and code point as the document has them.
  void ShowFields();

  QToolButton* Btn_Pencil;
  QToolButton* Btn_Line;
  QToolButton* Btn_Rect;
  QToolButton* Btn_FilledRect;
  QToolButton* Btn_Fill;
  QToolButton* Btn_Select;
  QToolButton* Btn_ZoomIn;
  QToolButton* Btn_ZoomOut;
  QToolButton* Btn_Grid;
  QLabel* Label_Glyph;
  QSpinBox* Edit_Width;
  QLineEdit* Edit_Code;
  QLabel* Label_EditorStatus;

 private:
  void WidthEdited(int width);
  void CodeEdited();

  TFontDocument* document_;
  TGlyphCanvas* canvas_;
  QScrollArea* scroll_;
  bool showing_ = false;
};

// Adds the glyph editor to the window, hidden, with 기능 → 글자 편집 (Ctrl+D) showing and hiding
// it; it follows the glyph last pressed on the sheet, moved to with the keys, or gone to.
TGlyphEditor* AddGlyphEditor(TMainWin* window);
