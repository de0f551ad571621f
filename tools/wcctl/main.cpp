// wcctl: the command line of the running wcpanel, over its session-bus interface
// org.wcpanel.Panel1 (desktop/dbus/org.wcpanel.Panel1.xml), for scripts and
// terminals. The notification switches are the user's settings and work without
// the program.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/ipc/PanelBus.h"
#include "platform/base/version.h"
#include "platform/ipc/busprobe.h"
#include "shell/NotificationKinds.h"

namespace {

using json = nlohmann::ordered_json;

// Exit status, as the manual page lists it.
enum Exit {
  // Success has to stay 0: callers test results with `if (int rc = ...)`, so only a nonzero status
  // stops a command early. The other values are what scripts see, listed again in Usage().
  kOk = 0,
  kNotRunning = 1,  // no session bus, or no wcpanel on it
  kUsage = 2,
  kCannotNow = 3,   // no card, the radio is off, or the program waits for the user
  kNoSuchProfile = 4,
  kApplyFailed = 5,
  kFailed = 6,      // any other refusal or failure
};

// One limit for method calls, the property read and the ping in Subscribe(). Only rescan passes a
// longer one.
constexpr int kCallTimeoutMs = 10000;
constexpr int kDefaultConnectTimeoutS = 30;

// Goes to stdout when asked for with --help and to stderr after a bad command line, so a script
// that captures the output of a failed call doesn't take the help for data.
void Usage(FILE* out) {
  std::fputs(
      "usage: wcctl [--json] COMMAND [ARGS]\n"
      "\n"
      "Commands (the running wcpanel of this user, on the session bus):\n"
      "  status                      card, link, network, access point, channel, rate,\n"
      "                              signal, quality, radio, profile, IP address, driver\n"
      "  networks                    the networks of the last scan, as the Site Survey lists them\n"
      "  profiles                    the stored profile names\n"
      "  connect NAME [--timeout S]  apply the stored profile NAME and wait (S seconds, default 30)\n"
      "                              for the outcome\n"
      "  rescan                      scan again and wait until the new list can be read\n"
      "  radio on|off                switch the radio\n"
      "  show                        show the main window\n"
      "  watch [--count N]           print link events as they happen (N events, or until interrupted)\n"
      "Settings (stored for the user; the program need not run):\n"
      "  notifications               list the kinds of desktop notification and whether each is on\n"
      "  notifications KIND on|off   switch one kind\n"
      "\n"
      "Options: --json prints listings and events as JSON; --help; --version.\n"
      "\n"
      "Exit status: 0 done, 1 wcpanel is not running (or no session bus), 2 usage error,\n"
      "3 no card, the radio is off or the program waits for the user, 4 no such profile,\n"
      "5 the profile did not connect, 6 any other failure.\n",
      out);
}

// Hands the code back so that a caller can report and leave in one statement, `return Fail(...)`.
// The text goes to stderr, which keeps stdout clear for listings and JSON.
int Fail(int code, const std::string& text) {
  std::fprintf(stderr, "wcctl: %s\n", text.c_str());
  return code;
}

std::string S(const QString& s) { return s.toStdString(); }

// A QVariant from the bus as JSON (strings, numbers, booleans).
json ToJson(const QVariant& v) {
  // A D-Bus variant can arrive still wrapped in QDBusVariant. It is unwrapped by one level first,
  // otherwise the switch would see the wrapper's type and not that of the value inside.
  QVariant value = v;
  if (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    // The integer types share one signed 64-bit path, so a signal of 70 is printed as 70 and not
    // as "70". A type not listed here goes out as its text form.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return value.toLongLong();
    default: return S(value.toString());
  }
}

// Holds the bus connection for the whole run. Open() must succeed before anything else is used;
// after that, Call() and GetAll() report their own failures on stderr and return an exit status,
// so commands just pass a nonzero result on and print nothing more.
class Panel {
 public:
  // 0 when connected to the bus and wcpanel holds its name, else the exit status.
  int Open() {
    // Unset and empty are treated alike. The checks run from the outside in (address, answering
    // bus, connection, owner of the name), and each has its own message although all of them end
    // in kNotRunning.
    const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!env || !*env) return Fail(kNotRunning, "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
    const std::string address = wc::ipc::FirstLiveBusAddress(env, 500);
    if (address.empty()) return Fail(kNotRunning, "the session bus does not answer");
    conn_ = QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("wcctl"));
    if (!conn_.isConnected()) return Fail(kNotRunning, "cannot connect to the session bus");
    // A failed query also counts as false here, because an invalid QDBusReply<bool> yields the
    // default value. Checking the owner first gives a plain "not running" before any method is
    // called.
    if (!conn_.interface()->isServiceRegistered(QString::fromLatin1(wc::ipc::kPanelService)))
      return Fail(kNotRunning, "wcpanel is not running");
    return kOk;
  }

  QDBusConnection& connection() { return conn_; }

  // Calls a method of the interface; 0 with the reply, else the exit status (told).
  int Call(const char* method, const QVariantList& args, QDBusMessage* reply, int timeoutMs = kCallTimeoutMs) {
    // The reply is written even on failure, so *reply is then the error message and holds no
    // results. Callers read its arguments only after a return of 0. The call blocks without
    // running the event loop.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(wc::ipc::kPanelService),
                                                       QString::fromLatin1(wc::ipc::kPanelPath),
                                                       QString::fromLatin1(wc::ipc::kPanelInterface),
                                                       QString::fromLatin1(method));
    call.setArguments(args);
    *reply = conn_.call(call, QDBus::Block, timeoutMs);
    if (reply->type() != QDBusMessage::ErrorMessage) return kOk;
    // An error may come without a text; its D-Bus name is then printed, so the user does not get
    // an empty line after "wcctl: ".
    return Fail(ExitFor(S(reply->errorName())), S(reply->errorMessage().isEmpty() ? reply->errorName() : reply->errorMessage()));
  }

  // Reads every property of the panel interface in one round trip through the standard Properties
  // interface, so the values Status() prints come from a single answer and not from a dozen
  // separate moments.
  int GetAll(QVariantMap* out) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(wc::ipc::kPanelService),
                                                       QString::fromLatin1(wc::ipc::kPanelPath),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << QString::fromLatin1(wc::ipc::kPanelInterface);
    QDBusMessage reply = conn_.call(call, QDBus::Block, kCallTimeoutMs);
    // An answer without arguments is refused as well, since at(0) below needs one. Such a reply
    // has an empty error name, which ExitFor() turns into kFailed.
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty())
      return Fail(ExitFor(S(reply.errorName())), "cannot read the program's state: " + S(reply.errorMessage()));
    *out = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    return kOk;
  }

  // Translates D-Bus error names to exit statuses. The comparison is on the full name, and a name
  // not listed, the empty one included, becomes kFailed.
  static int ExitFor(const std::string& error) {
    if (error == wc::ipc::kErrorNoSuchProfile) return kNoSuchProfile;
    // No answer in time: the program runs but waits (a box it showed meanwhile).
    if (error == wc::ipc::kErrorNoCard || error == wc::ipc::kErrorRadioOff || error == wc::ipc::kErrorBusy ||
        error == "org.freedesktop.DBus.Error.NoReply")
      return kCannotNow;
    // Covers the program ending between the check in Open() and the call: the bus then reports
    // that nobody holds the name, and the status is the same as if it had not been running from
    // the start.
    if (error == "org.freedesktop.DBus.Error.ServiceUnknown" || error == "org.freedesktop.DBus.Error.NameHasNoOwner")
      return kNotRunning;
    return kFailed;
  }

 private:
  // QDBusConnection has no default constructor. The empty name gives an object that is not
  // connected, which Open() replaces.
  QDBusConnection conn_{QString()};
};

// Receives LinkEvent while a command waits for events.
class EventSink : public QObject {
  Q_OBJECT
 public:
  // Set before Subscribe(), and called from the event loop. An empty function means the event is
  // dropped.
  std::function<void(const QString&, const QVariantMap&)> onEvent;
 public slots:
  // Subscribe() finds this slot by its text signature, "linkEvent(QString,QVariantMap)", at run
  // time. Renaming it or changing a parameter still compiles, but the connection then fails.
  void linkEvent(const QString& kind, const QVariantMap& details) {
    if (onEvent) onEvent(kind, details);
  }
};

// Returns true only when the signal is connected and the bus has answered. Connect() and Watch()
// call it before the step whose events they need, and treat false as kFailed.
bool Subscribe(Panel& panel, EventSink* sink) {
  if (!panel.connection().connect(QString::fromLatin1(wc::ipc::kPanelService), QString::fromLatin1(wc::ipc::kPanelPath),
                                  QString::fromLatin1(wc::ipc::kPanelInterface), QStringLiteral("LinkEvent"), sink,
                                  SLOT(linkEvent(QString, QVariantMap))))
    return false;
  // A round trip to the bus, which handles this connection's messages in order:
  // once it is answered, the subscription is in force.
  QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  return panel.connection().call(ping, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

// The "event" key comes first because ordered_json keeps the order of insertion; the details
// follow in QVariantMap's order, sorted by key. All details are included, unlike in EventText().
json EventJson(const QString& kind, const QVariantMap& details) {
  json j;
  j["event"] = S(kind);
  for (auto it = details.constBegin(); it != details.constEnd(); ++it) j[S(it.key())] = ToJson(it.value());
  return j;
}

std::string EventText(const QString& kind, const QVariantMap& details) {
  std::string line = S(kind);
  // This list fixes both the order and the choice of details in the text form; a key outside it
  // shows up only with --json. An event without some of them just gets a shorter line.
  for (const char* key : {"network", "access_point", "signal", "card", "profile", "reason"}) {
    auto it = details.constFind(QString::fromLatin1(key));
    if (it == details.constEnd()) continue;
    const json v = ToJson(it.value());
    // Strings are quoted, so a network name with spaces stays one field, while numbers are bare:
    // `network="my home" signal=70`.
    line += std::string(" ") + key + "=" + (v.is_string() ? "\"" + v.get<std::string>() + "\"" : v.dump());
  }
  return line;
}

// ---- commands ----

int Status(Panel& panel, bool asJson) {
  QVariantMap props;
  if (int rc = panel.GetAll(&props)) return rc;
  // A property that is absent gives an invalid QVariant, which reads as an empty string, 0 or
  // false. An incomplete answer therefore prints blanks and does not stop the command.
  auto text = [&](const char* name) { return S(props.value(QString::fromLatin1(name)).toString()); };
  auto number = [&](const char* name) { return props.value(QString::fromLatin1(name)).toInt(); };
  const bool radio = props.value(QStringLiteral("Radio")).toBool();
  if (asJson) {
    json j;
    j["card"] = text("Card");
    j["driver"] = text("Driver");
    j["link"] = text("LinkState");
    j["network"] = text("Network");
    j["access_point"] = text("AccessPoint");
    j["channel"] = number("Channel");
    j["rate"] = text("Rate");
    j["signal"] = number("Signal");
    j["quality"] = number("Quality");
    j["radio"] = radio;
    j["profile"] = text("Profile");
    j["ip_address"] = text("IpAddress");
    std::printf("%s\n", j.dump(2).c_str());
    return kOk;
  }
  // The text form leaves the link's own values blank unless connected, so that a 0 isn't read as a
  // measurement. The JSON form above prints them as they came, and its readers have to look at
  // "link" themselves.
  const bool up = text("LinkState") == "connected";
  std::printf("card:         %s\n", text("Card").empty() ? "(none)" : text("Card").c_str());
  std::printf("driver:       %s\n", text("Driver").c_str());
  std::printf("link:         %s\n", text("LinkState").c_str());
  std::printf("network:      %s\n", text("Network").c_str());
  std::printf("access point: %s\n", up ? text("AccessPoint").c_str() : "");
  std::printf("channel:      %s\n", up ? std::to_string(number("Channel")).c_str() : "");
  std::printf("rate:         %s\n", up ? text("Rate").c_str() : "");
  std::printf("signal:       %s\n", up ? (std::to_string(number("Signal")) + " %").c_str() : "");
  std::printf("quality:      %s\n", up ? (std::to_string(number("Quality")) + " %").c_str() : "");
  std::printf("radio:        %s\n", radio ? "on" : "off");
  std::printf("profile:      %s\n", text("Profile").c_str());
  std::printf("ip address:   %s\n", text("IpAddress").c_str());
  return kOk;
}

int Networks(Panel& panel, bool asJson) {
  QDBusMessage reply;
  if (int rc = panel.Call("GetNetworks", {}, &reply)) return rc;
  // Needs the list type registered with qDBusRegisterMetaType in main(). A reply without arguments
  // gives an empty list, which prints as [] or as the heading line alone.
  const QList<QVariantMap> rows = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
  // The two arrays run in parallel: entry n of kHeads is the heading for entry n of kKeys. A new
  // column goes in both at the same place, and the size of `width` below has to grow with them.
  static const char* const kKeys[] = {"bssid", "ssid", "mode", "wep", "channel", "signal", "rates"};
  static const char* const kHeads[] = {"BSSID", "SSID", "Mode", "WEP", "CH", "Signal", "Support Rates"};
  if (asJson) {
    json list = json::array();
    for (const QVariantMap& r : rows) {
      json j;
      // Values are sent as text here, the channel and signal too, because they are the strings of
      // a listing. Status() is different: it gives those two as numbers.
      for (const char* k : kKeys) j[k] = S(r.value(QString::fromLatin1(k)).toString());
      list.push_back(j);
    }
    std::printf("%s\n", list.dump(2).c_str());
    return kOk;
  }
  // Columns as wide as their longest text; the last one as it is.
  std::vector<std::vector<std::string>> table{{std::begin(kHeads), std::end(kHeads)}};
  for (const QVariantMap& r : rows) {
    std::vector<std::string> line;
    for (const char* k : kKeys) line.push_back(S(r.value(QString::fromLatin1(k)).toString()));
    table.push_back(line);
  }
  std::vector<std::size_t> width(7, 0);
  for (const auto& line : table)
    for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], line[c].size());
  for (const auto& line : table) {
    std::string out;
    for (std::size_t c = 0; c < line.size(); ++c) {
      out += line[c];
      // Pads to the column's width plus two spaces. With BSSIDs of 17 characters, the heading
      // "BSSID" gets 17 - 5 + 2 = 14 spaces, and the next column starts at 19. The last column
      // gets none, which avoids trailing blanks.
      if (c + 1 < line.size()) out += std::string(width[c] - line[c].size() + 2, ' ');
    }
    std::printf("%s\n", out.c_str());
  }
  return kOk;
}

// Plain output is one name per line with no heading, so it can be piped; with no profiles it
// prints nothing, or [] as JSON.
int Profiles(Panel& panel, bool asJson) {
  QDBusMessage reply;
  if (int rc = panel.Call("GetProfiles", {}, &reply)) return rc;
  const QStringList names = reply.arguments().value(0).toStringList();
  if (asJson) {
    json list = json::array();
    for (const QString& n : names) list.push_back(S(n));
    std::printf("%s\n", list.dump(2).c_str());
  } else {
    for (const QString& n : names) std::printf("%s\n", S(n).c_str());
  }
  return kOk;
}

// Asks the program to apply a profile, then runs the event loop until the matching outcome arrives
// or time is up. The program's answer to the call only says that the request was accepted; success
// is decided by the later event.
int Connect(Panel& panel, const std::string& name, int timeoutS, bool asJson) {
  // Subscribed first: the outcome may come soon after the call's answer.
  EventSink sink;
  // -1 means no outcome yet. It lies outside the Exit values, so the tests for rc < 0 can't
  // mistake a real result for waiting.
  int rc = -1;
  json outcome;
  sink.onEvent = [&](const QString& kind, const QVariantMap& details) {
    // Other link events pass by during the wait, as do outcomes of other profiles. Only an apply
    // event carrying exactly the requested name may end it.
    if (kind != QLatin1String("apply-connected") && kind != QLatin1String("apply-failed")) return;
    if (S(details.value(QStringLiteral("profile")).toString()) != name) return;
    outcome = EventJson(kind, details);
    rc = kind == QLatin1String("apply-connected") ? kOk : kApplyFailed;
    QCoreApplication::quit();
  };
  if (!Subscribe(panel, &sink)) return Fail(kFailed, "cannot follow the program's events");
  QDBusMessage reply;
  if (int err = panel.Call("Connect", {QString::fromStdString(name)}, &reply)) return err;
  // The clock starts after the call has been answered, so the call's own wait is not part of the S
  // seconds. main() allows at most six digits: 999999 * 1000 = 999999000 still fits an int.
  QTimer::singleShot(timeoutS * 1000, [] { QCoreApplication::quit(); });
  // A quit() made before exec() has no effect, so the loop must not be entered if the outcome is
  // already known.
  if (rc < 0) QCoreApplication::exec();
  if (rc < 0) {
    // A timeout is given the shape of a failed apply event, so the printing below needs no case of
    // its own and JSON readers find the same keys.
    outcome = json{{"event", "apply-failed"}, {"profile", name}, {"reason", "no outcome within " + std::to_string(timeoutS) + " s"}};
    rc = kApplyFailed;
  }
  const std::string network = outcome.value("network", "");
  if (asJson) {
    outcome["connected"] = rc == kOk;
    std::printf("%s\n", outcome.dump(2).c_str());
  } else if (rc == kOk) {
    std::printf("connected to %s\n", network.c_str());
  } else {
    std::fprintf(stderr, "wcctl: %s did not connect: %s\n", name.c_str(), outcome.value("reason", "no link").c_str());
  }
  return rc;
}

// Prints events until the count is reached, a signal arrives or the program leaves the bus. The
// first two return kOk, the last kNotRunning. A count of 0 means no limit.
int Watch(Panel& panel, int count, bool asJson) {
  EventSink sink;
  int seen = 0;
  sink.onEvent = [&](const QString& kind, const QVariantMap& details) {
    const std::string line = asJson ? EventJson(kind, details).dump() : EventText(kind, details);
    std::printf("%s\n", line.c_str());
    // stdout is block-buffered when it goes to a pipe or file; without the flush, a reader would
    // get events late and in batches.
    std::fflush(stdout);
    // `seen` advances only when a limit is set. With --count 2 the second event makes it 2 and
    // ends the loop, after its line has been printed.
    if (count > 0 && ++seen >= count) QCoreApplication::quit();
  };
  if (!Subscribe(panel, &sink)) return Fail(kFailed, "cannot follow the program's events");
  // The program ending ends the watch.
  int rc = kOk;
  QDBusServiceWatcher watcher(QString::fromLatin1(wc::ipc::kPanelService), panel.connection(),
                              QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, [&rc] {
    rc = Fail(kNotRunning, "wcpanel ended");
    QCoreApplication::quit();
  });
  // SIGINT and SIGTERM end it normally, through a pipe the loop watches.
  static int pipeFds[2] = {-1, -1};
  if (::pipe(pipeFds) == 0) {
    struct sigaction sa {};
    // Only async-signal-safe calls are allowed in here, and write() is one while Qt's functions
    // are not. The byte's value is irrelevant; its arrival wakes the notifier, which calls quit()
    // in the loop.
    sa.sa_handler = [](int) {
      char c = 1;
      ssize_t n = ::write(pipeFds[1], &c, 1);
      (void)n;
    };
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
  }
  QSocketNotifier stop(pipeFds[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
  // A line on the error stream once subscribed: no event is missed from here on.
  std::fprintf(stderr, "wcctl: watching %s\n", wc::ipc::kPanelService);
  QCoreApplication::exec();
  return rc;
}

// Lists the kinds when called without arguments, otherwise switches one. It works before any
// QCoreApplication or Panel exists, so it must not use either.
int Notifications(const std::vector<std::string>& args, bool asJson) {
  if (args.empty()) {
    json list = json::array();
    for (const auto& k : wc::notify::Kinds()) {
      const bool on = wc::notify::Enabled(k.name);
      if (asJson)
        list.push_back(json{{"kind", k.name}, {"on", on}, {"what", k.what}});
      else
        std::printf("%-14s %-3s  %s\n", k.name, on ? "on" : "off", k.what);
    }
    if (asJson) std::printf("%s\n", list.dump(2).c_str());
    return kOk;
  }
  // The form is checked before the name, so `notifications foo maybe` gets the usage line and only
  // a well-formed command gets the list of kinds.
  if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) return Fail(kUsage, "usage: wcctl notifications KIND on|off");
  if (!wc::notify::IsKind(args[0])) {
    std::string kinds;
    for (const auto& k : wc::notify::Kinds()) kinds += std::string(kinds.empty() ? "" : ", ") + k.name;
    return Fail(kUsage, "no notification kind \"" + args[0] + "\" (kinds: " + kinds + ")");
  }
  if (!wc::notify::SetEnabled(args[0], args[1] == "on")) return Fail(kFailed, "the settings store could not be written");
  return kOk;
}

// Accepts one to six decimal digits, so "30" gives 30, while "", "-5", "5s" and "1000000" are
// refused. The length limit keeps atoi() within an int. On false, *out keeps its value.
bool ParseCount(const std::string& s, int* out) {
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::atoi(s.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool asJson = false;
  std::vector<std::string> args;
  // Options are recognised anywhere on the line, so `wcctl status --json` equals `wcctl --json
  // status`. --help and --version act as soon as they are met, before the rest is looked at.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return kOk;
    }
    if (a == "--version") {
      wc::PrintToolVersion("wcctl");
      return kOk;
    }
    if (a == "--json") {
      asJson = true;
      continue;
    }
    args.push_back(a);
  }
  if (args.empty()) {
    Usage(stderr);
    return kUsage;
  }
  const std::string cmd = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Settings first: they need neither the bus nor the program.
  if (cmd == "notifications") return Notifications(rest, asJson);

  // The whole command line is checked before the bus is touched: a mistyped command gives status 2
  // whether or not wcpanel is running.
  int connectTimeout = kDefaultConnectTimeoutS, count = 0;
  bool ok = true;
  if (cmd == "status" || cmd == "networks" || cmd == "profiles" || cmd == "rescan" || cmd == "show") {
    ok = rest.empty();
  } else if (cmd == "connect") {
    // The option is accepted only after the name. Zero seconds is refused here and not in
    // ParseCount(), because `watch --count 0` is valid.
    ok = rest.size() == 1 || (rest.size() == 3 && rest[1] == "--timeout" && ParseCount(rest[2], &connectTimeout) &&
                              connectTimeout > 0);
  } else if (cmd == "radio") {
    ok = rest.size() == 1 && (rest[0] == "on" || rest[0] == "off");
  } else if (cmd == "watch") {
    ok = rest.empty() || (rest.size() == 2 && rest[0] == "--count" && ParseCount(rest[1], &count));
  } else {
    ok = false;
  }
  if (!ok) {
    Usage(stderr);
    return kUsage;
  }

  QCoreApplication app(argc, argv);
  // Teaches QtDBus the list-of-maps type that Networks() reads; without it the cast there could
  // not unpack the reply.
  qDBusRegisterMetaType<QList<QVariantMap>>();
  Panel panel;
  if (int rc = panel.Open()) return rc;
  QDBusMessage reply;
  if (cmd == "status") return Status(panel, asJson);
  if (cmd == "networks") return Networks(panel, asJson);
  if (cmd == "profiles") return Profiles(panel, asJson);
  if (cmd == "connect") return Connect(panel, rest[0], connectTimeout, asJson);
  // The answer is awaited for 30 s and not the usual 10, as the command promises to wait until the
  // new list can be read.
  if (cmd == "rescan") return panel.Call("Rescan", {}, &reply, 30000);
  if (cmd == "radio") return panel.Call("SetRadio", {rest[0] == "on"}, &reply);
  if (cmd == "show") return panel.Call("Show", {}, &reply);
  // Only "watch" can get here, since the checks above have turned away unknown commands.
  return Watch(panel, count, asJson);
}

#include "main.moc"
