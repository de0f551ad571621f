/*
 * Settles which driver runs the cards, in two steps: RequestedDriver turns the switch or the
 * environment into a DriverKind, and InstallDriverOfKind puts that driver in place. A
 * NetworkManager asked for by name must answer or the install fails, while the automatic choice
 * falls back to the simulator and reports no error.
 */
#include "shell/DriverChoice.h"

#include <cstdlib>

#include "driver/Notifier.h"
#include "nmdriver/NmDriver.h"
#include "platform/base/strutil.h"
#include "platform/ndis/driver.h"
#include "platform/ui/app.h"
#include "sim/SimDriver.h"

std::optional<DriverKind> DriverKindFromText(const std::string& text) {
  if (wc::EqualsNoCase(text, "sim")) return DriverKind::Simulated;
  if (wc::EqualsNoCase(text, "networkmanager")) return DriverKind::NetworkManager;
  return std::nullopt;
}

BOOL RequestedDriver(const std::string& switchValue, DriverKind* kind, std::string* error) {
  std::optional<std::string> name;
  // A given switch hides the environment: with --driver sim, a wrong word in WCPANEL_DRIVER is not
  // even read.
  if (!switchValue.empty()) name = switchValue;
  if (!name) {
    const char* env = std::getenv("WCPANEL_DRIVER");
    // A variable set to nothing counts as not set.
    if (env && *env) name = env;
  }
  if (!name) {
    *kind = DriverKind::Automatic;
    return TRUE;
  }
  const auto k = DriverKindFromText(*name);
  if (!k) {
    *error = "unknown driver \"" + *name + "\": sim or networkmanager";
    return FALSE;
  }
  *kind = *k;
  return TRUE;
}

namespace {

std::shared_ptr<wc::nm::NmDriver> ConnectNetworkManager() {
  // Bus signals arrive through Qt's event loop: the application object must exist.
  wc::ui::EnsureQtApplication();
  wc::nm::NmOptions options;
  // What a request could not do is shown in a box once the request has returned.
  options.notice = [](const std::string& text) { wc::drv::Notify(text); };
  return wc::nm::NmDriver::Connect(options);
}

}  // namespace

BOOL InstallDriverOfKind(DriverKind kind, std::string* error) {
  switch (kind) {
    case DriverKind::Simulated:
      wc::sim::RegisterDefaultDriver();
      return TRUE;
    case DriverKind::NetworkManager: {
      auto nm = ConnectNetworkManager();
      if (!nm) {
        *error = "NetworkManager does not answer on the system bus";
        return FALSE;
      }
      wc::ndis::installDriver(nm);
      return TRUE;
    }
    case DriverKind::Automatic:
      break;
  }
  // The simulator is registered first, so the two ways out below that install nothing else still
  // leave a driver.
  wc::sim::RegisterDefaultDriver();
  if (const char* socket = std::getenv("WCPANEL_DRIVER_SOCKET"); socket && *socket) return TRUE;
  auto nm = ConnectNetworkManager();
  // NetworkManager may be missing or have no cards; either way the simulator stays.
  if (nm && nm->cardCount() > 0) wc::ndis::installDriver(nm);
  return TRUE;
}
