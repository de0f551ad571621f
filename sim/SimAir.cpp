// The simulated air: the channels a card may use, scans, association and the
// networks a card runs itself, the stations of an access point, traffic, and
// the lazy advance of it all to the loop's time.
#include "sim/SimDriverImpl.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/base/strutil.h"
#include "sim/Regulatory.h"

namespace wc::sim {

std::vector<int> SimDriver::Impl::AllowedChannels(const CardRt& c) const {
  std::vector<int> base = c.conf.countrySetting ? CountryChannels(c.st.country) : DomainChannels(c.conf.regDomain);
  if (!c.conf.countrySetting && c.dual()) {
    // Cards without a country setting take their 5 GHz channels from the common plan.
    for (int ch : CountryChannels("US"))
      if (ch > 14) base.push_back(ch);
  }
  return FilterBand(base, c.dual(), int(c.st.band));
}

bool SimDriver::Impl::Allowed(const CardRt& c, int channel) const {
  auto a = AllowedChannels(c);
  return std::find(a.begin(), a.end(), channel) != a.end();
}

bool SimDriver::Impl::Visible(const CardRt& c, const AirNetwork& n, int cardIndex) const {
  return n.ownerCard != cardIndex && n.dbm >= kSensitivityDbm && Allowed(c, n.conf.channel);
}

AirNetwork* SimDriver::Impl::FindNetwork(const Mac& b) {
  for (auto& n : networks)
    if (n.conf.bssid == b) return &n;
  return nullptr;
}

AirStation* SimDriver::Impl::FindStation(const Mac& m) {
  for (auto& s : stations)
    if (s.conf.mac == m) return &s;
  return nullptr;
}

// True when the card's keys decrypt the network's frames and the network decrypts the card's.
bool SimDriver::Impl::KeysMatch(const RunState& s, const NetworkSpec& n) {
  const auto& mine = s.keys[s.txKey];
  const auto& theirs = n.keys[s.txKey];
  const auto& rxMine = s.keys[n.defaultKey];
  return !mine.empty() && mine == theirs && !rxMine.empty() && rxMine == n.keys[n.defaultKey];
}

int SimDriver::Impl::ChooseRate(const CardRt& c, const std::vector<std::uint8_t>& netRates, double dbm, int channel) const {
  std::set<int> mine;
  for (auto r : c.st.rates) mine.insert(r & 0x7F);
  bool automatic = AutomaticRates(c);
  bool bRadio = CckOnly(c, channel);
  std::vector<int> common;
  for (auto r : netRates) {
    int rate = r & 0x7F;
    if (bRadio && !IsCck(rate)) continue;
    if (automatic || mine.count(rate)) common.push_back(rate);
  }
  if (common.empty()) return 0;
  std::sort(common.begin(), common.end());
  for (auto it = common.rbegin(); it != common.rend(); ++it)
    if (dbm >= RateThreshold(*it)) return *it;
  return common.front();
}

// The rate a network the card runs itself (access point, started ad hoc cell)
// uses: the highest of its desired rates that the channel, the radio and the
// access point's mode allow; with the automatic list, the highest the radio has.
int SimDriver::Impl::OwnRate(const CardRt& c, int channel) const {
  const RunState& s = c.st;
  std::vector<int> rates;
  if (AutomaticRates(c)) {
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
    if (cckOnly && !IsCck(r)) continue;
    if (channel > 14 && IsCck(r)) continue;  // 5 GHz is OFDM only
    best = std::max(best, r);
  }
  return best;
}

// Signal of a network the card runs itself: the strongest station (access
// point) or peer card (ad hoc cell) associated with it, else nothing heard.
double SimDriver::Impl::OwnSignal(const CardRt& c) const {
  double best = kNoSignalDbm;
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

void SimDriver::Impl::LinkDown(CardRt& c, std::uint64_t t) {
  RunState& s = c.st;
  if (s.associated) {
    s.linkDownMs = t;
    s.linkEverDown = true;
  }
  if (s.ownCell) {
    int idx = c.ordinal;
    networks.erase(std::remove_if(networks.begin(), networks.end(), [&](const AirNetwork& n) { return n.ownerCard == idx; }),
                   networks.end());
  }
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

void SimDriver::Impl::LinkUp(CardRt& c, std::uint64_t t, const Mac& bssid, int channel, double dbm) {
  RunState& s = c.st;
  s.associated = true;
  s.bssid = bssid;
  s.linkChannel = channel;
  s.linkDbm = dbm;
  s.linkUpMs = t;
  s.authFailed = false;
  s.scanning = false;
}

// Gives the card its address once the link is up: a static address in every mode; a
// DHCP lease only from an infrastructure network's server (n: the network joined).
void SimDriver::Impl::TakeAddress(CardRt& c, const AirNetwork* n) {
  RunState& s = c.st;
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
  if (s.apMode || s.infraMode == 0 || !n) return;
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
void SimDriver::Impl::Attempt(CardRt& c, int ci, std::uint64_t t) {
  RunState& s = c.st;
  if (!s.seeking || s.associated || !c.radioOn()) return;
  if (s.apMode) {
    int ch = Allowed(c, s.channel) ? s.channel : AllowedChannels(c).empty() ? 0 : AllowedChannels(c).front();
    if (ch == 0) return;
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
    if (n.conf.privacy != s.wepOn) continue;
    if (ChooseRate(c, n.conf.rates, n.dbm, n.conf.channel) == 0) continue;
    if (n.conf.privacy && !n.conf.adhoc) {
      bool keysOk = KeysMatch(s, n.conf);
      bool shared = s.auth == 1 || (s.auth == 2 && n.conf.auth != 0);
      if (shared && n.conf.auth == 0) continue;   // network refuses shared-key authentication
      if (!shared && n.conf.auth == 1) continue;  // network demands shared-key authentication
      if (shared && !keysOk) {
        authFailure = true;
        failed = n.conf.bssid;
        continue;
      }
    }
    if (!best || n.dbm > best->dbm) best = &n;
  }
  if (best) {
    s.keyOk = !best->conf.privacy || KeysMatch(s, best->conf);
    s.linkRate = ChooseRate(c, best->conf.rates, best->dbm, best->conf.channel);
    LinkUp(c, t, best->conf.bssid, best->conf.channel, best->dbm);
    TakeAddress(c, best);
    return;
  }
  if (s.infraMode == 0 && !s.ssid.empty() && !s.wantedBssid) {
    // No cell to join: start one.
    int ch = Allowed(c, s.channel) ? s.channel : AllowedChannels(c).empty() ? 0 : AllowedChannels(c).front();
    if (ch == 0) return;
    AirNetwork cell;
    cell.ownerCard = ci;
    cell.conf.bssid = c.conf.mac;
    cell.conf.bssid[0] = static_cast<std::uint8_t>((c.conf.mac[0] | 0x02) & 0xFE);
    cell.conf.bssid[5] ^= static_cast<std::uint8_t>(rng.Next());
    cell.conf.ssid = s.ssid;
    cell.conf.channel = ch;
    cell.conf.adhoc = true;
    cell.conf.privacy = s.wepOn;
    cell.conf.keys = s.keys;
    cell.conf.defaultKey = s.txKey;
    cell.conf.rates = DefaultRates(ch, (!c.gFamily() || ch == 14) && ch <= 14);
    cell.conf.signal = -50;  // as heard by another card
    cell.dbm = -50;
    networks.push_back(cell);
    s.ownCell = true;
    s.keyOk = true;
    LinkUp(c, t, cell.conf.bssid, ch, kNoSignalDbm);
    s.linkRate = OwnRate(c, ch);
    TakeAddress(c, nullptr);
    return;
  }
  if (authFailure) {
    s.authFailed = true;
    s.failedBssid = failed;
  }
}

void SimDriver::Impl::StartScan(CardRt& c, std::uint64_t t) {
  RunState& s = c.st;
  s.scanning = true;
  s.scanEndMs = t + kScanMs;
  std::weak_ptr<int> token = alive;
  if (s.scanCall) wc::currentLoop().cancel(s.scanCall);
  std::size_t index = std::size_t(c.ordinal);
  s.scanCall = wc::currentLoop().callAfter(kScanMs + 1, [this, token, index]() {
    if (token.expired()) return;
    cards[index].st.scanCall = 0;
    Advance();
  });
}

void SimDriver::Impl::CompleteScan(CardRt& c, int ci, std::uint64_t t) {
  RunState& s = c.st;
  s.scanning = false;
  s.results.clear();
  std::vector<const AirNetwork*> seen;
  for (const auto& n : networks)
    if (Visible(c, n, ci)) seen.push_back(&n);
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
  if (s.seeking && !s.associated) {
    Attempt(c, ci, t);
    if (!s.associated) s.nextScanMs = t + kRetryMs;
  }
}

void SimDriver::Impl::StepCard(CardRt& c, int ci, std::uint64_t t, double dt) {
  if (!c.plugged || c.hung) return;
  RunState& s = c.st;
  if (!c.radioOn()) {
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
      s.nextScanMs = t + 1000;
    } else {
      s.linkDbm = n->dbm;
      s.linkRate = ChooseRate(c, n->conf.rates, n->dbm, n->conf.channel);
      s.keyOk = !n->conf.privacy || KeysMatch(s, n->conf);
    }
  } else if (s.associated && !Allowed(c, s.linkChannel)) {
    LinkDown(c, t);
  }
  if (!s.associated && s.seeking && s.apMode) Attempt(c, ci, t);
  if (!s.associated && s.seeking && !s.scanning && !s.apMode && t >= s.nextScanMs) StartScan(c, t);
  if (s.apMode && s.associated) StepAccessPoint(c, ci, t);
  if (s.associated && (s.apMode || s.ownCell)) {
    s.linkDbm = OwnSignal(c);
    s.linkRate = OwnRate(c, s.linkChannel);
  }
  if (s.associated) Traffic(c, dt);
}

bool SimDriver::Impl::StationAllowed(const CardRt& c, const AirStation& st) const {
  const RunState& s = c.st;
  auto in = [&](const std::vector<Mac>& l) { return std::find(l.begin(), l.end(), st.conf.mac) != l.end(); };
  if (s.aclAwaited) return false;
  if (s.acMode == 1 && !in(s.accept)) return false;
  if (s.acMode == 2 && in(s.deny)) return false;
  bool fiveGhz = s.linkChannel > 14;
  if (fiveGhz != (st.conf.type == 2)) return false;
  std::uint32_t apMode = LoadLe32(&s.apParams[4]);
  if (c.gFamily()) {
    if (apMode == 2 && st.conf.type == 0) return false;  // 802.11g only
  }
  return st.dbm >= kSensitivityDbm;
}

void SimDriver::Impl::StepAccessPoint(CardRt& c, int ci, std::uint64_t t) {
  for (auto& st : stations) {
    if (st.conf.card != c.conf.id) continue;
    bool ok = StationAllowed(c, st);
    if (st.apCard == ci && !ok) st.apCard = -1;
    if (st.apCard < 0 && ok) {
      st.apCard = ci;
      st.assocMs = t;
      st.aid = nextAid++;
    }
  }
}

int SimDriver::Impl::StationCount(int ci) const {
  int n = 0;
  for (const auto& st : stations) n += st.apCard == ci;
  return n;
}

void SimDriver::Impl::Traffic(CardRt& c, double dt) {
  RunState& s = c.st;
  double load = 1.0;
  if (s.apMode) load = 0.2 + StationCount(c.ordinal);
  double tx = c.conf.txFramesPerSec * dt * load * (0.7 + 0.6 * rng.Uniform());
  double rx = c.conf.rxFramesPerSec * dt * load * (0.7 + 0.6 * rng.Uniform());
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
    s.rxErr += bad;
    s.icvErr += bad;
    s.rxFrames += rx * 0.05;  // unencrypted management frames still arrive
    s.rxBytes += rx * 0.05 * 60;
  }
  s.otherErr += rx * errP * 0.1;
}

void SimDriver::Impl::StepAir(double dt) {
  for (auto& n : networks) {
    if (n.ownerCard >= 0) continue;
    n.dbm = n.conf.signal + (n.dbm - n.conf.signal) * std::exp(-dt / 4.0) + rng.Bell() * 1.3 * std::sqrt(dt);
  }
  for (auto& st : stations)
    st.dbm = st.conf.signal + (st.dbm - st.conf.signal) * std::exp(-dt / 4.0) + rng.Bell() * 1.3 * std::sqrt(dt);
}

void SimDriver::Impl::Advance() {
  std::uint64_t now = Now();
  if (now < lastStepMs) return;
  // A long pause (the machine slept) is folded into at most one minute of air.
  if (now - lastStepMs > 60000) lastStepMs = now - 60000 - (now - lastStepMs) % kStepMs;
  while (lastStepMs + kStepMs <= now) {
    lastStepMs += kStepMs;
    StepAir(kStepMs / 1000.0);
    for (std::size_t i = 0; i < cards.size(); ++i) StepCard(cards[i], int(i), lastStepMs, kStepMs / 1000.0);
  }
  // A scan ends exactly when its time is up, not at the next step.
  for (std::size_t i = 0; i < cards.size(); ++i) {
    CardRt& c = cards[i];
    if (c.plugged && !c.hung && c.radioOn() && c.st.scanning && now >= c.st.scanEndMs) CompleteScan(c, int(i), now);
  }
}

void SimDriver::Impl::Reassociate(CardRt& c, std::uint64_t t) {
  LinkDown(c, t);
  c.st.seeking = true;
  c.st.authFailed = false;
  if (!c.radioOn()) return;
  if (c.st.apMode)
    Attempt(c, c.ordinal, t);
  else if (!c.st.scanning)
    StartScan(c, t);
}

}  // namespace wc::sim
