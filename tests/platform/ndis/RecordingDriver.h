// The scripted driver of the tests: it records every request that reaches it
// (query or set, OID, length, the buffer as it arrived), answers from a script,
// and plays devices that come and go. Installed as the request library's driver
// (or served on a socket), so the real request library, channel and transport
// carry the requests to it.
//
// Script, in the order a query looks it up:
//   Handle(oid, fn)          full control of one OID, both directions;
//   refuse(oid, refusal)     queries and sets of the OID fail with that status;
//   Answer(oid, data) ...    the answer to every adapter's query of the OID
//                            (Fail: a failing query; AnswerCount: a wrong count);
//   setValue(device, oid, v) the answer to one adapter's query; a set of an OID
//                            stores its payload as that adapter's value too.
// A query none of these covers fails NotSupported; one whose value does not fit
// its buffer fails BufferTooShort with the size. Sets succeed (RefuseSet: fail).
//
// Thread-safe: a socket server in another thread may serve it while the test
// looks at what it saw (seen(), last() return copies).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ndis/driver.h"

namespace wc::test {

struct Recorded {
  wc::ndis::RequestType type = wc::ndis::RequestType::Query;
  std::uint32_t oid = 0;
  std::uint32_t length = 0;
  std::vector<std::uint8_t> payload;  // the buffer as it reached the driver
  bool nullBuffer = false;            // no buffer at all (not compared by ==)
  bool operator==(const Recorded& o) const {
    return type == o.type && oid == o.oid && length == o.length && payload == o.payload;
  }
};

inline Recorded Q(std::uint32_t oid, std::uint32_t length, std::vector<std::uint8_t> payload = {}) {
  if (payload.empty()) payload.assign(length, 0);
  return {wc::ndis::RequestType::Query, oid, length, std::move(payload)};
}
inline Recorded S(std::uint32_t oid, std::vector<std::uint8_t> payload) {
  auto n = std::uint32_t(payload.size());
  return {wc::ndis::RequestType::Set, oid, n, std::move(payload)};
}
// Little-endian 32-bit value as payload bytes.
std::vector<std::uint8_t> Le32(std::uint32_t v);
// Payload bytes from several little-endian 32-bit values.
std::vector<std::uint8_t> Le32s(std::initializer_list<std::uint32_t> values);

std::string Describe(const Recorded& r);
std::string Describe(const std::vector<Recorded>& rs);

struct Refusal {
  wc::ndis::Status status = wc::ndis::Status::Failure;
  std::uint32_t needed = 0;
};

class RecordingDriver : public wc::ndis::Driver {
 public:
  using Handler = std::function<wc::ndis::Status(wc::ndis::Request&)>;
  static constexpr const char* kDefaultDeviceName = "\\Device\\{6B29FC40-CA47-1067-B31D-00DD010662DA}";

  // One adapter that opens under deviceName, with no device record.
  explicit RecordingDriver(std::string deviceName = kDefaultDeviceName);
  // One device (and adapter, opening under record.deviceName()) per record, with
  // a sample IP configuration.
  explicit RecordingDriver(std::vector<wc::ndis::DeviceRecord> devices);
  // The usual device-level driver: one device, defaultDevice(0).
  static std::shared_ptr<RecordingDriver> WithDevices(
      std::vector<wc::ndis::DeviceRecord> devices = {defaultDevice(0)});
  // A plausible network device record, different for each n.
  static wc::ndis::DeviceRecord defaultDevice(int n = 0);

  // ---- script ----
  void Answer(std::uint32_t oid, std::vector<std::uint8_t> data);
  // Answers with data but reports `transferred` bytes (cut to the buffer).
  void AnswerCount(std::uint32_t oid, std::vector<std::uint8_t> data, std::uint32_t transferred);
  void AnswerDword(std::uint32_t oid, std::uint32_t v) { Answer(oid, Le32(v)); }
  // Queries of the OID fail.
  void Fail(std::uint32_t oid, std::uint32_t bytesNeeded = 0, wc::ndis::Status status = wc::ndis::Status::Failure);
  void Handle(std::uint32_t oid, Handler h);
  // Sets of this OID are refused by the driver (the program does not notice).
  void RefuseSet(std::uint32_t oid);
  void setValue(const std::string& device, std::uint32_t oid, std::vector<std::uint8_t> v);
  void refuse(std::uint32_t oid, Refusal r);
  void clearRefusal(std::uint32_t oid);
  // Called with each request before anything else happens to it (outside the lock:
  // it may block or end the process).
  void setOnRequest(std::function<void(const wc::ndis::Request&)> fn);
  // Called at each request once recorded, before it is answered (for snapshots of other state).
  std::function<void(const Recorded&)> onRequest;

  // ---- what it saw ----
  const std::vector<Recorded>& requests() const { return requests_; }  // the test's own thread only
  std::vector<Recorded> seen() const;
  Recorded last() const;
  std::vector<Recorded> sets() const;
  void clear();
  int opens() const;
  int closes() const;
  int openHandles() const;
  // The stored value of one adapter's OID (empty when none).
  std::vector<std::uint8_t> value(const std::string& device, std::uint32_t oid) const;

  // ---- devices: call on the thread of the driver's loop ----
  void plug(const wc::ndis::DeviceRecord& d);
  void unplug(const std::string& instanceId);
  bool hasListener() const;

  std::vector<wc::ndis::IpAdapter> ipAdaptersList;
  std::vector<std::string> dnsList;

  // ---- wc::ndis::Driver ----
  std::intptr_t open(const std::string& deviceName) override;
  void close(std::intptr_t handle) override;
  wc::ndis::Status request(std::intptr_t handle, wc::ndis::Request& r) override;
  std::string netCardRegistryPath() override {
    return "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
  }
  std::vector<wc::ndis::DeviceRecord> devices() override;
  void setDeviceListener(std::function<void(const wc::ndis::DeviceEvent&)> listener) override;
  std::vector<wc::ndis::IpAdapter> ipAdapters() override;
  std::vector<std::string> dnsServers() override;

 private:
  struct Scripted {
    wc::ndis::Status status = wc::ndis::Status::Success;
    std::vector<std::uint8_t> data;
    std::uint32_t transferred = 0;
    std::uint32_t needed = 0;
  };
  bool opensUnder(const std::string& name) const;

  mutable std::mutex mu_;
  std::string deviceName_;  // the adapter without a record (may be empty)
  std::vector<wc::ndis::DeviceRecord> devices_;
  std::map<std::uint32_t, Scripted> answers_;
  std::map<std::uint32_t, Handler> handlers_;
  std::set<std::uint32_t> refusedSets_;
  std::map<std::uint32_t, Refusal> refusals_;
  std::map<std::pair<std::string, std::uint32_t>, std::vector<std::uint8_t>> values_;
  std::map<std::intptr_t, std::string> open_;
  std::intptr_t next_ = 100;
  int opens_ = 0;
  int closes_ = 0;
  std::vector<Recorded> requests_;
  std::function<void(const wc::ndis::Request&)> before_;
  std::function<void(const wc::ndis::DeviceEvent&)> listener_;
};

}  // namespace wc::test
