// What the request library talks to: a driver that owns one or more adapters.
//
// The default driver is the simulated one running in this process; a client of
// the Unix-socket transport stands for a driver served by another process. The
// device inventory and the IP configuration layer ask the same driver which
// adapters exist and what their addresses are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace wc::ndis {

enum class RequestType : std::uint32_t { Query = 0, Set = 1 };

// Outcome of one request. Success fills bytesTransferred; any failure may set bytesNeeded.
enum class Status : std::uint32_t {
  Success = 0,
  Failure = 1,          // the driver refused (unsupported OID, bad value)
  InvalidLength = 2,    // buffer length wrong for this OID; bytesNeeded tells the right one
  BufferTooShort = 3,   // variable-length answer does not fit; bytesNeeded tells the size
  InvalidData = 4,      // malformed payload
  NotSupported = 5,     // OID unknown to this adapter or family
  AdapterRemoved = 6,   // the card was unplugged or stopped answering
  InvalidHandle = 7,    // no such open adapter
  TransportError = 8,   // the driver process could not be reached or answered garbage
};

struct Request {
  RequestType type = RequestType::Query;
  std::uint32_t oid = 0;
  std::uint8_t* buffer = nullptr;  // may be null when length is 0
  std::uint32_t length = 0;
  std::uint32_t bytesTransferred = 0;
  std::uint32_t bytesNeeded = 0;
};

// One present network device, as the device inventory reports it.
struct DeviceRecord {
  std::string instanceId;                // unique per device, e.g. "PCI\\VEN_1D9C&DEV_0120\\4&2F1B&0&00E0"
  std::vector<std::string> hardwareIds;  // first entry is the most specific
  std::string driverKeyName;             // "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001"
  std::string friendlyName;              // may be empty
  std::string description;
  std::string netCfgInstanceId;          // "{GUID}": the interface GUID in braces
  std::string deviceName() const { return "\\Device\\" + netCfgInstanceId; }
};

struct DeviceEvent {
  enum class Kind { Arrival, Removal } kind = Kind::Arrival;
  DeviceRecord device;
};

// IP configuration of one adapter as the IP stack sees it.
struct IpAddressEntry {
  std::string address;  // dotted quad
  std::string mask;
};
struct IpAdapter {
  std::string name;         // "{GUID}"
  std::string description;
  std::vector<IpAddressEntry> addresses;
  std::vector<std::string> gateways;
  bool dhcpEnabled = false;
  std::uint32_t index = 0;  // interface index
};

class Driver {
 public:
  virtual ~Driver() = default;
  // Returns a handle >= 0, or -1 when no adapter has that device name.
  virtual std::intptr_t open(const std::string& deviceName) = 0;
  virtual void close(std::intptr_t handle) = 0;
  // Synchronous: on return the request is complete and its counts are set.
  virtual Status request(std::intptr_t handle, Request& request) = 0;
  // Below HKEY_LOCAL_MACHINE, without trailing backslash.
  virtual std::string netCardRegistryPath() = 0;
  // Present devices in a stable order.
  virtual std::vector<DeviceRecord> devices() = 0;
  // Called on the loop's thread for every arrival and removal after it happened.
  virtual void setDeviceListener(std::function<void(const DeviceEvent&)> listener) = 0;
  // IP configuration of the driver's adapters, and the resolver's DNS servers.
  virtual std::vector<IpAdapter> ipAdapters() { return {}; }
  virtual std::vector<std::string> dnsServers() { return {}; }
  // What runs the cards, as the user is told ("simulated", "NetworkManager"); empty when unnamed.
  virtual std::string name() const { return {}; }
};

// A driver that hands every call to another one: the base of drivers that watch
// or change a few requests on their way (tests count requests or fix answers).
class ForwardingDriver : public Driver {
 public:
  explicit ForwardingDriver(std::shared_ptr<Driver> inner) : inner_(std::move(inner)) {}
  std::intptr_t open(const std::string& deviceName) override { return inner_->open(deviceName); }
  void close(std::intptr_t handle) override { inner_->close(handle); }
  Status request(std::intptr_t handle, Request& request) override { return inner_->request(handle, request); }
  std::string netCardRegistryPath() override { return inner_->netCardRegistryPath(); }
  std::vector<DeviceRecord> devices() override { return inner_->devices(); }
  void setDeviceListener(std::function<void(const DeviceEvent&)> listener) override {
    inner_->setDeviceListener(std::move(listener));
  }
  std::vector<IpAdapter> ipAdapters() override { return inner_->ipAdapters(); }
  std::vector<std::string> dnsServers() override { return inner_->dnsServers(); }
  std::string name() const override { return inner_->name(); }

 private:
  std::shared_ptr<Driver> inner_;
};

// The driver the request library, the device inventory and the IP layer use.
// When none is installed, the first use creates the default one: the socket
// client for $WCPANEL_DRIVER_SOCKET when that is set, else the registered
// default factory's driver, else a driver without adapters.
std::shared_ptr<Driver> currentDriver();
// The driver installed or created so far, without creating one (may be null).
std::shared_ptr<Driver> installedDriver();
// Installs driver (nullptr: the next currentDriver() creates the default again).
void installDriver(std::shared_ptr<Driver> driver);

// Called after every installDriver(), so that layers listening to the driver's
// device events can follow the new one. Returns an id for removal.
int addDriverInstalledObserver(std::function<void()> observer);
void removeDriverInstalledObserver(int id);

// Factory for the default driver, registered by the component that provides it
// (the simulated driver registers itself; a configured socket path selects the client).
using DriverFactory = std::function<std::shared_ptr<Driver>()>;
void setDefaultDriverFactory(DriverFactory factory);

const char* StatusText(Status s);

}  // namespace wc::ndis
