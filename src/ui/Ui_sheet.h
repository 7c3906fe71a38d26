// The glyph sheet as the window shows it: a scrolling, zooming view of a sheet of any size.
//
// Nothing holds a picture of the whole sheet. The view paints only what is exposed, straight
// from the glyph bytes, and scrolls over a virtual sheet, since a widget cannot be larger than
// 16,777,215 pixels. The frame and the pointer work in glyph numbers.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <cstdint>
#include <vector>

#include "Font_draw.h"
#include "Font_value.h"
#include "Glyph_edit.h"

class QTimer;
class TPanel;
class TShape;

// A glyph marked on the sheet in a colour of its own, besides the red frame.
struct TSheetMark {
  int64_t glyph;
  QColor colour;
};

// The sheet image: shows the part of the sheet whose top-left pixel is its origin.
class TSheetImage : public QWidget {
  Q_OBJECT

 public:
  TSheetImage(QWidget* parent, const QString& name);

  void Show(const tesvirk::GlyphView& glyphs, int zoom, int64_t left, int64_t top);
  int64_t Left() const { return left_; }
  int64_t Top() const { return top_; }
  // Replaces the coloured marks; none by default.
  void SetMarks(std::vector<TSheetMark> marks);
  const std::vector<TSheetMark>& Marks() const { return marks_; }
  // The chosen glyphs, tinted, and the glyphs changed since the font was saved, ticked in a
  // corner: sets owned elsewhere that outlive the image, or null for none.
  void SetChoice(const tesvirk::GlyphSet* chosen) { chosen_ = chosen; }
  void SetChanged(const tesvirk::GlyphSet* changed) { changed_ = changed; }
  // Where dragged glyphs would land: a bar before glyph `gap` (count: after the last); -1 none.
  void SetDropGap(int64_t gap);
  int64_t DropGap() const { return dropGap_; }

 signals:
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  tesvirk::GlyphView glyphs_;
  int zoom_ = 1;
  int64_t left_ = 0;
  int64_t top_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<TSheetMark> marks_;
  const tesvirk::GlyphSet* chosen_ = nullptr;
  const tesvirk::GlyphSet* changed_ = nullptr;
  int64_t dropGap_ = -1;
};

// The sheet area: a sunken box holding the framed sheet (`Panel_Font` around `Image_Font`)
// and the red frame `Shape_Box`. Where the framed sheet fits the box it is placed as the
// window's layout rule says; where it does not, the panel fills the box and the view scrolls
// over the sheet.
class TSheetArea : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int MinZoom = 1;
  static constexpr int MaxZoom = 8;
  static constexpr int64_t NoGlyph = -1;

  TSheetArea(QWidget* parent, const QString& name, const QRect& geometry);

  TPanel* Panel() const { return panel_; }
  TSheetImage* Image() const { return image_; }
  TShape* Frame() const { return frame_; }

  // The glyphs to show; an empty view (no bits) shows the panel's face only. The view goes
  // back to the top-left, unless `keepView` (the same font with glyphs inserted or deleted).
  void SetGlyphs(const tesvirk::GlyphView& glyphs, bool keepView = false);
  const tesvirk::GlyphView& Glyphs() const { return glyphs_; }
  bool HasGlyphs() const { return glyphs_.bits != nullptr; }

  // The sheet in screen pixels at the current zoom, without the panel's bevel.
  int64_t SheetWidth() const;
  int64_t SheetHeight() const;
  int CellWidth() const { return glyphs_.cellWidth * zoom_; }
  int CellHeight() const { return glyphs_.cellHeight * zoom_; }

  // Places the framed sheet at (left, top) of the box, as seen with the view at its origin.
  void PlaceContent(int64_t left, int64_t top);
  int64_t ContentLeft() const { return left_; }
  int64_t ContentTop() const { return top_; }

  int Zoom() const { return zoom_; }
  // Zooms keeping the sheet point under `anchor` (in the box's viewport) where it is.
  void SetZoom(int zoom, QPoint anchor);
  // Zooms about the middle of the view.
  void SetZoom(int zoom);

  // The glyph under a point of the sheet image, or NoGlyph.
  int64_t GlyphAt(QPoint imagePoint) const;
  // The glyph the frame marks, or NoGlyph when it is hidden.
  int64_t Marked() const { return marked_; }
  // Moves the frame onto `glyph` (hides it for NoGlyph) and reports the change.
  void Mark(int64_t glyph);
  // Scrolls as little as needed to show the whole cell of `glyph`.
  void ScrollTo(int64_t glyph);
  // Glyph rows fully in view, at least one.
  int64_t RowsInView() const;

  // Takes the frame to the glyph under the pointer, if the pointer is over the sheet.
  void FollowPointer();

  // The glyphs chosen on the sheet, as ranges; empty when none is.
  const tesvirk::GlyphSet& Choice() const { return chosen_; }
  void Choose(tesvirk::GlyphSet chosen);
  // `glyph` alone, which becomes the anchor of a range.
  void ChooseOnly(int64_t glyph);
  // The glyphs from the anchor (or, without one, the framed glyph) to `glyph`.
  void ChooseTo(int64_t glyph);
  // Adds `glyph` to the choice or takes it out; it becomes the anchor.
  void ToggleChosen(int64_t glyph);
  void ChooseAll();
  // A left press that stamped `glyph`: it is chosen alone, unless it was chosen already, when
  // it may be dragged with the rest of the choice (chosen alone if it is let go unmoved). A
  // glyph not chosen before the press does not drag.
  void PressOn(int64_t glyph);
  // The gap between glyphs nearest a point of the sheet image: glyph n's left half is gap n,
  // its right half gap n + 1, and past the last glyph the gap after it.
  int64_t GapAt(QPoint imagePoint) const;

 signals:
  // The marked glyph changed (NoGlyph: the frame is hidden).
  void MarkedChanged(int64_t glyph);
  void ZoomChanged(int zoom);
  // Space or Return, and Escape or Delete, on the sheet.
  void StampKey();
  void EmptyKey();
  void ChoiceChanged();
  // The chosen glyphs were dragged to gap `gap` and let go there.
  void DropChoice(int64_t gap);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Arrange();
  void PlaceFrame();

  TPanel* panel_;
  TSheetImage* image_;
  TShape* frame_;
  tesvirk::GlyphView glyphs_;
  int zoom_ = 1;
  int64_t left_ = 0;
  int64_t top_ = 0;
  int64_t marked_ = NoGlyph;
  // Set while the view scrolls for the keyboard, so the pointer does not take the frame back.
  bool keyboardScroll_ = false;
  tesvirk::GlyphSet chosen_;
  int64_t anchor_ = NoGlyph;
  // The glyph a left press is held on, and whether it has been dragged off it.
  int64_t pressed_ = NoGlyph;
  bool dragging_ = false;
  // Scrolls a row at a time, up (-1) or down (1), while glyphs are dragged above or below the
  // view.
  QTimer* dragScroll_;
  int dragStep_ = 0;
};
