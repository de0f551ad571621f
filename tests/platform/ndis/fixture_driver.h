// A small scripted driver for the request-library, channel, socket and device
// inventory tests: per-adapter OID values, scripted refusals, a log of what it
// was asked, and plug/unplug of devices.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ndis/driver.h"

namespace wc::ndis::testing {

// The log entry for one request, copied when the request arrives, so later changes to the caller's
// buffer don't show here. A null buffer and a zero-length one both leave data empty; only
// nullBuffer tells them apart.
struct SeenRequest {
  RequestType type = RequestType::Query;
  std::uint32_t oid = 0;
  std::uint32_t length = 0;
  bool nullBuffer = true;
  std::vector<std::uint8_t> data;  // the buffer as the driver received it
};

// What a refused OID gets back: status becomes the result and needed is written to the request's
// bytesNeeded, so a test can script a size hint along with the failure.
struct Refusal {
  Status status = Status::Failure;
  std::uint32_t needed = 0;
};

// One mutex guards all the mutable state. The request hook and the device listener are copied
// under it but called after it is released, because std::mutex is not recursive and a callback
// that used seen() or devices() would otherwise deadlock.
class FixtureDriver : public Driver {
 public:
  // One device (and adapter) per record; the adapter opens under record.deviceName().
  FixtureDriver() : devices_{defaultDevice(0)} {}
  explicit FixtureDriver(std::vector<DeviceRecord> devices) : devices_(std::move(devices)) {}

  // The number n goes into the GUID, instance id, driver key and friendly name: 1 gives a GUID
  // ending in 6201 and a key ending in \0001. The GUID takes only the low 8 bits, so 0 and 256
  // share one; keep n below 256 for distinct adapters.
  static DeviceRecord defaultDevice(int n = 0) {
    DeviceRecord d;
    char guid[64];
    std::snprintf(guid, sizeof guid, "{6B29FC40-CA47-1067-B31D-00DD010662%02X}", n & 0xFF);
    d.instanceId = "PCI\\VEN_1D9C&DEV_0120\\4&2F1B&0&00E" + std::to_string(n);
    d.hardwareIds = {"PCI\\VEN_1D9C&DEV_0120", "PCI\\VEN_1D9C&DEV_0120&CC_0280"};
    d.driverKeyName = "{4D36E972-E325-11CE-BFC1-08002BE10318}\\000" + std::to_string(n);
    d.friendlyName = "Velmorchp RW1200G Wireless LAN Adapter #" + std::to_string(n);
    d.description = "Wireless LAN Adapter";
    d.netCfgInstanceId = guid;
    return d;
  }

  // ---- scripting (any thread) ----
  void setValue(const std::string& device, std::uint32_t oid, std::vector<std::uint8_t> v) {
    // The key is the name passed to open(), that is deviceName(), not the instance id. No check is
    // made that such a device exists.
    std::lock_guard l(mu_);
    values_[{device, oid}] = std::move(v);
  }
  void refuse(std::uint32_t oid, Refusal r) {
    std::lock_guard l(mu_);
    refusals_[oid] = r;
  }
  void clearRefusal(std::uint32_t oid) {
    std::lock_guard l(mu_);
    // Stored values are untouched by a refusal, so queries find the earlier value again from here
    // on.
    refusals_.erase(oid);
  }
  void setOnRequest(std::function<void(const Request&)> fn) {
    std::lock_guard l(mu_);
    onRequest_ = std::move(fn);
  }
  std::vector<SeenRequest> seen() const {
    std::lock_guard l(mu_);
    return seen_;
  }
  SeenRequest last() const {
    std::lock_guard l(mu_);
    return seen_.empty() ? SeenRequest{} : seen_.back();
  }
  int opens() const {
    std::lock_guard l(mu_);
    return opens_;
  }
  int closes() const {
    std::lock_guard l(mu_);
    return closes_;
  }
  int openHandles() const {
    std::lock_guard l(mu_);
    return int(open_.size());
  }
  std::vector<std::uint8_t> value(const std::string& device, std::uint32_t oid) const {
    std::lock_guard l(mu_);
    auto it = values_.find({device, oid});
    // An empty result means either that nothing is stored or that an empty payload was set.
    return it == values_.end() ? std::vector<std::uint8_t>{} : it->second;
  }

  // ---- device changes: call on the thread of the driver's loop ----
  void plug(const DeviceRecord& d) {
    std::function<void(const DeviceEvent&)> fn;
    {
      std::lock_guard l(mu_);
      devices_.push_back(d);
      // The record is already in the list when the listener runs, so a listener that calls
      // devices() finds it.
      fn = listener_;
    }
    if (fn) fn(DeviceEvent{DeviceEvent::Kind::Arrival, d});
  }
  void unplug(const std::string& instanceId) {
    std::function<void(const DeviceEvent&)> fn;
    DeviceRecord gone;
    {
      std::lock_guard l(mu_);
      for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (it->instanceId != instanceId) continue;
        // Copied before the erase destroys the element, since the removal event carries the full
        // record.
        gone = *it;
        devices_.erase(it);
        break;
      }
      fn = listener_;
    }
    // An instance id that matched nothing leaves gone empty, and no event is sent.
    if (fn && !gone.instanceId.empty()) fn(DeviceEvent{DeviceEvent::Kind::Removal, gone});
  }
  bool hasListener() const {
    std::lock_guard l(mu_);
    return bool(listener_);
  }

  // ---- Driver ----
  std::intptr_t open(const std::string& name) override {
    std::lock_guard l(mu_);
    for (const auto& d : devices_) {
      if (d.deviceName() != name) continue;
      ++opens_;
      // Handles count up from 100 and are not reused, so a request on a closed handle gets
      // InvalidHandle instead of reaching a newer adapter.
      std::intptr_t h = next_++;
      open_[h] = name;
      return h;
    }
    return -1;
  }
  void close(std::intptr_t h) override {
    std::lock_guard l(mu_);
    // Only a handle that was really open counts, so a second close of the same handle leaves
    // closes() unchanged.
    if (open_.erase(h)) ++closes_;
  }
  Status request(std::intptr_t h, Request& r) override {
    std::function<void(const Request&)> hook;
    {
      std::lock_guard l(mu_);
      hook = onRequest_;
    }
    // Runs before the request is logged and without the lock, so the hook may block or call
    // seen(), which does not yet hold this request.
    if (hook) hook(r);
    std::lock_guard l(mu_);
    SeenRequest s{r.type, r.oid, r.length, r.buffer == nullptr, {}};
    if (r.buffer) s.data.assign(r.buffer, r.buffer + r.length);
    // Logged ahead of every check, so requests with a bad handle or a scripted refusal appear in
    // seen() too.
    seen_.push_back(std::move(s));
    auto it = open_.find(h);
    if (it == open_.end()) return Status::InvalidHandle;
    auto ref = refusals_.find(r.oid);
    // Looked up before the type is considered: a refusal covers queries and sets on every adapter,
    // and a refused set stores nothing.
    if (ref != refusals_.end()) {
      r.bytesNeeded = ref->second.needed;
      return ref->second.status;
    }
    auto key = std::make_pair(it->second, r.oid);
    if (r.type == RequestType::Set) {
      // A set replaces the value that later queries of this OID on this adapter return; without a
      // buffer it stores an empty one.
      values_[key] = r.buffer ? std::vector<std::uint8_t>(r.buffer, r.buffer + r.length) : std::vector<std::uint8_t>{};
      r.bytesTransferred = r.length;
      return Status::Success;
    }
    auto v = values_.find(key);
    if (v == values_.end()) return Status::NotSupported;
    // A 6-byte value asked for with a 4-byte buffer reports bytesNeeded 6 and copies nothing.
    if (v->second.size() > r.length) {
      r.bytesNeeded = std::uint32_t(v->second.size());
      return Status::BufferTooShort;
    }
    // An empty value skips the copy because memcpy must not be given null pointers, even for zero
    // bytes. A value shorter than the buffer leaves the remaining bytes as they were.
    if (!v->second.empty()) std::memcpy(r.buffer, v->second.data(), v->second.size());
    r.bytesTransferred = std::uint32_t(v->second.size());
    return Status::Success;
  }
  std::string netCardRegistryPath() override {
    return "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
  }
  std::vector<DeviceRecord> devices() override {
    std::lock_guard l(mu_);
    return devices_;
  }
  void setDeviceListener(std::function<void(const DeviceEvent&)> fn) override {
    std::lock_guard l(mu_);
    listener_ = std::move(fn);
  }
  std::vector<IpAdapter> ipAdapters() override {
    IpAdapter a;
    a.name = "{6B29FC40-CA47-1067-B31D-00DD01066200}";
    a.description = "Wireless LAN Adapter";
    a.addresses = {{"192.168.7.20", "255.255.255.0"}, {"10.0.0.2", "255.0.0.0"}};
    a.gateways = {"192.168.7.1"};
    a.dhcpEnabled = true;
    a.index = 3;
    return {a};
  }
  std::vector<std::string> dnsServers() override { return {"192.168.7.1", "9.9.9.9"}; }

 private:
  mutable std::mutex mu_;
  std::vector<DeviceRecord> devices_;
  std::map<std::pair<std::string, std::uint32_t>, std::vector<std::uint8_t>> values_;
  std::map<std::uint32_t, Refusal> refusals_;
  std::map<std::intptr_t, std::string> open_;
  std::intptr_t next_ = 100;
  int opens_ = 0;
  int closes_ = 0;
  std::vector<SeenRequest> seen_;
  std::function<void(const Request&)> onRequest_;
  std::function<void(const DeviceEvent&)> listener_;
};

// Lowest byte first, whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
inline std::vector<std::uint8_t> le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

}  // namespace wc::ndis::testing
