#include "driver/WlanAdapter.h"

#include <algorithm>
#include <cstring>

#include "driver/Adapter11b.h"
#include "driver/Adapter11g.h"
#include "driver/AdapterDualBand.h"
#include "driver/Notifier.h"
#include "platform/base/strutil.h"

using wc::drv::LoadLe32;
using wc::drv::StoreLe32;

// The table is filled once here and indexed by channel minus one, so channel 1 is entry 0 and
// channel 256 is entry 255. The loops that search it depend on that offset.
CWlanAdapter::CWlanAdapter(const std::string& deviceName) : m_channel(deviceName.c_str()) {
  for (int ch = 1; ch <= 256; ++ch) m_auFrequency[ch - 1] = wc::drv::ChannelFrequency(ch);
}

// The destructor is virtual, so deleting through the base pointer that CreateWlanAdapter returns
// also destroys the derived part.
CWlanAdapter::~CWlanAdapter() = default;

// A result of 0 covers both an out-of-range channel and one without a frequency, so callers cannot
// tell the two apart.
DWORD CWlanAdapter::GetFrequency(int channel) const {
  if (channel < 1 || channel > 256) return 0;
  return m_auFrequency[channel - 1];
}

std::unique_ptr<CWlanAdapter> CreateWlanAdapter(ChipFamily chipFamily, const std::string& deviceName) {
  switch (ChipTraitsOf(chipFamily).driverFamily) {
    case ChipFamily::DualBand: return std::make_unique<CAdapterDualBand>(deviceName);
    case ChipFamily::Wlan11g: return std::make_unique<CAdapter11g>(deviceName);
    default: return std::make_unique<CAdapter11b>(deviceName);
  }
}

ChipFamily CWlanAdapter::Family() {
  int code = 0;
  GetChipFamily(&code);
  return static_cast<ChipFamily>(code);
}

// ---- channel access ----

BOOL CWlanAdapter::Query(DWORD oid, BYTE* buffer, DWORD length, DWORD* bytes) {
  DWORD n = 0;
  BOOL ok = m_channel.QueryOid(oid, buffer, length, &n);
  if (bytes) *bytes = n;
  return ok;
}

// The channel's own result is dropped, so TRUE means only that the request was handed over. A
// caller that needs certainty has to query the value back.
BOOL CWlanAdapter::Set(DWORD oid, BYTE* buffer, DWORD length) {
  m_channel.SetOid(oid, buffer, length);
  return TRUE;
}

BOOL CWlanAdapter::QueryDword(DWORD oid, DWORD* value, bool exactly4) {
  // The buffer starts at zero, so a reply shorter than four bytes still decodes, with its missing
  // high bytes as 0. Passing exactly4 rejects such a reply instead.
  BYTE b[4] = {};
  DWORD n = 0;
  if (!Query(oid, b, 4, &n)) return FALSE;
  if (exactly4 && n != 4) return FALSE;
  *value = LoadLe32(b);
  return TRUE;
}

BOOL CWlanAdapter::SetDword(DWORD oid, DWORD value) {
  BYTE b[4];
  StoreLe32(b, value);
  return Set(oid, b, 4);
}

// The driver gets the value first and the registry second, and the registry write happens whatever
// the driver made of it. A negative value goes out as its 32-bit two's complement but is stored
// with its minus sign.
BOOL CWlanAdapter::SetDwordParam(DWORD oid, int value, const char* param) {
  SetDword(oid, DWORD(value));
  WriteDriverParam(param, wc::Format("%d", value), TRUE);
  return TRUE;
}

// ---- base versions of the family operations ----

BOOL CWlanAdapter::GetChipFamily(int*) { return TRUE; }
// The base versions leave their out-parameters alone, so a caller must initialise the variable
// first, as GetTxRate does with its family.
BOOL CWlanAdapter::IsEnvironmentFixed(int*) { return TRUE; }
int CWlanAdapter::GetBssType(int*) { return TRUE; }
BOOL CWlanAdapter::SetBssType(int) { return TRUE; }
BOOL CWlanAdapter::SetConfiguration(WLAN_CONFIG_REQUEST) { return TRUE; }
BOOL CWlanAdapter::SetBeaconPeriod(int) { return TRUE; }
BOOL CWlanAdapter::SetTxRate(int) { return TRUE; }

BOOL CWlanAdapter::SetAuthMode(int mode) { return SetDwordParam(OID_WLAN_AUTHENTICATION_MODE, mode, "AuthMode"); }

// An access-point match ends the search at once with 2. Otherwise the infrastructure query
// decides: if the first query failed and the second answered, the result is 1 + 8 = 9. A mode
// other than 0 or 1 leaves *type unchanged.
int CWlanAdapter::GetBssTypeVia(DWORD apOid, DWORD apValue, int* type) {
  int flags = 0;
  DWORD v = 0;
  if (QueryDword(apOid, &v)) {
    if (v == apValue) {
      *type = 2;
      return 2;
    }
  } else {
    flags = 1;
  }
  if (!QueryDword(OID_WLAN_INFRASTRUCTURE_MODE, &v)) return flags + 4;
  if (v == 0) *type = 1;
  else if (v == 1) *type = 0;
  return flags + 8;
}

int CWlanAdapter::SendConfiguration(const WLAN_CONFIG_REQUEST& r, DWORD defaultBeacon, int lastChannel) {
  WLAN_CONFIGURATION c;
  c.Length = WLAN_CONFIGURATION::kSize;
  c.BeaconPeriod = r.BeaconPeriod != 0 ? DWORD(r.BeaconPeriod) : defaultBeacon;
  c.ATIMWindow = r.Configuration.ATIMWindow;
  // A nonzero channel overrides the frequency in the request. Channel 0 means the caller supplied
  // the frequency itself, and the channel number is then looked up from it below.
  c.DSConfig = r.Channel != 0 ? GetFrequency(r.Channel) : r.Configuration.DSConfig;
  BYTE b[WLAN_CONFIGURATION::kSize];
  EncodeConfiguration(c, b);
  Set(OID_WLAN_CONFIGURATION, b, sizeof b);
  if (r.Channel != 0) return r.Channel;
  // Channels without a frequency hold 0 in the table; a frequency of 0 is no match.
  if (c.DSConfig == 0) return 0;
  // The lowest matching channel wins. lastChannel must not exceed 256, the size of the table.
  for (int ch = 1; ch <= lastChannel; ++ch)
    if (m_auFrequency[ch - 1] == c.DSConfig) return ch;
  return 0;
}

// The list is padded with zero bytes up to payloadSize, which must not exceed kRatesSizeMax. The
// driver receives the rate bytes, while the registry receives the same choice as a decimal bit
// mask.
BOOL CWlanAdapter::SetRateList(const BYTE* rates, std::size_t count, std::size_t payloadSize, DWORD rateMask) {
  BYTE b[kRatesSizeMax] = {};
  std::memcpy(b, rates, std::min(count, payloadSize));
  Set(OID_WLAN_DESIRED_RATES, b, DWORD(payloadSize));
  WriteDriverParam("Rate", wc::Format("%d", int(rateMask)), TRUE);
  return TRUE;
}

// ---- 802.11g / dual-band bodies ----

int CWlanAdapter::GFamilyGetBssType(int* type) { return GetBssTypeVia(OID_WLAN_DEVICE_TYPE, 2, type); }

BOOL CWlanAdapter::GFamilySetBssType(int type) {
  if (type < 0 || type > 2) return FALSE;
  // The driver's codes differ from the type numbers: ad hoc (1) sends device type 1 and mode 0,
  // while an access point (2) sends device type 2 and mode 1.
  SetDword(OID_WLAN_DEVICE_TYPE, type == 2 ? 2 : 1);
  SetDword(OID_WLAN_INFRASTRUCTURE_MODE, type == 1 ? 0 : 1);
  // BssType is stored one higher than the type, so infrastructure (0) becomes "1" and an access
  // point (2) becomes "3".
  WriteDriverParam("BssType", wc::Format("%d", type + 1), TRUE);
  WriteDriverParam("DeviceType", type == 2 ? "2" : "1", TRUE);
  return TRUE;
}

BOOL CWlanAdapter::GFamilySetConfiguration(const WLAN_CONFIG_REQUEST& request) {
  // Channel 0 is accepted because it selects the frequency given in the request. The upper bound
  // keeps the table lookup in range.
  if (request.Channel < 0 || request.Channel > 256) return FALSE;
  int channel = SendConfiguration(request, 100, 256);
  WriteDriverParam("Channel", wc::Format("%d", channel), TRUE);
  // The requested period is stored, not the one sent: a request of 0 reaches the driver as 100 but
  // is written as 0.
  WriteDriverParam("BeaconPeriod", wc::Format("%d", request.BeaconPeriod), TRUE);
  return TRUE;
}

// Only the beacon period is filled in. The current configuration is not read first, and the
// Channel parameter stays as it was.
BOOL CWlanAdapter::GFamilySetBeaconPeriod(int beaconPeriod) {
  WLAN_CONFIGURATION c;
  c.BeaconPeriod = DWORD(beaconPeriod);
  BYTE b[WLAN_CONFIGURATION::kSize];
  EncodeConfiguration(c, b);
  Set(OID_WLAN_CONFIGURATION, b, sizeof b);
  WriteDriverParam("BeaconPeriod", wc::Format("%d", beaconPeriod), TRUE);
  return TRUE;
}

BOOL CWlanAdapter::GFamilySetTxRate(int rateIndex) {
  if (rateIndex < 0 || rateIndex > 12) return FALSE;
  // Automatic offers all twelve rates. Their mask 0xFF0F has bits 0-3 for indexes 1-4 and bits
  // 8-15 for indexes 5-12.
  if (rateIndex == 0) return SetRateList(wc::drv::kRateBytes, 12, kRatesSizeMax, 0xFF0F);
  // The mask skips bits 4-7: index 4 gives 1 << 3 = 0x0008, index 5 gives 1 << 8 = 0x0100 and
  // index 12 gives 1 << 15 = 0x8000.
  DWORD mask = rateIndex <= 4 ? DWORD(1) << (rateIndex - 1) : DWORD(1) << (rateIndex + 3);
  return SetRateList(&wc::drv::kRateBytes[rateIndex - 1], 1, kRatesSizeMax, mask);
}

BOOL CWlanAdapter::SetEnvironmentOid(int condition) { return SetDword(OID_WLAN_ENVIRONMENT_CONDITION, DWORD(condition)); }

// Only the lowest bit of the reply counts, so the result is 0 or 1 whatever else the driver sets.
BOOL CWlanAdapter::GetEnvironmentOid(int* condition) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_ENVIRONMENT_CONDITION, &v)) return FALSE;
  *condition = int(v & 1);
  return TRUE;
}

// ---- status ----

BOOL CWlanAdapter::GetMediaConnectStatus(int* status) {
  DWORD v = 0;
  if (!QueryDword(OID_GEN_MEDIA_CONNECT_STATUS, &v)) return FALSE;
  *status = int(v);
  return TRUE;
}

BOOL CWlanAdapter::GetScanState(std::string* text, int* state) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_SCAN_STATE, &v)) return FALSE;
  *state = int(v);
  *text = v == 1 ? "Disconnected. Scanning..." : "Disconnected.";
  return TRUE;
}

BOOL CWlanAdapter::GetSsid(std::string* ssid) {
  ssid->clear();
  BYTE b[WLAN_SSID::kSize] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_SSID, b, sizeof b, &n)) return FALSE;
  *ssid = DecodeSsidText(b, sizeof b);
  return TRUE;
}

BOOL CWlanAdapter::GetBssid(std::string* bssid) {
  BYTE b[6] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_BSSID, b, 6, &n)) return FALSE;
  *bssid = wc::drv::MacToText(b, true);
  return TRUE;
}

BOOL CWlanAdapter::GetCurrentAddress(std::string* mac) {
  BYTE b[6] = {};
  DWORD n = 0;
  if (!Query(OID_802_3_CURRENT_ADDRESS, b, 6, &n)) return FALSE;
  *mac = wc::drv::MacToText(b, true);
  return TRUE;
}

BOOL CWlanAdapter::GetLinkSpeed(std::string* text) {
  DWORD v = 0;
  if (!QueryDword(OID_GEN_LINK_SPEED, &v)) return FALSE;
  // The driver reports speed in units of 100 bit/s, so 10000 units make 1 Mbps. The division drops
  // the fraction: 5.5 Mbps arrives as 55000 and lands on case 5.
  switch (v / 10000) {
    case 1: *text = "1 Mbps"; break;
    case 2: *text = "2 Mbps"; break;
    case 5: *text = "5.5 Mbps"; break;
    case 6: *text = "6 Mbps"; break;
    case 9: *text = "9 Mbps"; break;
    case 11: *text = "11 Mbps"; break;
    case 12: *text = "12 Mbps"; break;
    case 18: *text = "18 Mbps"; break;
    case 24: *text = "24 Mbps"; break;
    case 36: *text = "36 Mbps"; break;
    case 48: *text = "48 Mbps"; break;
    case 54: *text = "54 Mbps"; break;
    default: break;  // an unknown speed leaves the caller's text
  }
  return TRUE;
}

BOOL CWlanAdapter::GetTxRate(int* rateIndex) {
  BYTE b[kRatesSizeMax] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_DESIRED_RATES, b, sizeof b, &n)) return FALSE;
  DWORD bits = wc::drv::RateBitsFromList(b, sizeof b);
  DWORD automatic = ChipTraitsOf(Family()).rates11bOnly ? 0x000F : 0xFF0F;
  if (bits == automatic) {
    *rateIndex = 0;
    return TRUE;
  }
  int index = wc::drv::HighestRateIndex(bits);
  if (index != 0) *rateIndex = index;
  return TRUE;
}

// The reply is reinterpreted as signed, so 0xFFFFFFC4 becomes -60 dBm before the percentage is
// worked out.
BOOL CWlanAdapter::GetSignalStrength(int* percent, int* dbm) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_RSSI, &v)) return FALSE;
  *dbm = int(LONG(v));
  *percent = wc::drv::SignalPercent(*dbm);
  return TRUE;
}

BOOL CWlanAdapter::GetLinkQuality(int* percent) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_LINK_QUALITY, &v)) return FALSE;
  *percent = int(v & 0xFF);
  return TRUE;
}

BOOL CWlanAdapter::GetRadioState(int* on) {
  DWORD v = 0;
  // This query insists on a full four-byte reply. A shorter one is treated as no answer and gives
  // the fallback of on.
  if (!QueryDword(OID_WLAN_HW_RADIO, &v, true)) {
    *on = 1;
    return FALSE;
  }
  *on = v != 0 ? 1 : 0;
  return TRUE;
}

BOOL CWlanAdapter::GetConfiguration(WLAN_CONFIGURATION* config, int* channel) {
  int beacon = 0;
  return GetConfigurationEx(config, channel, &beacon);
}

BOOL CWlanAdapter::GetConfigurationEx(WLAN_CONFIGURATION* config, int* channel, int* beaconPeriod) {
  BYTE b[WLAN_CONFIGURATION::kSize] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_CONFIGURATION, b, sizeof b, &n)) return FALSE;
  WLAN_CONFIGURATION c = DecodeConfiguration(b, sizeof b);
  // Three fields are copied one by one, so the rest of the caller's record keeps its contents.
  config->BeaconPeriod = c.BeaconPeriod;
  config->ATIMWindow = c.ATIMWindow;
  config->DSConfig = c.DSConfig;
  *beaconPeriod = int(c.BeaconPeriod);
  for (int ch = 1; ch <= 256; ++ch) {
    // A frequency of 0 marks table entries without a channel and must not match. If nothing
    // matches, *channel keeps its old value and the call still succeeds.
    if (m_auFrequency[ch - 1] == c.DSConfig && c.DSConfig != 0) {
      *channel = ch;
      break;
    }
  }
  return TRUE;
}

BOOL CWlanAdapter::GetAntennaCount(int* count) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_NUMBER_OF_ANTENNAS, &v)) return FALSE;
  *count = v == 1 ? 1 : 2;
  return TRUE;
}

// The high 16 bits are the major number and the low 16 the minor, so 0x00020005 reads as "2.5". A
// failure is also shown to the user through the notifier.
BOOL CWlanAdapter::GetDriverVersion(std::string* version) {
  DWORD v = 0;
  if (!QueryDword(OID_GEN_VENDOR_DRIVER_VERSION, &v)) {
    wc::drv::Notify("Failed to read driver version");
    return FALSE;
  }
  *version = wc::Format("%d.%d", int(v >> 16), int(v & 0xFFFF));
  return TRUE;
}

// A variable list: on success the count the caller walks is cut to the buffer,
// whatever the driver claims; on failure it is the size the driver needs.
BOOL CWlanAdapter::QueryList(DWORD oid, BYTE* buffer, DWORD length, DWORD* bytes) {
  if (buffer && length) std::memset(buffer, 0, length);
  // A null buffer counts as no room, which turns the call into a request for the needed size.
  const DWORD room = buffer ? length : 0;
  DWORD n = 0;
  BOOL ok = Query(oid, room ? buffer : nullptr, room, &n);
  if (ok && n > room) n = room;
  if (bytes) *bytes = n;
  return ok;
}

BOOL CWlanAdapter::GetBssidList(BYTE* buffer, DWORD length, DWORD* bytes) {
  return QueryList(OID_WLAN_BSSID_LIST, buffer, length, bytes);
}

BOOL CWlanAdapter::StartScan() { return Set(OID_WLAN_BSSID_LIST_SCAN, nullptr, 0); }

BOOL CWlanAdapter::Disassociate() { return Set(OID_WLAN_DISASSOCIATE, nullptr, 0); }

BOOL CWlanAdapter::GetStationList(WLAN_STATION_LIST* list) {
  // The zeroed block lives on the heap and is freed on both return paths. The decoder is given the
  // smaller of the reported and real sizes, so it stays inside the block.
  std::unique_ptr<BYTE[]> b(new BYTE[WLAN_STATION_LIST::kSize]());
  DWORD n = 0;
  if (!Query(OID_WLAN_STATION_LIST, b.get(), WLAN_STATION_LIST::kSize, &n)) return FALSE;
  *list = DecodeStationList(b.get(), std::min<std::size_t>(n, WLAN_STATION_LIST::kSize));
  return TRUE;
}

BOOL CWlanAdapter::GetStationDetails(WLAN_STATION_DETAILS* details) {
  std::unique_ptr<BYTE[]> b(new BYTE[WLAN_STATION_DETAILS::kSize]());
  DWORD n = 0;
  if (!Query(OID_WLAN_STATION_DETAILS, b.get(), WLAN_STATION_DETAILS::kSize, &n)) return FALSE;
  *details = DecodeStationDetails(b.get(), std::min<std::size_t>(n, WLAN_STATION_DETAILS::kSize));
  return TRUE;
}

BOOL CWlanAdapter::GetChannelList(DWORD* count, BYTE* channels) {
  BYTE b[WLAN_CHANNEL_LIST::kSize] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_CHANNEL_LIST, b, sizeof b, &n)) return FALSE;
  WLAN_CHANNEL_LIST l = DecodeChannelList(b, std::min<std::size_t>(n, sizeof b));
  *count = l.Count;
  std::memcpy(channels, l.Channel.data(), l.Count);
  return TRUE;
}

BOOL CWlanAdapter::GetCountryList(BYTE* buffer, DWORD length, DWORD* bytes) {
  return QueryList(OID_WLAN_COUNTRY_LIST, buffer, length, bytes);
}

// The values are fetched one after another and the first failure ends the call, so outputs filled
// before it already hold new numbers while later ones are untouched.
BOOL CWlanAdapter::GetStatistics(ULONGLONG* txBytes, ULONGLONG* rxBytes, DWORD* framesSent, DWORD* sendErrors,
                                 DWORD* framesReceived, int* rxSuccessSum, DWORD* rxErrors) {
  BYTE b8[8] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_TX_BYTES, b8, 8, &n)) return FALSE;
  *txBytes = wc::drv::LoadLe64(b8);
  // Clearing the shared buffer keeps bytes of the transmit count out of a short receive reply.
  std::memset(b8, 0, 8);
  if (!Query(OID_WLAN_RX_BYTES, b8, 8, &n)) return FALSE;
  *rxBytes = wc::drv::LoadLe64(b8);
  if (!QueryDword(OID_GEN_XMIT_OK, framesSent)) return FALSE;
  if (!QueryDword(OID_GEN_XMIT_ERROR, sendErrors)) return FALSE;
  if (!QueryDword(OID_GEN_RCV_OK, framesReceived)) return FALSE;
  if (!QueryDword(OID_GEN_RCV_ERROR, rxErrors)) return FALSE;

  BYTE s[WLAN_STATISTICS::kSize] = {};
  if (!Query(OID_WLAN_STATISTICS, s, sizeof s, &n) || n != WLAN_STATISTICS::kSize) {
    *rxSuccessSum = 0;
    return FALSE;
  }
  WLAN_STATISTICS st = DecodeStatistics(s, sizeof s);
  DWORD c1 = 0, c2 = 0, c3 = 0;
  // The result is ignored on purpose of the sum: if these counters cannot be read they stay 0 and
  // only the two statistics counters are added.
  GetErrorCounters(&c1, &c2, &c3);
  // Added as unsigned 32-bit values (wrapping), then handed over as the int the page keeps.
  *rxSuccessSum = int(c1 + c2 + c3 + st.Counter72 + st.Counter80);
  return TRUE;
}

BOOL CWlanAdapter::GetErrorCounters(DWORD* counter1, DWORD* counter2, DWORD* counter3) {
  BYTE b[WLAN_ERROR_COUNTERS::kSize] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_ERROR_COUNTERS, b, sizeof b, &n) || n != WLAN_ERROR_COUNTERS::kSize) return FALSE;
  WLAN_ERROR_COUNTERS e = DecodeErrorCounters(b, sizeof b);
  *counter1 = e.Counter[0];
  *counter2 = e.Counter[1];
  *counter3 = e.Counter[2];
  return TRUE;
}

BOOL CWlanAdapter::ReadMacRegister(DWORD address, DWORD* value) {
  WLAN_REGISTER_READ r;
  r.Address = address;
  BYTE b[WLAN_REGISTER_READ::kSize];
  EncodeRegisterRead(r, b);
  // The set must come first because it tells the driver which register is meant; the query on the
  // same OID then fetches the answer, whose value starts at byte 8.
  Set(OID_WLAN_REGISTER_READ, b, sizeof b);
  DWORD n = 0;
  if (!Query(OID_WLAN_REGISTER_READ, b, sizeof b, &n)) return FALSE;
  *value = LoadLe32(b + 8);
  return TRUE;
}

BOOL CWlanAdapter::ReadEepromWord(BYTE wordOffset, WORD* value) {
  WLAN_EEPROM_READ r;
  r.WordOffset = wordOffset;
  BYTE b[WLAN_EEPROM_READ::kSize];
  EncodeEepromRead(r, b);
  // This works like ReadMacRegister: the set names the word and the query fetches it, here as 16
  // bits from byte 4.
  Set(OID_WLAN_EEPROM_READ, b, sizeof b);
  DWORD n = 0;
  if (!Query(OID_WLAN_EEPROM_READ, b, sizeof b, &n)) return FALSE;
  *value = wc::drv::LoadLe16(b + 4);
  return TRUE;
}

BOOL CWlanAdapter::GetRegulatoryDomain(WORD* code) { return ReadEepromWord(19, code); }
