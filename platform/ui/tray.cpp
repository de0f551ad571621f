// The notification-area icon over QSystemTrayIcon.
//
// Qt 6.4 decides once per process whether its tray icons go to a StatusNotifier
// host (D-Bus) or to an XEmbed system tray, at the first tray icon it makes, and an
// XEmbed icon made while no tray exists stays invisible. So the Qt icon is made
// only when a host is there, and made again whenever a host appears or is
// replaced (a StatusNotifierWatcher registering on the session bus, or a window
// taking the X tray selection); until then the icon record is kept and nothing is
// shown.
#include "platform/ui/tray.h"

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "platform/ipc/busprobe.h"
#include "platform/ui/app.h"
#include "platform/ui/detail.h"
#include "platform/ui/msgloop.h"

namespace wc::ui {

namespace {

const char kWatcherService[] = "org.kde.StatusNotifierWatcher";
const char kTrayConnection[] = "wcpanel-tray";
// Bounds for the session bus: the check that it answers at all, and each call.
constexpr int kBusProbeMs = 500;
constexpr int kBusCallMs = 1000;
// Where the process's bus address points when no bus answers: a path that cannot
// exist, so every later connect fails at once.
const char kNoBusAddress[] = "unix:path=/dev/null/no-session-bus";

struct TrayEntry {
  NOTIFYICONDATA nid;
  std::unique_ptr<QSystemTrayIcon> icon;
};

struct TrayState {
  std::map<std::pair<HWND, UINT>, TrayEntry> entries;
  std::unique_ptr<QObject> context;
  QDBusServiceWatcher* watcher = nullptr;
  QTimer* poll = nullptr;
  bool lastSni = false;
  bool lastXembed = false;
  bool busChecked = false;
  std::optional<QDBusConnection> bus;
};

TrayState& state() {
  static TrayState s;
  return s;
}

// The session bus, reached only after a bounded check that its address answers.
// A bus that accepts connections and never answers would otherwise hold the
// program without limit, here and in Qt's own tray code, which takes the session
// bus from the environment when it makes a tray icon. So the environment is
// pointed at the address that answered, or at no bus when none did. Checked once.
QDBusConnection* trayBus() {
  TrayState& s = state();
  if (s.busChecked) return s.bus ? &*s.bus : nullptr;
  if (!QCoreApplication::instance()) return nullptr;
  s.busChecked = true;
  const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!env || !*env) return nullptr;
  const std::string listed = env;
  const std::string live = wc::ipc::FirstLiveBusAddress(listed, kBusProbeMs);
  if (live.empty()) {
    setenv("DBUS_SESSION_BUS_ADDRESS", kNoBusAddress, 1);
    return nullptr;
  }
  if (live != listed) setenv("DBUS_SESSION_BUS_ADDRESS", live.c_str(), 1);
  QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(live), QString::fromLatin1(kTrayConnection));
  if (!c.isConnected()) {
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kTrayConnection));
    return nullptr;
  }
  s.bus = c;
  return &*s.bus;
}

bool sniHostPresent() {
  QDBusConnection* bus = trayBus();
  if (!bus || !bus->isConnected()) return false;
  QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  ask << QString::fromLatin1(kWatcherService);
  QDBusMessage reply = bus->call(ask, QDBus::Block, kBusCallMs);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().first().toBool();
}

bool xembedTrayPresent() {
  if (!QGuiApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  const char* name = "_NET_SYSTEM_TRAY_S0";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!atom) return false;
  xcb_atom_t a = atom->atom;
  std::free(atom);
  if (a == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
  if (!owner) return false;
  bool present = owner->owner != XCB_NONE;
  std::free(owner);
  return present;
}

// Shows the icon on the host found by the last look (see hostsChanged).
void showEntry(TrayEntry& e) {
  if (!state().lastSni && !state().lastXembed) return;
  if (!e.icon) {
    e.icon = std::make_unique<QSystemTrayIcon>();
    HWND hwnd = e.nid.hWnd;
    UINT id = e.nid.uID;
    QObject::connect(e.icon.get(), &QSystemTrayIcon::activated, e.icon.get(),
                     [hwnd, id](QSystemTrayIcon::ActivationReason reason) {
                       UINT mouse = 0;
                       if (reason == QSystemTrayIcon::Trigger) mouse = WM_LBUTTONDOWN;
                       if (reason == QSystemTrayIcon::Context) mouse = WM_RBUTTONDOWN;
                       if (reason == QSystemTrayIcon::DoubleClick) mouse = WM_LBUTTONDBLCLK;
                       if (mouse) ClickTrayIcon(hwnd, id, mouse);
                     });
  }
  if (e.nid.hIcon) e.icon->setIcon(QIcon(QPixmap::fromImage(ImageOf(e.nid.hIcon))));
  e.icon->setToolTip(QString::fromUtf8(e.nid.szTip));
  e.icon->show();
}

// A host appeared, went away or was replaced: show every icon on what is there now.
void hostsChanged(bool sni, bool xembed, bool replaced = false) {
  TrayState& s = state();
  bool changed = replaced || sni != s.lastSni || xembed != s.lastXembed;
  s.lastSni = sni;
  s.lastXembed = xembed;
  if (!changed) return;
  for (auto& [key, e] : s.entries) {
    e.icon.reset();
    showEntry(e);
  }
}

void watchHosts() {
  TrayState& s = state();
  if (s.context || !QCoreApplication::instance()) return;
  s.context = std::make_unique<QObject>();
  s.lastSni = sniHostPresent();
  s.lastXembed = xembedTrayPresent();
  if (QDBusConnection* bus = trayBus(); bus && bus->isConnected()) {
    s.watcher = new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), *bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, s.context.get());
    QObject::connect(s.watcher, &QDBusServiceWatcher::serviceOwnerChanged, s.context.get(),
                     [](const QString&, const QString&, const QString& newOwner) {
                       // A replaced watcher forgets its items: register again.
                       hostsChanged(!newOwner.isEmpty(), state().lastXembed, true);
                     });
  }
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    // The X tray selection has no notification we can subscribe to without a window
    // of our own; a slow poll notices a tray that starts later. StatusNotifier
    // hosts are followed by the watcher above, so the poll asks only X.
    s.poll = new QTimer(s.context.get());
    s.poll->setInterval(2000);
    QObject::connect(s.poll, &QTimer::timeout, s.context.get(), [] { hostsChanged(state().lastSni, xembedTrayPresent()); });
    s.poll->start();
  }
}

void copyRecord(NOTIFYICONDATA& into, const NOTIFYICONDATA& from) {
  into.cbSize = from.cbSize;
  into.hWnd = from.hWnd;
  into.uID = from.uID;
  into.uFlags |= from.uFlags;
  if (from.uFlags & NIF_MESSAGE) into.uCallbackMessage = from.uCallbackMessage;
  if (from.uFlags & NIF_ICON) into.hIcon = from.hIcon;
  if (from.uFlags & NIF_TIP) {
    std::memcpy(into.szTip, from.szTip, sizeof(into.szTip));
    into.szTip[sizeof(into.szTip) - 1] = '\0';
  }
}

}  // namespace

BOOL IsNotificationAreaAvailable() { return sniHostPresent() || xembedTrayPresent() ? TRUE : FALSE; }

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data) {
  if (!data) return FALSE;
  TrayState& s = state();
  auto key = std::make_pair(data->hWnd, data->uID);
  auto it = s.entries.find(key);
  switch (message) {
    case NIM_ADD: {
      if (it != s.entries.end()) return FALSE;
      EnsureQtApplication();
      watchHosts();
      TrayEntry& e = s.entries[key];
      copyRecord(e.nid, *data);
      showEntry(e);
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == s.entries.end()) return FALSE;
      copyRecord(it->second.nid, *data);
      if (it->second.icon) showEntry(it->second);
      return TRUE;
    case NIM_DELETE:
      if (it == s.entries.end()) return FALSE;
      if (it->second.icon) it->second.icon->hide();
      s.entries.erase(it);
      return TRUE;
    default:
      return FALSE;
  }
}

TrayIconState CurrentTrayIcon(HWND hwnd, UINT id) {
  TrayIconState out;
  auto it = state().entries.find(std::make_pair(hwnd, id));
  if (it == state().entries.end()) return out;
  const NOTIFYICONDATA& n = it->second.nid;
  out.exists = true;
  out.hWnd = n.hWnd;
  out.uID = n.uID;
  out.callbackMessage = n.uCallbackMessage;
  out.iconId = ResourceIdOf(n.hIcon);
  out.tip = n.szTip;
  out.shown = it->second.icon != nullptr;
  return out;
}

void ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage) {
  auto it = state().entries.find(std::make_pair(hwnd, id));
  if (it == state().entries.end()) return;
  const NOTIFYICONDATA& n = it->second.nid;
  if (n.uFlags & NIF_MESSAGE) PostMessage(n.hWnd, n.uCallbackMessage, n.uID, static_cast<LPARAM>(mouseMessage));
}

void RemoveAllTrayIcons() {
  for (auto& [key, e] : state().entries) {
    if (e.icon) e.icon->hide();
  }
  state().entries.clear();
}

}  // namespace wc::ui
