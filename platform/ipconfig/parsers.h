// Pure parsers for the Linux files the IP configuration layer reads: the kernel's
// IPv4 routing table (/proc/net/route) and the resolver configuration
// (resolv.conf). Text in, records out; no file access, so they can be fuzzed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wc::ip {

// Route flags as the kernel prints them.
constexpr std::uint32_t kRouteUp = 0x0001;
constexpr std::uint32_t kRouteGateway = 0x0002;

// One line of /proc/net/route. The address fields hold the kernel's 32-bit values
// exactly as printed (the in-memory network-order word read as a host integer).
struct RouteEntry {
  std::string iface;
  std::uint32_t destination = 0;
  std::uint32_t gateway = 0;
  std::uint32_t flags = 0;
  std::uint32_t metric = 0;
  std::uint32_t mask = 0;
};

// Lines that do not have the expected fields are skipped, as is the header line.
std::vector<RouteEntry> ParseProcNetRoute(std::string_view text);

// Default gateways (destination 0.0.0.0/0, up, via a gateway) of one interface as
// dotted quads, lowest metric first, duplicates removed.
std::vector<std::string> DefaultGateways(const std::vector<RouteEntry>& routes, std::string_view iface);

// A /proc/net/route address word as a dotted quad.
std::string RouteWordToText(std::uint32_t word);

struct ResolverConfig {
  std::vector<std::string> nameservers;  // IPv4 servers only, dotted quads, file order
  std::vector<std::string> search;       // the last "domain" or "search" line wins
  std::string domain() const { return search.empty() ? std::string() : search.front(); }
};

// IPv6 and malformed nameserver lines are skipped; at most kMaxNameservers are kept.
constexpr std::size_t kMaxNameservers = 32;
ResolverConfig ParseResolvConf(std::string_view text);

// Strict dotted-quad check; *canonical (optional) receives the normalised text.
bool ParseDottedQuad(std::string_view text, std::string* canonical = nullptr);

}  // namespace wc::ip
