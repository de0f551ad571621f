// wcsim: runs the simulated driver as its own process on the driver socket, and
// controls a running one through the control socket beside it.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/eventloop.h"
#include "platform/base/toolopts.h"
#include "platform/ndis/socketdriver.h"
#include "sim/Control.h"
#include "sim/SimDriver.h"

namespace {

// SIGINT and SIGTERM end serve through a pipe the loop watches, so the loop
// sleeps until something happens instead of waking to look for a flag.
int g_stopPipe[2] = {-1, -1};
// Does nothing but write, which is allowed inside a signal handler. The pipe does not block: if it
// is full the byte is lost, but the pipe is then readable already and the loop wakes all the same.
void OnSignal(int) {
  char c = 1;
  (void)!::write(g_stopPipe[1], &c, 1);
}

void Usage(FILE* out) {
  std::fputs(
      "usage: wcsim serve --scenario FILE [--socket PATH]\n"
      "       wcsim [--socket PATH] COMMAND ...\n"
      "       wcsim --help | --version\n"
      "\n"
      "serve             run the scenario's simulated cards on the driver socket\n"
      "                  (default $XDG_RUNTIME_DIR/wcpanel/driver.sock); control\n"
      "                  commands are taken on PATH.control\n"
      "commands:\n"
      "  list                          cards with their state (JSON)\n"
      "  plug CARD | unplug CARD       hot-plug a card (CARD: id or GUID)\n"
      "  radio CARD on|off             the card's hardware radio switch\n"
      "  hang CARD | wake CARD         make the card stop answering, or answer again\n"
      "  add-network JSON              a network object as in the scenario format\n"
      "  remove-network BSSID\n"
      "  add-station JSON              a station object as in the scenario format\n"
      "  remove-station MAC\n"
      "  signal MAC DBM                mean signal level of a network or station\n"
      "  zeroconf on|off               zero-configuration service active or not\n"
      "  zeroconf CARD managed|unmanaged\n"
      "  fault fail|cut|delay [KIND] [--oid OID] [--nth N] [--persist [--limit K]] [--delay MS]\n"
      "                                the Nth driver call from now (of KIND: open,\n"
      "                                close, query, set, path, devices, ip, dns;\n"
      "                                any when left out) fails, breaks off or is\n"
      "                                answered MS late (5000); --persist: from then on\n"
      "                                (--limit: for K calls at most)\n"
      "  fault clear | fault status    end every fault; calls and faults so far\n"
      "  raw JSON                      send a control command object as it is\n"
      "exit status: 0 done, 1 refused by the simulator, 2 usage, 3 no simulator reachable\n",
      out);
}

// Runs until a signal arrives. The driver server and the control server share one driver and one
// loop, so a control command acts on the same cards that driver clients see. A bad scenario
// returns 2, and a socket or pipe that cannot be set up returns 3.
int Serve(const std::string& scenarioPath, const std::string& socketPath) {
  wc::PollLoop loop;
  wc::setCurrentLoop(&loop);
  std::shared_ptr<wc::sim::SimDriver> driver;
  try {
    driver = wc::sim::CreateSimDriver(scenarioPath);
  } catch (const wc::sim::ScenarioError& e) {
    std::fprintf(stderr, "wcsim: %s\n", e.what());
    return 2;
  }
  wc::ndis::DriverServer server(driver, socketPath, loop);
  std::string error;
  if (!server.start(&error)) {
    std::fprintf(stderr, "wcsim: cannot serve %s: %s\n", socketPath.c_str(), error.c_str());
    return 3;
  }
  wc::sim::ControlServer control(*driver, wc::sim::ControlSocketPath(socketPath), loop);
  if (!control.start(&error)) {
    std::fprintf(stderr, "wcsim: cannot serve control socket: %s\n", error.c_str());
    return 3;
  }
  // The pipe must exist before the handlers are installed below, because OnSignal writes to its
  // second end.
  if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "wcsim: pipe: %s\n", std::strerror(errno));
    return 3;
  }
  loop.watchReadable(g_stopPipe[0], [&loop] { loop.quit(); });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Writing to a peer that has gone would otherwise kill the process; now the write fails with
  // EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
  std::printf("wcsim: serving %zu card(s) on %s\n", driver->cards().size(), socketPath.c_str());
  // Output to a pipe or file is buffered, so without the flush a waiting parent process would not
  // see the line while the loop runs.
  std::fflush(stdout);
  // Event-driven: wakes only for a peer, a control command, a due call of the air or a signal.
  loop.run();
  server.stop();
  wc::setCurrentLoop(nullptr);
  return 0;
}

int Control(const std::string& socketPath, const std::vector<std::string>& a) {
  using nlohmann::json;
  json cmd;
  auto need = [&](std::size_t n) { return a.size() == n; };
  const std::string& c = a[0];
  if (c == "list" && need(1)) {
    cmd = {{"cmd", "list"}};
  } else if ((c == "plug" || c == "unplug" || c == "hang" || c == "wake") && need(2)) {
    cmd = {{"cmd", c}, {"card", a[1]}};
  } else if (c == "radio" && need(3) && (a[2] == "on" || a[2] == "off")) {
    cmd = {{"cmd", "radio"}, {"card", a[1]}, {"on", a[2] == "on"}};
  } else if ((c == "add-network" || c == "add-station") && need(2)) {
    json obj = json::parse(a[1], nullptr, false);
    if (obj.is_discarded()) {
      std::fprintf(stderr, "wcsim: %s: the argument is not valid JSON\n", c.c_str());
      return 2;
    }
    cmd = {{"cmd", c}, {c == "add-network" ? "network" : "station", obj}};
  } else if (c == "remove-network" && need(2)) {
    cmd = {{"cmd", c}, {"bssid", a[1]}};
  } else if (c == "remove-station" && need(2)) {
    cmd = {{"cmd", c}, {"mac", a[1]}};
  } else if (c == "signal" && need(3)) {
    char* end = nullptr;
    double dbm = std::strtod(a[2].c_str(), &end);
    if (a[2].empty() || *end) {
      std::fprintf(stderr, "wcsim: signal: DBM must be a number\n");
      return 2;
    }
    cmd = {{"cmd", c}, {"mac", a[1]}, {"dbm", dbm}};
  } else if (c == "zeroconf" && need(2) && (a[1] == "on" || a[1] == "off")) {
    cmd = {{"cmd", c}, {"active", a[1] == "on"}};
  } else if (c == "zeroconf" && need(3) && (a[2] == "managed" || a[2] == "unmanaged")) {
    cmd = {{"cmd", c}, {"card", a[1]}, {"managed", a[2] == "managed"}};
  } else if (c == "fault" && a.size() == 2 && (a[1] == "clear" || a[1] == "status")) {
    cmd = {{"cmd", a[1] == "clear" ? "faults-clear" : "faults"}};
  } else if (c == "fault" && a.size() >= 2 && (a[1] == "fail" || a[1] == "cut" || a[1] == "delay")) {
    cmd = {{"cmd", "fault"}, {"mode", a[1]}};
    auto number = [](const std::string& t, std::uint64_t* out) {
      if (t.empty()) return false;
      char* end = nullptr;
      errno = 0;
      unsigned long long v = std::strtoull(t.c_str(), &end, 0);
      if (*end || errno || t[0] == '-') return false;
      *out = v;
      return true;
    };
    for (std::size_t i = 2; i < a.size(); ++i) {
      std::uint64_t v = 0;
      const bool hasValue = i + 1 < a.size();
      if (a[i] == "--persist") {
        cmd["persist"] = true;
      } else if ((a[i] == "--nth" || a[i] == "--oid" || a[i] == "--delay" || a[i] == "--limit") && hasValue &&
                 number(a[i + 1], &v)) {
        cmd[a[i] == "--nth" ? "nth" : a[i] == "--oid" ? "oid" : a[i] == "--limit" ? "limit" : "delayMs"] = v;
        ++i;
      } else if (i == 2 && a[i][0] != '-') {
        cmd["kind"] = a[i];
      } else {
        std::fprintf(stderr, "wcsim: fault: unknown or incomplete option \"%s\"\n", a[i].c_str());
        return 2;
      }
    }
  } else if (c == "raw" && need(2)) {
    std::string answer, error;
    if (!wc::sim::SendControl(wc::sim::ControlSocketPath(socketPath), a[1], &answer, &error)) {
      std::fprintf(stderr, "wcsim: %s\n", error.c_str());
      return 3;
    }
    std::printf("%s\n", answer.c_str());
    return answer.find("\"ok\":true") != std::string::npos ? 0 : 1;
  } else {
    Usage(stderr);
    return 2;
  }
  std::string answer, error;
  if (!wc::sim::SendControl(wc::sim::ControlSocketPath(socketPath), cmd.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), &answer, &error)) {
    std::fprintf(stderr, "wcsim: %s\n", error.c_str());
    return 3;
  }
  json reply = json::parse(answer, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) {
    std::fprintf(stderr, "wcsim: unreadable answer\n");
    return 3;
  }
  if (!reply.value("ok", false)) {
    std::fprintf(stderr, "wcsim: %s\n", reply.value("error", std::string("refused")).c_str());
    return 1;
  }
  if (reply.contains("cards"))
    std::printf("%s\n", reply["cards"].dump(2).c_str());
  else if (reply.contains("calls"))
    std::printf("calls %llu, faults %llu, armed %s\n",
                static_cast<unsigned long long>(reply["calls"].get<std::uint64_t>()),
                static_cast<unsigned long long>(reply["hits"].get<std::uint64_t>()),
                reply["armed"].get<bool>() ? "yes" : "no");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string socketPath, scenario;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      Usage(stdout);
      return 0;
    }
    if (args[i] == "--version") {
      wc::PrintToolVersion("wcsim");
      return 0;
    }
    const bool takesFile = args[i] == "--socket" || args[i] == "--scenario";
    // An option's file name is never another option (--socket --help), and a word
    // starting with "--" is no command (a signal level such as -50 is a value).
    if (takesFile && (i + 1 >= args.size() || wc::LooksLikeOption(args[i + 1]))) {
      std::fprintf(stderr, "wcsim: %s takes a file name%s\n", args[i].c_str(),
                   i + 1 < args.size() ? (", not the option " + args[i + 1]).c_str() : "");
      return 2;
    }
    // The fault command's own options (--nth, --persist, ...) follow it.
    const bool faultOption = !rest.empty() && rest[0] == "fault" && !takesFile;
    if (!takesFile && !faultOption && args[i].rfind("--", 0) == 0) {
      std::fprintf(stderr, "wcsim: unknown option %s\n", args[i].c_str());
      Usage(stderr);
      return 2;
    }
    if (args[i] == "--socket" && i + 1 < args.size()) {
      socketPath = args[++i];
    } else if (args[i] == "--scenario" && i + 1 < args.size()) {
      scenario = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (socketPath.empty()) socketPath = wc::ndis::defaultDriverSocketPath();
  if (rest.empty()) {
    Usage(stderr);
    return 2;
  }
  if (rest[0] == "serve") {
    if (rest.size() != 1 || scenario.empty()) {
      Usage(stderr);
      return 2;
    }
    return Serve(scenario, socketPath);
  }
  if (!scenario.empty()) {
    Usage(stderr);
    return 2;
  }
  return Control(socketPath, rest);
}
