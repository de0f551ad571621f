/*
 * Runs SocketDriver, the client that carries driver calls over a Unix socket, against real servers
 * and against hand-made peers. A server that has to die, hang or be stopped runs in a forked
 * process; where a test inspects the fixture driver afterwards, a ServerThread in this process
 * works on the very object the test holds. FakeServer takes the server's place when the answers
 * must be malformed, and raw sockets with hand-built frames take the client's place when the
 * requests must be. Most tests open a device, send requests on the handle, then check status,
 * buffer and connection state. Where the client has to notice something between calls, a PollLoop
 * is made current before the client exists and cleared after it is gone.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/ndis/protocol.h"
#include "platform/ndis/socketdriver.h"
#include "platform/ndis/sockio.h"
#include "tests/platform/ndis/fixture_driver.h"
#include "tests/platform/ndis/server_harness.h"
#include "wire/oids.h"

namespace wc::ndis::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kOid = OID_WLAN_INTERFACE_VERSION;
// Matched by the on-request hooks in the forked servers: kDieOid makes the server process exit in
// the middle of a request, kHangOid makes it block there.
constexpr std::uint32_t kDieOid = 0xFFA0C0DE;
constexpr std::uint32_t kHangOid = 0xFFA0C0AF;

// Used both to open the device and as the key for presetting its values, so the client and the
// fixture mean the same adapter.
const std::string kDev = FixtureDriver::defaultDevice().deviceName();

// Rounds down to whole milliseconds, so 150.9 ms reads as 150. The steady clock keeps changes of
// the wall clock out of the time limits checked below.
std::int64_t msSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The driver's answer goes straight into buf's storage, and buf.size() is the length the driver
// sees, so size buf before the call. The type is left at Request's default, which callers rely on
// being a query. The Request is copied to out whatever the status, which is how a test reads
// bytesNeeded after a failure.
Status query(Driver& d, std::intptr_t h, std::uint32_t oid, Bytes& buf, Request* out = nullptr) {
  Request r;
  r.oid = oid;
  r.buffer = buf.data();
  r.length = std::uint32_t(buf.size());
  Status st = d.request(h, r);
  if (out) *out = r;
  return st;
}

// Each call makes an independent driver that answers kOid with le32(5), so a query with a 4-byte
// buffer succeeds and has a known result.
std::shared_ptr<FixtureDriver> fixture() {
  auto f = std::make_shared<FixtureDriver>();
  f->setValue(kDev, kOid, le32(5));
  return f;
}

// ---- a driver process that goes away ----------------------------------------

TEST(SocketTransport, ServerDyingMidRequestFailsItAndLaterOpensReconnect) {
  // Declared first and so destroyed last, after the server and the client that use the socket path
  // inside it.
  TempDir dir;
  auto f = fixture();
  f->setOnRequest([](const Request& r) {
    // The hook runs in the forked child, so it must be set before the server is forked. _exit ends
    // the child without running exit handlers or flushing stdio buffers inherited from the test
    // process.
    if (r.oid == kDieOid) ::_exit(0);
  });
  std::string path = dir.file("driver.sock");
  // Held by pointer so that reset() can take this server down before another is started on the
  // same path.
  auto server = std::make_unique<ForkedServer>(f, path);
  ASSERT_TRUE(server->start());

  SocketDriver client(path);
  std::intptr_t h = client.open(kDev);
  ASSERT_GE(h, 0);
  Bytes buf(4);
  // Shows that the handle works before the server dies, and gives buf the known content that the
  // failed request must leave alone.
  ASSERT_EQ(query(client, h, kOid, buf), Status::Success);
  EXPECT_EQ(buf, le32(5));

  auto t0 = Clock::now();
  Bytes before = buf;
  EXPECT_EQ(query(client, h, kDieOid, buf), Status::TransportError);
  EXPECT_LT(msSince(t0), 1000);  // the closed connection is seen at once, not after the timeout
  EXPECT_EQ(buf, before);
  // The handle died with its connection, so a second request on it fails as well.
  EXPECT_EQ(query(client, h, kOid, buf), Status::TransportError);
  server.reset();

  // A new server on the same path (its stale socket file is replaced).
  ForkedServer again(fixture(), path);
  ASSERT_TRUE(again.start());
  EXPECT_EQ(query(client, h, kOid, buf), Status::TransportError);  // old handles stay dead
  // A new open is what yields a usable handle on the new server, through the same client object.
  std::intptr_t h2 = client.open(kDev);
  ASSERT_GE(h2, 0);
  EXPECT_EQ(query(client, h2, kOid, buf), Status::Success);
  client.close(h);  // closing a dead handle is harmless
  client.close(h2);
}

TEST(SocketTransport, AServerThatNeverAnswersTimesOut) {
  TempDir dir;
  auto f = fixture();
  f->setOnRequest([](const Request& r) {
    // pause() blocks with the connection still open. The client sees neither an answer nor a
    // close, so only its own timeout can end the wait.
    if (r.oid == kHangOid) ::pause();  // the child is killed at the end
  });
  std::string path = dir.file("driver.sock");
  ForkedServer server(f, path);
  ASSERT_TRUE(server.start());
  // The timeout is 200 ms. The bounds below accept 150 to 1499 ms: the lower one catches a client
  // that gives up at once, the upper one leaves room for a busy machine.
  SocketDriver client(path, SocketDriver::Options{200});
  std::intptr_t h = client.open(kDev);
  ASSERT_GE(h, 0);
  Bytes buf(4);
  auto t0 = Clock::now();
  EXPECT_EQ(query(client, h, kHangOid, buf), Status::TransportError);
  auto ms = msSince(t0);
  EXPECT_GE(ms, 150);
  EXPECT_LT(ms, 1500);
  // The timeout also ends the connection, so a late answer to this request cannot turn up ahead of
  // the answer to a later one.
  EXPECT_FALSE(client.connected());
}

// A driver process that stops (SIGSTOP, or too busy to answer) and resumes: the
// first request waits out the timeout, every later call fails at once instead of
// freezing its caller again, and once the server answers (seen on the loop) the
// client works as before.
TEST(SocketTransport, AStalledServerFailsFastUntilItAnswersAgain) {
  TempDir dir;
  std::string path = dir.file("driver.sock");
  ForkedServer server(fixture(), path);
  ASSERT_TRUE(server.start());
  PollLoop loop;
  // The loop must be current before the client is made, and the inner block destroys the client
  // before the loop is cleared at the end.
  setCurrentLoop(&loop);
  {
    SocketDriver client(path, SocketDriver::Options{200, 100});
    std::intptr_t h = client.open(kDev);
    ASSERT_GE(h, 0);
    Bytes buf(4);
    ASSERT_EQ(query(client, h, kOid, buf), Status::Success);

    ASSERT_EQ(::kill(server.pid(), SIGSTOP), 0);
    int st = 0;
    // kill() returns before the stop has necessarily taken effect. With WUNTRACED, waitpid returns
    // once the child has really stopped, so the next query cannot still be answered.
    ASSERT_EQ(::waitpid(server.pid(), &st, WUNTRACED), server.pid());
    auto t0 = Clock::now();
    EXPECT_EQ(query(client, h, kOid, buf), Status::TransportError);
    EXPECT_GE(msSince(t0), 150);
    EXPECT_TRUE(client.stalled());

    // Three calls are timed together against 100 ms, half of one 200 ms timeout, so none of them
    // can have waited it out. Each reports the failure in its own form: -1, an empty list,
    // TransportError.
    auto t1 = Clock::now();
    EXPECT_EQ(client.open(kDev), -1);
    EXPECT_TRUE(client.devices().empty());
    EXPECT_EQ(query(client, h, kOid, buf), Status::TransportError);
    EXPECT_LT(msSince(t1), 100);  // no call waits for the timeout again
    // Up to five turns of 50 ms, about 250 ms in all: the passing of time on the loop must not end
    // the stall while the server is still stopped.
    for (int i = 0; i < 5; ++i) loop.runOnce(50);
    EXPECT_TRUE(client.stalled());

    ASSERT_EQ(::kill(server.pid(), SIGCONT), 0);
    // Recovery is noticed on the loop, so the loop is turned until the stall clears, for 3 seconds
    // at the most.
    auto t2 = Clock::now();
    while (client.stalled() && msSince(t2) < 3000) loop.runOnce(50);
    EXPECT_FALSE(client.stalled());
    // The check goes through a fresh handle; whether the earlier h survives the stall is not
    // tested here.
    std::intptr_t h2 = client.open(kDev);
    ASSERT_GE(h2, 0);
    EXPECT_EQ(query(client, h2, kOid, buf), Status::Success);
    EXPECT_EQ(buf, le32(5));
  }
  setCurrentLoop(nullptr);
}

// ---- who may connect ---------------------------------------------------------

TEST(SocketTransport, PeerOfAnotherUserIsRefused) {
  TempDir dir;
  std::string path = dir.file("driver.sock");
  DriverServer::Options opt;
  opt.allowedUid = ::geteuid() + 1;  // the server stands for a different user than the client's
  ForkedServer server(fixture(), path, opt);
  ASSERT_TRUE(server.start());
  SocketDriver client(path, SocketDriver::Options{500});
  // The client sees only an open that fails and an empty list. The forked server's own count of
  // refusals is in the child's memory, out of this test's reach.
  EXPECT_EQ(client.open(kDev), -1);
  EXPECT_TRUE(client.devices().empty());

  // The same check in-thread, where the refusal can be counted.
  TempDir dir2;
  ServerThread st(fixture(), dir2.file("driver.sock"), opt);
  ASSERT_TRUE(st.start());
  SocketDriver c2(dir2.file("driver.sock"), SocketDriver::Options{500});
  EXPECT_EQ(c2.open(kDev), -1);
  std::size_t refused = 0;
  // The counter is read on the server's own thread, and run() has to finish the lambda before
  // refused is compared. A count of exactly 1 also shows that one refused open makes one
  // connection attempt.
  st.run([&] { refused = st.server()->refusedPeers(); });
  EXPECT_EQ(refused, 1u);
}

TEST(SocketTransport, SocketAndFolderAreUserOnly) {
  TempDir dir;
  // This folder does not exist yet. The server has to create it, so the mode checked below is the
  // one the server gave it.
  std::string sub = dir.file("run");
  std::string path = sub + "/driver.sock";
  ServerThread st(fixture(), path);
  ASSERT_TRUE(st.start()) << st.error();
  struct stat ds{}, fs{};
  ASSERT_EQ(::stat(sub.c_str(), &ds), 0);
  // lstat looks at the entry itself, so a symbolic link in the socket's place would fail the
  // S_ISSOCK check instead of being followed.
  ASSERT_EQ(::lstat(path.c_str(), &fs), 0);
  // The mask drops the file type bits. 0700 lets only the owner enter the folder, and 0600 lets
  // only the owner read or write the socket.
  EXPECT_EQ(ds.st_mode & 0777, 0700u);
  EXPECT_TRUE(S_ISSOCK(fs.st_mode));
  EXPECT_EQ(fs.st_mode & 0777, 0600u);
  st.stop();
  EXPECT_NE(::access(path.c_str(), F_OK), 0);  // removed on stop
}

TEST(SocketTransport, AnotherUserCannotEvenReachTheSocket) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  TempDir dir;
  std::string path = dir.file("run/driver.sock");
  ServerThread st(fixture(), path);
  ASSERT_TRUE(st.start()) << st.error();
  // The child has only the forking thread; the server thread goes on in the parent. The child must
  // leave through _exit, or it would run the rest of the test and the destructors of st and dir.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first, because after setuid the process may no longer change it. The exit
    // code tells the parent what happened: 3 means the switch of user failed, 1 that the
    // connection was made, 0 that it was not.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    int fd = sockio::connectTo(path);
    ::_exit(fd < 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no meaningful exit status, so a normal exit is established
  // first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SocketTransport, UnsafeOrBusyPathsAreRefused) {
  TempDir dir;
  auto f = fixture();
  {
    std::string plain = dir.file("plain");
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the server looks at the path.
    std::ofstream(plain) << "keep me";
    DriverServer s(f, plain, currentLoop());
    std::string err;
    EXPECT_FALSE(s.start(&err));
    EXPECT_NE(err.find("not a socket"), std::string::npos) << err;
    std::ifstream in(plain);
    std::string text;
    // A stale socket file is replaced at start, but a plain file must come through the refusal
    // with its content intact.
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
  }
  {
    std::string path = dir.file("live.sock");
    ServerThread live(f, path);
    ASSERT_TRUE(live.start());
    // The path holds a socket here, but one with a live server behind it. The second start has to
    // fail rather than replace it as it would a stale one.
    DriverServer second(f, path, currentLoop());
    EXPECT_FALSE(second.start());
    SocketDriver c(path);
    EXPECT_GE(c.open(kDev), 0);  // the first server is untouched
  }
  // Giving a folder to another user with chown takes root, so this case is left out for ordinary
  // users. The mode is already 0700; the owner alone is what makes start() refuse.
  if (::geteuid() == 0) {
    std::string foreign = dir.file("foreign");
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    DriverServer s(f, foreign + "/driver.sock", currentLoop());
    std::string err;
    EXPECT_FALSE(s.start(&err));
    EXPECT_NE(err.find("another user"), std::string::npos) << err;
  }
  // A Unix socket address has room for only about a hundred bytes of path, so a 200-character file
  // name cannot fit whatever the folder is.
  std::string longPath = dir.file(std::string(200, 'x'));
  DriverServer tooLong(f, longPath, currentLoop());
  EXPECT_FALSE(tooLong.start());
}

// ---- what the socket carries -------------------------------------------------

TEST(SocketTransport, CarriesInventoryAddressesAndLargeBuffers) {
  TempDir dir;
  auto f = fixture();
  Bytes big(100000);
  // Multiplying by 7 and keeping the low byte gives 0, 7, 14 and so on, wrapping at i = 37, where
  // 259 becomes 3. The pattern repeats only after 256 bytes, so a lost or shifted piece usually
  // shows in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 7);
  f->setValue(kDev, OID_WLAN_BSSID_LIST, big);
  ServerThread st(f, dir.file("driver.sock"));
  ASSERT_TRUE(st.start());
  SocketDriver c(dir.file("driver.sock"));

  EXPECT_EQ(c.netCardRegistryPath(), f->netCardRegistryPath());
  auto devs = c.devices();
  ASSERT_EQ(devs.size(), 1u);
  EXPECT_EQ(devs[0].deviceName(), kDev);
  EXPECT_EQ(devs[0].hardwareIds, f->devices()[0].hardwareIds);
  auto ip = c.ipAdapters();
  ASSERT_EQ(ip.size(), 1u);
  EXPECT_EQ(ip[0].addresses.size(), 2u);
  EXPECT_EQ(c.dnsServers(), f->dnsServers());

  std::intptr_t h = c.open(kDev);
  ASSERT_GE(h, 0);
  Bytes small(16);
  Request r;
  // 16 bytes are offered for a value of 100000. The failed answer still brings bytesNeeded back,
  // which a caller needs to size its second try.
  EXPECT_EQ(query(c, h, OID_WLAN_BSSID_LIST, small, &r), Status::BufferTooShort);
  EXPECT_EQ(r.bytesNeeded, big.size());
  // Filled with 0xAB so that bytes the answer failed to write show up against big. After the
  // resize the length sent is exactly 100000.
  Bytes got(big.size() + 10, 0xAB);
  got.resize(big.size());
  EXPECT_EQ(query(c, h, OID_WLAN_BSSID_LIST, got, &r), Status::Success);
  EXPECT_EQ(r.bytesTransferred, big.size());
  EXPECT_EQ(got, big);

  // A set sends its payload; a set without data carries a null buffer.
  Bytes ssid = {4, 0, 0, 0, 'h', 'o', 'm', 'e'};
  Request s;
  s.type = RequestType::Set;
  s.oid = OID_WLAN_SSID;
  s.buffer = ssid.data();
  s.length = std::uint32_t(ssid.size());
  EXPECT_EQ(c.request(h, s), Status::Success);
  EXPECT_EQ(f->value(kDev, OID_WLAN_SSID), ssid);
  Request none;
  none.type = RequestType::Set;
  none.oid = OID_WLAN_DISASSOCIATE;
  EXPECT_EQ(c.request(h, none), Status::Success);
  // The server has to hand the driver a null pointer, not a pointer to an empty buffer; nullBuffer
  // records which of the two arrived.
  EXPECT_TRUE(f->last().nullBuffer);
  EXPECT_EQ(f->last().length, 0u);
  c.close(h);
  // A handle closed by its owner is unknown and gives InvalidHandle, while one whose connection
  // was lost gives TransportError.
  EXPECT_EQ(c.request(h, none), Status::InvalidHandle);
}

TEST(SocketTransport, WhatNoFrameCanCarryIsRefusedHereAndTheConnectionStays) {
  TempDir dir;
  auto f = fixture();
  ServerThread st(f, dir.file("driver.sock"));
  ASSERT_TRUE(st.start());
  SocketDriver c(dir.file("driver.sock"));
  std::intptr_t h = c.open(kDev);
  ASSERT_GE(h, 0);

  // The request payload is 25 bytes of fields plus the buffer.
  const std::uint32_t fits = proto::kMaxPayload - 25;
  // Guards the 25 used for fits: with no buffer the encoding is the fields alone. A change of
  // layout stops the test here instead of quietly shifting the sizes tried below.
  ASSERT_EQ(proto::encodeRequest(1, Request{RequestType::Query, 0, nullptr, 0, 0, 0}).size(), 25u);
  struct Case {
    const char* what;
    std::uint32_t length;
    RequestType type;
  } cases[] = {
      {"query one byte over the frame limit", fits + 1, RequestType::Query},
      {"set one byte over the frame limit", fits + 1, RequestType::Set},
      {"query of 4 MiB", 4u << 20, RequestType::Query},
  };
  for (const auto& k : cases) {
    // Four guard bytes lie on each side of the buffer: the block is length + 8 bytes and the
    // request points at offset 4. All of it must still be 0xEE after the refusal.
    Bytes mem(std::size_t(k.length) + 8, 0xEE);
    Request r;
    r.type = k.type;
    r.oid = OID_WLAN_BSSID_LIST;
    r.buffer = mem.data() + 4;
    r.length = k.length;
    // The client itself refuses here, so this TransportError does not cost the connection, as a
    // timeout or a malformed answer does.
    EXPECT_EQ(c.request(h, r), Status::TransportError) << k.what;
    EXPECT_EQ(mem, Bytes(mem.size(), 0xEE)) << k.what;
    EXPECT_TRUE(c.connected()) << k.what;
    Bytes buf(4);
    EXPECT_EQ(query(c, h, kOid, buf), Status::Success) << k.what;  // the handle still works
    EXPECT_EQ(buf, le32(5)) << k.what;
  }
  // The same rule for names: one character over kMaxString fails the open and leaves the
  // connection up.
  EXPECT_EQ(c.open(std::string(proto::kMaxString + 1, 'x')), -1);
  EXPECT_TRUE(c.connected());

  // The largest buffer a frame carries still goes through.
  Bytes most(fits, 0x11);
  f->setValue(kDev, OID_WLAN_BSSID_LIST, most);
  Bytes got(fits, 0);
  EXPECT_EQ(query(c, h, OID_WLAN_BSSID_LIST, got), Status::Success);
  EXPECT_EQ(got, most);
  // The list holds what reached the driver. An oversized request that slipped through would appear
  // here with a length above fits.
  for (const auto& s : f->seen()) EXPECT_LE(s.length, fits);
  c.close(h);
}

TEST(SocketTransport, DeviceEventsArriveOnTheClientLoopAndFollowARestart) {
  TempDir dir;
  auto f = fixture();
  std::string path = dir.file("driver.sock");
  // Both st and f are replaced further down to play a server that goes away and comes back.
  auto st = std::make_unique<ServerThread>(f, path);
  ASSERT_TRUE(st->start());
  PollLoop loop;
  setCurrentLoop(&loop);
  {
    SocketDriver c(path, SocketDriver::Options{2000, 50});
    std::vector<DeviceEvent> got;
    c.setDeviceListener([&](const DeviceEvent& e) { got.push_back(e); });
    // Setting the listener subscribes before it returns: no turn of the loop has happened yet.
    ASSERT_TRUE(c.subscribed());

    // n is the running total of events since the start, not the number of new ones. The wait ends
    // after 50 turns of up to 100 ms, about 5 seconds, without failing, so each call needs the
    // size check that follows it.
    auto pumpUntil = [&](std::size_t n) {
      for (int i = 0; i < 50 && got.size() < n; ++i) loop.runOnce(100);
    };
    DeviceRecord second = FixtureDriver::defaultDevice(1);
    // The fixture is changed on the server's thread, which is the one serving it. It starts with
    // device 0, so after these two calls only device 1 is left.
    st->run([&] { f->plug(second); });
    st->run([&] { f->unplug(FixtureDriver::defaultDevice(0).instanceId); });
    pumpUntil(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, DeviceEvent::Kind::Arrival);
    EXPECT_EQ(got[0].device.netCfgInstanceId, second.netCfgInstanceId);
    EXPECT_EQ(got[1].kind, DeviceEvent::Kind::Removal);
    EXPECT_EQ(got[1].device.instanceId, FixtureDriver::defaultDevice(0).instanceId);

    // The server goes away: what it had is reported removed.
    st.reset();
    pumpUntil(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FALSE(c.subscribed());
    // Nobody called unplug for this one; the client reports it from what it knew of the lost
    // server. Device 0 had already gone, so second is the only removal.
    EXPECT_EQ(got[2].kind, DeviceEvent::Kind::Removal);
    EXPECT_EQ(got[2].device.instanceId, second.instanceId);

    // A new server is found by the retry on the loop, and what it has is reported arrived.
    f = fixture();
    st = std::make_unique<ServerThread>(f, path);
    ASSERT_TRUE(st->start());
    pumpUntil(4);
    // The new fixture starts with device 0, so its arrival is the fourth event although plug() was
    // not called.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(c.subscribed());
    EXPECT_EQ(got[3].kind, DeviceEvent::Kind::Arrival);
    EXPECT_EQ(got[3].device.instanceId, FixtureDriver::defaultDevice(0).instanceId);
    st->run([&] { f->unplug(FixtureDriver::defaultDevice(0).instanceId); });
    pumpUntil(5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[4].kind, DeviceEvent::Kind::Removal);

    // got is declared after c and so destroyed before it. Clearing the listener first means no
    // event can reach a vector that is gone.
    c.setDeviceListener(nullptr);
    EXPECT_FALSE(c.subscribed());
  }
  setCurrentLoop(nullptr);
}

// ---- a client against a server that speaks nonsense --------------------------

// Serves one connection: answers the open properly, then sends script's bytes
// as the answer to the first request.
class FakeServer {
 public:
  using Script = std::function<Bytes(const proto::FrameHeader& request)>;
  // Binds and listens before returning, so a client may connect as soon as ok() is true. The
  // thread reads whole frames, answers an Open with handle 9 and passes other headers to script.
  // With closeAfter it hangs up after the first scripted answer; otherwise it goes on until a read
  // fails, which includes the client closing.
  FakeServer(std::string path, Script script, bool closeAfter) : path_(std::move(path)) {
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    socklen_t len;
    sockio::makeAddress(path_, &addr, &len);
    ok_ = ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(listen_, 1) == 0;
    thread_ = std::thread([this, script, closeAfter] {
      int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      for (;;) {
        Bytes hdr(proto::kHeaderSize);
        // MSG_WAITALL waits for the full count, so a header arriving in pieces is still read
        // whole. A closed connection returns less than that and ends the loop.
        if (::recv(fd, hdr.data(), hdr.size(), MSG_WAITALL) != ssize_t(hdr.size())) break;
        proto::FrameHeader h;
        if (proto::decodeHeader(hdr, h) != proto::Decode::Ok) break;
        Bytes payload(h.length);
        if (h.length && ::recv(fd, payload.data(), h.length, MSG_WAITALL) != ssize_t(h.length)) break;
        Bytes out = h.type == proto::FrameType::Open
                        ? proto::encodeFrame(h.type, proto::kFlagAnswer, h.seq, proto::encodeHandle(9))
                        : script(h);
        sockio::sendAll(fd, out, 1000);
        if (h.type != proto::FrameType::Open && closeAfter) break;
      }
      ::close(fd);
    });
  }
  // The shutdown wakes an accept() that no client came for, and the descriptor is closed only
  // after the thread has stopped using it. A connection already accepted may end only when the
  // client closes it, so the client has to be destroyed first, or the join would wait.
  ~FakeServer() {
    ::shutdown(listen_, SHUT_RDWR);
    thread_.join();
    ::close(listen_);
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  int listen_ = -1;
  bool ok_ = false;
  std::thread thread_;
};

// Takes type and sequence number from the request, so the frame matches unless the caller alters h
// or the bytes. transferred and data are independent, which lets a case claim 5 bytes and send 4.
Bytes answerWith(const proto::FrameHeader& h, Status st, std::uint32_t transferred, Bytes data) {
  proto::Writer w;
  w.u32(std::uint32_t(st));
  w.u32(transferred);
  w.u32(0);
  w.bytes(data);
  return proto::encodeFrame(h.type, proto::kFlagAnswer, h.seq, w.data());
}

TEST(SocketTransport, MalformedAnswersFailTheRequestAndNeverOverrunTheBuffer) {
  struct Case {
    const char* what;
    FakeServer::Script script;
    // Set where the frame promises more bytes than it delivers, so the client sees the connection
    // end in the middle of a payload.
    bool closeAfter;
  } cases[] = {
      {"answer longer than the buffer",
       [](auto& h) { return answerWith(h, Status::Success, 4, Bytes(8, 0x55)); }, false},
      {"success claiming more than the buffer",
       [](auto& h) { return answerWith(h, Status::Success, 5, Bytes(4, 0x55)); }, false},
      {"answer shorter than the buffer",
       [](auto& h) { return answerWith(h, Status::Success, 2, Bytes(2, 0x55)); }, false},
      {"oversize frame length",
       [](auto& h) {
         Bytes b = answerWith(h, Status::Success, 4, Bytes(4, 0x55));
         // Bytes 12 to 15 of the header hold the payload length, so the frame now claims
         // 4294967295 bytes.
         b[12] = b[13] = b[14] = b[15] = 0xFF;
         return b;
       },
       false},
      {"payload length larger than the payload",
       [](auto& h) {
         Bytes b = answerWith(h, Status::Success, 4, Bytes(4, 0x55));
         b[12] += 3;  // the frame claims bytes that never come
         return b;
       },
       true},
      {"truncated then closed",
       [](auto& h) {
         Bytes b = answerWith(h, Status::Success, 4, Bytes(4, 0x55));
         b.resize(b.size() - 3);
         return b;
       },
       true},
      {"wrong sequence number",
       [](auto& h) {
         proto::FrameHeader other = h;
         other.seq += 1;
         return answerWith(other, Status::Success, 4, Bytes(4, 0x55));
       },
       false},
      {"answer of another frame type",
       [](auto& h) { return proto::encodeFrame(proto::FrameType::Dns, proto::kFlagAnswer, h.seq, proto::encodeStrings({})); },
       false},
      {"not flagged as an answer",
       [](auto& h) {
         Bytes b = answerWith(h, Status::Success, 4, Bytes(4, 0x55));
         // Byte 7 holds the flags, so this clears kFlagAnswer and leaves the rest of the frame
         // correct.
         b[7] = 0;
         return b;
       },
       false},
      {"bad magic", [](auto& h) {
         Bytes b = answerWith(h, Status::Success, 4, Bytes(4, 0x55));
         b[0] ^= 0xFF;
         return b;
       }, false},
      {"trailing bytes after the answer",
       [](auto& h) {
         Bytes b = answerWith(h, Status::Success, 4, Bytes(4, 0x55));
         // The frame itself is complete and correct. It is the byte behind it, which belongs to no
         // answer, that must fail the request.
         b.push_back(0);
         return b;
       },
       false},
      {"unknown status",
       [](auto& h) { return answerWith(h, Status(77), 0, Bytes(4, 0x55)); }, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Made before the client and so destroyed after it, as FakeServer's destructor needs.
    FakeServer fake(dir.file("driver.sock"), c.script, c.closeAfter);
    ASSERT_TRUE(fake.ok());
    SocketDriver client(dir.file("driver.sock"), SocketDriver::Options{300});
    std::intptr_t h = client.open(kDev);
    ASSERT_GE(h, 0) << c.what;
    Bytes mem(12, 0xEE);  // 4-byte buffer with guards either side
    Request r;
    r.oid = kOid;
    r.buffer = mem.data() + 4;
    r.length = 4;
    auto t0 = Clock::now();
    EXPECT_EQ(client.request(h, r), Status::TransportError) << c.what;
    EXPECT_LT(msSince(t0), 1500) << c.what;
    // None of the 0x55 bytes may reach the caller, not even where the first four would have
    // fitted: an answer has to be accepted as a whole before anything is copied out.
    EXPECT_EQ(mem, Bytes(12, 0xEE)) << c.what;
    // After a broken answer the next byte in the stream need not be the start of a frame, so the
    // connection is given up.
    EXPECT_FALSE(client.connected()) << c.what;
  }
}

// ---- a server against clients that speak nonsense ----------------------------

bool closedByPeer(int fd) {
  // Waits up to 10 seconds for something to read. recv returns 0 only for an orderly close, so a
  // peer that sends data, stays silent or resets the connection gives false.
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 10000) != 1) return false;
  char c;
  return ::recv(fd, &c, 1, 0) == 0;
}

TEST(SocketTransport, ServerDropsPeersThatBreakTheProtocolAndServesOthers) {
  TempDir dir;
  auto f = fixture();
  std::string path = dir.file("driver.sock");
  ServerThread st(f, path);
  ASSERT_TRUE(st.start());

  auto frame = [](proto::FrameType t, std::uint8_t flags, Bytes payload) {
    return proto::encodeFrame(t, flags, 1, payload);
  };
  // Written field by field because a Request has a single length, so encodeRequest could not make
  // the count and the data disagree.
  proto::Writer disagree;  // says 10 buffer bytes, carries 4
  disagree.u64(100);
  disagree.u32(0);
  disagree.u32(kOid);
  disagree.u32(10);
  disagree.u8(1);
  disagree.bytes(Bytes{1, 2, 3, 4});
  Bytes oversize = frame(proto::FrameType::Request, 0, {});
  // Sets the three low bytes of the length, which makes 0xFFFFFF or 16777215. No payload follows,
  // so the server has to drop the peer on the header alone.
  oversize[12] = oversize[13] = oversize[14] = 0xFF;
  Bytes badMagic = frame(proto::FrameType::Devices, 0, {});
  badMagic[1] ^= 1;

  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"bad magic", badMagic},
      {"oversize header alone", oversize},
      {"request data disagreeing with its length", frame(proto::FrameType::Request, 0, disagree.data())},
      {"an answer sent to the server", frame(proto::FrameType::Devices, proto::kFlagAnswer, {})},
      {"an event sent to the server", frame(proto::FrameType::Event, 0, {})},
      {"payload on a frame that takes none", frame(proto::FrameType::Devices, 0, {1})},
      {"open with a broken name", frame(proto::FrameType::Open, 0, {9, 0, 0, 0, 'x'})},
  };
  // Each case needs its own connection, since the server closes it on the bad frame.
  for (const auto& c : cases) {
    int fd = sockio::connectTo(path);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sockio::sendAll(fd, c.bytes, 1000)) << c.what;
    EXPECT_TRUE(closedByPeer(fd)) << c.what;
    ::close(fd);
  }

  // A handle is usable only through the connection that opened it.
  SocketDriver owner(path);
  ASSERT_GE(owner.open(kDev), 0);
  int fd = sockio::connectTo(path);
  ASSERT_GE(fd, 0);
  // The refusal is a well-formed answer: a query with a buffer gets exactly that buffer back.
  Bytes given = {1, 2, 3, 4, 5, 6};
  struct Foreign {
    const char* what;
    RequestType type;
    std::uint8_t* buffer;
    std::uint32_t length;
    Bytes back;
  } foreign[] = {
      {"query without a buffer", RequestType::Query, nullptr, 0, {}},
      {"query with a buffer", RequestType::Query, given.data(), 6, given},
      {"set with a buffer", RequestType::Set, given.data(), 6, {}},
  };
  for (const auto& k : foreign) {
    Request r;
    r.type = k.type;
    r.oid = kOid;
    r.buffer = k.buffer;
    r.length = k.length;
    Bytes req = frame(proto::FrameType::Request, 0, proto::encodeRequest(100, r));  // the fixture's first handle
    ASSERT_TRUE(sockio::sendAll(fd, req, 1000)) << k.what;
    Bytes ans(64);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << k.what;
    // One read is taken to hold the whole answer, as at most 6 bytes of data come back. If it did
    // not, decodeFrame below would not return Ok.
    ssize_t n = ::recv(fd, ans.data(), ans.size(), 0);
    ASSERT_GT(n, 0) << k.what;
    proto::FrameHeader h;
    std::span<const std::uint8_t> payload;
    std::size_t size;
    ASSERT_EQ(proto::decodeFrame({ans.data(), std::size_t(n)}, h, payload, size), proto::Decode::Ok) << k.what;
    auto a = proto::decodeRequestAnswer(payload);
    ASSERT_TRUE(a) << k.what;
    // Handle 100 is open at this moment, but on owner's connection. The refusal shows that the
    // server checks who opened a handle and not just whether the number exists.
    EXPECT_EQ(a->status, Status::InvalidHandle) << k.what;
    EXPECT_EQ(Bytes(a->data.begin(), a->data.end()), k.back) << k.what;
  }
  // Neither the malformed frames nor the foreign requests got as far as the driver.
  EXPECT_TRUE(f->seen().empty());
  ::close(fd);

  // A peer that vanishes has its adapters closed for it.
  {
    SocketDriver leaver(path);
    ASSERT_GE(leaver.open(kDev), 0);
    EXPECT_EQ(f->openHandles(), 2);
  }
  // The server notices the lost connection on its own thread, some time after the block ends. Each
  // empty run() gives that thread another turn, up to 50 of them, until only owner's handle is
  // left.
  for (int i = 0; i < 50 && f->openHandles() != 1; ++i) st.run([] {});
  EXPECT_EQ(f->openHandles(), 1);

  // Through all of this the server kept serving.
  std::intptr_t h2 = owner.open(kDev);
  Bytes buf(4);
  EXPECT_EQ(query(owner, h2, kOid, buf), Status::Success);
  EXPECT_EQ(buf, le32(5));
}

}  // namespace
}  // namespace wc::ndis::testing
