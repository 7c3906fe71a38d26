#include "Src_quorvin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "File_io.h"
#include "File_map.h"
#include "Font_draw.h"
#include "Problem_text.h"

#include "Gfx_bitmap.h"
#include "_sys_system.h"

TFontStore FontStore;

namespace {

TSheetHost* sheetHost = nullptr;

TGlyphsWatcher& Watcher() {
  static TGlyphsWatcher watcher;
  return watcher;
}

void TellWatcher(bool wentBack) {
  if (const TGlyphsWatcher& watcher = Watcher()) watcher(wentBack);
}

constexpr int32_t GlyphRows = 16;

bool Refuse(const char* message) {
  ShowNotice(notice::Caption, "%s", message);
  return false;
}

// The notice `lead`, then the file and what the system said of it.
bool Refuse(const char* lead, const tesvirk::Problem& problem) {
  ShowNotice(notice::Caption, "%s", tesvirk::KoreanNotice(problem, lead).c_str());
  return false;
}

tesvirk::Problem FileProblem(tesvirk::Status status, const char* fileName, int32_t error = 0) {
  tesvirk::Problem problem;
  problem.status = status;
  problem.file = fileName;
  problem.error = error;
  return problem;
}

void Release(TFontStore& store);

// Empties `store` without telling the watcher: for glyphs no view was given (a font read in
// part, the font to go back to) or that every view has let go of already.
void Drop(TFontStore& store) {
  TFontStore gone;
  std::swap(gone, store);
  Release(gone);
}

// Gives back what `store` holds: its glyphs, its file and the font held before it.
void Release(TFontStore& store) {
  if (store.MappedBytes != 0) {
    tesvirk::UnmapFile(store.Kind == 1 ? store.Glyphs1Byte : store.Glyphs2Byte, store.MappedBytes);
  } else {
    if (store.Kind == 1) delete[] store.Glyphs1Byte;
    if (store.Kind == 2) delete[] store.Glyphs2Byte;
  }
  if (store.MappedFile >= 0) ::close(store.MappedFile);
  if (store.Previous != nullptr) {
    Drop(*store.Previous);
    delete store.Previous;
  }
}

// Ink masks for the eight pixels of one glyph byte, as they lie in memory: the byte of
// pixel k is 0xFF when bit 0x80 >> k is set. Clearing the masked bytes inks those pixels.
constexpr std::array<uint64_t, 256> MakeInkMasks() {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    uint64_t mask = 0;
    for (int k = 0; k < 8; ++k) {
      if ((bits & (0x80 >> k)) == 0) continue;
      const int shift = std::endian::native == std::endian::little ? 8 * k : 8 * (7 - k);
      mask |= uint64_t{0xFF} << shift;
    }
    masks[bits] = mask;
  }
  return masks;
}
constexpr std::array<uint64_t, 256> InkMasks = MakeInkMasks();

inline void InkEight(uint8_t* pixels, uint8_t bits) {
  uint64_t eight;
  std::memcpy(&eight, pixels, sizeof eight);
  eight &= ~InkMasks[bits];
  std::memcpy(pixels, &eight, sizeof eight);
}

// Height in pixels of the sheet of `count` glyphs: as many cell rows as the glyphs need.
int64_t SheetHeight(int32_t count, int32_t cellHeight) {
  return (int64_t{count} + SheetColumns - 1) / SheetColumns * cellHeight;
}

// The buffer of the kind held, or nullptr.
const uint8_t* HeldGlyphs(const TFontStore& store) {
  return store.Kind == 1 ? store.Glyphs1Byte : store.Kind == 2 ? store.Glyphs2Byte : nullptr;
}

// Fits the picture's bitmap to the image; nullptr when its surface cannot be had.
TBitmap* FitBitmap(TImage& image) {
  TBitmap& bitmap = image.Picture().Bitmap();
  if (bitmap.Width() == image.Width() && bitmap.Height() == image.Height()) return &bitmap;
  const bool fitted = bitmap.SetWidth(image.Width()) && bitmap.SetHeight(image.Height());
  image.PictureChanged();
  return fitted ? &bitmap : nullptr;
}

// Reads `fileName` as kind `filterIndex` into `store`, which is empty. Returns the notice to
// show, with `problem` saying of the file why, or nullptr once the font is held; `store` may
// then hold a buffer either way.
const char* ReadFont(TFontStore& store, const char* fileName, int32_t filterIndex,
                     tesvirk::Problem& problem) {
  problem = FileProblem(tesvirk::Status::Ok, fileName);
  // O_NONBLOCK: a FIFO with no writer would otherwise hang the window for good.
  const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = FileProblem(tesvirk::Status::CannotOpen, fileName, errno);
    return notice::CannotOpen;
  }
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat entry;
  if (::fstat(fd, &entry) != 0) {
    problem = FileProblem(tesvirk::Status::CannotOpen, fileName, errno);
    return notice::CannotOpen;
  }
  if (!S_ISREG(entry.st_mode)) {
    problem = FileProblem(tesvirk::Status::NotAFile, fileName);
    problem.about = S_ISDIR(entry.st_mode)    ? tesvirk::Detail::Folder
                    : S_ISFIFO(entry.st_mode) ? tesvirk::Detail::Fifo
                    : S_ISSOCK(entry.st_mode) ? tesvirk::Detail::Socket
                                              : tesvirk::Detail::Device;
    return notice::CannotOpen;
  }

  int32_t glyphBytes = 0;
  switch (filterIndex) {
    case 1:
      store.SetKind(1);
      glyphBytes = 16;
      store.SetCellWidth(8);
      break;
    case 2:
      store.SetKind(2);
      glyphBytes = 32;
      store.SetCellWidth(16);
      break;
    default:
      return notice::WrongFormat;
  }
  if (entry.st_size > tesvirk::MaxFileBytes) {
    problem = FileProblem(tesvirk::Status::TooLarge, fileName);
    problem.about = tesvirk::Detail::FileSize;
    return notice::TooLarge;
  }
  const auto size = static_cast<int32_t>(entry.st_size);
  store.SetCount(size / glyphBytes);
  store.SetCellHeight(GlyphRows);
  store.TailBytes = size % glyphBytes;
  if (store.Count == 0) return notice::NoWholeGlyph;

  const int64_t sheetHeight = SheetHeight(store.Count, store.CellHeight);
  if (sheetHost != nullptr && sheetHeight > TImage::MaxExtent) return notice::SheetTooLarge;

  // With memory overcommitted, an allocation larger than the machine succeeds and the
  // program is killed while filling it; refuse such a font while a notice can still be shown.
  const size_t bytes = static_cast<size_t>(store.Count) * static_cast<size_t>(glyphBytes);
  const uint64_t sheetBytes = sheetHost == nullptr
                                  ? 0
                                  : static_cast<uint64_t>(sheetHeight) * SheetColumns *
                                        static_cast<uint64_t>(store.CellWidth);
  const uint64_t memory = PhysicalMemory();
  if (memory != 0 && bytes + sheetBytes > memory) return notice::OutOfMemory;

  // A large file is shown before it is read: copying it alone would keep the window waiting.
  if (bytes >= TFontStore::MapAtBytes) {
    uint8_t* mapped = tesvirk::MapFile(fd, bytes);
    const int kept = mapped == nullptr ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept >= 0) {
      (store.Kind == 1 ? store.Glyphs1Byte : store.Glyphs2Byte) = mapped;
      store.MappedBytes = bytes;
      store.MappedFile = kept;
      const char* slash = std::strrchr(fileName, '/');
      std::snprintf(store.MappedName, sizeof store.MappedName, "%s",
                    slash == nullptr ? fileName : slash + 1);
      return nullptr;
    }
    tesvirk::UnmapFile(mapped, bytes);
  }

  uint8_t* glyphs = new (std::nothrow) uint8_t[bytes];
  if (glyphs == nullptr) return notice::OutOfMemory;
  (store.Kind == 1 ? store.Glyphs1Byte : store.Glyphs2Byte) = glyphs;

  // The tail is read too, and a byte past it asked for: a file of another size than fstat said
  // changed while it was read, and what was read of it is no font.
  uint8_t tail[33];
  const size_t tailWanted = static_cast<size_t>(store.TailBytes) + 1;
  size_t done = 0;
  while (done < bytes + tailWanted) {
    const bool inGlyphs = done < bytes;
    const ssize_t got = inGlyphs ? ::read(fd, glyphs + done, bytes - done)
                                 : ::read(fd, tail + (done - bytes), bytes + tailWanted - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = FileProblem(tesvirk::Status::ReadFailed, fileName, errno);
      return notice::NotReadToEnd;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  if (done != bytes + tailWanted - 1) {
    problem = FileProblem(tesvirk::Status::FileChanged, fileName);
    return notice::NotReadToEnd;
  }
  return nullptr;
}

}  // namespace

void SetSheetHost(TSheetHost* host) {
  sheetHost = host;
}

void SetGlyphsWatcher(TGlyphsWatcher watcher) {
  Watcher() = std::move(watcher);
}

TSheetHost* SheetHost() {
  return sheetHost;
}

bool TFontStore::Load(const char* fileName, int32_t filterIndex) {
  TFontStore loaded;
  tesvirk::Problem problem;
  if (const char* failure = ReadFont(loaded, fileName, filterIndex, problem)) {
    Drop(loaded);
    return Refuse(failure, problem);
  }
  std::swap(*this, loaded);
  if (sheetHost == nullptr || DrawSheet(sheetHost->SheetImage())) {
    // The font to go back to is the last one wholly read: one still reading is dropped.
    TFontStore* back = nullptr;
    if (loaded.IsReading()) {
      back = std::exchange(loaded.Previous, nullptr);
    } else if (IsReading() && loaded.IsLoaded()) {
      back = new (std::nothrow) TFontStore;
      if (back != nullptr) std::swap(*back, loaded);
    }
    loaded.Clear();
    if (IsReading()) {
      Previous = back;
    } else if (back != nullptr) {
      Drop(*back);
      delete back;
    }
    return true;
  }
  // No sheet for the new font: the old one comes back, drawn again, or nothing when even that
  // cannot be had.
  std::swap(*this, loaded);
  loaded.Clear();
  if (!DrawSheet(sheetHost->SheetImage())) {
    Clear();
    DrawSheet(sheetHost->SheetImage());
  }
  return Refuse(notice::OutOfMemory);
}

bool TFontStore::ReadOn(size_t bytes) {
  if (!IsReading()) return true;
  auto* glyphs = const_cast<uint8_t*>(HeldGlyphs(*this));
  const size_t count = std::clamp<size_t>(bytes, 1, MappedBytes - ReadBytes);
  const int64_t fileBytes = static_cast<int64_t>(MappedBytes) + TailBytes;
  const tesvirk::CopyResult copied =
      tesvirk::CopyMappedBytes(MappedFile, fileBytes, glyphs, MappedBytes, ReadBytes, count);
  if (copied != tesvirk::CopyResult::Copied) {
    const tesvirk::Problem problem =
        copied == tesvirk::CopyResult::Changed
            ? FileProblem(tesvirk::Status::FileChanged, MappedName)
            : FileProblem(tesvirk::Status::ReadFailed, MappedName, errno);
    // The font before comes back, and is shown, before the failed one's memory goes and
    // before the notice, under which the window may be drawn again.
    TFontStore failed;
    std::swap(failed, *this);
    if (TFontStore* previous = std::exchange(failed.Previous, nullptr)) {
      std::swap(*this, *previous);
      delete previous;
    }
    TellWatcher(true);
    Drop(failed);
    if (sheetHost != nullptr) DrawSheet(sheetHost->SheetImage());
    return Refuse(notice::NotReadToEnd, problem);
  }
  ReadBytes += count;
  if (ReadBytes < MappedBytes) return true;
  ::close(std::exchange(MappedFile, -1));
  if (Previous != nullptr) {
    Drop(*Previous);
    delete std::exchange(Previous, nullptr);
  }
  return true;
}

bool TFontStore::ReadAll() {
  return ReadOn(MappedBytes);
}

void TFontStore::DropReading() {
  if (!IsReading()) return;
  TFontStore dropped;
  std::swap(dropped, *this);
  if (TFontStore* previous = std::exchange(dropped.Previous, nullptr)) {
    std::swap(*this, *previous);
    delete previous;
  }
  Drop(dropped);
}

bool TFontStore::Save(const char* fileName) {
  if (!ReadAll()) return false;
  if (!IsLoaded()) return false;
  const size_t bytes = static_cast<size_t>(Count) * (Kind == 1 ? 16u : 32u);
  const tesvirk::Problem problem = tesvirk::ReplaceFile(fileName, {HeldGlyphs(*this), bytes});
  if (problem.status == tesvirk::Status::CannotCreate) return Refuse(notice::CannotCreate, problem);
  if (problem) return Refuse(notice::CannotWrite, problem);
  return true;
}

bool TFontStore::Hold(const uint8_t* glyphs, int32_t count, int32_t kind) {
  if ((kind != 1 && kind != 2) || count <= 0 || glyphs == nullptr) return false;
  const size_t bytes = static_cast<size_t>(count) * GlyphRows * static_cast<size_t>(kind);
  uint8_t* held = new (std::nothrow) uint8_t[bytes];
  if (held == nullptr) return Refuse(notice::OutOfMemory);
  std::memcpy(held, glyphs, bytes);
  TFontStore gone;
  std::swap(gone, *this);
  (kind == 1 ? Glyphs1Byte : Glyphs2Byte) = held;
  Kind = kind;
  Count = count;
  CellWidth = 8 * kind;
  CellHeight = GlyphRows;
  gone.Clear();
  if (sheetHost != nullptr && !DrawSheet(sheetHost->SheetImage())) {
    Clear();
    return Refuse(notice::OutOfMemory);
  }
  return true;
}

void TFontStore::Clear() {
  TFontStore gone;
  std::swap(gone, *this);
  if (HeldGlyphs(gone) != nullptr) TellWatcher(false);
  Release(gone);
}

bool TFontStore::IsLoaded() const {
  return (Kind == 1 && Glyphs1Byte != nullptr && Count != 0) ||
         (Kind == 2 && Glyphs2Byte != nullptr && Count != 0);
}

void TFontStore::DrawGlyph(TImage& image, int32_t x, int32_t y, int32_t index) {
  const uint8_t* glyphs = HeldGlyphs(*this);
  if (glyphs == nullptr || index < 0 || index >= Count) return;
  TBitmap* bitmap = FitBitmap(image);
  if (bitmap == nullptr) return;

  const int32_t rowBytes = Kind;  // one byte a row for kind 1, two for kind 2
  const uint8_t* glyph = glyphs + static_cast<size_t>(index) * GlyphRows * rowBytes;
  const int64_t right = int64_t{x} + 8 * rowBytes;
  const bool inside =
      x >= 0 && y >= 0 && right <= bitmap->Width() && int64_t{y} + GlyphRows <= bitmap->Height();

  for (int32_t r = 0; r < GlyphRows; ++r) {
    const int64_t row = int64_t{y} + r;
    if (!inside && (row < 0 || row >= bitmap->Height())) continue;
    for (int32_t j = 0; j < rowBytes; ++j) {
      const uint8_t bits = glyph[r * rowBytes + j];
      if (bits == 0) continue;
      if (inside) {
        InkEight(bitmap->ScanLine(static_cast<int32_t>(row)) + x + 8 * j, bits);
        continue;
      }
      for (int32_t k = 0; k < 8; ++k) {
        const int64_t px = int64_t{x} + 8 * j + k;
        if ((bits & (0x80 >> k)) != 0 && px >= 0 && px < bitmap->Width())
          bitmap->ScanLine(static_cast<int32_t>(row))[px] = TBitmap::Black;
      }
    }
  }
}

bool TFontStore::DrawSheet(TImage& image) {
  image.EmptyPicture();
  const int64_t width = int64_t{CellWidth} * SheetColumns;
  const int64_t height = SheetHeight(Count, CellHeight);
  const bool fits = width <= TImage::MaxExtent && height <= TImage::MaxExtent;
  image.SetWidth(fits ? static_cast<int32_t>(width) : 0);
  image.SetHeight(fits ? static_cast<int32_t>(height) : 0);
  if (sheetHost != nullptr) sheetHost->SheetResized();
  if (!fits) return false;
  if (Count == 0) return true;

  // The sheet is sized from the cell, its rows from the kind: they agree after any load.
  const uint8_t* glyphs = HeldGlyphs(*this);
  const bool consistent = glyphs != nullptr && CellWidth == 8 * Kind && CellHeight == GlyphRows;
  TBitmap& bitmap = image.Picture().Bitmap();
  if (!consistent || !bitmap.Recreate(image.Width(), image.Height())) {
    image.EmptyPicture();
    image.SetHeight(0);
    if (sheetHost != nullptr) sheetHost->SheetResized();
    return false;
  }
  tesvirk::Surface surface{bitmap.ScanLine(0), bitmap.BytesPerLine(), bitmap.Width(),
                           bitmap.Height()};
  tesvirk::PaintSheet({glyphs, Count, CellWidth}, tesvirk::SheetLayout{SheetColumns, 1, false}, 0,
                      0, surface);
  image.PictureChanged();
  return true;
}
