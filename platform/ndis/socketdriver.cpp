#include "platform/ndis/socketdriver.h"

#include <errno.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/ndis/sockio.h"

namespace wc::ndis {

using proto::Decode;
using proto::FrameHeader;
using proto::FrameType;

using sockio::monoMs;

std::string defaultDriverSocketPath() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg == '/') return std::string(xdg) + "/wcpanel/driver.sock";
  return "/tmp/wcpanel-" + std::to_string(::getuid()) + "/driver.sock";
}

SocketDriver::SocketDriver(std::string path) : SocketDriver(std::move(path), Options{}) {}
SocketDriver::SocketDriver(std::string path, Options options) : path_(std::move(path)), opt_(options) {}

SocketDriver::~SocketDriver() {
  alive_.reset();
  cancelProbeRetry();
  closeProbe();
  cancelResubscribe();
  dropSubscription();
  disconnect();
}

int SocketDriver::connectChecked() {
  int fd = sockio::connectTo(path_);
  if (fd < 0) return -1;
  // Talk only to a server of this user (or the system's).
  uid_t uid;
  if (!sockio::peerUid(fd, &uid) || (uid != ::geteuid() && uid != 0)) {
    ::close(fd);
    return -1;
  }
  sockio::setTimeouts(fd, opt_.timeoutMs);
  return fd;
}

bool SocketDriver::ensureConnected() {
  if (fd_ >= 0) return true;
  if (stalled_) return false;  // would only wait out the timeout again
  fd_ = connectChecked();
  if (fd_ < 0) return false;
  ++generation_;
  rx_.clear();
  // A subscription lost with an earlier server is taken up again.
  if (listener_ && evFd_ < 0) subscribe();
  return true;
}

void SocketDriver::disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  rx_.clear();
}

bool SocketDriver::readAnswer(int fd, FrameType type, std::uint32_t seq, std::vector<std::uint8_t>& answer) {
  std::int64_t deadline = monoMs() + opt_.timeoutMs;
  timedOut_ = false;
  rx_.clear();
  std::uint8_t chunk[16384];
  for (;;) {
    FrameHeader h;
    std::span<const std::uint8_t> payload;
    std::size_t size = 0;
    Decode d = proto::decodeFrame(rx_, h, payload, size);
    if (d == Decode::Error) return false;
    if (d == Decode::Ok) {
      // Exactly the answer to this request, and nothing after it.
      if (h.type != type || !h.isAnswer() || h.seq != seq || size != rx_.size()) return false;
      answer.assign(payload.begin(), payload.end());
      return true;
    }
    if (monoMs() > deadline) {
      timedOut_ = true;
      return false;
    }
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);  // bounded by SO_RCVTIMEO
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) timedOut_ = true;
    if (n == 0 || (n < 0 && errno == ECONNRESET)) closedEarly_ = rx_.empty();
    if (n <= 0) return false;  // closed, timed out or failed
    rx_.insert(rx_.end(), chunk, chunk + n);
  }
}

bool SocketDriver::transact(FrameType type, const std::vector<std::uint8_t>& payload,
                            std::vector<std::uint8_t>& answer) {
  if (fd_ < 0) return false;
  std::uint32_t seq = ++seq_;
  auto frame = proto::encodeFrame(type, 0, seq, payload);
  closedEarly_ = false;
  bool sent = sockio::sendAll(fd_, frame, opt_.timeoutMs);
  if (!sent && (errno == EPIPE || errno == ECONNRESET)) closedEarly_ = true;
  if (!sent || !readAnswer(fd_, type, seq, answer)) {
    // A late or partial answer would desynchronise the stream: start afresh.
    disconnect();
    if (sent && timedOut_) stall();
    return false;
  }
  return true;
}

bool SocketDriver::call(FrameType type, const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& answer) {
  bool wasConnected = fd_ >= 0;
  if (!ensureConnected()) return false;
  if (transact(type, payload, answer)) return true;
  // A connection kept from a server that has since gone away closes at once:
  // these requests hold no handle, so they may go to whoever serves now.
  if (!wasConnected || !closedEarly_ || !ensureConnected()) return false;
  return transact(type, payload, answer);
}

std::intptr_t SocketDriver::open(const std::string& deviceName) {
  // A name no frame may carry would only make the server drop the connection.
  if (deviceName.size() > proto::kMaxString) return -1;
  std::vector<std::uint8_t> ans;
  if (!call(FrameType::Open, proto::encodeString(deviceName), ans)) return -1;
  auto h = proto::decodeHandle(ans);
  if (!h) {
    disconnect();
    return -1;
  }
  if (*h < 0) return -1;
  std::intptr_t local = nextHandle_++;
  handles_[local] = Remote{generation_, *h};
  return local;
}

void SocketDriver::close(std::intptr_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  Remote r = it->second;
  handles_.erase(it);
  if (fd_ < 0 || r.generation != generation_) return;  // its server is gone
  std::vector<std::uint8_t> ans;
  if (transact(FrameType::Close, proto::encodeHandle(r.handle), ans) && !proto::decodeEmpty(ans)) disconnect();
}

Status SocketDriver::request(std::intptr_t handle, Request& req) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return Status::InvalidHandle;
  // A handle of a server that went away stays dead; only new opens reconnect.
  if (stalled_ || fd_ < 0 || it->second.generation != generation_) return Status::TransportError;
  if (!req.buffer && req.length != 0) return Status::InvalidData;
  // A buffer too large for one frame fails here: sent, the server would drop
  // the connection and every other handle on it.
  if (req.buffer && req.length > proto::kMaxRequestBuffer) return Status::TransportError;
  std::vector<std::uint8_t> ans;
  if (!transact(FrameType::Request, proto::encodeRequest(it->second.handle, req), ans)) return Status::TransportError;
  auto a = proto::decodeRequestAnswer(ans);
  bool sane = a.has_value();
  if (sane) {
    bool isQuery = req.type == RequestType::Query;
    std::size_t expect = (isQuery && req.buffer) ? req.length : 0;
    // Never more than the caller's buffer, and a success within it.
    if (a->data.size() != expect) sane = false;
    if (a->status == Status::Success && a->bytesTransferred > req.length) sane = false;
  }
  if (!sane) {
    disconnect();
    return Status::TransportError;
  }
  if (!a->data.empty()) std::memcpy(req.buffer, a->data.data(), a->data.size());
  req.bytesTransferred = a->bytesTransferred;
  req.bytesNeeded = a->bytesNeeded;
  return a->status;
}

std::string SocketDriver::netCardRegistryPath() {
  std::vector<std::uint8_t> ans;
  if (!call(FrameType::NetCardPath, {}, ans)) return {};
  auto s = proto::decodeString(ans);
  if (!s) disconnect();
  return s.value_or(std::string());
}

std::vector<DeviceRecord> SocketDriver::devices() {
  std::vector<std::uint8_t> ans;
  if (!call(FrameType::Devices, {}, ans)) return {};
  auto v = proto::decodeDevices(ans);
  if (!v) disconnect();
  return v.value_or(std::vector<DeviceRecord>{});
}

std::vector<IpAdapter> SocketDriver::ipAdapters() {
  std::vector<std::uint8_t> ans;
  if (!call(FrameType::IpAdapters, {}, ans)) return {};
  auto v = proto::decodeIpAdapters(ans);
  if (!v) disconnect();
  return v.value_or(std::vector<IpAdapter>{});
}

std::vector<std::string> SocketDriver::dnsServers() {
  std::vector<std::uint8_t> ans;
  if (!call(FrameType::Dns, {}, ans)) return {};
  auto v = proto::decodeStrings(ans);
  if (!v) disconnect();
  return v.value_or(std::vector<std::string>{});
}

void SocketDriver::setDeviceListener(std::function<void(const DeviceEvent&)> listener) {
  listener_ = std::move(listener);
  if (!listener_) {
    cancelResubscribe();
    dropSubscription();
    lost_ = false;
    known_.clear();
    return;
  }
  if (evFd_ < 0) subscribe();
}

void SocketDriver::subscribe() {
  if (stalled_) return;  // taken up again once the server answers
  int fd = connectChecked();
  if (fd < 0) return;
  std::uint32_t seq = ++seq_;
  auto frame = proto::encodeFrame(FrameType::Subscribe, 0, seq, {});
  std::vector<std::uint8_t> ans;
  bool sent = sockio::sendAll(fd, frame, opt_.timeoutMs);
  if (!sent || !readAnswer(fd, FrameType::Subscribe, seq, ans) || !proto::decodeEmpty(ans)) {
    ::close(fd);
    if (sent && timedOut_) stall();
    return;
  }
  rx_.clear();
  sockio::setNonBlocking(fd, true);
  evFd_ = fd;
  evBuf_.clear();
  evLoop_ = &currentLoop();
  evWatch_ = evLoop_->watchReadable(evFd_, [this] { onEventsReadable(); });
  cancelResubscribe();
  // With evFd_ set, this cannot subscribe again from inside ensureConnected().
  known_ = devices();
  if (lost_) {
    lost_ = false;
    std::vector<DeviceEvent> arrivals;
    for (const auto& d : known_) arrivals.push_back(DeviceEvent{DeviceEvent::Kind::Arrival, d});
    postEvents(std::move(arrivals));
  }
}

void SocketDriver::postEvents(std::vector<DeviceEvent> events) {
  if (events.empty()) return;
  std::weak_ptr<bool> alive = alive_;
  // Never from inside a driver call: the listener runs on the loop.
  currentLoop().post([this, alive, events = std::move(events)] {
    if (!alive.lock()) return;
    for (const auto& e : events) {
      auto listener = listener_;
      if (listener) listener(e);
    }
  });
}

void SocketDriver::subscriptionLost() {
  dropSubscription();
  lost_ = true;
  std::vector<DeviceEvent> removals;
  for (const auto& d : known_) removals.push_back(DeviceEvent{DeviceEvent::Kind::Removal, d});
  known_.clear();
  postEvents(std::move(removals));
  scheduleResubscribe();
}

void SocketDriver::scheduleResubscribe() {
  if (retryCall_ >= 0 || !listener_) return;
  std::weak_ptr<bool> alive = alive_;
  retryLoop_ = &currentLoop();
  retryCall_ = retryLoop_->callAfter(std::uint64_t(opt_.resubscribeMs), [this, alive] {
    if (!alive.lock()) return;
    retryCall_ = -1;
    retryLoop_ = nullptr;
    if (!listener_ || evFd_ >= 0) return;
    subscribe();
    if (evFd_ < 0) scheduleResubscribe();
  });
}

void SocketDriver::cancelResubscribe() {
  if (retryCall_ < 0) return;
  if (retryLoop_ && retryLoop_ == &currentLoop()) retryLoop_->cancel(retryCall_);
  retryCall_ = -1;
  retryLoop_ = nullptr;
}

void SocketDriver::dropSubscription() {
  if (evFd_ < 0) return;
  // Only unwatch on a loop that is still the installed one: a loop that was
  // uninstalled may already be gone.
  if (evLoop_ && evLoop_ == &currentLoop()) evLoop_->unwatch(evWatch_);
  ::close(evFd_);
  evFd_ = -1;
  evWatch_ = -1;
  evLoop_ = nullptr;
  evBuf_.clear();
}

void SocketDriver::onEventsReadable() {
  if (evFd_ < 0) return;
  std::uint8_t chunk[16384];
  ssize_t n = ::recv(evFd_, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    subscriptionLost();
    return;
  }
  evBuf_.insert(evBuf_.end(), chunk, chunk + n);
  std::vector<DeviceEvent> events;
  std::size_t off = 0;
  bool bad = false;
  for (;;) {
    FrameHeader h;
    std::span<const std::uint8_t> payload;
    std::size_t size = 0;
    Decode d = proto::decodeFrame(std::span<const std::uint8_t>(evBuf_).subspan(off), h, payload, size);
    if (d == Decode::NeedMore) break;
    std::optional<DeviceEvent> e;
    if (d == Decode::Ok && h.type == FrameType::Event && !h.isAnswer()) e = proto::decodeEvent(payload);
    if (!e) {
      bad = true;
      break;
    }
    events.push_back(std::move(*e));
    off += size;
  }
  for (const auto& e : events) {
    std::erase_if(known_, [&](const DeviceRecord& d) { return d.instanceId == e.device.instanceId; });
    if (e.kind == DeviceEvent::Kind::Arrival) known_.push_back(e.device);
  }
  if (bad) {
    subscriptionLost();
  } else {
    evBuf_.erase(evBuf_.begin(), evBuf_.begin() + std::ptrdiff_t(off));
  }
  // The listener may replace itself or drop the subscription: deliver from copies.
  auto listener = listener_;
  for (const auto& e : events)
    if (listener) listener(e);
}

// ---- a stalled server ------------------------------------------------------------

void SocketDriver::stall() {
  if (stalled_) return;
  stalled_ = true;
  startProbe();
}

void SocketDriver::startProbe() {
  closeProbe();
  int fd = connectChecked();
  if (fd < 0) {
    scheduleProbe();  // nobody serves the path now; a server started later will answer
    return;
  }
  // Any request will do: its answer, however late, says the server answers again.
  probeSeq_ = ++seq_;
  auto frame = proto::encodeFrame(FrameType::Devices, 0, probeSeq_, {});
  if (!sockio::sendAll(fd, frame, opt_.timeoutMs)) {
    ::close(fd);
    scheduleProbe();
    return;
  }
  sockio::setNonBlocking(fd, true);
  probeFd_ = fd;
  probeBuf_.clear();
  probeLoop_ = &currentLoop();
  probeWatch_ = probeLoop_->watchReadable(probeFd_, [this] { onProbeReadable(); });
}

void SocketDriver::onProbeReadable() {
  if (probeFd_ < 0) return;
  std::uint8_t chunk[16384];
  ssize_t n = ::recv(probeFd_, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    // That server is gone: ask whoever serves the path next.
    closeProbe();
    scheduleProbe();
    return;
  }
  probeBuf_.insert(probeBuf_.end(), chunk, chunk + n);
  FrameHeader h;
  std::span<const std::uint8_t> payload;
  std::size_t size = 0;
  Decode d = proto::decodeFrame(probeBuf_, h, payload, size);
  if (d == Decode::NeedMore) return;
  bool answered = d == Decode::Ok && h.type == FrameType::Devices && h.isAnswer() && h.seq == probeSeq_;
  closeProbe();
  if (!answered) {
    scheduleProbe();
    return;
  }
  stalled_ = false;
  // A subscription that could not be taken up meanwhile is taken up now.
  if (listener_ && evFd_ < 0) subscribe();
}

void SocketDriver::closeProbe() {
  if (probeFd_ < 0) return;
  if (probeLoop_ && probeLoop_ == &currentLoop()) probeLoop_->unwatch(probeWatch_);
  ::close(probeFd_);
  probeFd_ = -1;
  probeWatch_ = -1;
  probeLoop_ = nullptr;
  probeBuf_.clear();
}

void SocketDriver::scheduleProbe() {
  if (probeRetry_ >= 0) return;
  std::weak_ptr<bool> alive = alive_;
  probeRetryLoop_ = &currentLoop();
  probeRetry_ = probeRetryLoop_->callAfter(std::uint64_t(opt_.resubscribeMs), [this, alive] {
    if (!alive.lock()) return;
    probeRetry_ = -1;
    probeRetryLoop_ = nullptr;
    if (stalled_ && probeFd_ < 0) startProbe();
  });
}

void SocketDriver::cancelProbeRetry() {
  if (probeRetry_ < 0) return;
  if (probeRetryLoop_ && probeRetryLoop_ == &currentLoop()) probeRetryLoop_->cancel(probeRetry_);
  probeRetry_ = -1;
  probeRetryLoop_ = nullptr;
}

}  // namespace wc::ndis
