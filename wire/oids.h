// The wire vocabulary shared by everything that speaks to the adapter's driver:
// the OID numbers and the sizes, counts and flag values of their payloads. The
// driver interface, the simulated driver, wcoid, the fuzzers and the tests all
// name requests from here. Header only, and below every other folder: it
// includes nothing of the program.
//
// Payloads are little-endian (platform/base/bytes.h); the record layouts are
// described in docs/DRIVER.md and encoded by driver/WlanRecords (the program's
// side) and sim/ (the simulated driver's own, independent encoders).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// ---- OID numbers --------------------------------------------------------------

enum : std::uint32_t {
  OID_WLAN_INTERFACE_VERSION = 0xFFA0C000,
  OID_WLAN_BSSID = 0xFFA0C001,
  OID_WLAN_SSID = 0xFFA0C002,
  OID_WLAN_BSSID_MODE = 0xFFA0C004,
  OID_WLAN_TX_POWER_LIMIT = 0xFFA0C005,
  OID_WLAN_RSSI = 0xFFA0C006,
  OID_WLAN_INFRASTRUCTURE_MODE = 0xFFA0C008,
  OID_WLAN_FRAGMENTATION_THRESHOLD = 0xFFA0C009,
  OID_WLAN_RTS_THRESHOLD = 0xFFA0C00A,
  OID_WLAN_NUMBER_OF_ANTENNAS = 0xFFA0C00B,
  OID_WLAN_RX_ANTENNA = 0xFFA0C00C,
  OID_WLAN_DESIRED_RATES = 0xFFA0C00F,
  OID_WLAN_CONFIGURATION = 0xFFA0C010,
  OID_WLAN_STATISTICS = 0xFFA0C011,
  OID_WLAN_ADD_WEP = 0xFFA0C012,
  OID_WLAN_REMOVE_WEP = 0xFFA0C013,
  OID_WLAN_DISASSOCIATE = 0xFFA0C014,
  OID_WLAN_POWER_MODE = 0xFFA0C015,
  OID_WLAN_BSSID_LIST = 0xFFA0C016,
  OID_WLAN_AUTHENTICATION_MODE = 0xFFA0C017,
  OID_WLAN_BSSID_LIST_SCAN = 0xFFA0C019,
  OID_WLAN_WEP_STATUS = 0xFFA0C01C,
  OID_WLAN_PREAMBLE_TYPE = 0xFFA0C502,
  OID_WLAN_LINK_QUALITY = 0xFFA0C503,
  OID_WLAN_KEY_TRANSFORM = 0xFFA0C507,
  OID_WLAN_TX_BYTES = 0xFFA0C508,
  OID_WLAN_RX_BYTES = 0xFFA0C509,
  OID_WLAN_SCAN_STATE = 0xFFA0C50A,
  OID_WLAN_ENVIRONMENT_CONDITION = 0xFFA0C50B,
  OID_WLAN_HW_RADIO = 0xFFA0C50C,
  OID_WLAN_AP_MODE_11B = 0xFFA0C50E,
  OID_WLAN_STATION_LIST = 0xFFA0C50F,
  OID_WLAN_DEVICE_TYPE = 0xFFA0C511,
  OID_WLAN_AP_PARAMS = 0xFFA0C512,
  OID_WLAN_STATION_DETAILS = 0xFFA0C513,
  OID_WLAN_CHANNEL_LIST = 0xFFA0C514,
  OID_WLAN_CFB_MODE = 0xFFA0C515,
  OID_WLAN_SW_RADIO = 0xFFA0C516,
  OID_WLAN_BAND = 0xFFA0C517,
  OID_WLAN_AP_AC_MODE = 0xFFA0C518,
  OID_WLAN_ACCEPT_LIST = 0xFFA0C519,
  OID_WLAN_DENY_LIST = 0xFFA0C51A,
  OID_WLAN_COUNTRY = 0xFFA0C520,
  OID_WLAN_COUNTRY_LIST = 0xFFA0C521,
  OID_WLAN_CCX_SETTINGS = 0xFFA0C530,
  OID_WLAN_REGISTER_READ = 0xFFA0C801,
  OID_WLAN_EEPROM_READ = 0xFFA0C803,
  OID_WLAN_ERROR_COUNTERS = 0xFFA0C805,
  OID_WLAN_COMMAND_806 = 0xFFA0C806,

  OID_GEN_LINK_SPEED = 0x00010107,
  OID_GEN_MEDIA_CONNECT_STATUS = 0x00010114,
  OID_GEN_VENDOR_DRIVER_VERSION = 0x00010116,
  OID_GEN_XMIT_OK = 0x00020101,
  OID_GEN_RCV_OK = 0x00020102,
  OID_GEN_XMIT_ERROR = 0x00020103,
  OID_GEN_RCV_ERROR = 0x00020104,
  OID_802_3_CURRENT_ADDRESS = 0x01010102,
};

// Cisco-compatible extension flags of OID_WLAN_CCX_SETTINGS.
enum : std::uint32_t { CCX_FAST_ROAMING = 0x100, CCX_RADIO_MEASUREMENT = 0x10000, CCX_NON_SERVING_MEASUREMENT = 0x20000 };

namespace wc::wire {

// ---- fixed records: their sizes in bytes ----------------------------------------

constexpr std::size_t kMacSize = 6;            // BSSID, current address
constexpr std::size_t kDwordSize = 4;          // every single-value OID
constexpr std::size_t kCounterSize = 8;        // byte counters; frame counters take 4 or 8
constexpr std::size_t kSsidSize = 36;          // uint length, 32 octets
constexpr std::size_t kSsidMax = 32;
constexpr std::size_t kRatesSize11b = 8;       // desired rates of the 802.11b family
constexpr std::size_t kRatesSizeMax = 16;      // desired rates of the other families
constexpr std::size_t kConfigurationSize = 32;
constexpr std::size_t kStatisticsSize = 176;
constexpr std::size_t kWepKeySize = 28;        // uint length, uint index, uint key length, 16 octets
constexpr std::size_t kWepKeyMaterialMax = 16;
constexpr std::uint32_t kWepKeyTransmit = 0x80000000;  // bit of the key index: the transmit key
constexpr std::size_t kKeyTransformSize = 17;  // 16 data bytes, direction byte
constexpr std::size_t kKeyTransformData = 16;
constexpr std::uint8_t kKeyTransformEncode = 0;
constexpr std::uint8_t kKeyTransformDecode = 1;
constexpr std::size_t kApParamsSize = 20;
constexpr std::size_t kCountrySize = 3;        // two letters and a blank
constexpr std::size_t kCcxSettingsSize = 8;
constexpr std::uint32_t kCcxFlagsMask = CCX_FAST_ROAMING | CCX_RADIO_MEASUREMENT | CCX_NON_SERVING_MEASUREMENT;
constexpr std::size_t kRegisterReadSize = 12;
constexpr std::size_t kEepromReadSize = 6;
constexpr std::size_t kErrorCountersSize = 16;

// ---- lists with a count ------------------------------------------------------------

constexpr std::size_t kStationListSize = 724;     // 802.11b access point
constexpr std::size_t kStationListMax = 30;
constexpr std::size_t kStationListEntry = 24;
constexpr std::size_t kStationDetailsSize = 3588;  // 802.11g / dual-band access point
constexpr std::size_t kStationDetailsMax = 128;
constexpr std::size_t kStationDetailsEntry = 28;
constexpr std::size_t kChannelListSize = 68;
constexpr std::size_t kChannelListMax = 64;
constexpr std::size_t kAccessListSize = 1540;
constexpr std::size_t kAccessListMax = 128;
constexpr std::size_t kAccessListEntry = 12;      // uint 12, MAC, 2 zero bytes

// ---- variable lists ----------------------------------------------------------------

constexpr std::size_t kBssidEntryReadSize = 108;  // the bytes of a scan entry the program reads
constexpr std::size_t kBssidEntrySize = 112;      // one scan entry as the drivers write it
constexpr std::size_t kCountryEntrySize = 8;      // uint own length, code, zero padding

// ---- values ------------------------------------------------------------------------

// OID_WLAN_INFRASTRUCTURE_MODE.
constexpr std::uint32_t kModeAdHoc = 0, kModeInfrastructure = 1;
// OID_WLAN_DEVICE_TYPE (802.11g and dual-band families).
constexpr std::uint32_t kDeviceStation = 1, kDeviceAccessPoint = 2;
// OID_WLAN_BSSID_MODE: the band of a chosen BSSID.
constexpr std::uint32_t kBssidBand5GHz = 2, kBssidBand24GHz = 3;
// OID_WLAN_BAND of the dual-band cards.
constexpr std::uint32_t kBand24GHz = 1, kBand5GHz = 2, kBandBoth = 3;
// OID_WLAN_AP_AC_MODE.
constexpr std::uint32_t kAcDisabled = 0, kAcAccept = 1, kAcDeny = 2;
// OID_WLAN_WEP_STATUS answers and sets.
constexpr std::uint32_t kWepEnabled = 0, kWepDisabled = 1, kWepKeyAbsent = 2;
// OID_GEN_MEDIA_CONNECT_STATUS.
constexpr std::uint32_t kMediaConnected = 0, kMediaDisconnected = 1;
// OID_WLAN_SCAN_STATE: idle, scanning, a link came up / went down in the last
// seconds, shared-key authentication refused.
constexpr std::uint32_t kScanIdle = 0, kScanRunning = 1, kScanLinkUp = 6, kScanLinkDown = 7, kScanAuthFailed = 8;
// The SSID a card is sent after its radio was switched on again.
inline constexpr const char* kRadioOnSsid = "RADIO_ON";

// ---- names ---------------------------------------------------------------------

struct OidName {
  std::uint32_t oid;
  const char* name;
};
// Every OID above, in the same order.
inline constexpr OidName kOidNames[] = {
    {OID_WLAN_INTERFACE_VERSION, "OID_WLAN_INTERFACE_VERSION"},
    {OID_WLAN_BSSID, "OID_WLAN_BSSID"},
    {OID_WLAN_SSID, "OID_WLAN_SSID"},
    {OID_WLAN_BSSID_MODE, "OID_WLAN_BSSID_MODE"},
    {OID_WLAN_TX_POWER_LIMIT, "OID_WLAN_TX_POWER_LIMIT"},
    {OID_WLAN_RSSI, "OID_WLAN_RSSI"},
    {OID_WLAN_INFRASTRUCTURE_MODE, "OID_WLAN_INFRASTRUCTURE_MODE"},
    {OID_WLAN_FRAGMENTATION_THRESHOLD, "OID_WLAN_FRAGMENTATION_THRESHOLD"},
    {OID_WLAN_RTS_THRESHOLD, "OID_WLAN_RTS_THRESHOLD"},
    {OID_WLAN_NUMBER_OF_ANTENNAS, "OID_WLAN_NUMBER_OF_ANTENNAS"},
    {OID_WLAN_RX_ANTENNA, "OID_WLAN_RX_ANTENNA"},
    {OID_WLAN_DESIRED_RATES, "OID_WLAN_DESIRED_RATES"},
    {OID_WLAN_CONFIGURATION, "OID_WLAN_CONFIGURATION"},
    {OID_WLAN_STATISTICS, "OID_WLAN_STATISTICS"},
    {OID_WLAN_ADD_WEP, "OID_WLAN_ADD_WEP"},
    {OID_WLAN_REMOVE_WEP, "OID_WLAN_REMOVE_WEP"},
    {OID_WLAN_DISASSOCIATE, "OID_WLAN_DISASSOCIATE"},
    {OID_WLAN_POWER_MODE, "OID_WLAN_POWER_MODE"},
    {OID_WLAN_BSSID_LIST, "OID_WLAN_BSSID_LIST"},
    {OID_WLAN_AUTHENTICATION_MODE, "OID_WLAN_AUTHENTICATION_MODE"},
    {OID_WLAN_BSSID_LIST_SCAN, "OID_WLAN_BSSID_LIST_SCAN"},
    {OID_WLAN_WEP_STATUS, "OID_WLAN_WEP_STATUS"},
    {OID_WLAN_PREAMBLE_TYPE, "OID_WLAN_PREAMBLE_TYPE"},
    {OID_WLAN_LINK_QUALITY, "OID_WLAN_LINK_QUALITY"},
    {OID_WLAN_KEY_TRANSFORM, "OID_WLAN_KEY_TRANSFORM"},
    {OID_WLAN_TX_BYTES, "OID_WLAN_TX_BYTES"},
    {OID_WLAN_RX_BYTES, "OID_WLAN_RX_BYTES"},
    {OID_WLAN_SCAN_STATE, "OID_WLAN_SCAN_STATE"},
    {OID_WLAN_ENVIRONMENT_CONDITION, "OID_WLAN_ENVIRONMENT_CONDITION"},
    {OID_WLAN_HW_RADIO, "OID_WLAN_HW_RADIO"},
    {OID_WLAN_AP_MODE_11B, "OID_WLAN_AP_MODE_11B"},
    {OID_WLAN_STATION_LIST, "OID_WLAN_STATION_LIST"},
    {OID_WLAN_DEVICE_TYPE, "OID_WLAN_DEVICE_TYPE"},
    {OID_WLAN_AP_PARAMS, "OID_WLAN_AP_PARAMS"},
    {OID_WLAN_STATION_DETAILS, "OID_WLAN_STATION_DETAILS"},
    {OID_WLAN_CHANNEL_LIST, "OID_WLAN_CHANNEL_LIST"},
    {OID_WLAN_CFB_MODE, "OID_WLAN_CFB_MODE"},
    {OID_WLAN_SW_RADIO, "OID_WLAN_SW_RADIO"},
    {OID_WLAN_BAND, "OID_WLAN_BAND"},
    {OID_WLAN_AP_AC_MODE, "OID_WLAN_AP_AC_MODE"},
    {OID_WLAN_ACCEPT_LIST, "OID_WLAN_ACCEPT_LIST"},
    {OID_WLAN_DENY_LIST, "OID_WLAN_DENY_LIST"},
    {OID_WLAN_COUNTRY, "OID_WLAN_COUNTRY"},
    {OID_WLAN_COUNTRY_LIST, "OID_WLAN_COUNTRY_LIST"},
    {OID_WLAN_CCX_SETTINGS, "OID_WLAN_CCX_SETTINGS"},
    {OID_WLAN_REGISTER_READ, "OID_WLAN_REGISTER_READ"},
    {OID_WLAN_EEPROM_READ, "OID_WLAN_EEPROM_READ"},
    {OID_WLAN_ERROR_COUNTERS, "OID_WLAN_ERROR_COUNTERS"},
    {OID_WLAN_COMMAND_806, "OID_WLAN_COMMAND_806"},
    {OID_GEN_LINK_SPEED, "OID_GEN_LINK_SPEED"},
    {OID_GEN_MEDIA_CONNECT_STATUS, "OID_GEN_MEDIA_CONNECT_STATUS"},
    {OID_GEN_VENDOR_DRIVER_VERSION, "OID_GEN_VENDOR_DRIVER_VERSION"},
    {OID_GEN_XMIT_OK, "OID_GEN_XMIT_OK"},
    {OID_GEN_RCV_OK, "OID_GEN_RCV_OK"},
    {OID_GEN_XMIT_ERROR, "OID_GEN_XMIT_ERROR"},
    {OID_GEN_RCV_ERROR, "OID_GEN_RCV_ERROR"},
    {OID_802_3_CURRENT_ADDRESS, "OID_802_3_CURRENT_ADDRESS"},
};

// The name of an OID ("OID_WLAN_SSID"), or nullptr when it has none.
constexpr const char* OidNameOf(std::uint32_t oid) {
  for (const auto& o : kOidNames)
    if (o.oid == oid) return o.name;
  return nullptr;
}
// The OID of a name; false when the name is none of the above (the match is exact).
constexpr bool OidFromName(std::string_view name, std::uint32_t* oid) {
  for (const auto& o : kOidNames)
    if (name == o.name) {
      *oid = o.oid;
      return true;
    }
  return false;
}

}  // namespace wc::wire
