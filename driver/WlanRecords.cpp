/*
 * Turns driver records into host values and back, field by field at fixed byte offsets, and maps
 * channels, signal levels and rates to numbers. Encoders fill a buffer the caller supplies.
 * Decoders take a pointer and the number of bytes that came back; the counted-list decoders first
 * cut the claimed count to what those bytes and the struct's array can hold, then copy.
 * DecodeBssidList hands the record nested in each entry to DecodeConfiguration. No state is shared
 * between calls except constant tables.
 */
#include "driver/WlanRecords.h"

#include <algorithm>
#include <cstring>

#include "platform/base/strutil.h"

namespace wc::drv {

std::string MacToText(const BYTE* mac, bool upperCase) {
  // "%02X-%02X-..." written directly: the scan and station lists format one per row.
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  // The string starts as 17 dashes, so only digit pairs are written: byte 5 lands at 15 and 16,
  // and position 14 keeps its dash.
  std::string s(17, '-');
  for (int i = 0; i < 6; ++i) {
    s[3 * i] = digits[mac[i] >> 4];
    s[3 * i + 1] = digits[mac[i] & 0x0F];
  }
  return s;
}

int SignalPercent(int dbm) {
  // Computed wide so that an absurd dBm value cannot overflow.
  long long p = 2LL * dbm + 180;
  // -60 dBm gives 60 and -40 gives 100; -90 gives 0, which is reported as 1.
  if (p <= 0) return 1;
  if (p > 100) return 100;
  return int(p);
}

namespace {

struct FrequencyTable {
  // A zero entry means the channel has no frequency; 257 entries let channel 256 be indexed
  // directly.
  DWORD khz[257] = {};  // indexed by channel; [0] unused
  FrequencyTable() {
    for (int ch = 1; ch <= 13; ++ch) khz[ch] = 2412000 + 5000 * (ch - 1);
    khz[14] = 2484000;
    khz[16] = 5080000;
    khz[34] = 5170000;
    khz[38] = 5190000;
    khz[42] = 5210000;
    khz[46] = 5230000;
    // Multiplying before dividing keeps this exact: channel 40 gives 5180000 + 20000 * 4 / 4 =
    // 5200000.
    for (int ch = 36; ch <= 64; ch += 4) khz[ch] = 5180000 + 20000 * (ch - 36) / 4;
    for (int ch = 100; ch <= 140; ch += 4) khz[ch] = 5500000 + 20000 * (ch - 100) / 4;
    khz[149] = 5745000;
    khz[153] = 5765000;
    khz[157] = 5785000;
    khz[161] = 5805000;
    khz[240] = 4920000;
    khz[244] = 4940000;
    khz[248] = 4960000;
    khz[252] = 4980000;
  }
};

// The table is built on the first call, so callers do not depend on the initialisation order of
// globals.
const FrequencyTable& Table() {
  static const FrequencyTable t;
  return t;
}

}  // namespace

DWORD ChannelFrequency(int channel) {
  if (channel < 1 || channel > 256) return 0;
  return Table().khz[channel];
}

int ChannelFromFrequency(DWORD khz, int first, int last) {
  // Without this, 0 would match the first empty slot, channel 15 with the default range.
  if (khz == 0) return 0;  // channels without a frequency are no match
  // Clamping keeps the index inside the table; if first ends up above last, the loop does not run
  // and the result is 0.
  first = std::max(first, 1);
  last = std::min(last, 256);
  // The search is linear because frequencies do not rise with the channel number: 240 has 4920000,
  // below channel 36 with 5180000.
  for (int ch = first; ch <= last; ++ch)
    if (Table().khz[ch] == khz) return ch;
  return 0;
}

const BYTE kRateBytes[12] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};

// A byte with bit 7 set, such as 130, matches no case, so a basic-rate mark has to be cleared
// before the lookup.
int RateBit(BYTE rate) {
  switch (rate) {
    case 2: return 0;
    case 4: return 1;
    case 11: return 2;
    case 22: return 3;
    case 12: return 8;
    case 18: return 9;
    case 24: return 10;
    case 36: return 11;
    case 48: return 12;
    case 72: return 13;
    case 96: return 14;
    case 108: return 15;
    default: return -1;
  }
}

DWORD RateBitsFromList(const BYTE* p, std::size_t n) {
  DWORD bits = 0;
  for (std::size_t i = 0; i < n && p[i] != 0; ++i) {
    // Unknown bytes are skipped without ending the walk, and duplicates set the same bit again.
    // The list 2, 4, 11, 22 gives 0x0F.
    int b = RateBit(p[i]);
    if (b >= 0) bits |= DWORD(1) << b;
  }
  return bits;
}

// The index is the one-based position in kRateBytes: 0x100F has bit 12 on top, giving 9, and
// kRateBytes[8] is 48. Bits 4 to 7 and those above 15 are ignored.
int HighestRateIndex(DWORD bits) {
  // Highest rate first: bits 15..8 are indexes 12..5, bits 3..0 are 4..1.
  for (int b = 15; b >= 8; --b)
    if (bits & (DWORD(1) << b)) return b - 3;
  for (int b = 3; b >= 0; --b)
    if (bits & (DWORD(1) << b)) return b + 1;
  return 0;
}

}  // namespace wc::drv

using wc::drv::FieldLe32;
using wc::drv::LoadLe32;
using wc::drv::StoreLe32;

void EncodeSsid(const std::string& text, BYTE out[WLAN_SSID::kSize]) {
  std::memset(out, 0, WLAN_SSID::kSize);
  // Longer text is cut silently, and the cut length is the one stored, so length and octets agree.
  std::size_t len = std::min<std::size_t>(text.size(), 32);
  StoreLe32(out, DWORD(len));
  std::memcpy(out + 4, text.data(), len);
}

std::string DecodeSsidText(const BYTE* p, std::size_t n) {
  if (n < 4) return {};
  std::size_t len = std::min<std::size_t>(LoadLe32(p), 32);
  // The early return keeps n - 4 from wrapping. A claimed length of 10 in a 9-byte answer leaves 5
  // octets.
  len = std::min(len, n - 4);
  const BYTE* s = p + 4;
  std::size_t end = 0;
  while (end < len && s[end] != 0) ++end;
  return std::string(reinterpret_cast<const char*>(s), end);
}

void EncodeConfiguration(const WLAN_CONFIGURATION& c, BYTE out[WLAN_CONFIGURATION::kSize]) {
  StoreLe32(out + 0, c.Length);
  StoreLe32(out + 4, c.BeaconPeriod);
  StoreLe32(out + 8, c.ATIMWindow);
  StoreLe32(out + 12, c.DSConfig);
  StoreLe32(out + 16, c.FHLength);
  StoreLe32(out + 20, c.HopPattern);
  StoreLe32(out + 24, c.HopSet);
  StoreLe32(out + 28, c.DwellTime);
}

WLAN_CONFIGURATION DecodeConfiguration(const BYTE* p, std::size_t n) {
  WLAN_CONFIGURATION c;
  // This replaces the struct's default of kSize, so an empty answer gives Length 0.
  c.Length = FieldLe32(p, n, 0);
  c.BeaconPeriod = FieldLe32(p, n, 4);
  c.ATIMWindow = FieldLe32(p, n, 8);
  c.DSConfig = FieldLe32(p, n, 12);
  c.FHLength = FieldLe32(p, n, 16);
  c.HopPattern = FieldLe32(p, n, 20);
  c.HopSet = FieldLe32(p, n, 24);
  c.DwellTime = FieldLe32(p, n, 28);
  return c;
}

void EncodeWepKey(const WLAN_WEP_KEY& k, BYTE out[WLAN_WEP_KEY::kSize]) {
  StoreLe32(out + 0, k.Length);
  StoreLe32(out + 4, k.KeyIndex);
  StoreLe32(out + 8, k.KeyLength);
  // All 16 bytes are copied whatever KeyLength says.
  std::memcpy(out + 12, k.KeyMaterial.data(), 16);
}

void EncodeKeyTransform(const WLAN_KEY_TRANSFORM& t, BYTE out[WLAN_KEY_TRANSFORM::kSize]) {
  std::memcpy(out, t.Data.data(), 16);
  out[16] = t.Direction;
}

bool DecodeKeyTransformAnswer(const BYTE* p, std::size_t n, std::size_t count, std::string* hex) {
  if (n < 16) return false;
  // A count of 0 still succeeds and sets *hex to an empty string.
  count = std::min<std::size_t>(count, 16);
  std::string s;
  s.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) s += wc::Format("%02x", p[i]);
  *hex = std::move(s);
  return true;
}

void EncodeApParams(const WLAN_AP_PARAMS& a, BYTE out[WLAN_AP_PARAMS::kSize]) {
  StoreLe32(out + 0, a.Reserved);
  StoreLe32(out + 4, a.ApMode);
  StoreLe32(out + 8, a.BasicRate);
  StoreLe32(out + 12, a.DtimPeriod);
  StoreLe32(out + 16, a.SsidHidden);
}

WLAN_AP_PARAMS DecodeApParams(const BYTE* p, std::size_t n) {
  WLAN_AP_PARAMS a;
  a.Reserved = FieldLe32(p, n, 0);
  a.ApMode = FieldLe32(p, n, 4);
  a.BasicRate = FieldLe32(p, n, 8);
  a.DtimPeriod = FieldLe32(p, n, 12);
  a.SsidHidden = FieldLe32(p, n, 16);
  return a;
}

void EncodeCcxSettings(const WLAN_CCX_SETTINGS& c, BYTE out[WLAN_CCX_SETTINGS::kSize]) {
  StoreLe32(out + 0, c.Flags);
  StoreLe32(out + 4, c.MeasurementLimit);
}

WLAN_CCX_SETTINGS DecodeCcxSettings(const BYTE* p, std::size_t n) {
  WLAN_CCX_SETTINGS c;
  c.Flags = FieldLe32(p, n, 0);
  c.MeasurementLimit = FieldLe32(p, n, 4);
  return c;
}

void EncodeRegisterRead(const WLAN_REGISTER_READ& r, BYTE out[WLAN_REGISTER_READ::kSize]) {
  StoreLe32(out + 0, r.Operation);
  StoreLe32(out + 4, r.Address);
  StoreLe32(out + 8, r.Value);
}

void EncodeEepromRead(const WLAN_EEPROM_READ& r, BYTE out[WLAN_EEPROM_READ::kSize]) {
  out[0] = 1;
  out[1] = 1;
  out[2] = r.WordOffset;
  out[3] = 0;
  wc::drv::StoreLe16(out + 4, r.Value);
}

WLAN_STATISTICS DecodeStatistics(const BYTE* p, std::size_t n) {
  WLAN_STATISTICS s;
  s.Counter72 = FieldLe32(p, n, 72);
  s.Counter80 = FieldLe32(p, n, 80);
  return s;
}

WLAN_ERROR_COUNTERS DecodeErrorCounters(const BYTE* p, std::size_t n) {
  WLAN_ERROR_COUNTERS e;
  for (int i = 0; i < 3; ++i) e.Counter[i] = FieldLe32(p, n, 4 + 4 * i);
  return e;
}

WLAN_STATION_LIST DecodeStationList(const BYTE* p, std::size_t n) {
  WLAN_STATION_LIST l;
  if (n < 4) return l;
  // Only whole entries count: with 24-byte entries, 60 bytes leave room for (60 - 4) / 24 = 2,
  // even if the driver claims 30.
  std::size_t room = std::min(WLAN_STATION_LIST::kMax, (n - 4) / WLAN_STATION_LIST::kEntrySize);
  std::size_t count = std::min<std::size_t>(LoadLe32(p), room);
  // The second + 4 skips to the address inside the entry; for entry 1 it is at 4 + 24 + 4 = 32.
  for (std::size_t i = 0; i < count; ++i)
    std::memcpy(l.Station[i].data(), p + 4 + WLAN_STATION_LIST::kEntrySize * i + 4, 6);
  l.Count = DWORD(count);
  return l;
}

const char* StationTypeText(DWORD type) {
  if (type == 0) return "B";
  if (type == 1) return "G";
  return "A";
}

WLAN_STATION_DETAILS DecodeStationDetails(const BYTE* p, std::size_t n) {
  WLAN_STATION_DETAILS d;
  if (n < 4) return d;
  std::size_t room = std::min(WLAN_STATION_DETAILS::kMax, (n - 4) / WLAN_STATION_DETAILS::kEntrySize);
  std::size_t count = std::min<std::size_t>(LoadLe32(p), room);
  for (std::size_t i = 0; i < count; ++i) {
    // The reads below end at entry offset 28, the full entry size, so the room computed above
    // covers them without further checks.
    const BYTE* e = p + 4 + WLAN_STATION_DETAILS::kEntrySize * i;
    WLAN_STATION_DETAIL& s = d.Station[i];
    std::memcpy(s.Mac.data(), e + 4, 6);
    s.Type = LoadLe32(e + 12);
    s.AssociationTime.dwLowDateTime = LoadLe32(e + 16);
    s.AssociationTime.dwHighDateTime = LoadLe32(e + 20);
    // The cast restores the sign: 0xFFFFFFC4 becomes -60.
    s.Rssi = LONG(LoadLe32(e + 24));
  }
  d.Count = DWORD(count);
  return d;
}

WLAN_CHANNEL_LIST DecodeChannelList(const BYTE* p, std::size_t n) {
  WLAN_CHANNEL_LIST c;
  if (n < 4) return c;
  std::size_t room = std::min(WLAN_CHANNEL_LIST::kMax, n - 4);
  std::size_t count = std::min<std::size_t>(LoadLe32(p), room);
  std::memcpy(c.Channel.data(), p + 4, count);
  c.Count = DWORD(count);
  return c;
}

void EncodeAccessList(const WLAN_ACCESS_LIST& l, BYTE out[WLAN_ACCESS_LIST::kSize]) {
  // Clearing first leaves the unused entries and the bytes after each address zero.
  std::memset(out, 0, WLAN_ACCESS_LIST::kSize);
  std::size_t count = std::min<std::size_t>(l.Count, WLAN_ACCESS_LIST::kMax);
  StoreLe32(out, DWORD(count));
  for (std::size_t k = 0; k < count; ++k) {
    BYTE* e = out + 4 + WLAN_ACCESS_LIST::kEntrySize * k;
    StoreLe32(e, DWORD(WLAN_ACCESS_LIST::kEntrySize));
    std::memcpy(e + 4, l.Entry[k].data(), 6);
  }
}

WLAN_ACCESS_LIST DecodeAccessList(const BYTE* p, std::size_t n) {
  WLAN_ACCESS_LIST l;
  if (n < 4) return l;
  std::size_t room = std::min(WLAN_ACCESS_LIST::kMax, (n - 4) / WLAN_ACCESS_LIST::kEntrySize);
  std::size_t count = std::min<std::size_t>(LoadLe32(p), room);
  // The stride is fixed; the size word that starts each entry is not consulted.
  for (std::size_t k = 0; k < count; ++k)
    std::memcpy(l.Entry[k].data(), p + 4 + WLAN_ACCESS_LIST::kEntrySize * k + 4, 6);
  l.Count = DWORD(count);
  return l;
}

std::vector<WLAN_BSSID_ENTRY> DecodeBssidList(const BYTE* p, std::size_t n, std::size_t maxEntries) {
  std::vector<WLAN_BSSID_ENTRY> out;
  if (n < 4) return out;
  std::size_t count = std::min<std::size_t>(LoadLe32(p), maxEntries);
  // The reservation is capped so that a large claimed count with a large maxEntries does not
  // allocate up front; the vector can still grow.
  out.reserve(std::min<std::size_t>(count, kBssidListShown));
  std::size_t off = 4;
  for (std::size_t i = 0; i < count; ++i) {
    // off never exceeds n, because each accepted length fits in the remaining bytes, so n - off
    // cannot wrap.
    if (n - off < 4) break;
    DWORD len = LoadLe32(p + off);
    // A zero length would leave the walk on the same entry forever. Entries decoded before the
    // stop are kept.
    if (len == 0 || len > n - off) break;
    // Only the entry's own bytes are looked at; the fields it is too short for read as zero.
    BYTE e[WLAN_BSSID_ENTRY::kReadSize] = {};
    std::memcpy(e, p + off, std::min<std::size_t>(len, sizeof e));
    WLAN_BSSID_ENTRY b;
    b.Length = len;
    std::memcpy(b.Bssid.data(), e + 4, 6);
    std::size_t ssidEnd = 0;
    while (ssidEnd < 32 && e[16 + ssidEnd] != 0) ++ssidEnd;
    b.Ssid.assign(reinterpret_cast<const char*>(e + 16), ssidEnd);
    b.Privacy = LoadLe32(e + 48);
    b.Rssi = LONG(LoadLe32(e + 52));
    b.Configuration = DecodeConfiguration(e + 60, WLAN_CONFIGURATION::kSize);
    b.InfrastructureMode = LoadLe32(e + 92);
    // The rates end at byte 108, so kReadSize must be at least that for the reads from e to stay
    // inside it.
    std::memcpy(b.SupportedRates.data(), e + 96, 12);
    out.push_back(std::move(b));
    // The step is the entry's full length, not the part copied into e, so longer entries are
    // passed over whole.
    off += len;
  }
  return out;
}

std::vector<std::string> DecodeCountryList(const BYTE* p, std::size_t n) {
  std::vector<std::string> out;
  if (n < 4) return out;
  DWORD count = LoadLe32(p);
  std::size_t off = 4;
  // The count has no cap of its own; the loop is bounded because each accepted entry uses up at
  // least one byte.
  for (DWORD i = 0; i < count; ++i) {
    if (n - off < 4) break;
    DWORD len = LoadLe32(p + off);
    if (len == 0 || len > n - off) break;
    // The code runs from entry offset 4 to its zero, never past the entry.
    std::size_t end = 4;
    while (end < len && p[off + end] != 0) ++end;
    // Length 7 with "US" and a zero stops at end = 6, giving two characters. An entry without a
    // code still adds an empty string, so list positions match the driver's entries.
    if (end > 4) out.emplace_back(reinterpret_cast<const char*>(p + off + 4), end - 4);
    else out.emplace_back();
    off += len;
  }
  return out;
}
