// Feeds arbitrary text to the routing-table and resolver parsers; every result
// must be well-formed (dotted quads that fit the 16-byte address fields).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ipconfig/parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto routes = wc::ip::ParseProcNetRoute(text);
  for (const auto& r : routes) {
    for (const auto& g : wc::ip::DefaultGateways(routes, r.iface))
      if (g.size() > 15 || !wc::ip::ParseDottedQuad(g)) std::abort();
  }
  auto cfg = wc::ip::ParseResolvConf(text);
  if (cfg.nameservers.size() > wc::ip::kMaxNameservers) std::abort();
  for (const auto& s : cfg.nameservers)
    if (s.size() > 15 || !wc::ip::ParseDottedQuad(s)) std::abort();
  std::string canon;
  if (wc::ip::ParseDottedQuad(text, &canon) && canon != text) std::abort();
  return 0;
}
