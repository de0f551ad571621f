// The tray icon with real tray hosts on an X display: an XEmbed tray (the X
// selection this test takes itself) is noticed, and an icon added while no host
// exists reaches a StatusNotifier host that starts later.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdlib>
#include <cstring>

#include "platform/ui/toolkit.h"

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
  bool ok() const { return c_ && atom_ != XCB_ATOM_NONE; }

 private:
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* c_ = nullptr;
  xcb_window_t win_ = 0;
  xcb_atom_t atom_ = XCB_ATOM_NONE;
};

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
  Resources::instance().addIcon(9910, [] {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    return img;
  });
  NOTIFYICONDATA nid;
  nid.hWnd = 0x1234;
  nid.uID = 77;
  nid.uFlags = NIF_ICON | NIF_TIP;
  nid.hIcon = LoadIcon(9910);
  std::strcpy(nid.szTip, "velmor WcPanel UI");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  EXPECT_FALSE(CurrentTrayIcon(0x1234, 77).shown);  // nowhere to show it yet

  QProcess host;
  host.start(QStringLiteral(WC_FAKE_WATCHER), {});
  // Generous bounds: under a sanitizer on a loaded two-core machine the host and
  // the icon's registration can take seconds; a working tray needs far less.
  ASSERT_TRUE(host.waitForReadyRead(15000)) << "the stand-in host did not start";
  QByteArray out = host.readAll();
  ASSERT_TRUE(out.contains("ready")) << out.constData();
  QElapsedTimer clock;
  clock.start();
  while (!out.contains("registered") && clock.elapsed() < 15000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Events processed above may already have moved the host's output into the
    // process buffer; waitForReadyRead reports only newer output, so read always.
    host.waitForReadyRead(20);
    out += host.readAll();
  }
  EXPECT_TRUE(out.contains("registered")) << "the icon never reached the host: " << out.constData();
  EXPECT_TRUE(CurrentTrayIcon(0x1234, 77).shown);
  Shell_NotifyIcon(NIM_DELETE, &nid);
  host.kill();
  host.waitForFinished(2000);
}

}  // namespace
