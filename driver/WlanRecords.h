// OID numbers and the payload records exchanged with the adapter's driver.
//
// Every record is kept here as a plain host-side struct; the bytes on the wire are
// little-endian whatever the host, so each record has an explicit encoder and
// decoder (no host struct is ever copied to or from a driver buffer). Decoders
// never read outside the bytes they are given: fields beyond a short answer read
// as zero, list counts are cut to the room of their record, and the variable
// lists (scan results, countries) stop at an entry whose length is 0 or would run
// past the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

// ---- OID numbers --------------------------------------------------------------

enum : DWORD {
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

namespace wc::drv {

// ---- little-endian access -----------------------------------------------------

inline DWORD LoadLe32(const BYTE* p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
inline WORD LoadLe16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
inline ULONGLONG LoadLe64(const BYTE* p) { return ULONGLONG(LoadLe32(p)) | ULONGLONG(LoadLe32(p + 4)) << 32; }
inline void StoreLe32(BYTE* p, DWORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
}
inline void StoreLe16(BYTE* p, WORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
// 32-bit field at offset off of a block of n bytes; 0 when the field does not fit.
inline DWORD FieldLe32(const BYTE* p, std::size_t n, std::size_t off) {
  return off + 4 <= n ? LoadLe32(p + off) : 0;
}

using MacAddress = std::array<BYTE, 6>;

// "%02X-..." (upper case) for the adapter's own address and the BSSID on the status
// display; lower case in the lists.
std::string MacToText(const BYTE* mac, bool upperCase);
inline std::string MacToText(const MacAddress& mac, bool upperCase) { return MacToText(mac.data(), upperCase); }

// percent = 2 x dBm + 180, limited to 1-100.
int SignalPercent(int dbm);

// Centre frequency (kHz) of channel 1-256, 0 when the channel has none or is out of range.
DWORD ChannelFrequency(int channel);
// First channel in [first, last] whose frequency equals khz; 0 when none.
int ChannelFromFrequency(DWORD khz, int first = 1, int last = 256);

}  // namespace wc::drv

// ---- fixed records ------------------------------------------------------------

// SSID: uint length (0-32), 32 octets zero-padded.
struct WLAN_SSID {
  static constexpr std::size_t kSize = 36;
  DWORD SsidLength = 0;
  std::array<BYTE, 32> Ssid{};
};
// Zeroes the octets, copies at most 32 characters and sets the length.
void EncodeSsid(const std::string& text, BYTE out[WLAN_SSID::kSize]);
// The text of SsidLength octets (at most 32, and no further than n allows), ending
// early at a zero octet.
std::string DecodeSsidText(const BYTE* p, std::size_t n);

// Desired rates: zero-terminated rate bytes in 500 kbit/s units; 8 bytes for the
// 802.11b family, 16 for the others.
constexpr std::size_t kRatesSize11b = 8;
constexpr std::size_t kRatesSizeMax = 16;
namespace wc::drv {
// The rate bytes of the full list, in order: 1, 2, 5.5, 11, 6, 9, 12, 18, 24, 36, 48, 54 Mbit/s.
extern const BYTE kRateBytes[12];
// Bit of a rate byte in the Rate mask (bits 0-3 and 8-15); -1 for bytes that are no rate.
int RateBit(BYTE rate);
// Bit set of the rates in a list, walked to its first zero byte (within n bytes).
DWORD RateBitsFromList(const BYTE* p, std::size_t n);
// Rate index 1-12 of the highest rate in a bit set, 0 when the set holds none.
int HighestRateIndex(DWORD bits);
}  // namespace wc::drv

struct WLAN_CONFIGURATION {
  static constexpr std::size_t kSize = 32;
  DWORD Length = kSize;
  DWORD BeaconPeriod = 0;
  DWORD ATIMWindow = 0;
  DWORD DSConfig = 0;  // centre frequency in kHz
  DWORD FHLength = 0;
  DWORD HopPattern = 0;
  DWORD HopSet = 0;
  DWORD DwellTime = 0;
};
void EncodeConfiguration(const WLAN_CONFIGURATION& c, BYTE out[WLAN_CONFIGURATION::kSize]);
WLAN_CONFIGURATION DecodeConfiguration(const BYTE* p, std::size_t n);

// The by-value argument of SetConfiguration.
struct WLAN_CONFIG_REQUEST {
  WLAN_CONFIGURATION Configuration;
  int Channel = 0;       // 0: use the record's frequency as it is
  int BeaconPeriod = 0;  // 0: the family's default
};

struct WLAN_WEP_KEY {
  static constexpr std::size_t kSize = 28;
  DWORD Length = kSize;
  DWORD KeyIndex = 0;  // bit 31: the transmit key
  DWORD KeyLength = 0;  // 5, 13 or 16
  std::array<BYTE, 16> KeyMaterial{};
};
void EncodeWepKey(const WLAN_WEP_KEY& k, BYTE out[WLAN_WEP_KEY::kSize]);

// Key transform: 16 data bytes, direction byte (0 encode, 1 decode).
struct WLAN_KEY_TRANSFORM {
  static constexpr std::size_t kSize = 17;
  std::array<BYTE, 16> Data{};
  BYTE Direction = 0;
};
void EncodeKeyTransform(const WLAN_KEY_TRANSFORM& t, BYTE out[WLAN_KEY_TRANSFORM::kSize]);
// The answer's 16 data bytes as 2 x count lower-case hexadecimal digits (count cut
// to 16). False, with *hex untouched, when fewer than 16 bytes came back: the
// untouched rest of the buffer would still hold the request.
bool DecodeKeyTransformAnswer(const BYTE* p, std::size_t n, std::size_t count, std::string* hex);

struct WLAN_AP_PARAMS {
  static constexpr std::size_t kSize = 20;
  DWORD Reserved = 0;    // passed through
  DWORD ApMode = 0;      // 1 mixed, 2 802.11g only, other 802.11b only
  DWORD BasicRate = 0;
  DWORD DtimPeriod = 0;
  DWORD SsidHidden = 0;  // 1 hidden
};
void EncodeApParams(const WLAN_AP_PARAMS& a, BYTE out[WLAN_AP_PARAMS::kSize]);
WLAN_AP_PARAMS DecodeApParams(const BYTE* p, std::size_t n);

struct WLAN_CCX_SETTINGS {
  static constexpr std::size_t kSize = 8;
  DWORD Flags = 0;  // 0x100 fast roaming, 0x10000 radio measurement, 0x20000 non-serving channels
  DWORD MeasurementLimit = 0;
};
enum : DWORD { CCX_FAST_ROAMING = 0x100, CCX_RADIO_MEASUREMENT = 0x10000, CCX_NON_SERVING_MEASUREMENT = 0x20000 };
void EncodeCcxSettings(const WLAN_CCX_SETTINGS& c, BYTE out[WLAN_CCX_SETTINGS::kSize]);
WLAN_CCX_SETTINGS DecodeCcxSettings(const BYTE* p, std::size_t n);

// Register read (set-then-query): uint 1, uint address, uint value.
struct WLAN_REGISTER_READ {
  static constexpr std::size_t kSize = 12;
  DWORD Operation = 1;
  DWORD Address = 0;
  DWORD Value = 0;
};
void EncodeRegisterRead(const WLAN_REGISTER_READ& r, BYTE out[WLAN_REGISTER_READ::kSize]);

// EEPROM read (set-then-query): bytes 1, 1, word offset, 0, then the 16-bit value.
struct WLAN_EEPROM_READ {
  static constexpr std::size_t kSize = 6;
  BYTE WordOffset = 0;
  WORD Value = 0;
};
void EncodeEepromRead(const WLAN_EEPROM_READ& r, BYTE out[WLAN_EEPROM_READ::kSize]);

// 802.11 statistics: only the low halves of the counters at 72 and 80 are read.
struct WLAN_STATISTICS {
  static constexpr std::size_t kSize = 176;
  DWORD Counter72 = 0;
  DWORD Counter80 = 0;
};
WLAN_STATISTICS DecodeStatistics(const BYTE* p, std::size_t n);

// Error counters: three receive counters at 4, 8 and 12.
struct WLAN_ERROR_COUNTERS {
  static constexpr std::size_t kSize = 16;
  DWORD Counter[3] = {0, 0, 0};
};
WLAN_ERROR_COUNTERS DecodeErrorCounters(const BYTE* p, std::size_t n);

// ---- lists with a count -------------------------------------------------------

// Stations of the 802.11b access point: count (0-30), 24-byte entries with the MAC
// address at entry offset 4.
struct WLAN_STATION_LIST {
  static constexpr std::size_t kSize = 724;
  static constexpr std::size_t kMax = 30;
  static constexpr std::size_t kEntrySize = 24;
  DWORD Count = 0;  // stations held in Station, at most kMax
  std::array<wc::drv::MacAddress, kMax> Station{};
};
// Entries not wholly inside the n bytes are left out of the count.
WLAN_STATION_LIST DecodeStationList(const BYTE* p, std::size_t n);

struct WLAN_STATION_DETAIL {
  wc::drv::MacAddress Mac{};
  DWORD Type = 0;  // 0 802.11b, 1 802.11g, other 802.11a
  FILETIME AssociationTime;
  LONG Rssi = 0;
};
// "B", "G" or "A" for a station type.
const char* StationTypeText(DWORD type);

// Stations of the 802.11g / dual-band access point: count (0-128), 28-byte entries.
struct WLAN_STATION_DETAILS {
  static constexpr std::size_t kSize = 3588;
  static constexpr std::size_t kMax = 128;
  static constexpr std::size_t kEntrySize = 28;
  DWORD Count = 0;
  std::array<WLAN_STATION_DETAIL, kMax> Station{};
};
WLAN_STATION_DETAILS DecodeStationDetails(const BYTE* p, std::size_t n);

// Channels the adapter may use: count (0-64), one byte per channel from offset 4.
struct WLAN_CHANNEL_LIST {
  static constexpr std::size_t kSize = 68;
  static constexpr std::size_t kMax = 64;
  DWORD Count = 0;
  std::array<BYTE, kMax> Channel{};
};
WLAN_CHANNEL_LIST DecodeChannelList(const BYTE* p, std::size_t n);

// MAC addresses to accept or deny: count (0-128), 12-byte entries (uint 12, MAC, 2 zero bytes).
struct WLAN_ACCESS_LIST {
  static constexpr std::size_t kSize = 1540;
  static constexpr std::size_t kMax = 128;
  static constexpr std::size_t kEntrySize = 12;
  DWORD Count = 0;
  std::array<wc::drv::MacAddress, kMax> Entry{};
};
// A count beyond kMax is cut to kMax.
void EncodeAccessList(const WLAN_ACCESS_LIST& l, BYTE out[WLAN_ACCESS_LIST::kSize]);
WLAN_ACCESS_LIST DecodeAccessList(const BYTE* p, std::size_t n);

// ---- variable lists -----------------------------------------------------------

// One scan result (fields the program reads).
struct WLAN_BSSID_ENTRY {
  static constexpr std::size_t kReadSize = 108;  // the entry bytes the program reads
  DWORD Length = 0;
  wc::drv::MacAddress Bssid{};
  std::string Ssid;      // octets at entry offset 16 up to the first zero (at most 32)
  DWORD Privacy = 0;     // 1: WEP required
  LONG Rssi = 0;         // dBm
  WLAN_CONFIGURATION Configuration;  // DSConfig gives the channel
  DWORD InfrastructureMode = 0;      // 0 ad hoc, 1 access point, other automatic
  std::array<BYTE, 12> SupportedRates{};  // bit 7 marks a basic rate; a 0 byte ends the list
  int Channel() const { return wc::drv::ChannelFromFrequency(Configuration.DSConfig); }
};
constexpr std::size_t kBssidListShown = 64;
// The scan results as the program holds them once walked.
using WLAN_BSSID_LIST = std::vector<WLAN_BSSID_ENTRY>;
// The country codes of a walked country list.
using WLAN_COUNTRY_LIST = std::vector<std::string>;

// Walks the scan list in p[0..n): at most min(count, maxEntries) entries; the walk
// ends at an entry whose length is 0 or runs past n. Fields past an entry's own
// length read as zero.
WLAN_BSSID_LIST DecodeBssidList(const BYTE* p, std::size_t n, std::size_t maxEntries = kBssidListShown);

// Countries: count, then entries of (uint own length, zero-terminated two-letter code).
WLAN_COUNTRY_LIST DecodeCountryList(const BYTE* p, std::size_t n);

