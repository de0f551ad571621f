// The simulated driver's state and the declarations its parts share; internal
// to sim/ (SimDriver.h is the interface). The parts, by what they do:
//   SimDriver.cpp         construction and the driver interface (open, request, devices)
//   SimDriverControl.cpp  the control API (plug, hang, radio, networks, stations)
//   SimCard.cpp           a card: installation, driver start from its parameters, device events
//   SimAir.cpp            the air: channels allowed, scans, association, access points, traffic
//   SimOids.cpp           the OID table and the query and set handlers
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/eventloop.h"
#include "platform/registry/registry.h"
#include "sim/Faults.h"
#include "sim/KeyTransform.h"
#include "sim/SimDriver.h"

namespace wc::sim {

using wc::ndis::Request;
using wc::ndis::RequestType;
using wc::ndis::Status;

inline constexpr std::uint64_t kStepMs = 250;    // granularity of the air
inline constexpr std::uint64_t kScanMs = 2000;   // one scan
inline constexpr std::uint64_t kRetryMs = 3000;  // idle time between searches
inline constexpr std::uint64_t kTransientMs = 3000;
inline constexpr double kSensitivityDbm = -92;
inline constexpr double kNoSignalDbm = -96;  // what a card reports with nothing heard
inline constexpr std::size_t kMaxScanEntries = 128;
inline constexpr std::size_t kBssidEntrySize = 112;

// Deterministic generator (splitmix64) so a seed gives the same air every run.
struct Rng {
  std::uint64_t s = 1;
  std::uint64_t Next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Sum of uniforms: a cheap bell curve with unit variance.
  double Bell() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508; }
};

inline constexpr std::uint32_t FamilyBit(int family) { return 1u << family; }
inline constexpr std::uint32_t kAll = FamilyBit(1) | FamilyBit(2) | FamilyBit(3) | FamilyBit(7);
inline constexpr std::uint32_t kBFam = FamilyBit(1) | FamilyBit(3);   // driven as 802.11b cards
inline constexpr std::uint32_t kGFam = FamilyBit(2) | FamilyBit(7);   // 802.11g and dual band
inline constexpr std::uint32_t kDual = FamilyBit(3) | FamilyBit(7);   // have a 5 GHz radio

inline constexpr std::uint8_t kBRates[] = {2, 4, 11, 22};
inline constexpr std::uint8_t kGRates[] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};

// Weakest signal at which a rate still works (dBm), rate in 500 kbit/s units.
inline double RateThreshold(int rate) {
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

inline std::uint32_t RateBits(const std::vector<std::uint8_t>& rates) {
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

inline std::vector<std::uint8_t> RatesFromBits(std::uint32_t bits, bool gFamily) {
  std::vector<std::uint8_t> out;
  const std::uint8_t* list = gFamily ? kGRates : kBRates;
  std::size_t n = gFamily ? 12 : 4;
  const int bit[] = {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < n; ++i)
    if (bits & (1u << bit[i])) out.push_back(list[i]);
  return out;
}

inline bool ParseLong(const std::string& s, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str()) return false;
  *out = v;
  return true;
}

inline const Mac kNoMac{};
inline const Mac kBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// ---------------------------------------------------------------------------

struct AirNetwork {
  NetworkSpec conf;
  double dbm = -60;
  int ownerCard = -1;  // an ad hoc cell started by one of our cards
};

struct AirStation {
  StationSpec conf;
  double dbm = -55;
  int apCard = -1;  // the card it is associated with, -1 when none
  std::uint64_t assocMs = 0;
  std::uint32_t aid = 0;
};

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
  std::optional<Mac> wantedBssid;
  std::uint32_t bssidBand = 3;  // 2 = 5 GHz, 3 = 2.4 GHz
  std::uint32_t infraMode = 1;  // 0 ad hoc, 1 infrastructure
  bool apMode = false;          // access point (OID_WLAN_AP_MODE_11B = 1 or OID_WLAN_DEVICE_TYPE = 2)
  std::uint32_t frag = 2346, rts = 2347;
  std::int32_t rxAntenna = -1;
  std::vector<std::uint8_t> rates;
  std::uint32_t beacon = 100, atim = 0;
  int channel = 6;  // ad hoc / access point channel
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
  bool keyOk = true;
  std::uint64_t linkUpMs = 0, linkDownMs = 0;
  bool linkEverDown = false;
  bool authFailed = false;
  Mac failedBssid{};
  bool scanning = false;
  std::uint64_t scanEndMs = 0, nextScanMs = 0;
  int scanCall = 0;
  std::vector<ScanEntry> results;

  // Counters since the driver started.
  double txFrames = 0, rxFrames = 0, txErr = 0, rxErr = 0, txBytes = 0, rxBytes = 0;
  double icvErr = 0, crcErr = 0, otherErr = 0, dupFrames = 0, retries = 0;

  // Address while associated.
  std::string ip, mask, gateway;
  std::vector<std::string> dns;
};

struct CardRt {
  CardSpec conf;
  int ordinal = 0;
  bool plugged = false;
  bool hung = false;
  bool hwRadio = true;
  std::uint32_t generation = 0;
  RunState st;

  std::string driverKey() const { return std::string(kNetClassPath) + "\\" + conf.instance; }
  std::string deviceName() const { return "\\Device\\" + conf.guid; }
  // The IP stack's interface index of the adapter.
  std::uint32_t interfaceIndex() const { return 16 + std::uint32_t(ordinal); }
  bool has(std::uint32_t mask) const { return (mask & FamilyBit(conf.family)) != 0; }
  bool gFamily() const { return has(kGFam); }
  bool dual() const { return has(kDual); }
  std::size_t ratesSize() const { return has(kBFam) ? 8 : 16; }
  bool radioOn() const { return hwRadio && st.swRadio; }
  std::string mode() const { return st.apMode ? "ap" : st.infraMode == 0 ? "adhoc" : "infrastructure"; }
};

struct HandleRt {
  int card = -1;
  std::uint32_t generation = 0;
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
  std::intptr_t nextHandle = 1;
  std::function<void(const wc::ndis::DeviceEvent&)> listener;
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  std::uint64_t loadMs = 0, lastStepMs = 0;
  std::int64_t epochUnix = 0;
  std::string error;
  FaultPlan faults;
  bool zcActive = false;
  std::set<std::string> zcManaged;  // GUIDs without braces, upper case
  std::uint32_t nextAid = 1;

  // The loop's clock, kept monotonic when another loop with an earlier clock is
  // installed later (the window toolkit replaces the start-up loop).
  mutable std::uint64_t lastRaw = 0, clockOffset = 0;
  std::uint64_t Now() const {
    std::uint64_t raw = wc::currentLoop().nowMs();
    if (raw < lastRaw) clockOffset += lastRaw - raw;
    lastRaw = raw;
    return raw + clockOffset;
  }

  // Counts a driver call against the armed faults; a delay is served here (the
  // loop's clock moves as for a driver that takes that long). True when the call
  // is to fail, with *cut telling whether it broke off.
  bool Fault(CallKind kind, std::uint32_t oid, bool* cut = nullptr);

  // ---- a card (SimCard.cpp) -----------------------------------------------
  // The key-transform secret of a card: its own, else the installation's, which
  // is derived on the first transform so that no run pays for it unasked.
  std::optional<Block> userSecret;
  const Block& Secret(const CardRt& c);
  // The card's driver and TCP/IP keys in the machine hive.
  void Install(const CardRt& c);
  // A driver parameter: the driver key's value, else the Ndi\params default older systems keep.
  static bool ReadParam(const CardRt& c, const char* name, std::string* out);
  static bool ReadParamInt(const CardRt& c, const char* name, long* out);
  // The same with the card's driver key (and its key of defaults) opened once, for
  // a driver start, which reads about thirty of them.
  class ParamReader {
   public:
    explicit ParamReader(const CardRt& c);
    ~ParamReader();
    ParamReader(const ParamReader&) = delete;
    ParamReader& operator=(const ParamReader&) = delete;
    bool Read(const char* name, std::string* out);
    bool ReadInt(const char* name, long* out);

   private:
    wc::reg::HKEY driver_ = nullptr;
    wc::reg::HKEY defaults_ = nullptr;
    bool defaultsLooked_ = false;
    std::string path_;
  };
  void WriteZeroConfig();
  // A driver start: the running state reset, then taken from the driver parameters.
  void Start(CardRt& c, std::uint64_t now);
  wc::ndis::DeviceRecord Record(const CardRt& c) const;
  void Notify(wc::ndis::DeviceEvent::Kind kind, const CardRt& c);
  // A card by id or GUID (with or without braces); null with error set.
  CardRt* Card(const std::string& id);

  // ---- the air (SimAir.cpp) -----------------------------------------------
  // Channels the card's band and current regulatory domain allow.
  std::vector<int> AllowedChannels(const CardRt& c) const;
  bool Allowed(const CardRt& c, int channel) const;
  bool Visible(const CardRt& c, const AirNetwork& n, int cardIndex) const;
  AirNetwork* FindNetwork(const Mac& b);
  AirStation* FindStation(const Mac& m);
  // True when the card's keys decrypt the network's frames and the network decrypts the card's.
  static bool KeysMatch(const RunState& s, const NetworkSpec& n);
  // True when the card's rate list is its family's full automatic list.
  static bool AutomaticRates(const CardRt& c) { return RateBits(c.st.rates) == (c.gFamily() ? 0xFF0Fu : 0x000Fu); }
  // The 802.11b family's radio has no OFDM rates, and channel 14 allows none
  // (DSSS/CCK only), whatever the network offers.
  static bool CckOnly(const CardRt& c, int channel) { return c.conf.family == 1 || channel == 14; }
  static bool IsCck(int rate) { return std::find(std::begin(kBRates), std::end(kBRates), rate) != std::end(kBRates); }
  int ChooseRate(const CardRt& c, const std::vector<std::uint8_t>& netRates, double dbm, int channel) const;
  // The rate a network the card runs itself (access point, started ad hoc cell)
  // uses: the highest of its desired rates that the channel, the radio and the
  // access point's mode allow; with the automatic list, the highest the radio has.
  int OwnRate(const CardRt& c, int channel) const;
  // Signal of a network the card runs itself: the strongest station (access
  // point) or peer card (ad hoc cell) associated with it, else nothing heard.
  double OwnSignal(const CardRt& c) const;
  void LinkDown(CardRt& c, std::uint64_t t);
  void LinkUp(CardRt& c, std::uint64_t t, const Mac& bssid, int channel, double dbm);
  // Gives the card its address once the link is up: a static address in every mode; a
  // DHCP lease only from an infrastructure network's server (n: the network joined).
  void TakeAddress(CardRt& c, const AirNetwork* n);
  // Tries to join or start a network from what the card can see now.
  void Attempt(CardRt& c, int ci, std::uint64_t t);
  // Drops the link and searches again (after an SSID, BSSID or mode change).
  void Reassociate(CardRt& c, std::uint64_t t);
  void StartScan(CardRt& c, std::uint64_t t);
  void CompleteScan(CardRt& c, int ci, std::uint64_t t);
  void StepCard(CardRt& c, int ci, std::uint64_t t, double dt);
  bool StationAllowed(const CardRt& c, const AirStation& st) const;
  void StepAccessPoint(CardRt& c, int ci, std::uint64_t t);
  int StationCount(int ci) const;
  void Traffic(CardRt& c, double dt);
  void StepAir(double dt);
  // Brings the air up to the loop's time, in steps of kStepMs.
  void Advance();

  // ---- requests (SimOids.cpp) ---------------------------------------------
  // Checks the request against the OID table, then answers it.
  Status Handle(CardRt& c, HandleRt& h, Request& r);
  Status Query(CardRt& c, HandleRt& h, Request& r);
  Status Set(CardRt& c, HandleRt& h, Request& r);
  void FillBssidList(const CardRt& c, std::vector<std::uint8_t>& out) const;
  void FillCountryList(const CardRt& c, std::vector<std::uint8_t>& out) const;
};

}  // namespace wc::sim
