/*
 * Runs the font finder over the input and aborts, with the broken rule on stderr, when its
 * progress or its hits are wrong. Progress is checked during the search and the hits after it,
 * each alone and then against those before it. Hits left by a search that failed go through the
 * same checks.
 */
#include "find_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "Byte_source.h"
#include "Font_find.h"
#include "Raw_layout.h"

namespace {

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", rule);
  std::abort();
}

}  // namespace

int FuzzFind(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint64_t failPast = uint64_t{data[0]} * 64;
  const std::span<const uint8_t> file(data + 1, size - 1);
  tesvirk::ByteSource source = tesvirk::ByteSource::Of(file);
  if (failPast != 0) {
    source.read = [file, failPast](uint64_t offset, std::span<uint8_t> out) {
      // A read ending exactly at the limit succeeds: with a limit of 128, 64 bytes from offset 64
      // pass and 65 fail.
      if (offset + out.size() > failPast) return false;
      return tesvirk::ByteSource::Of(file).read(offset, out);
    };
  }
  std::vector<tesvirk::FontHit> hits;
  uint64_t last = 0;
  const tesvirk::Problem problem = tesvirk::FindFonts(source, hits, [&](uint64_t done) {
    Require(done >= last && done <= file.size(), "progress runs forward within the file");
    last = done;
    return true;
  });
  // Success is accepted with a limit set as well, since the search may not read past it.
  Require(!problem || (failPast != 0 && problem.status == tesvirk::Status::ReadFailed),
          "only a failing read fails the search");
  for (size_t i = 0; i < hits.size(); ++i) {
    const tesvirk::FontHit& hit = hits[i];
    Require(hit.score >= 0 && hit.score <= 1, "scores lie in 0 to 1");
    Require(i == 0 || hits[i - 1].score >= hit.score, "best first");
    // FitLayout gets a copy, so that any change it makes shows up in the comparison.
    tesvirk::RawLayout fitted = hit.layout;
    Require(!tesvirk::FitLayout(fitted, file.size()) && fitted == hit.layout,
            "a hit fits its file as it stands");
    tesvirk::RawLayout parsed;
    Require(!tesvirk::ParseLayout(tesvirk::LayoutText(hit.layout), parsed) && parsed == hit.layout,
            "a hit's layout text reads back as the layout");
    for (size_t j = 0; j < i; ++j) {
      const tesvirk::RawLayout& other = hits[j].layout;
      // Ends are exclusive, so hits may touch: 256 glyphs of 16 bytes from offset 0 end at 4096,
      // where another may start.
      const uint64_t end = static_cast<uint64_t>(hit.layout.offset) +
                           static_cast<uint64_t>(hit.layout.count) * hit.layout.GlyphBytes();
      const uint64_t otherEnd = static_cast<uint64_t>(other.offset) +
                                static_cast<uint64_t>(other.count) * other.GlyphBytes();
      Require(end <= static_cast<uint64_t>(other.offset) ||
                  otherEnd <= static_cast<uint64_t>(hit.layout.offset),
              "hits do not overlap");
    }
  }
  return 0;
}
