#include "Ui_document.h"

#include <QUndoStack>
#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "Glyph_set.h"

// One edit that keeps the glyph count: its bytes from before, swapped in and out.
class TGlyphEdit : public QUndoCommand {
 public:
  TGlyphEdit(TFontDocument* document, const QString& name, tesvirk::GlyphChange change)
      : QUndoCommand(name), document_(document), change_(std::move(change)) {
    // A stroke of a pixel or a few keeps its bytes here rather than in two blocks more: ten
    // thousand strokes then cost what the history is allowed.
    if (change_.patches.size() == 1 && !change_.patches.front().bytes.empty() &&
        change_.patches.front().bytes.size() <= sizeof(small_)) {
      const tesvirk::BytePatch& patch = change_.patches.front();
      smallAt_ = patch.at;
      smallLength_ = static_cast<uint8_t>(patch.bytes.size());
      std::copy(patch.bytes.begin(), patch.bytes.end(), small_);
      std::vector<tesvirk::BytePatch>().swap(change_.patches);
    }
  }

  void undo() override { Swap(); }
  void redo() override {
    // Pushed after it was made: the first redo finds it done.
    if (!std::exchange(done_, false)) Swap();
  }

 private:
  void Swap() {
    const tesvirk::GlyphSpan glyphs = document_->Writable();
    if (glyphs.bits == nullptr) return;
    const size_t held = static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes();
    if (smallLength_ > 0 && smallAt_ <= held && smallLength_ <= held - smallAt_) {
      std::swap_ranges(small_, small_ + smallLength_, glyphs.bits + smallAt_);
      document_->MarkBytes(smallAt_, smallLength_);
    }
    tesvirk::SwapChange(glyphs, change_);
    document_->TellChange(change_);
  }

  TFontDocument* document_;
  tesvirk::GlyphChange change_;
  size_t smallAt_ = 0;
  uint8_t small_[14] = {};
  uint8_t smallLength_ = 0;
  bool done_ = true;
};

// New code points and widths for the font: the old ones swapped in and out whole, as code
// changes are few and a font's table is small beside its glyphs.
class TCodesEdit : public QUndoCommand {
 public:
  TCodesEdit(TFontDocument* document, const QString& name, std::vector<tesvirk::Mapping> unicode,
             std::vector<uint8_t> widths, tesvirk::GlyphRange touched)
      : QUndoCommand(name),
        document_(document),
        unicode_(std::move(unicode)),
        widths_(std::move(widths)),
        touched_(touched) {}

  void undo() override { Swap(); }
  void redo() override { Swap(); }

 private:
  void Swap() {
    tesvirk::Font& codes = document_->origin_.codes;
    std::swap(codes.unicode, unicode_);
    std::swap(codes.widths, widths_);
    document_->TellChanged(touched_.first, touched_.count);
  }

  TFontDocument* document_;
  std::vector<tesvirk::Mapping> unicode_;
  std::vector<uint8_t> widths_;
  tesvirk::GlyphRange touched_;
};

// A change of the glyph count or order: undone and redone by the splice record, which holds
// only what the font no longer has.
class TSpliceEdit : public QUndoCommand {
 public:
  TSpliceEdit(TFontDocument* document, const QString& name, tesvirk::GlyphSplice splice)
      : QUndoCommand(name), document_(document), splice_(std::move(splice)) {}

  void undo() override { document_->SwapSplice(splice_); }
  void redo() override {
    if (!std::exchange(first_, false)) document_->SwapSplice(splice_);
  }

 private:
  TFontDocument* document_;
  tesvirk::GlyphSplice splice_;
  bool first_ = true;
};

TFontOrigin TFontOrigin::Of(const std::string& file, tesvirk::Format format,
                            const tesvirk::RawLayout& layout) {
  TFontOrigin origin;
  origin.file = file;
  origin.format = format;
  origin.layout = layout;
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (!error) origin.fileBytes = static_cast<int64_t>(size);
  const auto modified = std::filesystem::last_write_time(file, error);
  if (!error) origin.modified = modified;
  return origin;
}

TFontDocument::TFontDocument(QObject* parent) : QObject(parent), history_(new QUndoStack(this)) {
  setObjectName(QStringLiteral("Document"));
  Watch(history_);
}

void TFontDocument::Watch(QUndoStack* stack) {
  connect(stack, &QUndoStack::cleanChanged, this, [this, stack](bool clean) {
    if (stack == history_) emit ModifiedChanged(!clean);
  });
}

tesvirk::Font TFontDocument::Replace(const tesvirk::GlyphView& glyphs, TFontOrigin origin) {
  // The old glyphs stay whole until every view has taken the new ones.
  tesvirk::Font gone = std::exchange(own_, {});
  glyphs_ = glyphs.bits != nullptr && glyphs.count > 0
                ? glyphs
                : tesvirk::GlyphView{nullptr, 0, glyphs.cellWidth, glyphs.cellHeight};
  origin_ = std::move(origin);
  ++generation_;
  if (std::exchange(asideAtNext_, false)) SetHistoryAside();
  history_->clear();
  changed_.clear();
  emit FontReplaced();
  return gone;
}

tesvirk::Font TFontDocument::Hold(tesvirk::Font font, TFontOrigin origin) {
  tesvirk::Font gone = std::exchange(own_, std::move(font));
  glyphs_ = own_.bits.empty() ? tesvirk::GlyphView{nullptr, 0, own_.cellWidth, own_.cellHeight}
                              : tesvirk::GlyphView::Of(own_);
  origin_ = std::move(origin);
  ++generation_;
  if (std::exchange(asideAtNext_, false)) SetHistoryAside();
  history_->clear();
  changed_.clear();
  emit FontReplaced();
  return gone;
}

void TFontDocument::TellChanged(int64_t first, int64_t count) {
  if (!HasFont() || first < 0 || count <= 0 || first >= glyphs_.count) return;
  count = std::min(count, glyphs_.count - first);
  tesvirk::AddRange(changed_, {first, count});
  emit GlyphsChanged(first, count);
}

void TFontDocument::TellRead(int64_t first, int64_t count) {
  if (!HasFont() || first < 0 || count <= 0 || first >= glyphs_.count) return;
  emit GlyphsChanged(first, std::min(count, glyphs_.count - first));
}

tesvirk::GlyphSpan TFontDocument::Writable() {
  if (!HasFont() || (readIn_ && !readIn_()) || !HasFont()) return {};
  // Once read in, the glyphs are the program's own: the store's copy, or the document's.
  auto* bits = OwnsFont() ? own_.bits.data() : const_cast<uint8_t*>(glyphs_.bits);
  // A standard format's widths are kept with its code points.
  const std::vector<uint8_t>& widths =
      origin_.codes.widths.empty() ? own_.widths : origin_.codes.widths;
  const bool proportional = static_cast<int64_t>(widths.size()) == glyphs_.count;
  return {bits, glyphs_.count, glyphs_.cellWidth, glyphs_.cellHeight,
          proportional ? widths.data() : nullptr};
}

void TFontDocument::TellChange(const tesvirk::GlyphChange& change) {
  // Marked patch by patch: flipping glyph 2 and glyph 100 marks those two, not the 97 between.
  if (!HasFont() || glyphs_.GlyphBytes() == 0) return;
  for (const tesvirk::BytePatch& patch : change.patches)
    MarkBytes(patch.at, patch.bytes.size());
  TellRead(change.glyphs.first, change.glyphs.count);
}

void TFontDocument::MarkBytes(size_t at, size_t length) {
  const auto glyphBytes = static_cast<int64_t>(glyphs_.GlyphBytes());
  if (!HasFont() || glyphBytes == 0 || length == 0) return;
  const int64_t first = static_cast<int64_t>(at) / glyphBytes;
  const int64_t end = (static_cast<int64_t>(at + length) + glyphBytes - 1) / glyphBytes;
  if (first < glyphs_.count)
    tesvirk::AddRange(changed_, {first, std::min(end, glyphs_.count) - first});
}

void TFontDocument::Push(const QString& name, tesvirk::GlyphChange change) {
  if (change.Empty()) return;
  // Marked before the step keeps a small patch's bytes in its own place, out of the change.
  for (const tesvirk::BytePatch& patch : change.patches)
    MarkBytes(patch.at, patch.bytes.size());
  const tesvirk::GlyphRange touched = change.glyphs;
  history_->push(new TGlyphEdit(this, name, std::move(change)));
  TellRead(touched.first, touched.count);
}

void TFontDocument::PushCodes(const QString& name, std::vector<tesvirk::Mapping> unicode,
                              std::vector<uint8_t> widths, tesvirk::GlyphRange touched) {
  if (!HasFont()) return;
  history_->push(new TCodesEdit(this, name, std::move(unicode), std::move(widths), touched));
}

bool TFontDocument::HoldWhole() {
  if (OwnsFont()) return true;
  const tesvirk::GlyphSpan glyphs = Writable();
  if (glyphs.bits == nullptr) return false;
  tesvirk::Font font;
  font.cellWidth = glyphs.cellWidth;
  font.cellHeight = glyphs.cellHeight;
  try {
    font.bits.assign(glyphs.bits,
                     glyphs.bits + static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes());
  } catch (const std::bad_alloc&) {
    return false;
  }
  own_ = std::move(font);
  glyphs_ = tesvirk::GlyphView::Of(own_);
  emit FontReplaced();
  return true;
}

template <typename TEdit>
tesvirk::Problem TFontDocument::Reshape(TEdit edit) {
  tesvirk::Problem problem;
  if (!OwnsFont()) {
    problem.status = tesvirk::Status::EmptyFont;
    return problem;
  }
  // The code points and widths of a standard format live with its origin; the edit takes them
  // with the glyphs and gives them back.
  tesvirk::Font& codes = origin_.codes;
  const bool codeWidths = !codes.widths.empty();
  const bool ownWidths = !own_.widths.empty();
  if (codeWidths) own_.widths = std::move(codes.widths);
  std::vector<tesvirk::Mapping> ownCodes = std::exchange(own_.unicode, std::move(codes.unicode));
  try {
    problem = edit(own_);
  } catch (const std::bad_alloc&) {
    problem.status = tesvirk::Status::OutOfMemory;
  }
  codes.unicode = std::exchange(own_.unicode, std::move(ownCodes));
  if (codeWidths) {
    codes.widths = own_.widths;
    if (!ownWidths) own_.widths.clear();
  }
  glyphs_ = tesvirk::GlyphView::Of(own_);
  if (origin_.IsRaw()) origin_.layout.count = own_.Count();
  return problem;
}

void TFontDocument::TellReshaped(const tesvirk::GlyphSplice& splice) {
  // Every glyph from the first one the splice touched on has another glyph at its number now.
  int64_t first = splice.glyphs.empty() ? 0 : splice.glyphs.front().first;
  if (splice.kind == tesvirk::GlyphSplice::Kind::Move) first = std::min(first, splice.to);
  emit FontReplaced();
  if (first < glyphs_.count) tesvirk::AddRange(changed_, {first, glyphs_.count - first});
  if (first < glyphs_.count) emit GlyphsChanged(first, glyphs_.count - first);
}

tesvirk::Problem TFontDocument::SwapSplice(tesvirk::GlyphSplice& splice) {
  const tesvirk::Problem problem =
      Reshape([&](tesvirk::Font& font) { return tesvirk::SwapSplice(font, splice); });
  TellReshaped(splice);
  return problem;
}

void TFontDocument::PushSplice(const QString& name, tesvirk::GlyphSplice& splice) {
  TellReshaped(splice);
  // The caller keeps what was done; the history keeps what it takes to undo it.
  tesvirk::GlyphSplice told;
  told.kind = splice.kind;
  told.glyphs = splice.glyphs;
  told.to = splice.to;
  told.done = splice.done;
  history_->push(new TSpliceEdit(this, name, std::exchange(splice, std::move(told))));
}

tesvirk::Problem TFontDocument::InsertBlank(const QString& name, int64_t at, int64_t count,
                                            tesvirk::GlyphSplice& splice) {
  tesvirk::Problem problem = Reshape(
      [&](tesvirk::Font& font) { return tesvirk::InsertBlankGlyphs(font, at, count, splice); });
  if (!problem && !splice.Empty()) PushSplice(name, splice);
  return problem;
}

tesvirk::Problem TFontDocument::Delete(const QString& name, const tesvirk::GlyphSet& which,
                                       tesvirk::GlyphSplice& splice) {
  tesvirk::Problem problem =
      Reshape([&](tesvirk::Font& font) { return tesvirk::DeleteGlyphs(font, which, splice); });
  if (!problem && !splice.Empty()) PushSplice(name, splice);
  return problem;
}

tesvirk::Problem TFontDocument::Move(const QString& name, const tesvirk::GlyphSet& which,
                                     int64_t before, tesvirk::GlyphSplice& splice) {
  tesvirk::Problem problem = Reshape(
      [&](tesvirk::Font& font) { return tesvirk::MoveGlyphs(font, which, before, splice); });
  if (!problem && !splice.Empty()) PushSplice(name, splice);
  return problem;
}

bool TFontDocument::IsModified() const {
  return !history_->isClean();
}

void TFontDocument::MarkSaved() {
  history_->setClean();
  changed_.clear();
  emit ChangedCleared();
}

void TFontDocument::SetHistoryAside() {
  if (aside_ != nullptr) return;
  const bool modified = IsModified();
  aside_ = std::exchange(history_, new QUndoStack(this));
  changedAside_ = changed_;
  Watch(history_);
  emit HistorySwapped();
  if (modified) emit ModifiedChanged(false);
}

void TFontDocument::BringHistoryBack() {
  EndAside(true);
}

void TFontDocument::DropHistoryAside() {
  EndAside(false);
}

void TFontDocument::EndAside(bool keep) {
  if (aside_ == nullptr) return;
  const bool modified = IsModified();
  tesvirk::GlyphSet marks = std::exchange(changedAside_, {});
  // Nothing writes to a font before it is wholly read, so the stand-in holds no step; should one
  // have come all the same, it stays rather than be lost.
  if (!keep && history_->count() > 0) {
    delete std::exchange(aside_, nullptr);
    return;
  }
  if (!keep) aside_->clear();
  QUndoStack* standIn = std::exchange(history_, std::exchange(aside_, nullptr));
  delete standIn;
  emit HistorySwapped();
  if (IsModified() != modified) emit ModifiedChanged(IsModified());
  if (keep && !marks.empty() && HasFont()) {
    changed_ = std::move(marks);
    emit GlyphsChanged(0, glyphs_.count);
  }
}
