// libFuzzer target: the channel list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/WlanRecords.h"

// Aborts when the decoded count exceeds the array's capacity or the bytes that follow the count
// word.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WLAN_CHANNEL_LIST c = DecodeChannelList(data, size);
  if (c.Count > WLAN_CHANNEL_LIST::kMax || (size >= 4 && c.Count > size - 4)) std::abort();
  return 0;
}
