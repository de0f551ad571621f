/*
 * Reads the text of the kernel's routing table and of resolv.conf, and picks default gateways from
 * the parsed routes. Both parsers run over forEachLine and fields, which hand out views into the
 * caller's text; what is kept is copied into strings or numbers, so the results outlive that text.
 * Malformed lines are dropped without an error, so bad input shows up only as missing entries.
 * ParseDottedQuad is the common gate for IPv4 text, used here for name servers and elsewhere for
 * adapter data.
 */
#include "platform/ipconfig/parsers.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace wc::ip {
namespace {

// A newline is absent because lines are split before this is used; the carriage return is included
// so that lines ending in CRLF leave no stray character in the last field.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits one line into whitespace-separated fields.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSpace(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    // Empty fields are never stored, which is why callers may call front() on a field without
    // checking it.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Text ending in a newline produces one more, empty line, and empty text produces a single one, so
// fn must accept an empty line.
template <typename Fn>
void forEachLine(std::string_view text, Fn fn) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    fn(text.substr(pos, end - pos));
    if (end == text.size()) break;
    pos = end + 1;
  }
}

bool parseHex32(std::string_view s, std::uint32_t* out) {
  // Eight digits fill 32 bits exactly, so the shift below cannot push out a significant bit.
  if (s.empty() || s.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  *out = v;
  return true;
}

bool parseDec32(std::string_view s, std::uint32_t* out) {
  // Ten digits fit easily in the 64-bit accumulator; the range test after the loop then rejects
  // values such as 4294967296.
  if (s.empty() || s.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

std::vector<RouteEntry> ParseProcNetRoute(std::string_view text) {
  std::vector<RouteEntry> out;
  forEachLine(text, [&](std::string_view line) {
    auto f = fields(line);
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    if (f.size() < 8 || f[0] == "Iface") return;
    RouteEntry e;
    // Metric is the one decimal column among these; the others are hexadecimal. A row with one bad
    // column is dropped whole.
    if (!parseHex32(f[1], &e.destination) || !parseHex32(f[2], &e.gateway) || !parseHex32(f[3], &e.flags) ||
        !parseDec32(f[6], &e.metric) || !parseHex32(f[7], &e.mask))
      return;
    e.iface.assign(f[0]);
    out.push_back(std::move(e));
  });
  return out;
}

std::string RouteWordToText(std::uint32_t word) {
  // The word is the network-order address as it lies in memory.
  in_addr a;
  // Copied without a byte swap: on a little-endian machine the table's 0102A8C0 lies in memory as
  // C0 A8 02 01, which reads 192.168.2.1.
  std::memcpy(&a.s_addr, &word, sizeof word);
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

std::vector<std::string> DefaultGateways(const std::vector<RouteEntry>& routes, std::string_view iface) {
  std::vector<const RouteEntry*> picked;
  for (const auto& r : routes) {
    // A default route has both destination and mask zero; testing the destination alone would also
    // let in a route for a narrower network starting at 0.0.0.0.
    if (r.iface != iface || r.destination != 0 || r.mask != 0) continue;
    if ((r.flags & (kRouteUp | kRouteGateway)) != (kRouteUp | kRouteGateway) || r.gateway == 0) continue;
    picked.push_back(&r);
  }
  // Lowest metric first, with equal metrics left in table order. Sorting before duplicates are
  // removed means that a gateway listed with metrics 600 and 100 keeps the place of its 100 entry.
  std::stable_sort(picked.begin(), picked.end(),
                   [](const RouteEntry* a, const RouteEntry* b) { return a->metric < b->metric; });
  std::vector<std::string> out;
  for (const auto* r : picked) {
    std::string t = RouteWordToText(r->gateway);
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(std::move(t));
  }
  return out;
}

bool ParseDottedQuad(std::string_view text, std::string* canonical) {
  // Exactly four decimal parts 0-255, no signs, no leading zeros beyond a single 0.
  unsigned parts[4];
  std::size_t n = 0, i = 0;
  while (n < 4) {
    std::size_t start = i;
    unsigned v = 0;
    // At most three digits are taken, so v cannot overflow. A fourth digit is left in place and
    // fails the dot test or, in the last part, the end-of-text test: "1.2.3.2555" is refused.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      v = v * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    std::size_t len = i - start;
    if (len == 0 || v > 255 || (len > 1 && text[start] == '0')) return false;
    parts[n++] = v;
    if (n < 4) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
  }
  if (i != text.size()) return false;
  // Written only on success, so a failed parse leaves the caller's string untouched. A null
  // pointer asks for validation alone.
  if (canonical) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    *canonical = buf;
  }
  return true;
}

ResolverConfig ParseResolvConf(std::string_view text) {
  ResolverConfig cfg;
  forEachLine(text, [&](std::string_view line) {
    auto f = fields(line);
    if (f.empty() || f[0].front() == '#' || f[0].front() == ';') return;
    if (f[0] == "nameserver" && f.size() >= 2) {
      std::string addr;
      // Servers that are not IPv4 are passed over without using up one of the kMaxNameservers
      // places.
      if (cfg.nameservers.size() < kMaxNameservers && ParseDottedQuad(f[1], &addr)) cfg.nameservers.push_back(addr);
    } else if (f[0] == "domain" && f.size() >= 2) {
      // "domain" and "search" fill the same list and each replaces what was there, so the last
      // such line in the file wins. A bare "search" empties it.
      cfg.search.assign(1, std::string(f[1]));
    } else if (f[0] == "search") {
      cfg.search.clear();
      for (std::size_t k = 1; k < f.size(); ++k) {
        if (f[k].front() == '#' || f[k].front() == ';') break;
        cfg.search.emplace_back(f[k]);
      }
    }
  });
  return cfg;
}

}  // namespace wc::ip
