// Which driver runs the cards: the simulated one or NetworkManager's devices.
// Asked for with --driver sim|networkmanager, else with $WCPANEL_DRIVER (same
// words); with neither, NetworkManager runs them when it manages a Wi-Fi device,
// and the simulator otherwise. A configured driver socket ($WCPANEL_DRIVER_SOCKET)
// keeps its meaning when nothing was asked for.
#pragma once

#include <optional>
#include <string>

#include "platform/base/wintypes.h"

enum class DriverKind { Automatic, Simulated, NetworkManager };

// "sim" and "networkmanager" (any letter case); nullopt for anything else.
std::optional<DriverKind> DriverKindFromText(const std::string& text);

// The driver asked for: the command line's --driver value (switchValue, empty when
// not given), else $WCPANEL_DRIVER, else Automatic. FALSE with *error when the
// name is not one of the two.
BOOL RequestedDriver(const std::string& switchValue, DriverKind* kind, std::string* error);

// Makes the chosen driver the request library's driver (or its default). FALSE with
// *error when NetworkManager was asked for and does not answer.
BOOL InstallDriverOfKind(DriverKind kind, std::string* error);
