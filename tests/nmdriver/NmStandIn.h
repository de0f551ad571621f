// The stand-in for NetworkManager in the tests: a private D-Bus daemon that plays
// the system bus, with the NetworkManager template of python3-dbusmock on it,
// both started by the test and ended with it. The test changes the stand-in
// through the template's methods (and the mock's generic ones where the template
// has none) and reads back what the driver did to it.
#pragma once

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <map>
#include <string>

#include "nmdriver/NmValues.h"

// One method of an object the mock adds: name, in and out signatures, code.
struct MockMethod {
  QString name, in, out, code;
};
inline QDBusArgument& operator<<(QDBusArgument& a, const MockMethod& m) {
  a.beginStructure();
  a << m.name << m.in << m.out << m.code;
  a.endStructure();
  return a;
}
inline const QDBusArgument& operator>>(const QDBusArgument& a, MockMethod& m) {
  a.beginStructure();
  a >> m.name >> m.in >> m.out >> m.code;
  a.endStructure();
  return a;
}

namespace wc::test {

using NmSettings = QMap<QString, QVariantMap>;

// Runs Qt's events (the bus signals arrive through them) until pred holds or
// timeoutMs pass; true when it held.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

class NmStandIn {
 public:
  static constexpr const char* kService = "org.freedesktop.NetworkManager";
  static constexpr const char* kMock = "org.freedesktop.DBus.Mock";
  static constexpr const char* kRoot = "/org/freedesktop";
  static constexpr const char* kManager = "/org/freedesktop/NetworkManager";
  // NetworkManager's device states and access-point security flags.
  static constexpr int kDisconnected = 30, kActivated = 100;
  // (The template copies the value into both WpaFlags and RsnFlags; it can save
  // a connection only for kSecPsk.)
  static constexpr uint kSecNone = 0, kSecWep40 = 0x11, kSecPsk = 0x100, kSecWpa2Psk = 0x188;

  NmStandIn() = default;
  NmStandIn(const NmStandIn&) = delete;
  NmStandIn& operator=(const NmStandIn&) = delete;
  ~NmStandIn() { stop(); }

  // Starts the bus and the stand-in; false with *why when either does not come up.
  bool start(std::string* why) {
    qDBusRegisterMetaType<NmSettings>();
    qDBusRegisterMetaType<MockMethod>();
    qDBusRegisterMetaType<QList<MockMethod>>();
    qDBusRegisterMetaType<QList<QVariantMap>>();
    bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(10000)) return Fail(why, "dbus-daemon did not start");
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    while (!line.contains('\n') && clock.elapsed() < 10000) {
      if (!bus_.waitForReadyRead(10000)) break;
      line += bus_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(line).trimmed().toStdString();
    if (address_.empty()) return Fail(why, "dbus-daemon gave no address");
    name_ = QStringLiteral("nm-standin-%1").arg(++counter_);
    control_ = QDBusConnection::connectToBus(QString::fromStdString(address_), name_);
    if (!control_.isConnected()) return Fail(why, "cannot connect to the private bus");
    return startStandIn(why);
  }

 private:
  bool startStandIn(std::string* why) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromStdString(address_));
    mock_.setProcessEnvironment(env);
    // Its log of every call goes nowhere: an unread pipe would fill up and stop it.
    mock_.setStandardOutputFile(QProcess::nullDevice());
    mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The Debian package's module, whatever python the PATH finds first.
    mock_.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                 QStringLiteral("networkmanager")});
    if (!mock_.waitForStarted(10000)) return Fail(why, "python3-dbusmock did not start (scripts/deps.sh installs it)");
    const bool up = WaitFor([&] {
      return mock_.state() == QProcess::Running &&
             control_.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
    }, 20000);
    if (!up) return Fail(why, "the NetworkManager stand-in did not appear on the bus");
    return true;
  }

 public:
  // NetworkManager going away and starting again (empty, as the template starts).
  bool restartStandIn(std::string* why) {
    mock_.terminate();
    if (!mock_.waitForFinished(10000)) return Fail(why, "the stand-in did not end");
    const bool gone = WaitFor([&] {
      return !control_.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
    });
    if (!gone) return Fail(why, "the stand-in's name stayed on the bus");
    return startStandIn(why);
  }

  void stop() {
    if (!name_.isEmpty()) {
      control_ = QDBusConnection(QString());
      QDBusConnection::disconnectFromBus(name_);
      name_.clear();
    }
    for (QProcess* p : {&mock_, &bus_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
  }

  const std::string& address() const { return address_; }

  // ---- the template's methods

  QString addWifiDevice(const QString& name, const QString& iface, int state) {
    return mock(kRoot, "AddWiFiDevice", {name, iface, state}).toString();
  }
  QString addAccessPoint(const QString& device, const QString& name, const QString& ssid, const QString& bssid,
                         uint mode, uint mhz, uint maxKbps, uchar strength, uint security) {
    return mock(kRoot, "AddAccessPoint",
                {device, name, ssid, bssid, mode, mhz, maxKbps, QVariant::fromValue(strength), security})
        .toString();
  }
  void removeAccessPoint(const QString& device, const QString& ap) { mock(kRoot, "RemoveAccessPoint", {device, ap}); }
  // A saved connection of NetworkManager's own for the SSID of one of the device's access points.
  QString addWifiConnection(const QString& device, const QString& name, const QString& ssid) {
    return mock(kRoot, "AddWiFiConnection", {device, name, ssid, QString()}).toString();
  }
  QString addActiveConnection(const QString& device, const QString& connection, const QString& ap,
                              const QString& name) {
    return mock(kRoot, "AddActiveConnection",
                {QStringList{device}, connection, ap, name, 2u /* activated */})
        .toString();
  }
  // The template adds devices but has no removal: the mock's generic methods
  // do what NetworkManager does when a card goes.
  void removeDevice(const QString& device) {
    QStringList devices;
    for (const QVariant& p : property(kManager, kService, "Devices").toList()) devices << p.toString();
    devices.removeAll(device);
    QList<QDBusObjectPath> paths;
    for (const QString& p : devices) paths << QDBusObjectPath(p);
    setProperty(kManager, kService, "Devices", QVariant::fromValue(paths));
    mock(kRoot, "EmitSignal",
         {QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesRemoved"),
          QStringLiteral("oas"),
          QVariantList{QVariant::fromValue(QDBusObjectPath(device)),
                       QStringList{QStringLiteral("org.freedesktop.NetworkManager.Device"),
                                   QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless")}}});
    mock(kManager, "EmitSignal",
         {QString::fromLatin1(kService), QStringLiteral("DeviceRemoved"), QStringLiteral("o"),
          QVariantList{QVariant::fromValue(QDBusObjectPath(device))}});
    mock(kRoot, "RemoveObject", {device});
  }
  // An IPv4 configuration object for the device, announced as NetworkManager does.
  void addIp4Config(const QString& device, const QString& address, uint prefix, const QString& gateway,
                    const QString& dns, bool dhcp) {
    const QString path = device + QStringLiteral("/Ip4");
    QVariantMap addr{{QStringLiteral("address"), address}, {QStringLiteral("prefix"), prefix}};
    QVariantMap ns{{QStringLiteral("address"), dns}};
    QVariantMap props{{QStringLiteral("AddressData"), QVariant::fromValue(QList<QVariantMap>{addr})},
                      {QStringLiteral("Gateway"), gateway},
                      {QStringLiteral("NameserverData"), QVariant::fromValue(QList<QVariantMap>{ns})}};
    addObject(path, "org.freedesktop.NetworkManager.IP4Config", props);
    mock(device, "AddProperty", {QStringLiteral("org.freedesktop.NetworkManager.Device"), QStringLiteral("Ip4Config"),
                                 QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath("/"))))});
    mock(device, "AddProperty", {QStringLiteral("org.freedesktop.NetworkManager.Device"),
                                 QStringLiteral("Dhcp4Config"),
                                 QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath("/"))))});
    setProperty(device, "org.freedesktop.NetworkManager.Device", "Ip4Config",
                QVariant::fromValue(QDBusObjectPath(path)));
    if (dhcp)
      setProperty(device, "org.freedesktop.NetworkManager.Device", "Dhcp4Config",
                  QVariant::fromValue(QDBusObjectPath(device + QStringLiteral("/Dhcp4"))));
  }
  // The traffic counters of a device (NetworkManager's Statistics interface).
  void addStatistics(const QString& device, qulonglong tx, qulonglong rx) {
    const char* iface = "org.freedesktop.NetworkManager.Device.Statistics";
    mock(device, "AddProperties",
         {QString::fromLatin1(iface),
          QVariant::fromValue(QVariantMap{{QStringLiteral("RefreshRateMs"), 0u},
                                          {QStringLiteral("TxBytes"), tx},
                                          {QStringLiteral("RxBytes"), rx}})});
    setProperty(device, iface, "TxBytes", tx);
    setProperty(device, iface, "RxBytes", rx);
  }

  // ---- reading back

  QVariant property(const QString& path, const char* iface, const char* name) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m << QString::fromLatin1(iface) << QString::fromLatin1(name);
    QDBusMessage r = control_.call(m, QDBus::Block, 10000);
    return r.arguments().isEmpty() ? QVariant() : wc::nm::PlainBusValue(r.arguments().at(0));
  }
  void setProperty(const QString& path, const char* iface, const char* name, const QVariant& value) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Set"));
    m << QString::fromLatin1(iface) << QString::fromLatin1(name) << QVariant::fromValue(QDBusVariant(value));
    control_.call(m, QDBus::Block, 10000);
  }
  QStringList connections() {
    QStringList out;
    for (const QVariant& p :
         property(QStringLiteral("/org/freedesktop/NetworkManager/Settings"), "org.freedesktop.NetworkManager.Settings",
                  "Connections")
             .toList())
      out << p.toString();
    return out;
  }
  QVariantMap settings(const QString& connection) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), connection, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
        QStringLiteral("GetSettings"));
    QDBusMessage r = control_.call(m, QDBus::Block, 10000);
    return r.arguments().isEmpty() ? QVariantMap() : wc::nm::PlainBusValue(r.arguments().at(0)).toMap();
  }
  // How often a method of the object was called (the mock keeps a log per object).
  int calls(const QString& path, const char* method) {
    QVariant v = mock(path, "GetMethodCalls", {QString::fromLatin1(method)});
    return v.toList().size();
  }
  // The arguments of the latest call of a method of the object, as they were sent.
  QVariantList lastCallArguments(const QString& path, const char* method) {
    const QVariantList log = mock(path, "GetMethodCalls", {QString::fromLatin1(method)}).toList();
    if (log.isEmpty()) return {};
    const QVariantList row = log.back().toList();  // (timestamp, arguments)
    return row.size() < 2 ? QVariantList() : row.at(1).toList();
  }

 private:
  QVariant mock(const QString& path, const char* method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path, QString::fromLatin1(kMock),
                                                    QString::fromLatin1(method));
    m.setArguments(args);
    QDBusMessage r = control_.call(m, QDBus::Block, 10000);
    lastError_ = r.type() == QDBusMessage::ErrorMessage ? r.errorMessage().toStdString() : std::string();
    return r.arguments().isEmpty() ? QVariant() : wc::nm::PlainBusValue(r.arguments().at(0));
  }
  QVariant mock(const char* path, const char* method, const QVariantList& args) {
    return mock(QString::fromLatin1(path), method, args);
  }
  void addObject(const QString& path, const char* iface, const QVariantMap& props) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kRoot),
                                                    QString::fromLatin1(kMock), QStringLiteral("AddObject"));
    m << path << QString::fromLatin1(iface) << QVariant::fromValue(props) << QVariant::fromValue(QList<MockMethod>{});
    control_.call(m, QDBus::Block, 10000);
  }
  static bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
  }

  QProcess bus_, mock_;
  std::string address_;
  QString name_;
  QDBusConnection control_{QString()};
  std::string lastError_;
  static inline int counter_ = 0;
};

}  // namespace wc::test
