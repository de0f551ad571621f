// The running program's own interface on the session bus: org.wcpanel.Panel1 at
// /org/wcpanel/Panel, under the name org.wcpanel.Panel (the newest instance takes
// the name over). Its introspection is desktop/dbus/org.wcpanel.Panel1.xml; wcctl
// is its command line.
//
// The shell implements PanelHandler; this layer exports it with Qt D-Bus (kept in
// the .cpp). Method calls are accepted only from processes of the same Unix user.
// Nothing here runs unless called: no timer, no polling. stateChanged() compares
// the handler's state with what was last announced and sends PropertiesChanged for
// the properties that announce their changes (Signal, Quality and Rate change with
// every reading and do not; read them when needed).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wc::ipc {

inline constexpr const char* kPanelService = "org.wcpanel.Panel";
inline constexpr const char* kPanelPath = "/org/wcpanel/Panel";
inline constexpr const char* kPanelInterface = "org.wcpanel.Panel1";

// Errors of the interface (D-Bus error names).
inline constexpr const char* kErrorNoCard = "org.wcpanel.Panel1.Error.NoCard";
inline constexpr const char* kErrorNoSuchProfile = "org.wcpanel.Panel1.Error.NoSuchProfile";
inline constexpr const char* kErrorRadioOff = "org.wcpanel.Panel1.Error.RadioOff";
inline constexpr const char* kErrorBusy = "org.wcpanel.Panel1.Error.Busy";
inline constexpr const char* kErrorNotTaken = "org.wcpanel.Panel1.Error.NotTaken";
inline constexpr const char* kErrorAccessDenied = "org.wcpanel.Panel1.Error.AccessDenied";

struct PanelState {
  std::string card;         // the open card's friendly name, "" without one
  std::string driver;       // the driver the program talks to
  std::string linkState;    // "connected", "disconnected", "connecting", "radio off", "no card"
  std::string network;      // SSID
  std::string accessPoint;  // BSSID, "" while not connected
  int channel = 0;
  std::string rate;         // as the Status page shows it
  int signal = 0;           // percent
  int quality = 0;          // percent
  bool radio = false;
  std::string profile;      // the Status page's profile name
  std::string ipAddress;
};

// An empty name is success.
struct PanelError {
  std::string name;
  std::string message;
  bool ok() const { return name.empty(); }
};

// One network as the Site Survey lists it: (key, text) pairs with the keys bssid,
// ssid, mode, wep, channel, signal, rates.
using PanelRow = std::vector<std::pair<std::string, std::string>>;

class PanelHandler {
 public:
  virtual ~PanelHandler() = default;
  virtual PanelState State() = 0;
  virtual PanelError Networks(std::vector<PanelRow>* rows) = 0;
  // Starts a scan; done runs once, when the new list can be read (or at once with an error).
  virtual void Rescan(std::function<void(const PanelError&)> done) = 0;
  virtual std::vector<std::string> Profiles() = 0;
  virtual PanelError Connect(const std::string& profile) = 0;
  virtual PanelError SetRadio(bool on) = 0;
  virtual PanelError Show() = 0;
};

class PanelBus {
 public:
  static PanelBus& instance();

  // Exports the object and asks for the name. False without a bus, or when the
  // object could not be exported; the program then runs without its interface.
  bool start(PanelHandler* handler);
  void stop();
  bool running() const;
  void stateChanged();
  // The signal LinkEvent(kind, details) for `wcctl watch` and `wcctl connect`:
  // details holds what is known of it (network, access_point, signal, card,
  // profile, reason).
  void linkEvent(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& texts, int signal);

  struct Impl;

 private:
  PanelBus();
  ~PanelBus();
  std::unique_ptr<Impl> impl_;
};

}  // namespace wc::ipc
