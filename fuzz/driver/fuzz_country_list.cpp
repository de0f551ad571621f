// libFuzzer target: the country-list walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/WlanRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto codes = DecodeCountryList(data, size);
  if (codes.size() > size) std::abort();  // every entry takes at least one byte
  for (const auto& c : codes)
    if (c.size() > size) std::abort();
  return 0;
}
