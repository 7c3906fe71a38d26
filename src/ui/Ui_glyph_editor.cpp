/*
 * Edits one glyph of the open font pixel by pixel, in a dock beside the sheet. The canvas draws
 * straight into the document's glyph bytes: BeginStroke first keeps a copy of the glyph, the mouse
 * and key handlers change the bytes, and EndStroke compares the two and pushes the difference to
 * the history as one step. Changes come back through the document's signals to the dock, which
 * refreshes the canvas and its width and code fields; `telling_` and `showing_` keep that echo
 * from being taken for a new change. AddGlyphEditor at the end ties the dock to the menu and to
 * the glyph marked on the sheet.
 */
#include "Ui_glyph_editor.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <utility>

#include "Form_main.h"
#include "Ui_app.h"
#include "Ui_controls.h"
#include "Ui_document.h"
#include "Ui_sheet.h"

namespace {

// Pixels are one bit each, the leftmost in the highest bit, and each row starts on a byte of its
// own. With x = 10 the byte is the row's second (10 / 8 = 1) and the mask 0x80 >> 2 = 0x20. Bounds
// are not checked, so callers clip first.
bool Ink(const uint8_t* glyph, int rowBytes, int x, int y) {
  return (glyph[y * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
}

// Changes the one bit and leaves the seven pixels that share its byte alone. Like Ink it checks no
// bounds.
void Put(uint8_t* glyph, int rowBytes, int x, int y, bool ink) {
  uint8_t& byte = glyph[y * rowBytes + x / 8];
  const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
  byte = ink ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

// Every pixel of the straight line from `a` to `b`, ends included.
template <typename Visit>
void EachOnLine(QPoint a, QPoint b, Visit visit) {
  // Bresenham's line in whole numbers: `dy` is kept negative, so that one `error` serves both axes
  // and lines of every slope. From (0,0) to (3,1) it starts at 3 - 1 = 2 and visits (0,0), (1,0),
  // (2,1), (3,1).
  const int dx = std::abs(b.x() - a.x());
  const int dy = -std::abs(b.y() - a.y());
  const int sx = a.x() < b.x() ? 1 : -1;
  const int sy = a.y() < b.y() ? 1 : -1;
  int error = dx + dy;
  for (QPoint p = a;;) {
    visit(p);
    if (p == b) break;
    // Both tests use the error from before either step, so one pass may move along both axes,
    // which gives a diagonal step.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      p.rx() += sx;
    }
    if (twice <= dx) {
      error += dx;
      p.ry() += sy;
    }
  }
}

// The pixels from `a` to `b` inclusive, whichever corner each is (QRect::normalized is one off
// for a rectangle given backwards).
QRect Spanning(QPoint a, QPoint b) {
  // Corners are inclusive, so the same point twice gives a rectangle of 1×1, not an empty one.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Pads to at least four digits and never cuts: 0x41 becomes U+0041, 0x1F600 stays U+1F600.
QString CodeText(uint32_t code) {
  return QStringLiteral("U+") +
         QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

}  // namespace

// ---- The canvas ----

TGlyphCanvas::TGlyphCanvas(QWidget* parent, TFontDocument* document)
    : QWidget(parent), document_(document) {
  setObjectName(QStringLiteral("GlyphCanvas"));
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background before painting, so paintEvent has to fill all of the area
  // it is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Resize();
}

// The glyph's own width in pixels, which may be less than the cell's. 0 means that there is no
// glyph to edit, and callers test for it.
int TGlyphCanvas::GlyphWidth() const {
  const tesvirk::GlyphView& glyphs = document_->Glyphs();
  if (glyph_ < 0 || glyph_ >= glyphs.count || glyphs.bits == nullptr) return 0;
  // The width table counts only when it has exactly one entry per glyph; otherwise every glyph is
  // as wide as the cell. An entry of 0 or one wider than the cell is brought into 1 to cellWidth.
  const std::vector<uint8_t>& widths = document_->Origin().codes.widths;
  if (static_cast<int64_t>(widths.size()) == glyphs.count)
    return std::clamp<int>(widths[static_cast<size_t>(glyph_)], 1, glyphs.cellWidth);
  return glyphs.cellWidth;
}

int TGlyphCanvas::GlyphHeight() const {
  return GlyphWidth() == 0 ? 0 : document_->Glyphs().cellHeight;
}

// Sized by the whole cell and not by the glyph's own width, so the columns past a narrow glyph
// stay in view. With nothing to show it shrinks to one zoomed pixel.
void TGlyphCanvas::Resize() {
  const tesvirk::GlyphView& glyphs = document_->Glyphs();
  const bool shown = glyph_ != NoGlyph && glyphs.bits != nullptr;
  setFixedSize(shown ? glyphs.cellWidth * zoom_ : zoom_, shown ? glyphs.cellHeight * zoom_ : zoom_);
}

void TGlyphCanvas::SetZoom(int zoom) {
  zoom = std::clamp(zoom, MinZoom, MaxZoom);
  // ZoomChanged is sent only for a real change; stepping on at either limit ends here.
  if (zoom == zoom_) return;
  zoom_ = zoom;
  Resize();
  update();
  emit ZoomChanged(zoom_);
}

void TGlyphCanvas::SetGrid(bool grid) {
  grid_ = grid;
  update();
}

// Shows another glyph, or none when the number is outside the font. The selection survives only if
// the glyph stays the same.
void TGlyphCanvas::SetGlyph(int64_t glyph) {
  // Must come before `glyph_` changes: EndStroke compares the kept bytes with the glyph that
  // `glyph_` names, and would otherwise record a difference between two glyphs.
  if (stroking_) EndStroke();
  moving_ = false;
  const tesvirk::GlyphView& glyphs = document_->Glyphs();
  const int64_t shown =
      glyphs.bits != nullptr && glyph >= 0 && glyph < glyphs.count ? glyph : NoGlyph;
  if (shown != glyph_) selection_ = {};
  glyph_ = shown;
  // The inner max keeps the upper bound at 0 when there is no glyph, since std::clamp needs a
  // range that is not reversed.
  cursor_.setX(std::clamp(cursor_.x(), 0, std::max(GlyphWidth() - 1, 0)));
  cursor_.setY(std::clamp(cursor_.y(), 0, std::max(GlyphHeight() - 1, 0)));
  Resize();
  update();
}

// Answers changes made elsewhere, such as undo or a new width. The canvas's own drawing is skipped
// through `telling_`, as TellChanged repaints what it touched.
void TGlyphCanvas::GlyphsChanged(int64_t first, int64_t count) {
  if (telling_ || glyph_ < first || glyph_ >= first + count) return;
  // A narrower width may leave the cursor or the selection past the glyph.
  const QRect inside(0, 0, GlyphWidth(), GlyphHeight());
  if (!inside.contains(cursor_)) cursor_ = {std::min(cursor_.x(), inside.width() - 1), cursor_.y()};
  selection_ &= inside;
  update();
}

void TGlyphCanvas::FinishStroke() {
  if (stroking_) EndStroke();
}

void TGlyphCanvas::FontReplaced() {
  // The history went with the old font, and the glyph's bytes with it.
  stroking_ = false;
  // The stroke is dropped rather than ended, because EndStroke would compare the old font's bytes
  // with the new font's.
  moving_ = false;
  before_ = {};
  const int64_t count = document_->Glyphs().count;
  // The glyph number carries over to the new font, cut to its last glyph: number 300 becomes 255
  // in a font of 256. If no glyph was shown, the first one is.
  glyph_ = !document_->HasFont() ? NoGlyph : std::clamp<int64_t>(glyph_, 0, count - 1);
  selection_ = {};
  cursor_ = {};
  Resize();
  update();
}

QPoint TGlyphCanvas::PixelAt(QPoint canvasPoint) const {
  // Rounds down, where C++ division rounds towards zero. At zoom 16 a point at -1 has to give
  // pixel -1; plain division gives 0, and a pointer just left of the canvas would seem to be on
  // its first column.
  const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  return {floorDiv(canvasPoint.x(), zoom_), floorDiv(canvasPoint.y(), zoom_)};
}

bool TGlyphCanvas::event(QEvent* event) {
  // A key that may fire a shortcut (Ctrl+Z in the middle of a stroke) finds the stroke so far
  // recorded, so that undo takes it back rather than mixing with it.
  if (event->type() == QEvent::ShortcutOverride && stroking_) Shielded([this] { EndStroke(); });
  return QWidget::event(event);
}

// Paints only the cells that the exposed area touches, then the grid, the selection and the cursor
// over them, in that order.
void TGlyphCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.fillRect(area, palette().window());
  const tesvirk::GlyphView& glyphs = document_->Glyphs();
  if (glyph_ == NoGlyph || glyphs.bits == nullptr || glyph_ >= glyphs.count) return;
  const int own = GlyphWidth();
  const int rowBytes = glyphs.RowBytes();
  const uint8_t* bits = glyphs.bits + static_cast<size_t>(glyph_) * glyphs.GlyphBytes();
  // Turns the exposed area into a range of pixels, both ends included, and cuts it to the cell.
  const int x0 = std::max(0, area.left() / zoom_);
  const int x1 = std::min(glyphs.cellWidth - 1, area.right() / zoom_);
  const int y0 = std::max(0, area.top() / zoom_);
  const int y1 = std::min(glyphs.cellHeight - 1, area.bottom() / zoom_);
  const QColor past(200, 200, 200);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Columns from the glyph's own width on are grey whatever their bits hold, since they lie
      // outside the glyph.
      const QColor colour = x >= own                    ? past
                            : Ink(bits, rowBytes, x, y) ? QColor(Qt::black)
                                                        : QColor(Qt::white);
      painter.fillRect(PixelRect(x, y), colour);
    }
  }
  // Below a zoom of 4 the lines would cover too much of each pixel. The range tests skip an area
  // that lies wholly outside the cell.
  if (grid_ && zoom_ >= 4 && x0 <= x1 && y0 <= y1) {
    painter.setPen(QColor(160, 160, 160));
    // One line more than there are pixels, to close the last one on its far side.
    for (int x = x0; x <= x1 + 1; ++x)
      painter.drawLine(x * zoom_, y0 * zoom_, x * zoom_, (y1 + 1) * zoom_);
    for (int y = y0; y <= y1 + 1; ++y)
      painter.drawLine(x0 * zoom_, y * zoom_, (x1 + 1) * zoom_, y * zoom_);
  }
  if (!selection_.isEmpty()) {
    QPen pen(QColor(0, 90, 255), 2, Qt::DashLine);
    painter.setPen(pen);
    const QRect shown(selection_.x() * zoom_, selection_.y() * zoom_, selection_.width() * zoom_,
                      selection_.height() * zoom_);
    // Drawn one pixel inwards, so that the pen of width 2 stays within the selected pixels and is
    // not cut off at the edge of the canvas.
    painter.drawRect(shown.adjusted(1, 1, -1, -1));
  }
  if (hasFocus()) {
    painter.setPen(QPen(QColor(230, 0, 0), 2));
    painter.drawRect(PixelRect(cursor_.x(), cursor_.y()).adjusted(1, 1, -1, -1));
  }
}

// Opens a step of the history: the glyph as it is now goes into `before_`, which EndStroke
// compares against and DrawStroke and ShiftWhole read from. On false nothing has been opened, and
// the caller must not draw. `name` becomes the step's text.
bool TGlyphCanvas::BeginStroke(const QString& name) {
  const tesvirk::GlyphSpan span = document_->Writable();
  // Reading in the rest of a font may have brought another one back.
  if (span.bits == nullptr || glyph_ == NoGlyph || glyph_ >= span.count) return false;
  before_ = tesvirk::KeepGlyphs(span, {glyph_, 1});
  if (before_.Empty()) return false;
  stroking_ = true;
  strokeName_ = name;
  return true;
}

// Closes the stroke and hands the history what it needs to take it back. A stroke that changed no
// byte leaves no step.
void TGlyphCanvas::EndStroke() {
  stroking_ = false;
  moving_ = false;
  const tesvirk::GlyphSpan span = document_->Writable();
  // The glyph may no longer be there to compare with; the kept copy is then dropped without a
  // step.
  if (span.bits == nullptr || before_.Empty() || glyph_ >= span.count) {
    before_ = {};
    return;
  }
  tesvirk::BytePatch& patch = before_.patches.front();
  const uint8_t* now = span.Glyph(glyph_);
  // Index of the first byte that differs from the kept copy.
  const auto first = std::mismatch(patch.bytes.begin(), patch.bytes.end(), now).first;
  if (first == patch.bytes.end()) {
    before_ = {};
    return;
  }
  // The history keeps only the bytes from the first changed to the last: a pixel costs one.
  size_t last = patch.bytes.size();
  // Needs no lower bound: a differing byte is known to exist, so the loop stops there at the
  // latest. With bytes 5 and 6 of 16 changed, `last` ends at 7.
  while (patch.bytes[last - 1] == now[last - 1])
    --last;
  const auto from = static_cast<size_t>(first - patch.bytes.begin());
  // The patch's position moves on by the bytes cut from its front. For changed bytes 5 and 6, `at`
  // grows by 5 and two bytes remain.
  patch.at += from;
  patch.bytes = std::vector<uint8_t>(patch.bytes.begin() + static_cast<ptrdiff_t>(from),
                                     patch.bytes.begin() + static_cast<ptrdiff_t>(last));
  // The names are literals, so that ten thousand steps share their text.
  document_->Push(strokeName_, std::exchange(before_, {}));
}

// Reports the glyph as changed and repaints `dirty`, which is in glyph pixels. `telling_` makes
// the canvas's own GlyphsChanged return at once, so a single pencil pixel does not repaint the
// whole canvas or cut a selection that is being moved.
void TGlyphCanvas::TellChanged(QRect dirty) {
  telling_ = true;
  document_->TellChanged(glyph_, 1);
  telling_ = false;
  update(
      QRect(dirty.x() * zoom_, dirty.y() * zoom_, dirty.width() * zoom_, dirty.height() * zoom_));
}

// Draws a line, a rectangle or a moved selection from `start_` to `to`. It runs again for each
// move of the pointer and begins from the kept glyph every time, so the shape of the last call
// vanishes and only the final one remains. Needs a stroke opened by BeginStroke.
void TGlyphCanvas::DrawStroke(QPoint to) {
  const tesvirk::GlyphView& glyphs = document_->Glyphs();
  // The view gives its bytes as const; the cast lets the stroke draw into the document's own
  // bytes, which is what the sheet shows as well.
  auto* bits =
      const_cast<uint8_t*>(glyphs.bits) + static_cast<size_t>(glyph_) * glyphs.GlyphBytes();
  const int rowBytes = glyphs.RowBytes();
  const QRect inside(0, 0, GlyphWidth(), GlyphHeight());
  const std::vector<uint8_t>& was = before_.patches.front().bytes;
  std::memcpy(bits, was.data(), was.size());
  // Clips to the glyph's own width, so that no ink lands in the grey columns.
  const auto put = [&](QPoint p) {
    if (inside.contains(p)) Put(bits, rowBytes, p.x(), p.y(), value_);
  };
  const QRect box = Spanning(start_, to);
  switch (tool_) {
    case TGlyphTool::Line:
      EachOnLine(start_, to, put);
      break;
    case TGlyphTool::Rect:
      for (int x = box.left(); x <= box.right(); ++x) {
        put({x, box.top()});
        put({x, box.bottom()});
      }
      for (int y = box.top(); y <= box.bottom(); ++y) {
        put({box.left(), y});
        put({box.right(), y});
      }
      break;
    case TGlyphTool::FilledRect:
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
          put({x, y});
      break;
    case TGlyphTool::Select: {
      // The selection as it was, lifted from the glyph at the press and laid down moved.
      const QPoint by = to - start_;
      // The old place is blanked before anything is laid down; after it, this would wipe the part
      // of the new place that overlaps the old. A copy leaves the old place as it is.
      if (!copying_)
        for (int y = movedFrom_.top(); y <= movedFrom_.bottom(); ++y)
          for (int x = movedFrom_.left(); x <= movedFrom_.right(); ++x)
            Put(bits, rowBytes, x, y, false);
      // Reads from the kept bytes and not from the glyph, which has just been blanked and is being
      // written over. Blank pixels are laid down too, so the moved rectangle covers what was under
      // it. Those that land outside the glyph are dropped.
      for (int y = movedFrom_.top(); y <= movedFrom_.bottom(); ++y)
        for (int x = movedFrom_.left(); x <= movedFrom_.right(); ++x) {
          const QPoint there(x + by.x(), y + by.y());
          if (inside.contains(there))
            Put(bits, rowBytes, there.x(), there.y(), Ink(was.data(), rowBytes, x, y));
        }
      // May reach past the glyph while the drag lasts; the release cuts it back.
      selection_ = movedFrom_.translated(by);
      break;
    }
    default:
      break;
  }
  TellChanged(inside);
}

void TGlyphCanvas::mousePressEvent(QMouseEvent* event) {
  const QPoint p = PixelAt(event->position().toPoint());
  const QRect inside(0, 0, GlyphWidth(), GlyphHeight());
  const Qt::MouseButton button = event->button();
  // A second button pressed in the middle of a stroke is not taken, so it can neither restart the
  // stroke nor change its colour.
  if (stroking_ || moving_ || !inside.contains(p) ||
      (button != Qt::LeftButton && button != Qt::RightButton)) {
    QWidget::mousePressEvent(event);
    return;
  }
  Shielded([&] {
    cursor_ = p;
    button_ = button;
    start_ = last_ = p;
    if (tool_ == TGlyphTool::Select) {
      // The right button has no part in selecting, and the selection stays as it was.
      if (button != Qt::LeftButton) return;
      const bool copy = (event->modifiers() & Qt::ControlModifier) != 0;
      // A press inside the selection lifts it for a move, or for a copy with Ctrl. A press
      // elsewhere, or a glyph that cannot be written, starts a new selection of one pixel, for
      // which no stroke is open.
      if (selection_.contains(p) &&
          BeginStroke(copy ? QStringLiteral("선택 복사") : QStringLiteral("선택 옮기기"))) {
        moving_ = true;
        copying_ = copy;
        movedFrom_ = selection_;
      } else {
        selection_ = QRect(p, QSize(1, 1));
        anchor_ = p;
      }
      update();
      return;
    }
    // Indexed by the tool's number, so the order must follow TGlyphTool. Select has no entry
    // because it has returned above.
    static const QString Names[] = {QStringLiteral("연필"), QStringLiteral("선"),
                                    QStringLiteral("사각형"), QStringLiteral("채운 사각형"),
                                    QStringLiteral("채우기")};
    if (!BeginStroke(Names[static_cast<int>(tool_)])) return;
    // Fetched after BeginStroke, which may have had the document read in more of the font; a
    // pointer taken earlier could be out of date.
    const tesvirk::GlyphView& glyphs = document_->Glyphs();
    auto* bits =
        const_cast<uint8_t*>(glyphs.bits) + static_cast<size_t>(glyph_) * glyphs.GlyphBytes();
    const int rowBytes = glyphs.RowBytes();
    const bool under = Ink(bits, rowBytes, p.x(), p.y());
    switch (tool_) {
      case TGlyphTool::Pencil:
        // The colour is chosen once, at the press, and holds for the whole drag: the left button
        // draws the opposite of the pixel under it, the right one always blank.
        value_ = button == Qt::LeftButton && !under;
        Put(bits, rowBytes, p.x(), p.y(), value_);
        TellChanged(QRect(p, QSize(1, 1)));
        break;
      case TGlyphTool::Fill: {
        value_ = button == Qt::LeftButton && !under;
        // The right button on a blank pixel has nothing to fill. Going on would never end, because
        // filled pixels would still look like ones to be filled.
        if (value_ == under) break;
        // Four-way: a diagonal gap is a wall, as it looks on the grid.
        std::vector<QPoint> todo{p};
        // A pixel is coloured as it is put on the list, which also marks it as seen: it no longer
        // equals `under`, so it cannot be listed twice.
        Put(bits, rowBytes, p.x(), p.y(), value_);
        while (!todo.empty()) {
          const QPoint at = todo.back();
          todo.pop_back();
          for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint next = at + step;
            if (!inside.contains(next) || Ink(bits, rowBytes, next.x(), next.y()) != under)
              continue;
            Put(bits, rowBytes, next.x(), next.y(), value_);
            todo.push_back(next);
          }
        }
        TellChanged(inside);
        break;
      }
      default:
        // Shapes take their colour from the button alone, ink for the left and blank for the
        // right, whatever lies under the press.
        value_ = button == Qt::LeftButton;
        DrawStroke(p);
        break;
    }
  });
}

void TGlyphCanvas::mouseMoveEvent(QMouseEvent* event) {
  // `button_` is NoButton between strokes, so moves with no press of the canvas's own end here.
  if (!(event->buttons() & button_)) return;
  Shielded([&] {
    const QRect inside(0, 0, GlyphWidth(), GlyphHeight());
    QPoint p = PixelAt(event->position().toPoint());
    // The point is not clamped for a move, so that a selection can be pushed partly or wholly out
    // of the glyph.
    if (moving_) {
      if (p != last_) DrawStroke(p);
      last_ = p;
      return;
    }
    if (inside.isEmpty()) return;
    // Other drags stick to the nearest pixel of the edge when the pointer leaves the glyph. The
    // pencil relies on it: it calls Put without a test of its own.
    p = {std::clamp(p.x(), 0, inside.width() - 1), std::clamp(p.y(), 0, inside.height() - 1)};
    if (tool_ == TGlyphTool::Select && !stroking_) {
      if (button_ != Qt::LeftButton) return;
      selection_ = Spanning(start_, p);
      cursor_ = p;
      update();
      return;
    }
    if (!stroking_ || p == last_) return;
    if (tool_ == TGlyphTool::Pencil) {
      const tesvirk::GlyphView& glyphs = document_->Glyphs();
      auto* bits =
          const_cast<uint8_t*>(glyphs.bits) + static_cast<size_t>(glyph_) * glyphs.GlyphBytes();
      // Every pixel between two reports of the pointer, so that a quick stroke has no gaps.
      EachOnLine(last_, p, [&](QPoint q) { Put(bits, glyphs.RowBytes(), q.x(), q.y(), value_); });
      TellChanged(Spanning(last_, p));
    } else if (tool_ != TGlyphTool::Fill) {
      DrawStroke(p);
    }
    last_ = p;
    cursor_ = p;
  });
}

void TGlyphCanvas::mouseReleaseEvent(QMouseEvent* event) {
  // Only the button that began the stroke ends it.
  if (event->button() != button_) return;
  button_ = Qt::NoButton;
  Shielded([&] {
    // Cuts off the part moved out of the glyph. A selection dragged wholly outside becomes empty.
    if (moving_) selection_ &= QRect(0, 0, GlyphWidth(), GlyphHeight());
    if (stroking_) EndStroke();
    update();
  });
}

void TGlyphCanvas::wheelEvent(QWheelEvent* event) {
  // Without Ctrl the event is left for the scroll area around the canvas.
  if (!(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
  // One notch of a common wheel is 120, and smaller turns count as no step. A notch changes the
  // zoom by 1 up to 15 and by an eighth from there, so 24 goes to 27.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) Shielded([&] { SetZoom(zoom_ + steps * std::max(1, zoom_ / 8)); });
  event->accept();
}

// Moves the cursor and stops it at the glyph's edges. With `select` the selection stretches from
// `anchor_` to the cursor: from (3,3) one step right selects (3,3) to (4,3). Without it the
// selection stays and the anchor follows the cursor.
void TGlyphCanvas::MoveCursor(int dx, int dy, bool select) {
  const int w = GlyphWidth();
  const int h = GlyphHeight();
  if (w == 0) return;
  if (select && selection_.isEmpty()) anchor_ = cursor_;
  cursor_ = {std::clamp(cursor_.x() + dx, 0, w - 1), std::clamp(cursor_.y() + dy, 0, h - 1)};
  if (select)
    selection_ = Spanning(anchor_, cursor_);
  else
    anchor_ = cursor_;
  update();
}

// Moves the whole glyph as one step of the history. What leaves on one side comes back on the
// other, so no ink is lost; columns past the glyph's own width take no part.
void TGlyphCanvas::ShiftWhole(int dx, int dy) {
  const int w = GlyphWidth();
  const int h = GlyphHeight();
  if (w == 0 || !BeginStroke(QStringLiteral("한 칸 옮기기"))) return;
  const tesvirk::GlyphView& glyphs = document_->Glyphs();
  auto* bits =
      const_cast<uint8_t*>(glyphs.bits) + static_cast<size_t>(glyph_) * glyphs.GlyphBytes();
  // The source is the kept copy, since the glyph itself is overwritten as the loop goes.
  const uint8_t* was = before_.patches.front().bytes.data();
  const int rowBytes = glyphs.RowBytes();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      Put(bits, rowBytes, x, y, Ink(was, rowBytes, (x - dx + w) % w, (y - dy + h) % h));
  // Adding `w` keeps the remainder from going negative. That is why, in the loop above, column 0
  // of a glyph 8 wide moved right takes (0 - 1 + 8) % 8 = 7, the last column.
  TellChanged(QRect(0, 0, w, h));
  EndStroke();
}

void TGlyphCanvas::keyPressEvent(QKeyEvent* event) {
  int dx = 0;
  int dy = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      dx = -1;
      break;
    case Qt::Key_Right:
      dx = 1;
      break;
    case Qt::Key_Up:
      dy = -1;
      break;
    case Qt::Key_Down:
      dy = 1;
      break;
    case Qt::Key_Space:
      // During a mouse stroke the key is refused, because a second BeginStroke would replace the
      // kept copy and the first stroke could not be undone.
      if (GlyphWidth() == 0 || stroking_) break;
      Shielded([this] {
        if (!BeginStroke(QStringLiteral("연필"))) return;
        const tesvirk::GlyphView& glyphs = document_->Glyphs();
        auto* bits =
            const_cast<uint8_t*>(glyphs.bits) + static_cast<size_t>(glyph_) * glyphs.GlyphBytes();
        Put(bits, glyphs.RowBytes(), cursor_.x(), cursor_.y(),
            !Ink(bits, glyphs.RowBytes(), cursor_.x(), cursor_.y()));
        TellChanged(QRect(cursor_, QSize(1, 1)));
        EndStroke();
      });
      return;
    case Qt::Key_Escape:
      // With nothing selected, Escape goes on to the base class, so that others can use it.
      if (selection_.isEmpty()) break;
      selection_ = {};
      update();
      return;
    default:
      break;
  }
  if ((dx == 0 && dy == 0) || stroking_) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Arrows may carry the keypad flag, from the numeric pad or on macOS; left in, it would make the
  // exact comparisons below fail.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  Shielded([&] {
    if (mods == Qt::ControlModifier)
      ShiftWhole(dx, dy);
    else
      MoveCursor(dx, dy, mods == Qt::ShiftModifier);
  });
}

void TGlyphCanvas::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // paintEvent draws the cursor only with the focus, so gaining or losing it changes just this
  // pixel's square.
  update(PixelRect(cursor_.x(), cursor_.y()));
}

void TGlyphCanvas::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update(PixelRect(cursor_.x(), cursor_.y()));
}

// ---- The dock ----

namespace {

QToolButton* MakeTool(QWidget* parent, const QString& name, const QString& caption,
                      const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(tip);
  // A click on a button leaves the keyboard focus where it was, so the arrow keys go on working on
  // the canvas.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

TGlyphEditor::TGlyphEditor(TMainWin* window, TFontDocument* document)
    : QDockWidget(QStringLiteral("글자 편집"), window), document_(document) {
  setObjectName(QStringLiteral("Dock_GlyphEditor"));
  auto* body = new QWidget(this);
  Btn_Pencil = MakeTool(body, QStringLiteral("Btn_Pencil"), QStringLiteral("연필"),
                        QStringLiteral("연필: 왼쪽 단추는 누른 점의 반대 색으로, 오른쪽 단추는 "
                                       "바탕색으로 그립니다"));
  Btn_Line = MakeTool(body, QStringLiteral("Btn_Line"), QStringLiteral("선"),
                      QStringLiteral("선: 누른 점에서 뗀 점까지 곧은 선을 긋습니다"));
  Btn_Rect = MakeTool(body, QStringLiteral("Btn_Rect"), QStringLiteral("사각형"),
                      QStringLiteral("사각형: 테두리만 그립니다"));
  Btn_FilledRect = MakeTool(body, QStringLiteral("Btn_FilledRect"), QStringLiteral("채운 사각형"),
                            QStringLiteral("채운 사각형: 속까지 칠합니다"));
  Btn_Fill = MakeTool(body, QStringLiteral("Btn_Fill"), QStringLiteral("채우기"),
                      QStringLiteral("채우기: 누른 점과 이어진 같은 색 영역을 반대 색으로 "
                                     "채웁니다"));
  Btn_Select = MakeTool(body, QStringLiteral("Btn_Select"), QStringLiteral("선택"),
                        QStringLiteral("선택: 사각형을 고른 뒤 끌어서 옮기고, Ctrl을 누른 채 "
                                       "끌면 복사합니다"));
  auto* tools = new QButtonGroup(this);
  tools->setExclusive(true);
  // The ids count up from 0 in the order of this list and are cast to TGlyphTool on a click, so
  // the list must keep the order of that type.
  int id = 0;
  for (QToolButton* button :
       {Btn_Pencil, Btn_Line, Btn_Rect, Btn_FilledRect, Btn_Fill, Btn_Select}) {
    button->setCheckable(true);
    tools->addButton(button, id++);
  }
  // idClicked answers only to the user's clicks, and the grid's signal is connected further down,
  // so neither of these starting checks reaches the canvas. Its own starting tool and grid have to
  // agree with them.
  Btn_Pencil->setChecked(true);
  Btn_ZoomOut = MakeTool(body, QStringLiteral("Btn_EditorZoomOut"), QStringLiteral("−"),
                         QStringLiteral("작게 보기 (Ctrl+휠)"));
  Btn_ZoomIn = MakeTool(body, QStringLiteral("Btn_EditorZoomIn"), QStringLiteral("+"),
                        QStringLiteral("크게 보기 (Ctrl+휠)"));
  Btn_Grid = MakeTool(body, QStringLiteral("Btn_Grid"), QStringLiteral("격자"),
                      QStringLiteral("점 사이 격자 보이기"));
  Btn_Grid->setCheckable(true);
  Btn_Grid->setChecked(true);

  canvas_ = new TGlyphCanvas(body, document);
  scroll_ = new QScrollArea(body);
  scroll_->setObjectName(QStringLiteral("Sa_GlyphCanvas"));
  scroll_->setWidget(canvas_);
  scroll_->setAlignment(Qt::AlignCenter);
  // Room for a glyph at the zoom a new font starts at (320 pixels across), grid and frame.
  scroll_->setMinimumSize(336, 336);

  Label_Glyph = new QLabel(body);
  Label_Glyph->setObjectName(QStringLiteral("Label_Glyph"));
  auto* widthLabel = new QLabel(QStringLiteral("너비"), body);
  Edit_Width = new QSpinBox(body);
  Edit_Width->setObjectName(QStringLiteral("Edit_Width"));
  Edit_Width->setRange(1, 64);
  // Typing 12 is one step, not a width of 1 on the way that would clear the ink past it.
  Edit_Width->setKeyboardTracking(false);
  Edit_Width->setToolTip(QStringLiteral("너비가 글자마다 다른 글꼴에서 이 글자의 너비"));
  auto* codeLabel = new QLabel(QStringLiteral("코드"), body);
  Edit_Code = new QLineEdit(body);
  Edit_Code->setObjectName(QStringLiteral("Edit_Code"));
  Edit_Code->setPlaceholderText(QStringLiteral("U+XXXX"));
  Edit_Code->setMaximumWidth(90);
  Label_EditorStatus = new QLabel(body);
  Label_EditorStatus->setObjectName(QStringLiteral("Label_EditorStatus"));
  Label_EditorStatus->setWordWrap(true);

  auto* toolRow = new QHBoxLayout;
  for (QToolButton* button : {Btn_Pencil, Btn_Line, Btn_Rect, Btn_FilledRect, Btn_Fill, Btn_Select})
    toolRow->addWidget(button);
  toolRow->addStretch();
  auto* viewRow = new QHBoxLayout;
  viewRow->addWidget(Label_Glyph);
  viewRow->addStretch();
  viewRow->addWidget(Btn_ZoomOut);
  viewRow->addWidget(Btn_ZoomIn);
  viewRow->addWidget(Btn_Grid);
  auto* fieldRow = new QHBoxLayout;
  fieldRow->addWidget(widthLabel);
  fieldRow->addWidget(Edit_Width);
  fieldRow->addSpacing(12);
  fieldRow->addWidget(codeLabel);
  fieldRow->addWidget(Edit_Code);
  fieldRow->addStretch();
  auto* column = new QVBoxLayout(body);
  column->addLayout(toolRow);
  column->addLayout(viewRow);
  column->addWidget(scroll_, 1);
  column->addLayout(fieldRow);
  column->addWidget(Label_EditorStatus);
  setWidget(body);

  connect(tools, &QButtonGroup::idClicked, this, [this](int tool) {
    Shielded([this, tool] {
      canvas_->SetTool(static_cast<TGlyphTool>(tool));
      canvas_->setFocus();
    });
  });
  connect(Btn_ZoomIn, &QToolButton::clicked, this,
          [this] { Shielded([this] { canvas_->SetZoom(canvas_->Zoom() + 2); }); });
  connect(Btn_ZoomOut, &QToolButton::clicked, this,
          [this] { Shielded([this] { canvas_->SetZoom(canvas_->Zoom() - 2); }); });
  connect(Btn_Grid, &QToolButton::toggled, this,
          [this](bool on) { Shielded([this, on] { canvas_->SetGrid(on); }); });
  connect(Edit_Width, &QSpinBox::valueChanged, this, [this](int width) {
    // ShowFields sets the box too, and that must not count as an edit by the user.
    if (!showing_) Shielded([this, width] { WidthEdited(width); });
  });
  connect(Edit_Code, &QLineEdit::editingFinished, this,
          [this] { Shielded([this] { CodeEdited(); }); });
  connect(document, &TFontDocument::GlyphsChanged, this, [this](int64_t first, int64_t count) {
    Shielded([this, first, count] {
      // The canvas goes first, so the fields are filled from a canvas that already fits the
      // change.
      canvas_->GlyphsChanged(first, count);
      const int64_t glyph = canvas_->Glyph();
      if (glyph >= first && glyph < first + count) ShowFields();
    });
  });
  connect(document, &TFontDocument::FontReplaced, this, [this] {
    Shielded([this] {
      canvas_->FontReplaced();
      const tesvirk::GlyphView& glyphs = document_->Glyphs();
      // A cell of 64 fits the dock as a cell of 8 does.
      if (glyphs.bits != nullptr)
        canvas_->SetZoom(std::clamp(320 / std::max(glyphs.cellWidth, glyphs.cellHeight), 4, 24));
      Label_EditorStatus->clear();
      ShowFields();
    });
  });
  ShowFields();
}

void TGlyphEditor::SetGlyph(int64_t glyph) {
  canvas_->SetGlyph(glyph);
  Label_EditorStatus->clear();
  ShowFields();
}

// Fills the fields from the document for the glyph on the canvas. `showing_` is up meanwhile, as
// setRange and setValue can both send valueChanged, which would otherwise write the shown width
// back as an edit.
void TGlyphEditor::ShowFields() {
  showing_ = true;
  const int64_t glyph = canvas_->Glyph();
  const tesvirk::GlyphView& glyphs = document_->Glyphs();
  const TFontOrigin& origin = document_->Origin();
  const bool shown = glyph != TGlyphCanvas::NoGlyph;
  Label_Glyph->setText(shown ? QStringLiteral("%1번 글자 (%2×%3)")
                                   .arg(glyph)
                                   .arg(glyphs.cellWidth)
                                   .arg(glyphs.cellHeight)
                             : QStringLiteral("글자 없음"));
  const bool proportional =
      shown && static_cast<int64_t>(origin.codes.widths.size()) == glyphs.count;
  // The max keeps the range valid when there is no font and the cell's width is 0.
  Edit_Width->setRange(1, std::max(1, glyphs.cellWidth));
  Edit_Width->setValue(shown ? canvas_->GlyphWidth() : glyphs.cellWidth);
  Edit_Width->setEnabled(proportional);
  // A raw font has no code points: its glyph numbers stand for them.
  const bool hasCodes = shown && !origin.IsRaw();
  Edit_Code->setEnabled(hasCodes);
  QString code;
  // A glyph may have several codes; the first in the table is shown, and CodeEdited changes that
  // same one.
  if (hasCodes)
    for (const tesvirk::Mapping& mapping : origin.codes.unicode)
      if (mapping.glyph == glyph) {
        code = CodeText(mapping.code);
        break;
      }
  Edit_Code->setText(code);
  showing_ = false;
}

// Gives the glyph a new width, and clears the columns it loses, as a single step of the history.
// Only fonts with one width per glyph are touched.
void TGlyphEditor::WidthEdited(int width) {
  const int64_t glyph = canvas_->Glyph();
  const tesvirk::GlyphSpan span = document_->Writable();
  if (span.bits == nullptr || span.widths == nullptr || glyph < 0 || glyph >= span.count) return;
  // A copy, because the document's own table must stay as it was until PushCodes takes the new
  // one.
  std::vector<uint8_t> widths = document_->Origin().codes.widths;
  if (widths.size() != static_cast<size_t>(span.count)) return;
  const int was = widths[static_cast<size_t>(glyph)];
  width = std::clamp(width, 1, span.cellWidth);
  if (width == was) return;
  widths[static_cast<size_t>(glyph)] = static_cast<uint8_t>(width);
  QUndoStack* history = document_->History();
  // Narrowing can push two changes, the pixels and the width table; the macro makes one undo take
  // back both.
  history->beginMacro(QStringLiteral("너비"));
  if (width < was) {
    // Ink past the new width would come back unseen with a wider width, so it goes.
    tesvirk::GlyphChange change = tesvirk::KeepGlyphs(span, {glyph, 1});
    uint8_t* bits = span.Glyph(glyph);
    for (int y = 0; y < span.cellHeight; ++y)
      for (int x = width; x < was; ++x)
        Put(bits, span.RowBytes(), x, y, false);
    // Going from 8 to 6 clears columns 6 and 7; if they were blank already, no bytes are pushed
    // and only the width changes.
    if (!std::equal(change.patches.front().bytes.begin(), change.patches.front().bytes.end(), bits))
      document_->Push(QStringLiteral("너비"), std::move(change));
  }
  document_->PushCodes(QStringLiteral("너비"), document_->Origin().codes.unicode, std::move(widths),
                       {glyph, 1});
  history->endMacro();
}

// Gives the glyph the typed code, or takes its code away when the field is empty. It runs on Enter
// and also when the field loses the focus, so it must do nothing for a text that was not changed.
void TGlyphEditor::CodeEdited() {
  const int64_t glyph = canvas_->Glyph();
  const TFontOrigin& origin = document_->Origin();
  if (showing_ || glyph < 0 || origin.IsRaw() || !Edit_Code->isEnabled()) return;
  QString text = Edit_Code->text().trimmed();
  std::vector<tesvirk::Mapping> unicode = origin.codes.unicode;
  const auto own = std::find_if(unicode.begin(), unicode.end(),
                                [glyph](const tesvirk::Mapping& m) { return m.glyph == glyph; });
  if (text.isEmpty()) {
    if (own == unicode.end()) return;
    unicode.erase(own);
  } else {
    for (const QString& lead : {QStringLiteral("U+"), QStringLiteral("0x")})
      if (text.startsWith(lead, Qt::CaseInsensitive)) text = text.mid(2);
    bool ok = false;
    // Read as hexadecimal with or without a lead: "u+41", "0x41" and "41" all give 0x41.
    const uint code = text.toUInt(&ok, 16);
    // Refuses what is not a number, more than six digits, codes past the end of Unicode, and the
    // surrogates D800 to DFFF, which stand for no character. The field then goes back to the
    // stored code.
    if (!ok || text.size() > 6 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      Label_EditorStatus->setText(QStringLiteral("코드는 U+0000부터 U+10FFFF까지입니다."));
      ShowFields();
      return;
    }
    const auto taken = std::find_if(unicode.begin(), unicode.end(),
                                    [code](const tesvirk::Mapping& m) { return m.code == code; });
    // A code belongs to one glyph at most. If it is already this glyph's, the text was left as it
    // was or typed another way, so the field is only written afresh and no step is made.
    if (taken != unicode.end()) {
      if (taken->glyph != glyph)
        Label_EditorStatus->setText(QStringLiteral("%1은(는) 이미 %2번 글자의 코드입니다.")
                                        .arg(CodeText(code))
                                        .arg(taken->glyph));
      ShowFields();
      return;
    }
    if (own != unicode.end())
      own->code = code;
    else
      unicode.push_back({code, static_cast<int32_t>(glyph)});
  }
  Label_EditorStatus->clear();
  document_->PushCodes(QStringLiteral("코드"), std::move(unicode), origin.codes.widths, {glyph, 1});
}

namespace {

// Tells whether the sheet's frame moved for a key, not for the pointer: only then does the
// editor follow it, or it would jump to every glyph the pointer crosses.
class TKeyedFrame : public QObject {
 public:
  explicit TKeyedFrame(QObject* parent) : QObject(parent) {}
  bool keyed = false;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      keyed = true;
      // Runs once control is back in the event loop. The flag is thus still up while the sheet
      // handles this key and sends MarkedChanged, and down again before a later pointer move.
      QTimer::singleShot(0, this, [this] { keyed = false; });
    }
    // The key is only noted and still reaches the sheet.
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// Creates the dock, hidden at first, with its menu entry, and connects it to the sheet. The window
// is its parent and owns it.
TGlyphEditor* AddGlyphEditor(TMainWin* window) {
  auto* editor = new TGlyphEditor(window, window->Document);
  window->addDockWidget(Qt::RightDockWidgetArea, editor);
  editor->hide();
  QAction* action = window->N2->addAction(QStringLiteral("글자 편집"));
  action->setObjectName(QStringLiteral("Menu_GlyphEditor"));
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  QObject::connect(action, &QAction::triggered, editor, [window, editor] {
    Shielded([window, editor] {
      // The same command closes the dock again and gives the keyboard back to the sheet.
      if (editor->isVisible()) {
        editor->hide();
        window->Sb_Font->setFocus();
        return;
      }
      const tesvirk::GlyphSet chosen = window->ChosenGlyphs();
      // With no glyph chosen the editor keeps the one it had.
      if (!chosen.empty()) editor->SetGlyph(chosen.front().first);
      editor->show();
      editor->raise();
      editor->Canvas()->setFocus();
    });
  });
  // The glyph last pressed on the sheet, moved to with the keys, or gone to.
  QObject::connect(window->Shape_Box, &TShape::MouseDown, editor,
                   [window, editor](Qt::MouseButton button) {
                     if (button == Qt::LeftButton)
                       Shielded([&] { editor->SetGlyph(window->Sb_Font->Marked()); });
                   });
  // A child of the editor, so it lives as long as the connection that reads its flag.
  auto* keyed = new TKeyedFrame(editor);
  window->Sb_Font->installEventFilter(keyed);
  QObject::connect(window->Sb_Font, &TSheetArea::MarkedChanged, editor,
                   [keyed, editor](int64_t glyph) {
                     if (keyed->keyed && glyph >= 0) Shielded([&] { editor->SetGlyph(glyph); });
                   });
  // Slots run in the order they were connected, so this one reads the mark after those that were
  // connected to the action before it.
  QObject::connect(window->Menu_GoTo, &QAction::triggered, editor, [window, editor] {
    const int64_t glyph = window->Sb_Font->Marked();
    if (glyph >= 0) Shielded([&] { editor->SetGlyph(glyph); });
  });
  return editor;
}
