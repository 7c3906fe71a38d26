/*
 * Manages 8-bit pixel surfaces, one byte per pixel, and the picture and image objects above them.
 * A bitmap gets its new buffer first and changes its fields only once that succeeds, so a failed
 * call leaves the old surface whole. Image setters store the new value, then call a change hook.
 */
#include "Gfx_bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

std::unique_ptr<uint8_t[]> TBitmap::Allocate(int32_t width, int32_t height, size_t& stride) {
  if (width < 0 || height < 0) return nullptr;
  // Rounds each row up to a multiple of 4 bytes: width 5 gives 8, and 8 stays 8.
  stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
  const size_t rows = static_cast<size_t>(height);
  if (rows != 0 && stride > std::numeric_limits<size_t>::max() / rows) return nullptr;
  const size_t bytes = stride * rows;
  // An empty surface still gets an address, so that success and failure stay apart.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]);
}

// The new pixels are left unset; Resize is the one that keeps the old picture.
bool TBitmap::Recreate(int32_t width, int32_t height) {
  size_t stride = 0;
  std::unique_ptr<uint8_t[]> bits = Allocate(width, height, stride);
  if (!bits) return false;
  bits_ = std::move(bits);
  width_ = width;
  height_ = height;
  stride_ = stride;
  return true;
}

bool TBitmap::Resize(int32_t width, int32_t height) {
  if (width == width_ && height == height_) return true;
  size_t stride = 0;
  std::unique_ptr<uint8_t[]> bits = Allocate(width, height, stride);
  if (!bits) return false;

  std::memset(bits.get(), White, stride * static_cast<size_t>(height));
  const size_t keepWidth = static_cast<size_t>(std::min(width, width_));
  const int32_t keepRows = std::min(height, height_);
  // ScanLine still reads the old buffer here, so the fields must change after this copy. Going
  // from 10x4 to 6x8 keeps 6 pixels of 4 rows; the rest stays White.
  for (int32_t row = 0; row < keepRows && keepWidth != 0; ++row)
    std::memcpy(bits.get() + static_cast<size_t>(row) * stride, ScanLine(row), keepWidth);

  bits_ = std::move(bits);
  width_ = width;
  height_ = height;
  stride_ = stride;
  return true;
}

TBitmap& TPicture::Bitmap() {
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return *bitmap_;
}

void TImage::SetWidth(int32_t width) {
  if (width == width_) return;
  width_ = width;
  OnSizeChanged();
}

void TImage::SetHeight(int32_t height) {
  if (height == height_) return;
  height_ = height;
  OnSizeChanged();
}

void TImage::EmptyPicture() {
  picture_.Clear();
  OnPictureChanged();
}
