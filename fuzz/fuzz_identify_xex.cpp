// Arbitrary bytes as default.xex.

#include <cstddef>
#include <cstdint>

#include "disc/iso_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const disc::XexInfo info = disc::IdentifyXex({data, size});
  if (info.sha1.size() != 40) __builtin_trap();
  if (!info.is_xex && (info.title_id != 0 || info.media_id != 0)) __builtin_trap();
  return 0;
}
