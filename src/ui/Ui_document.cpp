#include "Ui_document.h"

#include <algorithm>
#include <system_error>
#include <utility>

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

TFontDocument::TFontDocument(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("Document"));
}

tesvirk::Font TFontDocument::Replace(const tesvirk::GlyphView& glyphs, TFontOrigin origin) {
  // The old glyphs stay whole until every view has taken the new ones.
  tesvirk::Font gone = std::exchange(own_, {});
  glyphs_ = glyphs.bits != nullptr && glyphs.count > 0
                ? glyphs
                : tesvirk::GlyphView{nullptr, 0, glyphs.cellWidth, glyphs.cellHeight};
  origin_ = std::move(origin);
  ++generation_;
  emit FontReplaced();
  return gone;
}

tesvirk::Font TFontDocument::Hold(tesvirk::Font font, TFontOrigin origin) {
  tesvirk::Font gone = std::exchange(own_, std::move(font));
  glyphs_ = own_.bits.empty() ? tesvirk::GlyphView{nullptr, 0, own_.cellWidth, own_.cellHeight}
                              : tesvirk::GlyphView::Of(own_);
  origin_ = std::move(origin);
  ++generation_;
  emit FontReplaced();
  return gone;
}

void TFontDocument::TellChanged(int64_t first, int64_t count) {
  if (!HasFont() || first < 0 || count <= 0 || first >= glyphs_.count) return;
  emit GlyphsChanged(first, std::min(count, glyphs_.count - first));
}
