/*
 * Simulates a machine's wireless cards behind a driver-style interface: OID requests go in, and
 * registry values, device events and status records come out. Impl holds the shared state, and
 * there is no thread of its own: Advance replays the time passed since the last call in fixed
 * steps, drifting signals and then letting cards scan, join, drop and count traffic. A request
 * passes a handle and generation check, then Handle's size check, then Query or Set. Settings that
 * change the network go through Reassociate, which drops the link and scans; CompleteScan then
 * calls Attempt. Install must precede Start, which reads the registry.
 */
#include "sim/SimDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "platform/base/bytes.h"
#include "platform/base/eventloop.h"
#include "platform/base/strutil.h"
#include "platform/registry/registry.h"
#include "platform/system/zeroconf.h"
#include "sim/KeyTransform.h"
#include "sim/Regulatory.h"
#include "wire/oids.h"

namespace wc::sim {

using wc::ndis::Request;
using wc::ndis::RequestType;
using wc::ndis::Status;

namespace {

// Signals, links and counters move in whole steps of this length; a remainder shorter than a step
// waits for a later Advance.
constexpr std::uint64_t kStepMs = 250;    // granularity of the air
constexpr std::uint64_t kScanMs = 2000;   // one scan
constexpr std::uint64_t kRetryMs = 3000;  // idle time between searches
// For this long after a link came up or went down, OID_WLAN_SCAN_STATE reports the change instead
// of the idle state.
constexpr std::uint64_t kTransientMs = 3000;
// Lies above kNoSignalDbm, so a network that a card can see is stronger than the value reported
// when nothing is heard.
constexpr double kSensitivityDbm = -92;
constexpr double kNoSignalDbm = -96;  // what a card reports with nothing heard
// CompleteScan sorts by signal before it applies this limit, so the weakest networks are the ones
// left out.
constexpr std::size_t kMaxScanEntries = 128;
// Rates start at offset 96 of an entry and take up to 16 bytes, which ends exactly at 112.
constexpr std::size_t kBssidEntrySize = 112;

// Deterministic generator (splitmix64) so a seed gives the same air every run.
struct Rng {
  // The whole state is this one number. Every draw moves it on, so adding, removing or reordering
  // draws anywhere changes the rest of a seeded run.
  std::uint64_t s = 1;
  std::uint64_t Next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result is
  // at least 0 and below 1.
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Sum of uniforms: a cheap bell curve with unit variance.
  double Bell() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508; }
};

// Turns a family number into a mask bit: 1, 2, 3 and 7 give 2, 4, 8 and 128. The number must stay
// below 32.
constexpr std::uint32_t FamilyBit(int family) { return 1u << family; }
constexpr std::uint32_t kAll = FamilyBit(1) | FamilyBit(2) | FamilyBit(3) | FamilyBit(7);
constexpr std::uint32_t kBFam = FamilyBit(1) | FamilyBit(3);   // driven as 802.11b cards
constexpr std::uint32_t kGFam = FamilyBit(2) | FamilyBit(7);   // 802.11g and dual band
// Family 3 is in both kBFam and kDual: it has the short 802.11b rate list and also a 5 GHz radio.
// Code must therefore not take dual() to imply gFamily().
constexpr std::uint32_t kDual = FamilyBit(3) | FamilyBit(7);   // have a 5 GHz radio

// In units of 500 kbit/s, so 22 is 11 Mbit/s. IsCck also uses this table as the definition of a
// CCK rate.
const std::uint8_t kBRates[] = {2, 4, 11, 22};
// The order must match the bit table in RatesFromBits entry by entry: the four CCK rates, then the
// eight OFDM rates. It is not sorted by speed.
const std::uint8_t kGRates[] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};

// Weakest signal at which a rate still works (dBm), rate in 500 kbit/s units.
double RateThreshold(int rate) {
  // Thresholds do not rise strictly with the number: 12 works down to -86 dBm, while the CCK rate
  // 22 needs -85. The default covers rate 2 and values not listed.
  switch (rate) {
    case 108: return -68;
    case 96: return -70;
    case 72: return -74;
    case 48: return -78;
    case 36: return -81;
    case 24: return -83;
    case 18: return -85;
    case 12: return -86;
    case 22: return -85;
    case 11: return -87;
    case 4: return -89;
    default: return -91;
  }
}

// Bit 7, the basic-rate mark, is masked off, and order and duplicates make no difference. {2, 4,
// 11, 22} gives 0x000F and the full twelve rates give 0xFF0F, the two values AutomaticRates
// compares with.
std::uint32_t RateBits(const std::vector<std::uint8_t>& rates) {
  std::uint32_t bits = 0;
  for (std::uint8_t r : rates) {
    switch (r & 0x7F) {
      case 2: bits |= 1u << 0; break;
      case 4: bits |= 1u << 1; break;
      case 11: bits |= 1u << 2; break;
      case 22: bits |= 1u << 3; break;
      case 12: bits |= 1u << 8; break;
      case 18: bits |= 1u << 9; break;
      case 24: bits |= 1u << 10; break;
      case 36: bits |= 1u << 11; break;
      case 48: bits |= 1u << 12; break;
      case 72: bits |= 1u << 13; break;
      case 96: bits |= 1u << 14; break;
      case 108: bits |= 1u << 15; break;
      default: break;
    }
  }
  return bits;
}

std::vector<std::uint8_t> RatesFromBits(std::uint32_t bits, bool gFamily) {
  std::vector<std::uint8_t> out;
  const std::uint8_t* list = gFamily ? kGRates : kBRates;
  std::size_t n = gFamily ? 12 : 4;
  const int bit[] = {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < n; ++i)
    if (bits & (1u << bit[i])) out.push_back(list[i]);
  return out;
}

// Reads a leading decimal number and ignores what follows it, so "12ab" gives 12. Empty text or
// text without a number fails and leaves *out alone; a number too large is limited to the range of
// long by strtol.
bool ParseLong(const std::string& s, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str()) return false;
  *out = v;
  return true;
}

// Stands for "no network" in RunState::bssid. In a BSSID request it means the same as the
// broadcast address: no particular access point is wanted.
const Mac kNoMac{};
const Mac kBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

// ---------------------------------------------------------------------------

struct AirNetwork {
  NetworkSpec conf;
  // The level at this moment. StepAir lets it wander around conf.signal, which stays the mean.
  double dbm = -60;
  int ownerCard = -1;  // an ad hoc cell started by one of our cards
};

// A station stays in the list whether associated or not; apCard alone says if it is on an access
// point. conf.card names the card it may join and must hold that card's id.
struct AirStation {
  StationSpec conf;
  double dbm = -55;
  int apCard = -1;  // the card it is associated with, -1 when none
  std::uint64_t assocMs = 0;
  // Taken from one counter at each association, so a station that leaves and returns gets a new
  // number.
  std::uint32_t aid = 0;
};

// A copy of what a network looked like when the scan ended. The list a client reads thus stays the
// same between scans, even if networks move, fade or are removed.
struct ScanEntry {
  Mac bssid{};
  std::string ssid;
  int channel = 0;
  bool privacy = false;
  bool adhoc = false;
  int dbm = 0;
  std::vector<std::uint8_t> rates;
};

// The running state of one card: everything a driver start resets.
struct RunState {
  // Settings as the OIDs (or the registry at start) set them.
  std::string ssid;
  // When set, it decides the choice of network and ssid is not compared. Setting an SSID clears it
  // again.
  std::optional<Mac> wantedBssid;
  // Checked only together with wantedBssid, to make sure that the address is found in the band the
  // client meant.
  std::uint32_t bssidBand = 3;  // 2 = 5 GHz, 3 = 2.4 GHz
  std::uint32_t infraMode = 1;  // 0 ad hoc, 1 infrastructure
  bool apMode = false;          // access point (OID_WLAN_AP_MODE_11B = 1 or OID_WLAN_DEVICE_TYPE = 2)
  std::uint32_t frag = 2346, rts = 2347;
  std::int32_t rxAntenna = -1;
  std::vector<std::uint8_t> rates;
  std::uint32_t beacon = 100, atim = 0;
  // The channel asked for. The one in use is linkChannel, which differs when this one is not
  // allowed or when the card has joined somebody else's network.
  int channel = 6;  // ad hoc / access point channel
  // An empty slot means no key is set there.
  std::array<std::vector<std::uint8_t>, 4> keys;
  int txKey = 0;
  bool wepOn = false;
  std::uint32_t power = 0, auth = 0, preamble = 2, env = 0, cfb = 0;
  bool swRadio = true;
  std::uint32_t band = 3;
  std::uint32_t acMode = 0;
  std::vector<Mac> accept, deny;
  // Started with access control on (ApAcMode): the lists are not kept across a
  // start, so no station is admitted until the utility has sent them again.
  bool aclAwaited = false;
  std::string country;
  std::uint32_t ccxFlags = 0x100, ccxLimit = 500;
  std::int32_t txPower = -1;
  // Held in the request's own little-endian layout, so a query can copy it out unchanged; code
  // that needs a field reads it with LoadLe32.
  std::array<std::uint8_t, 20> apParams{};

  // Link.
  bool seeking = true;      // wants a link
  bool configured = false;  // was given a network (stored Ssid, an SSID or a BSSID set)
  bool associated = false;
  Mac bssid{};
  bool ownCell = false;  // started the ad hoc cell itself
  int linkChannel = 0;
  double linkDbm = -96;
  int linkRate = 0;  // 500 kbit/s units
  // False while the card is linked but the keys differ: the link stays up, yet Traffic counts
  // receive errors and the link quality drops.
  bool keyOk = true;
  std::uint64_t linkUpMs = 0, linkDownMs = 0;
  bool linkEverDown = false;
  bool authFailed = false;
  Mac failedBssid{};
  bool scanning = false;
  std::uint64_t scanEndMs = 0, nextScanMs = 0;
  // The loop's id for the pending scan timer, 0 when there is none. It must be cancelled before
  // the card's state is thrown away.
  int scanCall = 0;
  std::vector<ScanEntry> results;

  // Counters since the driver started.
  double txFrames = 0, rxFrames = 0, txErr = 0, rxErr = 0, txBytes = 0, rxBytes = 0;
  // Counters are fractions because a step adds very little: 10 frames at the lowest error share of
  // 0.002 add 0.02. Whole numbers would round such amounts to nothing; queries cut the fraction
  // off at the end.
  double icvErr = 0, crcErr = 0, otherErr = 0, dupFrames = 0, retries = 0;

  // Address while associated.
  std::string ip, mask, gateway;
  std::vector<std::string> dns;
};

struct CardRt {
  CardSpec conf;
  // The card's index in Impl::cards, and the value stored in ownerCard, apCard and HandleRt::card.
  // Cards are added only in the constructor and an unplugged one keeps its place, so the index
  // stays valid.
  int ordinal = 0;
  bool plugged = false;
  // A hung card takes no steps and fails its requests, but it is still listed as plugged in.
  bool hung = false;
  // Kept outside RunState because it is a physical switch: a driver start does not move it.
  bool hwRadio = true;
  // Raised by Start and by unplug. A handle remembers the value it was opened with, which tells it
  // apart from one opened after a replug.
  std::uint32_t generation = 0;
  RunState st;

  std::string driverKey() const { return std::string(kNetClassPath) + "\\" + conf.instance; }
  std::string deviceName() const { return "\\Device\\" + conf.guid; }
  bool has(std::uint32_t mask) const { return (mask & FamilyBit(conf.family)) != 0; }
  bool gFamily() const { return has(kGFam); }
  bool dual() const { return has(kDual); }
  // Size in bytes of the rate array in OID_WLAN_DESIRED_RATES: 8 for families 1 and 3, 16 for 2
  // and 7.
  std::size_t ratesSize() const { return has(kBFam) ? 8 : 16; }
  // Both switches must be on. Turning one off and on again leaves the other as it was.
  bool radioOn() const { return hwRadio && st.swRadio; }
  std::string mode() const { return st.apMode ? "ap" : st.infraMode == 0 ? "adhoc" : "infrastructure"; }
};

struct HandleRt {
  int card = -1;
  std::uint32_t generation = 0;
  // This and the next two fields hold the answer of a two-part exchange: a set request does the
  // work and a query on the same handle fetches it. Keeping them here stops two clients from
  // reading each other's results.
  std::optional<Block> transform;
  std::optional<std::array<std::uint8_t, 12>> reg;
  std::optional<std::array<std::uint8_t, 6>> eeprom;
};

struct SimDriver::Impl {
  Scenario scenario;
  Rng rng;
  std::vector<CardRt> cards;
  std::vector<AirNetwork> networks;
  std::vector<AirStation> stations;
  std::map<std::intptr_t, HandleRt> handles;
  // Counts up without reusing numbers, so a closed handle cannot come to mean another client's. It
  // starts at 1, clear of the -1 that open returns on failure.
  std::intptr_t nextHandle = 1;
  std::function<void(const wc::ndis::DeviceEvent&)> listener;
  // Loop callbacks hold a weak reference to this and test it before they touch `this`. It dies
  // with Impl, which turns callbacks still queued into no-ops.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  std::uint64_t loadMs = 0, lastStepMs = 0;
  // Wall-clock time at loadMs. Together they convert the loop's milliseconds into the times shown
  // for stations.
  std::int64_t epochUnix = 0;
  std::string error;
  bool zcActive = false;
  std::set<std::string> zcManaged;  // GUIDs without braces, upper case
  std::uint32_t nextAid = 1;

  // The loop's clock, kept monotonic when another loop with an earlier clock is
  // installed later (the window toolkit replaces the start-up loop).
  mutable std::uint64_t lastRaw = 0, clockOffset = 0;
  // If the clock jumps back, the loss is added to clockOffset. With 5000 seen last and a new loop
  // at 100, the offset grows by 4900 and the result is 5000 again. The fields are mutable so that
  // const callers can keep the record.
  std::uint64_t Now() const {
    std::uint64_t raw = wc::currentLoop().nowMs();
    if (raw < lastRaw) clockOffset += lastRaw - raw;
    lastRaw = raw;
    return raw + clockOffset;
  }

  // The key-transform secret of a card: its own, else the installation's, which
  // is derived on the first transform so that no run pays for it unasked.
  std::optional<Block> userSecret;
  // TransformKeyBlock gets its secret here, both for keys stored in the registry and for
  // OID_WLAN_KEY_TRANSFORM, so a key encoded through the request can be read back by a later start
  // of the same card.
  const Block& Secret(const CardRt& c) {
    if (c.conf.keySecret) return *c.conf.keySecret;
    if (!userSecret) userSecret = scenario.keySecret ? *scenario.keySecret : DeriveSecret(scenario.seed);
    return *userSecret;
  }

  // ---- registry ----------------------------------------------------------
  void Install(const CardRt& c) {
    using namespace wc::reg;
    // The key is named after the card's instance, such as "0000", so two cards need different
    // instances to keep their parameters apart.
    std::string key = c.driverKey();
    WriteString(HKEY_LOCAL_MACHINE, key, "NetCfgInstanceId", c.conf.guid);
    WriteString(HKEY_LOCAL_MACHINE, key, "DriverDesc", c.conf.description);
    WriteString(HKEY_LOCAL_MACHINE, key, "MatchingDeviceId", ToLowerAscii(c.conf.hardwareId));
    WriteString(HKEY_LOCAL_MACHINE, key, "DriverVersion",
                Format("%u.%u", c.conf.driverVersion >> 16, c.conf.driverVersion & 0xFFFF));
    for (const auto& [name, value] : c.conf.parameters) {
      HKEY h = nullptr;
      bool present = false;
      // The key is opened and closed for every parameter, so a name given twice in the scenario is
      // found present the second time and the first value stays.
      if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
        present = RegQueryValueEx(h, name.c_str(), nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(h);
      }
      if (present) continue;  // the utility's own setting wins
      if (EqualsNoCase(name, "CCXFlags") || EqualsNoCase(name, "CCXMeaLimit") || EqualsNoCase(name, "DebugModule"))
        WriteDword(HKEY_LOCAL_MACHINE, key, name, static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10)));
      else
        WriteString(HKEY_LOCAL_MACHINE, key, name, value);
    }
    std::string tcp = "System\\CurrentControlSet\\Services\\" + c.conf.guid + "\\Parameters\\Tcpip";
    const IpConfig& ip = c.conf.ip;
    // Blank for DHCP, so readers of these values see no static configuration. The leased address
    // lives in RunState and is reported by ipAdapters.
    WriteString(HKEY_LOCAL_MACHINE, tcp, "IPAddress", ip.dhcp ? "" : ip.address);
    WriteString(HKEY_LOCAL_MACHINE, tcp, "SubnetMask", ip.dhcp ? "" : ip.mask);
    WriteString(HKEY_LOCAL_MACHINE, tcp, "DefaultGateway", ip.dhcp ? "" : ip.gateway);
    WriteDword(HKEY_LOCAL_MACHINE, tcp, "EnableDHCP", ip.dhcp ? 1 : 0);
  }

  // A driver parameter: the driver key's value, else the Ndi\params default older systems keep.
  static bool ReadParam(const CardRt& c, const char* name, std::string* out) {
    using namespace wc::reg;
    std::string key = c.driverKey();
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
      DWORD type = 0;
      BYTE data[520];
      // Leaves room for the zero written after the data.
      DWORD size = sizeof(data) - 1;
      LONG rc = RegQueryValueEx(h, name, &type, data, &size);
      RegCloseKey(h);
      if (rc == ERROR_SUCCESS) {
        if (type == REG_DWORD && size == 4) {
          DWORD v;
          std::memcpy(&v, data, 4);
          *out = std::to_string(v);
          return true;
        }
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
          data[size] = 0;
          *out = std::string(reinterpret_cast<char*>(data));
          return true;
        }
        // A binary or otherwise unsuitable value is treated as unreadable, not as missing, so the
        // default below is skipped.
        return false;
      }
    }
    std::string def;
    if (ReadString(HKEY_LOCAL_MACHINE, key + "\\Ndi\\params\\" + name, "", &def) == ERROR_SUCCESS) {
      *out = def;
      return true;
    }
    return false;
  }
  // Works for DWORDs as well as for numbers kept as text, since ReadParam returns both as text.
  // False covers a missing value and one that is not a number.
  static bool ReadParamInt(const CardRt& c, const char* name, long* out) {
    std::string s;
    return ReadParam(c, name, &s) && ParseLong(s, out);
  }

  // Publishes the simulated zero-configuration service: whether it is active and which adapters it
  // manages. zcManaged is an ordered set, so the list is sorted and free of duplicates.
  void WriteZeroConfig() {
    using namespace wc::reg;
    WriteDword(HKEY_LOCAL_MACHINE, wc::sys::kZeroConfKey, wc::sys::kZeroConfActiveValue, zcActive ? 1 : 0);
    std::string multi = wc::sys::EncodeMultiString(std::vector<std::string>(zcManaged.begin(), zcManaged.end()));
    HKEY h = nullptr;
    // Creates the key if it is not there yet. If that fails, the list of managed adapters is left
    // unwritten and nothing is reported.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, wc::sys::kZeroConfKey, KEY_WRITE, &h, nullptr) == ERROR_SUCCESS) {
      RegSetValueEx(h, wc::sys::kZeroConfManagedValue, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi.data()),
                    static_cast<DWORD>(multi.size()));
      RegCloseKey(h);
    }
  }

  // ---- driver start ------------------------------------------------------
  void Start(CardRt& c, std::uint64_t now) {
    // Old handles stop working from here on, even if the same card comes back with the same name.
    c.generation++;
    // Clears the link, scan results, counters and scanCall together. A pending scan timer must be
    // cancelled beforehand, as unplug does, or its id would be lost.
    c.st = RunState{};
    RunState& s = c.st;
    s.rates = c.gFamily() ? std::vector<std::uint8_t>(std::begin(kGRates), std::end(kGRates))
                          : std::vector<std::uint8_t>(std::begin(kBRates), std::end(kBRates));
    s.country = c.conf.country;
    s.ccxFlags = c.conf.ccx ? 0x100u | 0x20000u : 0;
    s.channel = c.dual() || c.conf.family == 2 ? 6 : 11;
    StoreLe32(&s.apParams[4], 1);
    StoreLe32(&s.apParams[12], 1);

    long v = 0;
    std::string text;
    // A card that was never given a network stays idle until the utility sets one.
    bool configured = ReadParam(c, "Ssid", &text);
    // An SSID has at most 32 bytes; longer text is cut here so that later copies into 32-byte
    // fields hold all of it.
    if (configured) s.ssid = text.substr(0, 32);
    s.configured = configured;
    if (ReadParamInt(c, "BssType", &v)) {
      // 2 selects ad hoc and 3 access point; other numbers keep the infrastructure default.
      if (v == 2) s.infraMode = 0;
      if (v == 3) s.apMode = true;
    }
    if (c.gFamily() && ReadParamInt(c, "DeviceType", &v) && v == 2) s.apMode = true;
    // Tests that the channel exists, not that it is permitted. Attempt checks the regulatory list
    // later and falls back to the first allowed channel.
    if (ReadParamInt(c, c.has(kBFam) ? "IbssChannel" : "Channel", &v) && ChannelFrequency(int(v)) != 0)
      s.channel = int(v);
    // Out of range keeps the default of 100. The thresholds further down are clamped instead, so
    // 5000 for RtsThreshold becomes 2347.
    if (ReadParamInt(c, "BeaconPeriod", &v) && v >= 20 && v <= 1000) s.beacon = std::uint32_t(v);
    if (ReadParamInt(c, "Rate", &v)) {
      // Limited to the family's own rates; an empty result would leave the card unable to agree on
      // a rate with anyone, so it is not taken over.
      auto r = RatesFromBits(std::uint32_t(v), c.gFamily());
      if (!r.empty()) s.rates = r;
    }
    if (ReadParamInt(c, "AuthMode", &v) && v >= 0 && v <= 2) s.auth = std::uint32_t(v);
    if (ReadParamInt(c, "PowerMode", &v) && v >= 0 && v <= 2) s.power = std::uint32_t(v);
    if (ReadParamInt(c, "PreambleType", &v) && v >= 0 && v <= 2) s.preamble = std::uint32_t(v);
    if (ReadParamInt(c, "RtsThreshold", &v)) s.rts = std::uint32_t(std::clamp<long>(v, 0, 2347));
    if (ReadParamInt(c, "FragThreshold", &v)) s.frag = std::uint32_t(std::clamp<long>(v, 256, 2346));
    if (ReadParamInt(c, "RxAntennaNumber", &v) && (v == 0 || v == -1 || (v == 1 && c.conf.antennas > 1)))
      s.rxAntenna = std::int32_t(v);
    if (ReadParamInt(c, "EnvironmentCondition", &v) && (v == 0 || v == 1)) s.env = std::uint32_t(v);
    if (c.dual() && ReadParamInt(c, "Band", &v) && v >= 1 && v <= 3) s.band = std::uint32_t(v);
    if (ReadParamInt(c, "TxPwrLimit", &v) && (v == 1 || v == 5 || v == 10 || v == 20 || v == -1))
      s.txPower = std::int32_t(v);
    if (ReadParamInt(c, "ApMode", &v)) StoreLe32(&s.apParams[4], std::uint32_t(v));
    if (ReadParamInt(c, "BasicRate", &v)) StoreLe32(&s.apParams[8], std::uint32_t(v));
    if (ReadParamInt(c, "DtimPeriod", &v)) StoreLe32(&s.apParams[12], std::uint32_t(std::clamp<long>(v, 1, 255)));
    if (ReadParamInt(c, "SsidHidden", &v)) StoreLe32(&s.apParams[16], v ? 1 : 0);
    if (ReadParamInt(c, "ApAcMode", &v) && v >= 0 && v <= 2) {
      s.acMode = std::uint32_t(v);
      // With access control on, stations are held back until one of the access-control requests
      // arrives. Without this, a deny list that is still empty would let everyone in after a
      // restart.
      s.aclAwaited = v != 0;
    }
    if (c.conf.countrySetting && ReadParam(c, "COUNTRY", &text) && text.size() >= 2) {
      std::string code = text.substr(0, 2);
      // A stored country outside the card's own list is ignored and the scenario's country stays
      // in force.
      if (std::find(c.conf.countries.begin(), c.conf.countries.end(), code) != c.conf.countries.end()) s.country = code;
    }
    if (c.conf.ccx && ReadParamInt(c, "CCXFlags", &v)) s.ccxFlags = std::uint32_t(v) & (0x100u | 0x10000u | 0x20000u);
    if (c.conf.ccx && ReadParamInt(c, "CCXMeaLimit", &v)) s.ccxLimit = std::uint32_t(std::clamp<long>(v, 0, 65535));
    // WEP: the stored keys are in the card's own encoded form.
    long mode = 0;
    if (ReadParamInt(c, "EncryptionMode", &mode) && (mode == 1 || mode == 5 || mode == 6)) {
      // Tells how much of each decoded 16-byte block is key: 5, 13 or 16 bytes.
      std::size_t len = mode == 1 ? 5 : mode == 5 ? 13 : 16;
      for (int k = 0; k < 4; ++k) {
        std::vector<std::uint8_t> bytes;
        if (!ReadParam(c, Format("WepDefaultKey%d", k).c_str(), &text) || !ParseHexBytes(text, &bytes) ||
            bytes.size() != 16)
          continue;
        // Asks for the same direction as a key-transform request whose last byte is 1. If the
        // transform fails, the slot stays empty.
        Block in{}, out{};
        std::copy(bytes.begin(), bytes.end(), in.begin());
        if (TransformKeyBlock(Secret(c), true, in, &out)) s.keys[k].assign(out.begin(), out.begin() + len);
      }
      if (ReadParamInt(c, "WepDefaultKeyId", &v) && v >= 0 && v <= 3) s.txKey = int(v);
      // Set even when no key could be read. The card then asks for encrypted networks, and the WEP
      // status shows that the key is missing.
      s.wepOn = true;
    }
    // A card without the software radio switch is switched off by disassociating it:
    // it starts without a link and joins again when the utility sets its SSID.
    bool radioOff = ReadParam(c, "RadioOn", &text) && text == "0";
    bool softRadio = c.has(kGFam | FamilyBit(3)) &&
                     std::find(c.conf.unsupportedOids.begin(), c.conf.unsupportedOids.end(), OID_WLAN_SW_RADIO) ==
                         c.conf.unsupportedOids.end();
    if (radioOff && softRadio) s.swRadio = false;

    // A stored network or access-point mode makes the card look for a link. A card without a
    // software switch that was left off is the exception.
    s.seeking = (configured || s.apMode) && !(radioOff && !softRadio);
    // Makes the first search due at once, in the first step after the start.
    s.nextScanMs = now;
    c.hung = false;
    if (s.apMode) Attempt(c, c.ordinal, now);
  }

  // ---- regulatory --------------------------------------------------------
  std::vector<int> AllowedChannels(const CardRt& c) const {
    // Cards with a country setting follow the current country, so a change takes effect at the
    // next call; the others follow their fixed EEPROM domain.
    std::vector<int> base = c.conf.countrySetting ? CountryChannels(c.st.country) : DomainChannels(c.conf.regDomain);
    if (!c.conf.countrySetting && c.dual()) {
      // Cards without a country setting take their 5 GHz channels from the common plan.
      for (int ch : CountryChannels("US"))
        if (ch > 14) base.push_back(ch);
    }
    // Narrows the list to the bands the radio has and the user has selected.
    return FilterBand(base, c.dual(), int(c.st.band));
  }
  bool Allowed(const CardRt& c, int channel) const {
    // Builds the whole list again on every call, so it reflects the country and band as they are
    // now, with nothing to invalidate.
    auto a = AllowedChannels(c);
    return std::find(a.begin(), a.end(), channel) != a.end();
  }

  // ---- the air -----------------------------------------------------------
  bool Visible(const CardRt& c, const AirNetwork& n, int cardIndex) const {
    // A card does not see the cell it started itself. Networks of the scenario have ownerCard -1
    // and pass this test for every card.
    return n.ownerCard != cardIndex && n.dbm >= kSensitivityDbm && Allowed(c, n.conf.channel);
  }

  // The pointer goes into a vector. It must not be kept across anything that adds or removes
  // networks, such as LinkDown, Attempt or removeNetwork.
  AirNetwork* FindNetwork(const Mac& b) {
    for (auto& n : networks)
      if (n.conf.bssid == b) return &n;
    return nullptr;
  }
  AirStation* FindStation(const Mac& m) {
    for (auto& s : stations)
      if (s.conf.mac == m) return &s;
    return nullptr;
  }

  // True when the card's keys decrypt the network's frames and the network decrypts the card's.
  static bool KeysMatch(const RunState& s, const NetworkSpec& n) {
    // Both directions are compared by slot. If the card sends with key 0 and the network with key
    // 2, slots 0 and 2 must each be filled and equal on both sides. The same bytes in different
    // slots do not match.
    const auto& mine = s.keys[s.txKey];
    const auto& theirs = n.keys[s.txKey];
    const auto& rxMine = s.keys[n.defaultKey];
    return !mine.empty() && mine == theirs && !rxMine.empty() && rxMine == n.keys[n.defaultKey];
  }

  // True when the card's rate list is its family's full automatic list.
  static bool AutomaticRates(const CardRt& c) { return RateBits(c.st.rates) == (c.gFamily() ? 0xFF0Fu : 0x000Fu); }
  // The 802.11b family's radio has no OFDM rates, and channel 14 allows none
  // (DSSS/CCK only), whatever the network offers.
  static bool CckOnly(const CardRt& c, int channel) { return c.conf.family == 1 || channel == 14; }
  static bool IsCck(int rate) { return std::find(std::begin(kBRates), std::end(kBRates), rate) != std::end(kBRates); }

  // Picks the fastest common rate the signal can carry. At -75 dBm with 22, 72 and 108 in common,
  // 108 needs -68 and 72 needs -74, so 22 is chosen.
  int ChooseRate(const CardRt& c, const std::vector<std::uint8_t>& netRates, double dbm, int channel) const {
    std::set<int> mine;
    for (auto r : c.st.rates) mine.insert(r & 0x7F);
    // With the full list the card accepts whatever its radio can do. Family 3 depends on this: its
    // own list holds just the CCK rates, which have no match in a network that offers OFDM alone.
    bool automatic = AutomaticRates(c);
    bool bRadio = CckOnly(c, channel);
    std::vector<int> common;
    for (auto r : netRates) {
      int rate = r & 0x7F;
      if (bRadio && !IsCck(rate)) continue;
      if (automatic || mine.count(rate)) common.push_back(rate);
    }
    // Zero means the two sides share no rate, and Attempt then passes the network over.
    if (common.empty()) return 0;
    std::sort(common.begin(), common.end());
    for (auto it = common.rbegin(); it != common.rend(); ++it)
      if (dbm >= RateThreshold(*it)) return *it;
    // No threshold is met, but the network may still be visible, so the link runs at the lowest
    // common rate.
    return common.front();
  }

  // The rate a network the card runs itself (access point, started ad hoc cell)
  // uses: the highest of its desired rates that the channel, the radio and the
  // access point's mode allow; with the automatic list, the highest the radio has.
  int OwnRate(const CardRt& c, int channel) const {
    const RunState& s = c.st;
    std::vector<int> rates;
    if (AutomaticRates(c)) {
      // Uses dual() as well, so that family 3 gets the OFDM rates for its own network at 5 GHz.
      bool ofdmRadio = c.gFamily() || c.dual();
      for (auto r : ofdmRadio ? std::vector<std::uint8_t>(std::begin(kGRates), std::end(kGRates))
                              : std::vector<std::uint8_t>(std::begin(kBRates), std::end(kBRates)))
        rates.push_back(r);
    } else {
      for (auto r : s.rates) rates.push_back(r & 0x7F);
    }
    bool cckOnly = CckOnly(c, channel);
    // An 802.11g card's access point in its 802.11b-only mode (WLAN_AP_PARAMS offset 4 other than 1 or 2).
    std::uint32_t apMode = LoadLe32(&s.apParams[4]);
    if (s.apMode && c.gFamily() && apMode != 1 && apMode != 2) cckOnly = true;
    int best = 0;
    for (int r : rates) {
      // The two filters can exclude everything: a card restricted to {2, 4} has nothing left on
      // channel 36, and the result is 0.
      if (cckOnly && !IsCck(r)) continue;
      if (channel > 14 && IsCck(r)) continue;  // 5 GHz is OFDM only
      best = std::max(best, r);
    }
    return best;
  }

  // Signal of a network the card runs itself: the strongest station (access
  // point) or peer card (ad hoc cell) associated with it, else nothing heard.
  double OwnSignal(const CardRt& c) const {
    double best = kNoSignalDbm;
    // The first signal heard replaces the starting value even if it is weaker; a plain maximum
    // would report -96 for a peer at -97.
    bool any = false;
    auto take = [&](double dbm) {
      best = any ? std::max(best, dbm) : dbm;
      any = true;
    };
    if (c.st.apMode) {
      for (const auto& st : stations)
        if (st.apCard == c.ordinal) take(st.dbm);
    } else {
      for (const auto& o : cards)
        if (&o != &c && o.plugged && o.st.associated && o.st.bssid == c.st.bssid) take(o.st.linkDbm);
    }
    return best;
  }

  // Can be called on a card without a link: the time of loss is recorded only if there was one,
  // and the rest is simply cleared. Seeking, the scan and its results are left alone, so the
  // caller decides what happens next.
  void LinkDown(CardRt& c, std::uint64_t t) {
    RunState& s = c.st;
    if (s.associated) {
      s.linkDownMs = t;
      s.linkEverDown = true;
    }
    if (s.ownCell) {
      int idx = c.ordinal;
      // Removes the cell the card started; other cards in it find it gone in their next step and
      // drop their own link. Pointers into networks are invalid after this.
      networks.erase(std::remove_if(networks.begin(), networks.end(), [&](const AirNetwork& n) { return n.ownerCard == idx; }),
                     networks.end());
    }
    // Frees the stations of an access point, so that they can join again once it is back.
    for (auto& st : stations)
      if (st.apCard == c.ordinal) st.apCard = -1;
    s.associated = false;
    s.ownCell = false;
    s.bssid = kNoMac;
    s.linkRate = 0;
    s.ip.clear();
    s.mask.clear();
    s.gateway.clear();
    s.dns.clear();
  }

  // Sets what a new link has in common in every mode. Rate, keyOk and address are left to Attempt,
  // because they depend on whether the card joined a network or runs its own.
  void LinkUp(CardRt& c, std::uint64_t t, const Mac& bssid, int channel, double dbm) {
    RunState& s = c.st;
    s.associated = true;
    s.bssid = bssid;
    s.linkChannel = channel;
    s.linkDbm = dbm;
    s.linkUpMs = t;
    s.authFailed = false;
    // Ends a scan in progress. Its timer still fires, but then finds no scan and merely advances
    // the air.
    s.scanning = false;
  }

  // Gives the card its address once the link is up: a static address in every mode; a
  // DHCP lease only from an infrastructure network's server (n: the network joined).
  void TakeAddress(CardRt& c, const AirNetwork* n) {
    RunState& s = c.st;
    // Cleared first, so the returns below leave no address from an earlier network behind.
    s.ip.clear();
    s.mask.clear();
    s.gateway.clear();
    s.dns.clear();
    if (!c.conf.ip.dhcp) {
      s.ip = c.conf.ip.address;
      s.mask = c.conf.ip.mask;
      s.gateway = c.conf.ip.gateway;
      s.dns = c.conf.ip.dns;
      return;
    }
    // Nobody hands out leases in a network the card runs or in an ad hoc cell, so a DHCP card
    // stays without an address there.
    if (s.apMode || s.infraMode == 0 || !n) return;
    // Reads keyOk, so the caller must have set it for this network. With wrong keys the server's
    // answer cannot be read and the private address below is used: a MAC ending in 12:00 gives
    // 169.254.18.1.
    if (n->conf.lease && (!n->conf.privacy || s.keyOk)) {
      s.ip = n->conf.lease->address;
      s.mask = n->conf.lease->mask;
      s.gateway = n->conf.lease->gateway;
      s.dns = n->conf.lease->dns;
      return;
    }
    // No DHCP answer: an automatic private address.
    s.ip = Format("169.254.%u.%u", c.conf.mac[4], std::max<unsigned>(1, c.conf.mac[5]));
    s.mask = "255.255.0.0";
  }

  // Tries to join or start a network from what the card can see now.
  void Attempt(CardRt& c, int ci, std::uint64_t t) {
    // Three outcomes: an access point starts at once, a client joins the strongest suitable
    // network, and an ad hoc card with an SSID but no cell starts one. Otherwise the card stays
    // unlinked, and the reason is kept if authentication failed.
    RunState& s = c.st;
    if (!s.seeking || s.associated || !c.radioOn()) return;
    if (s.apMode) {
      // The wanted channel if permitted, else the first permitted one. Zero means the current
      // country and band leave none, and the card waits for that to change.
      int ch = Allowed(c, s.channel) ? s.channel : AllowedChannels(c).empty() ? 0 : AllowedChannels(c).front();
      if (ch == 0) return;
      // The card's own address serves as the BSSID. The signal starts at "nothing heard", since no
      // station has joined yet.
      LinkUp(c, t, c.conf.mac, ch, kNoSignalDbm);
      s.linkRate = OwnRate(c, ch);
      s.keyOk = true;
      TakeAddress(c, nullptr);
      return;
    }
    AirNetwork* best = nullptr;
    bool authFailure = false;
    Mac failed{};
    for (auto& n : networks) {
      if (!Visible(c, n, ci)) continue;
      // Ad hoc cards see only cells, infrastructure cards only access points.
      if (n.conf.adhoc != (s.infraMode == 0)) continue;
      if (s.wantedBssid) {
        if (n.conf.bssid != *s.wantedBssid) continue;
        bool fiveGhz = n.conf.channel > 14;
        if ((s.bssidBand == 2) != fiveGhz) continue;
      } else if (!s.ssid.empty() && n.conf.ssid != s.ssid) {
        continue;
      } else if (s.ssid.empty() && s.infraMode == 0) {
        // An ad hoc card with no SSID joins any cell.
      }
      // Must agree both ways: a card with WEP on does not join an open network, nor the reverse.
      if (n.conf.privacy != s.wepOn) continue;
      if (ChooseRate(c, n.conf.rates, n.dbm, n.conf.channel) == 0) continue;
      if (n.conf.privacy && !n.conf.adhoc) {
        bool keysOk = KeysMatch(s, n.conf);
        // Setting 2 adapts to the network: open against one that takes only open authentication
        // (0), shared key against the others. Setting 1 insists on shared key.
        bool shared = s.auth == 1 || (s.auth == 2 && n.conf.auth != 0);
        if (shared && n.conf.auth == 0) continue;   // network refuses shared-key authentication
        if (!shared && n.conf.auth == 1) continue;  // network demands shared-key authentication
        // Shared-key authentication proves the key before joining, so a wrong one keeps the card
        // out. With open authentication the card joins anyway, and the mismatch shows up as keyOk
        // = false.
        if (shared && !keysOk) {
          authFailure = true;
          failed = n.conf.bssid;
          continue;
        }
      }
      // The strict comparison keeps the earlier network when two are equally strong.
      if (!best || n.dbm > best->dbm) best = &n;
    }
    if (best) {
      // Must come before TakeAddress, which decides from keyOk whether a lease can be received.
      s.keyOk = !best->conf.privacy || KeysMatch(s, best->conf);
      s.linkRate = ChooseRate(c, best->conf.rates, best->dbm, best->conf.channel);
      LinkUp(c, t, best->conf.bssid, best->conf.channel, best->dbm);
      TakeAddress(c, best);
      return;
    }
    // A cell needs a name, and a card told to use one particular BSSID waits for that one instead
    // of starting its own.
    if (s.infraMode == 0 && !s.ssid.empty() && !s.wantedBssid) {
      // No cell to join: start one.
      int ch = Allowed(c, s.channel) ? s.channel : AllowedChannels(c).empty() ? 0 : AllowedChannels(c).front();
      if (ch == 0) return;
      AirNetwork cell;
      cell.ownerCard = ci;
      cell.conf.bssid = c.conf.mac;
      // Marks the address as locally administered and makes sure it is not a group address: a
      // first byte of 0x00 becomes 0x02.
      cell.conf.bssid[0] = static_cast<std::uint8_t>((c.conf.mac[0] | 0x02) & 0xFE);
      cell.conf.bssid[5] ^= static_cast<std::uint8_t>(rng.Next());
      cell.conf.ssid = s.ssid;
      cell.conf.channel = ch;
      cell.conf.adhoc = true;
      cell.conf.privacy = s.wepOn;
      cell.conf.keys = s.keys;
      cell.conf.defaultKey = s.txKey;
      // 802.11b rates only, on channel 14 or for a card outside the 802.11g families at 2.4 GHz.
      // At 5 GHz the second condition makes it false.
      cell.conf.rates = DefaultRates(ch, (!c.gFamily() || ch == 14) && ch <= 14);
      cell.conf.signal = -50;  // as heard by another card
      cell.dbm = -50;
      // May move the vector's contents, so the pointers gathered in the loop above, and those
      // CompleteScan collected, must not be used from here on.
      networks.push_back(cell);
      s.ownCell = true;
      s.keyOk = true;
      LinkUp(c, t, cell.conf.bssid, ch, kNoSignalDbm);
      s.linkRate = OwnRate(c, ch);
      TakeAddress(c, nullptr);
      return;
    }
    // Reached only when nothing was joined, so a failure at one access point is not reported if
    // another accepted the card. The last one that failed is the one named.
    if (authFailure) {
      s.authFailed = true;
      s.failedBssid = failed;
    }
  }

  void StartScan(CardRt& c, std::uint64_t t) {
    // Only marks the scan as running and sets a timer. The results are collected by CompleteScan,
    // called from Advance when the time is up.
    RunState& s = c.st;
    s.scanning = true;
    s.scanEndMs = t + kScanMs;
    std::weak_ptr<int> token = alive;
    // A timer from a scan that was cut short may still be pending; without this a card could have
    // two, with the id of just one known.
    if (s.scanCall) wc::currentLoop().cancel(s.scanCall);
    std::size_t index = std::size_t(c.ordinal);
    // One millisecond later than the end of the scan, so that the scan counts as finished when
    // Advance checks it. Without the timer, an idle program would not see the result until its
    // next request.
    s.scanCall = wc::currentLoop().callAfter(kScanMs + 1, [this, token, index]() {
      if (token.expired()) return;
      // The timer has fired, so the id must be forgotten; otherwise a later cancel would use one
      // that no longer belongs to this card.
      cards[index].st.scanCall = 0;
      Advance();
    });
  }

  void CompleteScan(CardRt& c, int ci, std::uint64_t t) {
    RunState& s = c.st;
    // Must happen before Attempt. The results are also replaced as a whole, so networks that have
    // gone do not stay listed.
    s.scanning = false;
    s.results.clear();
    std::vector<const AirNetwork*> seen;
    for (const auto& n : networks)
      if (Visible(c, n, ci)) seen.push_back(&n);
    // Strongest first, with equal ones in the order of the network list, which keeps seeded runs
    // repeatable.
    std::stable_sort(seen.begin(), seen.end(), [](const AirNetwork* a, const AirNetwork* b) { return a->dbm > b->dbm; });
    for (const AirNetwork* n : seen) {
      if (s.results.size() >= kMaxScanEntries) break;
      ScanEntry e;
      e.bssid = n->conf.bssid;
      e.ssid = n->conf.ssid;
      e.channel = n->conf.channel;
      e.privacy = n->conf.privacy;
      e.adhoc = n->conf.adhoc;
      e.dbm = static_cast<int>(std::lround(n->dbm));
      e.rates = n->conf.rates;
      s.results.push_back(e);
    }
    // A scan requested while linked just refreshes the list; an unlinked card uses it to join. If
    // that fails, the next search is due three seconds later.
    if (s.seeking && !s.associated) {
      Attempt(c, ci, t);
      if (!s.associated) s.nextScanMs = t + kRetryMs;
    }
  }

  // One step for one card, in a fixed order: finish the scan, check the link, look for a new one,
  // admit stations, then count traffic. The later parts use the link state the earlier ones have
  // just settled.
  void StepCard(CardRt& c, int ci, std::uint64_t t, double dt) {
    if (!c.plugged || c.hung) return;
    RunState& s = c.st;
    if (!c.radioOn()) {
      // Seeking is left set, so the card searches again by itself when the radio comes back.
      if (s.associated) LinkDown(c, t);
      s.scanning = false;
      s.results.clear();
      return;
    }
    if (s.scanning && t >= s.scanEndMs) CompleteScan(c, ci, t);
    if (s.associated && !s.apMode && !s.ownCell) {
      AirNetwork* n = FindNetwork(s.bssid);
      if (!n || !Visible(c, *n, ci)) {
        LinkDown(c, t);
        // A lost network is followed by a search one second later, not immediately.
        s.nextScanMs = t + 1000;
      } else {
        // The signal has moved since the last step, and keys may have changed too, so rate and key
        // match are worked out afresh for a link that continues.
        s.linkDbm = n->dbm;
        s.linkRate = ChooseRate(c, n->conf.rates, n->dbm, n->conf.channel);
        s.keyOk = !n->conf.privacy || KeysMatch(s, n->conf);
      }
    } else if (s.associated && !Allowed(c, s.linkChannel)) {
      // A network the card runs goes down when a new country or band forbids its channel. An
      // access point comes up again on an allowed one in this same step, through the next line.
      LinkDown(c, t);
    }
    if (!s.associated && s.seeking && s.apMode) Attempt(c, ci, t);
    if (!s.associated && s.seeking && !s.scanning && !s.apMode && t >= s.nextScanMs) StartScan(c, t);
    if (s.apMode && s.associated) StepAccessPoint(c, ci, t);
    // After StepAccessPoint, so that stations admitted in this step already count towards the
    // signal, and before Traffic, which derives its error share from it.
    if (s.associated && (s.apMode || s.ownCell)) {
      s.linkDbm = OwnSignal(c);
      s.linkRate = OwnRate(c, s.linkChannel);
    }
    if (s.associated) Traffic(c, dt);
  }

  // Asked again in every step for stations already associated too, so a changed list, mode or
  // signal also removes them.
  bool StationAllowed(const CardRt& c, const AirStation& st) const {
    const RunState& s = c.st;
    auto in = [&](const std::vector<Mac>& l) { return std::find(l.begin(), l.end(), st.conf.mac) != l.end(); };
    if (s.aclAwaited) return false;
    // Mode 1 admits just the listed stations, mode 2 all but the listed ones; mode 0 ignores both
    // lists.
    if (s.acMode == 1 && !in(s.accept)) return false;
    if (s.acMode == 2 && in(s.deny)) return false;
    bool fiveGhz = s.linkChannel > 14;
    // Type 2 is the 5 GHz station. It fits access points above channel 14, and the other types fit
    // those below.
    if (fiveGhz != (st.conf.type == 2)) return false;
    std::uint32_t apMode = LoadLe32(&s.apParams[4]);
    if (c.gFamily()) {
      if (apMode == 2 && st.conf.type == 0) return false;  // 802.11g only
    }
    return st.dbm >= kSensitivityDbm;
  }

  void StepAccessPoint(CardRt& c, int ci, std::uint64_t t) {
    for (auto& st : stations) {
      if (st.conf.card != c.conf.id) continue;
      bool ok = StationAllowed(c, st);
      // Leaves first: a station no longer allowed is released, and the condition below then cannot
      // admit it again in the same step.
      if (st.apCard == ci && !ok) st.apCard = -1;
      if (st.apCard < 0 && ok) {
        st.apCard = ci;
        st.assocMs = t;
        st.aid = nextAid++;
      }
    }
  }

  int StationCount(int ci) const {
    int n = 0;
    for (const auto& st : stations) n += st.apCard == ci;
    return n;
  }

  void Traffic(CardRt& c, double dt) {
    RunState& s = c.st;
    double load = 1.0;
    // A small base load remains without stations, and each one adds a full share: three give 3.2.
    if (s.apMode) load = 0.2 + StationCount(c.ordinal);
    // The random factor runs from 0.7 to 1.3 with a mean of 1. At 40 frames a second, a step of
    // 0.25 s with load 1 gives 7 to 13 frames.
    double tx = c.conf.txFramesPerSec * dt * load * (0.7 + 0.6 * rng.Uniform());
    double rx = c.conf.rxFramesPerSec * dt * load * (0.7 + 0.6 * rng.Uniform());
    // The share of damaged frames grows as the signal falls: 0.002 at -75 dBm or better, 0.25 at
    // -85, and 0.3 from -87 down.
    double errP = std::clamp((-75.0 - s.linkDbm) / 40.0, 0.002, 0.3);
    s.txFrames += tx * (1 - errP);
    s.txErr += tx * errP;
    s.retries += tx * errP * 2;
    s.txBytes += tx * (1 - errP) * c.conf.bytesPerFrame;
    if (s.keyOk) {
      s.rxFrames += rx * (1 - errP);
      s.rxBytes += rx * (1 - errP) * c.conf.bytesPerFrame;
      s.rxErr += rx * errP;
      s.crcErr += rx * errP * 0.5;
      s.dupFrames += rx * 0.002;
    } else {
      // Frames that do not decrypt: counted as receive (ICV) errors, never delivered.
      double bad = std::max(rx, 2.0 * dt * 4);
      // The floor is 8 frames a second, 2 in a step, so a wrong key shows up in the counters even
      // for a card with hardly any traffic.
      s.rxErr += bad;
      s.icvErr += bad;
      s.rxFrames += rx * 0.05;  // unencrypted management frames still arrive
      s.rxBytes += rx * 0.05 * 60;
    }
    s.otherErr += rx * errP * 0.1;
  }

  void StepAir(double dt) {
    for (auto& n : networks) {
      // Cells started by a card keep their fixed level, and skipping them also draws no random
      // numbers.
      if (n.ownerCard >= 0) continue;
      // A random walk that is pulled back to the mean. In a 0.25 s step 94 % of the deviation
      // stays and noise of 0.65 dB is added, which settles at a spread of about 1.9 dB. The square
      // root of dt keeps the noise independent of the step length.
      n.dbm = n.conf.signal + (n.dbm - n.conf.signal) * std::exp(-dt / 4.0) + rng.Bell() * 1.3 * std::sqrt(dt);
    }
    for (auto& st : stations)
      st.dbm = st.conf.signal + (st.dbm - st.conf.signal) * std::exp(-dt / 4.0) + rng.Bell() * 1.3 * std::sqrt(dt);
  }

  void Advance() {
    // Callers run this before reading or changing state, so that events fall in the time that was
    // current before their change. With less than a step passed it does little more than check for
    // a finished scan.
    std::uint64_t now = Now();
    if (now < lastStepMs) return;
    // A long pause (the machine slept) is folded into at most one minute of air.
    if (now - lastStepMs > 60000) lastStepMs = now - 60000 - (now - lastStepMs) % kStepMs;
    // After a long pause the start has been moved forward without shifting the step grid. With
    // 10100 as the last step and 100000 now, it becomes 39850, and 240 steps follow with 150 ms
    // left over.
    while (lastStepMs + kStepMs <= now) {
      lastStepMs += kStepMs;
      // Signals move first, so all cards in this step see the same air.
      StepAir(kStepMs / 1000.0);
      for (std::size_t i = 0; i < cards.size(); ++i) StepCard(cards[i], int(i), lastStepMs, kStepMs / 1000.0);
    }
    // A scan ends exactly when its time is up, not at the next step.
    for (std::size_t i = 0; i < cards.size(); ++i) {
      // Uses the current time instead of the last step's, with the signals as the last step left
      // them.
      CardRt& c = cards[i];
      if (c.plugged && !c.hung && c.radioOn() && c.st.scanning && now >= c.st.scanEndMs) CompleteScan(c, int(i), now);
    }
  }

  // ---- device events -----------------------------------------------------
  wc::ndis::DeviceRecord Record(const CardRt& c) const {
    // Builds the record afresh from the fixed card data, so devices and Notify describe a card
    // identically. Family 3 is shown as a USB device, the others as PCI.
    wc::ndis::DeviceRecord r;
    r.instanceId = c.conf.instanceId;
    r.hardwareIds = {c.conf.hardwareId, c.conf.family == 3 ? "USB\\Class_FF" : "PCI\\CC_028000"};
    r.driverKeyName = std::string(kNetClassGuid) + "\\" + c.conf.instance;
    r.friendlyName = c.conf.friendlyName;
    r.description = c.conf.description;
    r.netCfgInstanceId = c.conf.guid;
    return r;
  }
  void Notify(wc::ndis::DeviceEvent::Kind kind, const CardRt& c) {
    wc::ndis::DeviceEvent ev;
    ev.kind = kind;
    ev.device = Record(c);
    // A strong reference here would keep the token alive and defeat the check; the weak one
    // expires together with the driver.
    std::weak_ptr<int> token = alive;
    wc::currentLoop().post([this, token, ev]() {
      if (token.expired() || !listener) return;
      auto l = listener;
      l(ev);
    });
  }

  CardRt* Card(const std::string& id) {
    // The first match in scenario order is returned. The pointer stays good, as the card list does
    // not change after construction.
    for (auto& c : cards)
      if (c.conf.id == id || EqualsNoCase(c.conf.guid, id) || EqualsNoCase(c.conf.guid, "{" + id + "}")) return &c;
    error = "no card \"" + id + "\"";
    return nullptr;
  }

  // ---- requests ----------------------------------------------------------
  Status Handle(CardRt& c, HandleRt& h, Request& r);
  Status Query(CardRt& c, HandleRt& h, Request& r);
  Status Set(CardRt& c, HandleRt& h, Request& r);
  void FillBssidList(const CardRt& c, std::vector<std::uint8_t>& out) const;
  void FillCountryList(const CardRt& c, std::vector<std::uint8_t>& out) const;
  void Reassociate(CardRt& c, std::uint64_t t) {
    // Comes first because Attempt gives up at once on a card that is still associated. Even a
    // repeated setting therefore interrupts the link.
    LinkDown(c, t);
    c.st.seeking = true;
    c.st.authFailed = false;
    // The wish for a link is already recorded, and StepCard acts on it when the radio is on again.
    if (!c.radioOn()) return;
    // An access point starts immediately. A client waits for a scan; one already running is not
    // restarted, since its end calls Attempt with the new settings.
    if (c.st.apMode)
      Attempt(c, c.ordinal, t);
    else if (!c.st.scanning)
      StartScan(c, t);
  }
};

// What a request may carry for one OID.
struct OidInfo {
  // One row per request code. Handle does the checks that can be read from the row, so Query and
  // Set may assume a supported request and a buffer of sufficient size.
  std::uint32_t oid;
  bool query, set;
  std::uint32_t size;  // 0 = no data (sets) or variable (queries marked var)
  bool variable;
  // Families whose driver knows the code; for the others the request is refused as unsupported.
  std::uint32_t families;
};

namespace {
// For fixed-size queries the size is the least the buffer must hold; for sets it must match
// exactly. Desired rates have 0 here because their size depends on the family.
const OidInfo kOids[] = {
    {OID_WLAN_INTERFACE_VERSION, true, false, 4, false, kAll},   {OID_WLAN_BSSID, true, true, 6, false, kAll},
    {OID_WLAN_SSID, true, true, 36, false, kAll},   {OID_WLAN_BSSID_MODE, false, true, 4, false, kAll},
    {OID_WLAN_TX_POWER_LIMIT, false, true, 4, false, kAll},   {OID_WLAN_RSSI, true, false, 4, false, kAll},
    {OID_WLAN_INFRASTRUCTURE_MODE, true, true, 4, false, kAll},    {OID_WLAN_FRAGMENTATION_THRESHOLD, true, true, 4, false, kAll},
    {OID_WLAN_RTS_THRESHOLD, true, true, 4, false, kAll},    {OID_WLAN_NUMBER_OF_ANTENNAS, true, false, 4, false, kAll},
    {OID_WLAN_RX_ANTENNA, true, true, 4, false, kAll},    {OID_WLAN_DESIRED_RATES, true, true, 0, false, kAll},
    {OID_WLAN_CONFIGURATION, true, true, 32, false, kAll},   {OID_WLAN_STATISTICS, true, false, 176, false, kAll},
    {OID_WLAN_ADD_WEP, false, true, 28, false, kAll},  {OID_WLAN_REMOVE_WEP, false, true, 4, false, kAll},
    {OID_WLAN_DISASSOCIATE, false, true, 0, false, kAll},   {OID_WLAN_POWER_MODE, true, true, 4, false, kAll},
    {OID_WLAN_BSSID_LIST, true, false, 0, true, kAll},    {OID_WLAN_AUTHENTICATION_MODE, true, true, 4, false, kAll},
    {OID_WLAN_BSSID_LIST_SCAN, false, true, 0, false, kAll},   {OID_WLAN_WEP_STATUS, true, true, 4, false, kAll},
    {OID_WLAN_PREAMBLE_TYPE, true, true, 4, false, kAll},    {OID_WLAN_LINK_QUALITY, true, false, 4, false, kAll},
    {OID_WLAN_KEY_TRANSFORM, true, true, 17, false, kAll},   {OID_WLAN_TX_BYTES, true, false, 8, false, kAll},
    {OID_WLAN_RX_BYTES, true, false, 8, false, kAll},   {OID_WLAN_SCAN_STATE, true, false, 4, false, kAll},
    {OID_WLAN_ENVIRONMENT_CONDITION, true, true, 4, false, kAll},    {OID_WLAN_HW_RADIO, true, false, 4, false, kAll},
    {OID_WLAN_AP_MODE_11B, true, true, 4, false, kBFam},   {OID_WLAN_STATION_LIST, true, false, 724, false, kBFam | FamilyBit(7)},
    {OID_WLAN_DEVICE_TYPE, true, true, 4, false, kGFam},   {OID_WLAN_AP_PARAMS, true, true, 20, false, kGFam},
    {OID_WLAN_STATION_DETAILS, true, false, 3588, false, kGFam}, {OID_WLAN_CHANNEL_LIST, true, false, 68, false, kAll},
    {OID_WLAN_CFB_MODE, false, true, 4, false, kAll},   {OID_WLAN_SW_RADIO, false, true, 4, false, kGFam | FamilyBit(3)},
    {OID_WLAN_BAND, false, true, 4, false, kDual},  {OID_WLAN_AP_AC_MODE, false, true, 4, false, kAll},
    {OID_WLAN_ACCEPT_LIST, false, true, 1540, false, kAll}, {OID_WLAN_DENY_LIST, false, true, 1540, false, kAll},
    {OID_WLAN_COUNTRY, true, true, 3, false, kAll},    {OID_WLAN_COUNTRY_LIST, true, false, 0, true, kAll},
    {OID_WLAN_CCX_SETTINGS, true, true, 8, false, kAll},    {OID_WLAN_REGISTER_READ, true, true, 12, false, kAll},
    {OID_WLAN_EEPROM_READ, true, true, 6, false, kAll},    {OID_WLAN_ERROR_COUNTERS, true, false, 16, false, kAll},
    {OID_WLAN_COMMAND_806, false, true, 0, false, kBFam},
    {OID_GEN_LINK_SPEED, true, false, 4, false, kAll},   {OID_GEN_MEDIA_CONNECT_STATUS, true, false, 4, false, kAll},
    {OID_GEN_VENDOR_DRIVER_VERSION, true, false, 4, false, kAll},   {OID_GEN_XMIT_OK, true, false, 4, false, kAll},
    {OID_GEN_RCV_OK, true, false, 4, false, kAll},   {OID_GEN_XMIT_ERROR, true, false, 4, false, kAll},
    {OID_GEN_RCV_ERROR, true, false, 4, false, kAll},   {OID_802_3_CURRENT_ADDRESS, true, false, 6, false, kAll},
};

const OidInfo* FindOid(std::uint32_t oid) {
  for (const auto& o : kOids)
    if (o.oid == oid) return &o;
  return nullptr;
}
}  // namespace

// The gate in front of Query and Set. A code can be refused for its family, by the scenario's list
// of unsupported codes, or by the country and CCX settings; size is checked after that.
Status SimDriver::Impl::Handle(CardRt& c, HandleRt& h, Request& r) {
  r.bytesTransferred = 0;
  r.bytesNeeded = 0;
  const OidInfo* info = FindOid(r.oid);
  if (!info || !c.has(info->families) ||
      std::find(c.conf.unsupportedOids.begin(), c.conf.unsupportedOids.end(), r.oid) != c.conf.unsupportedOids.end())
    return Status::NotSupported;
  if ((r.oid == OID_WLAN_COUNTRY || r.oid == OID_WLAN_COUNTRY_LIST) && !c.conf.countrySetting) return Status::NotSupported;
  if (r.oid == OID_WLAN_CCX_SETTINGS && !c.conf.ccx) return Status::NotSupported;
  // A null buffer is accepted only with length 0, which is enough to ask for the needed size.
  if (r.length > 0 && r.buffer == nullptr) return Status::InvalidData;
  if (r.type == RequestType::Query) {
    if (!info->query) return Status::NotSupported;
    std::uint32_t size = r.oid == OID_WLAN_DESIRED_RATES ? std::uint32_t(c.ratesSize()) : info->size;
    if (!info->variable && r.length < size) {
      // Tells the caller how large the buffer has to be for a second try.
      r.bytesNeeded = size;
      return Status::InvalidLength;
    }
    return Query(c, h, r);
  }
  if (r.type != RequestType::Set || !info->set) return Status::NotSupported;
  std::uint32_t size = r.oid == OID_WLAN_DESIRED_RATES ? std::uint32_t(c.ratesSize()) : info->size;
  // Stricter than for queries: a longer buffer is refused as well.
  if (r.length != size) {
    r.bytesNeeded = size;
    return Status::InvalidLength;
  }
  Status st = Set(c, h, r);
  // On failure the count stays 0, so the caller can see that nothing was taken over.
  if (st == Status::Success) r.bytesTransferred = size;
  return st;
}

void SimDriver::Impl::FillBssidList(const CardRt& c, std::vector<std::uint8_t>& out) const {
  // A card with its radio off reports an empty list, even before the next step has cleared the
  // results.
  const auto& res = c.radioOn() ? c.st.results : std::vector<ScanEntry>{};
  // A count followed by fixed-size entries; three networks take 4 + 3 * 112 = 340 bytes. Bytes
  // that are not filled in below stay 0.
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
    // The negative level is stored as a 32-bit two's complement number, to be read back as signed.
    StoreLe32(e + 52, static_cast<std::uint32_t>(s.dbm));
    StoreLe32(e + 56, s.channel > 14 ? 2 : 3);  // OFDM 5 GHz / OFDM 2.4 GHz
    StoreLe32(e + 60, 32);
    StoreLe32(e + 64, 100);
    StoreLe32(e + 72, ChannelFrequency(s.channel));
    StoreLe32(e + 92, s.adhoc ? 0 : 1);
    // Up to 16 rates fit; unused places stay 0.
    for (std::size_t k = 0; k < s.rates.size() && k < 16; ++k) e[96 + k] = s.rates[k];
  }
}

// Entries of 8 bytes after the count, so two countries take 20 bytes. Each code must have at least
// two characters, as the first two are read without a check.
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

// Answers from the state that request has just brought up to date. The few answers with something
// to prepare read it from the handle, where an earlier Set left it.
Status SimDriver::Impl::Query(CardRt& c, HandleRt& h, Request& r) {
  RunState& s = c.st;
  std::uint8_t* b = r.buffer;
  std::uint64_t now = Now();
  auto u32 = [&](std::uint32_t v) {
    StoreLe32(b, v);
    r.bytesTransferred = 4;
    return Status::Success;
  };
  // Writes 64 bits if the caller left room for them. Otherwise the low 32 bits are returned, so
  // the value wraps as a 32-bit counter does.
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
  // Lists grow with what the card sees, so their size is checked here and not in Handle. They hold
  // at least the 4-byte count, so an empty request ends before the copy with the size it needs.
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
      // Without a link this is reached only after a failed authentication.
      std::memcpy(b, (s.associated ? s.bssid : s.failedBssid).data(), 6);
      r.bytesTransferred = 6;
      return Status::Success;
    case OID_WLAN_SSID: {
      // Without a link or access-point mode the name is empty. A joined network's own name is
      // preferred, since a card with no SSID set or with a chosen BSSID may be linked under a name
      // it was never given.
      std::string ssid = s.apMode || s.associated ? s.ssid : "";
      if (s.associated && !s.apMode && !s.ownCell)
        if (AirNetwork* n = FindNetwork(s.bssid)) ssid = n->conf.ssid;
      std::memset(b, 0, 36);
      StoreLe32(b, std::uint32_t(std::min<std::size_t>(32, ssid.size())));
      std::memcpy(b + 4, ssid.data(), std::min<std::size_t>(32, ssid.size()));
      r.bytesTransferred = 36;
      return Status::Success;
    }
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
      // The list is padded with zeros to the fixed size, the same form Set accepts.
      for (std::size_t i = 0; i < s.rates.size() && i < n; ++i) b[i] = s.rates[i];
      r.bytesTransferred = std::uint32_t(n);
      return Status::Success;
    }
    case OID_WLAN_CONFIGURATION: {
      std::memset(b, 0, 32);
      // Linked, the channel in use; otherwise the one that would be tried for an own network.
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
      // Attempts are the sum of delivered and failed frames. Some fields below are fixed shares of
      // the tracked counters, so they rise together with them.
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
    // 0 means WEP is on with a key to send with, 1 that it is off, and 2 that it is on but the
    // transmit slot is empty.
    case OID_WLAN_WEP_STATUS: return u32(!s.wepOn ? 1 : s.keys[s.txKey].empty() ? 2 : 0);
    case OID_WLAN_PREAMBLE_TYPE: return u32(s.preamble);
    case OID_WLAN_LINK_QUALITY: {
      std::uint32_t q = 0;
      if (s.associated) {
        // Two points per dB above -95 dBm: -60 gives 70, and -45 or better gives 100. With keys
        // that do not match, the 70 falls to 23.
        q = std::uint32_t(std::clamp((s.linkDbm + 95.0) * 2.0, 0.0, 100.0));
        if (!s.keyOk) q /= 3;
      }
      return u32(q);
    }
    case OID_WLAN_KEY_TRANSFORM:
      // Fails until this handle has made a successful transform. The result stays stored and can
      // be read again.
      if (!h.transform) return Status::Failure;
      std::memcpy(b, h.transform->data(), 16);
      r.bytesTransferred = 16;
      return Status::Success;
    case OID_WLAN_TX_BYTES: StoreLe64(b, std::uint64_t(s.txBytes)); r.bytesTransferred = 8; return Status::Success;
    case OID_WLAN_RX_BYTES: StoreLe64(b, std::uint64_t(s.rxBytes)); r.bytesTransferred = 8; return Status::Success;
    case OID_WLAN_SCAN_STATE: {
      if (!c.radioOn()) return u32(0);
      if (s.scanning) return u32(1);
      // The order sets the priority: a running scan hides a recent link change, and that in turn
      // hides a failed authentication.
      if (s.associated && now - s.linkUpMs < kTransientMs) return u32(6);
      if (!s.associated && s.linkEverDown && now - s.linkDownMs < kTransientMs) return u32(7);
      if (!s.associated && s.authFailed) return u32(8);
      return u32(0);
    }
    case OID_WLAN_ENVIRONMENT_CONDITION: return u32(s.env);
    case OID_WLAN_HW_RADIO: return u32(c.hwRadio ? 1 : 0);
    case OID_WLAN_AP_MODE_11B: return u32(s.apMode ? 1 : 0);
    case OID_WLAN_STATION_LIST: {
      std::memset(b, 0, 724);
      std::uint32_t n = 0;
      for (const auto& st : stations) {
        // The fixed buffer holds 30 entries of 24 bytes behind the count, 724 bytes in total;
        // further stations are left out.
        if (st.apCard != c.ordinal || n >= 30) continue;
        std::uint8_t* e = b + 4 + 24 * n++;
        StoreLe32(e, st.aid);
        std::memcpy(e + 4, st.conf.mac.data(), 6);
        StoreLe32(e + 12, std::uint32_t(st.conf.type));
        StoreLe32(e + 16, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(st.dbm))));
        StoreLe32(e + 20, std::uint32_t((now - st.assocMs) / 1000));
      }
      StoreLe32(b, n);
      r.bytesTransferred = 724;
      return Status::Success;
    }
    case OID_WLAN_DEVICE_TYPE: return u32(s.apMode ? 2 : 1);
    case OID_WLAN_AP_PARAMS:
      std::memcpy(b, s.apParams.data(), 20);
      r.bytesTransferred = 20;
      return Status::Success;
    case OID_WLAN_STATION_DETAILS: {
      std::memset(b, 0, 3588);
      std::uint32_t n = 0;
      for (const auto& st : stations) {
        // Same idea as the short list, with room for 128 entries of 28 bytes: 4 + 3584 = 3588.
        if (st.apCard != c.ordinal || n >= 128) continue;
        std::uint8_t* e = b + 4 + 28 * n++;
        StoreLe32(e, st.aid);
        std::memcpy(e + 4, st.conf.mac.data(), 6);
        StoreLe32(e + 12, std::uint32_t(st.conf.type));
        // FILETIME: 100-ns units since 1601 on the simulated wall clock.
        std::int64_t unixMs = epochUnix * 1000 + std::int64_t(st.assocMs) - std::int64_t(loadMs);
        // Milliseconds become units of 100 ns, and the constant is the distance from 1601 to 1970
        // in those units. Unix time 0 thus gives 116444736000000000.
        std::uint64_t ft = std::uint64_t(unixMs) * 10000ull + 116444736000000000ull;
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
      // The answer has 64 bytes for channels after the count, one byte per channel.
      std::uint32_t n = std::uint32_t(std::min<std::size_t>(64, ch.size()));
      StoreLe32(b, n);
      for (std::uint32_t i = 0; i < n; ++i) b[4 + i] = static_cast<std::uint8_t>(ch[i]);
      r.bytesTransferred = 68;
      return Status::Success;
    }
    case OID_WLAN_COUNTRY:
      b[0] = static_cast<std::uint8_t>(s.country[0]);
      b[1] = static_cast<std::uint8_t>(s.country[1]);
      // The third byte is a blank, which completes the three-byte country string.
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
    case OID_WLAN_REGISTER_READ:
      // Fails unless this handle has named a register first. The stored answer carries the value
      // from that moment.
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
      StoreLe32(b + 4, std::uint32_t(std::uint64_t(s.icvErr)));
      StoreLe32(b + 8, std::uint32_t(std::uint64_t(s.crcErr)));
      StoreLe32(b + 12, std::uint32_t(std::uint64_t(s.otherErr)));
      r.bytesTransferred = 16;
      return Status::Success;
    // The OID counts in units of 100 bit/s and a rate in units of 500 kbit/s, hence the factor
    // 5000: rate 108 gives 540000, which is 54 Mbit/s.
    case OID_GEN_LINK_SPEED: return u32(s.associated ? std::uint32_t(s.linkRate) * 5000u : 0u);
    // NDIS uses 0 for connected and 1 for disconnected.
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
    default: return Status::NotSupported;
  }
}

// Checks the values, stores them and starts whatever follows from them. Settings that select
// another network reconnect at once, while others are picked up by the next step or the next
// attempt to join.
Status SimDriver::Impl::Set(CardRt& c, HandleRt& h, Request& r) {
  RunState& s = c.st;
  const std::uint8_t* b = r.buffer;
  std::uint64_t now = Now();
  // Requests shorter than four bytes are not read here, and v is then 0; their cases look at the
  // bytes directly.
  std::uint32_t v = r.length >= 4 ? LoadLe32(b) : 0;
  auto isv = static_cast<std::int32_t>(v);
  switch (r.oid) {
    case OID_WLAN_BSSID: {
      Mac m;
      std::memcpy(m.data(), b, 6);
      if (m == kBroadcast || m == kNoMac) {
        // Goes back to choosing by SSID. The card counts as configured only if it was before, as
        // no network has been named.
        s.wantedBssid.reset();
      } else {
        s.wantedBssid = m;
        s.configured = true;
      }
      Reassociate(c, now);
      return Status::Success;
    }
    case OID_WLAN_SSID: {
      // Checked before the string is built, since the buffer has 32 bytes after the length.
      if (v > 32) return Status::InvalidData;
      std::string ssid(reinterpret_cast<const char*>(b + 4), v);
      if (ssid == "RADIO_ON") {
        // Sent after the radio was switched on: resume the network the card was set to (the
        // SSID or the chosen BSSID), keep a link that is up, and leave a card never given a
        // network idle.
        if (!s.configured && !s.apMode) return Status::Success;
        // Also revives a card that was disassociated, which is how cards without a software switch
        // are turned on again.
        s.seeking = true;
        if (s.associated || !c.radioOn()) return Status::Success;
        if (s.apMode)
          Attempt(c, c.ordinal, now);
        else if (!s.scanning)
          StartScan(c, now);
        return Status::Success;
      }
      s.ssid = ssid;
      s.configured = true;
      // The latest request decides: an SSID replaces a chosen BSSID, and a BSSID set afterwards
      // takes precedence again.
      s.wantedBssid.reset();
      Reassociate(c, now);
      return Status::Success;
    }
    case OID_WLAN_BSSID_MODE:
      if (v != 2 && v != 3) return Status::InvalidData;
      s.bssidBand = v;
      return Status::Success;
    case OID_WLAN_TX_POWER_LIMIT:
      if (isv != 1 && isv != 5 && isv != 10 && isv != 20 && isv != -1) return Status::InvalidData;
      s.txPower = isv;
      return Status::Success;
    case OID_WLAN_INFRASTRUCTURE_MODE:
      if (v > 1) return Status::InvalidData;
      // Setting the mode the card already has must not break the link. For an access point the new
      // value is stored and takes effect once it returns to client mode.
      if (v != s.infraMode) {
        s.infraMode = v;
        if (!s.apMode) Reassociate(c, now);
      }
      return Status::Success;
    case OID_WLAN_FRAGMENTATION_THRESHOLD: s.frag = std::clamp<std::uint32_t>(v, 256, 2346); return Status::Success;
    case OID_WLAN_RTS_THRESHOLD: s.rts = std::min<std::uint32_t>(v, 2347); return Status::Success;
    case OID_WLAN_RX_ANTENNA:
      if (isv != 0 && isv != -1 && !(isv == 1 && c.conf.antennas > 1)) return Status::InvalidData;
      s.rxAntenna = isv;
      return Status::Success;
    case OID_WLAN_DESIRED_RATES: {
      std::vector<std::uint8_t> rates;
      std::size_t n = c.ratesSize();
      std::size_t i = 0;
      for (; i < n && b[i] != 0; ++i) {
        // The basic-rate mark is stripped before the comparison and is not stored.
        int rate = b[i] & 0x7F;
        const std::uint8_t* list = c.gFamily() ? kGRates : kBRates;
        std::size_t cnt = c.gFamily() ? 12 : 4;
        if (std::find(list, list + cnt, rate) == list + cnt) return Status::InvalidData;
        rates.push_back(static_cast<std::uint8_t>(rate));
      }
      for (; i < n; ++i)
        if (b[i] != 0) return Status::InvalidData;  // bytes after the list must be 0
      if (rates.empty()) return Status::InvalidData;
      // Replaced only after the whole list has passed, so a refused request leaves the old rates
      // in place. A running link adopts the new list in its next step.
      s.rates = rates;
      return Status::Success;
    }
    case OID_WLAN_CONFIGURATION: {
      std::uint32_t beacon = LoadLe32(b + 4), atim = LoadLe32(b + 8), freq = LoadLe32(b + 12);
      int ch = FrequencyChannel(freq);
      // Frequency 0 means that the channel is to stay as it is; any other value must belong to a
      // channel.
      if (freq != 0 && ch == 0) return Status::InvalidData;
      // A channel the card's band or the current regulatory domain does not allow is refused.
      if (ch != 0 && !Allowed(c, ch)) return Status::InvalidData;
      // Runs after the checks, so a refused channel changes nothing. A beacon period of 0 keeps
      // the present one, and others are brought into 20 to 1000.
      if (beacon != 0) s.beacon = std::clamp<std::uint32_t>(beacon, 20, 1000);
      s.atim = std::min<std::uint32_t>(atim, 100);
      if (ch != 0 && ch != s.channel) {
        s.channel = ch;
        // A client follows its network's channel, so the new value matters to it later; a network
        // the card runs has to move now.
        if (s.apMode || s.ownCell) Reassociate(c, now);
      }
      return Status::Success;
    }
    case OID_WLAN_ADD_WEP: {
      std::uint32_t index = LoadLe32(b + 4), len = LoadLe32(b + 8);
      std::uint32_t k = index & ~0x80000000u;
      // The length the structure declares must cover its 12-byte header and the key. The buffer is
      // 28 bytes, just enough for the longest key of 16.
      if (k > 3 || (len != 5 && len != 13 && len != 16) || LoadLe32(b) < 12 + len) return Status::InvalidData;
      s.keys[k].assign(b + 12, b + 12 + len);
      // The top bit asks for the key to be used for sending: 0x80000002 stores slot 2 and makes it
      // the transmit key.
      if (index & 0x80000000u) s.txKey = int(k);
      return Status::Success;
    }
    case OID_WLAN_REMOVE_WEP:
      if (v > 3) return Status::InvalidData;
      s.keys[v].clear();
      return Status::Success;
    case OID_WLAN_DISASSOCIATE:
      LinkDown(c, now);
      // Without this the next step would start a search and reconnect the card.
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
      // Allowed while linked, and the link is kept. A scan already running is not restarted, and
      // the request still succeeds.
      if (!s.scanning) StartScan(c, now);
      return Status::Success;
    case OID_WLAN_WEP_STATUS:
      if (v > 1) return Status::InvalidData;
      // The encoding is reversed: 0 switches WEP on and 1 switches it off. A current link is not
      // dropped.
      s.wepOn = v == 0;
      return Status::Success;
    case OID_WLAN_PREAMBLE_TYPE:
      if (v > 2) return Status::InvalidData;
      s.preamble = v;
      return Status::Success;
    case OID_WLAN_KEY_TRANSFORM: {
      if (b[16] > 1) return Status::InvalidData;
      Block in{}, out{};
      std::memcpy(in.data(), b, 16);
      // The last byte chooses the direction. The result is kept on the handle only after success,
      // so a failure leaves the previous one readable.
      if (!TransformKeyBlock(Secret(c), b[16] == 1, in, &out)) return Status::Failure;
      h.transform = out;
      return Status::Success;
    }
    case OID_WLAN_ENVIRONMENT_CONDITION:
      if (v > 1) return Status::InvalidData;
      s.env = v;
      return Status::Success;
    case OID_WLAN_AP_MODE_11B:
    case OID_WLAN_DEVICE_TYPE: {
      bool ap;
      if (r.oid == OID_WLAN_AP_MODE_11B) {
        if (v > 1) return Status::InvalidData;
        ap = v == 1;
      } else {
        if (v != 1 && v != 2) return Status::InvalidData;
        ap = v == 2;
      }
      // Two codes lead to the same flag, one for the 802.11b families and one for the 802.11g
      // ones. Reconnecting only on a change keeps stations from being thrown out by a repeated
      // setting.
      if (ap != s.apMode) {
        s.apMode = ap;
        Reassociate(c, now);
      }
      return Status::Success;
    }
    case OID_WLAN_AP_PARAMS: {
      std::array<std::uint8_t, 20> p;
      std::memcpy(p.data(), b, 20);
      // The period is limited to 1 to 255 and the flag at offset 16 reduced to 0 or 1, so a query
      // returns the adjusted values and not exactly what was sent.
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
          // The link has to be taken down here, because later requests must not find a linked card
          // with its radio off.
          LinkDown(c, now);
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
      // Takes effect at the next step: a link on a channel outside the new band is dropped there.
      s.band = v;
      return Status::Success;
    case OID_WLAN_AP_AC_MODE:
      if (v > 2) return Status::InvalidData;
      s.acMode = v;
      // Any access-control request that succeeds ends the waiting period after a start, even if
      // the lists have not arrived yet.
      s.aclAwaited = false;
      return Status::Success;
    case OID_WLAN_ACCEPT_LIST:
    case OID_WLAN_DENY_LIST: {
      if (v > 128) return Status::InvalidData;
      std::vector<Mac> list;
      for (std::uint32_t k = 0; k < v; ++k) {
        const std::uint8_t* e = b + 4 + 12 * k;
        // Each entry states its own size, which must be 12. One bad entry rejects the list, and
        // the old one stays. The largest list takes 4 + 128 * 12 = 1540 bytes.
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
      if (std::find(c.conf.countries.begin(), c.conf.countries.end(), code) == c.conf.countries.end())
        return Status::InvalidData;
      // The permitted channels change with it at once; a link on a channel that is no longer
      // allowed ends in the next step.
      s.country = code;
      return Status::Success;
    }
    case OID_WLAN_CCX_SETTINGS:
      s.ccxFlags = v & (0x100u | 0x10000u | 0x20000u);
      s.ccxLimit = std::min<std::uint32_t>(LoadLe32(b + 4), 65535);
      return Status::Success;
    case OID_WLAN_REGISTER_READ: {
      if (v != 1) return Status::InvalidData;
      std::uint32_t addr = LoadLe32(b + 4);
      auto it = c.conf.macRegisters.find(addr);
      std::array<std::uint8_t, 12> rec{};
      StoreLe32(rec.data(), 1);
      StoreLe32(rec.data() + 4, addr);
      // A register the scenario does not list reads as 0 instead of failing.
      StoreLe32(rec.data() + 8, it == c.conf.macRegisters.end() ? 0u : it->second);
      h.reg = rec;
      return Status::Success;
    }
    case OID_WLAN_EEPROM_READ: {
      // The first two bytes must both be 1; the third is the word wanted.
      if (b[0] != 1 || b[1] != 1) return Status::InvalidData;
      std::uint8_t word = b[2];
      std::uint16_t value = 0;
      if (word == 19)
        value = c.conf.regDomain;
      else if (word <= 2)
        value = std::uint16_t(c.conf.mac[word * 2] | (c.conf.mac[word * 2 + 1] << 8));
      // An entry in the scenario's EEPROM map wins over the built-in words. Those are the MAC
      // address in words 0 to 2, low byte first, so 00:11 gives 0x1100, and the regulatory domain
      // in word 19.
      auto it = c.conf.eeprom.find(word);
      if (it != c.conf.eeprom.end()) value = it->second;
      std::array<std::uint8_t, 6> rec{1, 1, word, 0, std::uint8_t(value), std::uint8_t(value >> 8)};
      h.eeprom = rec;
      return Status::Success;
    }
    // Accepted without any effect on the simulated card.
    case OID_WLAN_COMMAND_806: return Status::Success;
    default: return Status::NotSupported;
  }
}

// ---------------------------------------------------------------------------

SimDriver::SimDriver(Scenario scenario) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.scenario = std::move(scenario);
  // Set before anything is drawn, so that the scenario's seed determines the whole run.
  m.rng.s = m.scenario.seed;
  m.loadMs = m.Now();
  // The air begins at the time of loading, so no time before that is replayed.
  m.lastStepMs = m.loadMs;
  m.epochUnix = m.scenario.clockEpoch ? *m.scenario.clockEpoch : static_cast<std::int64_t>(std::time(nullptr));
  for (const auto& n : m.scenario.networks) {
    AirNetwork a;
    a.conf = n;
    // Each level starts at its mean and begins to wander with the first step.
    a.dbm = n.signal;
    m.networks.push_back(a);
  }
  for (const auto& s : m.scenario.stations) {
    AirStation a;
    a.conf = s;
    a.dbm = s.signal;
    m.stations.push_back(a);
  }
  for (std::size_t i = 0; i < m.scenario.cards.size(); ++i) {
    CardRt c;
    c.conf = m.scenario.cards[i];
    c.ordinal = int(i);
    c.hwRadio = c.conf.hardwareRadio;
    // The registry must be filled before the cards start below, as Start takes its settings from
    // there.
    m.Install(c);
    m.cards.push_back(std::move(c));
  }
  m.zcActive = m.scenario.zeroConfigActive;
  // Ids that match no card are passed over. The GUID is stored without its braces: 36 characters,
  // starting after the first one.
  for (const auto& id : m.scenario.zeroConfigManaged)
    if (CardRt* c = m.Card(id)) m.zcManaged.insert(ToUpperAscii(c->conf.guid.substr(1, 36)));
  m.WriteZeroConfig();
  // A second loop, so the card list is complete before the first card starts and the references
  // passed to Start cannot be moved by a growing vector.
  for (auto& c : m.cards) {
    if (!c.conf.plugged) continue;
    c.plugged = true;
    m.Start(c, m.loadMs);
  }
}

SimDriver::~SimDriver() {
  // Removes timers still pending in the loop. Posted device events cannot be withdrawn; they are
  // stopped by the expired token.
  for (auto& c : impl_->cards)
    if (c.st.scanCall) wc::currentLoop().cancel(c.st.scanCall);
}

std::intptr_t SimDriver::open(const std::string& deviceName) {
  Impl& m = *impl_;
  m.Advance();
  for (auto& c : m.cards) {
    if (!c.plugged) continue;
    // Accepts the device name in any case, or the bare driver instance such as "0000". Unplugged
    // cards are not found.
    if (EqualsNoCase(deviceName, c.deviceName()) || deviceName == c.conf.instance) {
      std::intptr_t h = m.nextHandle++;
      HandleRt rt;
      rt.card = c.ordinal;
      // Ties the handle to this run of the driver, so it does not carry over to the card after a
      // replug.
      rt.generation = c.generation;
      m.handles[h] = rt;
      return h;
    }
  }
  return -1;
}

// An unknown handle is ignored, so closing twice does no harm.
void SimDriver::close(std::intptr_t handle) { impl_->handles.erase(handle); }

Status SimDriver::request(std::intptr_t handle, Request& r) {
  Impl& m = *impl_;
  r.bytesTransferred = 0;
  r.bytesNeeded = 0;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return Status::InvalidHandle;
  CardRt& c = m.cards[std::size_t(it->second.card)];
  // Checked before the hung state, so the holder of an old handle learns that the card has gone
  // and does not see a mere failure.
  if (!c.plugged || c.generation != it->second.generation) return Status::AdapterRemoved;
  if (c.hung) return Status::Failure;
  // The air is brought up to date before the request is carried out, so a query sees the present
  // and a change is dated correctly.
  m.Advance();
  return m.Handle(c, it->second, r);
}

std::string SimDriver::netCardRegistryPath() { return kNetClassPath; }

std::vector<wc::ndis::DeviceRecord> SimDriver::devices() {
  std::vector<wc::ndis::DeviceRecord> out;
  for (const auto& c : impl_->cards)
    if (c.plugged) out.push_back(impl_->Record(c));
  return out;
}

void SimDriver::setDeviceListener(std::function<void(const wc::ndis::DeviceEvent&)> listener) {
  // Replaces the previous listener, and an empty function turns events off. An event already
  // posted goes to whichever listener is set when it is delivered.
  impl_->listener = std::move(listener);
}

std::vector<wc::ndis::IpAdapter> SimDriver::ipAdapters() {
  Impl& m = *impl_;
  m.Advance();
  std::vector<wc::ndis::IpAdapter> out;
  for (const auto& c : m.cards) {
    if (!c.plugged) continue;
    wc::ndis::IpAdapter a;
    a.name = c.conf.guid;
    a.description = c.conf.description;
    bool has = c.st.associated && !c.st.ip.empty() && !c.hung;
    a.addresses.push_back({has ? c.st.ip : "0.0.0.0", has ? c.st.mask : "0.0.0.0"});
    if (has && !c.st.gateway.empty()) a.gateways.push_back(c.st.gateway);
    a.dhcpEnabled = c.conf.ip.dhcp;
    // Follows from the card's place in the scenario and thus stays the same across unplugging.
    a.index = 16 + std::uint32_t(c.ordinal);
    out.push_back(a);
  }
  return out;
}

std::vector<std::string> SimDriver::dnsServers() {
  Impl& m = *impl_;
  m.Advance();
  // The servers of the first linked card that has some stand for the whole machine; lists of
  // several cards are not merged.
  for (const auto& c : m.cards)
    if (c.plugged && c.st.associated && !c.st.dns.empty()) return c.st.dns;
  return {};
}

std::vector<CardStatus> SimDriver::cards() {
  Impl& m = *impl_;
  m.Advance();
  std::vector<CardStatus> out;
  for (const auto& c : m.cards) {
    CardStatus s;
    s.id = c.conf.id;
    s.deviceName = c.deviceName();
    s.guid = c.conf.guid;
    s.friendlyName = c.conf.friendlyName;
    s.driverKey = c.driverKey();
    s.family = c.conf.family;
    s.plugged = c.plugged;
    s.hung = c.hung;
    s.hardwareRadio = c.hwRadio;
    s.softwareRadio = c.st.swRadio;
    s.mode = c.mode();
    // The details below are filled in only for a link, so an unlinked card shows the defaults of
    // CardStatus.
    s.associated = c.plugged && c.st.associated;
    if (s.associated) {
      s.bssid = MacText(c.st.bssid);
      s.channel = c.st.linkChannel;
      s.signalDbm = int(std::lround(c.st.linkDbm));
      s.ip = c.st.ip;
      s.ssid = c.st.ssid;
      if (!c.st.apMode && !c.st.ownCell)
        if (AirNetwork* n = m.FindNetwork(c.st.bssid)) s.ssid = n->conf.ssid;
    }
    s.stations = m.StationCount(c.ordinal);
    out.push_back(s);
  }
  return out;
}

bool SimDriver::plug(const std::string& id) {
  Impl& m = *impl_;
  m.Advance();
  CardRt* c = m.Card(id);
  if (!c) return false;
  if (c->plugged) {
    m.error = "card \"" + id + "\" is already plugged in";
    return false;
  }
  c->plugged = true;
  // Started before the event is posted, so a listener that opens the card on arrival finds it
  // ready.
  m.Start(*c, m.Now());
  m.Notify(wc::ndis::DeviceEvent::Kind::Arrival, *c);
  return true;
}

bool SimDriver::unplug(const std::string& id) {
  Impl& m = *impl_;
  m.Advance();
  CardRt* c = m.Card(id);
  if (!c) return false;
  if (!c->plugged) {
    m.error = "card \"" + id + "\" is not plugged in";
    return false;
  }
  // While the card still counts as plugged in: this removes its own cell from the air and releases
  // its stations.
  m.LinkDown(*c, m.Now());
  if (c->st.scanCall) wc::currentLoop().cancel(c->st.scanCall);
  c->st.scanCall = 0;
  c->plugged = false;
  // Handles that are open now stay in the table but are answered with AdapterRemoved, also after
  // the card has been plugged in again.
  c->generation++;
  m.Notify(wc::ndis::DeviceEvent::Kind::Removal, *c);
  return true;
}

bool SimDriver::setHardwareRadio(const std::string& id, bool on) {
  Impl& m = *impl_;
  m.Advance();
  CardRt* c = m.Card(id);
  if (!c) return false;
  // Setting the state it already has succeeds without touching the link.
  if (c->hwRadio == on) return true;
  c->hwRadio = on;
  if (!on) {
    m.LinkDown(*c, m.Now());
    c->st.scanning = false;
    c->st.results.clear();
  } else {
    // The search becomes due with the next step instead of waiting for the old time.
    c->st.nextScanMs = m.Now();
  }
  return true;
}

bool SimDriver::hang(const std::string& id) {
  Impl& m = *impl_;
  m.Advance();
  CardRt* c = m.Card(id);
  if (!c) return false;
  // The link and counters freeze as they are. The handles stay valid and work again after wake.
  c->hung = true;
  return true;
}

bool SimDriver::wake(const std::string& id) {
  Impl& m = *impl_;
  CardRt* c = m.Card(id);
  if (!c) return false;
  // Cleared before Advance, so the card takes part in the steps now being replayed. Steps that ran
  // while it hung are not made up.
  c->hung = false;
  m.Advance();
  return true;
}

bool SimDriver::addNetwork(const NetworkSpec& n) {
  Impl& m = *impl_;
  m.Advance();
  // BSSIDs must be unique, because a link is tied to its network by this address alone.
  if (m.FindNetwork(n.bssid)) {
    m.error = "a network with BSSID " + MacText(n.bssid) + " exists already";
    return false;
  }
  if (ChannelFrequency(n.channel) == 0 || n.ssid.empty() || n.ssid.size() > 32) {
    m.error = "a network needs a channel with a frequency and an SSID of 1-32 characters";
    return false;
  }
  AirNetwork a;
  a.conf = n;
  // An empty list would have no rate in common with any card, and the network could not be joined.
  if (a.conf.rates.empty()) a.conf.rates = DefaultRates(n.channel, false);
  a.dbm = n.signal;
  m.networks.push_back(a);
  return true;
}

bool SimDriver::removeNetwork(const Mac& bssid) {
  Impl& m = *impl_;
  m.Advance();
  auto it = std::find_if(m.networks.begin(), m.networks.end(),
                         [&](const AirNetwork& n) { return n.conf.bssid == bssid && n.ownerCard < 0; });
  if (it == m.networks.end()) {
    m.error = "no network with BSSID " + MacText(bssid);
    return false;
  }
  m.networks.erase(it);
  return true;
}

bool SimDriver::addStation(const StationSpec& st) {
  Impl& m = *impl_;
  m.Advance();
  if (m.FindStation(st.mac)) {
    m.error = "a station with address " + MacText(st.mac) + " exists already";
    return false;
  }
  StationSpec conf = st;
  // A station that names no card goes to the first one.
  if (conf.card.empty() && !m.cards.empty()) conf.card = m.cards.front().conf.id;
  CardRt* card = m.Card(conf.card);
  if (!card) return false;
  // StepAccessPoint compares the name with the card's id, so a GUID given here has to be replaced
  // by it.
  conf.card = card->conf.id;  // the card may be named by its GUID
  AirStation a;
  a.conf = conf;
  a.dbm = conf.signal;
  m.stations.push_back(a);
  return true;
}

bool SimDriver::removeStation(const Mac& mac) {
  Impl& m = *impl_;
  m.Advance();
  auto it = std::find_if(m.stations.begin(), m.stations.end(), [&](const AirStation& s) { return s.conf.mac == mac; });
  if (it == m.stations.end()) {
    m.error = "no station with address " + MacText(mac);
    return false;
  }
  // No further clean-up is needed, as the association is recorded in the station itself.
  m.stations.erase(it);
  return true;
}

bool SimDriver::setSignal(const Mac& mac, double dbm) {
  Impl& m = *impl_;
  m.Advance();
  // A cell started by a card is not adjusted, and the search goes on among the stations.
  if (AirNetwork* n = m.FindNetwork(mac); n && n->ownerCard < 0) {
    // Mean and present level are both set: with the mean alone the signal would drift there over
    // several seconds, with the level alone it would drift back.
    n->conf.signal = dbm;
    n->dbm = dbm;
    return true;
  }
  if (AirStation* s = m.FindStation(mac)) {
    s->conf.signal = dbm;
    s->dbm = dbm;
    return true;
  }
  m.error = "no network or station with address " + MacText(mac);
  return false;
}

bool SimDriver::setZeroConfigActive(bool active) {
  impl_->zcActive = active;
  impl_->WriteZeroConfig();
  return true;
}

bool SimDriver::setZeroConfigManaged(const std::string& id, bool managed) {
  Impl& m = *impl_;
  CardRt* c = m.Card(id);
  if (!c) return false;
  // The same form as in the constructor, upper case without braces; otherwise erase would not find
  // entries made there.
  std::string g = ToUpperAscii(c->conf.guid.substr(1, 36));
  if (managed)
    m.zcManaged.insert(g);
  else
    m.zcManaged.erase(g);
  m.WriteZeroConfig();
  return true;
}

// Holds the text of the latest failure. A later success does not clear it, so it is meaningful
// only right after a call returned false.
const std::string& SimDriver::lastError() const { return impl_->error; }
void SimDriver::advance() { impl_->Advance(); }
const Scenario& SimDriver::scenario() const { return impl_->scenario; }

std::shared_ptr<SimDriver> CreateSimDriver(const std::string& path) {
  // An explicit path comes first, then a non-empty environment variable, then the built-in
  // scenario. A faulty file throws ScenarioError and does not lead to the next choice.
  if (!path.empty()) return std::make_shared<SimDriver>(LoadScenarioFile(path));
  if (const char* env = std::getenv("WCPANEL_SCENARIO"); env && *env)
    return std::make_shared<SimDriver>(LoadScenarioFile(env));
  return std::make_shared<SimDriver>(ParseScenario(DefaultScenarioText(), "<built-in default scenario>"));
}

}  // namespace wc::sim
