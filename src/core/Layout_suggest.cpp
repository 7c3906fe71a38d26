#include "Layout_suggest.h"

#include <algorithm>
#include <array>
#include <bit>

namespace tesvirk {

namespace {

constexpr int64_t UsualCounts[] = {96, 128, 256, 512, 1024, 360, 400};

// A file up to this size is looked at whole; a larger one through one piece at its start (which
// holds the glyphs a PC font is known by) and evenly spread pieces after it.
constexpr uint64_t WholeLimit = 64 << 10;
constexpr uint64_t HeadBytes = 16 << 10;
constexpr uint64_t PieceBytes = 4 << 10;
constexpr int PieceCount = 15;

// Glyph bytes looked at for each cell: a quick look at every cell when the size fits no usual
// count, a closer one at the cells that come out best.
constexpr int64_t CloseLook = 16 << 10;
constexpr int64_t QuickLook = 1 << 10;
constexpr size_t CloseLooks = 16;

struct Piece {
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;
};

struct Cell {
  int32_t rowBytes = 1;
  int32_t height = 16;
  int64_t count = 0;
  int64_t tail = 0;
  int64_t GlyphBytes() const { return int64_t{rowBytes} * height; }
};

struct Evidence {
  int64_t glyphs = 0;
  int64_t empty = 0;
  int64_t ink = 0;
  int64_t rowAnd = 0, rowOr = 0;        // each row against the one above it in the glyph
  int64_t bitAnd = 0, bitOr = 0;        // each pixel against its right neighbour in the same byte
  int64_t seamAnd = 0, seamOr = 0;      // the same across the bytes of a row
  int64_t belowAnd = 0, belowOr = 0;    // a glyph's last row against the next glyph's first
  int64_t besideAnd = 0, besideOr = 0;  // a glyph's right column against the next's left one
  std::array<int64_t, MaxCellSide> rowInk{};
  // Per byte of a row, how often each value of its high and its low four bits comes.
  std::array<std::array<int32_t, 16>, 8> highNibbles{}, lowNibbles{};
};

// The build targets CPUs without a popcount instruction, where std::popcount is a call.
constexpr std::array<uint8_t, 256> BitCounts = [] {
  std::array<uint8_t, 256> counts{};
  for (uint32_t v = 0; v < 256; ++v)
    counts[v] = static_cast<uint8_t>(std::popcount(v));
  return counts;
}();

int Bits(uint32_t byte) {
  return BitCounts[byte & 0xFF];
}

// Neighbouring pixels within a byte that are both ink, and that are not both blank.
constexpr std::array<uint8_t, 256> PairsBoth = [] {
  std::array<uint8_t, 256> counts{};
  for (uint32_t v = 0; v < 256; ++v)
    counts[v] = static_cast<uint8_t>(std::popcount(v & (v >> 1)));
  return counts;
}();
constexpr std::array<uint8_t, 256> PairsAny = [] {
  std::array<uint8_t, 256> counts{};
  for (uint32_t v = 0; v < 256; ++v)
    counts[v] = static_cast<uint8_t>(std::popcount((v | (v >> 1)) & 0x7F));
  return counts;
}();

double Ratio(int64_t part, int64_t whole) {
  return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

double Clamp01(double value) {
  return std::clamp(value, 0.0, 1.0);
}

// Reads the glyphs of `cell` in the pieces, up to `budget` bytes of them spread over the pieces
// in runs of neighbouring glyphs, since the evidence at cell edges needs neighbours.
void Gather(const std::vector<Piece>& pieces, const Cell& cell, int64_t budget, Evidence& e) {
  const int64_t glyphBytes = cell.GlyphBytes();
  const int32_t b = cell.rowBytes;
  const int32_t h = cell.height;
  // At least two neighbours a piece; when the budget holds fewer, only every so many pieces.
  const auto pieceCount = static_cast<int64_t>(pieces.size());
  const int64_t wantedGlyphs = std::max<int64_t>(budget / glyphBytes, 2);
  const int64_t step = std::max<int64_t>(1, 2 * pieceCount / wantedGlyphs);
  const int64_t quota = std::max<int64_t>(2, wantedGlyphs * step / pieceCount);
  constexpr int64_t RunLength = 16;
  for (int64_t p = 0; p < pieceCount; p += step) {
    const Piece& piece = pieces[static_cast<size_t>(p)];
    const auto start = static_cast<int64_t>(piece.offset);
    const int64_t end = start + static_cast<int64_t>(piece.bytes.size());
    const int64_t first = (start + glyphBytes - 1) / glyphBytes;
    const int64_t last = std::min(end / glyphBytes, cell.count);
    const int64_t available = last - first;
    if (available <= 0) continue;
    const int64_t wanted = std::min(available, quota);
    const int64_t runs = (wanted + RunLength - 1) / RunLength;
    for (int64_t run = 0; run < runs; ++run) {
      const int64_t length = std::min(RunLength, wanted - run * RunLength);
      const int64_t runFirst = first + (runs > 1 ? (available - length) * run / (runs - 1) : 0);
      for (int64_t n = runFirst; n < runFirst + length; ++n) {
        const uint8_t* glyph = piece.bytes.data() + (n * glyphBytes - start);
        int64_t glyphInk = 0;
        for (int32_t y = 0; y < h; ++y) {
          const uint8_t* row = glyph + static_cast<ptrdiff_t>(y) * b;
          int64_t ink = 0;
          for (int32_t j = 0; j < b; ++j) {
            const uint32_t v = row[j];
            ink += Bits(v);
            ++e.highNibbles[static_cast<size_t>(j)][v >> 4];
            ++e.lowNibbles[static_cast<size_t>(j)][v & 15];
            e.bitAnd += PairsBoth[v];
            e.bitOr += PairsAny[v];
            if (j + 1 < b) {
              const uint32_t left = v & 1, right = row[j + 1] >> 7;
              e.seamAnd += left & right;
              e.seamOr += left | right;
            }
            if (y > 0) {
              const uint32_t above = row[j - b];
              e.rowAnd += Bits(v & above);
              e.rowOr += Bits(v | above);
            }
          }
          e.rowInk[static_cast<size_t>(y)] += ink;
          glyphInk += ink;
        }
        ++e.glyphs;
        e.ink += glyphInk;
        e.empty += glyphInk == 0;
        if (n + 1 < runFirst + length) {
          const uint8_t* next = glyph + glyphBytes;
          const uint8_t* bottom = glyph + static_cast<ptrdiff_t>(h - 1) * b;
          for (int32_t j = 0; j < b; ++j) {
            e.belowAnd += Bits(static_cast<uint32_t>(bottom[j] & next[j]));
            e.belowOr += Bits(static_cast<uint32_t>(bottom[j] | next[j]));
          }
          for (int32_t y = 0; y < h; ++y) {
            const uint32_t right = glyph[static_cast<ptrdiff_t>(y) * b + b - 1] & 1;
            const uint32_t left = next[static_cast<ptrdiff_t>(y) * b] >> 7;
            e.besideAnd += right & left;
            e.besideOr += right | left;
          }
        }
      }
    }
  }
}

// How strongly the edges of a profile are emptier than its middle: 1 when the edge is blank and
// the middle is not, 0 when the edge holds as much ink as the emptiest line of the middle.
double EdgeContrast(double edge, const int64_t* profile, int32_t length) {
  if (length < 4) return 0;
  int64_t middle = INT64_MAX;
  for (int32_t i = length / 4; i < length - length / 4; ++i)
    middle = std::min(middle, profile[i]);
  if (middle <= 0) return 0;
  return Clamp01(1.0 - edge / static_cast<double>(middle));
}

// A PC font keeps the space at 0x20 blank and a full block at 0xDB.
double PcLikeness(const Piece& head, const Cell& cell) {
  if (cell.rowBytes != 1 || cell.count < 256) return 0;
  const auto at = [&](int64_t glyph) -> const uint8_t* {
    const auto offset = static_cast<size_t>(glyph * cell.GlyphBytes());
    return offset + static_cast<size_t>(cell.GlyphBytes()) <= head.bytes.size()
               ? head.bytes.data() + offset
               : nullptr;
  };
  const uint8_t* space = at(0x20);
  const uint8_t* block = at(0xDB);
  if (space == nullptr || block == nullptr) return 0;
  const bool blank = std::all_of(space, space + cell.height, [](uint8_t v) { return v == 0; });
  const bool full = std::all_of(block, block + cell.height, [](uint8_t v) { return v == 0xFF; });
  return full ? (blank ? 1.0 : 0.6) : 0.0;
}

double Prior(const Cell& cell) {
  const int32_t width = cell.rowBytes * 8;
  const int32_t h = cell.height;
  if ((width == 8 && (h == 8 || h == 14 || h == 16)) || (width == 16 && h == 16)) return 1;
  if (cell.rowBytes <= 4 && h >= 6 && h <= 32 && h >= width / 2 && h <= width * 3) return 0.5;
  return 0;
}

double Score(const Evidence& e, const Cell& cell, double pc) {
  if (e.glyphs == 0) return 0;
  const double prior = Prior(cell);
  const double tail = 1.0 - Ratio(cell.tail, cell.GlyphBytes());
  if (e.ink == 0) return 0.05 * prior + 0.03 * tail;
  const int32_t width = cell.rowBytes * 8;
  const int32_t h = cell.height;

  std::array<int64_t, MaxCellSide> columnInk{};
  for (int32_t j = 0; j < cell.rowBytes; ++j) {
    for (uint32_t v = 1; v < 16; ++v) {
      for (int32_t x = 0; x < 4; ++x) {
        if ((v & (0x8u >> x)) == 0) continue;
        columnInk[static_cast<size_t>(j * 8 + x)] += e.highNibbles[static_cast<size_t>(j)][v];
        columnInk[static_cast<size_t>(j * 8 + 4 + x)] += e.lowNibbles[static_cast<size_t>(j)][v];
      }
    }
  }
  const double rows = Ratio(e.rowAnd, e.rowOr);
  const double bits = Ratio(e.bitAnd, e.bitOr);
  const double topBottom =
      static_cast<double>(e.rowInk[0] + e.rowInk[static_cast<size_t>(h - 1)]) / 2;
  const double vertical = EdgeContrast(topBottom, e.rowInk.data(), h);

  const double sides =
      static_cast<double>(std::min(columnInk[0], columnInk[static_cast<size_t>(width - 1)]));
  const double horizontal = EdgeContrast(sides, columnInk.data(), width);

  const double seam = cell.rowBytes == 1 ? 1.0
                      : bits > 0         ? Clamp01(Ratio(e.seamAnd, e.seamOr) / bits)
                                         : 0.0;
  const double below = rows > 0 ? Clamp01(1.0 - Ratio(e.belowAnd, e.belowOr) / rows) : 0.0;
  const double beside = bits > 0 ? Clamp01(1.0 - Ratio(e.besideAnd, e.besideOr) / bits) : 0.0;
  const double filled = 1.0 - Ratio(e.empty, e.glyphs);

  // 11,520 and 12,800 bytes are what the 8x4x4 and 10x4x4 jamo sets take, whatever they hold.
  const double jamo =
      cell.rowBytes == 2 && h == 16 && (cell.count == 360 || cell.count == 400) && cell.tail == 0
          ? 0.2
          : 0.0;
  // Rows that go on from the row above tell a right row width most surely; blank edges and no ink
  // across them tell the height.
  return Clamp01(0.25 * rows + 0.20 * vertical + 0.10 * horizontal + 0.10 * seam + 0.08 * below +
                 0.04 * beside + 0.05 * filled + 0.10 * pc + 0.05 * prior + 0.03 * tail + jamo);
}

Problem ReadFailure() {
  Problem problem;
  problem.status = Status::ReadFailed;
  return problem;
}

Problem ReadPieces(const ByteSource& file, std::vector<Piece>& pieces) {
  const auto read = [&](uint64_t offset, uint64_t length) {
    Piece piece;
    piece.offset = offset;
    piece.bytes.resize(static_cast<size_t>(length));
    if (!file.read(offset, piece.bytes)) return false;
    pieces.push_back(std::move(piece));
    return true;
  };
  if (file.size <= WholeLimit) {
    if (!read(0, file.size)) return ReadFailure();
    return {};
  }
  if (!read(0, HeadBytes)) return ReadFailure();
  for (int k = 1; k <= PieceCount; ++k) {
    const uint64_t span = file.size - HeadBytes - PieceBytes;
    const uint64_t offset = HeadBytes + span / PieceCount * static_cast<uint64_t>(k);
    if (!read(offset, PieceBytes)) return ReadFailure();
  }
  return {};
}

std::vector<Cell> Candidates(uint64_t size) {
  std::vector<Cell> cells;
  const auto add = [&](int32_t rowBytes, int32_t height) {
    Cell cell{rowBytes, height, 0, 0};
    const auto glyphBytes = static_cast<uint64_t>(cell.GlyphBytes());
    if (glyphBytes > size) return;
    cell.count = static_cast<int64_t>(size / glyphBytes);
    cell.tail = static_cast<int64_t>(size % glyphBytes);
    for (const Cell& known : cells)
      if (known.rowBytes == rowBytes && known.height == height) return;
    cells.push_back(cell);
  };
  for (const int64_t count : UsualCounts) {
    if (size % static_cast<uint64_t>(count) != 0) continue;
    const uint64_t glyphBytes = size / static_cast<uint64_t>(count);
    for (int32_t b = 1; b <= MaxCellSide / 8; ++b) {
      if (glyphBytes % static_cast<uint64_t>(b) != 0) continue;
      const uint64_t h = glyphBytes / static_cast<uint64_t>(b);
      if (h >= 1 && h <= MaxCellSide) add(b, static_cast<int32_t>(h));
    }
  }
  if (size % 16 == 0) add(1, 16);
  if (size % 32 == 0) add(2, 16);
  if (!cells.empty()) return cells;
  for (int32_t b = 1; b <= MaxCellSide / 8; ++b)
    for (int32_t h = 1; h <= MaxCellSide; ++h)
      add(b, h);
  return cells;
}

// The narrowest width that holds every pixel the pieces show of the glyphs of `cell` (the tail
// left out); the whole bytes of a row when the last column has ink or the last byte of the row
// is blank throughout.
int32_t InkWidth(const std::vector<Piece>& pieces, const Cell& cell) {
  const int32_t rowBytes = cell.rowBytes;
  const auto glyphsEnd = static_cast<uint64_t>(cell.count * cell.GlyphBytes());
  uint32_t seen = 0;
  for (const Piece& piece : pieces) {
    if (piece.offset >= glyphsEnd) break;
    const auto b = static_cast<uint64_t>(rowBytes);
    const uint64_t end = std::min<uint64_t>(piece.bytes.size(), glyphsEnd - piece.offset);
    for (uint64_t i = (b - 1 + b - piece.offset % b) % b; i < end; i += b)
      seen |= piece.bytes[i];
    if (seen & 1) return rowBytes * 8;
  }
  if (seen == 0) return rowBytes * 8;
  return (rowBytes - 1) * 8 + 8 - std::countr_zero(seen);
}

}  // namespace

Problem SuggestLayouts(const ByteSource& file, std::vector<LayoutSuggestion>& suggestions) {
  suggestions.clear();
  if (file.size == 0) return {};
  std::vector<Piece> pieces;
  if (Problem problem = ReadPieces(file, pieces)) return problem;

  std::vector<Cell> cells = Candidates(file.size);
  struct Judged {
    Cell cell;
    double score;
  };
  std::vector<Judged> judged;
  const auto judge = [&](const Cell& cell, int64_t budget) {
    Evidence evidence;
    Gather(pieces, cell, budget, evidence);
    return Score(evidence, cell, PcLikeness(pieces.front(), cell));
  };
  const bool many = cells.size() > CloseLooks;
  for (const Cell& cell : cells)
    judged.push_back({cell, judge(cell, many ? QuickLook : CloseLook)});
  const auto better = [](const Judged& a, const Judged& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.cell.tail != b.cell.tail) return a.cell.tail < b.cell.tail;
    if (a.cell.rowBytes != b.cell.rowBytes) return a.cell.rowBytes < b.cell.rowBytes;
    return a.cell.height < b.cell.height;
  };
  std::sort(judged.begin(), judged.end(), better);
  if (many) {
    judged.resize(CloseLooks);
    for (Judged& j : judged)
      j.score = judge(j.cell, CloseLook);
    std::sort(judged.begin(), judged.end(), better);
  }

  // Each cell gives one or two suggestions, so the best MaxSuggestions cells give all there are.
  if (judged.size() > MaxSuggestions) judged.resize(MaxSuggestions);
  for (const Judged& j : judged) {
    const int32_t inkWidth = InkWidth(pieces, j.cell);
    const auto suggest = [&](int32_t width, double score) {
      LayoutSuggestion suggestion;
      suggestion.layout.width = width;
      suggestion.layout.height = j.cell.height;
      suggestion.layout.count = j.cell.count;
      suggestion.score = Clamp01(score);
      suggestion.tailBytes = j.cell.tail;
      suggestions.push_back(suggestion);
    };
    const int32_t full = j.cell.rowBytes * 8;
    // A narrower cell is told only when the columns it leaves out are empty everywhere, and
    // first only when more than one is, since many fonts keep one blank column for spacing.
    if (inkWidth < full) {
      const bool narrowFirst = inkWidth <= full - 2;
      suggest(narrowFirst ? inkWidth : full, j.score);
      suggest(narrowFirst ? full : inkWidth, j.score - 0.01);
    } else {
      suggest(full, j.score);
    }
  }
  std::stable_sort(
      suggestions.begin(), suggestions.end(),
      [](const LayoutSuggestion& a, const LayoutSuggestion& b) { return a.score > b.score; });
  if (suggestions.size() > MaxSuggestions) suggestions.resize(MaxSuggestions);
  return {};
}

}  // namespace tesvirk
