/*
 * Exports the panel on D-Bus as an object whose properties and slots are answered by a
 * PanelHandler. start() registers the object and takes the service name; stop() undoes both.
 * Incoming slot calls go through allowed() to the handler, and failed() turns a handler error into
 * the D-Bus reply. Outgoing, stateChanged() compares the handler's state with the one last
 * announced and sends the differences, while linkEvent() emits a signal. All of it shares one
 * Impl, which has no lock.
 */
#include "platform/ipc/PanelBus.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include "platform/ipc/panelconnection.h"

namespace wc::ipc {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The exported object: its properties and slots are the interface; Qt D-Bus
// introspects them.
class PanelObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.wcpanel.Panel1")
  Q_PROPERTY(QString Card READ card)
  Q_PROPERTY(QString Driver READ driver)
  Q_PROPERTY(QString LinkState READ linkState)
  Q_PROPERTY(QString Network READ network)
  Q_PROPERTY(QString AccessPoint READ accessPoint)
  Q_PROPERTY(int Channel READ channel)
  Q_PROPERTY(QString Rate READ rate)
  Q_PROPERTY(int Signal READ signal)
  Q_PROPERTY(int Quality READ quality)
  Q_PROPERTY(bool Radio READ radio)
  Q_PROPERTY(QString Profile READ profile)
  Q_PROPERTY(QString IpAddress READ ipAddress)

 public:
  explicit PanelObject(PanelBus::Impl* impl) : impl_(impl) {}

  // Each getter asks the handler for a fresh state, so a client reading several properties one by
  // one may see values from different moments.
  QString card() const { return Q(state().card); }
  QString driver() const { return Q(state().driver); }
  QString linkState() const { return Q(state().linkState); }
  QString network() const { return Q(state().network); }
  QString accessPoint() const { return Q(state().accessPoint); }
  int channel() const { return state().channel; }
  QString rate() const { return Q(state().rate); }
  int signal() const { return state().signal; }
  int quality() const { return state().quality; }
  bool radio() const { return state().radio; }
  QString profile() const { return Q(state().profile); }
  QString ipAddress() const { return Q(state().ipAddress); }

 public slots:
  // The return type can be marshalled only because start() registers it with Qt D-Bus.
  QList<QVariantMap> GetNetworks();
  void Rescan();
  QStringList GetProfiles();
  void Connect(const QString& profile);
  void SetRadio(bool on);
  void Show();

 signals:
  // Emitting this is enough to put it on the bus, since start() exports the object's signals.
  void LinkEvent(const QString& kind, const QVariantMap& details);

 private:
  PanelState state() const;
  // False (with the error sent) when the caller may not use the interface.
  bool allowed();
  // Sends err as the reply when it is one; true when it was.
  bool failed(const PanelError& err);

  PanelBus::Impl* impl_;
  QHash<QString, bool> sameUser_;  // unique name -> same user
};

struct PanelBus::Impl {
  // Not owned: it must stay alive from start() until stop() or the next start().
  PanelHandler* handler = nullptr;
  QPointer<PanelObject> object;
  QDBusConnection connection{QString()};
  bool haveAnnounced = false;
  // The state as of the latest stateChanged(), meaningful only while haveAnnounced is true.
  PanelState announced;
};

// Without a handler the properties read as those of a default PanelState.
PanelState PanelObject::state() const { return impl_->handler ? impl_->handler->State() : PanelState(); }

// Calls made inside the process pass at once, as they have no sender to check. For a bus call the
// first question about a sender blocks for a round trip, and the answer, yes or no, is kept. On
// refusal the error is already sent, so the slot just returns and its return value goes nowhere.
bool PanelObject::allowed() {
  if (!calledFromDBus()) return true;
  const QString sender = message().service();
  auto it = sameUser_.constFind(sender);
  bool ok = false;
  if (it != sameUser_.constEnd()) {
    ok = *it;
  } else {
    if (QDBusConnectionInterface* bus = connection().interface()) {
      QDBusReply<uint> uid = bus->serviceUid(sender);
      ok = uid.isValid() && uid.value() == static_cast<uint>(::getuid());
    }
    // Unique names are not reused; the table is bounded for many short-lived callers.
    if (sameUser_.size() > 1024) sameUser_.clear();
    sameUser_.insert(sender, ok);
  }
  if (!ok) sendErrorReply(QString::fromLatin1(kErrorAccessDenied), QStringLiteral("not a process of this user"));
  return ok;
}

// Once the error reply is sent, Qt sends no normal one. Slots with nothing left to do can
// therefore ignore the result; GetNetworks() needs it to stop early.
bool PanelObject::failed(const PanelError& err) {
  if (err.ok()) return false;
  if (calledFromDBus()) sendErrorReply(Q(err.name), Q(err.message));
  return true;
}

QList<QVariantMap> PanelObject::GetNetworks() {
  QList<QVariantMap> out;
  // With no handler the caller gets an empty list, not an error.
  if (!allowed() || !impl_->handler) return out;
  std::vector<PanelRow> rows;
  if (failed(impl_->handler->Networks(&rows))) return out;
  for (const PanelRow& row : rows) {
    QVariantMap m;
    for (const auto& [key, text] : row) m.insert(Q(key), Q(text));
    out.push_back(m);
  }
  return out;
}

void PanelObject::Rescan() {
  if (!allowed() || !impl_->handler) return;
  // Answered when the scan is done: the caller then reads the new list.
  setDelayedReply(true);
  // The message and the connection are copied because the call context is valid only while the
  // slot runs. The callback uses nothing of this object, so it can still answer after stop() has
  // deleted it.
  QDBusMessage call = message();
  QDBusConnection conn = connection();
  impl_->handler->Rescan([call, conn](const PanelError& err) mutable {
    conn.send(err.ok() ? call.createReply() : call.createErrorReply(Q(err.name), Q(err.message)));
  });
}

QStringList PanelObject::GetProfiles() {
  QStringList out;
  if (!allowed() || !impl_->handler) return out;
  for (const std::string& name : impl_->handler->Profiles()) out.push_back(Q(name));
  return out;
}

void PanelObject::Connect(const QString& profile) {
  if (!allowed() || !impl_->handler) return;
  // A success returns normally and Qt sends the empty reply; an error has been sent by failed() by
  // then.
  failed(impl_->handler->Connect(profile.toStdString()));
}

void PanelObject::SetRadio(bool on) {
  if (!allowed() || !impl_->handler) return;
  failed(impl_->handler->SetRadio(on));
}

void PanelObject::Show() {
  if (!allowed() || !impl_->handler) return;
  failed(impl_->handler->Show());
}

PanelBus& PanelBus::instance() {
  // Never destroyed: the exported object lives until the process ends.
  static PanelBus* bus = new PanelBus();
  return *bus;
}

PanelBus::PanelBus() : impl_(std::make_unique<Impl>()) {}
PanelBus::~PanelBus() = default;

// Stops any earlier run first, so it can be called again to change the handler. The name is taken
// last, when the object can already answer, and true does not depend on getting the name.
bool PanelBus::start(PanelHandler* handler) {
  stop();
  QDBusConnection conn = detail::PanelConnection();
  if (!conn.isConnected()) return false;
  // Has to precede the export, so that the type is known when Qt looks at the slots of the object.
  qDBusRegisterMetaType<QList<QVariantMap>>();
  impl_->handler = handler;
  auto* object = new PanelObject(impl_.get());
  if (!conn.registerObject(QString::fromLatin1(kPanelPath), object,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                               QDBusConnection::ExportAllSignals)) {
    delete object;
    // Takes the handler back, so that a failed start leaves no pointer to it behind.
    impl_->handler = nullptr;
    return false;
  }
  impl_->object = object;
  impl_->connection = conn;
  // Makes the next stateChanged() send every property it covers, even if nothing changed since an
  // earlier run.
  impl_->haveAnnounced = false;
  // The newest instance takes the name; the one it replaces ends anyway.
  if (QDBusConnectionInterface* bus = conn.interface())
    bus->registerService(QString::fromLatin1(kPanelService), QDBusConnectionInterface::ReplaceExistingService,
                         QDBusConnectionInterface::AllowReplacement);
  return true;
}

// The object leaves the bus before it is deleted, so no call can reach a dead one. Deleting it
// also nulls the QPointer, which makes running() false and a second stop() do nothing.
void PanelBus::stop() {
  if (!impl_->object) return;
  impl_->connection.unregisterObject(QString::fromLatin1(kPanelPath));
  if (QDBusConnectionInterface* bus = impl_->connection.interface())
    bus->unregisterService(QString::fromLatin1(kPanelService));
  delete impl_->object.data();
  impl_->handler = nullptr;
  // Lets go of this handle without closing the connection, which DesktopNotifications uses as
  // well.
  impl_->connection = QDBusConnection(QString());
}

bool PanelBus::running() const { return impl_->object != nullptr; }

// To be called after the handler's state has changed. Moving from channel 6 to 11 with the rest
// equal sends just Channel = 11. Rate, Signal and Quality are not compared, so a change in those
// alone sends nothing and clients have to read them.
void PanelBus::stateChanged() {
  if (!impl_->object || !impl_->handler) return;
  const PanelState now = impl_->handler->State();
  // A reference, not a copy: announced may be overwritten only after the last comparison below.
  const PanelState& was = impl_->announced;
  const bool first = !impl_->haveAnnounced;
  QVariantMap changed;
  auto text = [&](const char* name, const std::string& a, const std::string& b) {
    // A text that became empty counts as a change and is sent, so clients learn that, say, the
    // network is gone.
    if (first || a != b) changed.insert(QString::fromLatin1(name), Q(a));
  };
  text("Card", now.card, was.card);
  text("Driver", now.driver, was.driver);
  text("LinkState", now.linkState, was.linkState);
  text("Network", now.network, was.network);
  text("AccessPoint", now.accessPoint, was.accessPoint);
  if (first || now.channel != was.channel) changed.insert(QStringLiteral("Channel"), now.channel);
  if (first || now.radio != was.radio) changed.insert(QStringLiteral("Radio"), now.radio);
  text("Profile", now.profile, was.profile);
  text("IpAddress", now.ipAddress, was.ipAddress);
  impl_->announced = now;
  impl_->haveAnnounced = true;
  // The first look, right after the name was taken, announces the whole state.
  if (changed.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPanelPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // The last list names properties changed without a value; it is empty because every change here
  // carries its new value.
  signal << QString::fromLatin1(kPanelInterface) << changed << QStringList();
  impl_->connection.send(signal);
}

// Details hold only what is known: empty texts are skipped, and a signal of 0 or less leaves the
// key out, so receivers must expect missing keys. Does nothing unless started.
void PanelBus::linkEvent(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& texts,
                         int signal) {
  if (!impl_->object) return;
  QVariantMap details;
  for (const auto& [key, value] : texts)
    if (!value.empty()) details.insert(Q(key), Q(value));
  if (signal > 0) details.insert(QStringLiteral("signal"), signal);
  emit impl_->object->LinkEvent(Q(kind), details);
}

}  // namespace wc::ipc

#include "PanelBus.moc"
