/*
 * Tests the D-Bus link between program instances: parsing and probing bus addresses, then
 * broadcasting messages and receiving them in this process and in others. The probe tests use
 * small fake servers and need no real bus, while the broadcast tests skip themselves unless a
 * session bus answers. Received messages reach the fixture through the one shared InstanceBus, and
 * only while the Qt event loop is being run. The last test starts a peer without a usable bus and
 * expects a quick, orderly exit.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <thread>

#include "platform/ipc/InstanceBus.h"
#include "platform/ipc/busprobe.h"

namespace wc::ipc {
namespace {

using Clock = std::chrono::steady_clock;

// An unset or empty variable counts as no bus. Otherwise an address must really answer within 500
// ms, as the variable can outlive its bus.
bool sessionBusAnswers() {
  const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return a && *a && !FirstLiveBusAddress(a, 500).empty();
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the test
// body itself.
#define REQUIRE_SESSION_BUS()                                                                           \
  if (!sessionBusAnswers())                                                                             \
  GTEST_SKIP() << "no session bus: start one with eval $(dbus-launch --sh-syntax) (scripts/test.sh does)"

// A listening Unix socket in a temp dir; optionally answers the first line once.
struct FakeBus {
  // The thread keeps the answer pointer without copying the text, so it must stay valid as long as
  // the server; the tests pass literals. With null there is no thread, and clients connect but
  // never hear back.
  explicit FakeBus(const char* answer) {
    char tmpl[] = "/tmp/wc_fakebus_XXXXXX";
    dir = mkdtemp(tmpl);
    path = dir + "/bus";
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sun{};
    sun.sun_family = AF_UNIX;
    std::snprintf(sun.sun_path, sizeof sun.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sun), sizeof sun), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    if (answer) {
      server = std::thread([this, answer] {
        int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) return;
        char buf[256];
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n > 0) ::send(c, answer, std::strlen(answer), MSG_NOSIGNAL);
        ::close(c);
      });
    }
  }
  // The shutdown wakes a thread still blocked in accept, without which join could wait forever.
  // The descriptor is closed only after the join, because the thread uses it.
  ~FakeBus() {
    ::shutdown(fd, SHUT_RDWR);
    if (server.joinable()) server.join();
    ::close(fd);
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  }
  std::string dir, path;
  int fd = -1;
  std::thread server;
};

TEST(BusAddress, ParsesTransportLists) {
  // Six entries give four results: "bogus" has no colon and %zz is not a valid escape, so both are
  // dropped. %2c turns into a comma inside the value and does not split it, while text keeps the
  // entry as it was written.
  auto v = ParseBusAddresses("unix:path=/run/user/1000/bus,guid=abc;unix:abstract=/tmp/dbus-X%2cY;"
                             "tcp:host=127.0.0.1,port=5000;bogus;unix:path=%zz;autolaunch:");
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].method, "unix");
  EXPECT_EQ(v[0].path, "/run/user/1000/bus");
  EXPECT_EQ(v[0].text, "unix:path=/run/user/1000/bus,guid=abc");
  EXPECT_EQ(v[1].abstract, "/tmp/dbus-X,Y");
  EXPECT_EQ(v[2].host, "127.0.0.1");
  EXPECT_EQ(v[2].port, "5000");
  EXPECT_EQ(v[3].method, "autolaunch");
  EXPECT_TRUE(ParseBusAddresses("").empty());
}

TEST(BusProbe, DeadSilentAndRefusedAddressesFailWithinTheBound) {
  auto elapsedMs = [](auto fn) {
    auto t0 = Clock::now();
    fn();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  };
  EXPECT_LT(elapsedMs([] { EXPECT_TRUE(FirstLiveBusAddress("unix:path=/nonexistent/wc/bus", 300).empty()); }),
            200);
  EXPECT_TRUE(FirstLiveBusAddress("autolaunch:", 300).empty()) << "never starts a bus";
  EXPECT_TRUE(FirstLiveBusAddress("unix:path=/a,abstract=b", 300).empty());
  {
    // The kernel completes the connection from the listen backlog, so connecting succeeds and only
    // the missing answer runs into the 300 ms limit. The lower bound of 250 shows that the probe
    // really waited.
    FakeBus silent(nullptr);
    auto ms = elapsedMs([&] { EXPECT_TRUE(FirstLiveBusAddress("unix:path=" + silent.path, 300).empty()); });
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 1000);
  }
  {
    FakeBus garbage("HELLO\r\n");
    EXPECT_TRUE(FirstLiveBusAddress("unix:path=" + garbage.path, 300).empty());
  }
  {
    FakeBus live("OK 0123456789abcdef\r\n");
    // The dead first entry must be passed over, and the live one comes back with its full text,
    // guid included.
    std::string list = "unix:path=/nonexistent/bus;unix:path=" + live.path + ",guid=0123";
    EXPECT_EQ(FirstLiveBusAddress(list, 500), "unix:path=" + live.path + ",guid=0123");
  }
}

// Runs the event loop until pred() holds or ms pass.
template <typename Pred>
bool spinUntil(Pred pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asks once more, so that something which arrived in the last round still counts.
  return pred();
}

struct Got {
  std::string name;
  std::uint64_t w;
  std::int64_t l;
};

class BusTest : public ::testing::Test {
 protected:
  // The bus is shared and outlives the fixture, while the receiver captures this, so TearDown must
  // remove it.
  void SetUp() override {
    bus().setReceiver([this](const std::string& n, std::uint64_t w, std::int64_t l) { got.push_back({n, w, l}); });
  }
  void TearDown() override { bus().setReceiver(nullptr); }
  static InstanceBus& bus() { return InstanceBus::instance(); }
  std::vector<Got> got;
};

TEST_F(BusTest, BroadcastReachesTheSenderItself) {
  REQUIRE_SESSION_BUS();
  ASSERT_TRUE(bus().connect());
  ASSERT_TRUE(bus().connected());
  // The first number needs more than 32 bits and the second is negative, so a narrowed or unsigned
  // field on the way would show.
  bus().broadcast(kCardSelectedMessage, 0x123456789ABCull, -42);
  ASSERT_TRUE(spinUntil([&] { return !got.empty(); }, 1500));
  EXPECT_EQ(got[0].name, kCardSelectedMessage);
  EXPECT_EQ(got[0].w, 0x123456789ABCull);
  EXPECT_EQ(got[0].l, -42);
}

TEST_F(BusTest, MalformedSignalsAreIgnored) {
  REQUIRE_SESSION_BUS();
  ASSERT_TRUE(bus().connect());
  // A separate named connection makes the signals come from another sender; it is dropped by the
  // same name at the end.
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "wc-test-other");
  ASSERT_TRUE(other.isConnected());
  auto sig = [] { return QDBusMessage::createSignal(kBusObjectPath, kBusInterface, kBusSignal); };
  QDBusMessage wrongTypes = sig();
  wrongTypes << QString("TBarDlgMessage") << 1 << 2;  // "sii"
  QDBusMessage tooFew = sig();
  tooFew << QString("TBarDlgMessage");
  QDBusMessage emptyName = sig();
  // The types are right here, so only the empty name can cause the rejection.
  emptyName << QString() << QVariant::fromValue<qulonglong>(1) << QVariant::fromValue<qlonglong>(2);
  QDBusMessage good = sig();
  good << QString("TBarDlgMessage") << QVariant::fromValue<qulonglong>(7) << QVariant::fromValue<qlonglong>(8);
  // The good signal goes last. A bus keeps the order of one sender's messages, so once it arrives
  // the bad ones have already been through.
  for (auto* m : {&wrongTypes, &tooFew, &emptyName, &good}) ASSERT_TRUE(other.send(*m));
  ASSERT_TRUE(spinUntil([&] { return !got.empty(); }, 1500));
  spinUntil([] { return false; }, 100);  // anything else in flight
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "TBarDlgMessage");
  EXPECT_EQ(got[0].w, 7u);
  EXPECT_EQ(got[0].l, 8);
  QDBusConnection::disconnectFromBus("wc-test-other");
}

// Starts the peer and waits for it to be subscribed.
bool startPeer(QProcess& peer, int expected, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  peer.setProcessEnvironment(env);
  peer.start(WC_TEST_PEER, {QString::number(expected)});
  if (!peer.waitForStarted(10000)) return false;
  QElapsedTimer t;
  // Waits for the peer's "ready" line, since a bus does not keep signals for later subscribers and
  // an early broadcast would be lost.
  t.start();
  while (!peer.canReadLine() && t.elapsed() < 10000) peer.waitForReadyRead(100);
  return peer.readLine().trimmed() == "ready";
}

TEST_F(BusTest, AnotherProcessReceivesTheBroadcast) {
  REQUIRE_SESSION_BUS();
  ASSERT_TRUE(bus().connect());
  QProcess peer;
  ASSERT_TRUE(startPeer(peer, 2));
  bus().broadcast(kCardSelectedMessage, 77, 0);
  bus().broadcast(kShutdownMessage, 0, -1);
  // Pushes the queued signals out before the test blocks waiting for the peer, which exits once it
  // has its two messages.
  ASSERT_TRUE(bus().flush());
  ASSERT_TRUE(peer.waitForFinished(10000));
  EXPECT_EQ(peer.exitCode(), 0);
  QString out = peer.readAllStandardOutput();
  EXPECT_EQ(out, QString("got %1|77|0\ngot %2|0|-1\n").arg(kCardSelectedMessage, kShutdownMessage));
}

TEST_F(BusTest, WcmsgShutdownReachesEveryInstance) {
#ifndef WC_TEST_WCMSG
  GTEST_SKIP() << "wcmsg is not part of this build";
#else
  REQUIRE_SESSION_BUS();
  QProcess a, b;
  // Each peer waits for one message, so both finishing shows that a single shutdown reached both.
  ASSERT_TRUE(startPeer(a, 1));
  ASSERT_TRUE(startPeer(b, 1));
  QProcess tool;
  tool.start(WC_TEST_WCMSG, {"shutdown"});
  ASSERT_TRUE(tool.waitForFinished(10000));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  for (QProcess* p : {&a, &b}) {
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(p->readAllStandardOutput(), QString("got %1|0|0\n").arg(kShutdownMessage));
  }
  QProcess bad;
  bad.start(WC_TEST_WCMSG, {"send", "X", "-1", "0"});
  ASSERT_TRUE(bad.waitForFinished(10000));
  EXPECT_EQ(bad.exitCode(), 2) << "a negative WPARAM is a usage error";
#endif
}

TEST(NoBus, ConnectFailsQuicklyWithoutASessionBus) {
  struct Case {
    const char* label;
    const char* address;  // nullptr: unset
  } cases[] = {{"unset", nullptr}, {"dead", "unix:path=/nonexistent/wc/bus"}, {"empty", ""}};
  for (const auto& c : cases) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    // A variable set to an empty string is a different case from an unset one, so the two are
    // tested apart.
    if (c.address) env.insert("DBUS_SESSION_BUS_ADDRESS", c.address);
    QProcess peer;
    peer.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    peer.start(WC_TEST_PEER, {"1"});
    ASSERT_TRUE(peer.waitForFinished(10000)) << c.label;
    EXPECT_LT(t.elapsed(), 5000) << c.label;  // far below a hang, above a slow sanitizer start
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit) << c.label;
    // The peer reports a missing bus with its own exit code 3 and the line "nobus", which tells it
    // from a crash or a usage error.
    EXPECT_EQ(peer.exitCode(), 3) << c.label;
    EXPECT_EQ(peer.readAllStandardOutput(), "nobus\n") << c.label;
  }
}

}  // namespace
}  // namespace wc::ipc

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  // The shared bus object outlives app, so it is disconnected while the Qt application still
  // exists.
  wc::ipc::InstanceBus::instance().disconnect();
  return rc;
}
