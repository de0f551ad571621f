// The adapter driver for the user's real cards: every Wi-Fi device that
// NetworkManager manages is a card, reached over NetworkManager's D-Bus API on
// the system bus.
//
// The driver keeps a copy of NetworkManager's objects (one GetManagedObjects at
// start, then InterfacesAdded/Removed and PropertiesChanged), so every query is
// answered from memory without a bus call. Sets that NetworkManager has a use
// for become its operations: a scan request, the radio switch, and joining a
// network, for which the driver adds, updates and activates one connection of
// its own per card. What NetworkManager cannot do is answered NotSupported, as
// a card without the feature would answer. Runs on the thread that made it, which
// must have a Qt event loop (bus signals arrive through it).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ndis/driver.h"

namespace wc::nm {

struct NmOptions {
  // The system bus; empty: $DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
  std::string busAddress;
  // Bounds every bus call the driver waits for.
  int callTimeoutMs = 3000;
  // Tells the user what a request could not do (a protected network without a
  // saved connection, a join NetworkManager refused). Without one the text goes
  // to standard error.
  std::function<void(const std::string&)> notice;
};

class NmDriver : public wc::ndis::Driver {
 public:
  // nullptr when the bus cannot be reached or NetworkManager does not answer on it.
  static std::shared_ptr<NmDriver> Connect(NmOptions options = {});
  ~NmDriver() override;
  NmDriver(const NmDriver&) = delete;
  NmDriver& operator=(const NmDriver&) = delete;

  std::intptr_t open(const std::string& deviceName) override;
  void close(std::intptr_t handle) override;
  wc::ndis::Status request(std::intptr_t handle, wc::ndis::Request& request) override;
  std::string netCardRegistryPath() override;
  std::vector<wc::ndis::DeviceRecord> devices() override;
  void setDeviceListener(std::function<void(const wc::ndis::DeviceEvent&)> listener) override;
  std::vector<wc::ndis::IpAdapter> ipAdapters() override;
  std::vector<std::string> dnsServers() override;
  std::string name() const override;

  // The Wi-Fi devices NetworkManager manages now.
  std::size_t cardCount() const;
  void setNotice(std::function<void(const std::string&)> notice);

  struct Impl;

 private:
  explicit NmDriver(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// True when NetworkManager answers on the bus and manages at least one Wi-Fi
// device (the program's choice of driver when none was asked for).
bool NetworkManagerManagesWifi(const std::string& busAddress = "");

}  // namespace wc::nm
