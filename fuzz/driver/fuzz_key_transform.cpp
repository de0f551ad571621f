// libFuzzer target: the key-transform answer (first byte: the byte count asked for).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/WlanRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t count = data[0];
  std::string hex;
  bool ok = DecodeKeyTransformAnswer(data + 1, size - 1, count, &hex);
  if (ok != (size - 1 >= 16)) std::abort();
  if (ok && hex.size() != 2 * (count < 16 ? count : 16)) std::abort();
  return 0;
}
