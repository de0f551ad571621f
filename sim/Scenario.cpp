/*
 * Turns a scenario's JSON text into a checked Scenario and fills in the identity a card leaves
 * out. ParseScenario parses the text, then hands cards, networks and stations to their own
 * parsers; these read values through a shared Reader, which throws ScenarioError with the source
 * and field path at the first bad value. The seed is read before the cards because generated
 * identities depend on it, and cards come before stations and zeroConfig because those refer to
 * card ids. The entry points for a single network or station reuse the same parsers without the
 * checks that span a whole scenario.
 */
#include "sim/Scenario.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/base/strutil.h"
#include "sim/Regulatory.h"

namespace wc::sim {

using nlohmann::json;

// Collects the hex digits first and writes to out only after the whole text has passed, so a
// failed parse leaves the caller's value alone.
bool ParseMac(const std::string& text, Mac* out) {
  // "00-1D-9C-12-34-56", "00:1d:9c:12:34:56" or "001D9C123456".
  std::string hex;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '-' || c == ':') {
      // In the 17-character form separators fall at indexes 2, 5, 8, 11 and 14, which are exactly
      // those with i % 3 == 2. Dashes and colons may be mixed.
      if (i % 3 != 2 || text.size() != 17) return false;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    hex += c;
  }
  if (hex.size() != 12 || (text.size() != 12 && text.size() != 17)) return false;
  for (int i = 0; i < 6; ++i) (*out)[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
  return true;
}

std::string MacText(const Mac& m) {
  return Format("%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Empty text succeeds and gives no bytes, so callers that need a certain length check the size
// themselves. After a bad digit, out keeps the bytes decoded before it.
bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>* out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
      return false;
    out->push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return true;
}

// Rates are in 500 kbit/s units with bit 7 marking a basic rate: 0x8C is 0x80 | 12, a basic 6
// Mbit/s, while 0x12 is 18, an optional 9 Mbit/s. bOnly has no effect above channel 14.
std::vector<std::uint8_t> DefaultRates(int channel, bool bOnly) {
  if (channel > 14) return {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};
  if (bOnly) return {0x82, 0x84, 0x8B, 0x96};
  return {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
}

namespace {

// One SplitMix64 step. It is one-to-one on 64-bit values and has no state, so the same input gives
// the same output on every run and different inputs never give the same output.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Walks a JSON document keeping the path for messages.
class Reader {
 public:
  explicit Reader(std::string source) : source_(std::move(source)) {}

  // Never returns, so the code after a failed check may assume the check held. A typical message
  // reads "lab.json: cards[0].mac: must be a MAC address like 00-1D-9C-12-34-56".
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw ScenarioError(source_ + ": " + (path.empty() ? std::string("(top)") : path) + ": " + what);
  }

  // Refusing unknown names turns a misspelt optional field into an error instead of a silently
  // kept default. A new field must therefore be added to its parser's list as well as read there.
  // The object test also has to pass before callers look up members.
  void Keys(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) const {
    if (!obj.is_object()) Fail(path, "must be an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) Fail(Join(path, it.key()), "unknown field");
    }
  }

  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }
  static std::string Index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

  std::string Str(const json& v, const std::string& path) const {
    if (!v.is_string()) Fail(path, "must be a string");
    return v.get<std::string>();
  }
  bool Bool(const json& v, const std::string& path) const {
    if (!v.is_boolean()) Fail(path, "must be true or false");
    return v.get<bool>();
  }
  double Num(const json& v, const std::string& path, double lo, double hi) const {
    if (!v.is_number()) Fail(path, "must be a number");
    double d = v.get<double>();
    // The negated form also rejects NaN, for which both comparisons are false.
    if (!(d >= lo && d <= hi)) Fail(path, Format("must be between %g and %g", lo, hi));
    return d;
  }
  std::int64_t Int(const json& v, const std::string& path, std::int64_t lo, std::int64_t hi) const {
    if (v.is_string()) {
      // Hexadecimal numbers may be written as "0x..." texts.
      std::string s = v.get<std::string>();
      char* end = nullptr;
      // Base 0 lets the prefix choose the base: "0x1F" is 31, "31" is 31 and "010" is octal 8.
      long long n = std::strtoll(s.c_str(), &end, 0);
      // Empty text leaves end at the terminator, just as a complete number does, so it needs its
      // own test.
      if (s.empty() || *end != '\0') Fail(path, "must be an integer");
      if (n < lo || n > hi) Fail(path, Format("must be between %lld and %lld", (long long)lo, (long long)hi));
      return n;
    }
    if (!v.is_number_integer() && !v.is_number_unsigned()) Fail(path, "must be an integer");
    // Values above INT64_MAX are capped before the cast, since casting them directly could turn
    // them negative.
    std::int64_t n = v.is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), INT64_MAX))
                                            : v.get<std::int64_t>();
    if (n < lo || n > hi) Fail(path, Format("must be between %lld and %lld", (long long)lo, (long long)hi));
    return n;
  }
  std::array<std::uint8_t, 16> Secret(const json& v, const std::string& path) const {
    std::vector<std::uint8_t> b;
    if (!ParseHexBytes(Str(v, path), &b) || b.size() != 16) Fail(path, "must be 32 hexadecimal digits");
    std::array<std::uint8_t, 16> out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
  }
  Mac MacOf(const json& v, const std::string& path) const {
    Mac m{};
    if (!ParseMac(Str(v, path), &m)) Fail(path, "must be a MAC address like 00-1D-9C-12-34-56");
    return m;
  }
  std::string Ip(const json& v, const std::string& path) const {
    std::string s = Str(v, path);
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(s.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
      Fail(path, "must be a dotted-quad IPv4 address");
    return s;
  }
  // Reads a card's own settings (allowDhcp true) or the lease a network hands out (allowDhcp
  // false). In the second case dhcp stays false, so an address is required.
  IpConfig IpOf(const json& v, const std::string& path, bool allowDhcp) const {
    Keys(v, path, {"dhcp", "address", "mask", "gateway", "dns"});
    IpConfig ip;
    ip.dhcp = allowDhcp && v.contains("dhcp") ? Bool(v["dhcp"], Join(path, "dhcp")) : false;
    // With DHCP on, address, mask and gateway are accepted by the key check but not read. DNS
    // servers are read either way, so they can be set alongside DHCP.
    if (!ip.dhcp) {
      if (!v.contains("address")) Fail(Join(path, "address"), "is required");
      ip.address = Ip(v["address"], Join(path, "address"));
      ip.mask = v.contains("mask") ? Ip(v["mask"], Join(path, "mask")) : "255.255.255.0";
      if (v.contains("gateway")) ip.gateway = Ip(v["gateway"], Join(path, "gateway"));
    }
    if (v.contains("dns")) {
      const json& d = v["dns"];
      if (!d.is_array()) Fail(Join(path, "dns"), "must be an array of addresses");
      for (std::size_t i = 0; i < d.size(); ++i) ip.dns.push_back(Ip(d[i], Index(Join(path, "dns"), i)));
    }
    return ip;
  }
  // The channel matters only for distance, where it selects the band. Without signal or distance
  // the result is a fixed -60 on either band.
  double SignalOf(const json& v, const std::string& path, int channel) const {
    if (v.contains("signal") && v.contains("distance")) Fail(Join(path, "signal"), "give either signal or distance");
    if (v.contains("signal")) return Num(v["signal"], Join(path, "signal"), -100, -10);
    if (v.contains("distance")) {
      double d = Num(v["distance"], Join(path, "distance"), 0.5, 5000);
      // Log-distance path loss; 5 GHz fades faster.
      return -30.0 - 25.0 * std::log10(d) - (channel > 14 ? 6.0 : 0.0);
    }
    return -60;
  }

 private:
  std::string source_;
};

// Overwrites only the fields present in the JSON, so the others keep the values c came with. Text
// fields still empty afterwards are the mark by which FillCardDefaults knows what to generate.
// Checks that need the finished card or the other cards are left to ParseScenario.
void ParseCard(const Reader& r, const json& v, const std::string& path, CardSpec& c) {
  r.Keys(v, path,
         {"id", "family", "hardwareId", "instanceId", "friendlyName", "description", "instance", "guid", "mac",
          "interfaceVersion", "driverVersion", "regDomain", "eeprom", "macRegisters", "environmentFixed", "antennas",
          "countrySetting", "ccx", "country", "countries", "unsupportedOids", "keySecret", "plugged", "hardwareRadio",
          "ip", "traffic", "parameters"});
  auto P = [&](const char* k) { return Reader::Join(path, k); };
  if (v.contains("family")) {
    c.family = static_cast<int>(r.Int(v["family"], P("family"), 0, 99));
    if (c.family != 1 && c.family != 2 && c.family != 3 && c.family != 7) r.Fail(P("family"), "must be 1, 2, 3 or 7");
  }
  if (v.contains("id")) c.id = r.Str(v["id"], P("id"));
  if (v.contains("hardwareId")) c.hardwareId = r.Str(v["hardwareId"], P("hardwareId"));
  if (v.contains("instanceId")) c.instanceId = r.Str(v["instanceId"], P("instanceId"));
  if (v.contains("friendlyName")) c.friendlyName = r.Str(v["friendlyName"], P("friendlyName"));
  if (v.contains("description")) c.description = r.Str(v["description"], P("description"));
  if (v.contains("instance")) {
    c.instance = r.Str(v["instance"], P("instance"));
    // The same shape as the number FillCardDefaults generates, so given and generated instances
    // can be compared as text when looking for duplicates.
    if (c.instance.size() != 4 || c.instance.find_first_not_of("0123456789") != std::string::npos)
      r.Fail(P("instance"), "must be four decimal digits like \"0001\"");
  }
  if (v.contains("guid")) {
    std::string g = r.Str(v["guid"], P("guid"));
    // Braces are optional on input: 38 characters with braces become the inner 36. The stored form
    // is rebuilt from the parsed value and always has them.
    std::string inner = g.size() == 38 && g.front() == '{' && g.back() == '}' ? g.substr(1, 36) : g;
    GUID parsed;
    if (!UuidFromString(inner, &parsed)) r.Fail(P("guid"), "must be a GUID like {12345678-9ABC-DEF0-1234-56789ABCDEF0}");
    c.guid = "{" + UuidToString(parsed) + "}";
  }
  if (v.contains("mac")) c.mac = r.MacOf(v["mac"], P("mac"));
  if (v.contains("interfaceVersion"))
    c.interfaceVersion = static_cast<std::uint32_t>(r.Int(v["interfaceVersion"], P("interfaceVersion"), 0, UINT32_MAX));
  if (v.contains("driverVersion")) {
    std::string s = r.Str(v["driverVersion"], P("driverVersion"));
    unsigned major = 0, minor = 0;
    char tail;
    // As with addresses, the extra %c catches trailing text: "3.12" converts 2 items and passes,
    // "3.12a" converts 3 and fails.
    if (std::sscanf(s.c_str(), "%u.%u%c", &major, &minor, &tail) != 2 || major > 0xFFFF || minor > 0xFFFF)
      r.Fail(P("driverVersion"), "must be \"major.minor\" with numbers up to 65535");
    // Major goes in the upper 16 bits: "3.12" becomes 0x0003000C. The 65535 limit above keeps
    // minor from spilling into major.
    c.driverVersion = (major << 16) | minor;
  }
  if (v.contains("regDomain")) c.regDomain = static_cast<std::uint16_t>(r.Int(v["regDomain"], P("regDomain"), 0, 0xFFFF));
  if (v.contains("eeprom")) {
    const json& e = v["eeprom"];
    if (!e.is_object()) r.Fail(P("eeprom"), "must be an object of word offset -> value");
    for (auto it = e.begin(); it != e.end(); ++it) {
      std::string kp = Reader::Join(P("eeprom"), it.key());
      char* end = nullptr;
      // JSON keys are always text, so offsets are converted here, with base 0 allowing "0x1F" as
      // well as "31". If two spellings name the same offset, the one visited later overwrites the
      // other.
      long off = std::strtol(it.key().c_str(), &end, 0);
      if (it.key().empty() || *end || off < 0 || off > 255) r.Fail(kp, "word offset must be 0-255");
      c.eeprom[static_cast<std::uint8_t>(off)] = static_cast<std::uint16_t>(r.Int(it.value(), kp, 0, 0xFFFF));
    }
  }
  if (v.contains("macRegisters")) {
    const json& e = v["macRegisters"];
    if (!e.is_object()) r.Fail(P("macRegisters"), "must be an object of register address -> value");
    for (auto it = e.begin(); it != e.end(); ++it) {
      std::string kp = Reader::Join(P("macRegisters"), it.key());
      char* end = nullptr;
      unsigned long addr = std::strtoul(it.key().c_str(), &end, 0);
      if (it.key().empty() || *end || addr > UINT32_MAX) r.Fail(kp, "register address must be a number");
      c.macRegisters[static_cast<std::uint32_t>(addr)] = static_cast<std::uint32_t>(r.Int(it.value(), kp, 0, UINT32_MAX));
    }
  }
  if (v.contains("environmentFixed")) {
    // Must run after macRegisters is read: this changes only bit 30 of register 0x2F4 and keeps
    // the other bits given there. In the opposite order a value for that register would overwrite
    // the flag. Without the field the register is left alone.
    std::uint32_t& reg = c.macRegisters[0x2F4];
    if (r.Bool(v["environmentFixed"], P("environmentFixed")))
      reg |= 1u << 30;
    else
      reg &= ~(1u << 30);
  }
  if (v.contains("antennas")) c.antennas = static_cast<std::uint32_t>(r.Int(v["antennas"], P("antennas"), 1, 2));
  if (v.contains("countrySetting")) c.countrySetting = r.Bool(v["countrySetting"], P("countrySetting"));
  if (v.contains("ccx")) c.ccx = r.Bool(v["ccx"], P("ccx"));
  // Checks the form only. Whether the card offers the country is tested in ParseScenario, once a
  // missing country list has been filled in.
  auto countryCode = [&](const json& j, const std::string& p) {
    std::string s = r.Str(j, p);
    if (s.size() != 2 || !std::isupper(static_cast<unsigned char>(s[0])) || !std::isupper(static_cast<unsigned char>(s[1])))
      r.Fail(p, "must be a two-letter upper-case country code");
    return s;
  };
  if (v.contains("countries")) {
    const json& l = v["countries"];
    if (!l.is_array() || l.empty()) r.Fail(P("countries"), "must be a non-empty array of country codes");
    // A given list replaces the one the card had instead of extending it.
    c.countries.clear();
    for (std::size_t i = 0; i < l.size(); ++i) c.countries.push_back(countryCode(l[i], Reader::Index(P("countries"), i)));
  }
  if (v.contains("country")) c.country = countryCode(v["country"], P("country"));
  if (v.contains("unsupportedOids")) {
    const json& l = v["unsupportedOids"];
    if (!l.is_array()) r.Fail(P("unsupportedOids"), "must be an array of OIDs");
    for (std::size_t i = 0; i < l.size(); ++i)
      c.unsupportedOids.push_back(
          static_cast<std::uint32_t>(r.Int(l[i], Reader::Index(P("unsupportedOids"), i), 0, UINT32_MAX)));
  }
  if (v.contains("keySecret")) c.keySecret = r.Secret(v["keySecret"], P("keySecret"));
  if (v.contains("plugged")) c.plugged = r.Bool(v["plugged"], P("plugged"));
  if (v.contains("hardwareRadio")) c.hardwareRadio = r.Bool(v["hardwareRadio"], P("hardwareRadio"));
  if (v.contains("ip")) c.ip = r.IpOf(v["ip"], P("ip"), true);
  if (v.contains("traffic")) {
    const json& t = v["traffic"];
    r.Keys(t, P("traffic"), {"txFramesPerSec", "rxFramesPerSec", "bytesPerFrame"});
    auto T = [&](const char* k) { return Reader::Join(P("traffic"), k); };
    if (t.contains("txFramesPerSec")) c.txFramesPerSec = r.Num(t["txFramesPerSec"], T("txFramesPerSec"), 0, 1e5);
    if (t.contains("rxFramesPerSec")) c.rxFramesPerSec = r.Num(t["rxFramesPerSec"], T("rxFramesPerSec"), 0, 1e5);
    if (t.contains("bytesPerFrame")) c.bytesPerFrame = r.Num(t["bytesPerFrame"], T("bytesPerFrame"), 14, 2346);
  }
  if (v.contains("parameters")) {
    const json& p = v["parameters"];
    if (!p.is_object()) r.Fail(P("parameters"), "must be an object of parameter name -> value");
    for (auto it = p.begin(); it != p.end(); ++it) {
      std::string kp = Reader::Join(P("parameters"), it.key());
      if (it.key().empty() || it.key().size() > 255) r.Fail(kp, "parameter name must have 1-255 characters");
      // Integers are kept as decimal text, so 5 and "5" give the same parameter value.
      if (it.value().is_string())
        c.parameters.emplace_back(it.key(), it.value().get<std::string>());
      else if (it.value().is_number_integer())
        c.parameters.emplace_back(it.key(), std::to_string(it.value().get<std::int64_t>()));
      else
        r.Fail(kp, "must be a string or an integer");
    }
  }
}

// The order matters: the channel must be known before the bOnly test, the default rates and the
// signal, all of which depend on its band.
void ParseNetwork(const Reader& r, const json& v, const std::string& path, NetworkSpec& n) {
  r.Keys(v, path, {"bssid", "ssid", "channel", "mode", "wep", "rates", "bOnly", "signal", "distance", "dhcp"});
  auto P = [&](const char* k) { return Reader::Join(path, k); };
  if (!v.contains("bssid")) r.Fail(P("bssid"), "is required");
  n.bssid = r.MacOf(v["bssid"], P("bssid"));
  if (!v.contains("ssid")) r.Fail(P("ssid"), "is required");
  n.ssid = r.Str(v["ssid"], P("ssid"));
  if (n.ssid.empty() || n.ssid.size() > 32) r.Fail(P("ssid"), "must have 1-32 characters");
  if (v.contains("channel")) {
    n.channel = static_cast<int>(r.Int(v["channel"], P("channel"), 1, 256));
    // The range test alone would let through numbers inside it that have no frequency, such as 15.
    if (ChannelFrequency(n.channel) == 0) r.Fail(P("channel"), "is not a channel with a centre frequency");
  }
  if (v.contains("mode")) {
    std::string m = r.Str(v["mode"], P("mode"));
    if (m == "adhoc")
      n.adhoc = true;
    else if (m != "infrastructure")
      r.Fail(P("mode"), "must be \"infrastructure\" or \"adhoc\"");
  }
  if (v.contains("wep")) {
    const json& w = v["wep"];
    std::string wp = P("wep");
    r.Keys(w, wp, {"keys", "defaultKey", "auth"});
    // The presence of the wep object is what turns privacy on. It must then hold at least one
    // usable key, because the default key is checked below.
    n.privacy = true;
    if (!w.contains("keys") || !w["keys"].is_array() || w["keys"].empty() || w["keys"].size() > 4)
      r.Fail(Reader::Join(wp, "keys"), "must be an array of 1-4 hexadecimal keys");
    for (std::size_t i = 0; i < w["keys"].size(); ++i) {
      std::string kp = Reader::Index(Reader::Join(wp, "keys"), i);
      std::string s = r.Str(w["keys"][i], kp);
      // Empty text skips the slot without moving later keys up, so a key's index in the array
      // stays its key index.
      if (s.empty()) continue;
      // Sizes are in bytes, two digits each: 10, 26 and 32 digits give 5, 13 and 16 bytes.
      if (!ParseHexBytes(s, &n.keys[i]) || (n.keys[i].size() != 5 && n.keys[i].size() != 13 && n.keys[i].size() != 16))
        r.Fail(kp, "must be 10, 26 or 32 hexadecimal digits (or empty)");
    }
    if (w.contains("defaultKey")) n.defaultKey = static_cast<int>(r.Int(w["defaultKey"], Reader::Join(wp, "defaultKey"), 0, 3));
    // Runs even when defaultKey is not given, so the index already in n must name a filled slot
    // too. With keys ["", "0102030405"], index 1 passes and index 0 fails.
    if (n.keys[n.defaultKey].empty()) r.Fail(Reader::Join(wp, "defaultKey"), "names a key that is not given");
    if (w.contains("auth")) {
      std::string a = r.Str(w["auth"], Reader::Join(wp, "auth"));
      if (a == "open")
        n.auth = 0;
      else if (a == "shared")
        n.auth = 1;
      else if (a == "both")
        n.auth = 2;
      else
        r.Fail(Reader::Join(wp, "auth"), "must be \"open\", \"shared\" or \"both\"");
    }
  }
  bool bOnly = v.contains("bOnly") && r.Bool(v["bOnly"], P("bOnly"));
  if (bOnly && n.channel > 14) r.Fail(P("bOnly"), "an 802.11b network must be on a 2.4 GHz channel");
  // The band's defaults are set first, and an explicit list below replaces them completely,
  // whatever bOnly says.
  n.rates = DefaultRates(n.channel, bOnly);
  if (v.contains("rates")) {
    const json& l = v["rates"];
    if (!l.is_array() || l.empty() || l.size() > 16) r.Fail(P("rates"), "must be an array of 1-16 rate bytes");
    n.rates.clear();
    for (std::size_t i = 0; i < l.size(); ++i) {
      std::string rp = Reader::Index(P("rates"), i);
      int b = static_cast<int>(r.Int(l[i], rp, 1, 255));
      // Bit 7 is dropped only for the lookup: 0x82 is checked as 2 (1 Mbit/s), but the byte is
      // stored with its basic flag. 0x80 alone leaves 0 and is refused.
      int rate = b & 0x7F;
      static const std::set<int> known = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
      if (!known.count(rate)) r.Fail(rp, "is not a rate (500 kbit/s units, bit 7 = basic)");
      n.rates.push_back(static_cast<std::uint8_t>(b));
    }
  }
  n.signal = r.SignalOf(v, path, n.channel);
  // The lease is always a fixed configuration, hence allowDhcp false.
  if (v.contains("dhcp")) n.lease = r.IpOf(v["dhcp"], P("dhcp"), false);
}

void ParseStation(const Reader& r, const json& v, const std::string& path, StationSpec& st) {
  r.Keys(v, path, {"mac", "type", "signal", "distance", "card"});
  if (!v.contains("mac")) r.Fail(Reader::Join(path, "mac"), "is required");
  st.mac = r.MacOf(v["mac"], Reader::Join(path, "mac"));
  if (v.contains("type")) {
    std::string t = r.Str(v["type"], Reader::Join(path, "type"));
    if (t == "b")
      st.type = 0;
    else if (t == "g")
      st.type = 1;
    else if (t == "a")
      st.type = 2;
    else
      r.Fail(Reader::Join(path, "type"), "must be \"b\", \"g\" or \"a\"");
  }
  // A station has no channel of its own. 36 and 6 merely stand for the 5 GHz and 2.4 GHz bands, so
  // a distance on type "a" gets the extra 6 dB loss.
  st.signal = r.SignalOf(v, path, st.type == 2 ? 36 : 6);
  // When left out, card keeps its initial value; ParseScenario replaces an empty one with the
  // first card and checks the name.
  if (v.contains("card")) st.card = r.Str(v["card"], Reader::Join(path, "card"));
}

}  // namespace

// Generates the missing identity from the seed and the card's position alone, so a scenario gives
// the same cards each time it is loaded. Moving a card in the list changes its generated values.
// Fields that are already set are kept.
void FillCardDefaults(CardSpec& c, std::size_t ordinal, std::uint64_t seed) {
  struct Family {
    const char* hwid;
    const char* friendly;
    const char* description;
    std::uint32_t version;
  };
  Family f{};
  switch (c.family) {
    case 1:
      f = {"PCI\\VEN_1D9C&DEV_0110", "KALDARION RW1100B Wireless LAN Card",
           "Driver for KALDARION RW1100B Wireless LAN Cards", 3};
      break;
    case 3:
      f = {"USB\\Vid_2B7A&Pid_0133", "KALDARION RW1330D Dual-Band USB Wireless LAN Adapter",
           "KALDARION RW1330D Dual-Band USB Wireless LAN Adapter", 0};
      break;
    case 7:
      f = {"PCI\\VEN_1D9C&DEV_0130", "KALDARION RW1300D Dual-Band Wireless LAN Adapter",
           "KALDARION RW1300D Dual-Band Wireless LAN Adapter", 5};
      break;
    // Family 2 lands here, as it is the only accepted family without a case of its own.
    default:
      f = {"PCI\\VEN_1D9C&DEV_0120", "KALDARION RW1200G Wireless LAN Adapter", "velmor RW1200G Wireless LAN Adapter",
           5};
      break;
  }
  // Cards of one scenario differ in ordinal, so they get different inputs and, as Mix is
  // one-to-one, different h. The multiplication may wrap, which is well defined for unsigned
  // values.
  std::uint64_t h = Mix(seed * 1315423911ull + ordinal + 1);
  if (c.id.empty()) c.id = "card" + std::to_string(ordinal);
  if (c.hardwareId.empty()) c.hardwareId = f.hwid;
  if (c.friendlyName.empty()) c.friendlyName = f.friendly;
  if (c.description.empty()) c.description = f.description;
  // Counts from 1 while the default id counts from 0: the first card is "card0" with instance
  // "0001".
  if (c.instance.empty()) c.instance = Format("%04zu", ordinal + 1);
  // Must follow the hardwareId default, because the hardware id is the prefix. The bits of h used
  // here are 0 to 39.
  if (c.instanceId.empty()) {
    if (c.family == 3)
      c.instanceId = c.hardwareId + Format("\\5&%X&0&%zu", static_cast<unsigned>(h & 0xFFFFFF), ordinal + 1);
    else
      c.instanceId = c.hardwareId + Format("&SUBSYS_%04X1D9C&REV_01\\4&%X&0&%02zX", static_cast<unsigned>((h >> 24) & 0xFFFF),
                                           static_cast<unsigned>(h & 0xFFFFFF), (ordinal + 1) * 8);
  }
  if (c.guid.empty()) {
    GUID g;
    std::uint64_t a = Mix(h), b = Mix(a);
    g.Data1 = static_cast<std::uint32_t>(a);
    g.Data2 = static_cast<std::uint16_t>(a >> 32);
    // Puts 4 in the top four bits, the version field of a random UUID. The low 12 bits stay as
    // generated.
    g.Data3 = static_cast<std::uint16_t>(((a >> 48) & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<std::uint8_t>(b >> (8 * i));
    // Sets the top two bits to 10, the standard UUID variant: 0xFF becomes 0x3F | 0x80 = 0xBF.
    g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);
    c.guid = "{" + UuidToString(g) + "}";
  }
  // An all-zero address counts as not given, even if the scenario wrote it out. The generated one
  // has a fixed three-byte prefix and takes bits 40 to 63 of h. Just 24 bits vary, so two cards
  // could in principle coincide; ParseScenario's duplicate check covers generated addresses too.
  if (c.mac == Mac{}) c.mac = {0x00, 0x1D, 0x9C, static_cast<std::uint8_t>(h >> 40), static_cast<std::uint8_t>(h >> 48),
                               static_cast<std::uint8_t>(h >> 56)};
  if (c.countries.empty()) c.countries = DefaultCountries();
}

Scenario ParseScenario(const std::string& text, const std::string& source) {
  Reader r(source);
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw ScenarioError(source + ": " + Format("not valid JSON at byte %zu", static_cast<std::size_t>(e.byte)));
  } catch (const json::exception& e) {
    throw ScenarioError(source + ": not valid JSON (" + e.what() + ")");
  }
  r.Keys(doc, "", {"seed", "clockEpoch", "keySecret", "zeroConfig", "cards", "networks", "stations", "description"});
  Scenario s;
  s.source = source;
  if (doc.contains("seed")) s.seed = static_cast<std::uint64_t>(r.Int(doc["seed"], "seed", 0, INT64_MAX));
  if (doc.contains("clockEpoch")) s.clockEpoch = r.Int(doc["clockEpoch"], "clockEpoch", 0, 253402300799);
  // Checked for its type only; the text is not kept in the Scenario.
  if (doc.contains("description")) r.Str(doc["description"], "description");
  if (doc.contains("keySecret")) s.keySecret = r.Secret(doc["keySecret"], "keySecret");

  if (!doc.contains("cards") || !doc["cards"].is_array() || doc["cards"].empty())
    r.Fail("cards", "must be a non-empty array of cards");
  if (doc["cards"].size() > 10) r.Fail("cards", "at most 10 cards");
  // Uniqueness is tracked across all cards. ids is used again below to resolve the card names in
  // stations and zeroConfig.
  std::set<std::string> ids, guids, instances, macs;
  for (std::size_t i = 0; i < doc["cards"].size(); ++i) {
    std::string path = Reader::Index("cards", i);
    CardSpec c;
    ParseCard(r, doc["cards"][i], path, c);
    // The default depends on the family, and 0 is a valid version (family 3), so presence is
    // tested in the JSON instead of treating 0 as missing.
    c.interfaceVersion = doc["cards"][i].contains("interfaceVersion") ? c.interfaceVersion
                                                                       : (c.family == 1 ? 3u : c.family == 3 ? 0u : 5u);
    // For families 1 and 3 ccx is off unless the scenario asks for it; other families keep
    // CardSpec's initial value.
    if (c.family == 1 || c.family == 3) {
      if (!doc["cards"][i].contains("ccx")) c.ccx = false;
    }
    // Must come before the checks below, so that they see the default country list and also catch
    // a generated value that equals one given for another card.
    FillCardDefaults(c, i, s.seed);
    if (std::find(c.countries.begin(), c.countries.end(), c.country) == c.countries.end())
      r.Fail(Reader::Join(path, "country"), "is not in the card's country list");
    if (!ids.insert(c.id).second) r.Fail(Reader::Join(path, "id"), "duplicates another card's id");
    // Compared in upper case, so two spellings of one GUID that differ only in letter case count
    // as duplicates.
    if (!guids.insert(ToUpperAscii(c.guid)).second) r.Fail(Reader::Join(path, "guid"), "duplicates another card's GUID");
    if (!instances.insert(c.instance).second) r.Fail(Reader::Join(path, "instance"), "duplicates another card's instance");
    // MacText gives one spelling per address, so "00:1d:..." and "001D..." for the same address
    // collide here.
    if (!macs.insert(MacText(c.mac)).second) r.Fail(Reader::Join(path, "mac"), "duplicates another card's address");
    s.cards.push_back(std::move(c));
  }

  if (doc.contains("networks")) {
    const json& l = doc["networks"];
    if (!l.is_array()) r.Fail("networks", "must be an array");
    // BSSIDs are compared only with each other, not with the cards' addresses.
    std::set<std::string> bssids;
    for (std::size_t i = 0; i < l.size(); ++i) {
      NetworkSpec n;
      ParseNetwork(r, l[i], Reader::Index("networks", i), n);
      if (!bssids.insert(MacText(n.bssid)).second)
        r.Fail(Reader::Join(Reader::Index("networks", i), "bssid"), "duplicates another network's BSSID");
      s.networks.push_back(std::move(n));
    }
  }
  if (doc.contains("stations")) {
    const json& l = doc["stations"];
    if (!l.is_array()) r.Fail("stations", "must be an array");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < l.size(); ++i) {
      std::string path = Reader::Index("stations", i);
      StationSpec st;
      ParseStation(r, l[i], path, st);
      if (!seen.insert(MacText(st.mac)).second) r.Fail(Reader::Join(path, "mac"), "duplicates another station");
      // Runs before the name check, so a defaulted card passes it. The cards array was found
      // non-empty above, so front() is valid.
      if (st.card.empty()) st.card = s.cards.front().id;
      if (!ids.count(st.card)) r.Fail(Reader::Join(path, "card"), "names no card of this scenario");
      s.stations.push_back(st);
    }
  }
  if (doc.contains("zeroConfig")) {
    const json& z = doc["zeroConfig"];
    r.Keys(z, "zeroConfig", {"active", "managed"});
    if (z.contains("active")) s.zeroConfigActive = r.Bool(z["active"], "zeroConfig.active");
    if (z.contains("managed")) {
      if (!z["managed"].is_array()) r.Fail("zeroConfig.managed", "must be an array of card ids");
      for (std::size_t i = 0; i < z["managed"].size(); ++i) {
        std::string id = r.Str(z["managed"][i], Reader::Index("zeroConfig.managed", i));
        // Managed cards are named by id, including generated ones such as "card0".
        if (!ids.count(id)) r.Fail(Reader::Index("zeroConfig.managed", i), "names no card of this scenario");
        s.zeroConfigManaged.push_back(id);
      }
    }
  }
  return s;
}

namespace {
// Gives the single-object entry points the same ScenarioError messages as ParseScenario, so
// callers need not handle the JSON library's own exceptions.
json ParseJson(const std::string& text, const std::string& source) {
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    throw ScenarioError(source + ": " + Format("not valid JSON at byte %zu", static_cast<std::size_t>(e.byte)));
  } catch (const json::exception& e) {
    throw ScenarioError(source + ": not valid JSON (" + e.what() + ")");
  }
}
}  // namespace

// "network" is the root of the error path, as in "network.bssid: is required". No scenario is at
// hand here, so a BSSID already in use is not noticed.
NetworkSpec ParseNetworkText(const std::string& text, const std::string& source) {
  Reader r(source);
  NetworkSpec n;
  ParseNetwork(r, ParseJson(text, source), "network", n);
  return n;
}

// The card name may come back empty and is not checked against a list of cards, since none is
// known here.
StationSpec ParseStationText(const std::string& text, const std::string& source) {
  Reader r(source);
  StationSpec st;
  ParseStation(r, ParseJson(text, source), "station", st);
  return st;
}

Scenario LoadScenarioFile(const std::string& path) {
  // Binary mode avoids newline translation, so a byte position in a syntax error matches the file
  // on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path + ": cannot be read");
  std::ostringstream ss;
  ss << in.rdbuf();
  // The path doubles as the source name, so later errors name the file. An empty file arrives as
  // empty text and fails as invalid JSON.
  return ParseScenario(ss.str(), path);
}

}  // namespace wc::sim
