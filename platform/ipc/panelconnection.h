// Internal to platform/ipc: the one session-bus connection of the program's own
// interface (PanelBus) and its desktop notifications (DesktopNotifications), made
// on first use with the same bounded probe as InstanceBus. Qt D-Bus stays inside
// the .cpp files of this folder.
#pragma once

#include <QDBusConnection>

namespace wc::ipc::detail {

// The connection, or a disconnected one without a QCoreApplication, a session-bus
// address or a bus that answers. A failed attempt is not repeated: the program runs
// without the bus, as it does without the registered messages.
QDBusConnection PanelConnection();

}  // namespace wc::ipc::detail
