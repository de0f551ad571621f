// A driver for the tests: records every request that reaches it (query or set,
// OID, length, payload bytes) and answers from a script. Installed as the request
// library's driver, so the real request library and channel carry the requests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ndis/driver.h"

namespace wc::test {

struct Recorded {
  wc::ndis::RequestType type;
  std::uint32_t oid;
  std::uint32_t length;
  std::vector<std::uint8_t> payload;  // the buffer as it reached the driver
  bool operator==(const Recorded&) const = default;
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

class RecordingDriver : public wc::ndis::Driver {
 public:
  using Handler = std::function<wc::ndis::Status(wc::ndis::Request&)>;

  explicit RecordingDriver(std::string deviceName = "\\Device\\{6B29FC40-CA47-1067-B31D-00DD010662DA}")
      : deviceName_(std::move(deviceName)) {}

  // Query answers. Unscripted queries fail with NotSupported and 0 bytes needed.
  void Answer(std::uint32_t oid, std::vector<std::uint8_t> data);
  // Answers with data but reports `transferred` bytes.
  void AnswerCount(std::uint32_t oid, std::vector<std::uint8_t> data, std::uint32_t transferred);
  void AnswerDword(std::uint32_t oid, std::uint32_t v) { Answer(oid, Le32(v)); }
  void Fail(std::uint32_t oid, std::uint32_t bytesNeeded = 0,
            wc::ndis::Status status = wc::ndis::Status::Failure);
  // Full control of one OID (both directions).
  void Handle(std::uint32_t oid, Handler h) { handlers_[oid] = std::move(h); }
  // Sets of this OID are refused by the driver (the program does not notice).
  void RefuseSet(std::uint32_t oid) { refusedSets_.insert({oid, true}); }

  const std::vector<Recorded>& requests() const { return requests_; }
  std::vector<Recorded> sets() const;
  void clear() { requests_.clear(); }

  // Called at each request before it is answered (for snapshots of other state).
  std::function<void(const Recorded&)> onRequest;

  std::vector<wc::ndis::IpAdapter> ipAdaptersList;
  std::vector<std::string> dnsList;

  // wc::ndis::Driver
  std::intptr_t open(const std::string& deviceName) override;
  void close(std::intptr_t) override {}
  wc::ndis::Status request(std::intptr_t handle, wc::ndis::Request& r) override;
  std::string netCardRegistryPath() override {
    return "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
  }
  std::vector<wc::ndis::DeviceRecord> devices() override { return {}; }
  void setDeviceListener(std::function<void(const wc::ndis::DeviceEvent&)>) override {}
  std::vector<wc::ndis::IpAdapter> ipAdapters() override { return ipAdaptersList; }
  std::vector<std::string> dnsServers() override { return dnsList; }

 private:
  struct Scripted {
    wc::ndis::Status status = wc::ndis::Status::Success;
    std::vector<std::uint8_t> data;
    std::uint32_t transferred = 0;
    std::uint32_t needed = 0;
  };
  std::string deviceName_;
  std::map<std::uint32_t, Scripted> answers_;
  std::map<std::uint32_t, Handler> handlers_;
  std::map<std::uint32_t, bool> refusedSets_;
  std::vector<Recorded> requests_;
};

}  // namespace wc::test
