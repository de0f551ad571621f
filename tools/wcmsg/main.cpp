// wcmsg: sends one of the utility's registered messages to every running
// instance on the desktop's session bus.

#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/version.h"
#include "platform/ipc/InstanceBus.h"

namespace {

// How long the sender stays connected after the bus has confirmed the message; see the end of
// main().
constexpr int kSenderGraceMs = 300;

void usage(FILE* out) {
  std::fprintf(out,
               "usage: wcmsg shutdown\n"
               "       wcmsg send NAME WPARAM LPARAM\n"
               "       wcmsg --help | --version\n"
               "\n"
               "Sends a registered message to every wcpanel instance of this user on the\n"
               "session bus. \"shutdown\" sends the shutdown message (its registered\n"
               "name, a message's and not a program's, is \"%s\"),\n"
               "which makes each instance quit. NAME is any registered message name, for instance\n"
               "\"%s\"; WPARAM is an unsigned and LPARAM a\n"
               "signed integer (decimal, or hexadecimal with 0x).\n"
               "\n"
               "Exit status: 0 sent, 1 no session bus, 2 usage error.\n",
               wc::ipc::kShutdownMessage, wc::ipc::kCardSelectedMessage);
}

// Takes the whole string or nothing: "12" and "0x1F" (31) pass, "12x" fails because the parse
// stops at the x. *out is written only on success.
bool parseUnsigned(const char* s, std::uint64_t* out) {
  // strtoull accepts a minus sign and wraps, turning "-1" into 18446744073709551615, so a leading
  // sign is refused first.
  if (!s || !*s || *s == '-' || *s == '+') return false;
  // strtoull reports overflow through errno but doesn't clear it on success, so an older error
  // would otherwise look like one.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s, &end, 0);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

// Like parseUnsigned(), but a leading sign is welcome: "-1" gives -1.
bool parseSigned(const char* s, std::int64_t* out) {
  if (!s || !*s) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 0);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  std::string cmd = argv[1];
  if (cmd == "--help" || cmd == "-h") {
    usage(stdout);
    return 0;
  }
  if (cmd == "--version") {
    wc::PrintToolVersion("wcmsg");
    return 0;
  }
  std::string name;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  // The argument count is part of the match, so `shutdown now` gets the usage text and sends
  // nothing. For shutdown both parameters stay 0.
  if (cmd == "shutdown" && argc == 2) {
    name = wc::ipc::kShutdownMessage;
  } else if (cmd == "send" && argc == 5) {
    name = argv[2];
    // Checked here so that the user gets the limit in words; the length is in bytes, not
    // characters.
    if (name.empty() || name.size() > wc::ipc::kMaxMessageName) {
      std::fprintf(stderr, "wcmsg: NAME must be 1 to %zu bytes\n", wc::ipc::kMaxMessageName);
      return 2;
    }
    if (!parseUnsigned(argv[3], &wParam) || !parseSigned(argv[4], &lParam)) {
      std::fprintf(stderr, "wcmsg: WPARAM and LPARAM must be integers\n");
      return 2;
    }
  } else {
    usage(stderr);
    return 2;
  }

  // Created only once the arguments are known to be good, so usage errors need no session bus.
  QCoreApplication app(argc, argv);
  auto& bus = wc::ipc::InstanceBus::instance();
  if (!bus.connect()) {
    std::fprintf(stderr, "wcmsg: no session bus (DBUS_SESSION_BUS_ADDRESS unset or not answering)\n");
    return 1;
  }
  bus.broadcast(name, wParam, lParam);
  // broadcast() gives no result that is used here; this is the step that tells whether the bus
  // took the message. Without it, exit status 0 would not mean "sent".
  if (!bus.flush()) {
    std::fprintf(stderr, "wcmsg: the session bus did not confirm the message\n");
    return 1;
  }
  // Receivers accept a message only after asking the bus which user sent it; the
  // bus can answer only while this sender is still connected, so stay a moment.
  QTimer::singleShot(kSenderGraceMs, &app, &QCoreApplication::quit);
  // Runs the loop only until the timer fires, about 0.3 s. Returning straight away would close the
  // connection that receivers ask the bus about.
  app.exec();
  return 0;
}
