// A session bus that takes connections and never answers must not hold the
// program: the tray gives up on it within its bound and keeps the icon record,
// and Qt's own tray code, which connects by the environment's address, fails at
// once instead of waiting. Its own binary, because the bus is checked once per
// process.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusConnection>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/toolkit.h"

using namespace wc::ui;

namespace {

// A Unix socket whose connections wait in the backlog: nothing ever answers.
class SilentBus {
 public:
  SilentBus() {
    path_ = "/tmp/wc-silent-bus-" + std::to_string(::getpid());
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof(a.sun_path) - 1);
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(fd_, 16) == 0;
  }
  ~SilentBus() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  bool ok() const { return ok_; }
  std::string address() const { return "unix:path=" + path_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

TEST(TraySilentBus, ASilentSessionBusHoldsNeitherTheTrayNorQtsBusConnection) {
  SilentBus bus;
  ASSERT_TRUE(bus.ok());
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  EnsureQtApplication();
  VirtualLoop loop;
  InstallLoop(&loop);
  const auto t0 = std::chrono::steady_clock::now();

  EXPECT_FALSE(IsNotificationAreaAvailable());
  NOTIFYICONDATA nid;
  nid.hWnd = 0x4321;
  nid.uID = 5;
  nid.uFlags = NIF_TIP;
  std::strcpy(nid.szTip, "velmor WcPanel UI");
  EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  std::strcpy(nid.szTip, "Connected");
  EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
  TrayIconState s = CurrentTrayIcon(0x4321, 5);
  EXPECT_TRUE(s.exists);
  EXPECT_FALSE(s.shown);
  EXPECT_EQ(s.tip, "Connected");
  EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, 5000) << "the silent bus held the tray";
  InstallLoop(nullptr);
}

}  // namespace
