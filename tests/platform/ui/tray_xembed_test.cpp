// The tray icon on a real XEmbed tray (trayer) on the X display, clicked with real
// pointer input (xdotool): clicks reach the program while a modal dialog is open
// and its menu takes the choice; an unchanged record costs the X server nothing;
// the icon keeps its window when the tray announces itself again; a tray that
// starts late, or ends, is followed from its own announcements.
//
// Runs without a session bus, so that Qt puts its icon on the X tray.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/ui/toolkit.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

constexpr UINT kDlg = 9930;
constexpr UINT kIconA = 9931;
constexpr UINT kIconB = 9932;
constexpr UINT kCallback = WM_APP + 7;
constexpr UINT kIconId = 5;
constexpr HWND kOwner = 0x5151;

xcb_connection_t* X() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(const char* name) {
  xcb_connection_t* c = X();
  xcb_intern_atom_reply_t* a =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = a ? a->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(a);
  return atom;
}

xcb_window_t TrayOwner() {
  xcb_connection_t* c = X();
  const xcb_atom_t selection = Atom("_NET_SYSTEM_TRAY_S0");
  if (selection == XCB_ATOM_NONE) return XCB_NONE;
  xcb_get_selection_owner_reply_t* o = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  xcb_window_t w = o ? o->owner : static_cast<xcb_window_t>(XCB_NONE);
  std::free(o);
  return w;
}

// The X window the icon window sits in: the tray's, once it is docked.
xcb_window_t ParentOf(xcb_window_t w) {
  xcb_connection_t* c = X();
  xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  xcb_window_t p = r ? r->parent : static_cast<xcb_window_t>(XCB_NONE);
  std::free(r);
  return p;
}

xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(X())).data->root; }

// The number of requests this process has sent the X server so far (the sequence
// number of a request sent now, that request included).
uint32_t RequestsSoFar() {
  xcb_connection_t* c = X();
  xcb_get_input_focus_cookie_t ck = xcb_get_input_focus(c);
  xcb_discard_reply(c, ck.sequence);
  return ck.sequence;
}

// Runs Qt's events until done() holds or ms have passed; returns done().
bool RunUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QEventLoop wait;
    QTimer::singleShot(20, &wait, &QEventLoop::quit);
    wait.exec();
  }
  return true;
}

bool Xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

NOTIFYICONDATA Record(HWND owner, UINT icon, const char* tip) {
  NOTIFYICONDATA nid;
  nid.hWnd = owner;
  nid.uID = kIconId;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = kCallback;
  nid.hIcon = LoadIcon(icon);
  std::strncpy(nid.szTip, tip, sizeof nid.szTip - 1);
  return nid;
}

bool Docked(const TrayIconState& s) { return s.shown && s.xembedWindow && ParentOf(s.xembedWindow) != Root(); }

// Where the icon stands, for a failure message.
std::string Describe(const TrayIconState& s) {
  std::string out = "shown=" + std::to_string(s.shown) + " xembed window=" + std::to_string(s.xembedWindow);
  if (s.xembedWindow) out += " parent=" + std::to_string(ParentOf(s.xembedWindow)) + " root=" + std::to_string(Root());
  out += " tray owner=" + std::to_string(TrayOwner());
  int qtIcons = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) qtIcons += w->inherits("QSystemTrayIconSys") ? 1 : 0;
  out += " Qt X icon windows=" + std::to_string(qtIcons);
  return out;
}

class Trayer {
 public:
  ~Trayer() { stop(); }
  bool start() {
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                           QStringLiteral("right"), QStringLiteral("--widthtype"),
                                           QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    if (!proc_.waitForStarted(5000)) return false;
    return RunUntil([] { return TrayOwner() != XCB_NONE; }, 15000);
  }
  void stop() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.terminate();
    if (!proc_.waitForFinished(5000)) {
      proc_.kill();
      proc_.waitForFinished(2000);
    }
  }
  // Whether trayer still runs, and what it has printed.
  std::string report() {
    std::string out = proc_.state() == QProcess::Running ? "trayer runs" : "trayer ended (" + std::to_string(proc_.exitCode()) + ")";
    const QByteArray printed = proc_.readAll();
    if (!printed.isEmpty()) out += ", printed: " + printed.toStdString();
    return out;
  }

 private:
  QProcess proc_;
};

class XEmbedTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY is not set)";
    if (QStandardPaths::findExecutable("trayer").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
      GTEST_SKIP() << "trayer or xdotool is missing (scripts/deps.sh installs them)";
    if (!QCoreApplication::instance()) {
      // No session bus: Qt then has no StatusNotifier host to choose.
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      EnsureQtApplication();
    }
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "not running on the xcb platform";
    if (TrayOwner() != XCB_NONE) GTEST_SKIP() << "an X tray runs on this display already";
    InstallLoop(&loop);
    Resources::instance().addIcon(kIconA, [] { return Filled(Qt::blue); });
    Resources::instance().addIcon(kIconB, [] { return Filled(Qt::red); });
    AddTemplate();
    ASSERT_TRUE(trayer.start()) << "trayer did not take the tray selection";
  }
  void TearDown() override {
    RemoveAllTrayIcons();
    trayer.stop();
    InstallLoop(nullptr);
  }

  static QImage Filled(Qt::GlobalColor color) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(color);
    return img;
  }
  static void AddTemplate() {
    Resources::instance().addDialog(MakeTemplate(kDlg, {{ControlKind::Button, IDOK, "OK", 5, 5, 50, 14, BS_DEFPUSHBUTTON}}));
  }

  QtLoop loop;
  Trayer trayer;
};

// A modal dialog that owns the icon, as the main window does: a left click is
// recorded, a right click opens a menu from which the test chooses with the pointer.
struct TrayOwnerDialog : CDialog {
  TrayOwnerDialog() : CDialog(kDlg) {}
  std::vector<LPARAM> clicks;
  UINT chosen = 0;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    NOTIFYICONDATA nid = Record(m_hWnd, kIconA, "velmor WcPanel UI");
    Shell_NotifyIcon(NIM_ADD, &nid);
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != kCallback) return CDialog::WindowProc(msg, wParam, lParam);
    clicks.push_back(lParam);
    if (lParam == WM_RBUTTONDOWN) {
      CMenu menu;
      menu.CreatePopupMenu();
      menu.AppendMenu(MF_STRING, 101, "Open");
      menu.AppendMenu(MF_STRING, 102, "Exit");
      chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 900, 60, this));
    }
    return 0;
  }
};

TEST_F(XEmbedTrayTest, ClicksOnTheIconReachTheProgramWhileAModalDialogIsOpen) {
  TrayOwnerDialog dlg;
  enum Step { kWaitShown, kWaitLeft, kWaitMenu, kWaitChoice, kDone } step = kWaitShown;
  bool modalWhenClicked = false;
  std::string failure;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TrayIconState icon = CurrentTrayIcon(dlg.m_hWnd, kIconId);
    QString win = QString::number(icon.xembedWindow);
    switch (step) {
      case kWaitShown: {
        QWindow* modal = QGuiApplication::modalWindow();
        if (!dlg.IsWindowVisible() || !modal || !modal->isExposed() || !Docked(icon)) return;
        modalWhenClicked = modal == dlg.widget()->windowHandle() && modal->modality() != Qt::NonModal;
        if (!Xdotool({"mousemove", "--window", win, "8", "8", "click", "1"})) failure = "xdotool failed";
        step = kWaitLeft;
        return;
      }
      case kWaitLeft:
        if (dlg.clicks.empty()) return;
        if (!Xdotool({"mousemove", "--window", win, "8", "8", "click", "3"})) failure = "xdotool failed";
        step = kWaitMenu;
        return;
      case kWaitMenu: {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed()) return;
        QAction* exit = nullptr;
        for (QAction* a : menu->actions()) {
          if (a->text() == "Exit") exit = a;
        }
        if (!exit) {
          failure = "the menu has no Exit item";
          dlg.EndDialog(-2);
          return;
        }
        QPoint at = menu->mapToGlobal(menu->actionGeometry(exit).center());
        if (!Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}))
          failure = "xdotool failed";
        step = kWaitChoice;
        return;
      }
      case kWaitChoice:
        if (!dlg.chosen) return;
        step = kDone;
        dlg.EndDialog(IDOK);
        return;
      case kDone:
        return;
    }
  });
  driver.start(50);
  // Generous: under a sanitizer on a loaded machine the tray and the clicks can take seconds.
  std::string stalled;
  QTimer::singleShot(45000, [&] {
    if (step == kDone) return;
    stalled = Describe(CurrentTrayIcon(dlg.m_hWnd, kIconId)) + "; " + trayer.report();
    dlg.EndDialog(-1);
  });
  INT_PTR result = dlg.DoModal();
  driver.stop();
  EXPECT_EQ(failure, "");
  ASSERT_EQ(result, IDOK) << "stopped waiting at step " << step << ": " << stalled;
  EXPECT_TRUE(modalWhenClicked) << "the dialog was not modal while the icon was clicked";
  EXPECT_EQ(dlg.clicks, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_RBUTTONDOWN}));
  EXPECT_EQ(dlg.chosen, 102u);
}

TEST_F(XEmbedTrayTest, AnUnchangedRecordCostsTheXServerNothing) {
  NOTIFYICONDATA nid = Record(kOwner, kIconA, "velmor WcPanel UI");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  ASSERT_TRUE(RunUntil([] { return Docked(CurrentTrayIcon(kOwner, kIconId)); }, 15000))
      << "the icon never docked: " << Describe(CurrentTrayIcon(kOwner, kIconId)) << "; " << trayer.report();
  // Let the docking and the first painting settle: no request for 300 ms.
  uint32_t before = RequestsSoFar();
  QElapsedTimer quiet;
  quiet.start();
  ASSERT_TRUE(RunUntil(
      [&] {
        uint32_t now = RequestsSoFar();
        if (now != before + 1) quiet.restart();
        before = now;
        return quiet.elapsed() >= 300;
      },
      15000));

  // The same icon and tip again, as every Status tick sets them.
  before = RequestsSoFar();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
  RunUntil([] { return false; }, 200);
  EXPECT_EQ(RequestsSoFar() - before, 1u) << "an unchanged record reached the X server";

  // A new icon is painted (so the count above would have seen it).
  NOTIFYICONDATA other = Record(kOwner, kIconB, "velmor WcPanel UI");
  before = RequestsSoFar();
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &other));
  RunUntil([] { return false; }, 200);
  EXPECT_GT(RequestsSoFar() - before, 1u) << "a changed icon was not painted";
  EXPECT_EQ(CurrentTrayIcon(kOwner, kIconId).iconId, kIconB);
}

// Sends the tray's announcement again, as a tray does when it takes the selection.
void Announce(xcb_window_t tray) {
  xcb_connection_t* c = X();
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = Root();
  ev.type = Atom("MANAGER");
  ev.data.data32[0] = XCB_CURRENT_TIME;
  ev.data.data32[1] = Atom("_NET_SYSTEM_TRAY_S0");
  ev.data.data32[2] = tray;
  xcb_send_event(c, 0, Root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

// Qt makes its icon window anew whenever the tray announces itself; the icon
// follows it to the new window (by which its clicks are found), and that docks.
TEST_F(XEmbedTrayTest, AnIconKeepsItsWindowWhenTheTrayAnnouncesItselfAgain) {
  NOTIFYICONDATA nid = Record(kOwner, kIconA, "velmor WcPanel UI");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  ASSERT_TRUE(RunUntil([] { return Docked(CurrentTrayIcon(kOwner, kIconId)); }, 15000))
      << "the icon never docked: " << Describe(CurrentTrayIcon(kOwner, kIconId)) << "; " << trayer.report();
  const unsigned long first = CurrentTrayIcon(kOwner, kIconId).xembedWindow;

  Announce(TrayOwner());
  RunUntil([] { return false; }, 300);
  EXPECT_TRUE(RunUntil([] { return Docked(CurrentTrayIcon(kOwner, kIconId)); }, 15000))
      << "the icon lost its window: " << Describe(CurrentTrayIcon(kOwner, kIconId)) << "; " << trayer.report();
  EXPECT_NE(CurrentTrayIcon(kOwner, kIconId).xembedWindow, first) << "Qt's new icon window was not taken";
}

TEST_F(XEmbedTrayTest, ATrayThatStartsLateOrEndsIsFollowedWithoutPolling) {
  trayer.stop();
  ASSERT_TRUE(RunUntil([] { return TrayOwner() == XCB_NONE; }, 10000));
  // When an earlier case of this process had the tray layer follow trayer, its end
  // is an X event still to be handled.
  RunUntil([] { return false; }, 300);
  NOTIFYICONDATA nid = Record(kOwner, kIconA, "velmor WcPanel UI");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  RunUntil([] { return false; }, 200);  // the icon goes to a host on the loop's next turn
  EXPECT_FALSE(CurrentTrayIcon(kOwner, kIconId).shown);  // nowhere to show it yet
  EXPECT_EQ(TrayHostWatchTimers(), 0);

  ASSERT_TRUE(trayer.start());
  EXPECT_TRUE(RunUntil([] { return Docked(CurrentTrayIcon(kOwner, kIconId)); }, 15000))
      << "the icon did not reach the tray that started later: " << Describe(CurrentTrayIcon(kOwner, kIconId)) << "; "
      << trayer.report();

  trayer.stop();
  EXPECT_TRUE(RunUntil([] { return !CurrentTrayIcon(kOwner, kIconId).shown; }, 15000))
      << "the icon still counts as shown after the tray ended";

  ASSERT_TRUE(trayer.start());
  EXPECT_TRUE(RunUntil([] { return Docked(CurrentTrayIcon(kOwner, kIconId)); }, 15000))
      << "the icon did not come back on the next tray: " << Describe(CurrentTrayIcon(kOwner, kIconId)) << "; "
      << trayer.report();
  EXPECT_EQ(TrayHostWatchTimers(), 0) << "the tray layer polls";
}

}  // namespace

// An icon put on the tray before its window exists docks at once; the record added
// later takes it over in the same X window (the tray sees no second icon) with the
// record's own picture and tip, and without a record the early icon goes again.
TEST_F(XEmbedTrayTest, AnEarlyIconDocksFirstAndIsTakenOverByTheRecord) {
  ShowEarlyTrayIcon(LoadIcon(kIconA), "early");
  ASSERT_TRUE(RunUntil([] { return Docked(CurrentTrayIcon(0, 0)); }, 15000))
      << "the early icon never docked: " << Describe(CurrentTrayIcon(0, 0)) << "; " << trayer.report();
  const unsigned long earlyWindow = CurrentTrayIcon(0, 0).xembedWindow;

  NOTIFYICONDATA nid = Record(kOwner, kIconB, "velmor WcPanel UI");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  TrayIconState taken = CurrentTrayIcon(kOwner, kIconId);
  EXPECT_TRUE(taken.shown);
  EXPECT_EQ(taken.xembedWindow, earlyWindow) << "the record made an icon of its own";
  EXPECT_EQ(taken.iconId, kIconB);
  EXPECT_EQ(taken.tip, "velmor WcPanel UI");
  EXPECT_FALSE(CurrentTrayIcon(0, 0).exists);
  DiscardEarlyTrayIcon();  // nothing early is left: the record's icon stays
  EXPECT_TRUE(CurrentTrayIcon(kOwner, kIconId).shown);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));

  ShowEarlyTrayIcon(LoadIcon(kIconA), "early");
  ASSERT_TRUE(CurrentTrayIcon(0, 0).exists);
  DiscardEarlyTrayIcon();
  EXPECT_FALSE(CurrentTrayIcon(0, 0).exists);
}
