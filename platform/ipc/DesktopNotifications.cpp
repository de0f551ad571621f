/*
 * Keeps one desktop notification per slot current over D-Bus without blocking the caller. show()
 * passes the notice to Impl::send, which calls Notify or, while an earlier Notify of that slot is
 * unanswered, parks the notice in the slot. The reply handler stores the id the service gave and
 * sends the parked notice with it. The slot table has no lock, so callers and the Qt event loop
 * that delivers replies must not touch it at the same time.
 */
#include "platform/ipc/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "platform/ipc/panelconnection.h"

namespace wc::ipc {

// Receives the service's NotificationClosed signal on the connection's thread.
class NotificationsReceiver : public QObject {
  Q_OBJECT
 public:
  explicit NotificationsReceiver(DesktopNotifications::Impl* impl) : impl_(impl) {}
 public slots:
  void onClosed(uint id, uint reason);

 private:
  DesktopNotifications::Impl* impl_;
};

struct DesktopNotifications::Impl {
  QString appName = QStringLiteral("wcpanel");
  QString desktopEntry = QStringLiteral("org.wcpanel.wcpanel");
  struct Slot {
    std::uint32_t id = 0;
    bool waiting = false;          // a Notify is on its way; its answer brings the id
    // Holds one notice, so a newer one overwrites it: if B and C come while A is on its way and A
    // gets id 7, C goes out replacing 7 and B is never shown.
    std::optional<Notice> queued;  // what came meanwhile: sent with that id
  };
  QHash<QString, Slot> entries;
  QPointer<NotificationsReceiver> receiver;
  bool subscribed = false;

  bool send(const QString& slot, const Notice& n);
};

void NotificationsReceiver::onClosed(uint id, uint) {
  // A waiting slot is left alone because its pending answer sets the id anyway.
  for (auto it = impl_->entries.begin(); it != impl_->entries.end(); ++it)
    if (it->id == id && !it->waiting) it->id = 0;
}

bool DesktopNotifications::Impl::send(const QString& slotName, const Notice& n) {
  QDBusConnection conn = detail::PanelConnection();
  if (!conn.isConnected()) return false;
  // Done once, before the first Notify goes out, so that the closing of the very first
  // notification is heard too.
  if (!subscribed) {
    subscribed = true;
    receiver = new NotificationsReceiver(this);
    conn.connect(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                 QString::fromLatin1(kNotificationsService), QStringLiteral("NotificationClosed"), receiver.data(),
                 SLOT(onClosed(uint, uint)));
  }
  Slot& slot = entries[slotName];
  if (slot.waiting) {
    // The id of the one on its way is not known yet: this one follows with it.
    slot.queued = n;
    return true;
  }
  QVariantMap hints;
  // The urgency hint has to travel as a byte; a plain int would go out with another D-Bus type.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(static_cast<uchar>(n.urgency)));
  hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
  if (!n.category.empty()) hints.insert(QStringLiteral("category"), QString::fromStdString(n.category));
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService),
                                                     QString::fromLatin1(kNotificationsPath),
                                                     QString::fromLatin1(kNotificationsService), QStringLiteral("Notify"));
  // An id of 0 asks for a new notification, any other replaces the one shown. The final -1 leaves
  // the display time to the service.
  call << appName << static_cast<uint>(slot.id) << QString::fromStdString(n.icon) << QString::fromStdString(n.summary)
       << QString::fromStdString(n.body) << QStringList() << hints << static_cast<int>(-1);
  slot.waiting = true;
  auto* watcher = new QDBusPendingCallWatcher(conn.asyncCall(call), receiver.data());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver.data(),
                   [this, slotName](QDBusPendingCallWatcher* w) {
                     QDBusPendingReply<uint> reply = *w;
                     w->deleteLater();
                     Slot& s = entries[slotName];
                     // Must be cleared before the send() below, which would otherwise park the
                     // notice again with no answer left to release it.
                     s.waiting = false;
                     // No service, or it refused: this one is dropped, the next one starts afresh.
                     s.id = reply.isValid() ? reply.value() : 0;
                     if (s.queued) {
                       // Copied out and the slot emptied first, since send() works on this same
                       // slot entry.
                       Notice next = *s.queued;
                       s.queued.reset();
                       send(slotName, next);
                     }
                   });
  return true;
}

DesktopNotifications& DesktopNotifications::instance() {
  // Never destroyed: its receiver lives on the Qt side until the process ends.
  static DesktopNotifications* n = new DesktopNotifications();
  return *n;
}

DesktopNotifications::DesktopNotifications() : impl_(std::make_unique<Impl>()) {}
DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::setApplication(const std::string& name, const std::string& desktopEntry) {
  impl_->appName = QString::fromStdString(name);
  impl_->desktopEntry = QString::fromStdString(desktopEntry);
}

bool DesktopNotifications::show(const std::string& slot, const Notice& notice) {
  return impl_->send(QString::fromStdString(slot), notice);
}

std::uint32_t DesktopNotifications::idOf(const std::string& slot) const {
  auto it = impl_->entries.constFind(QString::fromStdString(slot));
  return it == impl_->entries.constEnd() ? 0 : it->id;
}

}  // namespace wc::ipc

#include "DesktopNotifications.moc"
