// libFuzzer target: the 802.11b station list (and the access list, the same shape).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/WlanRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WLAN_STATION_LIST l = DecodeStationList(data, size);
  if (l.Count > WLAN_STATION_LIST::kMax) std::abort();
  WLAN_ACCESS_LIST a = DecodeAccessList(data, size);
  if (a.Count > WLAN_ACCESS_LIST::kMax) std::abort();
  BYTE out[WLAN_ACCESS_LIST::kSize];
  EncodeAccessList(a, out);
  if (wc::drv::LoadLe32(out) != a.Count) std::abort();
  return 0;
}
