/*
 * Reads the start arguments with Qt's command line parser and writes the --help and --version
 * texts. The table behind Options() feeds both the parser and the option rows of the help, while
 * the usage line and the part on the program's own switches are written out by hand in
 * StartOptionsHelp. ParseStartOptions carries nothing out: it returns the wanted action, the
 * option values, the remaining words as one string and, on failure, an error text.
 */
#include "shell/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>

#include "platform/base/version.h"

namespace {

enum class Opt { Show, Tray, Driver, Help, Version };

struct OptionRow {
  Opt id;
  QStringList names;  // one letter: -x; longer: --name
  const char* valueName;  // nullptr for a flag
  const char* help;       // lines of the --help text, broken by '\n'
};

// The rows are built at the first call and kept, so the returned reference stays valid. Their
// order is the order of the help text.
const std::vector<OptionRow>& Options() {
  static const std::vector<OptionRow> rows = {
      {Opt::Show, {"show"}, nullptr,
       "open the main window: starts the program shown, or, when it is\n"
       "already running, asks the running program to show its window and\n"
       "ends (the menu entry's start)"},
      {Opt::Tray, {"tray"}, nullptr,
       "start hidden behind the notification-area icon (also the start\n"
       "without options; the session's autostart entry's start)"},
      {Opt::Driver, {"driver"}, "NAME",
       "what runs the cards: sim (the simulated card) or networkmanager\n"
       "(this computer's own cards); without it, $WCPANEL_DRIVER, else\n"
       "NetworkManager when it manages a Wi-Fi device, else sim"},
      {Opt::Help, {"h", "help"}, nullptr, "show this text and end"},
      {Opt::Version, {"version"}, nullptr, "show the version and end"},
  };
  return rows;
}

// Writes the names as they are typed: {"h", "help"} gives "-h, --help", and the driver row gives
// "--driver NAME".
std::string Names(const OptionRow& row) {
  std::string out;
  for (const QString& n : row.names) {
    if (!out.empty()) out += ", ";
    out += (n.size() == 1 ? "-" : "--") + n.toStdString();
  }
  if (row.valueName) out += std::string(" ") + row.valueName;
  return out;
}

}  // namespace

WcStartOptions ParseStartOptions(const std::vector<std::string>& args) {
  QCommandLineParser parser;
  std::vector<std::pair<Opt, QCommandLineOption>> options;
  for (const OptionRow& row : Options()) {
    QCommandLineOption option(row.names);
    // The value name is what makes the parser expect a value after the option; without one the
    // option is a plain flag.
    if (row.valueName) option.setValueName(QString::fromUtf8(row.valueName));
    parser.addOption(option);
    options.emplace_back(row.id, option);
  }
  // The parser skips the first word as the program name; without it the first real argument would
  // be lost.
  QStringList list{QStringLiteral("wcpanel")};
  for (const std::string& a : args) list << QString::fromLocal8Bit(a.c_str(), static_cast<qsizetype>(a.size()));

  WcStartOptions out;
  // parse() only reports a failure, such as an unknown option, where process() would print it and
  // end the program itself.
  if (!parser.parse(list)) {
    out.action = WcStartOptions::Action::Error;
    out.error = parser.errorText().toStdString();
    return out;
  }
  auto isSet = [&](Opt id) {
    for (const auto& [key, option] : options)
      if (key == id) return parser.isSet(option);
    return false;
  };
  // Words split by the shell are joined again: /Test :p typed without quotes arrives as two words
  // and gives the same string as the quoted form.
  for (const QString& word : parser.positionalArguments()) {
    if (!out.switches.empty()) out.switches += ' ';
    out.switches += word.toLocal8Bit().toStdString();
  }
  for (const auto& [key, option] : options)
    if (key == Opt::Driver && parser.isSet(option)) out.driver = parser.value(option).toStdString();
  out.show = isSet(Opt::Show);
  out.tray = isSet(Opt::Tray);
  // Help comes before version, and both come before the conflict check, so "--help --show --tray"
  // still yields Help. An argument the parser rejects has already returned as an error above.
  if (isSet(Opt::Help)) {
    out.action = WcStartOptions::Action::Help;
  } else if (isSet(Opt::Version)) {
    out.action = WcStartOptions::Action::Version;
  } else if (out.show && out.tray) {
    out.action = WcStartOptions::Action::Error;
    out.error = "--show and --tray exclude each other.";
  }
  return out;
}

WcStartOptions ParseStartOptions(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseStartOptions(args);
}

std::string StartOptionsHelp() {
  std::string text =
      "Usage: wcpanel [--show | --tray] [--driver NAME] [\"/Test :p\"] [/sos]\n"
      "Settings and live status of a wireless LAN adapter, behind an icon in the\n"
      "desktop's notification area.\n"
      "\n"
      "Options:\n";
  constexpr std::size_t kColumn = 16;
  for (const OptionRow& row : Options()) {
    std::string lead = "  " + Names(row);
    // The lead needs at least one blank before the help column. "  --driver NAME" has 15
    // characters and just fits; one of 16 or more gets its own line, which also keeps the unsigned
    // subtraction below from wrapping round.
    if (lead.size() + 1 > kColumn) {
      text += lead + "\n";
      lead.clear();
    }
    std::string help = row.help;
    // One pass for each help line. After the first, lead is empty and the padding is the full 16
    // blanks. The last line has no '\n', so end becomes help.size() and at moves one past it,
    // which ends the loop.
    for (std::size_t at = 0; at <= help.size();) {
      std::size_t end = std::min(help.find('\n', at), help.size());
      text += lead + std::string(kColumn - lead.size(), ' ') + help.substr(at, end - at) + "\n";
      lead.clear();
      at = end + 1;
    }
  }
  text +=
      "\n"
      "The program's own switches, found anywhere among the other words:\n"
      "  \"/Test :p\"    let the page tabs wrap onto several rows\n"
      "  /sos          empty the stored list of available cards\n"
      "\n"
      "Started again without --show, the new copy takes over and the copy that was\n"
      "running ends. \"wcmsg shutdown\" ends the running program.\n";
  return text;
}

std::string StartVersionText() {
  return std::string("wcpanel ") + wc::kPackageVersion +
         "\n"
         "The About page's utility version (" +
         wc::kUtilityVersion +
         ") is the version of the adapter\n"
         "utility whose behaviour this program keeps; the number above is this\n"
         "package's own.\n";
}
