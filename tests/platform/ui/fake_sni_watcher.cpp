// A stand-in StatusNotifier host for the tray test: owns the watcher name on the
// session bus and prints every item that registers with it. With --host-after MS
// its host registers MS milliseconds after the name is taken, as a panel's does.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <cstdio>

class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

 public:
  bool isHostRegistered() const { return hostRegistered_; }
  // No host until registerHost().
  void withoutHost() { hostRegistered_ = false; }
  void registerHost() {
    hostRegistered_ = true;
    emit StatusNotifierHostRegistered();
  }
  int protocolVersion() const { return 0; }
  QStringList items() const { return items_; }

 public slots:
  void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& msg) {
    // A caller may pass only an object path. The sender's bus name then goes in front, so "/Item"
    // from ":1.5" is stored as ":1.5/Item".
    QString who = service.startsWith('/') ? msg.service() + service : service;
    items_ << who;
    std::printf("registered %s\n", who.toUtf8().constData());
    std::fflush(stdout);
    emit StatusNotifierItemRegistered(who);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierItemUnregistered(const QString& service);
  void StatusNotifierHostRegistered();

 private:
  QStringList items_;
  bool hostRegistered_ = true;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Watcher watcher;
  const QStringList args = app.arguments();
  const int at = static_cast<int>(args.indexOf(QStringLiteral("--host-after")));
  const int hostAfterMs = at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : -1;
  if (hostAfterMs >= 0) watcher.withoutHost();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return 2;
  bus.registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportAllContents);
  if (!bus.registerService("org.kde.StatusNotifierWatcher")) return 3;
  std::printf("ready\n");
  std::fflush(stdout);
  if (hostAfterMs >= 0) QTimer::singleShot(hostAfterMs, &watcher, [&watcher] { watcher.registerHost(); });
  return app.exec();
}

#include "fake_sni_watcher.moc"
