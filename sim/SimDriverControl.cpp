// The simulated driver's control API: what `wcsim` and the tests do to the
// world around the cards.
#include "sim/SimDriverImpl.h"

#include <algorithm>
#include <cmath>

#include "platform/base/strutil.h"
#include "sim/Regulatory.h"

namespace wc::sim {

// Changes and reports the state of the simulated cards, networks and stations, all held in the
// shared Impl. Calls that touch the air first advance it to the loop's current time, so the time
// already passed plays out under the old state; then they look up their target and change it.
// wake() reverses that order, and the zero configuration setters do not advance at all. A refused
// call returns false and leaves its reason in the shared error string, either written here or by
// the card lookup.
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
    s.associated = c.plugged && c.st.associated;
    if (s.associated) {
      s.bssid = MacText(c.st.bssid);
      s.channel = c.st.linkChannel;
      // lround rounds halves away from zero, so -60.5 dBm is reported as -61.
      s.signalDbm = int(std::lround(c.st.linkDbm));
      s.ip = c.st.ip;
      s.ssid = c.st.ssid;
      // A card that runs its own network keeps its own SSID here. A joined network's SSID is read
      // from the air, and the card's setting stands in if that network is no longer found.
      if (!c.st.apMode && !c.st.ownCell)
        if (AirNetwork* n = m.FindNetwork(c.st.bssid)) s.ssid = n->conf.ssid;
    }
    s.stations = m.StationCount(c.ordinal);
    // The later of the two times is the last link change: up at 5000, down at 8000 and now 9500
    // gives an age of 1500 ms.
    const std::uint64_t now = m.Now(), changed = std::max(c.st.linkUpMs, c.st.linkDownMs);
    s.linkAgeMs = now > changed ? now - changed : 0;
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
  // The card is started before the arrival is announced, so a listener that asks about it at once
  // finds it running.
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
  m.LinkDown(*c, m.Now());
  // The scan completion scheduled on the loop must not fire for a card that is gone; 0 marks that
  // none is pending.
  if (c->st.scanCall) wc::currentLoop().cancel(c->st.scanCall);
  c->st.scanCall = 0;
  c->plugged = false;
  // Handles record a generation too, so one opened before the removal differs from those opened
  // after a later plug.
  c->generation++;
  m.Notify(wc::ndis::DeviceEvent::Kind::Removal, *c);
  return true;
}

bool SimDriver::setHardwareRadio(const std::string& id, bool on) {
  Impl& m = *impl_;
  m.Advance();
  CardRt* c = m.Card(id);
  if (!c) return false;
  // Setting the present state again changes nothing, so a repeated "on" does not disturb the link
  // or bring the next scan forward.
  if (c->hwRadio == on) return true;
  c->hwRadio = on;
  if (!on) {
    m.LinkDown(*c, m.Now());
    c->st.scanning = false;
    c->st.results.clear();
  } else {
    // Makes a search due right away instead of after the remaining idle time.
    c->st.nextScanMs = m.Now();
  }
  return true;
}

bool SimDriver::hang(const std::string& id) {
  Impl& m = *impl_;
  m.Advance();
  CardRt* c = m.Card(id);
  if (!c) return false;
  c->hung = true;
  return true;
}

bool SimDriver::wake(const std::string& id) {
  Impl& m = *impl_;
  CardRt* c = m.Card(id);
  if (!c) return false;
  // Cleared before the air advances, so the catch-up to now already sees the card awake.
  c->hung = false;
  m.Advance();
  return true;
}

bool SimDriver::addNetwork(const NetworkSpec& n) {
  Impl& m = *impl_;
  m.Advance();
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
  if (a.conf.rates.empty()) a.conf.rates = DefaultRates(n.channel, false);
  a.dbm = n.signal;
  // May move the vector's elements, so a pointer to an AirNetwork held from before is no longer
  // valid. The new entry keeps ownerCard at -1, which is what lets removeNetwork() and setSignal()
  // act on it.
  m.networks.push_back(a);
  return true;
}

bool SimDriver::removeNetwork(const Mac& bssid) {
  Impl& m = *impl_;
  m.Advance();
  // An ad hoc cell started by a card has an ownerCard of 0 or more and is reported as not found.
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
  if (conf.card.empty() && !m.cards.empty()) conf.card = m.cards.front().conf.id;
  CardRt* card = m.Card(conf.card);
  if (!card) return false;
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
  m.stations.erase(it);
  return true;
}

bool SimDriver::setSignal(const Mac& mac, double dbm) {
  Impl& m = *impl_;
  m.Advance();
  // A card's own cell is passed over here, and the address is then tried as a station's.
  if (AirNetwork* n = m.FindNetwork(mac); n && n->ownerCard < 0) {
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
  // Drops the braces: of the 38 characters of "{GUID}", the 36 from position 1 are kept. Upper
  // case matches the form zcManaged holds, so insert and erase meet the same entry.
  std::string g = ToUpperAscii(c->conf.guid.substr(1, 36));
  if (managed)
    m.zcManaged.insert(g);
  else
    m.zcManaged.erase(g);
  m.WriteZeroConfig();
  return true;
}

void SimDriver::injectFault(const FaultSpec& rule) { impl_->faults.arm(rule); }
void SimDriver::clearFaults() { impl_->faults.clear(); }
const FaultPlan& SimDriver::faultPlan() const { return impl_->faults; }

// Successful calls here do not clear the text, so it is meaningful only right after a call
// returned false.
const std::string& SimDriver::lastError() const { return impl_->error; }
void SimDriver::advance() { impl_->Advance(); }
const Scenario& SimDriver::scenario() const { return impl_->scenario; }

}  // namespace wc::sim
