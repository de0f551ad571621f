/*
 * Feeds text to the parsers for the kernel's route table, for resolv.conf and for dotted IPv4
 * addresses, and compares the results with expected values. The route and resolv.conf checks are
 * table-driven: a parameterised test parses the text of a case and then asks the result for
 * gateways or for servers and domain. Single tests cover what does not fit a table, such as
 * numeric limits, the cap on name servers and the exact spelling of an address.
 */
#include "platform/ipconfig/parsers.h"

#include <gtest/gtest.h>

#include <bit>

namespace wc::ip {
namespace {

// Put in front of each table case, so a case lists just its routes and the "empty table" case is a
// header with nothing below it.
constexpr const char* kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// The interface is the one whose gateways are asked for, which need not occur in the body. The
// gateways are listed in the order they must come back.
struct RouteCase {
  const char* label;
  std::string body;
  const char* iface;
  std::vector<std::string> gateways;
};

class RouteTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTable, DefaultGatewaysOfInterface) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "fixtures are little-endian words";
  const auto& c = GetParam();
  auto routes = ParseProcNetRoute(std::string(kHeader) + c.body);
  EXPECT_EQ(DefaultGateways(routes, c.iface), c.gateways) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteTable,
    ::testing::Values(
        RouteCase{"default route via gateway",
                  "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                  "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
                  "eth0", {"192.168.1.1"}},
        RouteCase{"other interface only", "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "eth0", {}},
        RouteCase{"lowest metric first, duplicates dropped",
                  "eth0\t00000000\t0A00000A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t0101A8C0\t0003\t0\t0\t700\t00000000\t0\t0\t0\n",
                  "eth0", {"192.168.1.1", "10.0.0.10"}},
        RouteCase{"not up, or no gateway flag, or zero gateway",
                  "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t0101A8C0\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t00000000\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
                  "eth0", {}},
        RouteCase{"non-zero mask is not a default route",
                  "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n", "eth0", {}},
        RouteCase{"malformed lines skipped, CRLF and spaces accepted",
                  "eth0\t00000000\n"
                  "eth0\tZZ000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t0101A8C0\t0003\t0\t0\t-1\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t1101A8C0FF\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0   00000000   0201A8C0   0003   0   0   5   00000000   0   0   0\r\n",
                  "eth0", {"192.168.1.2"}},
        RouteCase{"no trailing newline", "eth0\t00000000\t0101A8C0\t0003\t0\t0\t1\t00000000\t0\t0\t0", "eth0",
                  {"192.168.1.1"}},
        RouteCase{"empty table", "", "eth0", {}}));

TEST(RouteParser, KeepsAllFieldsOfAGoodLine) {
  // Uses plain spaces between the fields and the largest metric that fits in 32 bits. Addresses
  // are compared as raw words, so this test holds on either byte order.
  auto r = ParseProcNetRoute("Iface Destination Gateway Flags RefCnt Use Metric Mask\n"
                             "br-1 0011A8C0 FE11A8C0 0007 0 0 4294967295 00FFFFFF\n");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].iface, "br-1");
  EXPECT_EQ(r[0].destination, 0x0011A8C0u);
  EXPECT_EQ(r[0].gateway, 0xFE11A8C0u);
  EXPECT_EQ(r[0].flags, 7u);
  EXPECT_EQ(r[0].metric, 4294967295u);
  EXPECT_EQ(r[0].mask, 0x00FFFFFFu);
  EXPECT_TRUE(ParseProcNetRoute("eth0 0 0 1 0 0 4294967296 0\n").empty()) << "metric beyond 32 bits";
}

// Servers are expected in file order, and an empty domain means that none was set.
struct ResolvCase {
  const char* label;
  const char* text;
  std::vector<std::string> servers;
  std::string domain;
};

class ResolvTable : public ::testing::TestWithParam<ResolvCase> {};

TEST_P(ResolvTable, ServersAndDomain) {
  const auto& c = GetParam();
  auto cfg = ParseResolvConf(c.text);
  EXPECT_EQ(cfg.nameservers, c.servers) << c.label;
  EXPECT_EQ(cfg.domain(), c.domain) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvTable,
    ::testing::Values(
        ResolvCase{"plain", "nameserver 192.168.1.1\nnameserver 8.8.8.8\n", {"192.168.1.1", "8.8.8.8"}, ""},
        ResolvCase{"comments, blank lines, tabs, CRLF",
                   "# generated\n; other comment\n\n\tnameserver\t10.0.0.1  # home\r\n#nameserver 9.9.9.9\n",
                   {"10.0.0.1"}, ""},
        ResolvCase{"IPv6 and malformed servers skipped",
                   "nameserver ::1\nnameserver fe80::1%eth0\nnameserver 1.2.3\nnameserver 1.2.3.256\n"
                   "nameserver\nnameserver 01.2.3.4\nnameserver 4.3.2.1\n",
                   {"4.3.2.1"}, ""},
        ResolvCase{"search after domain wins", "domain a.example\nsearch b.example c.example\n", {}, "b.example"},
        ResolvCase{"domain after search wins", "search b.example c.example\ndomain a.example\n", {}, "a.example"},
        ResolvCase{"keywords are case-sensitive", "Nameserver 1.1.1.1\nDOMAIN x\n", {}, ""},
        ResolvCase{"options and sortlist ignored", "options ndots:2\nsortlist 130.155.160.0\nnameserver 1.1.1.1",
                   {"1.1.1.1"}, ""}));

TEST(ResolvParser, KeepsAtMostTheLimit) {
  std::string text;
  // All hundred servers are valid and different, so nothing but the limit can shorten the list.
  // Raising the limit above 100 would call for more lines here.
  for (int i = 0; i < 100; ++i) text += "nameserver 10.0.0." + std::to_string(i) + "\n";
  EXPECT_EQ(ParseResolvConf(text).nameservers.size(), kMaxNameservers);
}

// One spelling per address is accepted: four decimal parts from 0 to 255 with no leading zeros,
// signs, blanks or line ends.
TEST(DottedQuad, AcceptsOnlyCanonicalIpv4) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"0.0.0.0", true},   {"255.255.255.255", true}, {"10.1.2.3", true},  {"256.1.1.1", false},
               {"1.2.3", false},    {"1.2.3.4.5", false},      {"1.2.3.4 ", false}, {"01.2.3.4", false},
               {"1..2.3", false},   {"+1.2.3.4", false},       {"", false},         {"1234.1.1.1", false},
               {"a.b.c.d", false},  {"1.2.3.4\n", false}};
  for (const auto& c : cases) {
    std::string canon;
    EXPECT_EQ(ParseDottedQuad(c.text, &canon), c.ok) << c.text;
    // Since accepted text is already canonical, the output must equal the input. After a refusal
    // the output is not checked.
    if (c.ok) {
      EXPECT_EQ(canon, c.text);
    }
  }
}

}  // namespace
}  // namespace wc::ip
