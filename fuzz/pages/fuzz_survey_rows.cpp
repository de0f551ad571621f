// libFuzzer target: the Site Survey and Station List row texts of any answer,
// taken as a scan list and as a station-details record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pages/ScanResult.h"
#include "pages/ScanResultApList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const WLAN_BSSID_LIST entries = DecodeBssidList(data, size, CScanResult::kMaxNetworks + 1);
  for (const WLAN_BSSID_ENTRY& e : entries) {
    const wc::pages::SurveyRow row = wc::pages::SurveyRowOf(e);
    // The SSID text is valid UTF-8 without control characters: shown again, it is unchanged.
    if (wc::pages::SsidText(row[wc::pages::kColSsid]) != row[wc::pages::kColSsid]) std::abort();
    if (row[wc::pages::kColBssid].size() != 17) std::abort();
    // At most twelve rates of at most "5.5M*, " each.
    if (row[wc::pages::kColRates].size() > 12 * 7) std::abort();
    if (!row[wc::pages::kColChannel].empty() && wc::pages::SurveyChannel(e.Configuration.DSConfig) == 0) std::abort();
  }
  // Any octets as an SSID.
  const std::string octets(reinterpret_cast<const char*>(data), size);
  const std::string text = wc::pages::SsidText(octets);
  if (wc::pages::SsidText(text) != text) std::abort();

  const WLAN_STATION_DETAILS details = DecodeStationDetails(data, size);
  for (std::size_t i = 0; i < details.Count; ++i) {
    const std::string time = wc::pages::AssociationTimeText(details.Station[i].AssociationTime);
    if (time.size() > 64) std::abort();
    (void)wc::pages::StationSignalText(details.Station[i].Rssi);
  }
  return 0;
}
