// libFuzzer target: the station details of the 802.11g / dual-band access point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/WlanRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WLAN_STATION_DETAILS d = DecodeStationDetails(data, size);
  if (d.Count > WLAN_STATION_DETAILS::kMax) std::abort();
  for (DWORD i = 0; i < d.Count; ++i) {
    (void)StationTypeText(d.Station[i].Type);
    (void)wc::drv::SignalPercent(d.Station[i].Rssi);
  }
  return 0;
}
