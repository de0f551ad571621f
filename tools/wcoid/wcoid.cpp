// wcoid: lists the driver's devices and sends single OID queries and sets to
// an adapter, through the same request library the program uses.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/toolopts.h"
#include "platform/ndis/driver.h"
#include "platform/ndis/protocol.h"
#include "platform/ndis/socketdriver.h"
#include "platform/ndis/w32n.h"
#include "wire/oids.h"

#ifdef WCOID_WITH_SIM
#include "sim/SimDriver.h"
#endif

namespace {

constexpr std::uint32_t kMaxLength = 1000000;
// The longest device name the driver socket can carry.
constexpr std::size_t kMaxDeviceName = wc::ndis::proto::kMaxString;

void usage(FILE* out) {
  std::fprintf(out,
               "Usage: wcoid [--socket PATH]"
#ifdef WCOID_WITH_SIM
               " [--scenario FILE]"
#endif
               " COMMAND\n"
               "\n"
               "Commands:\n"
               "  list                          present devices: device name, friendly name, hardware id\n"
               "  DEVICE query OID LENGTH       query OID into a LENGTH-byte buffer; prints the status,\n"
               "                                the byte counts and a hex dump of the answer\n"
               "  DEVICE set OID HEXPAYLOAD     set OID with the payload (hex digits, separators ' :-'\n"
               "                                allowed; \"\" for none)\n"
               "  DEVICE set OID -              the same, the payload read from standard input\n"
               "  DEVICE set OID @FILE          the same, the payload read from FILE\n"
               "                                (use one of these two for keys: a command line is\n"
               "                                visible to every user of the machine)\n"
               "\n"
               "DEVICE is the adapter's device name (\\Device\\{GUID}), or its GUID with or without braces.\n"
               "OID is a name (OID_WLAN_SSID) or a number; OID and LENGTH are decimal or hexadecimal\n"
               "with 0x (0xFFA0C002).\n"
               "\n"
               "Options:\n"
               "  --socket PATH    the driver socket (default: $WCPANEL_DRIVER_SOCKET, else %s)\n"
#ifdef WCOID_WITH_SIM
               "  --scenario FILE  run against an in-process simulated driver loaded from FILE\n"
#endif
               "  --help           this text\n"
               "  --version        the version\n",
               wc::ndis::defaultDriverSocketPath().c_str());
}

// Reads the whole string as one unsigned 32-bit number and leaves out alone on failure. A leading
// zero does not mean octal: 010 is ten.
bool parseNumber(const std::string& s, std::uint32_t* out) {
  if (s.empty()) return false;
  int base = 10;
  std::size_t start = 0;
  // At least one digit must follow the prefix. A bare "0x" stays decimal and then fails on the x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    start = 2;
  }
  std::uint64_t v = 0;
  for (std::size_t i = start; i < s.size(); ++i) {
    int c = std::tolower(static_cast<unsigned char>(s[i]));
    // Letters count as digits only in base 16; anything else gives -1 and fails the parse.
    int d = std::isdigit(c) ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v * std::uint64_t(base) + std::uint64_t(d);
    // Checked after each digit, so v is below 2^32 before every step and the 64-bit product cannot
    // overflow. 0x1F goes 1, then 1*16+15 = 31; 4294967296 is refused at its last digit.
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = std::uint32_t(v);
  return true;
}

bool parseHex(const std::string& s, std::vector<std::uint8_t>* out) {
  std::string digits;
  std::size_t i = 0;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) i = 2;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == ' ' || c == ':' || c == '-' || c == '\n' || c == '\r' || c == '\t') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.size() % 2 != 0 || digits.size() / 2 > kMaxLength) return false;
  out->clear();
  for (std::size_t k = 0; k < digits.size(); k += 2)
    out->push_back(std::uint8_t(std::strtoul(digits.substr(k, 2).c_str(), nullptr, 16)));
  return true;
}

std::string deviceName(const std::string& arg) {
  if (arg.rfind("\\Device\\", 0) == 0) return arg;
  if (!arg.empty() && arg.front() == '{') return "\\Device\\" + arg;
  return "\\Device\\{" + arg + "}";
}

// Prints rows of 16 bytes with offset, hex and text. 20 bytes give the rows 0000 and 0010, the
// second with 4 bytes and 12 blank cells, which keep the text column aligned.
void hexDump(const std::uint8_t* p, std::size_t n) {
  for (std::size_t off = 0; off < n; off += 16) {
    std::printf("%04zx ", off);
    for (std::size_t i = 0; i < 16; ++i) {
      if (off + i < n)
        std::printf(" %02x", p[off + i]);
      else
        std::printf("   ");
    }
    std::printf("  ");
    for (std::size_t i = 0; i < 16 && off + i < n; ++i) {
      std::uint8_t c = p[off + i];
      // Bytes outside printable ASCII show as dots, so they cannot disturb the terminal.
      std::putchar(c >= 0x20 && c < 0x7F ? c : '.');
    }
    std::putchar('\n');
  }
}

// The driver could not be reached at all (as opposed to refusing). A call that
// failed before reaching it (a name no frame can carry) leaves the client
// unconnected too, so ask the driver once more before blaming it.
bool unreachable(const std::shared_ptr<wc::ndis::Driver>& d) {
  auto s = std::dynamic_pointer_cast<wc::ndis::SocketDriver>(d);
  if (!s || s->connected()) return false;
  s->netCardRegistryPath();
  if (s->connected()) return false;
  std::fprintf(stderr, "wcoid: no driver answers on %s\n", s->path().c_str());
  return true;
}

// A name as it may appear in a message: long ones shortened.
std::string shown(const std::string& name) { return name.size() <= 80 ? name : name.substr(0, 77) + "..."; }

// The payload text of "-" (standard input) or "@FILE"; false with a message.
bool readPayloadText(const std::string& arg, std::string* text) {
  // Two hex digits a byte, with room for separators.
  const std::size_t limit = std::size_t(kMaxLength) * 3 + 2;
  FILE* f = arg == "-" ? stdin : std::fopen(arg.c_str() + 1, "rb");
  if (!f) {
    std::fprintf(stderr, "wcoid: cannot read %s: %s\n", arg.c_str() + 1, std::strerror(errno));
    return false;
  }
  text->clear();
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text->append(buf, n);
    if (text->size() > limit) break;
  }
  bool failed = std::ferror(f) != 0;
  if (f != stdin) std::fclose(f);
  const char* from = arg == "-" ? "standard input" : arg.c_str() + 1;
  if (failed) {
    std::fprintf(stderr, "wcoid: cannot read %s\n", from);
    return false;
  }
  if (text->size() > limit) {
    std::fprintf(stderr, "wcoid: the payload in %s is longer than %u bytes\n", from, kMaxLength);
    return false;
  }
  return true;
}

int list() {
  auto d = wc::ndis::currentDriver();
  // The devices are requested before the connection is tested, because an empty answer alone does
  // not tell a missing driver from one without devices.
  auto devices = d->devices();
  if (unreachable(d)) return 3;
  for (const auto& dev : devices) {
    // Falls back to the description for a device without a friendly name.
    const std::string& name = dev.friendlyName.empty() ? dev.description : dev.friendlyName;
    std::printf("%s\t%s\t%s\n", dev.deviceName().c_str(), name.c_str(),
                dev.hardwareIds.empty() ? "" : dev.hardwareIds.front().c_str());
  }
  return 0;
}

int request(const std::string& device, bool isSet, std::uint32_t oid, std::vector<std::uint8_t> buffer) {
  W32N_HANDLE h = W32N_OpenAdapterA(device.c_str());
  if (h == kW32nInvalidHandle) {
    if (!unreachable(wc::ndis::currentDriver()))
      std::fprintf(stderr, "wcoid: no adapter %s (error %u)\n", shown(device).c_str(), W32N_GetLastError());
    return 3;
  }
  alignas(8) std::uint8_t rec[kW32nRequestSize] = {};
  wc::ndis::record::Prepare(rec, isSet ? kW32nSet : kW32nQuery, oid, buffer.empty() ? nullptr : buffer.data(),
                            std::uint32_t(buffer.size()));
  OVERLAPPED ov{};
  ov.hEvent = W32N_CreateEvent(true, false);
  DWORD st = W32N_MakeNdisRequest(h, rec, &ov, 1);
  W32N_CloseEvent(ov.hEvent);
  W32N_CloseAdapter(h);

  std::uint32_t transferred = wc::ndis::record::Transferred(rec);
  std::uint32_t needed = wc::ndis::record::Needed(rec);
  std::printf("status: %u (%s)\n", st, wc::ndis::StatusText(wc::ndis::Status(st)));
  std::printf("bytes %s: %u\n", isSet ? "read" : "transferred", transferred);
  std::printf("bytes needed: %u\n", needed);
  if (!isSet && st == 0) hexDump(buffer.data(), std::min<std::size_t>(transferred, buffer.size()));
  return st == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string socketPath, scenario;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      usage(stdout);
      return 0;
    }
    if (args[i] == "--version") {
      wc::PrintToolVersion("wcoid");
      return 0;
    }
    // An option's file name is never another option (--socket --help).
    if ((args[i] == "--socket" || args[i] == "--scenario") && i + 1 < args.size() && wc::LooksLikeOption(args[i + 1])) {
      std::fprintf(stderr, "wcoid: %s takes a file name, not the option %s (write ./%s for such a file)\n",
                   args[i].c_str(), args[i + 1].c_str(), args[i + 1].c_str());
      return 2;
    }
    if (args[i] == "--socket" && i + 1 < args.size()) {
      socketPath = args[++i];
#ifdef WCOID_WITH_SIM
    } else if (args[i] == "--scenario" && i + 1 < args.size()) {
      scenario = args[++i];
#endif
    } else if (args[i].rfind("--", 0) == 0) {
      std::fprintf(stderr, "wcoid: unknown option %s\n", args[i].c_str());
      usage(stderr);
      return 2;
    } else {
      break;
    }
  }
  std::vector<std::string> cmd(args.begin() + std::ptrdiff_t(i), args.end());
  if (cmd.empty()) {
    usage(stderr);
    return 2;
  }
  if (!socketPath.empty() && !scenario.empty()) {
    std::fprintf(stderr, "wcoid: --socket and --scenario exclude each other\n");
    return 2;
  }

#ifdef WCOID_WITH_SIM
  if (!scenario.empty()) {
    try {
      wc::ndis::installDriver(wc::sim::CreateSimDriver(scenario));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "wcoid: %s\n", e.what());
      return 2;
    }
  } else
#endif
  if (!socketPath.empty()) {
    wc::ndis::installDriver(std::make_shared<wc::ndis::SocketDriver>(socketPath));
  } else {
    const char* env = std::getenv("WCPANEL_DRIVER_SOCKET");
    wc::ndis::installDriver(
        std::make_shared<wc::ndis::SocketDriver>(env && *env ? std::string(env) : wc::ndis::defaultDriverSocketPath()));
  }

  if (cmd.size() == 1 && cmd[0] == "list") return list();
  if (cmd.size() == 4 && (cmd[1] == "query" || cmd[1] == "set")) {
    std::uint32_t oid;
    if (!wc::wire::OidFromName(cmd[2], &oid) && !parseNumber(cmd[2], &oid)) {
      std::fprintf(stderr, "wcoid: bad OID %s\n", cmd[2].c_str());
      return 2;
    }
    std::vector<std::uint8_t> buffer;
    if (cmd[1] == "query") {
      std::uint32_t length;
      if (!parseNumber(cmd[3], &length) || length > kMaxLength) {
        std::fprintf(stderr, "wcoid: bad LENGTH %s (at most %u)\n", cmd[3].c_str(), kMaxLength);
        return 2;
      }
      buffer.assign(length, 0);
    } else if (cmd[3] == "-" || (cmd[3].size() > 1 && cmd[3][0] == '@')) {
      std::string text;
      if (!readPayloadText(cmd[3], &text)) return 2;
      // The text is not echoed: it may be a key.
      if (!parseHex(text, &buffer)) {
        std::fprintf(stderr, "wcoid: the payload in %s is not hexadecimal bytes\n",
                     cmd[3] == "-" ? "standard input" : cmd[3].c_str() + 1);
        return 2;
      }
    } else if (!parseHex(cmd[3], &buffer)) {
      std::fprintf(stderr, "wcoid: bad HEXPAYLOAD %s\n", cmd[3].c_str());
      return 2;
    }
    std::string device = deviceName(cmd[0]);
    // A name no driver could be asked about is a usage error, not a missing driver.
    if (device.size() > kMaxDeviceName) {
      std::fprintf(stderr, "wcoid: device name too long (%zu characters, at most %zu): %s\n", device.size(),
                   kMaxDeviceName, shown(device).c_str());
      return 2;
    }
    return request(device, cmd[1] == "set", oid, std::move(buffer));
  }
  usage(stderr);
  return 2;
}
