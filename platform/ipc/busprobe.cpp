/*
 * Turns a bus address list into the text of its first address with a live server behind it.
 * FirstLiveBusAddress parses the list into BusAddress records and probes them in list order; a
 * probe opens a non-blocking socket, then plays the opening of the authentication exchange on it.
 * One deadline is fixed at the start of a probe and handed down to its socket waits, so time spent
 * connecting is taken from the time left for the answer. The probe socket is closed whatever the
 * outcome, and only the address text goes back to the caller.
 */
#include "platform/ipc/busprobe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/base/strutil.h"

namespace wc::ipc {
namespace {

using Clock = std::chrono::steady_clock;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes, so "%2Ftmp" becomes "/tmp". A percent sign without two hex digits after it
// fails the whole value, and *out may then hold the part decoded so far.
bool unescape(std::string_view in, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out->push_back(in[i]);
      continue;
    }
    if (i + 2 >= in.size()) return false;
    int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

// Never negative, because poll() takes a negative timeout as "wait for ever". Once the deadline
// has passed, the 0 still lets poll() report a descriptor that is already ready.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The time left is worked out again on each turn, so a signal that interrupts poll() does not
// extend the wait.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, remainingMs(deadline));
    // A hangup or error counts as ready too: the caller's next socket call then returns the actual
    // error instead of waiting out the deadline.
    if (rc > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Non-blocking connect bounded by the deadline; returns the socket or -1.
int connectBounded(int family, const sockaddr* sa, socklen_t len, Clock::time_point deadline) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, sa, len) == 0) return fd;
  if (errno == EINPROGRESS || errno == EAGAIN) {
    int err = 0;
    socklen_t el = sizeof err;
    // Writability only says that the connection attempt has ended; SO_ERROR tells whether it
    // succeeded.
    if (waitFor(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el) == 0 && err == 0)
      return fd;
  }
  ::close(fd);
  return -1;
}

// Sends the credentials byte and an EXTERNAL authentication request, and waits for
// the server's first line. Any well-formed answer ("OK ..." or "REJECTED ...")
// shows a live server; the toolkit then does the real handshake.
bool answersAuth(int fd, Clock::time_point deadline) {
  std::string uid = std::to_string(::getuid());
  std::string hex;
  // The uid goes out as the hex codes of its decimal digits: uid 1000 is the text "1000" and is
  // sent as "31303030".
  for (unsigned char c : uid) hex += Format("%02x", c);
  // The zero byte needs the counted constructor, since a string literal starting with it would
  // convert to an empty string.
  std::string req = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
  std::size_t sent = 0;
  while (sent < req.size()) {
    if (!waitFor(fd, POLLOUT, deadline)) return false;
    // The send may take only part of the request, hence the running offset. MSG_NOSIGNAL turns a
    // closed peer into an error return; otherwise SIGPIPE could end the process.
    ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  std::string line;
  // The answer may arrive in pieces, so reading goes on until a line end shows up. The 512-byte
  // limit stops a peer that keeps sending without ever ending its line.
  while (line.find("\r\n") == std::string::npos && line.size() < 512) {
    if (!waitFor(fd, POLLIN, deadline)) return false;
    char buf[256];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    line.append(buf, static_cast<std::size_t>(n));
  }
  return line.rfind("OK ", 0) == 0 || line.rfind("REJECTED", 0) == 0;
}

}  // namespace

// Empty entries, as left by a doubled or trailing semicolon, are skipped, and an empty list gives
// an empty result. One bad key or escape drops its whole entry but not its neighbours.
std::vector<BusAddress> ParseBusAddresses(const std::string& list) {
  std::vector<BusAddress> out;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t end = list.find(';', pos);
    if (end == std::string::npos) end = list.size();
    std::string_view entry = std::string_view(list).substr(pos, end - pos);
    pos = end + 1;
    std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      if (end == list.size()) break;
      continue;
    }
    BusAddress a;
    // Kept in its escaped form, because this is the string FirstLiveBusAddress hands back; the
    // fields below hold decoded values.
    a.text.assign(entry);
    a.method.assign(entry.substr(0, colon));
    bool ok = true;
    std::string_view rest = entry.substr(colon + 1);
    while (!rest.empty() && ok) {
      std::size_t comma = rest.find(',');
      std::string_view kv = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      std::size_t eq = kv.find('=');
      if (eq == std::string_view::npos) {
        ok = false;
        break;
      }
      std::string value;
      if (!unescape(kv.substr(eq + 1), &value)) {
        ok = false;
        break;
      }
      std::string_view key = kv.substr(0, eq);
      // Other keys, such as guid, are still checked for form but not stored. A repeated key keeps
      // its last value.
      if (key == "path") a.path = value;
      else if (key == "abstract") a.abstract = value;
      else if (key == "host") a.host = value;
      else if (key == "port") a.port = value;
    }
    if (ok) out.push_back(std::move(a));
    if (end == list.size()) break;
  }
  return out;
}

bool ProbeBusAddress(const BusAddress& a, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int fd = -1;
  if (a.method == "unix") {
    sockaddr_un sun{};
    sun.sun_family = AF_UNIX;
    socklen_t len;
    if (!a.path.empty() && a.abstract.empty()) {
      // The path needs room for its terminating NUL, so its length must stay below the size of
      // sun_path.
      if (a.path.size() >= sizeof sun.sun_path) return false;
      std::memcpy(sun.sun_path, a.path.data(), a.path.size());
      len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + a.path.size() + 1);
    } else if (!a.abstract.empty() && a.path.empty()) {
      if (a.abstract.size() + 1 > sizeof sun.sun_path) return false;
      // An abstract name starts after a zero byte and has no terminator; the address length alone
      // marks its end. That length must therefore be exact, or padding zeros would become part of
      // the name.
      std::memcpy(sun.sun_path + 1, a.abstract.data(), a.abstract.size());
      len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + a.abstract.size());
    } else {
      return false;
    }
    fd = connectBounded(AF_UNIX, reinterpret_cast<sockaddr*>(&sun), len, deadline);
  } else if (a.method == "tcp") {
    if (a.host.empty() || a.port.empty()) return false;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* res = nullptr;
    if (::getaddrinfo(a.host.c_str(), a.port.c_str(), &hints, &res) != 0) return false;
    // The resolved addresses are tried in turn until one connects, all against the same deadline.
    for (addrinfo* ai = res; ai && fd < 0; ai = ai->ai_next)
      fd = connectBounded(ai->ai_family, ai->ai_addr, ai->ai_addrlen, deadline);
    ::freeaddrinfo(res);
  } else {
    return false;
  }
  if (fd < 0) return false;
  bool ok = answersAuth(fd, deadline);
  ::close(fd);
  return ok;
}

// The timeout applies to each address separately: with 500 ms, two silent unix sockets ahead of a
// live one delay the result by about a second.
std::string FirstLiveBusAddress(const std::string& list, int timeoutMs) {
  for (const auto& a : ParseBusAddresses(list))
    if (ProbeBusAddress(a, timeoutMs)) return a.text;
  return {};
}

}  // namespace wc::ipc
