// The 8-bit image surface the glyph drawing paints into: an image control with its
// picture, and the picture's bitmap of one byte a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// One byte a pixel, rows from the top. A pixel's byte is a grey level: 0 is black (ink),
// 255 white (background), the values between the greys in order.
class TBitmap {
 public:
  static constexpr uint8_t Black = 0;
  static constexpr uint8_t White = 255;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // Each gives the bitmap a new surface of the new size, white all over with the old content
  // copied in at the top-left corner, as much as fits. Setting the current value changes
  // nothing. False, with the bitmap as it was, when the new surface cannot be had.
  bool SetWidth(int32_t width) { return Resize(width, height_); }
  bool SetHeight(int32_t height) { return Resize(width_, height); }

  // Replaces the surface by one of the given size whose pixels are left for the caller to
  // write, every one of them: for a picture drawn whole, so that it is written only once.
  // False, with the bitmap as it was, when the surface cannot be had.
  bool Recreate(int32_t width, int32_t height);

  // Address of the first pixel of `row`, for rows 0 to Height() - 1.
  uint8_t* ScanLine(int32_t row) { return bits_.get() + static_cast<size_t>(row) * stride_; }
  const uint8_t* ScanLine(int32_t row) const {
    return bits_.get() + static_cast<size_t>(row) * stride_;
  }
  // Rows are padded to four bytes so that toolkits can wrap them as an image in place.
  size_t BytesPerLine() const { return stride_; }

 private:
  bool Resize(int32_t width, int32_t height);
  // A surface of the given size with its contents undefined, or nullptr.
  static std::unique_ptr<uint8_t[]> Allocate(int32_t width, int32_t height, size_t& stride);

  std::unique_ptr<uint8_t[]> bits_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  size_t stride_ = 0;
};

// Holds at most one bitmap. Asking for the bitmap of an empty picture makes an empty one.
class TPicture {
 public:
  TBitmap& Bitmap();
  const TBitmap* Peek() const { return bitmap_.get(); }
  void Clear() { bitmap_.reset(); }

 private:
  std::unique_ptr<TBitmap> bitmap_;
};

// An image control: a size of its own and a picture shown unscaled from its top-left corner.
// A toolkit widget derives from it and follows its size and picture through the hooks.
class TImage {
 public:
  // The largest width or height an image may take. Qt caps a widget at 2^24 - 1 pixels,
  // and the sheet's panel adds a pixel of bevel on each side.
  static constexpr int32_t MaxExtent = (1 << 24) - 1 - 2;

  virtual ~TImage() = default;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Resize the control only; the picture is not touched.
  void SetWidth(int32_t width);
  void SetHeight(int32_t height);

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  // Releases the picture's bitmap; the image then shows nothing until a new one is made.
  void EmptyPicture();
  // Tells the image that its picture has a new surface, so it must be shown again.
  void PictureChanged() { OnPictureChanged(); }

 protected:
  TImage(int32_t width, int32_t height) : width_(width), height_(height) {}
  virtual void OnSizeChanged() {}
  virtual void OnPictureChanged() {}

 private:
  int32_t width_;
  int32_t height_;
  TPicture picture_;
};

// An image with no toolkit behind it, for drawing off screen.
class TMemoryImage final : public TImage {
 public:
  TMemoryImage(int32_t width = 0, int32_t height = 0) : TImage(width, height) {}
};
