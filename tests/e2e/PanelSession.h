// A desktop session of real processes for the program's bus interface and its
// notifications: a private bus (dbus-daemon, no service activation), dbus-monitor
// reading it back, optionally a real notification daemon (dunst, on the virtual X
// display), the simulated driver (wcsim serve) and wcpanel on it; wcctl runs as
// further processes. Nothing sleeps: every wait reads a child's output (poll with
// a bound) until what it waits for is there.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

struct Child {
  pid_t pid = -1;
  int out = -1;  // stdout (and stderr when merged), -1 when not captured
  std::string text;
};

struct Result {
  int code = -1;  // exit status, -1 when it did not end in time
  std::string out;
  std::string err;
};

// One message as dbus-monitor prints it: the header line and the argument lines.
struct BusMessage {
  std::string type;  // "method call", "method return", "signal", "error"
  std::string sender, destination, member, path;
  long serial = 0, replySerial = 0;
  std::vector<std::string> lines;
  // The values of the top-level arguments, in order ("string" text unquoted, "uint32" digits).
  std::vector<std::string> values;
};

struct Notice {
  std::string summary, body;
  unsigned replaces = 0;
  unsigned id = 0;  // what the daemon answered, 0 when it did not (or not yet)
  bool failed = false;  // the call came back as an error
};

class PanelSession : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wcpanel-e2e-bus-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "run");
    ::chmod((dir_ / "run").c_str(), 0700);
    sock_ = (dir_ / "run" / "driver.sock").string();
    std::ofstream(dir_ / "bus.conf") << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" << dir_.string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    // Nothing expires on its own: a notification is replaced only by the program.
    fs::create_directories(dir_ / "config" / "dunst");
    std::ofstream(dir_ / "config" / "dunst" / "dunstrc")
        << "[urgency_low]\n    timeout = 0\n[urgency_normal]\n    timeout = 0\n[urgency_critical]\n    timeout = 0\n";
  }

  void TearDown() override {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) Stop(*it);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // ---- processes ----
  Child& Spawn(const std::vector<std::string>& args, bool capture = true) {
    int fds[2] = {-1, -1};
    if (capture && ::pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
      Environment();
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(capture ? fds[1] : null, 1);
      ::dup2(capture ? fds[1] : null, 2);
      Exec(args);
    }
    if (capture) ::close(fds[1]);
    children_.push_back({pid, capture ? fds[0] : -1, ""});
    return children_.back();
  }

  // Runs a tool to its end: its output until both streams close, then its status.
  Result Run(const std::vector<std::string>& args, int timeoutMs = 60000) {
    int o[2], e[2];
    if (::pipe2(o, O_CLOEXEC) != 0 || ::pipe2(e, O_CLOEXEC) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
      Environment();
      int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      ::dup2(o[1], 1);
      ::dup2(e[1], 2);
      Exec(args);
    }
    ::close(o[1]);
    ::close(e[1]);
    Result r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool openOut = true, openErr = true;
    while (openOut || openErr) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) break;
      // The session's children are read meanwhile too: none of them stalls on a full pipe.
      std::vector<pollfd> p = {{openOut ? o[0] : -1, POLLIN, 0}, {openErr ? e[0] : -1, POLLIN, 0}};
      std::vector<Child*> who = {nullptr, nullptr};
      for (Child& k : children_) {
        if (k.out < 0) continue;
        p.push_back({k.out, POLLIN, 0});
        who.push_back(&k);
      }
      if (::poll(p.data(), p.size(), left) <= 0) continue;
      for (std::size_t i = 0; i < p.size(); ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[8192];
        const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        if (i >= 2) {
          if (n > 0) {
            who[i]->text.append(buf, n);
          } else {
            ::close(who[i]->out);
            who[i]->out = -1;
          }
        } else if (n > 0) {
          (i == 0 ? r.out : r.err).append(buf, n);
        } else {
          (i == 0 ? openOut : openErr) = false;
        }
      }
    }
    ::close(o[0]);
    ::close(e[0]);
    if (openOut || openErr) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = (!openOut && !openErr && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return r;
  }

  // Reads what every captured child writes (so no pipe fills up and stalls a
  // child) until pred holds or timeoutMs passes; false when c's output ended first
  // without pred holding.
  bool ReadUntil(Child& c, const std::function<bool()>& pred, int timeoutMs = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0 || c.out < 0) return false;
      std::vector<pollfd> fds;
      std::vector<Child*> who;
      for (Child& k : children_) {
        if (k.out < 0) continue;
        fds.push_back({k.out, POLLIN, 0});
        who.push_back(&k);
      }
      if (::poll(fds.data(), fds.size(), left) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[8192];
        const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          who[i]->text.append(buf, n);
        } else {
          ::close(who[i]->out);
          who[i]->out = -1;
        }
      }
    }
    return true;
  }

  void Stop(Child& c) {
    if (c.pid > 0) {
      ::kill(c.pid, SIGTERM);
      int status = 0;
      // A child that does not end on SIGTERM within the bound is killed.
      for (int i = 0; i < 200 && ::waitpid(c.pid, &status, WNOHANG) == 0; ++i) {
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10);
      }
      ::kill(c.pid, SIGKILL);
      ::waitpid(c.pid, &status, 0);
      c.pid = -1;
    }
    if (c.out >= 0) ::close(c.out);
    c.out = -1;
  }

  // ---- the session ----
  // The private bus and dbus-monitor on it.
  void StartBus() {
    Child& bus = Spawn({"dbus-daemon", "--config-file=" + (dir_ / "bus.conf").string(), "--nofork", "--print-address=1"});
    ASSERT_TRUE(ReadUntil(bus, [&] { return bus.text.find('\n') != std::string::npos; })) << "no bus";
    address_ = bus.text.substr(0, bus.text.find('\n'));
    monitor_ = children_.size();
    Spawn({"dbus-monitor", "--address", address_, "interface='org.freedesktop.Notifications'", "type='method_return'",
           "type='error'", "path='/org/wcpanel/Panel'", "member='NameOwnerChanged'"});
    // The monitor's own name on the bus tells that it is listening.
    ASSERT_TRUE(ReadUntil(Monitor(), [&] { return Monitor().text.find("NameAcquired") != std::string::npos ||
                                                 Monitor().text.find("member=NameLost") != std::string::npos; }))
        << Monitor().text;
  }
  // dunst on the virtual display; false (and skipped by the caller) without one.
  bool StartDaemon() {
    if (!std::getenv("DISPLAY") || ::access("/usr/bin/dunst", X_OK) != 0) return false;
    Spawn({"/usr/bin/dunst"}, false);
    EXPECT_TRUE(ReadUntil(Monitor(), [&] { return NameOwned("org.freedesktop.Notifications"); })) << Monitor().text;
    return true;
  }
  void StartSimulator(const std::string& scenario) {
    std::ofstream(dir_ / "scenario.json") << scenario;
    Child& sim = Spawn({WC_WCSIM, "serve", "--scenario", (dir_ / "scenario.json").string(), "--socket", sock_});
    ASSERT_TRUE(ReadUntil(sim, [&] { return sim.text.find("serving") != std::string::npos; })) << sim.text;
  }
  // The program, until it holds its name and its link is up.
  void StartPanel() {
    Spawn({WC_WCPANEL}, false);
    ASSERT_TRUE(WaitLinkState("connected")) << Monitor().text;
  }

  // ---- reading the monitor ----
  Child& Monitor() { return children_[monitor_]; }

  std::vector<BusMessage> Messages() {
    std::vector<BusMessage> out;
    std::istringstream in(Monitor().text);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      if (line[0] != ' ') {
        BusMessage m;
        for (const char* t : {"method call", "method return", "signal", "error"})
          if (line.rfind(t, 0) == 0) m.type = t;
        auto field = [&](const std::string& key) {
          auto at = line.find(" " + key + "=");
          if (at == std::string::npos) return std::string();
          at += key.size() + 2;
          return line.substr(at, line.find_first_of(" ;", at) - at);
        };
        m.sender = field("sender");
        m.destination = field("destination");
        m.member = field("member");
        m.path = field("path");
        m.serial = std::atol(field("serial").c_str());
        m.replySerial = std::atol(field("reply_serial").c_str());
        out.push_back(m);
        continue;
      }
      if (out.empty()) continue;
      BusMessage& m = out.back();
      m.lines.push_back(line);
      // Top-level arguments are indented by three spaces.
      if (line.rfind("   ", 0) == 0 && line.size() > 3 && line[3] != ' ') {
        const std::string v = line.substr(3);
        if (v.rfind("string \"", 0) == 0) m.values.push_back(v.substr(8, v.size() - 9));
        else if (v.rfind("uint32 ", 0) == 0) m.values.push_back(v.substr(7));
        else m.values.push_back(v);
      }
    }
    return out;
  }

  // Every Notify call seen, with the id the daemon answered.
  std::vector<Notice> Notices() {
    const std::vector<BusMessage> all = Messages();
    std::vector<Notice> out;
    for (const BusMessage& m : all) {
      if (m.type != "method call" || m.member != "Notify" || m.values.size() < 5) continue;
      Notice n;
      n.replaces = static_cast<unsigned>(std::stoul(m.values[1]));
      n.summary = m.values[3];
      n.body = m.values[4];
      for (const BusMessage& r : all) {
        if (r.replySerial != m.serial || r.destination != m.sender) continue;
        if (r.type == "error") n.failed = true;
        else if (!r.values.empty()) n.id = static_cast<unsigned>(std::stoul(r.values[0]));
      }
      out.push_back(n);
    }
    return out;
  }
  std::vector<std::string> Summaries(std::size_t from = 0) {
    std::vector<std::string> out;
    const std::vector<Notice> all = Notices();
    for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].summary);
    return out;
  }
  bool WaitNotice(const std::string& summary, std::size_t from = 0, int timeoutMs = 30000) {
    return ReadUntil(Monitor(), [&] {
      const std::vector<std::string> s = Summaries(from);
      return std::find(s.begin(), s.end(), summary) != s.end();
    }, timeoutMs);
  }
  // The values of the property in the PropertiesChanged signals seen, in order.
  std::vector<std::string> PropertyChanges(const std::string& property) {
    std::vector<std::string> out;
    for (const BusMessage& m : Messages()) {
      if (m.member != "PropertiesChanged" || m.path != "/org/wcpanel/Panel") continue;
      for (std::size_t i = 0; i + 1 < m.lines.size(); ++i) {
        if (m.lines[i].find("string \"" + property + "\"") == std::string::npos) continue;
        const std::string& v = m.lines[i + 1];
        const auto q = v.find('"');
        out.push_back(q == std::string::npos ? v.substr(v.find_last_of(' ') + 1) : v.substr(q + 1, v.rfind('"') - q - 1));
      }
    }
    return out;
  }
  // Waits until the link state property has changed to state (after `after` earlier changes).
  bool WaitLinkState(const std::string& state, std::size_t after = 0, int timeoutMs = 40000) {
    return ReadUntil(Monitor(), [&] {
      const std::vector<std::string> s = PropertyChanges("LinkState");
      return std::find(s.begin() + std::min(after, s.size()), s.end(), state) != s.end();
    }, timeoutMs);
  }
  // Everything the program sent before now has reached the monitor: a call to it is
  // answered after what it sent earlier, in the bus's order.
  bool Settle() {
    std::string panel;
    for (const BusMessage& m : Messages())
      if (m.member == "NameOwnerChanged" && m.values.size() == 3 && m.values[0] == "org.wcpanel.Panel") panel = m.values[2];
    auto answers = [&] {
      std::size_t n = 0;
      for (const BusMessage& m : Messages()) n += m.type == "method return" && m.sender == panel;
      return n;
    };
    const std::size_t before = answers();
    if (panel.empty() || Ctl({"status"}).code != 0) return false;
    return ReadUntil(Monitor(), [&] { return answers() > before; });
  }
  bool NameOwned(const std::string& name) {
    for (const BusMessage& m : Messages())
      if (m.member == "NameOwnerChanged" && m.values.size() == 3 && m.values[0] == name && !m.values[2].empty())
        return true;
    return false;
  }

  Result Sim(const std::vector<std::string>& args) {
    std::vector<std::string> a{WC_WCSIM, "--socket", sock_};
    a.insert(a.end(), args.begin(), args.end());
    return Run(a);
  }
  Result Ctl(const std::vector<std::string>& args, int timeoutMs = 60000) {
    std::vector<std::string> a{WC_WCCTL};
    a.insert(a.end(), args.begin(), args.end());
    return Run(a, timeoutMs);
  }

  fs::path dir_;
  std::string sock_;
  std::string address_;
  std::deque<Child> children_;
  std::size_t monitor_ = 0;
  static inline int counter_ = 0;

 private:
  void Environment() {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    ::setenv("WCPANEL_HKLM", (dir_ / "hklm.db").c_str(), 1);
    ::setenv("WCPANEL_HKCU", (dir_ / "hkcu.db").c_str(), 1);
    ::setenv("WCPANEL_DRIVER_SOCKET", sock_.c_str(), 1);
    ::setenv("WCPANEL_DRIVER", "sim", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    ::unsetenv("WCPANEL_SCENARIO");
  }
  [[noreturn]] static void Exec(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
};

}  // namespace e2e
