#include "sim/Control.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

namespace wc::sim {

using nlohmann::json;

namespace {

// Texts from a peer may hold invalid UTF-8; they are replaced, never thrown on.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json Fail(const std::string& what) { return json{{"ok", false}, {"error", what}}; }

json CardJson(const CardStatus& c) {
  return json{{"id", c.id},           {"deviceName", c.deviceName}, {"guid", c.guid},
              {"friendlyName", c.friendlyName}, {"driverKey", c.driverKey}, {"family", c.family},
              {"plugged", c.plugged}, {"hung", c.hung},   {"hardwareRadio", c.hardwareRadio},
              {"softwareRadio", c.softwareRadio}, {"mode", c.mode}, {"associated", c.associated},
              {"ssid", c.ssid},       {"bssid", c.bssid}, {"channel", c.channel},
              {"signal", c.signalDbm}, {"stations", c.stations}, {"ip", c.ip}};
}

json Run(SimDriver& d, const json& cmd) {
  if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string())
    return Fail("a command is an object with a \"cmd\" text");
  std::string name = cmd["cmd"].get<std::string>();
  auto text = [&](const char* key, std::string* out) {
    if (!cmd.contains(key) || !cmd[key].is_string()) return false;
    *out = cmd[key].get<std::string>();
    return true;
  };
  auto flag = [&](const char* key, bool* out) {
    if (!cmd.contains(key) || !cmd[key].is_boolean()) return false;
    *out = cmd[key].get<bool>();
    return true;
  };
  auto done = [&](bool ok) { return ok ? json{{"ok", true}} : Fail(d.lastError()); };
  std::string card, mac;
  bool on = false;
  if (name == "list") {
    json cards = json::array();
    for (const auto& c : d.cards()) cards.push_back(CardJson(c));
    return json{{"ok", true}, {"cards", cards}};
  }
  if (name == "ping") return json{{"ok", true}};
  if (name == "plug" || name == "unplug" || name == "hang" || name == "wake") {
    if (!text("card", &card)) return Fail("\"" + name + "\" needs \"card\"");
    if (name == "plug") return done(d.plug(card));
    if (name == "unplug") return done(d.unplug(card));
    if (name == "hang") return done(d.hang(card));
    return done(d.wake(card));
  }
  if (name == "radio") {
    if (!text("card", &card) || !flag("on", &on)) return Fail("\"radio\" needs \"card\" and \"on\" (true/false)");
    return done(d.setHardwareRadio(card, on));
  }
  if (name == "add-network" || name == "add-station") {
    const char* key = name == "add-network" ? "network" : "station";
    if (!cmd.contains(key)) return Fail("\"" + name + "\" needs \"" + key + "\"");
    try {
      if (name == "add-network") return done(d.addNetwork(ParseNetworkText(Dump(cmd[key]), "add-network")));
      return done(d.addStation(ParseStationText(Dump(cmd[key]), "add-station")));
    } catch (const ScenarioError& e) {
      return Fail(e.what());
    }
  }
  if (name == "remove-network" || name == "remove-station" || name == "signal") {
    const char* key = name == "remove-network" ? "bssid" : "mac";
    Mac m{};
    if (!text(key, &mac) || !ParseMac(mac, &m)) return Fail("\"" + name + "\" needs \"" + key + "\" (a MAC address)");
    if (name == "remove-network") return done(d.removeNetwork(m));
    if (name == "remove-station") return done(d.removeStation(m));
    if (!cmd.contains("dbm") || !cmd["dbm"].is_number()) return Fail("\"signal\" needs \"dbm\" (a number)");
    double dbm = cmd["dbm"].get<double>();
    if (!(dbm >= -100 && dbm <= -10)) return Fail("\"dbm\" must be between -100 and -10");
    return done(d.setSignal(m, dbm));
  }
  if (name == "zeroconf") {
    if (flag("active", &on)) return done(d.setZeroConfigActive(on));
    if (text("card", &card) && flag("managed", &on)) return done(d.setZeroConfigManaged(card, on));
    return Fail("\"zeroconf\" needs \"active\", or \"card\" and \"managed\"");
  }
  if (name == "fault") {
    FaultSpec f;
    std::string mode, kind;
    if (!text("mode", &mode) || !ParseFaultMode(mode, &f.mode))
      return Fail("\"fault\" needs \"mode\": \"fail\", \"cut\" or \"delay\"");
    if (text("kind", &kind) && kind != "any") {
      CallKind k;
      if (!ParseCallKind(kind, &k))
        return Fail("\"kind\" is one of any, open, close, query, set, path, devices, ip, dns");
      f.kind = k;
    }
    auto count = [&](const char* key, std::uint64_t max, std::uint64_t* out) {
      if (!cmd.contains(key)) return true;
      if (!cmd[key].is_number_unsigned() || cmd[key].get<std::uint64_t>() > max) return false;
      *out = cmd[key].get<std::uint64_t>();
      return true;
    };
    std::uint64_t oid = 0, delay = f.delayMs;
    if (!count("nth", UINT32_MAX, &f.nth) || f.nth == 0) return Fail("\"nth\" is a count from 1");
    if (!count("oid", UINT32_MAX, &oid)) return Fail("\"oid\" is a 32-bit number");
    if (!count("delayMs", 600000, &delay)) return Fail("\"delayMs\" is 0 to 600000");
    if (!count("limit", UINT32_MAX, &f.limit)) return Fail("\"limit\" is a count");
    f.oid = std::uint32_t(oid);
    f.delayMs = std::uint32_t(delay);
    if (cmd.contains("persist") && !flag("persist", &f.persist)) return Fail("\"persist\" is true or false");
    d.injectFault(f);
    return json{{"ok", true}};
  }
  if (name == "faults-clear") {
    d.clearFaults();
    return json{{"ok", true}};
  }
  if (name == "faults") {
    const FaultPlan& p = d.faultPlan();
    return json{{"ok", true}, {"calls", p.calls()}, {"hits", p.hits()}, {"armed", p.armed()}};
  }
  return Fail("unknown command \"" + name + "\"");
}

// Limit in bytes (65536) for what may stay buffered without a newline.
constexpr std::size_t kMaxLine = 64 * 1024;

}  // namespace

std::string ControlCommand(SimDriver& driver, const std::string& line) {
  json cmd;
  try {
    cmd = json::parse(line);
  } catch (const json::exception&) {
    return Fail("the command is not valid JSON").dump();
  }
  // The dump has no indentation and escapes newlines inside texts, so the answer stays on one
  // line, which the framing by newline relies on.
  return Dump(Run(driver, cmd));
}

std::string ControlSocketPath(const std::string& driverSocketPath) { return driverSocketPath + ".control"; }

struct ControlServer::Impl {
  SimDriver& driver;
  std::string path;
  EventLoop& loop;
  // Stays -1 unless start() succeeds; the destructor relies on this.
  int fd = -1;
  int watch = -1;
  std::size_t refused = 0;
  struct Conn {
    int fd;
    int watch;
    std::string rx;
  };
  // Keyed by a running id, not by descriptor: the system reuses descriptor numbers, so a late
  // callback could otherwise reach another peer's connection.
  std::map<int, Conn> conns;
  int nextId = 1;

  Impl(SimDriver& d, std::string p, EventLoop& l) : driver(d), path(std::move(p)), loop(l) {}

  // An unknown id is ignored. The watch goes before the descriptor is closed, so the loop does not
  // watch a number that may be reused. The entry is erased, so iterators to it are dead
  // afterwards.
  void CloseConn(int id) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    loop.unwatch(it->second.watch);
    ::close(it->second.fd);
    conns.erase(it);
  }

  void OnAccept() {
    int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) return;
    ucred cred{};
    socklen_t len = sizeof(cred);
    // The system reports the user of the connecting process. Unreadable credentials count as a
    // refusal, and so does any user other than the server's effective one, root included.
    if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
      ++refused;
      ::close(c);
      return;
    }
    int id = nextId++;
    int w = loop.watchReadable(c, [this, id]() { OnReadable(id); });
    conns[id] = Conn{c, w, {}};
  }

  void OnReadable(int id) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    char buf[4096];
    ssize_t n = ::recv(it->second.fd, buf, sizeof(buf), 0);
    // 0 means the peer has closed; an unfinished line is dropped with the connection. EAGAIN and
    // EINTR only mean no data this time.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      CloseConn(id);
      return;
    }
    if (n < 0) return;
    it->second.rx.append(buf, std::size_t(n));
    std::size_t pos;
    // One read may hold several commands or part of one: "a\nb\nc" runs a and b and keeps c for
    // the next read.
    while ((pos = it->second.rx.find('\n')) != std::string::npos) {
      std::string line = it->second.rx.substr(0, pos);
      it->second.rx.erase(0, pos + 1);
      std::string answer = ControlCommand(driver, line) + "\n";
      // Answers are short; a peer that does not read them in time is dropped.
      std::size_t off = 0;
      // A send may take only part of the answer, so off counts what has gone. The 2000 ms apply to
      // each wait, during which the loop runs nothing else.
      while (off < answer.size()) {
        pollfd p{it->second.fd, POLLOUT, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        // MSG_NOSIGNAL turns a vanished peer into an error return; SIGPIPE would by default end
        // the process.
        ssize_t w = ::send(it->second.fd, answer.data() + off, answer.size() - off, MSG_NOSIGNAL);
        if (w <= 0) break;
        off += std::size_t(w);
      }
      if (off < answer.size()) {
        // This erases the entry that it points to, so the function must return at once.
        CloseConn(id);
        return;
      }
    }
    if (it->second.rx.size() > kMaxLine) CloseConn(id);
  }
};

ControlServer::ControlServer(SimDriver& driver, std::string path, EventLoop& loop)
    : impl_(std::make_unique<Impl>(driver, std::move(path), loop)) {}

ControlServer::~ControlServer() {
  // The ids are copied first because CloseConn erases from the map being walked.
  std::vector<int> ids;
  for (auto& [id, c] : impl_->conns) ids.push_back(id);
  for (int id : ids) impl_->CloseConn(id);
  if (impl_->fd >= 0) {
    impl_->loop.unwatch(impl_->watch);
    ::close(impl_->fd);
    ::unlink(impl_->path.c_str());
  }
}

bool ControlServer::start(std::string* error) {
  Impl& m = *impl_;
  sockaddr_un addr{};
  // The terminating zero needs a byte too: with the 108 bytes of Linux, 107 characters fit.
  if (m.path.size() >= sizeof(addr.sun_path)) {
    if (error) *error = "control socket path too long: " + m.path;
    return false;
  }
  // Only the last directory level is created: "/tmp/x/s" makes "/tmp/x". The result is ignored
  // since the directory often exists; if it is really missing, bind reports it.
  std::string dir = m.path.substr(0, m.path.find_last_of('/') == std::string::npos ? 0 : m.path.find_last_of('/'));
  if (!dir.empty()) ::mkdir(dir.c_str(), 0700);
  m.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m.fd < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  addr.sun_family = AF_UNIX;
  // The + 1 copies the terminating zero. The unlink that follows clears a leftover socket file, as
  // bind refuses an existing path.
  std::memcpy(addr.sun_path, m.path.c_str(), m.path.size() + 1);
  ::unlink(m.path.c_str());
  // bind creates the file with 0777 less 0177, that is 0600, so it never has wider rights. The
  // mask belongs to the whole process and is put back at once.
  mode_t old = ::umask(0177);
  int rc = ::bind(m.fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::umask(old);
  // listen comes last, so no peer can connect before the mode is set. The error text is built
  // before close, which may change errno.
  if (rc != 0 || ::chmod(m.path.c_str(), 0600) != 0 || ::listen(m.fd, 8) != 0) {
    if (error) *error = m.path + ": " + std::strerror(errno);
    ::close(m.fd);
    m.fd = -1;
    return false;
  }
  m.watch = m.loop.watchReadable(m.fd, [this]() { impl_->OnAccept(); });
  return true;
}

std::size_t ControlServer::refusedPeers() const { return impl_->refused; }

// error may be null, answer may not; answer is written only on success.
bool SendControl(const std::string& path, const std::string& line, std::string* answer, std::string* error,
                 int timeoutMs) {
  sockaddr_un addr{};
  if (path.size() >= sizeof(addr.sun_path)) {
    if (error) *error = "control socket path too long";
    return false;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  std::string out = line + "\n";
  bool ok = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
  std::string rx;
  // The answer may come in pieces. A connection closed before the newline, as for a refused peer,
  // counts as no answer.
  while (ok && rx.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) {
      ok = false;
      break;
    }
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) {
      ok = false;
      break;
    }
    rx.append(buf, std::size_t(n));
  }
  ::close(fd);
  if (!ok) {
    if (error) *error = "no answer from " + path;
    return false;
  }
  *answer = rx.substr(0, rx.find('\n'));
  return true;
}

}  // namespace wc::sim
