// The IP configuration queries: finding the adapter among the IP adapters for
// each OS kind, the "N/A" texts, the static-address fallback from the TCP/IP
// registry parameters, and the NetTrans key search of the older systems.
#include <cstdlib>
#include <fstream>

#include "platform/base/strutil.h"
#include "tests/driver/DriverFixture.h"

namespace wc::test {
namespace {

// The key that the later systems form from the GUID at the end of the device name. Tests compare
// it with GetTcpipKey and also fill it with static values.
const char kTcpipKey[] =
    "System\\CurrentControlSet\\Services\\{6B29FC40-CA47-1067-B31D-00DD010662DA}\\Parameters\\Tcpip";
// Parent of the numbered subkeys, such as \0001, that hold the static addresses on the older
// systems.
const char kNetTrans[] = "System\\CurrentControlSet\\Services\\Class\\NetTrans";

// Fixture for the IP queries. A test fills the driver's adapter list and, where needed, registry
// keys, then runs GetIpInfo through Get and looks at the texts in Out. SetUp points the resolver
// at an almost empty file, so the DNS result depends on the test's own list and not on the machine
// running it.
class IpInfo : public DriverTest {
 protected:
  void SetUp() override {
    // The base part must run first, because dir_ is used for the path just after it.
    DriverTest::SetUp();
    // No DNS servers from the host: an empty resolver configuration.
    resolv_ = dir_ + "/resolv.conf";
    // A single newline makes the file exist without naming a server.
    std::ofstream(resolv_).put('\n');
    setenv("WCPANEL_RESOLV_CONF", resolv_.c_str(), 1);
  }
  void TearDown() override {
    // The variable belongs to the whole process and would otherwise reach tests that run later.
    unsetenv("WCPANEL_RESOLV_CONF");
    DriverTest::TearDown();
  }
  // Builds one entry of the driver's adapter list. The defaults fit the adapter under test by both
  // name and description, so a test changes just the part that should decide the match. The index
  // matters for the NetTrans search, which compares it with NTEContextList.
  wc::ndis::IpAdapter Ours(std::string ip, std::string mask, std::vector<std::string> gateways, bool dhcp,
                           std::string name = "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
                           std::string description = "velmor RW1200G Wireless LAN Adapter", std::uint32_t index = 3) {
    wc::ndis::IpAdapter a;
    a.name = std::move(name);
    a.description = std::move(description);
    a.addresses.push_back({std::move(ip), std::move(mask)});
    a.gateways = std::move(gateways);
    a.dhcpEnabled = dhcp;
    a.index = index;
    return a;
  }
  // The start values mean "not written". They differ from "N/A" and from a DHCP state of 0 or 1,
  // so a test can tell an untouched output from one that was filled in.
  struct Out {
    std::string ip = "-", mask = "-", gateway = "-", dns = "-";
    int dhcp = -1;
  };
  BOOL Get(CWlanAdapter& a, Out* o, const std::string& guid = kGuid) {
    return a.GetIpInfo(&o->ip, &o->mask, &o->gateway, &o->dns, &o->dhcp, guid);
  }
  std::string resolv_;
};

// Here the name decides the match: the list holds the GUID in lower case and it must still be
// found.
TEST_F(IpInfo, FoundByGuidInAnyCaseOnLaterSystems) {
  wc::ndis::IpAdapter other = Ours("10.9.9.9", "255.0.0.0", {"10.0.0.1"}, false,
                                   "{11111111-2222-3333-4444-555555555555}");
  // The foreign adapter comes first, so simply taking the first entry would fail.
  driver_->ipAdaptersList = {other, Ours("192.168.1.20", "255.255.255.0", {"192.168.1.1"}, true,
                                         "{6b29fc40-ca47-1067-b31d-00dd010662da}")};
  driver_->dnsList = {"192.168.1.1", "8.8.8.8"};
  for (int os : {10000, 2000}) {
    auto a = Make(2, os);
    Out o;
    EXPECT_TRUE(Get(*a, &o)) << os;
    EXPECT_EQ(o.ip, "192.168.1.20");
    EXPECT_EQ(o.mask, "255.255.255.0");
    EXPECT_EQ(o.gateway, "192.168.1.1");
    // Two servers are configured, but only the first is reported.
    EXPECT_EQ(o.dns, "192.168.1.1");
    EXPECT_EQ(o.dhcp, 1);
  }
}

// Neither the GUID nor the description fits, so both ways of matching fail. The call must return
// FALSE without writing to its outputs, not even "N/A".
TEST_F(IpInfo, NotFoundLeavesEverything) {
  driver_->ipAdaptersList = {Ours("10.0.0.5", "255.0.0.0", {}, false, "{11111111-2222-3333-4444-555555555555}",
                                  "some other card")};
  for (int os : {10000, 100, 98}) {
    auto a = Make(2, os);
    Out o;
    EXPECT_FALSE(Get(*a, &o)) << os;
    EXPECT_EQ(o.ip, "-");
    EXPECT_EQ(o.dns, "-");
    EXPECT_EQ(o.dhcp, -1);
  }
}

// Below 2000 the description decides. The second description counts at 98 and 100 but not at 1234,
// where only the first one is tried.
TEST_F(IpInfo, OlderSystemsMatchByDescription) {
  struct Case {
    int os;
    int family;
    const char* description;
    bool found;
  } cases[] = {
      {100, 2, "velmor RW1200G Wireless LAN Adapter", true},
      {100, 2, "velmor RW1200G Wireless LAN Card", true},  // description 2 only on 100 and below
      {98, 2, "velmor RW1200G Wireless LAN Card", true},
      {1234, 2, "velmor RW1200G Wireless LAN Card", false},
      {1234, 2, "velmor RW1200G Wireless LAN Adapter", true},
      {98, 2, "VELMOR RW1200G WIRELESS LAN ADAPTER", false},  // case-sensitive
      {98, 1, "Driver for KALDARION RE1100B-based Wireless LAN Adapters", true},
      {98, 7, "", false},  // the dual band has no description 2: an empty one names no adapter
  };
  for (const auto& c : cases) {
    // The name "eth9" is no GUID, so a match can come from the description alone.
    driver_->ipAdaptersList = {Ours("192.168.0.7", "255.255.255.0", {"192.168.0.1"}, false, "eth9", c.description)};
    auto a = Make(c.family, c.os);
    Out o;
    EXPECT_EQ(Get(*a, &o) == TRUE, c.found) << c.os << " " << c.description;
    if (c.found) {
      EXPECT_EQ(o.ip, "192.168.0.7");
    }
  }
}

// The live address is a real one, so the gateway and DNS texts become "N/A" simply because their
// lists are empty.
TEST_F(IpInfo, EmptyTextsBecomeNA) {
  driver_->ipAdaptersList = {Ours("192.168.1.20", "255.255.255.0", {}, false)};
  auto a = Make(2, 10000);
  Out o;
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(o.gateway, "N/A");
  EXPECT_EQ(o.dns, "N/A");  // no DNS servers at all
  EXPECT_EQ(o.dhcp, 0);
}

TEST_F(IpInfo, StaticFallbackOnLaterSystems) {
  driver_->ipAdaptersList = {Ours("0.0.0.0", "0.0.0.0", {}, false)};
  auto a = Make(2, 10000);
  // No Tcpip key: the live values stay.
  Out o;
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(o.ip, "0.0.0.0");
  EXPECT_EQ(o.mask, "0.0.0.0");
  EXPECT_EQ(o.gateway, "N/A");
  // The path is formed and remembered even though no such key exists yet.
  EXPECT_EQ(a->GetTcpipKey(), kTcpipKey);

  // An empty key changes nothing either.
  CreateKey(kTcpipKey);
  // Fresh start values before each query, so that a text left by the previous one cannot satisfy
  // the checks.
  o = Out();
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(o.ip, "0.0.0.0");
  EXPECT_EQ(o.gateway, "N/A");

  // Configured static values replace the live ones; a gateway list shows one per line.
  SetSz(kTcpipKey, "IPAddress", "172.16.0.9");
  SetSz(kTcpipKey, "SubnetMask", "255.255.0.0");
  SetSz(kTcpipKey, "DefaultGateway", "172.16.0.1,172.16.0.2");
  SetSz(kTcpipKey, "IPMask", "1.1.1.1");  // the older systems' name: not read here
  o = Out();
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(o.ip, "172.16.0.9");
  EXPECT_EQ(o.mask, "255.255.0.0");
  // The comma of the stored list becomes a carriage return and line feed.
  EXPECT_EQ(o.gateway, "172.16.0.1\r\n172.16.0.2");

  // An empty configured address keeps the live one.
  SetSz(kTcpipKey, "IPAddress", "");
  SetSz(kTcpipKey, "DefaultGateway", "");
  o = Out();
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(o.ip, "0.0.0.0");
  EXPECT_EQ(o.gateway, "N/A");
}

// Calls ReadStaticAddress directly to show which key and which mask name each OS kind uses. The
// later systems read "SubnetMask" from the key they form themselves, the older ones "IPMask" from
// the key passed in.
TEST_F(IpInfo, StaticAddressKeyAndValueNamesPerOsKind) {
  const std::string netTrans = std::string(kNetTrans) + "\\0003", partial = std::string(kNetTrans) + "\\0004";
  SetSz(kTcpipKey, "IPAddress", "172.16.0.9");
  SetSz(kTcpipKey, "SubnetMask", "255.255.0.0");
  SetSz(kTcpipKey, "IPMask", "1.1.1.1");
  SetSz(kTcpipKey, "DefaultGateway", "172.16.0.1");
  SetSz(netTrans, "IPAddress", "192.168.5.5");
  SetSz(netTrans, "IPMask", "255.255.255.0");
  SetSz(netTrans, "SubnetMask", "2.2.2.2");
  SetSz(netTrans, "DefaultGateway", "192.168.5.1,192.168.5.2");
  SetSz(partial, "IPAddress", "10.2.2.2");  // no mask, no gateway
  struct Case {
    int os;
    std::string keyArg;
    const char *ip, *mask, *gateway;
    std::string keyUsed;
  } cases[] = {
      // 2000 and later form the key from the device name and ignore the path given.
      {10000, netTrans, "172.16.0.9", "255.255.0.0", "172.16.0.1", kTcpipKey},
      {2000, netTrans, "172.16.0.9", "255.255.0.0", "172.16.0.1", kTcpipKey},
      {100, netTrans, "192.168.5.5", "255.255.255.0", "192.168.5.1\r\n192.168.5.2", netTrans},
      {98, netTrans, "192.168.5.5", "255.255.255.0", "192.168.5.1\r\n192.168.5.2", netTrans},
      // A value that is missing keeps its text, except the gateway, which becomes "N/A".
      {100, partial, "10.2.2.2", "live", "N/A", partial},
      {98, "", "live", "live", "N/A", ""},
  };
  for (const auto& c : cases) {
    auto a = Make(2, c.os);
    // The three texts are both input and output: "live" stands for what the adapter query found,
    // and a missing address or mask must leave it there.
    std::string ip = "live", mask = "live", gateway = "live";
    a->ReadStaticAddress(&ip, &mask, &gateway, c.keyArg);
    EXPECT_EQ(ip, c.ip) << c.os << " " << c.keyArg;
    EXPECT_EQ(mask, c.mask) << c.os << " " << c.keyArg;
    EXPECT_EQ(gateway, c.gateway) << c.os << " " << c.keyArg;
    EXPECT_EQ(a->GetTcpipKey(), c.keyUsed) << c.os << " " << c.keyArg;
  }
}

// The address may be stored as a list of strings, and then the first one counts.
TEST_F(IpInfo, MultiStringAddressGivesTheFirst) {
  driver_->ipAdaptersList = {Ours("0.0.0.0", "0.0.0.0", {}, false)};
  // RegOpenKeyEx does not create keys, so the key has to exist before it is opened.
  CreateKey(kTcpipKey);
  wc::reg::HKEY k;
  ASSERT_EQ(wc::reg::RegOpenKeyEx(wc::reg::HKEY_LOCAL_MACHINE, kTcpipKey, 0, wc::reg::KEY_WRITE, &k), ERROR_SUCCESS);
  // The octal escape takes exactly three digits, so \000 ends the first address and the following
  // 10 starts the second. The \0 at the end and the literal's own zero, which sizeof counts, form
  // the double zero that closes the list.
  const char multi[] = "10.1.1.1\00010.1.1.2\0";
  wc::reg::RegSetValueEx(k, "IPAddress", wc::reg::REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
  wc::reg::RegCloseKey(k);
  auto a = Make(2, 2000);
  Out o;
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(o.ip, "10.1.1.1");
}

TEST_F(IpInfo, DeviceNameThatIsNoGuidReadsNoKey) {
  // A device name whose tail is not "{GUID}" must not become part of a key path.
  card_.m_strDeviceName = "\\Device\\..\\..\\..\\..\\..\\Software\\velmor\\wcpanel\\x";
  auto a = CreateWlanAdapter(2, kDeviceName);
  a->SetCardInfo(&card_);
  a->SetOsKind(10000);
  std::string ip = "0.0.0.0", mask = "0.0.0.0", gw = "x";
  a->ReadStaticAddress(&ip, &mask, &gw, "");
  EXPECT_EQ(ip, "0.0.0.0");
  EXPECT_EQ(gw, "N/A");
  // The refused name leaves the key path empty, so the texts follow the rule for missing values:
  // address and mask stay, the gateway becomes "N/A".
  EXPECT_EQ(a->GetTcpipKey(), "");
}

// At OS kind 100 the static values come from the NetTrans subkey whose NTEContextList equals the
// adapter's index. Index 3 matches "0x00000003", so \0001 is chosen over \0000.
TEST_F(IpInfo, WindowsMeSearchesNetTransOnce) {
  const std::string k1 = std::string(kNetTrans) + "\\0000", k2 = std::string(kNetTrans) + "\\0001";
  SetSz(k1, "NTEContextList", "0x00000001");
  SetSz(k2, "NTEContextList", "0x00000003");
  SetSz(k2, "IPAddress", "192.168.5.5");
  SetSz(k2, "IPMask", "255.255.255.0");
  SetSz(k2, "DefaultGateway", "192.168.5.1");
  driver_->ipAdaptersList = {Ours("0.0.0.0", "0.0.0.0", {}, false, "x", "velmor RW1200G Wireless LAN Adapter", 3)};
  auto a = Make(2, 100);
  Out o;
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(a->GetTcpipKey(), k2);
  EXPECT_EQ(o.ip, "192.168.5.5");
  EXPECT_EQ(o.mask, "255.255.255.0");
  EXPECT_EQ(o.gateway, "192.168.5.1");

  // The search ran once: a changed NetTrans tree is not searched again.
  SetSz(k2, "NTEContextList", "0x00000009");
  SetSz(k1, "NTEContextList", "0x00000003");
  o = Out();
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(a->GetTcpipKey(), k2);
}

TEST_F(IpInfo, WindowsMeDhcpFromStaticAddressDifference) {
  const std::string k = std::string(kNetTrans) + "\\0002";
  SetSz(k, "NTEContextList", "0x00000004");
  SetSz(k, "IPAddress", "192.168.5.5");
  struct Case {
    const char* live;
    int dhcp;
  } cases[] = {{"192.168.5.6", 1}, {"192.168.5.5", 0}};
  for (const auto& c : cases) {
    // Index 4 ties the adapter to the \0002 key through its NTEContextList.
    driver_->ipAdaptersList = {Ours(c.live, "255.255.255.0", {"192.168.5.1"}, false, "x",
                                    "velmor RW1200G Wireless LAN Adapter", 4)};
    auto a = Make(2, 100);
    Out o;
    EXPECT_TRUE(Get(*a, &o));
    EXPECT_EQ(o.ip, c.live);  // the live address is shown
    EXPECT_EQ(o.dhcp, c.dhcp) << c.live;
  }
  // Without a matching NetTrans key the static address reads empty, which differs.
  driver_->ipAdaptersList = {Ours("192.168.5.5", "255.255.255.0", {"192.168.5.1"}, false, "x",
                                  "velmor RW1200G Wireless LAN Adapter", 77)};
  // A new adapter object searches again; the key found by the earlier ones is not carried over.
  auto a = Make(2, 100);
  Out o;
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(o.dhcp, 1);
  EXPECT_EQ(a->GetTcpipKey(), "");
}

TEST_F(IpInfo, Windows98HasNoKeySearch) {
  SetSz(std::string(kNetTrans) + "\\0000", "NTEContextList", "0x00000003");
  SetSz(std::string(kNetTrans) + "\\0000", "IPAddress", "192.168.5.5");
  driver_->ipAdaptersList = {Ours("0.0.0.0", "0.0.0.0", {}, false, "x", "velmor RW1200G Wireless LAN Adapter", 3)};
  auto a = Make(2, 98);
  Out o;
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(o.ip, "0.0.0.0");
  EXPECT_EQ(o.gateway, "N/A");
  EXPECT_EQ(a->GetTcpipKey(), "");
}

// Our adapter is added last, so an answer cut at a fixed size would lose exactly that one. The
// two-digit number gives each of the others its own GUID.
TEST_F(IpInfo, ManyAdaptersDoNotMakeTheQueryFail) {
  // More adapters than a 5000-byte answer holds: ours is the last of them.
  for (int i = 0; i < 20; ++i)
    driver_->ipAdaptersList.push_back(Ours(wc::Format("10.0.0.%d", i), "255.0.0.0", {"10.0.0.254"}, false,
                                           wc::Format("{00000000-0000-0000-0000-0000000000%02d}", i), "other"));
  driver_->ipAdaptersList.push_back(Ours("192.168.1.20", "255.255.255.0", {"192.168.1.1"}, false));
  auto a = Make(2, 10000);
  Out o;
  EXPECT_TRUE(Get(*a, &o));
  EXPECT_EQ(o.ip, "192.168.1.20");
}

}  // namespace
}  // namespace wc::test
