// The tray icon with real tray hosts on an X display: an XEmbed tray (the X
// selection this test takes itself) is noticed, and an icon added while no host
// exists reaches a StatusNotifier host that starts later (also one whose host
// registers after its watcher while an X tray is there, and one whose X tray comes
// first). The StatusNotifier host's calls (Activate, ContextMenu) reach the program
// while a modal dialog is open, and an unchanged record sends the host nothing.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/ui/toolkit.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

bool haveDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

bool sessionBusFree() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && !bus.interface()->isServiceRegistered("org.kde.StatusNotifierWatcher").value();
}

// Takes or gives up the XEmbed tray selection, as a tray host does.
class FakeXTray {
 public:
  FakeXTray() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    c_ = x11 ? x11->connection() : nullptr;
    if (!c_) return;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    win_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, win_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char* name = "_NET_SYSTEM_TRAY_S0";
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    atom_ = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
  }
  ~FakeXTray() {
    if (c_ && win_) xcb_destroy_window(c_, win_);
    if (c_) xcb_flush(c_);
  }
  void own(bool yes) {
    xcb_set_selection_owner(c_, yes ? win_ : static_cast<xcb_window_t>(XCB_NONE), atom_, XCB_CURRENT_TIME);
    xcb_aux_sync();
  }
  // Takes the selection and says so on the root window, as a tray that starts does.
  void announce() {
    own(true);
    const char* name = "MANAGER";
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    ev.type = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    ev.data.data32[0] = XCB_CURRENT_TIME;
    ev.data.data32[1] = atom_;
    ev.data.data32[2] = win_;
    std::free(r);
    xcb_send_event(c_, 0, ev.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&ev));
    xcb_aux_sync();
  }
  bool ok() const { return c_ && atom_ != XCB_ATOM_NONE; }

 private:
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* c_ = nullptr;
  xcb_window_t win_ = 0;
  xcb_atom_t atom_ = XCB_ATOM_NONE;
};

// The stand-in StatusNotifier host in its own process; it prints each item that
// registers with it.
class StandInHost {
 public:
  ~StandInHost() {
    proc_.kill();
    proc_.waitForFinished(2000);
  }
  bool start(const QStringList& args = {}) {
    proc_.start(QStringLiteral(WC_FAKE_WATCHER), args);
    // Generous bounds: under a sanitizer on a loaded two-core machine the host and
    // the icon's registration can take seconds; a working tray needs far less.
    if (!proc_.waitForReadyRead(15000)) return false;
    out_ += proc_.readAll();
    return out_.contains("ready");
  }
  // Waits for an item to register; returns the service name of the latest one
  // (empty if none came). An icon made before the tray layer heard of this host is
  // made again when it does, so a registration may follow soon after the first.
  QString waitForItem() {
    QElapsedTimer clock;
    clock.start();
    auto readMore = [this] {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      // Events processed above may already have moved the host's output into the
      // process buffer; waitForReadyRead reports only newer output, so read always.
      proc_.waitForReadyRead(20);
      out_ += proc_.readAll();
    };
    while (!out_.contains("registered") && clock.elapsed() < 15000) readMore();
    clock.restart();
    while (clock.elapsed() < 300) readMore();
    int at = out_.lastIndexOf("registered ");
    if (at < 0) return {};
    int end = out_.indexOf('\n', at);
    if (end < 0) return {};
    return QString::fromUtf8(out_.mid(at + 11, end - at - 11)).trimmed();
  }
  QByteArray output() const { return out_; }

 private:
  QProcess proc_;
  QByteArray out_;
};

// Counts the signals an item sends on the bus, as a host hears them.
class ItemSignals : public QObject {
  Q_OBJECT
 public:
  ItemSignals(QDBusConnection bus, const QString& service) : bus_(bus) {
    for (const char* name : {"NewIcon", "NewToolTip", "NewTitle", "NewStatus"}) {
      bus_.connect(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                   QString::fromLatin1(name), this, SLOT(heard(QDBusMessage)));
    }
  }
  int count = 0;
 public slots:
  void heard(const QDBusMessage&) { ++count; }

 private:
  QDBusConnection bus_;
};

// Runs Qt's events for ms milliseconds.
void RunFor(int ms) {
  QEventLoop wait;
  QTimer::singleShot(ms, &wait, &QEventLoop::quit);
  wait.exec();
}

QDBusConnection HostSideBus() {
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-test-host-side"));
}

// A plain 16 px icon resource of one colour.
void AddPlainIcon(UINT id, Qt::GlobalColor colour) {
  Resources::instance().addIcon(id, [colour] {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
  });
}

// An icon record with the program's tooltip.
NOTIFYICONDATA IconRecord(HWND hwnd, UINT uid, UINT iconId) {
  NOTIFYICONDATA nid;
  nid.hWnd = hwnd;
  nid.uID = uid;
  nid.uFlags = NIF_ICON | NIF_TIP;
  nid.hIcon = LoadIcon(iconId);
  std::strcpy(nid.szTip, "velmor WcPanel UI");
  return nid;
}

class TrayHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display (DISPLAY is not set)";
    if (!QCoreApplication::instance()) {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      EnsureQtApplication();
    }
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "not running on the xcb platform";
    InstallLoop(&loop);
  }
  void TearDown() override { InstallLoop(nullptr); }
  QtLoop loop;
};

TEST_F(TrayHostTest, AnXEmbedTrayIsNoticed) {
  if (!sessionBusFree()) GTEST_SKIP() << "a StatusNotifier host runs on this desktop";
  FakeXTray tray;
  ASSERT_TRUE(tray.ok());
  tray.own(false);
  EXPECT_FALSE(IsNotificationAreaAvailable());
  tray.own(true);
  EXPECT_TRUE(IsNotificationAreaAvailable());
  tray.own(false);
  EXPECT_FALSE(IsNotificationAreaAvailable());
}

TEST_F(TrayHostTest, AnIconAddedBeforeTheHostStartsReachesIt) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  if (!sessionBusFree()) GTEST_SKIP() << "a StatusNotifier host runs on this desktop";
  AddPlainIcon(9910, Qt::blue);
  NOTIFYICONDATA nid = IconRecord(0x1234, 77, 9910);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  RunFor(200);  // the icon goes to a host on the loop's next turn
  EXPECT_FALSE(CurrentTrayIcon(0x1234, 77).shown);  // nowhere to show it yet

  StandInHost host;
  ASSERT_TRUE(host.start()) << "the stand-in host did not start: " << host.output().constData();
  QString item = host.waitForItem();
  EXPECT_FALSE(item.isEmpty()) << "the icon never reached the host: " << host.output().constData();
  EXPECT_TRUE(CurrentTrayIcon(0x1234, 77).shown);
  Shell_NotifyIcon(NIM_DELETE, &nid);
}

// A panel takes the watcher's name a moment before its host registers. An icon
// made in between would bind Qt to XEmbed for good (Qt asks for a registered host
// at its first icon), so with an X tray there too the icon waits for the host.
TEST_F(TrayHostTest, AHostThatRegistersAfterItsWatcherGetsTheIconThoughAnXTrayIsThere) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  if (!sessionBusFree()) GTEST_SKIP() << "a StatusNotifier host runs on this desktop";
  FakeXTray tray;
  ASSERT_TRUE(tray.ok());
  tray.own(false);
  AddPlainIcon(9912, Qt::green);
  NOTIFYICONDATA nid = IconRecord(0x1235, 78, 9912);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  RunFor(200);
  EXPECT_FALSE(CurrentTrayIcon(0x1235, 78).shown);

  StandInHost host;
  ASSERT_TRUE(host.start({QStringLiteral("--host-after"), QStringLiteral("700")}))
      << "the stand-in host did not start: " << host.output().constData();
  RunFor(100);  // the program hears of the watcher, which has no host yet
  tray.own(true);
  QString item = host.waitForItem();
  EXPECT_FALSE(item.isEmpty()) << "the icon never reached the host: " << host.output().constData();
  EXPECT_TRUE(CurrentTrayIcon(0x1235, 78).shown);
  Shell_NotifyIcon(NIM_DELETE, &nid);
  tray.own(false);
}

// The same panel may take the X tray first and its watcher a moment later: an X
// tray that appears before any icon was made is kept unused for a moment.
TEST_F(TrayHostTest, AWatcherThatFollowsALateXTrayGetsTheIcon) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  if (!sessionBusFree()) GTEST_SKIP() << "a StatusNotifier host runs on this desktop";
  FakeXTray tray;
  ASSERT_TRUE(tray.ok());
  tray.own(false);
  AddPlainIcon(9915, Qt::magenta);
  NOTIFYICONDATA nid = IconRecord(0x1236, 80, 9915);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  RunFor(200);
  EXPECT_FALSE(CurrentTrayIcon(0x1236, 80).shown);

  tray.announce();
  RunFor(100);
  StandInHost host;
  ASSERT_TRUE(host.start()) << "the stand-in host did not start: " << host.output().constData();
  QString item = host.waitForItem();
  EXPECT_FALSE(item.isEmpty()) << "the icon never reached the host: " << host.output().constData();
  EXPECT_TRUE(CurrentTrayIcon(0x1236, 80).shown);
  Shell_NotifyIcon(NIM_DELETE, &nid);
  tray.own(false);
}

constexpr UINT kModalDlg = 9911;
constexpr UINT kCallback = WM_APP + 9;

// The host's Activate and ContextMenu calls are the left and right clicks; they
// reach the window that owns the icon while it runs a modal dialog.
TEST_F(TrayHostTest, HostCallsReachTheProgramWhileAModalDialogIsOpen) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  if (!sessionBusFree()) GTEST_SKIP() << "a StatusNotifier host runs on this desktop";
  AddPlainIcon(9912, Qt::green);
  Resources::instance().addDialog(MakeTemplate(kModalDlg, {{ControlKind::Button, IDOK, "OK", 5, 5, 50, 14, BS_DEFPUSHBUTTON}}));
  StandInHost host;
  ASSERT_TRUE(host.start()) << "the stand-in host did not start: " << host.output().constData();

  struct Dlg : CDialog {
    Dlg() : CDialog(kModalDlg) {}
    std::vector<LPARAM> clicks;
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      NOTIFYICONDATA nid;
      nid.hWnd = m_hWnd;
      nid.uID = 78;
      nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
      nid.uCallbackMessage = kCallback;
      nid.hIcon = LoadIcon(9912);
      std::strcpy(nid.szTip, "velmor WcPanel UI");
      Shell_NotifyIcon(NIM_ADD, &nid);
      return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg != kCallback) return CDialog::WindowProc(msg, wParam, lParam);
      clicks.push_back(lParam);
      if (clicks.size() == 3) EndDialog(IDOK);
      return 0;
    }
  } dlg;

  QDBusConnection hostBus = HostSideBus();
  ASSERT_TRUE(hostBus.isConnected());
  bool modalWhenCalled = false;
  QString item;
  // Once the dialog is up and the item has registered, the host calls it (without
  // waiting for the answers: the program answers from inside its modal run).
  QTimer::singleShot(0, [&] {
    item = host.waitForItem();
    QWindow* modal = QGuiApplication::modalWindow();
    modalWhenCalled = dlg.IsWindowVisible() && modal && modal == dlg.widget()->windowHandle();
    for (const char* method : {"Activate", "ContextMenu"}) {
      QDBusMessage call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                         QStringLiteral("org.kde.StatusNotifierItem"),
                                                         QString::fromLatin1(method));
      call << 10 << 10;
      hostBus.asyncCall(call);
    }
  });
  QTimer::singleShot(30000, [&] { dlg.EndDialog(-1); });
  INT_PTR result = dlg.DoModal();
  RemoveAllTrayIcons();
  QDBusConnection::disconnectFromBus(QStringLiteral("tray-test-host-side"));
  ASSERT_FALSE(item.isEmpty()) << "the icon never reached the host: " << host.output().constData();
  EXPECT_TRUE(modalWhenCalled) << "the dialog was not modal when the host called";
  EXPECT_EQ(result, IDOK);
  // The first right click is the tray's own request for the menu the icon exports
  // to the host, made when the icon reaches it.
  EXPECT_EQ(dlg.clicks, (std::vector<LPARAM>{WM_RBUTTONDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN}));
}

// Runs a command to its end while this process keeps answering the bus (the
// command may be asking this process).
QString RunWhileServing(const QStringList& args) {
  QProcess p;
  p.start(args.front(), args.mid(1));
  if (!p.waitForStarted(5000)) return {};
  QElapsedTimer clock;
  clock.start();
  while (p.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(10);
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A modal dialog that puts an icon on the tray when it opens.
struct IconDialog : CDialog {
  IconDialog(UINT templateId, UINT uid, UINT iconId, const char* tip)
      : CDialog(templateId), uid_(uid), iconId_(iconId), tip_(tip) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    NOTIFYICONDATA nid;
    nid.hWnd = m_hWnd;
    nid.uID = uid_;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = kCallback;
    nid.hIcon = LoadIcon(iconId_);
    std::strncpy(nid.szTip, tip_, sizeof(nid.szTip) - 1);
    Shell_NotifyIcon(NIM_ADD, &nid);
    return TRUE;
  }
  UINT uid_, iconId_;
  const char* tip_;
};

// A StatusNotifier host draws the icon's menu itself: the icon exports the
// program's tray menu, asked for with a right click when the icon reaches the host
// (the program's TrackPopupMenu then fills it and chooses nothing). A choice made
// in a real panel's menu was checked by hand (docs/TOOLKIT.md).
TEST_F(TrayHostTest, TheHostReadsTheProgramsMenuFromTheIcon) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  if (!sessionBusFree()) GTEST_SKIP() << "a StatusNotifier host runs on this desktop";
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty()) GTEST_SKIP() << "no dbus-send";
  AddPlainIcon(9913, Qt::blue);
  Resources::instance().addDialog(MakeTemplate(kModalDlg + 2, {{ControlKind::Button, IDOK, "OK", 5, 5, 50, 14, BS_DEFPUSHBUTTON}}));
  StandInHost host;
  ASSERT_TRUE(host.start()) << "the stand-in host did not start: " << host.output().constData();

  struct Dlg : IconDialog {
    Dlg() : IconDialog(kModalDlg + 2, 79, 9913, "menu test") {}
    std::vector<UINT> chosen;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg != kCallback || lParam != WM_RBUTTONDOWN) return CDialog::WindowProc(msg, wParam, lParam);
      CMenu menu;
      menu.CreatePopupMenu();
      menu.AppendMenu(MF_STRING, 601, "First");
      menu.AppendMenu(MF_STRING, 602, "Second");
      chosen.push_back(static_cast<UINT>(menu.TrackPopupMenu(TPM_NONOTIFY | TPM_RETURNCMD, 0, 0, this)));
      return 0;
    }
  } dlg;

  QString item, layout;
  QTimer::singleShot(0, [&] {
    item = host.waitForItem();
    if (item.isEmpty()) return;
    const QString reply = RunWhileServing({QStringLiteral("dbus-send"), QStringLiteral("--session"),
                                           QStringLiteral("--print-reply"), QStringLiteral("--dest=") + item,
                                           QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                           QStringLiteral("string:org.kde.StatusNotifierItem"),
                                           QStringLiteral("string:Menu")});
    QRegularExpressionMatch path = QRegularExpression(QStringLiteral("object path \"([^\"]+)\"")).match(reply);
    if (!path.hasMatch() || path.captured(1) == QStringLiteral("/NO_DBUSMENU")) return;
    QElapsedTimer clock;
    clock.start();
    while (!layout.contains(QStringLiteral("\"Second\"")) && clock.elapsed() < 15000) {
      layout = RunWhileServing({QStringLiteral("dbus-send"), QStringLiteral("--session"),
                                QStringLiteral("--print-reply"), QStringLiteral("--dest=") + item, path.captured(1),
                                QStringLiteral("com.canonical.dbusmenu.GetLayout"), QStringLiteral("int32:0"),
                                QStringLiteral("int32:-1"), QStringLiteral("array:string:")});
    }
    dlg.EndDialog(IDOK);
  });
  QTimer::singleShot(40000, [&] { dlg.EndDialog(-1); });
  INT_PTR result = dlg.DoModal();
  RemoveAllTrayIcons();
  ASSERT_FALSE(item.isEmpty()) << "the icon never reached the host: " << host.output().constData();
  EXPECT_TRUE(layout.contains(QStringLiteral("\"First\""))) << layout.toStdString();
  EXPECT_TRUE(layout.contains(QStringLiteral("\"Second\""))) << layout.toStdString();
  EXPECT_EQ(result, IDOK);
  // TrackPopupMenu filled the exported menu and chose nothing.
  EXPECT_EQ(dlg.chosen, std::vector<UINT>{0u});
}

// A scalable icon reaches a StatusNotifier host with its name in the icon theme and
// pixmaps from 16 to 64 pixels (a 2x panel picks a large one instead of scaling a
// small one up).
TEST_F(TrayHostTest, AScalableIconReachesTheHostByThemeNameAndAtEverySize) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  if (!sessionBusFree()) GTEST_SKIP() << "a StatusNotifier host runs on this desktop";
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty()) GTEST_SKIP() << "no dbus-send";
  Resources::instance().addScalableIcon(9914, 32, [](QPainter& p) { p.fillRect(QRectF(4, 4, 24, 24), Qt::blue); },
                                        "wcpanel-test-icon");
  Resources::instance().addDialog(MakeTemplate(kModalDlg + 3, {{ControlKind::Button, IDOK, "OK", 5, 5, 50, 14, BS_DEFPUSHBUTTON}}));
  StandInHost host;
  ASSERT_TRUE(host.start()) << "the stand-in host did not start: " << host.output().constData();
  IconDialog dlg(kModalDlg + 3, 80, 9914, "sizes test");
  QString item, name, pixmaps;
  auto property = [&](const char* which) {
    return RunWhileServing({QStringLiteral("dbus-send"), QStringLiteral("--session"), QStringLiteral("--print-reply"),
                            QStringLiteral("--dest=") + item, QStringLiteral("/StatusNotifierItem"),
                            QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                            QStringLiteral("string:org.kde.StatusNotifierItem"),
                            QStringLiteral("string:") + QString::fromLatin1(which)});
  };
  QTimer::singleShot(0, [&] {
    item = host.waitForItem();
    if (!item.isEmpty()) {
      name = property("IconName");
      pixmaps = property("IconPixmap");
    }
    dlg.EndDialog(IDOK);
  });
  QTimer::singleShot(40000, [&] { dlg.EndDialog(-1); });
  dlg.DoModal();
  RemoveAllTrayIcons();
  ASSERT_FALSE(item.isEmpty()) << "the icon never reached the host: " << host.output().constData();
  EXPECT_TRUE(name.contains(QStringLiteral("\"wcpanel-test-icon\""))) << name.toStdString();
  std::set<int> sizes;
  QRegularExpression pair(QStringLiteral("int32 (\\d+)\\s+int32 (\\d+)"));
  for (auto it = pair.globalMatch(pixmaps); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.captured(1) == m.captured(2)) sizes.insert(m.captured(1).toInt());
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 22, 24, 32, 44, 48, 64})) << pixmaps.left(400).toStdString();
}

TEST_F(TrayHostTest, AnUnchangedRecordSendsTheHostNothing) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  if (!sessionBusFree()) GTEST_SKIP() << "a StatusNotifier host runs on this desktop";
  AddPlainIcon(9913, Qt::yellow);
  AddPlainIcon(9914, Qt::cyan);
  StandInHost host;
  ASSERT_TRUE(host.start()) << "the stand-in host did not start: " << host.output().constData();
  NOTIFYICONDATA nid = IconRecord(0x4321, 79, 9913);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  QString item = host.waitForItem();
  ASSERT_FALSE(item.isEmpty()) << "the icon never reached the host: " << host.output().constData();

  QDBusConnection hostBus = HostSideBus();
  {
    ItemSignals heard(hostBus, item);
    RunFor(300);  // the subscription is in place and the first announcements are over
    heard.count = 0;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
    RunFor(300);
    EXPECT_EQ(heard.count, 0) << "an unchanged record reached the host";

    // Each change is announced (so the count above would have seen one).
    std::strcpy(nid.szTip, "velmor WcPanel UI - connected");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
    QElapsedTimer clock;
    clock.start();
    while (heard.count == 0 && clock.elapsed() < 10000) RunFor(20);
    EXPECT_GT(heard.count, 0) << "a new tip was not announced";
    heard.count = 0;
    nid.hIcon = LoadIcon(9914);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
    clock.restart();
    while (heard.count == 0 && clock.elapsed() < 10000) RunFor(20);
    EXPECT_GT(heard.count, 0) << "a new icon was not announced";
  }
  Shell_NotifyIcon(NIM_DELETE, &nid);
  QDBusConnection::disconnectFromBus(QStringLiteral("tray-test-host-side"));
}

}  // namespace

#include "tray_host_test.moc"
