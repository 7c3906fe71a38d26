/*
 * Turns glyphs into clipboard data and clipboard data back into glyphs. Copying builds up to three
 * forms in one QMimeData, of which the first must succeed. Pasting takes the first form on offer
 * and does not fall back to the next when reading it fails. The form it tried comes back beside
 * the problem, and PasteProblemText needs both to choose its wording.
 */
#include "Ui_clipboard.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <string>
#include <vector>

#include "Glyph_clipboard.h"
#include "Problem_text.h"

using tesvirk::Problem;
using tesvirk::Status;

QMimeData* MakeGlyphsMime(const tesvirk::Font& glyphs, const tesvirk::GlyphSet& numbers,
                          Problem& problem) {
  std::vector<uint8_t> own;
  problem = tesvirk::WriteClipData(glyphs, own);
  if (problem) return nullptr;
  // The object has no parent, so it belongs to the caller.
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(tesvirk::GlyphsMimeType),
                QByteArray(reinterpret_cast<const char*>(own.data()), qsizetype(own.size())));
  std::vector<uint8_t> png;
  // A failure here or in the text below only leaves that form out; `problem` stays clear because
  // the own data is already in place.
  if (!tesvirk::WriteClipPng(glyphs, png)) {
    const QByteArray bytes(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    // Served as it is to a program that asks for PNG; the picture for those that ask for any
    // other kind.
    mime->setData(QStringLiteral("image/png"), bytes);
    mime->setImageData(QImage::fromData(bytes, "PNG"));
  }
  std::string text;
  if (!tesvirk::WriteClipText(glyphs, numbers, text)) mime->setText(QString::fromStdString(text));
  return mime;
}

namespace {

Problem Fail(Status status, tesvirk::Detail about = tesvirk::Detail::None,
             std::string detail = {}) {
  Problem problem;
  problem.status = status;
  problem.about = about;
  problem.detail = std::move(detail);
  return problem;
}

// The picture another program put on the clipboard, in whatever image type it chose.
QImage ImageOf(const QMimeData* mime) {
  if (mime->hasImage()) {
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (!image.isNull()) return image;
  }
  for (const QString& format : mime->formats()) {
    if (!format.startsWith(QLatin1String("image/"))) continue;
    // No format is named, so Qt recognises the picture by its content, and a type it cannot decode
    // just leads on to the next one.
    const QImage image = QImage::fromData(mime->data(format));
    if (!image.isNull()) return image;
  }
  return {};
}

// Looks only at what is offered and decodes nothing, so a picture that turns out unreadable is
// reported as such instead of being passed over for text.
bool HasImage(const QMimeData* mime) {
  if (mime->hasImage()) return true;
  for (const QString& format : mime->formats())
    if (format.startsWith(QLatin1String("image/"))) return true;
  return false;
}

}  // namespace

Problem ReadGlyphsMime(const QMimeData* mime, int32_t cellWidth, int32_t cellHeight,
                       tesvirk::Font& glyphs, TClipForm& form) {
  form = TClipForm::None;
  if (mime == nullptr) return Fail(Status::EmptyFont);
  const QString own = QString::fromLatin1(tesvirk::GlyphsMimeType);
  if (mime->hasFormat(own)) {
    form = TClipForm::Own;
    const QByteArray data = mime->data(own);
    return tesvirk::ReadClipData(
        {reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())}, glyphs);
  }
  if (HasImage(mime)) {
    form = TClipForm::Image;
    const QImage image = ImageOf(mime);
    if (image.isNull()) return Fail(Status::UnknownFormat);
    // The sides are widened first because their product can exceed 32 bits: 65536 x 65536 is
    // 4294967296.
    const int64_t width = image.width();
    const int64_t height = image.height();
    // Refused before a pixel of it is turned into another form.
    if (width * height > tesvirk::MaxClipImagePixels) {
      return Fail(Status::TooLarge, tesvirk::Detail::Size,
                  std::to_string(width) + "x" + std::to_string(height));
    }
    // This format fixes the byte order in memory as red, green, blue, alpha on every machine, so
    // the reader can take plain bytes.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return Fail(Status::OutOfMemory);
    return tesvirk::ReadClipImage(rgba.constBits(), width, height, rgba.bytesPerLine(), cellWidth,
                                  cellHeight, glyphs);
  }
  if (mime->hasText()) {
    form = TClipForm::Text;
    // Kept in a local because the reader is given a pointer into these bytes, not a copy.
    const QByteArray text = mime->text().toUtf8();
    return tesvirk::ReadClipText({text.constData(), size_t(text.size())}, glyphs);
  }
  return Fail(Status::EmptyFont);
}

QString PasteProblemText(const Problem& problem, TClipForm form) {
  const char* lead = "클립보드에 붙여 넣을 글자가 없습니다.";
  if (problem.status == Status::EmptyFont) return QString::fromUtf8(lead);
  switch (form) {
    case TClipForm::Image:
      lead = problem.status == Status::TooLarge
                 ? "클립보드의 그림이 너무 커서 붙여 넣을 수 없습니다."
                 : "클립보드의 그림을 글자로 읽을 수 없습니다.";
      break;
    case TClipForm::Text:
      lead = problem.status == Status::TooLarge
                 ? "클립보드의 글이 너무 길어서 붙여 넣을 수 없습니다."
                 : "클립보드의 글은 글자를 나타내는 형식이 아닙니다.";
      break;
    // Covers the own form. ReadGlyphsMime returns TClipForm::None only with EmptyFont, which was
    // answered above.
    default:
      lead = "클립보드의 글자 데이터가 잘못되어 붙여 넣을 수 없습니다.";
      break;
  }
  return QString::fromStdString(tesvirk::KoreanNotice(problem, lead));
}
