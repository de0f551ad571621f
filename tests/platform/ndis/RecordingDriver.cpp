#include "tests/platform/ndis/RecordingDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/base/bytes.h"

namespace wc::test {

using wc::ndis::DeviceEvent;
using wc::ndis::DeviceRecord;
using wc::ndis::RequestType;
using wc::ndis::Status;

// Lowest byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
std::vector<std::uint8_t> Le32(std::uint32_t v) {
  std::vector<std::uint8_t> b(4);
  wc::StoreLe32(b.data(), v);
  return b;
}

std::vector<std::uint8_t> Le32s(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  for (auto v : values) {
    auto b = Le32(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// A query for 0x10 with the two bytes 0A FF reads "Q 0x10 len 2 [a ff]". Hex mode sticks to the
// stream, so it is switched back to keep the length decimal, and the cast to int stops bytes from
// printing as characters. The length can be above zero with empty brackets when the request had no
// buffer.
std::string Describe(const Recorded& r) {
  std::ostringstream s;
  s << (r.type == RequestType::Query ? "Q " : "S ") << std::hex << "0x" << r.oid << std::dec << " len " << r.length
    << " [";
  for (std::size_t i = 0; i < r.payload.size(); ++i) {
    if (i) s << ' ';
    s << std::hex << int(r.payload[i]) << std::dec;
  }
  s << "]";
  return s.str();
}

std::string Describe(const std::vector<Recorded>& rs) {
  std::string out;
  for (const auto& r : rs) out += Describe(r) + "\n";
  return out;
}

// Starts with no device records: open() accepts this one name until plug() adds more.
RecordingDriver::RecordingDriver(std::string deviceName) : deviceName_(std::move(deviceName)) {}

// Also loads one adapter and two DNS servers, so tests of the IP queries have known data without
// further setup.
RecordingDriver::RecordingDriver(std::vector<DeviceRecord> devices) : devices_(std::move(devices)) {
  wc::ndis::IpAdapter a;
  a.name = "{6B29FC40-CA47-1067-B31D-00DD01066200}";
  a.description = "Wireless LAN Adapter";
  a.addresses = {{"192.168.7.20", "255.255.255.0"}, {"10.0.0.2", "255.0.0.0"}};
  a.gateways = {"192.168.7.1"};
  a.dhcpEnabled = true;
  a.index = 3;
  ipAdaptersList = {a};
  dnsList = {"192.168.7.1", "9.9.9.9"};
}

std::shared_ptr<RecordingDriver> RecordingDriver::WithDevices(std::vector<DeviceRecord> devices) {
  return std::make_shared<RecordingDriver>(std::move(devices));
}

DeviceRecord RecordingDriver::defaultDevice(int n) {
  DeviceRecord d;
  char guid[64];
  // Masking to one byte keeps the GUID at its fixed length. Device 10 ends in 0A, and the endings
  // repeat from 256 on, while the instance id uses the full decimal number and stays distinct.
  std::snprintf(guid, sizeof guid, "{6B29FC40-CA47-1067-B31D-00DD010662%02X}", n & 0xFF);
  d.instanceId = "PCI\\VEN_1D9C&DEV_0120\\4&2F1B&0&00E" + std::to_string(n);
  d.hardwareIds = {"PCI\\VEN_1D9C&DEV_0120", "PCI\\VEN_1D9C&DEV_0120&CC_0280"};
  d.driverKeyName = "{4D36E972-E325-11CE-BFC1-08002BE10318}\\000" + std::to_string(n);
  d.friendlyName = "Velmorchp RW1200G Wireless LAN Adapter #" + std::to_string(n);
  d.description = "Wireless LAN Adapter";
  d.netCfgInstanceId = guid;
  return d;
}

// ---- script -----------------------------------------------------------------------

void RecordingDriver::Answer(std::uint32_t oid, std::vector<std::uint8_t> data) {
  std::lock_guard l(mu_);
  // The size has to be read before data is moved away. Storing it as the transferred count marks
  // the answer as one that must fit whole, which request() checks.
  auto n = std::uint32_t(data.size());
  answers_[oid] = Scripted{Status::Success, std::move(data), n, 0};
}

void RecordingDriver::AnswerCount(std::uint32_t oid, std::vector<std::uint8_t> data, std::uint32_t transferred) {
  std::lock_guard l(mu_);
  // A count that differs from the data size turns off the "too short" reply in request(), so a
  // test can make the driver report more or fewer bytes than it delivers.
  answers_[oid] = Scripted{Status::Success, std::move(data), transferred, 0};
}

void RecordingDriver::Fail(std::uint32_t oid, std::uint32_t bytesNeeded, Status status) {
  std::lock_guard l(mu_);
  answers_[oid] = Scripted{status, {}, 0, bytesNeeded};
}

void RecordingDriver::Handle(std::uint32_t oid, Handler h) {
  // A handler takes over both sets and queries for this oid and outranks the other scripts.
  std::lock_guard l(mu_);
  handlers_[oid] = std::move(h);
}

void RecordingDriver::RefuseSet(std::uint32_t oid) {
  // The set still counts as sent: its value is stored and its length reported before the failure
  // is returned.
  std::lock_guard l(mu_);
  refusedSets_.insert(oid);
}

void RecordingDriver::setValue(const std::string& device, std::uint32_t oid, std::vector<std::uint8_t> v) {
  // Stored per device, whereas answers and refusals apply to an oid on whichever device is asked.
  std::lock_guard l(mu_);
  values_[{device, oid}] = std::move(v);
}

void RecordingDriver::refuse(std::uint32_t oid, Refusal r) {
  std::lock_guard l(mu_);
  refusals_[oid] = r;
}

void RecordingDriver::clearRefusal(std::uint32_t oid) {
  std::lock_guard l(mu_);
  refusals_.erase(oid);
}

void RecordingDriver::setOnRequest(std::function<void(const wc::ndis::Request&)> fn) {
  // The hook runs before the request is recorded and before its handle is checked.
  std::lock_guard l(mu_);
  before_ = std::move(fn);
}

// ---- what it saw --------------------------------------------------------------------

std::vector<Recorded> RecordingDriver::seen() const {
  // Returns a copy, so a test can walk it while other threads keep sending.
  std::lock_guard l(mu_);
  return requests_;
}

// With nothing recorded this gives a default record instead of reading an empty list.
Recorded RecordingDriver::last() const {
  std::lock_guard l(mu_);
  return requests_.empty() ? Recorded{} : requests_.back();
}

std::vector<Recorded> RecordingDriver::sets() const {
  std::lock_guard l(mu_);
  std::vector<Recorded> out;
  for (const auto& r : requests_)
    if (r.type == RequestType::Set) out.push_back(r);
  return out;
}

// Forgets the recorded requests and nothing else; scripts, stored values and open counters stay.
void RecordingDriver::clear() {
  std::lock_guard l(mu_);
  requests_.clear();
}

int RecordingDriver::opens() const {
  std::lock_guard l(mu_);
  return opens_;
}

int RecordingDriver::closes() const {
  std::lock_guard l(mu_);
  return closes_;
}

int RecordingDriver::openHandles() const {
  std::lock_guard l(mu_);
  return int(open_.size());
}

// A value that was not set and one stored empty look the same here.
std::vector<std::uint8_t> RecordingDriver::value(const std::string& device, std::uint32_t oid) const {
  std::lock_guard l(mu_);
  auto it = values_.find({device, oid});
  return it == values_.end() ? std::vector<std::uint8_t>{} : it->second;
}

// ---- devices ------------------------------------------------------------------------

void RecordingDriver::plug(const DeviceRecord& d) {
  std::function<void(const DeviceEvent&)> fn;
  {
    // The device is in the list before the listener hears of it, so a listener that opens it or
    // asks for devices() finds it.
    std::lock_guard l(mu_);
    devices_.push_back(d);
    fn = listener_;
  }
  if (fn) fn(DeviceEvent{DeviceEvent::Kind::Arrival, d});
}

void RecordingDriver::unplug(const std::string& instanceId) {
  std::function<void(const DeviceEvent&)> fn;
  DeviceRecord gone;
  {
    std::lock_guard l(mu_);
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
      if (it->instanceId != instanceId) continue;
      // Copied before the erase because the removal event still needs the record. Handles already
      // open on the device stay valid.
      gone = *it;
      devices_.erase(it);
      break;
    }
    fn = listener_;
  }
  // An unknown id leaves the record empty, and then no event is sent.
  if (fn && !gone.instanceId.empty()) fn(DeviceEvent{DeviceEvent::Kind::Removal, gone});
}

bool RecordingDriver::hasListener() const {
  std::lock_guard l(mu_);
  return bool(listener_);
}

// ---- wc::ndis::Driver -----------------------------------------------------------------

bool RecordingDriver::opensUnder(const std::string& name) const {
  if (!deviceName_.empty() && name == deviceName_) return true;
  // As drivers of the oldest systems do, a device also opens by its instance, the
  // last part of its driver key.
  return std::any_of(devices_.begin(), devices_.end(), [&](const DeviceRecord& d) {
    const std::string& key = d.driverKeyName;
    const bool byInstance = !name.empty() && key.size() > name.size() && key[key.size() - name.size() - 1] == '\\' &&
                            key.compare(key.size() - name.size(), name.size(), name) == 0;
    return d.deviceName() == name || byInstance;
  });
}

// Refused names return -1 and are not counted. Handle numbers go up and are not used again, so a
// stale handle cannot reach a newer device.
std::intptr_t RecordingDriver::open(const std::string& deviceName) {
  std::lock_guard l(mu_);
  if (!opensUnder(deviceName)) return -1;
  ++opens_;
  std::intptr_t h = next_++;
  open_[h] = deviceName;
  return h;
}

void RecordingDriver::close(std::intptr_t h) {
  std::lock_guard l(mu_);
  // Closing an unknown or already closed handle changes nothing, so closes() counts real closes.
  if (open_.erase(h)) ++closes_;
}

Status RecordingDriver::request(std::intptr_t h, wc::ndis::Request& r) {
  std::function<void(const wc::ndis::Request&)> before;
  {
    std::lock_guard l(mu_);
    before = before_;
  }
  if (before) before(r);

  // Copies the input before it is answered, because a query's answer overwrites the same buffer.
  Recorded rec{r.type, r.oid, r.length, {}, r.buffer == nullptr};
  if (r.buffer && r.length) rec.payload.assign(r.buffer, r.buffer + r.length);
  Handler handler;
  std::string device;
  {
    std::lock_guard l(mu_);
    // Recorded ahead of the handle check, so requests on a bad handle show up in seen() as well.
    requests_.push_back(rec);
    auto it = open_.find(h);
    if (it == open_.end()) return Status::InvalidHandle;
    device = it->second;
    if (auto hd = handlers_.find(r.oid); hd != handlers_.end()) handler = hd->second;
  }
  if (onRequest) onRequest(rec);
  // What a handler answers ends here, so a set it accepts is not stored in values_.
  if (handler) return handler(r);

  std::lock_guard l(mu_);
  if (auto ref = refusals_.find(r.oid); ref != refusals_.end()) {
    r.bytesNeeded = ref->second.needed;
    return ref->second.status;
  }
  if (r.type == RequestType::Set) {
    values_[{device, r.oid}] = r.buffer ? std::vector<std::uint8_t>(r.buffer, r.buffer + r.length)
                                        : std::vector<std::uint8_t>{};
    r.bytesTransferred = r.length;
    return refusedSets_.count(r.oid) ? Status::Failure : Status::Success;
  }
  // A scripted answer hides a stored value for the same oid, even one that a set has just written.
  if (auto it = answers_.find(r.oid); it != answers_.end()) {
    const Scripted& a = it->second;
    if (a.status != Status::Success) {
      r.bytesNeeded = a.needed;
      return a.status;
    }
    // A variable answer that does not fit reports the size it needs.
    if (a.data.size() > r.length && a.transferred == a.data.size()) {
      r.bytesNeeded = std::uint32_t(a.data.size());
      return Status::BufferTooShort;
    }
    // Reached when the data fits or the count was chosen by hand. With 8 bytes of data, a count of
    // 4 and room for 6, six bytes are copied and 4 reported; with 4 bytes, a count of 8 and room
    // for 6, four are copied and 6 reported.
    std::size_t n = std::min<std::size_t>(a.data.size(), r.length);
    if (n) std::memcpy(r.buffer, a.data.data(), n);
    r.bytesTransferred = std::min<std::uint32_t>(a.transferred, r.length);
    return Status::Success;
  }
  auto v = values_.find({device, r.oid});
  // Neither scripted nor stored means the oid is unknown to this device, and the needed size of 0
  // tells the caller that a larger buffer will not help.
  if (v == values_.end()) {
    r.bytesNeeded = 0;
    return Status::NotSupported;
  }
  if (v->second.size() > r.length) {
    r.bytesNeeded = std::uint32_t(v->second.size());
    return Status::BufferTooShort;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (!v->second.empty()) std::memcpy(r.buffer, v->second.data(), v->second.size());
  r.bytesTransferred = std::uint32_t(v->second.size());
  return Status::Success;
}

std::vector<DeviceRecord> RecordingDriver::devices() {
  std::lock_guard l(mu_);
  return devices_;
}

void RecordingDriver::setDeviceListener(std::function<void(const DeviceEvent&)> listener) {
  std::lock_guard l(mu_);
  // An empty function removes the listener, after which hasListener() is false and plugging is
  // silent.
  listener_ = std::move(listener);
}

std::vector<wc::ndis::IpAdapter> RecordingDriver::ipAdapters() {
  std::lock_guard l(mu_);
  return ipAdaptersList;
}

std::vector<std::string> RecordingDriver::dnsServers() {
  std::lock_guard l(mu_);
  return dnsList;
}

}  // namespace wc::test
