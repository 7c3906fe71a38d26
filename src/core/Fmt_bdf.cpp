#include "Fmt_internal.h"

namespace tesvirk::fmt {

Problem ReadBdf(std::span<const uint8_t>, Font&, Warnings&) {
  return Fail(Status::UnknownFormat, "bdf");
}
Problem WriteBdf(const Font&, std::vector<uint8_t>&, Warnings&) {
  return Fail(Status::UnknownFormat, "bdf");
}

}  // namespace tesvirk::fmt
