// The simulated adapter driver and the radio neighbourhood around it.
//
// SimDriver implements the driver interface for every card of a scenario: it
// installs the cards' driver keys in the machine hive, starts each card from its
// driver registry parameters, answers the private and standard OIDs with their
// wire layouts, and runs the air (networks, signals, scans, association,
// traffic, stations of a card in access-point mode) on the current event loop's
// clock. The air advances lazily to "now" at every request and control call;
// scan completion is also scheduled on the loop so it happens on its own.
//
// Control operations (plug, unplug, hardware radio, networks, stations, signal,
// zero configuration, hang/wake, faults of its own calls) are methods here for in-process tests and are
// reachable from the control socket of `wcsim serve` (sim/Control.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ndis/driver.h"
#include "sim/Faults.h"
#include "sim/Scenario.h"

namespace wc::sim {

// Registry locations the simulated installation uses (below HKEY_LOCAL_MACHINE).
inline constexpr const char* kNetClassPath =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* kNetClassGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
// Where Windows 98/ME keep the TCP/IP bindings (one subkey per binding).
inline constexpr const char* kNetTransPath = "System\\CurrentControlSet\\Services\\Class\\NetTrans";

// A card as the control commands report it.
struct CardStatus {
  std::string id;
  std::string deviceName;  // "\Device\{GUID}"
  std::string guid;        // "{GUID}"
  std::string friendlyName;
  std::string driverKey;  // below HKLM
  int family = 0;
  bool plugged = false;
  bool hung = false;
  bool hardwareRadio = true;
  bool softwareRadio = true;
  std::string mode;  // "infrastructure", "adhoc", "ap"
  bool associated = false;
  std::string ssid;
  std::string bssid;  // "" when not associated
  int channel = 0;
  int signalDbm = 0;
  int stations = 0;  // associated stations in access-point mode
  std::uint64_t linkAgeMs = 0;  // since the link last came up or went down (clock of the loop)
  std::string ip;
};

class SimDriver : public wc::ndis::Driver {
 public:
  // Installs the scenario's cards in the registry store and starts the plugged ones.
  explicit SimDriver(Scenario scenario);
  ~SimDriver() override;
  SimDriver(const SimDriver&) = delete;
  SimDriver& operator=(const SimDriver&) = delete;

  // wc::ndis::Driver
  std::intptr_t open(const std::string& deviceName) override;
  void close(std::intptr_t handle) override;
  wc::ndis::Status request(std::intptr_t handle, wc::ndis::Request& request) override;
  std::string netCardRegistryPath() override;
  std::vector<wc::ndis::DeviceRecord> devices() override;
  void setDeviceListener(std::function<void(const wc::ndis::DeviceEvent&)> listener) override;
  std::vector<wc::ndis::IpAdapter> ipAdapters() override;
  std::vector<std::string> dnsServers() override;
  std::string name() const override { return "simulated"; }

  // Control. Each returns false (with lastError()) when the card, network or station is unknown.
  std::vector<CardStatus> cards();
  bool plug(const std::string& cardId);
  bool unplug(const std::string& cardId);
  bool setHardwareRadio(const std::string& cardId, bool on);
  bool hang(const std::string& cardId);
  bool wake(const std::string& cardId);
  bool addNetwork(const NetworkSpec& network);
  bool removeNetwork(const Mac& bssid);
  bool addStation(const StationSpec& station);
  bool removeStation(const Mac& mac);
  // Sets the mean level (and the current level) of a network or station.
  bool setSignal(const Mac& bssidOrStation, double dbm);
  bool setZeroConfigActive(bool active);
  bool setZeroConfigManaged(const std::string& cardId, bool managed);
  const std::string& lastError() const;

  // Faults of the driver's own calls (sim/Faults.h): armed from now on, counted
  // per call; clearFaults() ends them all. faultPlan() tells the calls seen.
  void injectFault(const FaultSpec& rule);
  void clearFaults();
  const FaultPlan& faultPlan() const;

  // Brings the air up to the loop's current time (requests and control calls do this themselves).
  void advance();
  const Scenario& scenario() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Loads a scenario file ("" = the default scenario: $WCPANEL_SCENARIO, else the
// compiled-in one). Throws ScenarioError.
std::shared_ptr<SimDriver> CreateSimDriver(const std::string& scenarioPath = "");

// Registers the simulated driver as the request library's default driver.
void RegisterDefaultDriver();

}  // namespace wc::sim
