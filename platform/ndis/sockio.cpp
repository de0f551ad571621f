/*
 * Helpers over Unix stream sockets for connecting, sending against a deadline and identifying the
 * peer. connectTo gets its address from makeAddress and hands the caller an open descriptor to
 * own. sendAll pairs non-blocking sends with poll, so its time limit holds whether or not the
 * descriptor itself is blocking. Nothing is shared between calls.
 */
#include "platform/ndis/sockio.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace wc::ndis::sockio {

std::int64_t monoMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool sendAll(int fd, std::span<const std::uint8_t> data, int timeoutMs) {
  // Fixed once for the whole transfer: with timeoutMs 500 and 200 ms already spent, the next poll
  // waits at most 300.
  std::int64_t deadline = monoMs() + timeoutMs;
  std::size_t off = 0;
  while (off < data.size()) {
    // MSG_DONTWAIT turns a full buffer into EAGAIN even on a blocking descriptor, so the waiting
    // happens in poll.
    ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      off += std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      std::int64_t left = deadline - monoMs();
      if (left <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      // A poll that times out (r == 0) loops back for one last send before the deadline check
      // gives up.
      int r = ::poll(&p, 1, int(left));
      if (r < 0 && errno != EINTR) return false;
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool peerUid(int fd, uid_t* uid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  *uid = cred.uid;
  return true;
}

bool makeAddress(const std::string& path, void* out, socklen_t* len) {
  auto* addr = static_cast<sockaddr_un*>(out);
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // The >= keeps a byte for the final NUL, and an embedded NUL would silently shorten the path.
  if (path.empty() || path.size() >= sizeof addr->sun_path || path.find('\0') != std::string::npos) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  *len = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

int connectTo(const std::string& path) {
  sockaddr_un addr{};
  socklen_t len = 0;
  if (!makeAddress(path, &addr, &len)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // close may overwrite errno, so connect's reason is kept across it.
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

void setNonBlocking(int fd, bool on) {
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0) return;
  ::fcntl(fd, F_SETFL, on ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK));
}

void setTimeouts(int fd, int timeoutMs) {
  // 1500 ms becomes 1 s and 500000 us; zero switches the socket's timeouts off.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace wc::ndis::sockio
