// A stand-in StatusNotifier host for the tray test: owns the watcher name on the
// session bus and prints every item that registers with it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <cstdio>

// Exports one object on the session bus that turns each item registration into a stored entry, a
// line on stdout and a D-Bus signal. The main function registers the object, claims the bus name,
// prints "ready" and enters the Qt event loop, which dispatches incoming calls to the slots. A
// process reading stdout can wait for "ready" before it starts a client.
class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

 public:
  bool isHostRegistered() const { return true; }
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
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Watcher watcher;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return 2;
  // The object is exported before the name is claimed, so a client that reacts to the name finds
  // it in place.
  bus.registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportAllContents);
  if (!bus.registerService("org.kde.StatusNotifierWatcher")) return 3;
  std::printf("ready\n");
  // Piped stdout is block-buffered, and exec() would otherwise hold this line back.
  std::fflush(stdout);
  return app.exec();
}

#include "fake_sni_watcher.moc"
