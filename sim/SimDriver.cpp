/*
 * Presents the simulated cards and air as a network driver that callers open, query and set. The
 * constructor loads the scenario, installs the cards in the registry and starts the plugged ones.
 * Calls that depend on the link first go through Fault, which may fail or delay them, and then
 * through Advance, because simulated time moves only when asked. A handle holds a card's index and
 * generation, so it stops working once that card is started again.
 */
#include "sim/SimDriver.h"

#include <ctime>

#include "platform/base/strutil.h"
#include "platform/registry/registry.h"
#include "sim/SimDriverImpl.h"

namespace wc::sim {

SimDriver::SimDriver(Scenario scenario) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.scenario = std::move(scenario);
  // The random sequence follows from the scenario's seed.
  m.rng.s = m.scenario.seed;
  m.loadMs = m.Now();
  m.lastStepMs = m.loadMs;
  m.epochUnix = m.scenario.clockEpoch ? *m.scenario.clockEpoch : static_cast<std::int64_t>(std::time(nullptr));
  for (const auto& n : m.scenario.networks) {
    AirNetwork a;
    a.conf = n;
    // The signal begins at its configured level, around which StepAir lets it drift.
    a.dbm = n.signal;
    m.networks.push_back(a);
  }
  for (const auto& s : m.scenario.stations) {
    AirStation a;
    a.conf = s;
    a.dbm = s.signal;
    m.stations.push_back(a);
  }
  // The cards' installation, the Zero Configuration state and the plugged cards'
  // start from their driver parameters are one transaction on the machine hive:
  // one commit and one lock at start rather than one per value.
  wc::reg::Transaction install(wc::reg::HKEY_LOCAL_MACHINE);
  for (std::size_t i = 0; i < m.scenario.cards.size(); ++i) {
    CardRt c;
    c.conf = m.scenario.cards[i];
    // The ordinal is the card's index in cards. Handles and scan callbacks find the card by it, so
    // the order must not change later.
    c.ordinal = int(i);
    c.hwRadio = c.conf.hardwareRadio;
    m.Install(c);
    m.cards.push_back(std::move(c));
  }
  m.zcActive = m.scenario.zeroConfigActive;
  // This lookup needs the cards already in place. The managed list holds GUIDs in upper case
  // without braces, hence the 36 characters from position 1; an unknown id is skipped.
  for (const auto& id : m.scenario.zeroConfigManaged)
    if (CardRt* c = m.Card(id)) m.zcManaged.insert(ToUpperAscii(c->conf.guid.substr(1, 36)));
  m.WriteZeroConfig();
  for (auto& c : m.cards) {
    // An unplugged card remains installed in the registry but gets no run state from its
    // parameters yet.
    if (!c.conf.plugged) continue;
    c.plugged = true;
    m.Start(c, m.loadMs);
  }
  install.Commit();
}

// Pending scan callbacks point into the implementation, so they are cancelled before it is
// destroyed.
SimDriver::~SimDriver() {
  for (auto& c : impl_->cards)
    if (c.st.scanCall) wc::currentLoop().cancel(c.st.scanCall);
}

// True tells the caller to fail. A delay sleeps here and then returns false, so the call goes on
// normally. The cut flag lets request report a transport error instead of a plain failure.
bool SimDriver::Impl::Fault(CallKind kind, std::uint32_t oid, bool* cut) {
  FaultAction a = faults.onCall(kind, oid);
  if (cut) *cut = a.hit && a.mode == FaultMode::Cut;
  if (!a.hit) return false;
  if (a.mode != FaultMode::Delay) return true;
  wc::currentLoop().sleepMs(a.delayMs);
  return false;
}

// Takes the device name in any case or the exact instance, and finds plugged cards only; -1 means
// failure.
std::intptr_t SimDriver::open(const std::string& deviceName) {
  Impl& m = *impl_;
  if (m.Fault(CallKind::Open, 0)) return -1;
  m.Advance();
  for (auto& c : m.cards) {
    if (!c.plugged) continue;
    if (EqualsNoCase(deviceName, c.deviceName()) || deviceName == c.conf.instance) {
      std::intptr_t h = m.nextHandle++;
      HandleRt rt;
      rt.card = c.ordinal;
      rt.generation = c.generation;
      m.handles[h] = rt;
      return h;
    }
  }
  return -1;
}

// A close cannot be refused: a fault only delays it.
void SimDriver::close(std::intptr_t handle) {
  impl_->Fault(CallKind::Close, 0);
  impl_->handles.erase(handle);
}

Status SimDriver::request(std::intptr_t handle, Request& r) {
  Impl& m = *impl_;
  // Cleared before the checks, so a request that is turned away reports no bytes.
  r.bytesTransferred = 0;
  r.bytesNeeded = 0;
  bool cut = false;
  if (m.Fault(r.type == RequestType::Set ? CallKind::Set : CallKind::Query, r.oid, &cut))
    return cut ? Status::TransportError : Status::Failure;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return Status::InvalidHandle;
  CardRt& c = m.cards[std::size_t(it->second.card)];
  // A handle opened in generation 1 is refused once Start has raised the card to 2, even though
  // the card is plugged in again.
  if (!c.plugged || c.generation != it->second.generation) return Status::AdapterRemoved;
  if (c.hung) return Status::Failure;
  // Due scans and link changes are applied first, so the answer reflects the present.
  m.Advance();
  return m.Handle(c, it->second, r);
}

std::string SimDriver::netCardRegistryPath() {
  if (impl_->Fault(CallKind::NetCardPath, 0)) return "";
  return kNetClassPath;
}

std::vector<wc::ndis::DeviceRecord> SimDriver::devices() {
  std::vector<wc::ndis::DeviceRecord> out;
  if (impl_->Fault(CallKind::Devices, 0)) return out;
  for (const auto& c : impl_->cards)
    if (c.plugged) out.push_back(impl_->Record(c));
  return out;
}

void SimDriver::setDeviceListener(std::function<void(const wc::ndis::DeviceEvent&)> listener) {
  impl_->listener = std::move(listener);
}

std::vector<wc::ndis::IpAdapter> SimDriver::ipAdapters() {
  Impl& m = *impl_;
  std::vector<wc::ndis::IpAdapter> out;
  if (m.Fault(CallKind::IpAdapters, 0)) return out;
  m.Advance();
  for (const auto& c : m.cards) {
    if (!c.plugged) continue;
    wc::ndis::IpAdapter a;
    a.name = c.conf.guid;
    a.description = c.conf.description;
    bool has = c.st.associated && !c.st.ip.empty() && !c.hung;
    a.addresses.push_back({has ? c.st.ip : "0.0.0.0", has ? c.st.mask : "0.0.0.0"});
    if (has && !c.st.gateway.empty()) a.gateways.push_back(c.st.gateway);
    a.dhcpEnabled = c.conf.ip.dhcp;
    a.index = c.interfaceIndex();
    out.push_back(a);
  }
  return out;
}

std::vector<std::string> SimDriver::dnsServers() {
  Impl& m = *impl_;
  if (m.Fault(CallKind::Dns, 0)) return {};
  m.Advance();
  // The first linked card that has servers decides; lists of several cards are not merged.
  for (const auto& c : m.cards)
    if (c.plugged && c.st.associated && !c.st.dns.empty()) return c.st.dns;
  return {};
}

// An explicit path wins over the environment variable, and an empty variable counts as unset.
std::shared_ptr<SimDriver> CreateSimDriver(const std::string& path) {
  if (!path.empty()) return std::make_shared<SimDriver>(LoadScenarioFile(path));
  if (const char* env = std::getenv("WCPANEL_SCENARIO"); env && *env)
    return std::make_shared<SimDriver>(LoadScenarioFile(env));
  return std::make_shared<SimDriver>(ParseScenario(DefaultScenarioText(), "<built-in default scenario>"));
}

}  // namespace wc::sim
