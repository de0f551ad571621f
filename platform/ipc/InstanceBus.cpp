/*
 * Joins the process to the session bus under a private connection name, broadcasts and receives
 * the Message signal, and serves or issues the Show call. connect() comes first: it subscribes a
 * BusReceiver, and serveShowRequests() can then export a ShowService and request the instance
 * name. Incoming signals and calls pass sameUser() before the stored callbacks run. The mutex
 * guards just those two callbacks; the connection, the helper objects and the sender table are
 * used without it.
 */
#include "platform/ipc/InstanceBus.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <cstdlib>
#include <mutex>

#include "platform/ipc/busprobe.h"

namespace wc::ipc {
namespace {

// A name of its own keeps this connection apart from others in the process, so teardown() closes
// just this one.
const QString kConnectionName = QStringLiteral("wcpanel-instance-bus");

}  // namespace

// Lives on the thread that connected; receives the bus signals there.
class BusReceiver : public QObject {
  Q_OBJECT
 public:
  explicit BusReceiver(InstanceBus::Impl* impl) : impl_(impl) {}
 public slots:
  void onMessage(const QDBusMessage& message);

 private:
  InstanceBus::Impl* impl_;
};

// Answers Show() on the instance's object path.
class ShowService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.wcpanel.Instance")
 public:
  explicit ShowService(InstanceBus::Impl* impl) : impl_(impl) {}
 public slots:
  void Show();

 private:
  InstanceBus::Impl* impl_;
};

struct InstanceBus::Impl {
  mutable std::mutex mutex;
  bool connected = false;
  QDBusConnection connection{QString()};
  // Both pointers turn null when their object is deleted, which lets teardown() run again without
  // deleting twice.
  QPointer<BusReceiver> receiverObject;
  QPointer<ShowService> showService;
  Receiver receiver;
  ShowHandler showHandler;
  // Keeps refusals as well as acceptances, so a sender costs one question to the bus until the
  // table is cleared.
  QHash<QString, bool> senderAllowed;  // unique sender name -> same user

  // Blocks for a bus round trip the first time a sender is seen. An empty name or a failed lookup
  // counts as another user.
  bool sameUser(const QString& sender) {
    if (sender.isEmpty()) return false;
    auto it = senderAllowed.constFind(sender);
    if (it != senderAllowed.constEnd()) return *it;
    bool ok = false;
    if (QDBusConnectionInterface* bus = connection.interface()) {
      QDBusReply<uint> uid = bus->serviceUid(sender);
      ok = uid.isValid() && uid.value() == static_cast<uint>(::getuid());
    }
    // Unique names are never reused on a bus, so the answer can be kept; the
    // table is bounded in case of many short-lived senders.
    if (senderAllowed.size() > 1024) senderAllowed.clear();
    senderAllowed.insert(sender, ok);
    return ok;
  }

  // Objects are taken off the connection before they are deleted, and the connection is closed
  // last because both steps use it. The receiver and the show handler stay stored: after a new
  // connect() messages arrive again, but Show() is served only once serveShowRequests() is called
  // again.
  void teardown() {
    if (showService) {
      connection.unregisterObject(QString::fromLatin1(kBusObjectPath));
      delete showService.data();
    }
    if (receiverObject) {
      connection.disconnect(QString(), QString::fromLatin1(kBusObjectPath), QString::fromLatin1(kBusInterface),
                            QString::fromLatin1(kBusSignal), receiverObject.data(),
                            SLOT(onMessage(QDBusMessage)));
      delete receiverObject.data();
    }
    if (connected) QDBusConnection::disconnectFromBus(kConnectionName);
    connection = QDBusConnection(QString());
    connected = false;
    // Unique names mean something only on the bus that gave them out, so the answers must not
    // outlive the connection.
    senderAllowed.clear();
  }
};

void BusReceiver::onMessage(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  // Checks the count and the exact types string, uint64, int64, so the conversions below cannot
  // meet other types.
  if (args.size() != 3 || message.signature() != QLatin1String("stx")) return;
  // The limit counts UTF-8 bytes, as broadcast() does: 200 two-byte characters make 400 bytes and
  // are dropped.
  const QByteArray name = args[0].toString().toUtf8();
  if (name.isEmpty() || static_cast<std::size_t>(name.size()) > kMaxMessageName) return;
  if (!impl_->sameUser(message.service())) return;
  InstanceBus::Receiver fn;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Copied under the lock and called after it is released, so the callback may itself call
    // setReceiver() without deadlocking.
    fn = impl_->receiver;
  }
  if (fn) fn(name.toStdString(), args[1].toULongLong(), args[2].toLongLong());
}

void ShowService::Show() {
  if (!impl_->sameUser(message().service())) {
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not the same user"));
    return;
  }
  InstanceBus::ShowHandler fn;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    fn = impl_->showHandler;
  }
  if (!fn) {
    sendErrorReply(QDBusError::Failed, QStringLiteral("the program is ending"));
    return;
  }
  // Qt sends the empty reply only after this returns, so a handler that runs longer than
  // kShowTimeoutMs makes the asking process report Failed.
  fn();
}

InstanceBus& InstanceBus::instance() {
  // Never destroyed: the bus connection must not be torn down after Qt is gone.
  static InstanceBus* bus = new InstanceBus();
  return *bus;
}

InstanceBus::InstanceBus() : impl_(std::make_unique<Impl>()) {}
InstanceBus::~InstanceBus() = default;

// Nothing is stored in impl_ until both the connection and the subscription have succeeded, so a
// failed attempt can simply be repeated. A live connection is kept as it is.
bool InstanceBus::connect() {
  if (impl_->connected && impl_->connection.isConnected()) return true;
  if (impl_->connected) impl_->teardown();  // the bus went away; start over
  if (!QCoreApplication::instance()) return false;
  const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!env || !*env) return false;
  std::string address = FirstLiveBusAddress(env, kConnectTimeoutMs);
  if (address.empty()) return false;

  QDBusConnection conn = QDBusConnection::connectToBus(QString::fromStdString(address), kConnectionName);
  if (!conn.isConnected()) {
    // Qt keeps even a failed connection under its name; without this the next attempt would be
    // handed the dead one.
    QDBusConnection::disconnectFromBus(kConnectionName);
    return false;
  }
  auto* receiver = new BusReceiver(impl_.get());
  // The empty service name subscribes to signals from any sender, which is why onMessage() has to
  // check who sent each one.
  if (!conn.connect(QString(), QString::fromLatin1(kBusObjectPath), QString::fromLatin1(kBusInterface),
                    QString::fromLatin1(kBusSignal), receiver, SLOT(onMessage(QDBusMessage)))) {
    delete receiver;
    QDBusConnection::disconnectFromBus(kConnectionName);
    return false;
  }
  impl_->connection = conn;
  impl_->receiverObject = receiver;
  impl_->connected = true;
  // Leave the bus cleanly when the application object goes away.
  QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [this] { impl_->teardown(); });
  return true;
}

// The flag alone stays true when the bus goes away by itself, so the connection is asked too.
bool InstanceBus::connected() const { return impl_->connected && impl_->connection.isConnected(); }

void InstanceBus::broadcast(const std::string& messageName, std::uint64_t wParam, std::int64_t lParam) {
  if (!connected() || messageName.empty() || messageName.size() > kMaxMessageName) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kBusObjectPath),
                                                   QString::fromLatin1(kBusInterface),
                                                   QString::fromLatin1(kBusSignal));
  // The explicit Qt types go out as t and x, the signature onMessage() insists on.
  signal << QString::fromStdString(messageName) << QVariant::fromValue<qulonglong>(wParam)
         << QVariant::fromValue<qlonglong>(lParam);
  impl_->connection.send(signal);
}

void InstanceBus::setReceiver(Receiver receiver) {
  // Takes effect from the next message; a call already running finishes with the function it
  // copied.
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->receiver = std::move(receiver);
}

bool InstanceBus::flush() {
  if (!connected()) return false;
  // A round trip to the bus: it handles this connection's messages in order, so
  // once the answer is back, earlier signals and subscriptions have been applied.
  QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus.Peer"),
                                                     QStringLiteral("Ping"));
  // Blocks the calling thread for at most 1000 ms; a timeout or an error reply gives false.
  QDBusMessage reply = impl_->connection.call(ping, QDBus::Block, 1000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

// The handler is stored even when the result is false. Once the object is exported, a further call
// just swaps the handler, and a null one leaves the object in place to answer with an error.
bool InstanceBus::serveShowRequests(ShowHandler handler) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->showHandler = std::move(handler);
  }
  if (!connected()) return false;
  if (impl_->showService) return true;
  auto* service = new ShowService(impl_.get());
  // Exported before the name is requested, so whoever finds the name also finds an object that
  // answers.
  if (!impl_->connection.registerObject(QString::fromLatin1(kBusObjectPath), service,
                                        QDBusConnection::ExportAllSlots)) {
    delete service;
    return false;
  }
  impl_->showService = service;
  // Flags: allow replacement (1) and replace the current owner (2); an owner that
  // is replaced waits in the bus's queue for the name.
  QDBusMessage request = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
  // 1 + 2 = 3, sent unsigned because the bus expects a uint32 here.
  request << QString::fromLatin1(kInstanceName) << 3u;
  impl_->connection.send(request);
  return true;
}

InstanceBus::ShowResult InstanceBus::askRunningInstanceToShow() {
  if (!connected()) return ShowResult::NoBus;
  const QString name = QString::fromLatin1(kInstanceName);
  QDBusConnectionInterface* bus = impl_->connection.interface();
  if (!bus) return ShowResult::Failed;
  QDBusReply<QString> owner = bus->serviceOwner(name);
  if (!owner.isValid()) return ShowResult::NoInstance;
  // Only an instance of this user's own is asked (and believed).
  if (!impl_->sameUser(owner.value())) return ShowResult::NoInstance;
  // Addressed to the owner's unique name, not the shared one, so the call reaches the very process
  // whose user was just checked even if the name changes hands meanwhile.
  QDBusMessage call = QDBusMessage::createMethodCall(owner.value(), QString::fromLatin1(kBusObjectPath),
                                                     QString::fromLatin1(kBusInterface),
                                                     QString::fromLatin1(kShowMethod));
  QDBusMessage reply = impl_->connection.call(call, QDBus::Block, kShowTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return ShowResult::Shown;
  // The owner left between the two calls.
  if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    return ShowResult::NoInstance;
  }
  // Reached on a timeout and on error replies such as a refusal or a program that is ending.
  return ShowResult::Failed;
}

void InstanceBus::disconnect() { impl_->teardown(); }

}  // namespace wc::ipc

#include "InstanceBus.moc"
