// The notification-area icon over QSystemTrayIcon.
//
// Qt 6.4 decides once per process whether its tray icons go to a StatusNotifier
// host (D-Bus) or to an XEmbed system tray, at the first tray icon it makes: D-Bus
// when the watcher says a host is registered, else XEmbed; an XEmbed icon made
// while no tray exists stays invisible. So the Qt icon is made only when a host is
// there, and made again whenever a host appears or is replaced (a
// StatusNotifierWatcher with a registered host on the session bus, or an X tray
// announcing itself, even the same tray again: Qt then makes its icon windows anew);
// until then the icon record is kept and nothing is shown. A panel takes the
// watcher's name a moment before its host registers: meanwhile (kSniHostWaitMs at
// most) no icon goes to an X tray, which would bind Qt to XEmbed for good. A panel
// that offers both may also take the X tray first: an X tray that appears before
// Qt made its first icon is used only after kLateTrayGraceMs without a watcher.
//
// An X tray announces itself with a MANAGER client message on the root window when
// it takes the selection, and its selection window is destroyed when it goes; both
// arrive as X events, so the tray is followed without polling. Qt's XEmbed icon is
// a window of this process, which an application-modal dialog of ours would block;
// on the desktop the icon belongs to the tray, so its clicks are taken from the X
// events before Qt's modality sees them and the icon works whatever window is open.
#include "platform/ui/tray.h"

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ipc/busprobe.h"
#include "platform/ui/app.h"
#include "platform/ui/detail.h"
#include "platform/ui/msgloop.h"

namespace wc::ui {

namespace {

const char kWatcherService[] = "org.kde.StatusNotifierWatcher";
// Bounds for the session bus: the check that it answers at all, and each call.
constexpr int kBusProbeMs = 500;
constexpr int kBusCallMs = 1000;
// How long a watcher that has no host yet is waited for before an X tray is used.
constexpr std::uint64_t kSniHostWaitMs = 3000;
// How long an X tray that appeared after the start is kept unused, in case the same
// panel's StatusNotifier watcher follows.
constexpr std::uint64_t kLateTrayGraceMs = 1000;
// Where the process's bus address points when no bus answers: a path that cannot
// exist, so every later connect fails at once.
const char kNoBusAddress[] = "unix:path=/dev/null/no-session-bus";

struct TrayEntry {
  NOTIFYICONDATA nid;
  // The menu exported to a StatusNotifier host; it outlives the icon that shows it.
  std::unique_ptr<QMenu> hostMenu;
  std::unique_ptr<QSystemTrayIcon> icon;
  // What the host was last given, so that a record set again unchanged costs nothing.
  HICON shownIcon = nullptr;
  std::string shownTip;
  // Qt's icon window on an XEmbed tray (none on a StatusNotifier host).
  QPointer<QWidget> xembedWindow;
};

class XTrayEvents;

struct TrayState {
  std::map<std::pair<HWND, UINT>, TrayEntry> entries;
  std::unique_ptr<QObject> context;
  QDBusServiceWatcher* watcher = nullptr;
  std::unique_ptr<XTrayEvents> xevents;
  bool lastSni = false;
  bool lastXembed = false;
  // A watcher's name is owned but no host has registered with it yet (see the top).
  bool sniHostAwaited = false;
  int sniWaitCall = 0;
  // Where Qt sends this process's icons, once it has made its first one.
  std::optional<bool> qtChoseSni;
  // Receives the watcher's StatusNotifierHostRegistered signal.
  QObject* hostSignals = nullptr;
  bool busChecked = false;
  std::optional<QDBusConnection> bus;
};

HostMenuRequest& hostMenuRequest() {
  static HostMenuRequest r;
  return r;
}

// On a StatusNotifier host the icon exports a menu that the host draws; it is
// filled from the program's own tray menu whenever the host is about to show it.
void exportHostMenu(TrayEntry& e) {
  if (!e.hostMenu) e.hostMenu = std::make_unique<QMenu>();
  QMenu* menu = e.hostMenu.get();

  menu->disconnect();
  const HWND hwnd = e.nid.hWnd;
  const UINT id = e.nid.uID;
  QObject::connect(menu, &QMenu::aboutToShow, menu, [hwnd, id, menu] {
    hostMenuRequest() = {menu, 0};
    ClickTrayIcon(hwnd, id, WM_RBUTTONDOWN);
  });
  QObject::connect(menu, &QMenu::triggered, menu, [hwnd, id](QAction* a) {
    const UINT cmd = a ? a->data().toUInt() : 0;
    if (!cmd) return;
    hostMenuRequest() = {nullptr, cmd};
    ClickTrayIcon(hwnd, id, WM_RBUTTONDOWN);
  });
  e.icon->setContextMenu(menu);
  // Hosts offer a menu only when it has items, and size it when it opens: it is
  // filled once now, and again whenever the host is about to show it.
  hostMenuRequest() = {menu, 0};
  ClickTrayIcon(hwnd, id, WM_RBUTTONDOWN);
}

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
  // Qt's own tray code talks over the process's session connection, so the tray's
  // calls share it rather than opening one more.
  QDBusConnection c = QDBusConnection::sessionBus();
  if (!c.isConnected()) return nullptr;
  s.bus = c;
  return &*s.bus;
}

struct SniLook {
  bool watcher = false;  // the watcher's name has an owner
  bool host = false;     // and it says a host is registered
};

// What Qt asks before it makes its first icon: the watcher, and its host.
SniLook lookForSniHost() {
  SniLook look;
  QDBusConnection* bus = trayBus();
  if (!bus || !bus->isConnected()) return look;
  QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  ask << QString::fromLatin1(kWatcherService);
  QDBusMessage reply = bus->call(ask, QDBus::Block, kBusCallMs);
  look.watcher =
      reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().first().toBool();
  if (!look.watcher) return look;
  QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kWatcherService), QStringLiteral("/StatusNotifierWatcher"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QString::fromLatin1(kWatcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
  reply = bus->call(get, QDBus::Block, kBusCallMs);
  look.host = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
              reply.arguments().first().value<QDBusVariant>().variant().toBool();
  return look;
}

bool sniHostPresent() { return lookForSniHost().host; }

xcb_connection_t* xConnection() {
  if (!QGuiApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool onlyIfExists) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!r) return XCB_ATOM_NONE;
  xcb_atom_t a = r->atom;
  std::free(r);
  return a;
}

const char kTraySelection[] = "_NET_SYSTEM_TRAY_S0";

// The window owning the X tray selection, or none.
xcb_window_t xembedTrayOwner(xcb_connection_t* c, xcb_atom_t selection) {
  if (!c || selection == XCB_ATOM_NONE) return XCB_NONE;
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (!owner) return XCB_NONE;
  xcb_window_t w = owner->owner;
  std::free(owner);
  return w;
}

bool xembedTrayPresent() {
  xcb_connection_t* c = xConnection();
  if (!c) return false;
  return xembedTrayOwner(c, internAtom(c, kTraySelection, true)) != XCB_NONE;
}

void hostsChanged(bool sni, bool xembed, bool replaced = false);
void awaitSniHost(bool awaited, std::uint64_t ms = kSniHostWaitMs);
void clickFromHost(TrayEntry& e, UINT mouse);

// The X side of the tray: follows the tray selection through the tray's own
// announcements and takes the clicks on our icon windows (see the top of the file).
class XTrayEvents : public QAbstractNativeEventFilter {
 public:
  explicit XTrayEvents(xcb_connection_t* c) : c_(c) {
    selection_ = internAtom(c, kTraySelection, false);
    manager_ = internAtom(c, "MANAGER", false);
    // Qt takes pointer input through the X Input extension when the server has it;
    // its button events are generic events of that extension.
    const char xi[] = "XInputExtension";
    if (xcb_query_extension_reply_t* q =
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof xi - 1, xi), nullptr)) {
      if (q->present) xinputOpcode_ = q->major_opcode;
      std::free(q);
    }
    // The announcement is sent to the root window with StructureNotify; Qt selects
    // that on the root already, and it is added here if not (keeping Qt's mask).
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr)) {
      if (!(a->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY)) {
        const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
      }
      std::free(a);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~XTrayEvents() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  // Looks at the selection now; watches its owner window so that its end is heard.
  bool look() {
    xcb_window_t owner = xembedTrayOwner(c_, selection_);
    if (owner != XCB_NONE && owner != watched_) {
      const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_change_window_attributes(c_, owner, XCB_CW_EVENT_MASK, &mask);
      xcb_flush(c_);
    }
    watched_ = owner;
    return owner != XCB_NONE;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    switch (ev->response_type & 0x7F) {
      case XCB_CLIENT_MESSAGE: {
        auto* cm = reinterpret_cast<xcb_client_message_event_t*>(ev);
        // Qt makes its icon windows anew at every announcement, even the same
        // tray's again, so each one counts as a new host.
        if (cm->type == manager_ && cm->format == 32 && cm->data.data32[1] == selection_) lookLater(true);
        return false;
      }
      case XCB_DESTROY_NOTIFY: {
        auto* dn = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
        if (watched_ != XCB_NONE && dn->window == watched_) {
          watched_ = XCB_NONE;
          lookLater();
        }
        return false;
      }
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE: {
        auto* be = reinterpret_cast<xcb_button_press_event_t*>(ev);
        TrayEntry* e = entryOfWindow(be->event);
        if (!e) return false;
        if ((ev->response_type & 0x7F) == XCB_BUTTON_PRESS) press(*e, be->detail, be->time);
        return true;
      }
      case XCB_GE_GENERIC: {
        auto* ge = reinterpret_cast<XiButtonEvent*>(ev);
        if (!xinputOpcode_ || ge->extension != xinputOpcode_) return false;
        if (ge->evtype != kXiButtonPress && ge->evtype != kXiButtonRelease) return false;
        TrayEntry* e = entryOfWindow(ge->event);
        if (!e) return false;
        if (ge->evtype == kXiButtonPress) press(*e, static_cast<uint8_t>(ge->detail), ge->time);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  // The host state is read and the icons are remade outside Qt's event handling.
  void lookLater(bool announced = false) {
    announcedPending_ = announced || announcedPending_;
    if (lookPending_) return;
    lookPending_ = true;
    QMetaObject::invokeMethod(
        state().context.get(),
        [this] {
          const bool announced = announcedPending_;
          lookPending_ = false;
          announcedPending_ = false;
          const bool present = look();
          TrayState& s = state();
          // A tray that appears before Qt made any icon may be the first half of a
          // panel whose StatusNotifier watcher follows (see the top).
          if (present && !s.lastXembed && !s.lastSni && !s.qtChoseSni && !s.sniHostAwaited && trayBus())
            awaitSniHost(true, kLateTrayGraceMs);
          // Icons on a StatusNotifier host keep no X window to lose.
          hostsChanged(s.lastSni, present, announced && present && !s.lastSni);
        },
        Qt::QueuedConnection);
  }

  TrayEntry* entryOfWindow(xcb_window_t w);

  // Left button: a click, or a double click when it follows the last left press
  // soon enough (then the next press is a click again). Right button: a click.
  void press(TrayEntry& e, uint8_t button, xcb_timestamp_t time) {
    // The same press reported twice (a core and an extension event) counts once.
    if (havePress_ && time == lastPressTime_ && button == lastPressButton_) return;
    havePress_ = true;
    lastPressTime_ = time;
    lastPressButton_ = button;
    if (button == 1) {
      const auto interval = static_cast<xcb_timestamp_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
      const bool dbl = lastLeftValid_ && time - lastLeft_ <= interval;
      lastLeftValid_ = !dbl;
      lastLeft_ = time;
      clickFromHost(e, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
    } else if (button == 3) {
      lastLeftValid_ = false;
      clickFromHost(e, WM_RBUTTONDOWN);
    }
  }

  // The leading fields of an X Input 2 device event (button press and release), as
  // the protocol lays them out; all lie in the event's first 32 bytes.
  struct XiButtonEvent {
    uint8_t type;
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t evtype;
    uint16_t deviceid;
    uint32_t time;
    uint32_t detail;
    uint32_t root;
    uint32_t event;
    uint32_t child;
  };
  static_assert(sizeof(XiButtonEvent) == 32);
  static constexpr uint16_t kXiButtonPress = 4;
  static constexpr uint16_t kXiButtonRelease = 5;

  xcb_connection_t* c_;
  uint8_t xinputOpcode_ = 0;
  xcb_atom_t selection_ = XCB_ATOM_NONE;
  xcb_atom_t manager_ = XCB_ATOM_NONE;
  xcb_window_t watched_ = XCB_NONE;
  bool lookPending_ = false;
  bool announcedPending_ = false;
  xcb_timestamp_t lastLeft_ = 0;
  bool lastLeftValid_ = false;
  bool havePress_ = false;
  xcb_timestamp_t lastPressTime_ = 0;
  uint8_t lastPressButton_ = 0;
};

TrayEntry* XTrayEvents::entryOfWindow(xcb_window_t w) {
  for (auto& [key, e] : state().entries) {
    if (e.xembedWindow && e.xembedWindow->internalWinId() == w) return &e;
  }
  return nullptr;
}

void clickFromHost(TrayEntry& e, UINT mouse) { ClickTrayIcon(e.nid.hWnd, e.nid.uID, mouse); }

// Qt's icon windows on an XEmbed tray.
std::vector<QWidget*> qtXembedWindows() {
  std::vector<QWidget*> out;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->inherits("QSystemTrayIconSys")) out.push_back(w);
  }
  return out;
}

// Qt's icon window for an icon just shown: the one that was not there before.
QWidget* newXembedWindow(const std::vector<QWidget*>& before) {
  for (QWidget* w : qtXembedWindows()) {
    if (std::find(before.begin(), before.end(), w) == before.end()) return w;
  }
  return nullptr;
}

// A StatusNotifier host's Activate and ContextMenu calls reach the record's window
// (set again when an early icon is taken over by its record).
void wireClicks(TrayEntry& e) {
  QObject::disconnect(e.icon.get(), &QSystemTrayIcon::activated, nullptr, nullptr);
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

// Shows the icon on the host found by the last look (see hostsChanged), and hands
// the host only what changed since it last heard of the icon.
// An X tray is used when no StatusNotifier host is there and none is awaited.
bool xembedUsable(const TrayState& s) { return s.lastXembed && !s.sniHostAwaited; }

void showEntry(TrayEntry& e) {
  if (!state().lastSni && !xembedUsable(state())) return;
  const bool fresh = !e.icon;
  if (fresh) {
    if (!state().qtChoseSni) state().qtChoseSni = state().lastSni;
    e.icon = std::make_unique<QSystemTrayIcon>();
    e.shownIcon = nullptr;
    e.shownTip.clear();
    wireClicks(e);
  }
  if (e.nid.hIcon && (fresh || e.nid.hIcon != e.shownIcon)) {
    e.icon->setIcon(IconOf(e.nid.hIcon));
    e.shownIcon = e.nid.hIcon;
  }
  const std::string tip = e.nid.szTip;
  if (fresh || tip != e.shownTip) {
    e.icon->setToolTip(QString::fromUtf8(e.nid.szTip));
    e.shownTip = tip;
  }
  if (fresh) {
    // The host reads the menu when the icon registers, so it is set before; an
    // icon that went to an XEmbed tray instead gives it up again: its clicks come
    // to the program, which shows its menu itself.
    if (state().lastSni && e.nid.hWnd) exportHostMenu(e);
    const std::vector<QWidget*> before = state().xevents ? qtXembedWindows() : std::vector<QWidget*>{};
    e.icon->show();
    if (state().xevents) e.xembedWindow = newXembedWindow(before);
    if (e.xembedWindow && e.hostMenu) e.icon->setContextMenu(nullptr);
  }
}

// A host appeared, went away or was replaced: show every icon on what is there now.
void hostsChanged(bool sni, bool xembed, bool replaced) {
  TrayState& s = state();
  const bool usableBefore = xembedUsable(s);
  bool changed = replaced || sni != s.lastSni || xembed != s.lastXembed;
  s.lastSni = sni;
  s.lastXembed = xembed;
  if (sni) awaitSniHost(false);
  changed = changed || xembedUsable(s) != usableBefore;
  if (!changed) return;
  for (auto& [key, e] : s.entries) {
    e.icon.reset();
    showEntry(e);
  }
}

// While a watcher's host is awaited no icon goes to an X tray; the wait ends when
// the host registers, the watcher goes, or ms have passed.
void awaitSniHost(bool awaited, std::uint64_t ms) {
  TrayState& s = state();
  if (s.sniWaitCall) uiLoop().cancel(s.sniWaitCall);
  s.sniWaitCall = 0;
  // Once Qt has bound this process to XEmbed, waiting for a host gains nothing.
  s.sniHostAwaited = awaited && s.qtChoseSni.value_or(true);
  if (!s.sniHostAwaited) return;
  s.sniWaitCall = uiLoop().callAfter(ms, [] {
    TrayState& st = state();
    st.sniWaitCall = 0;
    st.sniHostAwaited = false;
    // Nothing was shown while the host was awaited: every icon goes where it can now.
    hostsChanged(sniHostPresent(), st.lastXembed, true);
  });
}

}  // namespace

// The watcher's signal that a host registered with it.
class SniHostSignals : public QObject {
  Q_OBJECT
 public slots:
  void hostRegistered() {
    // A host that registers with a watcher already hosting the icons changes nothing.
    if (!state().lastSni) hostsChanged(true, state().lastXembed, true);
  }
};

namespace {

void watchHosts() {
  TrayState& s = state();
  if (s.context || !QCoreApplication::instance()) return;
  s.context = std::make_unique<QObject>();
  // The watches go out before the look, so a host that appears in between is heard of.
  if (QDBusConnection* bus = trayBus(); bus && bus->isConnected()) {
    s.watcher = new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), *bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, s.context.get());
    QObject::connect(s.watcher, &QDBusServiceWatcher::serviceOwnerChanged, s.context.get(),
                     [](const QString&, const QString&, const QString& newOwner) {
                       // A replaced watcher forgets its items: register again.
                       const SniLook look = newOwner.isEmpty() ? SniLook{} : lookForSniHost();
                       awaitSniHost(look.watcher && !look.host);
                       hostsChanged(look.host, state().lastXembed, true);
                     });
    s.hostSignals = new SniHostSignals;
    s.hostSignals->setParent(s.context.get());
    bus->connect(QString::fromLatin1(kWatcherService), QStringLiteral("/StatusNotifierWatcher"),
                 QString::fromLatin1(kWatcherService), QStringLiteral("StatusNotifierHostRegistered"), s.hostSignals,
                 SLOT(hostRegistered()));
  }
  const SniLook look = lookForSniHost();
  s.lastSni = look.host;
  if (look.watcher && !look.host) awaitSniHost(true);
  if (xcb_connection_t* c = xConnection()) {
    s.xevents = std::make_unique<XTrayEvents>(c);
    s.lastXembed = s.xevents->look();
  }
}

// The early icon's place among the records: no window has the handle 0.
const std::pair<HWND, UINT> kEarlyKey{0, 0};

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

namespace {
std::optional<bool> g_notificationAreaOverride;
}  // namespace

void OverrideNotificationArea(std::optional<bool> present) { g_notificationAreaOverride = present; }

BOOL IsNotificationAreaAvailable() {
  if (g_notificationAreaOverride) return *g_notificationAreaOverride ? TRUE : FALSE;
  return sniHostPresent() || xembedTrayPresent() ? TRUE : FALSE;
}

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data) {
  if (!data) return FALSE;
  TrayState& s = state();
  auto key = std::make_pair(data->hWnd, data->uID);
  auto it = s.entries.find(key);
  switch (message) {
    case NIM_ADD: {
      if (it != s.entries.end()) return FALSE;
      EnsureQtApplication();
      if (auto early = s.entries.extract(kEarlyKey)) {
        // The early icon becomes this record's: what differs is handed to the host now.
        early.key() = key;
        TrayEntry& e = s.entries.insert(std::move(early)).position->second;
        e.nid = NOTIFYICONDATA{};
        copyRecord(e.nid, *data);
        if (e.icon) {
          wireClicks(e);
          if (state().lastSni) exportHostMenu(e);
        }
        showEntry(e);
        return TRUE;
      }
      TrayEntry& e = s.entries[key];
      copyRecord(e.nid, *data);
      // Putting the icon on a host (Qt's tray icon with its X window or its
      // StatusNotifier item, the hosts' watches) takes a few milliseconds of round
      // trips; it runs on the loop's next turn, so a window shown right after the
      // icon is added maps first. The record holds every change made meanwhile.
      uiLoop().post([key] {
        TrayState& st = state();
        auto pending = st.entries.find(key);
        if (pending == st.entries.end() || pending->second.icon) return;
        // What the program has asked of the X server (a window just shown) goes
        // out before the waits on the bus below.
        if (xcb_connection_t* c = xConnection()) xcb_flush(c);
        watchHosts();
        showEntry(pending->second);
      });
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

void ShowEarlyTrayIcon(HICON icon, const std::string& tip) {
  TrayState& s = state();
  if (s.entries.count(kEarlyKey) || !icon) return;
  EnsureQtApplication();
  watchHosts();
  if (!s.lastSni && !xembedUsable(s)) return;
  TrayEntry& e = s.entries[kEarlyKey];
  e.nid.uFlags = NIF_ICON | NIF_TIP;
  e.nid.hIcon = icon;
  std::strncpy(e.nid.szTip, tip.c_str(), sizeof e.nid.szTip - 1);
  showEntry(e);
  // The tray's dock request goes out now, not at the loop's first turn.
  if (xcb_connection_t* c = xConnection()) xcb_flush(c);
}

void DiscardEarlyTrayIcon() {
  auto it = state().entries.find(kEarlyKey);
  if (it == state().entries.end()) return;
  if (it->second.icon) it->second.icon->hide();
  state().entries.erase(it);
}

HostMenuRequest TakeHostMenuRequest() {
  HostMenuRequest r = hostMenuRequest();
  hostMenuRequest() = {};
  return r;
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
  if (it->second.xembedWindow) out.xembedWindow = it->second.xembedWindow->internalWinId();
  return out;
}

void ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage) {
  auto it = state().entries.find(std::make_pair(hwnd, id));
  if (it == state().entries.end()) return;
  const NOTIFYICONDATA& n = it->second.nid;
  if (n.uFlags & NIF_MESSAGE) PostMessage(n.hWnd, n.uCallbackMessage, n.uID, static_cast<LPARAM>(mouseMessage));
}

int TrayHostWatchTimers() {
  TrayState& s = state();
  auto* dispatcher = QAbstractEventDispatcher::instance();
  if (!s.context || !dispatcher) return 0;
  int n = static_cast<int>(dispatcher->registeredTimers(s.context.get()).size());
  for (QObject* o : s.context->findChildren<QObject*>()) n += static_cast<int>(dispatcher->registeredTimers(o).size());
  return n;
}

void RemoveAllTrayIcons() {
  for (auto& [key, e] : state().entries) {
    if (e.icon) e.icon->hide();
  }
  state().entries.clear();
}

}  // namespace wc::ui

#include "tray.moc"
