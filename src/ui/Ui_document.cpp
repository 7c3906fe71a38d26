#include "Ui_document.h"

#include <QUndoStack>
#include <algorithm>
#include <system_error>
#include <utility>

#include "Glyph_set.h"

namespace {

// One edit that keeps the glyph count: its bytes from before, swapped in and out.
class TGlyphEdit : public QUndoCommand {
 public:
  TGlyphEdit(TFontDocument* document, const QString& name, tesvirk::GlyphChange change)
      : QUndoCommand(name), document_(document), change_(std::move(change)) {}

  void undo() override { Swap(); }
  void redo() override {
    // Pushed after it was made: the first redo finds it done.
    if (!std::exchange(done_, false)) Swap();
  }

 private:
  void Swap() {
    const tesvirk::GlyphSpan glyphs = document_->Writable();
    if (glyphs.bits == nullptr) return;
    tesvirk::SwapChange(glyphs, change_);
    document_->TellChanged(change_.glyphs.first, change_.glyphs.count);
  }

  TFontDocument* document_;
  tesvirk::GlyphChange change_;
  bool done_ = true;
};

}  // namespace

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
  connect(history_, &QUndoStack::cleanChanged, this,
          [this](bool clean) { emit ModifiedChanged(!clean); });
}

tesvirk::Font TFontDocument::Replace(const tesvirk::GlyphView& glyphs, TFontOrigin origin) {
  // The old glyphs stay whole until every view has taken the new ones.
  tesvirk::Font gone = std::exchange(own_, {});
  glyphs_ = glyphs.bits != nullptr && glyphs.count > 0
                ? glyphs
                : tesvirk::GlyphView{nullptr, 0, glyphs.cellWidth, glyphs.cellHeight};
  origin_ = std::move(origin);
  ++generation_;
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

void TFontDocument::Push(const QString& name, tesvirk::GlyphChange change) {
  if (change.Empty()) return;
  const tesvirk::GlyphRange touched = change.glyphs;
  history_->push(new TGlyphEdit(this, name, std::move(change)));
  TellChanged(touched.first, touched.count);
}

void TFontDocument::PushCodes(const QString& name, std::vector<tesvirk::Mapping> unicode,
                              std::vector<uint8_t> widths, tesvirk::GlyphRange touched) {
  if (!HasFont()) return;
  history_->push(new TCodesEdit(this, name, std::move(unicode), std::move(widths), touched));
}

bool TFontDocument::IsModified() const {
  return !history_->isClean();
}

void TFontDocument::MarkSaved() {
  history_->setClean();
  changed_.clear();
  emit ChangedCleared();
}
