// libFuzzer target: the fixed-size answers (statistics, error counters, configuration, AP and CCX settings, SSID, rates).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/WlanRecords.h"

// Hands the same octets to each decoder in turn, so one input is tried against several record
// layouts. The sums and casts just read decoded fields; the one property checked is that the SSID
// text is at most 32 bytes, the 802.11 limit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WLAN_STATISTICS s = DecodeStatistics(data, size);
  WLAN_ERROR_COUNTERS e = DecodeErrorCounters(data, size);
  (void)(s.Counter72 + s.Counter80 + e.Counter[0] + e.Counter[1] + e.Counter[2]);
  WLAN_CONFIGURATION c = DecodeConfiguration(data, size);
  (void)wc::drv::ChannelFromFrequency(c.DSConfig);
  WLAN_AP_PARAMS ap = DecodeApParams(data, size);
  WLAN_CCX_SETTINGS x = DecodeCcxSettings(data, size);
  (void)(ap.ApMode + x.Flags);
  std::string ssid = DecodeSsidText(data, size);
  if (ssid.size() > 32) std::abort();
  (void)wc::drv::RateBitsFromList(data, size < 16 ? size : 16);
  return 0;
}
