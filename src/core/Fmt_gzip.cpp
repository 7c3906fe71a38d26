// gzip-compressed fonts (the console fonts ship as .psf.gz), unpacked through zlib.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "Fmt_internal.h"

namespace tesvirk::fmt {

// Recognises, unpacks and packs gzip data in memory. Gunzip does not know the unpacked size, so it
// grows its buffer as it goes and carries on through members that follow one another; GzipBytes
// asks zlib for an upper bound and packs in a single call. Both build the result in a vector of
// their own and move it to `out` only on success.
bool IsGzip(std::span<const uint8_t> data) {
  return data.size() >= 2 && data[0] == 0x1f && data[1] == 0x8b;
}

Problem Gunzip(std::span<const uint8_t> data, std::vector<uint8_t>& out, size_t limit,
               bool truncate) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Fail(Status::OutOfMemory, Detail::Gzip);
  std::vector<uint8_t> result;
  size_t used = 0;
  size_t consumed = 0;
  Problem problem;
  for (;;) {
    // A full buffer starts at 64 KiB and then doubles, never past `limit`. When `limit` bytes are
    // out, the call fails, or keeps what it has if `truncate` is set.
    if (used == result.size()) {
      if (used >= limit) {
        if (!truncate) problem = Fail(Status::TooLarge, Detail::Gzip);
        break;
      }
      result.resize(std::min(limit, std::max<size_t>(used * 2, 64 * 1024)));
    }
    // zlib counts its input and output in unsigned int, so larger spans are handed over in pieces.
    const size_t inChunk = std::min<size_t>(data.size() - consumed, UINT_MAX);
    const size_t outChunk = std::min<size_t>(result.size() - used, UINT_MAX);
    stream.next_in = const_cast<Bytef*>(data.data() + consumed);
    stream.avail_in = static_cast<uInt>(inChunk);
    stream.next_out = result.data() + used;
    stream.avail_out = static_cast<uInt>(outChunk);
    const int status = inflate(&stream, Z_NO_FLUSH);
    consumed += inChunk - stream.avail_in;
    used += outChunk - stream.avail_out;
    if (status == Z_STREAM_END) {
      // Another member may follow; anything else after the end is ignored, as gzip does.
      if (IsGzip(data.subspan(consumed)) && inflateReset(&stream) == Z_OK) continue;
      break;
    }
    if (status == Z_OK) continue;
    // Z_BUF_ERROR means no progress was possible. With room left for output, the input must have
    // run out; with none left, the loop goes round to grow the buffer.
    if (status == Z_BUF_ERROR && stream.avail_out != 0) {
      problem = Fail(Status::Truncated, Detail::Gzip);
    } else if (status == Z_MEM_ERROR) {
      problem = Fail(Status::OutOfMemory, Detail::Gzip);
    } else if (status != Z_BUF_ERROR) {
      problem = Fail(Status::BadHeader, Detail::Gzip);
    } else {
      continue;
    }
    break;
  }
  inflateEnd(&stream);
  if (problem) return problem;
  result.resize(used);
  out = std::move(result);
  return {};
}

}  // namespace tesvirk::fmt

namespace tesvirk {

Problem GzipBytes(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
  // The whole input goes to one deflate call, whose count cannot hold more than UINT_MAX.
  if (data.size() > UINT_MAX) return fmt::Fail(Status::TooLarge, Detail::Gzip);
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return fmt::Fail(Status::OutOfMemory, Detail::Gzip);
  std::vector<uint8_t> packed;
  try {
    // deflateBound is the most the packed data can take, so a single call with Z_FINISH can
    // complete.
    packed.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
  } catch (const std::bad_alloc&) {
    // The stream holds zlib's own memory, which an exception past here would leak.
    deflateEnd(&stream);
    return fmt::Fail(Status::OutOfMemory, Detail::Gzip);
  }
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(std::min<size_t>(packed.size(), UINT_MAX));
  const int status = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  // Any status but Z_STREAM_END means the stream is incomplete, so the bytes are not handed over.
  if (status != Z_STREAM_END) return fmt::Fail(Status::OutOfMemory, Detail::Gzip);
  out = std::move(packed);
  return {};
}

}  // namespace tesvirk
