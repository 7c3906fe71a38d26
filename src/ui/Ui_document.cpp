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

void TFontDocument::Replace(const tesvirk::GlyphView& glyphs, TFontOrigin origin) {
  glyphs_ = glyphs.bits != nullptr && glyphs.count > 0
                ? glyphs
                : tesvirk::GlyphView{nullptr, 0, glyphs.cellWidth, glyphs.cellHeight};
  origin_ = std::move(origin);
  ++generation_;
  emit FontReplaced();
}

void TFontDocument::TellChanged(int64_t first, int64_t count) {
  if (!HasFont() || first < 0 || count <= 0 || first >= glyphs_.count) return;
  emit GlyphsChanged(first, std::min(count, glyphs_.count - first));
}
