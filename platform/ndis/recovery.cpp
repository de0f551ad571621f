#include "platform/ndis/recovery.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/eventloop.h"
#include "platform/base/strutil.h"

namespace wc::ndis::recovery {

namespace {

// Whether a device was opened by name: its device name, or on the oldest systems
// its instance, the last part of its driver key ("0001").
bool Names(const DeviceRecord& rec, const std::string& name) {
  if (EqualsNoCase(rec.deviceName(), name)) return true;
  const std::string& key = rec.driverKeyName;
  return !name.empty() && key.size() > name.size() && key[key.size() - name.size() - 1] == '\\' &&
         EqualsNoCase(std::string_view(key).substr(key.size() - name.size()), name);
}

struct Watched {
  std::weak_ptr<Driver> driver;
  bool openOnly = false;  // probed by opening alone (the open had failed)
  std::uint32_t oid = 0;
  std::uint32_t length = 0;
};

struct State {
  std::mutex mu;
  std::map<std::string, Watched> devices;  // by device name
  std::weak_ptr<Driver> emptyDriver;        // a driver that listed nothing (none when expired)
  bool watchingDriver = false;
  std::map<int, std::function<void(const DeviceRecord&)>> observers;
  int nextObserver = 1;
  std::uint64_t intervalMs = kDefaultProbeMs;
  // The pending probe: its loop and a generation, so that a probe scheduled on a
  // loop that was replaced meanwhile does nothing when (if ever) it runs.
  EventLoop* loop = nullptr;
  int call = -1;
  std::uint64_t generation = 0;
};

State& state() {
  static State* s = new State;  // outlives every static that may still close an adapter
  return *s;
}

bool Answered(Status s) { return !IsSilence(s) && s != Status::AdapterRemoved && s != Status::InvalidHandle; }

void Schedule(State& s, bool fresh);

void Probe(std::uint64_t generation) {
  State& s = state();
  std::vector<std::pair<std::string, Watched>> todo;
  std::shared_ptr<Driver> empty;
  bool watchedDriver = false;
  {
    std::lock_guard lock(s.mu);
    if (generation != s.generation) return;
    s.call = -1;
    s.loop = nullptr;
    todo.assign(s.devices.begin(), s.devices.end());
    empty = s.emptyDriver.lock();
    watchedDriver = s.watchingDriver;
  }
  std::shared_ptr<Driver> installed = installedDriver();
  std::vector<std::string> gone;
  std::vector<std::pair<std::string, DeviceRecord>> recovered;
  for (const auto& [name, w] : todo) {
    std::shared_ptr<Driver> d = w.driver.lock();
    if (!d || d != installed) {
      gone.push_back(name);
      continue;
    }
    std::intptr_t h = d->open(name);
    if (h < 0) continue;
    Status st = Status::Success;
    if (!w.openOnly) {
      std::vector<std::uint8_t> scratch(w.length);
      Request r;
      r.type = RequestType::Query;
      r.oid = w.oid;
      r.length = w.length;
      r.buffer = scratch.empty() ? nullptr : scratch.data();
      st = d->request(h, r);
    }
    d->close(h);
    if (!Answered(st)) continue;
    for (const auto& rec : d->devices()) {
      if (!Names(rec, name)) continue;
      recovered.emplace_back(name, rec);
      break;
    }
  }
  // The driver that listed nothing: every device it lists now, once it also
  // names the net-card path the program builds the devices' keys from.
  bool driverDone = false;
  if (watchedDriver) {
    if (!empty || empty != installed) {
      driverDone = true;
    } else if (!empty->netCardRegistryPath().empty()) {
      std::vector<DeviceRecord> listed = empty->devices();
      if (!listed.empty()) {
        driverDone = true;
        // Each device once, also one its own watch found answering in this probe.
        for (const auto& rec : listed) {
          const bool told = std::any_of(recovered.begin(), recovered.end(),
                                        [&](const auto& r) { return Names(rec, r.first); });
          if (!told) recovered.emplace_back(rec.deviceName(), rec);
        }
      }
    }
  }
  std::vector<std::function<void(const DeviceRecord&)>> observers;
  {
    std::lock_guard lock(s.mu);
    for (const auto& name : gone) s.devices.erase(name);
    for (const auto& [name, rec] : recovered) s.devices.erase(name);
    // A driver watch started again meanwhile (by an observer's call) is a new one.
    if (driverDone && s.emptyDriver.lock() == empty) {
      s.watchingDriver = false;
      s.emptyDriver.reset();
    }
    for (auto& [id, fn] : s.observers) observers.push_back(fn);
    if (!s.devices.empty() || s.watchingDriver) Schedule(s, false);
  }
  for (const auto& [name, rec] : recovered)
    for (auto& fn : observers) fn(rec);
}

// With s.mu held. A probe still pending is abandoned rather than cancelled: its
// loop may have been replaced by another one (even at the same address), where
// its id would name someone else's call; if it ever runs, it does nothing.
void Schedule(State& s, bool fresh) {
  EventLoop& loop = wc::currentLoop();
  if (!fresh && s.call >= 0 && s.loop == &loop) return;
  std::uint64_t generation = ++s.generation;
  s.loop = &loop;
  s.call = loop.callAfter(s.intervalMs, [generation] { Probe(generation); });
}

}  // namespace

void watch(std::shared_ptr<Driver> driver, const std::string& deviceName, std::uint32_t probeOid,
           std::uint32_t probeLength) {
  if (!driver || deviceName.empty()) return;
  State& s = state();
  std::lock_guard lock(s.mu);
  s.devices[deviceName] = Watched{driver, false, probeOid, probeLength};
  // Scheduled afresh on the loop installed now: a probe left pending on an
  // earlier loop may never run.
  Schedule(s, true);
}

void watchOpen(std::shared_ptr<Driver> driver, const std::string& deviceName) {
  if (!driver || deviceName.empty()) return;
  State& s = state();
  std::lock_guard lock(s.mu);
  // A device already watched for its last query keeps that (stronger) probe.
  auto it = s.devices.find(deviceName);
  if (it != s.devices.end() && it->second.driver.lock() == driver) return;
  s.devices[deviceName] = Watched{driver, true, 0, 0};
  Schedule(s, true);
}

void watchDriver(std::shared_ptr<Driver> driver) {
  if (!driver) return;
  State& s = state();
  std::lock_guard lock(s.mu);
  s.emptyDriver = driver;
  s.watchingDriver = true;
  Schedule(s, true);
}

void forgetDriver(const std::shared_ptr<Driver>& driver) {
  State& s = state();
  std::lock_guard lock(s.mu);
  if (s.emptyDriver.lock() != driver) return;
  s.emptyDriver.reset();
  s.watchingDriver = false;
}

bool watchingDriver() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.watchingDriver;
}

void forget(const std::string& deviceName) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.devices.erase(deviceName);
  // A pending probe with nothing left to do finds the list empty and stops.
}

void forgetAll() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.devices.clear();
  s.emptyDriver.reset();
  s.watchingDriver = false;
  // A pending probe is abandoned too: its loop may be about to go.
  ++s.generation;
  s.call = -1;
  s.loop = nullptr;
}

std::size_t watchedCount() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.devices.size();
}

int addObserver(std::function<void(const DeviceRecord&)> observer) {
  State& s = state();
  std::lock_guard lock(s.mu);
  int id = s.nextObserver++;
  s.observers[id] = std::move(observer);
  return id;
}

void removeObserver(int id) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.observers.erase(id);
}

void setProbeIntervalMs(std::uint64_t ms) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.intervalMs = ms == 0 ? kDefaultProbeMs : ms;
}

}  // namespace wc::ndis::recovery
