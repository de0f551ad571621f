// The driver socket: a driver served by another process (wcsim serve) on a Unix
// stream socket, and the server that exposes any Driver on such a socket.
//
// Security: the server's directory and socket are user-only, the server refuses
// peers of another user (SO_PEERCRED) and the client refuses a server that runs
// as neither this user nor root. Requests never hang: every answer is waited for
// at most the receive timeout, and a broken connection fails the request with
// Status::TransportError. A server that let one answer time out is taken as
// stalled: until it answers again (a request sent on a connection of its own,
// watched on the loop, with no time limit), every call fails at once instead of
// waiting out the timeout again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/eventloop.h"
#include "platform/ndis/driver.h"
#include "platform/ndis/protocol.h"

namespace wc::ndis {

// $XDG_RUNTIME_DIR/wcpanel/driver.sock, or /tmp/wcpanel-$UID/driver.sock.
std::string defaultDriverSocketPath();

class SocketDriver : public Driver {
 public:
  struct Options {
    int timeoutMs = 2000;      // longest wait for one answer
    int resubscribeMs = 1000;  // retry interval after the event connection was lost
  };
  explicit SocketDriver(std::string path);
  SocketDriver(std::string path, Options options);
  ~SocketDriver() override;

  std::intptr_t open(const std::string& deviceName) override;
  void close(std::intptr_t handle) override;
  Status request(std::intptr_t handle, Request& request) override;
  std::string netCardRegistryPath() override;
  std::vector<DeviceRecord> devices() override;
  // Events arrive on a second connection watched on wc::currentLoop(). When the
  // driver process goes away, every device it had is reported removed; when a
  // server answers again (retried on the loop), its devices are reported arrived.
  void setDeviceListener(std::function<void(const DeviceEvent&)> listener) override;
  std::vector<IpAdapter> ipAdapters() override;
  std::vector<std::string> dnsServers() override;
  // The socket is served by the simulated driver's process (wcsim serve).
  std::string name() const override { return "simulated (driver socket)"; }

  const std::string& path() const { return path_; }
  bool connected() const { return fd_ >= 0; }
  bool subscribed() const { return evFd_ >= 0; }
  // An answer timed out and the server has not answered since.
  bool stalled() const { return stalled_; }

 private:
  struct Remote {
    std::uint64_t generation;
    std::int64_t handle;
  };
  int connectChecked();
  bool ensureConnected();
  void disconnect();
  // One request, one answer; any transport or protocol fault disconnects.
  bool transact(proto::FrameType type, const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& answer);
  // transact() for requests without a handle: once more on a fresh connection
  // when a kept one turns out closed.
  bool call(proto::FrameType type, const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& answer);
  bool readAnswer(int fd, proto::FrameType type, std::uint32_t seq, std::vector<std::uint8_t>& answer);
  void subscribe();
  void dropSubscription();
  void onEventsReadable();
  void subscriptionLost();
  void scheduleResubscribe();
  void cancelResubscribe();
  void postEvents(std::vector<DeviceEvent> events);
  // The stalled state and the probe that ends it.
  void stall();
  void startProbe();
  void onProbeReadable();
  void closeProbe();
  void scheduleProbe();
  void cancelProbeRetry();

  std::string path_;
  Options opt_;
  int fd_ = -1;
  std::uint64_t generation_ = 0;
  std::uint32_t seq_ = 0;
  std::map<std::intptr_t, Remote> handles_;
  std::intptr_t nextHandle_ = 1;
  std::vector<std::uint8_t> rx_;
  bool closedEarly_ = false;  // the last transact failed because the peer had closed
  bool timedOut_ = false;    // the last answer was waited for in vain

  bool stalled_ = false;
  int probeFd_ = -1;
  int probeWatch_ = -1;
  EventLoop* probeLoop_ = nullptr;
  std::uint32_t probeSeq_ = 0;
  std::vector<std::uint8_t> probeBuf_;
  int probeRetry_ = -1;
  EventLoop* probeRetryLoop_ = nullptr;

  std::function<void(const DeviceEvent&)> listener_;
  int evFd_ = -1;
  int evWatch_ = -1;
  EventLoop* evLoop_ = nullptr;
  std::vector<std::uint8_t> evBuf_;
  std::vector<DeviceRecord> known_;  // devices of the subscribed server, kept by its events
  bool lost_ = false;                // the subscription broke (rather than being dropped)
  int retryCall_ = -1;
  EventLoop* retryLoop_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class DriverServer {
 public:
  struct Options {
    int sendTimeoutMs = 2000;
    // Peers must run as this uid; the default is the server's own effective uid.
    std::optional<uid_t> allowedUid;
  };
  DriverServer(std::shared_ptr<Driver> driver, std::string path, EventLoop& loop);
  DriverServer(std::shared_ptr<Driver> driver, std::string path, EventLoop& loop, Options options);
  ~DriverServer();
  DriverServer(const DriverServer&) = delete;
  DriverServer& operator=(const DriverServer&) = delete;

  // Creates the user-only directory if needed, replaces a stale socket file and
  // listens. False (with a reason) when the path is unusable or already served.
  bool start(std::string* error = nullptr);
  void stop();
  bool running() const { return listenFd_ >= 0; }
  const std::string& path() const { return path_; }
  std::size_t connectionCount() const { return conns_.size(); }
  std::size_t refusedPeers() const { return refused_; }

 private:
  struct Conn {
    int fd = -1;
    int watch = -1;
    bool subscriber = false;
    bool dead = false;
    std::vector<std::uint8_t> rx;
    std::vector<std::intptr_t> handles;  // driver handles opened by this peer
  };
  void onAccept();
  void onReadable(int id);
  // Answers every whole frame in the connection's buffer; false on a protocol error.
  bool handleFrames(Conn& c);
  bool handleFrame(Conn& c, const proto::FrameHeader& h, std::span<const std::uint8_t> payload);
  bool answer(Conn& c, proto::FrameType type, std::uint32_t seq, const std::vector<std::uint8_t>& payload);
  void closeConn(int id);
  void onDeviceEvent(const DeviceEvent& e);

  std::shared_ptr<Driver> driver_;
  std::string path_;
  EventLoop& loop_;
  Options opt_;
  uid_t allowedUid_ = 0;
  int listenFd_ = -1;
  int listenWatch_ = -1;
  int nextConn_ = 1;
  std::size_t refused_ = 0;
  std::map<int, std::unique_ptr<Conn>> conns_;
  std::vector<std::uint8_t> scratch_;
  std::shared_ptr<bool> alive_;
};

}  // namespace wc::ndis
