// The payload records exchanged with the adapter's driver (the OID numbers and
// the records' sizes are in wire/oids.h).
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

#include "platform/base/bytes.h"
#include "platform/base/wintypes.h"
#include "wire/oids.h"

namespace wc::drv {

// ---- little-endian access (platform/base/bytes.h) -------------------------------

using wc::FieldLe32;
using wc::LoadLe16;
using wc::LoadLe32;
using wc::LoadLe64;
using wc::StoreLe16;
using wc::StoreLe32;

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
  static constexpr std::size_t kSize = wc::wire::kSsidSize;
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
constexpr std::size_t kRatesSize11b = wc::wire::kRatesSize11b;
constexpr std::size_t kRatesSizeMax = wc::wire::kRatesSizeMax;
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
  static constexpr std::size_t kSize = wc::wire::kConfigurationSize;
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
  static constexpr std::size_t kSize = wc::wire::kWepKeySize;
  DWORD Length = kSize;
  DWORD KeyIndex = 0;  // bit 31: the transmit key
  DWORD KeyLength = 0;  // 5, 13 or 16
  std::array<BYTE, 16> KeyMaterial{};
};
void EncodeWepKey(const WLAN_WEP_KEY& k, BYTE out[WLAN_WEP_KEY::kSize]);

// Key transform: 16 data bytes, direction byte (0 encode, 1 decode).
struct WLAN_KEY_TRANSFORM {
  static constexpr std::size_t kSize = wc::wire::kKeyTransformSize;
  std::array<BYTE, 16> Data{};
  BYTE Direction = 0;
};
void EncodeKeyTransform(const WLAN_KEY_TRANSFORM& t, BYTE out[WLAN_KEY_TRANSFORM::kSize]);
// The answer's 16 data bytes as 2 x count lower-case hexadecimal digits (count cut
// to 16). False, with *hex untouched, when fewer than 16 bytes came back: the
// untouched rest of the buffer would still hold the request.
bool DecodeKeyTransformAnswer(const BYTE* p, std::size_t n, std::size_t count, std::string* hex);

struct WLAN_AP_PARAMS {
  static constexpr std::size_t kSize = wc::wire::kApParamsSize;
  DWORD Reserved = 0;    // passed through
  DWORD ApMode = 0;      // 1 mixed, 2 802.11g only, other 802.11b only
  DWORD BasicRate = 0;
  DWORD DtimPeriod = 0;
  DWORD SsidHidden = 0;  // 1 hidden
};
void EncodeApParams(const WLAN_AP_PARAMS& a, BYTE out[WLAN_AP_PARAMS::kSize]);
WLAN_AP_PARAMS DecodeApParams(const BYTE* p, std::size_t n);

struct WLAN_CCX_SETTINGS {
  static constexpr std::size_t kSize = wc::wire::kCcxSettingsSize;
  DWORD Flags = 0;  // 0x100 fast roaming, 0x10000 radio measurement, 0x20000 non-serving channels
  DWORD MeasurementLimit = 0;
};
void EncodeCcxSettings(const WLAN_CCX_SETTINGS& c, BYTE out[WLAN_CCX_SETTINGS::kSize]);
WLAN_CCX_SETTINGS DecodeCcxSettings(const BYTE* p, std::size_t n);

// Register read (set-then-query): uint 1, uint address, uint value.
struct WLAN_REGISTER_READ {
  static constexpr std::size_t kSize = wc::wire::kRegisterReadSize;
  DWORD Operation = 1;
  DWORD Address = 0;
  DWORD Value = 0;
};
void EncodeRegisterRead(const WLAN_REGISTER_READ& r, BYTE out[WLAN_REGISTER_READ::kSize]);

// EEPROM read (set-then-query): bytes 1, 1, word offset, 0, then the 16-bit value.
struct WLAN_EEPROM_READ {
  static constexpr std::size_t kSize = wc::wire::kEepromReadSize;
  BYTE WordOffset = 0;
  WORD Value = 0;
};
void EncodeEepromRead(const WLAN_EEPROM_READ& r, BYTE out[WLAN_EEPROM_READ::kSize]);

// 802.11 statistics: only the low halves of the counters at 72 and 80 are read.
struct WLAN_STATISTICS {
  static constexpr std::size_t kSize = wc::wire::kStatisticsSize;
  DWORD Counter72 = 0;
  DWORD Counter80 = 0;
};
WLAN_STATISTICS DecodeStatistics(const BYTE* p, std::size_t n);

// Error counters: three receive counters at 4, 8 and 12.
struct WLAN_ERROR_COUNTERS {
  static constexpr std::size_t kSize = wc::wire::kErrorCountersSize;
  DWORD Counter[3] = {0, 0, 0};
};
WLAN_ERROR_COUNTERS DecodeErrorCounters(const BYTE* p, std::size_t n);

// ---- lists with a count -------------------------------------------------------

// Stations of the 802.11b access point: count (0-30), 24-byte entries with the MAC
// address at entry offset 4.
struct WLAN_STATION_LIST {
  static constexpr std::size_t kSize = wc::wire::kStationListSize;
  static constexpr std::size_t kMax = wc::wire::kStationListMax;
  static constexpr std::size_t kEntrySize = wc::wire::kStationListEntry;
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
  static constexpr std::size_t kSize = wc::wire::kStationDetailsSize;
  static constexpr std::size_t kMax = wc::wire::kStationDetailsMax;
  static constexpr std::size_t kEntrySize = wc::wire::kStationDetailsEntry;
  DWORD Count = 0;
  std::array<WLAN_STATION_DETAIL, kMax> Station{};
};
WLAN_STATION_DETAILS DecodeStationDetails(const BYTE* p, std::size_t n);

// Channels the adapter may use: count (0-64), one byte per channel from offset 4.
struct WLAN_CHANNEL_LIST {
  static constexpr std::size_t kSize = wc::wire::kChannelListSize;
  static constexpr std::size_t kMax = wc::wire::kChannelListMax;
  DWORD Count = 0;
  std::array<BYTE, kMax> Channel{};
};
WLAN_CHANNEL_LIST DecodeChannelList(const BYTE* p, std::size_t n);

// MAC addresses to accept or deny: count (0-128), 12-byte entries (uint 12, MAC, 2 zero bytes).
struct WLAN_ACCESS_LIST {
  static constexpr std::size_t kSize = wc::wire::kAccessListSize;
  static constexpr std::size_t kMax = wc::wire::kAccessListMax;
  static constexpr std::size_t kEntrySize = wc::wire::kAccessListEntry;
  DWORD Count = 0;
  std::array<wc::drv::MacAddress, kMax> Entry{};
};
// A count beyond kMax is cut to kMax.
void EncodeAccessList(const WLAN_ACCESS_LIST& l, BYTE out[WLAN_ACCESS_LIST::kSize]);
WLAN_ACCESS_LIST DecodeAccessList(const BYTE* p, std::size_t n);

// ---- variable lists -----------------------------------------------------------

// One scan result (fields the program reads).
struct WLAN_BSSID_ENTRY {
  static constexpr std::size_t kReadSize = wc::wire::kBssidEntryReadSize;  // the entry bytes the program reads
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

