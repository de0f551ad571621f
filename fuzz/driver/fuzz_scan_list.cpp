// libFuzzer target: the scan-list walk (entries of their own length, at most 64 shown).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/WlanRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto entries = DecodeBssidList(data, size);
  if (entries.size() > kBssidListShown) std::abort();
  std::size_t walked = 4;
  for (const auto& e : entries) {
    if (e.Length == 0 || e.Ssid.size() > 32) std::abort();
    walked += e.Length;
    (void)e.Channel();
  }
  if (!entries.empty() && walked > size) std::abort();  // every entry lies inside the answer
  auto all = DecodeBssidList(data, size, 1u << 20);
  if (all.size() < entries.size()) std::abort();
  return 0;
}
