/*
 * Holds the one driver this process uses and makes a default one on first demand. All state sits
 * in a single registry behind a mutex: the current driver, the default factory and the observers.
 * currentDriver() fills the slot when it is empty, and installDriver() replaces it and then runs
 * the observers. Foreign code, meaning the factory and the observers, runs with the mutex
 * released, so it may call back into these functions.
 */
#include "platform/ndis/driver.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ndis/socketdriver.h"

namespace wc::ndis {

namespace {

// What a system without any of our adapters looks like.
class NoAdapterDriver : public Driver {
 public:
  std::intptr_t open(const std::string&) override { return -1; }
  void close(std::intptr_t) override {}
  Status request(std::intptr_t, Request&) override { return Status::InvalidHandle; }
  std::string netCardRegistryPath() override {
    return "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
  }
  std::vector<DeviceRecord> devices() override { return {}; }
  void setDeviceListener(std::function<void(const DeviceEvent&)>) override {}
};

struct Registry {
  std::mutex mu;
  std::shared_ptr<Driver> current;
  DriverFactory factory;
  std::map<int, std::function<void()>> observers;
  int nextObserver = 1;
};

Registry& reg() {
  static Registry* r = new Registry;  // outlives every static that may still use the driver
  return *r;
}

}  // namespace

std::shared_ptr<Driver> currentDriver() {
  Registry& r = reg();
  std::unique_lock lock(r.mu);
  if (r.current) return r.current;
  const char* sock = std::getenv("WCPANEL_DRIVER_SOCKET");
  std::shared_ptr<Driver> d;
  // A variable that is set but empty counts as unset.
  if (sock && *sock) {
    d = std::make_shared<SocketDriver>(sock);
  } else if (r.factory) {
    DriverFactory f = r.factory;
    lock.unlock();  // the factory may itself look at the registry
    d = f();
    lock.lock();
    // The slot may have been filled while the lock was open. The driver already there wins and d
    // is dropped, so that callers share one driver.
    if (r.current) return r.current;
  }
  // Also reached when the factory returned null. The result is stored, so the factory is not asked
  // again until installDriver(nullptr) empties the slot.
  if (!d) d = std::make_shared<NoAdapterDriver>();
  r.current = d;
  return d;
}

std::shared_ptr<Driver> installedDriver() {
  Registry& r = reg();
  std::lock_guard lock(r.mu);
  return r.current;
}

void installDriver(std::shared_ptr<Driver> driver) {
  Registry& r = reg();
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard lock(r.mu);
    r.current = std::move(driver);
    // Copied so that an observer may add or remove observers without disturbing the loop below.
    for (auto& [id, fn] : r.observers) observers.push_back(fn);
  }
  for (auto& fn : observers) fn();
}

int addDriverInstalledObserver(std::function<void()> observer) {
  Registry& r = reg();
  std::lock_guard lock(r.mu);
  int id = r.nextObserver++;
  r.observers[id] = std::move(observer);
  return id;
}

void removeDriverInstalledObserver(int id) {
  Registry& r = reg();
  std::lock_guard lock(r.mu);
  r.observers.erase(id);
}

void setDefaultDriverFactory(DriverFactory factory) {
  Registry& r = reg();
  std::lock_guard lock(r.mu);
  // Affects the next creation only; a current driver stays.
  r.factory = std::move(factory);
}

const char* StatusText(Status s) {
  switch (s) {
    case Status::Success: return "success";
    case Status::Failure: return "failure";
    case Status::InvalidLength: return "invalid length";
    case Status::BufferTooShort: return "buffer too short";
    case Status::InvalidData: return "invalid data";
    case Status::NotSupported: return "not supported";
    case Status::AdapterRemoved: return "adapter removed";
    case Status::InvalidHandle: return "invalid handle";
    case Status::TransportError: return "transport error";
  }
  return "unknown status";
}

}  // namespace wc::ndis
