// The simulated driver's OIDs: what each may carry, and the query and set
// handlers with their wire layouts (encoded here, independently of driver/).
#include "sim/SimDriverImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/Regulatory.h"
#include "wire/oids.h"

namespace wc::sim {

namespace {

// Which requests an OID takes.
enum class Access { Query, Set, Both };

// What its payload is: a record of a fixed size, no data at all (commands), a
// list answered by its size (BufferTooShort with the size needed), or the
// family's rate list (8 bytes on the 802.11b-driven families, 16 on the others).
struct Payload {
  enum Kind { Fixed, None, Variable, Rates } kind;
  // Used by Fixed alone. It is 0 for the other kinds, and RecordSize replaces it for Rates.
  std::uint32_t bytes;
};
constexpr Payload Fixed(std::uint32_t bytes) { return {Payload::Fixed, bytes}; }
// Size 0 makes Handle refuse a command that carries any data.
constexpr Payload kNoData{Payload::None, 0};
// Handle makes no length check for this kind; the `variable` helper in Query does it once the list
// is built.
constexpr Payload kList{Payload::Variable, 0};
constexpr Payload kRateList{Payload::Rates, 0};

// A card answers some OIDs only when it has the feature.
enum class Needs { Nothing, CountrySetting, Ccx };

// One row of the table that Handle consults before any handler runs. A new OID needs both a row
// here and a case in Query or Set: without the row Handle refuses it, and without the case the
// handler's default does.
struct OidInfo {
  std::uint32_t oid;
  Access access;
  Payload payload;
  std::uint32_t families;  // FamilyBit()s of the families that know it
  Needs needs = Needs::Nothing;
};

// The sizes are written out here, apart from wire/oids.h, so that the simulator
// checks the program's encoders rather than sharing them.
const OidInfo kOids[] = {
    {OID_WLAN_INTERFACE_VERSION, Access::Query, Fixed(4), kAll},
    {OID_WLAN_BSSID, Access::Both, Fixed(6), kAll},
    {OID_WLAN_SSID, Access::Both, Fixed(36), kAll},
    {OID_WLAN_BSSID_MODE, Access::Set, Fixed(4), kAll},
    {OID_WLAN_TX_POWER_LIMIT, Access::Set, Fixed(4), kAll},
    {OID_WLAN_RSSI, Access::Query, Fixed(4), kAll},
    {OID_WLAN_INFRASTRUCTURE_MODE, Access::Both, Fixed(4), kAll},
    {OID_WLAN_FRAGMENTATION_THRESHOLD, Access::Both, Fixed(4), kAll},
    {OID_WLAN_RTS_THRESHOLD, Access::Both, Fixed(4), kAll},
    {OID_WLAN_NUMBER_OF_ANTENNAS, Access::Query, Fixed(4), kAll},
    {OID_WLAN_RX_ANTENNA, Access::Both, Fixed(4), kAll},
    {OID_WLAN_DESIRED_RATES, Access::Both, kRateList, kAll},
    {OID_WLAN_CONFIGURATION, Access::Both, Fixed(32), kAll},
    {OID_WLAN_STATISTICS, Access::Query, Fixed(176), kAll},
    {OID_WLAN_ADD_WEP, Access::Set, Fixed(28), kAll},
    {OID_WLAN_REMOVE_WEP, Access::Set, Fixed(4), kAll},
    {OID_WLAN_DISASSOCIATE, Access::Set, kNoData, kAll},
    {OID_WLAN_POWER_MODE, Access::Both, Fixed(4), kAll},
    {OID_WLAN_BSSID_LIST, Access::Query, kList, kAll},
    {OID_WLAN_AUTHENTICATION_MODE, Access::Both, Fixed(4), kAll},
    {OID_WLAN_BSSID_LIST_SCAN, Access::Set, kNoData, kAll},
    {OID_WLAN_WEP_STATUS, Access::Both, Fixed(4), kAll},
    {OID_WLAN_PREAMBLE_TYPE, Access::Both, Fixed(4), kAll},
    {OID_WLAN_LINK_QUALITY, Access::Query, Fixed(4), kAll},
    {OID_WLAN_KEY_TRANSFORM, Access::Both, Fixed(17), kAll},
    {OID_WLAN_TX_BYTES, Access::Query, Fixed(8), kAll},
    {OID_WLAN_RX_BYTES, Access::Query, Fixed(8), kAll},
    {OID_WLAN_SCAN_STATE, Access::Query, Fixed(4), kAll},
    {OID_WLAN_ENVIRONMENT_CONDITION, Access::Both, Fixed(4), kAll},
    {OID_WLAN_HW_RADIO, Access::Query, Fixed(4), kAll},
    {OID_WLAN_AP_MODE_11B, Access::Both, Fixed(4), kBFam},
    {OID_WLAN_STATION_LIST, Access::Query, Fixed(724), kBFam | FamilyBit(7)},
    {OID_WLAN_DEVICE_TYPE, Access::Both, Fixed(4), kGFam},
    {OID_WLAN_AP_PARAMS, Access::Both, Fixed(20), kGFam},
    {OID_WLAN_STATION_DETAILS, Access::Query, Fixed(3588), kGFam},
    {OID_WLAN_CHANNEL_LIST, Access::Query, Fixed(68), kAll},
    {OID_WLAN_CFB_MODE, Access::Set, Fixed(4), kAll},
    {OID_WLAN_SW_RADIO, Access::Set, Fixed(4), kGFam | FamilyBit(3)},
    {OID_WLAN_BAND, Access::Set, Fixed(4), kDual},
    {OID_WLAN_AP_AC_MODE, Access::Set, Fixed(4), kAll},
    {OID_WLAN_ACCEPT_LIST, Access::Set, Fixed(1540), kAll},
    {OID_WLAN_DENY_LIST, Access::Set, Fixed(1540), kAll},
    {OID_WLAN_COUNTRY, Access::Both, Fixed(3), kAll, Needs::CountrySetting},
    {OID_WLAN_COUNTRY_LIST, Access::Query, kList, kAll, Needs::CountrySetting},
    {OID_WLAN_CCX_SETTINGS, Access::Both, Fixed(8), kAll, Needs::Ccx},
    {OID_WLAN_REGISTER_READ, Access::Both, Fixed(12), kAll},
    {OID_WLAN_EEPROM_READ, Access::Both, Fixed(6), kAll},
    {OID_WLAN_ERROR_COUNTERS, Access::Query, Fixed(16), kAll},
    {OID_WLAN_COMMAND_806, Access::Set, kNoData, kBFam},
    {OID_GEN_LINK_SPEED, Access::Query, Fixed(4), kAll},
    {OID_GEN_MEDIA_CONNECT_STATUS, Access::Query, Fixed(4), kAll},
    {OID_GEN_VENDOR_DRIVER_VERSION, Access::Query, Fixed(4), kAll},
    {OID_GEN_XMIT_OK, Access::Query, Fixed(4), kAll},
    {OID_GEN_RCV_OK, Access::Query, Fixed(4), kAll},
    {OID_GEN_XMIT_ERROR, Access::Query, Fixed(4), kAll},
    {OID_GEN_RCV_ERROR, Access::Query, Fixed(4), kAll},
    {OID_802_3_CURRENT_ADDRESS, Access::Query, Fixed(6), kAll},
};

// Returns the row for an OID, or null when the table has none.
const OidInfo* FindOid(std::uint32_t oid) {
  for (const auto& o : kOids)
    if (o.oid == oid) return &o;
  return nullptr;
}

// Decides whether this card answers the OID at all: its family must be in the row's mask, the
// scenario must not list the OID as unsupported, and the card must have the feature the row asks
// for. Handle turns a false into NotSupported, just as for an unknown number.
bool Knows(const CardRt& c, const OidInfo& info) {
  if (!c.has(info.families)) return false;
  if (std::find(c.conf.unsupportedOids.begin(), c.conf.unsupportedOids.end(), info.oid) != c.conf.unsupportedOids.end())
    return false;
  switch (info.needs) {
    case Needs::CountrySetting: return c.conf.countrySetting;
    case Needs::Ccx: return c.conf.ccx;
    case Needs::Nothing: return true;
  }
  return true;
}

// The bytes a fixed-size request must carry (queries: at least, sets: exactly).
std::uint32_t RecordSize(const CardRt& c, const OidInfo& info) {
  return info.payload.kind == Payload::Rates ? std::uint32_t(c.ratesSize()) : info.payload.bytes;
}

}  // namespace

// The gate in front of Query and Set. It clears both byte counts, then checks support, buffer,
// direction and length in that order, so the handlers can use fixed offsets without checking the
// length again. For a 4-byte OID, a query with 2 bytes gets InvalidLength and bytesNeeded 4, a
// query with 8 bytes passes, and a set with 8 bytes is refused.
Status SimDriver::Impl::Handle(CardRt& c, HandleRt& h, Request& r) {
  r.bytesTransferred = 0;
  r.bytesNeeded = 0;
  const OidInfo* info = FindOid(r.oid);
  if (!info || !Knows(c, *info)) return Status::NotSupported;
  // A null buffer is accepted only with length 0, which is how the commands without data arrive.
  if (r.length > 0 && r.buffer == nullptr) return Status::InvalidData;
  const std::uint32_t size = RecordSize(c, *info);
  if (r.type == RequestType::Query) {
    if (info->access == Access::Set) return Status::NotSupported;
    // Lists are exempt, since their size isn't known until Query has built them.
    if (info->payload.kind != Payload::Variable && r.length < size) {
      r.bytesNeeded = size;
      return Status::InvalidLength;
    }
    return Query(c, h, r);
  }
  if (r.type != RequestType::Set || info->access == Access::Query) return Status::NotSupported;
  // Sets must match exactly; a longer record is refused too, not cut.
  if (r.length != size) {
    r.bytesNeeded = size;
    return Status::InvalidLength;
  }
  Status st = Set(c, h, r);
  // Set itself never reports a count; a successful one has consumed the whole record.
  if (st == Status::Success) r.bytesTransferred = size;
  return st;
}

// Builds the scan list as a 4-byte count followed by entries of 112 bytes, so two results take 4 +
// 2 * 112 = 228 bytes. The buffer is zeroed first, and offsets not written below stay 0.
void SimDriver::Impl::FillBssidList(const CardRt& c, std::vector<std::uint8_t>& out) const {
  // Switching the software radio off leaves the old results in the card, so they are hidden here.
  // The conditional yields a temporary copy, which the reference keeps alive to the end of the
  // function.
  const auto& res = c.radioOn() ? c.st.results : std::vector<ScanEntry>{};
  out.assign(4 + res.size() * kBssidEntrySize, 0);
  StoreLe32(out.data(), std::uint32_t(res.size()));
  for (std::size_t i = 0; i < res.size(); ++i) {
    std::uint8_t* e = out.data() + 4 + i * kBssidEntrySize;
    const ScanEntry& s = res[i];
    StoreLe32(e, kBssidEntrySize);
    std::memcpy(e + 4, s.bssid.data(), 6);
    StoreLe32(e + 12, std::uint32_t(s.ssid.size()));
    std::memcpy(e + 16, s.ssid.data(), std::min<std::size_t>(32, s.ssid.size()));
    StoreLe32(e + 48, s.privacy ? 1 : 0);
    // A negative level travels as its two's complement: -60 becomes 0xFFFFFFC4.
    StoreLe32(e + 52, static_cast<std::uint32_t>(s.dbm));
    StoreLe32(e + 56, s.channel > 14 ? 2 : 3);  // OFDM 5 GHz / OFDM 2.4 GHz
    // From here the entry repeats the layout of the 32-byte record that OID_WLAN_CONFIGURATION
    // answers: its size at offset 60, the beacon at 64, and the frequency at 72.
    StoreLe32(e + 60, 32);
    StoreLe32(e + 64, 100);
    StoreLe32(e + 72, ChannelFrequency(s.channel));
    // Same coding as infraMode: 0 for ad hoc, 1 for infrastructure.
    StoreLe32(e + 92, s.adhoc ? 0 : 1);
    // The rates fill the last 16 bytes of the entry (96 to 111), so the limit also keeps them out
    // of the next one. Unused places stay 0.
    for (std::size_t k = 0; k < s.rates.size() && k < 16; ++k) e[96 + k] = s.rates[k];
  }
}

// Same scheme as the scan list, with 8 bytes per country: the entry size, two letters and two zero
// bytes. Three countries take 4 + 3 * 8 = 28 bytes.
void SimDriver::Impl::FillCountryList(const CardRt& c, std::vector<std::uint8_t>& out) const {
  out.assign(4 + c.conf.countries.size() * 8, 0);
  StoreLe32(out.data(), std::uint32_t(c.conf.countries.size()));
  for (std::size_t i = 0; i < c.conf.countries.size(); ++i) {
    std::uint8_t* e = out.data() + 4 + i * 8;
    StoreLe32(e, 8);
    e[4] = static_cast<std::uint8_t>(c.conf.countries[i][0]);
    e[5] = static_cast<std::uint8_t>(c.conf.countries[i][1]);
  }
}

// Answers from the card's running state and, for the two-step OIDs, from what an earlier set left
// in the handle. Handle has checked that the buffer holds the fixed size, so the cases write
// without looking at the length; only `counter` and `variable` still depend on it.
Status SimDriver::Impl::Query(CardRt& c, HandleRt& h, Request& r) {
  RunState& s = c.st;
  std::uint8_t* b = r.buffer;
  std::uint64_t now = Now();
  auto u32 = [&](std::uint32_t v) {
    StoreLe32(b, v);
    r.bytesTransferred = 4;
    return Status::Success;
  };
  // Counters answer in the width the caller offers: 8 bytes when there is room, else the low 32
  // bits. The short form wraps, so 5,000,000,000 reads as 705,032,704. The running totals are
  // doubles and lose their fraction here.
  auto counter = [&](double v) {
    std::uint64_t n = static_cast<std::uint64_t>(v);
    if (r.length >= 8) {
      StoreLe64(b, n);
      r.bytesTransferred = 8;
    } else {
      StoreLe32(b, static_cast<std::uint32_t>(n));
      r.bytesTransferred = 4;
    }
    return Status::Success;
  };
  // A short buffer gets no partial list, only the size needed for another try. The list is built
  // anew for each request, so a scan that ends between two tries can change that size.
  auto variable = [&](const std::vector<std::uint8_t>& data) {
    if (r.length < data.size()) {
      r.bytesNeeded = std::uint32_t(data.size());
      return Status::BufferTooShort;
    }
    std::memcpy(b, data.data(), data.size());
    r.bytesTransferred = std::uint32_t(data.size());
    return Status::Success;
  };
  switch (r.oid) {
    case OID_WLAN_INTERFACE_VERSION: return u32(c.conf.interfaceVersion);
    case OID_WLAN_BSSID:
      // While an authentication fails the card still names the access point it tries.
      if (!s.associated && !s.authFailed) return Status::Failure;
      std::memcpy(b, (s.associated ? s.bssid : s.failedBssid).data(), 6);
      r.bytesTransferred = 6;
      return Status::Success;
    case OID_WLAN_SSID: {
      // A card that is neither an access point nor associated reports an empty SSID, even when one
      // is configured.
      std::string ssid = s.apMode || s.associated ? s.ssid : "";
      // For a joined network the network's own name wins, because the card may have been sent
      // there by BSSID. If the network is gone, the configured name stays.
      if (s.associated && !s.apMode && !s.ownCell)
        if (AirNetwork* n = FindNetwork(s.bssid)) ssid = n->conf.ssid;
      std::memset(b, 0, 36);
      // The record is a 4-byte length and 32 bytes of text, zero-filled and without a terminator
      // when all 32 are used.
      StoreLe32(b, std::uint32_t(std::min<std::size_t>(32, ssid.size())));
      std::memcpy(b + 4, ssid.data(), std::min<std::size_t>(32, ssid.size()));
      r.bytesTransferred = 36;
      return Status::Success;
    }
    // Without a link the answer is kNoSignalDbm, not an error. The cast through a signed type
    // keeps negative levels intact in the unsigned field.
    case OID_WLAN_RSSI: return u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(
        std::lround(s.associated ? s.linkDbm : kNoSignalDbm))));
    case OID_WLAN_INFRASTRUCTURE_MODE: return u32(s.infraMode);
    case OID_WLAN_FRAGMENTATION_THRESHOLD: return u32(s.frag);
    case OID_WLAN_RTS_THRESHOLD: return u32(s.rts);
    case OID_WLAN_NUMBER_OF_ANTENNAS: return u32(c.conf.antennas);
    case OID_WLAN_RX_ANTENNA: return u32(static_cast<std::uint32_t>(s.rxAntenna));
    case OID_WLAN_DESIRED_RATES: {
      std::size_t n = c.ratesSize();
      std::memset(b, 0, n);
      // Places after the last rate stay 0, which is also how Set recognises the end of a list.
      for (std::size_t i = 0; i < s.rates.size() && i < n; ++i) b[i] = s.rates[i];
      r.bytesTransferred = std::uint32_t(n);
      return Status::Success;
    }
    case OID_WLAN_CONFIGURATION: {
      std::memset(b, 0, 32);
      // s.channel is the setting for networks the card runs itself; a joined network may be on
      // another channel, so the link's channel goes first.
      int ch = s.associated ? s.linkChannel : s.channel;
      StoreLe32(b, 32);
      StoreLe32(b + 4, s.beacon);
      StoreLe32(b + 8, s.atim);
      StoreLe32(b + 12, ChannelFrequency(ch));
      r.bytesTransferred = 32;
      return Status::Success;
    }
    case OID_WLAN_STATISTICS: {
      std::memset(b, 0, 176);
      StoreLe32(b, 176);
      // Some fields are derived from the few totals the air keeps. With 1000 frames sent and 5
      // errors this field is 1005, the next one is 100 (a tenth of the frames) and the one after
      // is 5. Offsets not written stay 0.
      StoreLe64(b + 8, std::uint64_t(s.txFrames + s.txErr));
      StoreLe64(b + 16, std::uint64_t(s.txFrames * 0.1));
      StoreLe64(b + 24, std::uint64_t(s.txErr));
      StoreLe64(b + 32, std::uint64_t(s.retries));
      StoreLe64(b + 40, std::uint64_t(s.retries * 0.3));
      StoreLe64(b + 64, std::uint64_t(s.txErr));
      StoreLe64(b + 72, std::uint64_t(s.dupFrames));
      StoreLe64(b + 80, std::uint64_t(s.rxFrames));
      StoreLe64(b + 88, std::uint64_t(s.rxFrames * 0.2));
      StoreLe64(b + 96, std::uint64_t(s.crcErr));
      StoreLe64(b + 168, std::uint64_t(s.icvErr));
      r.bytesTransferred = 176;
      return Status::Success;
    }
    case OID_WLAN_POWER_MODE: return u32(s.power);
    case OID_WLAN_BSSID_LIST: {
      std::vector<std::uint8_t> list;
      FillBssidList(c, list);
      return variable(list);
    }
    case OID_WLAN_AUTHENTICATION_MODE: return u32(s.auth);
    // 1 means WEP is off, 0 that it is on with a key in the transmit slot, and 2 that it is on but
    // that slot is empty. Set accepts only 0 and 1; the 2 arises when the transmit key is missing
    // or has been removed.
    case OID_WLAN_WEP_STATUS: return u32(!s.wepOn ? 1 : s.keys[s.txKey].empty() ? 2 : 0);
    case OID_WLAN_PREAMBLE_TYPE: return u32(s.preamble);
    case OID_WLAN_LINK_QUALITY: {
      std::uint32_t q = 0;
      if (s.associated) {
        // Maps -95 dBm to 0 and -45 dBm to 100, two points per dB, and clamps outside that range.
        // A link at -70 dBm gives 50, or 16 when the keys don't match.
        q = std::uint32_t(std::clamp((s.linkDbm + 95.0) * 2.0, 0.0, 100.0));
        if (!s.keyOk) q /= 3;
      }
      return u32(q);
    }
    // Second half of a two-step exchange: a set computes the block and keeps it in the handle, and
    // this query fetches it. It fails until a set on the same handle has succeeded. The buffer
    // must offer the 17 bytes of the table row, while the answer is 16.
    case OID_WLAN_KEY_TRANSFORM:
      if (!h.transform) return Status::Failure;
      std::memcpy(b, h.transform->data(), 16);
      r.bytesTransferred = 16;
      return Status::Success;
    case OID_WLAN_TX_BYTES: StoreLe64(b, std::uint64_t(s.txBytes)); r.bytesTransferred = 8; return Status::Success;
    case OID_WLAN_RX_BYTES: StoreLe64(b, std::uint64_t(s.rxBytes)); r.bytesTransferred = 8; return Status::Success;
    // The order of the tests is the priority: radio off, then a running scan, then a recent link
    // change, then a failed authentication. Codes 6 and 7 last kTransientMs: a link that came up
    // at 10000 ms reads 6 at 12500 ms and 0 from 13000 ms on.
    case OID_WLAN_SCAN_STATE: {
      if (!c.radioOn()) return u32(0);
      if (s.scanning) return u32(1);
      if (s.associated && now - s.linkUpMs < kTransientMs) return u32(6);
      // linkEverDown is needed because linkDownMs starts at 0; without it a card started within
      // the first 3 seconds of the clock would report a lost link it never had.
      if (!s.associated && s.linkEverDown && now - s.linkDownMs < kTransientMs) return u32(7);
      if (!s.associated && s.authFailed) return u32(8);
      return u32(0);
    }
    case OID_WLAN_ENVIRONMENT_CONDITION: return u32(s.env);
    case OID_WLAN_HW_RADIO: return u32(c.hwRadio ? 1 : 0);
    case OID_WLAN_AP_MODE_11B: return u32(s.apMode ? 1 : 0);
    // The record has a fixed size with room for 30 stations: 4 + 30 * 24 = 724 bytes. Further
    // stations are left out, and the count at the front gives the entries really written.
    case OID_WLAN_STATION_LIST: {
      std::memset(b, 0, 724);
      std::uint32_t n = 0;
      for (const auto& st : stations) {
        if (st.apCard != c.ordinal || n >= 30) continue;
        std::uint8_t* e = b + 4 + 24 * n++;
        StoreLe32(e, st.aid);
        std::memcpy(e + 4, st.conf.mac.data(), 6);
        StoreLe32(e + 12, std::uint32_t(st.conf.type));
        StoreLe32(e + 16, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(st.dbm))));
        // Whole seconds since the station associated, whereas the details record below gives the
        // moment itself.
        StoreLe32(e + 20, std::uint32_t((now - st.assocMs) / 1000));
      }
      StoreLe32(b, n);
      r.bytesTransferred = 724;
      return Status::Success;
    }
    // The same flag as OID_WLAN_AP_MODE_11B in another coding: 2 for an access point, 1 for a
    // station.
    case OID_WLAN_DEVICE_TYPE: return u32(s.apMode ? 2 : 1);
    case OID_WLAN_AP_PARAMS:
      std::memcpy(b, s.apParams.data(), 20);
      r.bytesTransferred = 20;
      return Status::Success;
    // The larger station record: 128 entries of 28 bytes and the count make 3588 bytes. It leaves
    // out stations beyond that limit, as the short list does.
    case OID_WLAN_STATION_DETAILS: {
      std::memset(b, 0, 3588);
      std::uint32_t n = 0;
      for (const auto& st : stations) {
        if (st.apCard != c.ordinal || n >= 128) continue;
        std::uint8_t* e = b + 4 + 28 * n++;
        StoreLe32(e, st.aid);
        std::memcpy(e + 4, st.conf.mac.data(), 6);
        StoreLe32(e + 12, std::uint32_t(st.conf.type));
        // FILETIME: 100-ns units since 1601 on the simulated wall clock.
        std::int64_t unixMs = epochUnix * 1000 + std::int64_t(st.assocMs) - std::int64_t(loadMs);
        // One millisecond is 10000 units, and the constant is the time from 1601 to 1970 in the
        // same units. A station that associated 1500 ms after loadMs is dated 1.5 seconds after
        // epochUnix.
        std::uint64_t ft = std::uint64_t(unixMs) * 10000ull + 116444736000000000ull;
        // The low half goes first, so the two words together read as one little-endian 64-bit
        // value.
        StoreLe32(e + 16, std::uint32_t(ft));
        StoreLe32(e + 20, std::uint32_t(ft >> 32));
        StoreLe32(e + 24, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(st.dbm))));
      }
      StoreLe32(b, n);
      r.bytesTransferred = 3588;
      return Status::Success;
    }
    case OID_WLAN_CHANNEL_LIST: {
      std::memset(b, 0, 68);
      auto ch = AllowedChannels(c);
      // The record holds 64 channels at one byte each after the count, 68 bytes in all.
      std::uint32_t n = std::uint32_t(std::min<std::size_t>(64, ch.size()));
      StoreLe32(b, n);
      for (std::uint32_t i = 0; i < n; ++i) b[4 + i] = static_cast<std::uint8_t>(ch[i]);
      r.bytesTransferred = 68;
      return Status::Success;
    }
    case OID_WLAN_COUNTRY:
      b[0] = static_cast<std::uint8_t>(s.country[0]);
      b[1] = static_cast<std::uint8_t>(s.country[1]);
      // The record has a third byte after the two letters, answered as a blank; Set ignores it.
      b[2] = ' ';
      r.bytesTransferred = 3;
      return Status::Success;
    case OID_WLAN_COUNTRY_LIST: {
      std::vector<std::uint8_t> list;
      FillCountryList(c, list);
      return variable(list);
    }
    case OID_WLAN_CCX_SETTINGS:
      StoreLe32(b, s.ccxFlags);
      StoreLe32(b + 4, s.ccxLimit);
      r.bytesTransferred = 8;
      return Status::Success;
    // Like the key transform, this returns what the last set on this handle read. Keeping the
    // record in the handle stops two openers of one card from seeing each other's answers.
    case OID_WLAN_REGISTER_READ:
      if (!h.reg) return Status::Failure;
      std::memcpy(b, h.reg->data(), 12);
      r.bytesTransferred = 12;
      return Status::Success;
    case OID_WLAN_EEPROM_READ:
      if (!h.eeprom) return Status::Failure;
      std::memcpy(b, h.eeprom->data(), 6);
      r.bytesTransferred = 6;
      return Status::Success;
    case OID_WLAN_ERROR_COUNTERS:
      StoreLe32(b, 0);
      // The step through 64 bits matters: converting a double that is too large straight to 32
      // bits is undefined, while cutting a 64-bit integer simply wraps.
      StoreLe32(b + 4, std::uint32_t(std::uint64_t(s.icvErr)));
      StoreLe32(b + 8, std::uint32_t(std::uint64_t(s.crcErr)));
      StoreLe32(b + 12, std::uint32_t(std::uint64_t(s.otherErr)));
      r.bytesTransferred = 16;
      return Status::Success;
    // The standard OID counts in units of 100 bit/s and linkRate in 500 kbit/s, hence the factor
    // 5000: rate 108 gives 540000, which is 54 Mbit/s.
    case OID_GEN_LINK_SPEED: return u32(s.associated ? std::uint32_t(s.linkRate) * 5000u : 0u);
    // The NDIS coding is the reverse of a boolean: 0 is connected, 1 is disconnected.
    case OID_GEN_MEDIA_CONNECT_STATUS: return u32(s.associated ? 0 : 1);
    case OID_GEN_VENDOR_DRIVER_VERSION: return u32(c.conf.driverVersion);
    case OID_GEN_XMIT_OK: return counter(s.txFrames);
    case OID_GEN_RCV_OK: return counter(s.rxFrames);
    case OID_GEN_XMIT_ERROR: return counter(s.txErr);
    case OID_GEN_RCV_ERROR: return counter(s.rxErr);
    case OID_802_3_CURRENT_ADDRESS:
      std::memcpy(b, c.conf.mac.data(), 6);
      r.bytesTransferred = 6;
      return Status::Success;
    // Reached by a table row that allows queries but has no case above.
    default: return Status::NotSupported;
  }
}

// Applies a record whose exact length Handle has checked, so the fixed offsets below are within
// the buffer. Settings that decide which network the card belongs to call Reassociate, others are
// only stored. Values are mostly refused with InvalidData when out of range, but a few cases clamp
// them instead.
Status SimDriver::Impl::Set(CardRt& c, HandleRt& h, Request& r) {
  RunState& s = c.st;
  const std::uint8_t* b = r.buffer;
  std::uint64_t now = Now();
  // The first word serves the many OIDs that carry a single number. Payloads under 4 bytes,
  // including the commands with a null buffer, give 0 and are not read.
  std::uint32_t v = r.length >= 4 ? LoadLe32(b) : 0;
  auto isv = static_cast<std::int32_t>(v);
  switch (r.oid) {
    case OID_WLAN_BSSID: {
      Mac m;
      std::memcpy(m.data(), b, 6);
      // The broadcast or all-zero address lifts the restriction to one access point. It doesn't
      // mark the card as configured, though the search still starts over.
      if (m == kBroadcast || m == kNoMac) {
        s.wantedBssid.reset();
      } else {
        s.wantedBssid = m;
        s.configured = true;
      }
      Reassociate(c, now);
      return Status::Success;
    }
    case OID_WLAN_SSID: {
      // The length comes from the caller and must be checked before it is used to read from the
      // 32-byte text field.
      if (v > 32) return Status::InvalidData;
      std::string ssid(reinterpret_cast<const char*>(b + 4), v);
      if (ssid == "RADIO_ON") {
        // Sent after the radio was switched on: resume the network the card was set to (the
        // SSID or the chosen BSSID), keep a link that is up, and leave a card never given a
        // network idle.
        if (!s.configured && !s.apMode) return Status::Success;
        // Also undoes an earlier OID_WLAN_DISASSOCIATE, which had cleared this flag.
        s.seeking = true;
        if (s.associated || !c.radioOn()) return Status::Success;
        // An access point starts its own network and needs no scan first; the other modes scan to
        // see what they can join.
        if (s.apMode)
          Attempt(c, c.ordinal, now);
        else if (!s.scanning)
          StartScan(c, now);
        return Status::Success;
      }
      s.ssid = ssid;
      s.configured = true;
      // A new SSID cancels a chosen BSSID, so a caller that wants both has to send the SSID first.
      s.wantedBssid.reset();
      Reassociate(c, now);
      return Status::Success;
    }
    case OID_WLAN_BSSID_MODE:
      if (v != 2 && v != 3) return Status::InvalidData;
      // Only stored; unlike the BSSID itself, it doesn't restart the search.
      s.bssidBand = v;
      return Status::Success;
    case OID_WLAN_TX_POWER_LIMIT:
      if (isv != 1 && isv != 5 && isv != 10 && isv != 20 && isv != -1) return Status::InvalidData;
      s.txPower = isv;
      return Status::Success;
    case OID_WLAN_INFRASTRUCTURE_MODE:
      if (v > 1) return Status::InvalidData;
      if (v != s.infraMode) {
        s.infraMode = v;
        // In access-point mode the value is kept for later without disturbing the cell. Leaving
        // that mode reassociates anyway.
        if (!s.apMode) Reassociate(c, now);
      }
      return Status::Success;
    // Clamped, not refused: 100 becomes 256 and 5000 becomes 2346. A query afterwards shows the
    // value in force.
    case OID_WLAN_FRAGMENTATION_THRESHOLD: s.frag = std::clamp<std::uint32_t>(v, 256, 2346); return Status::Success;
    case OID_WLAN_RTS_THRESHOLD: s.rts = std::min<std::uint32_t>(v, 2347); return Status::Success;
    case OID_WLAN_RX_ANTENNA:
      // 0 and -1 are valid on every card, 1 only on a card with more than one antenna.
      if (isv != 0 && isv != -1 && !(isv == 1 && c.conf.antennas > 1)) return Status::InvalidData;
      s.rxAntenna = isv;
      return Status::Success;
    case OID_WLAN_DESIRED_RATES: {
      std::vector<std::uint8_t> rates;
      std::size_t n = c.ratesSize();
      std::size_t i = 0;
      for (; i < n && b[i] != 0; ++i) {
        // The top bit is a flag, not part of the rate, so 0x82 counts as 2. A lone 0x80 becomes 0,
        // which is in neither list, and is refused.
        int rate = b[i] & 0x7F;
        const std::uint8_t* list = c.gFamily() ? kGRates : kBRates;
        std::size_t cnt = c.gFamily() ? 12 : 4;
        if (std::find(list, list + cnt, rate) == list + cnt) return Status::InvalidData;
        rates.push_back(static_cast<std::uint8_t>(rate));
      }
      for (; i < n; ++i)
        if (b[i] != 0) return Status::InvalidData;  // bytes after the list must be 0
      if (rates.empty()) return Status::InvalidData;
      // Replaced only after the whole list has passed, so a refused record leaves the old rates in
      // force.
      s.rates = rates;
      return Status::Success;
    }
    case OID_WLAN_CONFIGURATION: {
      std::uint32_t beacon = LoadLe32(b + 4), atim = LoadLe32(b + 8), freq = LoadLe32(b + 12);
      int ch = FrequencyChannel(freq);
      // Frequency 0 means the channel stays as it is; any other value must belong to a known
      // channel.
      if (freq != 0 && ch == 0) return Status::InvalidData;
      // A channel the card's band or the current regulatory domain does not allow is refused.
      if (ch != 0 && !Allowed(c, ch)) return Status::InvalidData;
      // Beacon 0 leaves the old interval, but an ATIM window of 0 is a real value and is stored.
      if (beacon != 0) s.beacon = std::clamp<std::uint32_t>(beacon, 20, 1000);
      s.atim = std::min<std::uint32_t>(atim, 100);
      if (ch != 0 && ch != s.channel) {
        s.channel = ch;
        // Only a network the card runs itself has to move. A card that joined one stays on that
        // network's channel and keeps the new number for later.
        if (s.apMode || s.ownCell) Reassociate(c, now);
      }
      return Status::Success;
    }
    // The record holds its size, the key index, the key length and up to 16 key bytes from offset
    // 12. Index 0x80000002 with length 13 stores the key in slot 2, makes that the transmit slot,
    // and needs a size word of at least 25.
    case OID_WLAN_ADD_WEP: {
      std::uint32_t index = LoadLe32(b + 4), len = LoadLe32(b + 8);
      std::uint32_t k = index & ~0x80000000u;
      // The length is limited before it enters the sum, so 12 + len can't overflow, and 12 + 16
      // just fits the 28-byte record.
      if (k > 3 || (len != 5 && len != 13 && len != 16) || LoadLe32(b) < 12 + len) return Status::InvalidData;
      s.keys[k].assign(b + 12, b + 12 + len);
      if (index & 0x80000000u) s.txKey = int(k);
      return Status::Success;
    }
    case OID_WLAN_REMOVE_WEP:
      if (v > 3) return Status::InvalidData;
      // The transmit slot number stays, so removing that key while WEP is on turns the reported
      // status to 2.
      s.keys[v].clear();
      return Status::Success;
    case OID_WLAN_DISASSOCIATE:
      LinkDown(c, now);
      // Without this the card would still want a link. The flag stays off until something such as
      // RADIO_ON asks for a network again.
      s.seeking = false;
      return Status::Success;
    case OID_WLAN_POWER_MODE:
      if (v > 2) return Status::InvalidData;
      s.power = v;
      return Status::Success;
    case OID_WLAN_AUTHENTICATION_MODE:
      if (v > 2) return Status::InvalidData;
      s.auth = v;
      return Status::Success;
    case OID_WLAN_BSSID_LIST_SCAN:
      if (!c.radioOn()) return Status::Failure;
      // A request during a scan succeeds and lets the running one finish, so frequent requests
      // can't keep pushing its end back.
      if (!s.scanning) StartScan(c, now);
      return Status::Success;
    case OID_WLAN_WEP_STATUS:
      if (v > 1) return Status::InvalidData;
      // The wire value is inverted: 0 switches WEP on, 1 switches it off.
      s.wepOn = v == 0;
      return Status::Success;
    case OID_WLAN_PREAMBLE_TYPE:
      if (v > 2) return Status::InvalidData;
      s.preamble = v;
      return Status::Success;
    // Takes 16 bytes of input and a direction byte, and leaves the result in the handle for the
    // following query. When the transform fails, the handle keeps its previous result.
    case OID_WLAN_KEY_TRANSFORM: {
      if (b[16] > 1) return Status::InvalidData;
      Block in{}, out{};
      std::memcpy(in.data(), b, 16);
      if (!TransformKeyBlock(Secret(c), b[16] == 1, in, &out)) return Status::Failure;
      h.transform = out;
      return Status::Success;
    }
    case OID_WLAN_ENVIRONMENT_CONDITION:
      if (v > 1) return Status::InvalidData;
      s.env = v;
      return Status::Success;
    case OID_WLAN_AP_MODE_11B:
    // Two OIDs for one flag: the table gives the first to families 1 and 3 (0 or 1) and the second
    // to families 2 and 7 (1 or 2). Only a real change drops the link.
    case OID_WLAN_DEVICE_TYPE: {
      bool ap;
      if (r.oid == OID_WLAN_AP_MODE_11B) {
        if (v > 1) return Status::InvalidData;
        ap = v == 1;
      } else {
        if (v != 1 && v != 2) return Status::InvalidData;
        ap = v == 2;
      }
      if (ap != s.apMode) {
        s.apMode = ap;
        Reassociate(c, now);
      }
      return Status::Success;
    }
    case OID_WLAN_AP_PARAMS: {
      std::array<std::uint8_t, 20> p;
      std::memcpy(p.data(), b, 20);
      // The last two words are corrected before storing, so a query may return other values than
      // were sent: at offset 12, 0 becomes 1 and 300 becomes 255; at offset 16, any nonzero value
      // becomes 1. The first 12 bytes are kept as sent.
      StoreLe32(&p[12], std::clamp<std::uint32_t>(LoadLe32(&p[12]), 1, 255));
      StoreLe32(&p[16], LoadLe32(&p[16]) ? 1 : 0);
      s.apParams = p;
      return Status::Success;
    }
    case OID_WLAN_CFB_MODE:
      if (v > 1) return Status::InvalidData;
      s.cfb = v;
      return Status::Success;
    case OID_WLAN_SW_RADIO:
      if (v > 1) return Status::InvalidData;
      if ((v == 1) != s.swRadio) {
        s.swRadio = v == 1;
        if (!s.swRadio) {
          LinkDown(c, now);
          // The results are not cleared here; FillBssidList hides them while the radio is off.
          s.scanning = false;
        } else {
          // Resumes what the card was doing: a card that wanted a link searches again; an
          // idle or disassociated one stays so until it is given a network.
          s.nextScanMs = now;
        }
      }
      return Status::Success;
    case OID_WLAN_BAND:
      if (v < 1 || v > 3) return Status::InvalidData;
      s.band = v;
      return Status::Success;
    case OID_WLAN_AP_AC_MODE:
      if (v > 2) return Status::InvalidData;
      s.acMode = v;
      // Any of the three access-control OIDs ends the wait that a driver start with access control
      // begins, even when the list sent is empty.
      s.aclAwaited = false;
      return Status::Success;
    case OID_WLAN_ACCEPT_LIST:
    case OID_WLAN_DENY_LIST: {
      // 128 entries of 12 bytes and the count fill the 1540-byte record exactly, so this check
      // also keeps the loop inside the buffer.
      if (v > 128) return Status::InvalidData;
      std::vector<Mac> list;
      for (std::uint32_t k = 0; k < v; ++k) {
        const std::uint8_t* e = b + 4 + 12 * k;
        // Each entry starts with its own size. A wrong one refuses the whole record, and since the
        // addresses are gathered in a local list, the old list stays in force.
        if (LoadLe32(e) != 12) return Status::InvalidData;
        Mac m;
        std::memcpy(m.data(), e + 4, 6);
        list.push_back(m);
      }
      (r.oid == OID_WLAN_ACCEPT_LIST ? s.accept : s.deny) = list;
      s.aclAwaited = false;
      return Status::Success;
    }
    case OID_WLAN_COUNTRY: {
      std::string code{char(b[0]), char(b[1])};
      // Only a country from the card's own list is accepted, the same list that
      // OID_WLAN_COUNTRY_LIST returns.
      if (std::find(c.conf.countries.begin(), c.conf.countries.end(), code) == c.conf.countries.end())
        return Status::InvalidData;
      s.country = code;
      return Status::Success;
    }
    case OID_WLAN_CCX_SETTINGS:
      // Bits outside these three are dropped silently, so a query may show fewer flags than were
      // set.
      s.ccxFlags = v & (0x100u | 0x10000u | 0x20000u);
      s.ccxLimit = std::min<std::uint32_t>(LoadLe32(b + 4), 65535);
      return Status::Success;
    // The set names the register and does the read; the query fetches the stored record. The
    // result word in the caller's record is ignored, and a register the scenario doesn't define
    // reads as 0 instead of failing.
    case OID_WLAN_REGISTER_READ: {
      if (v != 1) return Status::InvalidData;
      std::uint32_t addr = LoadLe32(b + 4);
      auto it = c.conf.macRegisters.find(addr);
      std::array<std::uint8_t, 12> rec{};
      StoreLe32(rec.data(), 1);
      StoreLe32(rec.data() + 4, addr);
      StoreLe32(rec.data() + 8, it == c.conf.macRegisters.end() ? 0u : it->second);
      h.reg = rec;
      return Status::Success;
    }
    case OID_WLAN_EEPROM_READ: {
      if (b[0] != 1 || b[1] != 1) return Status::InvalidData;
      std::uint8_t word = b[2];
      std::uint16_t value = 0;
      // Words 0 to 2 hold the MAC address, two bytes each with the first in the low half: an
      // address starting 02:11 gives word 0 the value 0x1102. Word 19 is the regulatory domain,
      // and other words are 0.
      if (word == 19)
        value = c.conf.regDomain;
      else if (word <= 2)
        value = std::uint16_t(c.conf.mac[word * 2] | (c.conf.mac[word * 2 + 1] << 8));
      auto it = c.conf.eeprom.find(word);
      // Applied last, so a value given in the scenario overrides even the MAC and regulatory
      // words.
      if (it != c.conf.eeprom.end()) value = it->second;
      std::array<std::uint8_t, 6> rec{1, 1, word, 0, std::uint8_t(value), std::uint8_t(value >> 8)};
      h.eeprom = rec;
      return Status::Success;
    }
    // Accepted without any effect on the card.
    case OID_WLAN_COMMAND_806: return Status::Success;
    default: return Status::NotSupported;
  }
}

}  // namespace wc::sim
