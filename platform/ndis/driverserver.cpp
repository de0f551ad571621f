/*
 * Serves one driver to other processes over a Unix stream socket, driven by an event loop. start()
 * prepares the path, listens and hooks into the driver's device events. Each accepted peer gets a
 * connection record; onReadable() collects its bytes, handleFrames() cuts them into frames, and
 * handleFrame() calls the driver and sends the answer. A false result on that path ends the
 * connection. Device events travel the other way, from the driver to the subscribed peers. A peer
 * whose send fails is marked dead first and closed once no code is still working on its record.
 */
#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/ndis/socketdriver.h"
#include "platform/ndis/sockio.h"

namespace wc::ndis {

using proto::Decode;
using proto::FrameHeader;
using proto::FrameType;

namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The socket's folder must be a real directory of this user. A folder made here is
// closed to others; one that was there already keeps its mode (it may be shared,
// such as /tmp): the socket file itself is user-only and peers are checked.
bool prepareDirectory(const std::string& dir, std::string* error) {
  // Empty when the path has no slash or its only slash is the first character; there is no folder
  // to create then.
  if (dir.empty()) return true;
  bool created = ::mkdir(dir.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) {
    setError(error, "cannot create " + dir + ": " + std::strerror(errno));
    return false;
  }
  struct stat st{};
  // lstat does not follow links, so a symbolic link to a directory is refused too.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    setError(error, dir + " is not a directory");
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    setError(error, dir + " belongs to another user");
    return false;
  }
  // The umask can take bits away from the mode given to mkdir: with umask 0277 the new folder has
  // 0500, and chmod brings it back to 0700.
  if (created && (st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
    setError(error, "cannot restrict " + dir + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// An existing socket file is replaced only when no server answers on it.
bool clearStaleSocket(const std::string& path, std::string* error) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISSOCK(st.st_mode)) {
    setError(error, path + " exists and is not a socket");
    return false;
  }
  // A connection that succeeds proves a live server. A file left behind by an ended process
  // refuses it, and must go because bind fails on an existing path.
  int fd = sockio::connectTo(path);
  if (fd >= 0) {
    ::close(fd);
    setError(error, path + " is already served");
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    setError(error, "cannot remove stale " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

DriverServer::DriverServer(std::shared_ptr<Driver> driver, std::string path, EventLoop& loop)
    : DriverServer(std::move(driver), std::move(path), loop, Options{}) {}

DriverServer::DriverServer(std::shared_ptr<Driver> driver, std::string path, EventLoop& loop, Options options)
    : driver_(std::move(driver)), path_(std::move(path)), loop_(loop), opt_(options) {
  // Without an explicit choice, peers must run as the server's own effective user.
  allowedUid_ = opt_.allowedUid.value_or(::geteuid());
}

DriverServer::~DriverServer() { stop(); }

bool DriverServer::start(std::string* error) {
  if (listenFd_ >= 0) return true;
  if (!driver_) {
    setError(error, "no driver to serve");
    return false;
  }
  sockaddr_un addr{};
  socklen_t len = 0;
  if (!sockio::makeAddress(path_, &addr, &len)) {
    setError(error, "socket path too long or empty: " + path_);
    return false;
  }
  // "/run/wc/drv.sock" gives "/run/wc"; a path without a slash gives an empty string.
  std::string dir = path_.substr(0, path_.rfind('/') == std::string::npos ? 0 : path_.rfind('/'));
  if (!prepareDirectory(dir, error) || !clearStaleSocket(path_, error)) return false;

  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    setError(error, std::string("socket: ") + std::strerror(errno));
    return false;
  }
  // The file is created user-only; the directory already keeps others out.
  mode_t old = ::umask(0177);
  int r = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  // Kept at once, because the calls that follow may overwrite errno before the message is built.
  int bindErr = errno;
  ::umask(old);
  // The mode is set before listen, and until listen no peer can connect. The conditions stop at
  // the first failure, so errno belongs to the call that failed.
  if (r != 0 || ::chmod(path_.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    setError(error, "cannot listen on " + path_ + ": " + std::strerror(r != 0 ? bindErr : errno));
    ::close(fd);
    // The file is removed only if this bind created it; after a failed bind the path may belong to
    // someone else.
    if (r == 0) ::unlink(path_.c_str());
    return false;
  }
  // onAccept() loops until accept finds nothing, which would block the whole event loop on a
  // blocking socket.
  sockio::setNonBlocking(fd, true);
  listenFd_ = fd;
  listenWatch_ = loop_.watchReadable(listenFd_, [this] { onAccept(); });
  alive_ = std::make_shared<bool>(true);
  // The listener holds only a weak reference. stop() drops the strong one, so an event delivered
  // later finds it expired and does not touch this object.
  std::weak_ptr<bool> alive = alive_;
  driver_->setDeviceListener([this, alive](const DeviceEvent& e) {
    if (alive.lock()) onDeviceEvent(e);
  });
  return true;
}

void DriverServer::stop() {
  // Makes stop() harmless when the server never started or has already stopped; the destructor
  // relies on this.
  if (listenFd_ < 0) return;
  driver_->setDeviceListener(nullptr);
  alive_.reset();
  while (!conns_.empty()) closeConn(conns_.begin()->first);
  loop_.unwatch(listenWatch_);
  ::close(listenFd_);
  listenFd_ = -1;
  listenWatch_ = -1;
  ::unlink(path_.c_str());
}

void DriverServer::onAccept() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // EAGAIN: nothing more waiting
    uid_t uid;
    if (!sockio::peerUid(fd, &uid) || uid != allowedUid_) {
      ++refused_;
      ::close(fd);
      continue;
    }
    int id = nextConn_++;
    auto c = std::make_unique<Conn>();
    c->fd = fd;
    // The callback carries the id, not a pointer: if the connection is already gone, onReadable()
    // finds no entry and returns.
    c->watch = loop_.watchReadable(fd, [this, id] { onReadable(id); });
    conns_[id] = std::move(c);
  }
}

void DriverServer::closeConn(int id) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Conn& c = *it->second;
  // The watch goes before the descriptor is closed, since the system may hand the same number to
  // the next file opened.
  loop_.unwatch(c.watch);
  ::close(c.fd);
  // Adapters a vanished peer left open are closed for it.
  for (std::intptr_t h : c.handles) driver_->close(h);
  conns_.erase(it);
}

void DriverServer::onReadable(int id) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Conn& c = *it->second;
  std::uint8_t chunk[16384];
  ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  // Zero means the peer closed its end; a negative value here is a real error. Both end the
  // connection.
  if (n <= 0) {
    closeConn(id);
    return;
  }
  c.rx.insert(c.rx.end(), chunk, chunk + n);
  // Handling a frame may run driver code that raises device events; a peer
  // found dead there is closed only after its frames are done.
  if (!handleFrames(c) || c.dead) closeConn(id);
}

// Handles the complete frames in rx and leaves an unfinished tail for the next read. With 40 bytes
// holding a 24-byte close frame and the 16-byte header of another, the first is answered, 24 bytes
// are erased and 16 stay. The erase waits until the end because payloads are views into rx, and
// because onDeviceEvent() takes a non-empty rx as the sign that this connection may be in use.
bool DriverServer::handleFrames(Conn& c) {
  std::size_t off = 0;
  for (;;) {
    FrameHeader h;
    std::span<const std::uint8_t> payload;
    std::size_t size = 0;
    Decode d = proto::decodeFrame(std::span<const std::uint8_t>(c.rx).subspan(off), h, payload, size);
    if (d == Decode::Error) return false;
    if (d == Decode::NeedMore) break;
    // Peers send requests only, so a frame flagged as an answer ends the connection.
    if (h.isAnswer() || !handleFrame(c, h, payload)) return false;
    off += size;
    if (c.dead) return false;
  }
  c.rx.erase(c.rx.begin(), c.rx.begin() + std::ptrdiff_t(off));
  return true;
}

bool DriverServer::answer(Conn& c, FrameType type, std::uint32_t seq, const std::vector<std::uint8_t>& payload) {
  auto frame = proto::encodeFrame(type, proto::kFlagAnswer, seq, payload);
  if (!sockio::sendAll(c.fd, frame, opt_.sendTimeoutMs)) c.dead = true;
  return !c.dead;
}

bool DriverServer::handleFrame(Conn& c, const FrameHeader& h, std::span<const std::uint8_t> payload) {
  switch (h.type) {
    case FrameType::Open: {
      auto name = proto::decodeString(payload);
      if (!name) return false;
      std::intptr_t handle = driver_->open(*name);
      // Recorded per connection: later requests are checked against this list, and closeConn()
      // releases what is left in it.
      if (handle >= 0) c.handles.push_back(handle);
      return answer(c, h.type, h.seq, proto::encodeHandle(handle < 0 ? -1 : handle));
    }
    case FrameType::Close: {
      auto handle = proto::decodeHandle(payload);
      if (!handle) return false;
      // A handle this peer does not hold gets the normal answer, but the driver is not called.
      auto it = std::find(c.handles.begin(), c.handles.end(), std::intptr_t(*handle));
      if (it != c.handles.end()) {
        c.handles.erase(it);
        driver_->close(std::intptr_t(*handle));
      }
      return answer(c, h.type, h.seq, {});
    }
    case FrameType::Request: {
      auto m = proto::decodeRequest(payload);
      if (!m) return false;
      Request r;
      r.type = m->type;
      r.oid = m->oid;
      r.length = m->length;
      Status st;
      // The decoded data is a read-only view into rx, while the driver needs a buffer it can write
      // to.
      scratch_.assign(m->data.begin(), m->data.end());
      r.buffer = m->hasBuffer ? scratch_.data() : nullptr;
      // A zero-length buffer still needs an address to tell it from a null one.
      if (m->hasBuffer && scratch_.empty()) {
        scratch_.resize(1);
        r.buffer = scratch_.data();
      }
      // Only handles this peer opened are usable through its connection; the
      // refusal still carries a query's buffer back, as every answer does.
      if (std::find(c.handles.begin(), c.handles.end(), std::intptr_t(m->handle)) == c.handles.end()) {
        st = Status::InvalidHandle;
      } else {
        std::uint8_t* given = r.buffer;
        st = driver_->request(std::intptr_t(m->handle), r);
        // The answer carries exactly the buffer the peer sent, whatever the driver did.
        r.buffer = given;
        r.length = m->length;
        r.type = m->type;
      }
      // Sets and null buffers get status and counts without data.
      if (!r.buffer || r.type != RequestType::Query) {
        Request noData = r;
        noData.buffer = nullptr;
        return answer(c, h.type, h.seq, proto::encodeRequestAnswer(st, noData));
      }
      return answer(c, h.type, h.seq, proto::encodeRequestAnswer(st, r));
    }
    case FrameType::NetCardPath:
      if (!proto::decodeEmpty(payload)) return false;
      return answer(c, h.type, h.seq, proto::encodeString(driver_->netCardRegistryPath()));
    case FrameType::Devices:
      if (!proto::decodeEmpty(payload)) return false;
      return answer(c, h.type, h.seq, proto::encodeDevices(driver_->devices()));
    case FrameType::IpAdapters:
      if (!proto::decodeEmpty(payload)) return false;
      return answer(c, h.type, h.seq, proto::encodeIpAdapters(driver_->ipAdapters()));
    case FrameType::Dns:
      if (!proto::decodeEmpty(payload)) return false;
      return answer(c, h.type, h.seq, proto::encodeStrings(driver_->dnsServers()));
    case FrameType::Subscribe:
      if (!proto::decodeEmpty(payload)) return false;
      c.subscriber = true;
      return answer(c, h.type, h.seq, {});
    case FrameType::Event:
      return false;  // pushed by the server only
  }
  return false;
}

void DriverServer::onDeviceEvent(const DeviceEvent& e) {
  auto frame = proto::encodeFrame(FrameType::Event, 0, 0, proto::encodeEvent(e));
  // Ids are collected first, because closeConn() erases from conns_ and would invalidate the
  // iterator of the running loop.
  std::vector<int> gone;
  for (auto& [id, c] : conns_) {
    if (!c->subscriber || c->dead) continue;
    if (!sockio::sendAll(c->fd, frame, opt_.sendTimeoutMs)) {
      c->dead = true;
      gone.push_back(id);
    }
  }
  // Peers being served right now are closed by their own handler.
  for (int id : gone) {
    auto it = conns_.find(id);
    // A non-empty rx means that handleFrames() may be on the stack with a reference to this
    // record, or that part of a frame is waiting. Closing now could free a record in use; the dead
    // flag makes onReadable() close it instead.
    if (it != conns_.end() && it->second->rx.empty()) closeConn(id);
  }
}

}  // namespace wc::ndis
