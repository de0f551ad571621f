/*
 * Opens the named session-bus connection at most once per process, and only after a probe has
 * found an address that answers; later calls look it up by name.
 */
#include "platform/ipc/panelconnection.h"

#include <QCoreApplication>
#include <cstdlib>
#include <string>

#include "platform/ipc/InstanceBus.h"
#include "platform/ipc/busprobe.h"

namespace wc::ipc::detail {

namespace {
const QString kConnectionName = QStringLiteral("wcpanel-panel-bus");
}

QDBusConnection PanelConnection() {
  static bool tried = false;
  static bool ok = false;
  if (tried) return ok ? QDBusConnection(kConnectionName) : QDBusConnection(QString());
  if (!QCoreApplication::instance()) return QDBusConnection(QString());
  // Set only once an application object exists, so a call made too early does not use up the one
  // attempt.
  tried = true;
  const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!env || !*env) return QDBusConnection(QString());
  const std::string address = FirstLiveBusAddress(env, InstanceBus::kConnectTimeoutMs);
  if (address.empty()) return QDBusConnection(QString());
  QDBusConnection conn = QDBusConnection::connectToBus(QString::fromStdString(address), kConnectionName);
  if (!conn.isConnected()) {
    // Qt keeps the name registered even after a failed connect, so it is released here.
    QDBusConnection::disconnectFromBus(kConnectionName);
    return QDBusConnection(QString());
  }
  ok = true;
  return conn;
}

}  // namespace wc::ipc::detail
