// One 4-byte OID query through CNdisChannel: in-process, over the driver socket,
// and a plain socketpair ping-pong of the same frame sizes for comparison.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "driver/channel/NdisChannel.h"
#include "platform/ndis/protocol.h"
#include "platform/ndis/socketdriver.h"
#include "tests/platform/ndis/server_harness.h"
#include "wire/oids.h"

namespace {

using namespace wc::ndis;

constexpr DWORD kOid = OID_WLAN_INTERFACE_VERSION;
const char* const kDevice = "\\Device\\{6B29FC40-CA47-1067-B31D-00DD01066200}";

// Answers one OID with a 4-byte value: the least a driver can do.
class BenchDriver : public Driver {
 public:
  std::intptr_t open(const std::string& name) override { return name == kDevice ? 1 : -1; }
  void close(std::intptr_t) override {}
  // Accepts only the handle that open gives out and the one OID. A buffer under 4 bytes gets the
  // needed size back and no data.
  Status request(std::intptr_t h, Request& r) override {
    if (h != 1 || r.oid != kOid) return Status::NotSupported;
    if (r.length < 4) {
      r.bytesNeeded = 4;
      return Status::BufferTooShort;
    }
    // The in-process benchmark compares its result with this 5, so the two must change together.
    std::uint32_t v = 5;
    std::memcpy(r.buffer, &v, 4);
    r.bytesTransferred = 4;
    return Status::Success;
  }
  std::string netCardRegistryPath() override { return {}; }
  std::vector<DeviceRecord> devices() override { return {}; }
  void setDeviceListener(std::function<void(const DeviceEvent&)>) override {}
};

void BM_ChannelQueryInProcess(benchmark::State& state) {
  // The driver goes in first because the channel opens its device while it is constructed.
  installDriver(std::make_shared<BenchDriver>());
  CNdisChannel ch(kDevice);
  DWORD v = 0, n = 0;
  if (!ch.IsOpen()) state.SkipWithError("open failed");
  for (auto _ : state) {
    BOOL ok = ch.QueryOid(kOid, &v, 4, &n);
    if (!ok || v != 5) {
      state.SkipWithError("query failed");
      // SkipWithError only marks the run as failed; the break is what leaves the loop.
      break;
    }
    benchmark::DoNotOptimize(v);
  }
  // Closes the channel while the driver that opened its handle is still installed.
  ch.Close();
  installDriver(nullptr);
}
BENCHMARK(BM_ChannelQueryInProcess);

void BM_ChannelQueryOverSocket(benchmark::State& state) {
  // Declared before the server so that it is destroyed after it, and the socket's directory lasts
  // as long as the server thread.
  testing::TempDir dir;
  testing::ServerThread server(std::make_shared<BenchDriver>(), dir.file("driver.sock"));
  if (!server.start()) {
    state.SkipWithError(("server: " + server.error()).c_str());
    return;
  }
  installDriver(std::make_shared<SocketDriver>(dir.file("driver.sock")));
  CNdisChannel ch(kDevice);
  DWORD v = 0, n = 0;
  for (auto _ : state) {
    BOOL ok = ch.QueryOid(kOid, &v, 4, &n);
    if (!ok) {
      state.SkipWithError("query failed");
      break;
    }
    benchmark::DoNotOptimize(v);
  }
  ch.Close();
  installDriver(nullptr);
}
// Wall-clock time is used because much of each query is spent waiting for another thread, which
// this thread's CPU time would leave out.
BENCHMARK(BM_ChannelQueryOverSocket)->UseRealTime();

// The same exchange with nothing but read and write on a socketpair: a request
// the size of a query frame, an answer the size of its answer frame.
void BM_SocketPairPingPong(benchmark::State& state) {
  std::uint8_t buf[4] = {};
  Request r;
  r.oid = kOid;
  r.buffer = buf;
  r.length = 4;
  const std::size_t reqSize = proto::encodeFrame(proto::FrameType::Request, 0, 1, proto::encodeRequest(1, r)).size();
  // Set only after the request has been measured: the answer frame is encoded from the same
  // Request, now with 4 bytes transferred.
  r.bytesTransferred = 4;
  const std::size_t ansSize =
      proto::encodeFrame(proto::FrameType::Request, proto::kFlagAnswer, 1, proto::encodeRequestAnswer(Status::Success, r))
          .size();
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  std::thread echo([&] {
    std::vector<std::uint8_t> in(reqSize), out(ansSize, 1);
    for (;;) {
      // MSG_WAITALL gathers a whole frame even when the stream delivers it in pieces. A short
      // count, such as 0 after the shutdown, ends the thread.
      if (::recv(sv[1], in.data(), in.size(), MSG_WAITALL) != ssize_t(in.size())) return;
      if (::send(sv[1], out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size())) return;
    }
  });
  // The byte values carry no meaning; only the frame sizes matter for the comparison.
  std::vector<std::uint8_t> req(reqSize, 2), ans(ansSize);
  for (auto _ : state) {
    if (::send(sv[0], req.data(), req.size(), MSG_NOSIGNAL) != ssize_t(req.size()) ||
        ::recv(sv[0], ans.data(), ans.size(), MSG_WAITALL) != ssize_t(ans.size())) {
      state.SkipWithError("ping-pong failed");
      break;
    }
    benchmark::DoNotOptimize(ans.data());
  }
  ::shutdown(sv[0], SHUT_RDWR);
  // The shutdown above wakes the echo thread from recv; without it this join would wait forever.
  // The descriptors are closed only afterwards, so the thread never uses a closed one.
  echo.join();
  ::close(sv[0]);
  ::close(sv[1]);
  // Puts the frame sizes beside the timing, so a change in the protocol's framing shows up in the
  // output.
  state.counters["request_bytes"] = double(reqSize);
  state.counters["answer_bytes"] = double(ansSize);
}
BENCHMARK(BM_SocketPairPingPong)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
