/*
 * Checks how adapter and network settings are packed into caller-supplied buffers, and how they
 * are gathered from the driver and the host. Lists go either straight to the layout function or
 * through an installed driver that the tests fill in. Calls follow a two-step pattern: ask with a
 * null buffer for the size, then call again with that much room. Guard bytes behind the buffers
 * reveal writes past the end. Host interfaces, lease files and resolver files are made up by the
 * tests, so most expectations do not depend on the machine.
 */
#include "platform/ipconfig/ipconfig.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/ipconfig/hostifaces.h"
#include "platform/ipconfig/layout.h"
#include "platform/ndis/driver.h"

namespace wc::ip {
namespace {

namespace fs = std::filesystem;
using ndis::IpAdapter;

// A driver that only answers the IP configuration questions.
class IpOnlyDriver : public ndis::Driver {
 public:
  std::vector<IpAdapter> adapters;
  // When this is empty, GetNetworkParams takes the servers from the resolver file instead.
  std::vector<std::string> dns;

  std::intptr_t open(const std::string&) override { return -1; }
  void close(std::intptr_t) override {}
  ndis::Status request(std::intptr_t, ndis::Request&) override { return ndis::Status::InvalidHandle; }
  std::string netCardRegistryPath() override { return {}; }
  std::vector<ndis::DeviceRecord> devices() override { return {}; }
  void setDeviceListener(std::function<void(const ndis::DeviceEvent&)>) override {}
  std::vector<IpAdapter> ipAdapters() override { return adapters; }
  std::vector<std::string> dnsServers() override { return dns; }
};

IpAdapter adapter(std::string name, std::vector<ndis::IpAddressEntry> addrs = {}, std::vector<std::string> gws = {}) {
  IpAdapter a;
  a.name = std::move(name);
  // Built from a.name because the parameter has just been moved from.
  a.description = "desc " + a.name;
  a.addresses = std::move(addrs);
  a.gateways = std::move(gws);
  return a;
}

// A buffer with a guard zone after the part handed to the call, to see any write past it.
struct GuardedBuffer {
  static constexpr std::size_t kGuard = 256;
  // Allocated in 64-bit words to give the alignment the layout function insists on. For 5000 bytes
  // of room that is 5256 / 8 + 1 = 658 words, all filled with the 0xA5 pattern.
  explicit GuardedBuffer(std::size_t room) : room(room), words((room + kGuard) / 8 + 1) {
    std::memset(words.data(), 0xA5, words.size() * 8);
  }
  IpAdapterInfo* adapters() { return reinterpret_cast<IpAdapterInfo*>(words.data()); }
  FixedInfo* fixed() { return reinterpret_cast<FixedInfo*>(words.data()); }
  // Offset 0 asks whether anything was written at all; the size handed to the call asks whether
  // anything was written past it.
  bool untouchedFrom(std::size_t offset) const {
    auto* b = reinterpret_cast<const unsigned char*>(words.data());
    for (std::size_t i = offset; i < words.size() * 8; ++i)
      if (b[i] != 0xA5) return false;
    return true;
  }
  // The limit is the room given to the call, not the allocation, so a pointer into the guard zone
  // counts as outside.
  bool inside(const void* p) const {
    auto* b = reinterpret_cast<const unsigned char*>(words.data());
    auto* q = reinterpret_cast<const unsigned char*>(p);
    return q >= b && q < b + room;
  }
  std::size_t room;
  std::vector<std::uint64_t> words;
};

class IpConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = std::make_shared<IpOnlyDriver>();
    // The test keeps its own shared pointer, so it can change the adapters and servers after the
    // driver is installed.
    ndis::installDriver(driver);
  }
  void TearDown() override {
    // Leaves an empty driver behind, so that adapters set by one test cannot show up in the next.
    ndis::installDriver(std::make_shared<IpOnlyDriver>());
    unsetenv("WCPANEL_RESOLV_CONF");
  }
  std::shared_ptr<IpOnlyDriver> driver;
};

TEST(AdapterLayout, ExactFitSucceedsAndOneByteShortFailsWithoutWriting) {
  std::vector<IpAdapter> list = {
      adapter("{A}", {{"10.0.0.5", "255.0.0.0"}, {"10.0.0.6", "255.255.0.0"}}, {"10.0.0.1", "10.0.0.2"}),
      adapter("{B}"),
  };
  ULONG need = 0;
  ASSERT_EQ(WriteAdapterList(list, nullptr, &need), DWORD(ERROR_BUFFER_OVERFLOW));
  // The first address and first gateway are stored inside the adapter record. Only the second
  // address and second gateway of {A} need an extra entry each; {B} needs none.
  EXPECT_EQ(need, 2 * sizeof(IpAdapterInfo) + 2 * sizeof(IpAddrString));
  EXPECT_EQ(need, AdapterListSize(list));

  // One byte too few must change nothing but the size, which returns the full need. A partly
  // written list would be caught by the check from offset 0.
  GuardedBuffer shortBuf(need - 1);
  ULONG size = need - 1;
  EXPECT_EQ(WriteAdapterList(list, shortBuf.adapters(), &size), DWORD(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, need);
  EXPECT_TRUE(shortBuf.untouchedFrom(0));

  GuardedBuffer exact(need);
  // The size is both input and output, so it is set again before the next call.
  size = need;
  ASSERT_EQ(WriteAdapterList(list, exact.adapters(), &size), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(exact.untouchedFrom(need));

  const IpAdapterInfo* a = exact.adapters();
  EXPECT_STREQ(a->adapterName, "{A}");
  EXPECT_STREQ(a->ipAddressList.ipAddress, "10.0.0.5");
  EXPECT_STREQ(a->ipAddressList.ipMask, "255.0.0.0");
  ASSERT_NE(a->ipAddressList.next, nullptr);
  // The chained entries must lie in the caller's buffer, since the caller has nothing else to free
  // or keep alive.
  EXPECT_TRUE(exact.inside(a->ipAddressList.next));
  EXPECT_STREQ(a->ipAddressList.next->ipAddress, "10.0.0.6");
  EXPECT_EQ(a->ipAddressList.next->next, nullptr);
  EXPECT_STREQ(a->gatewayList.ipAddress, "10.0.0.1");
  ASSERT_NE(a->gatewayList.next, nullptr);
  EXPECT_TRUE(exact.inside(a->gatewayList.next));
  EXPECT_STREQ(a->gatewayList.next->ipAddress, "10.0.0.2");

  const IpAdapterInfo* b = a->next;
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(exact.inside(b));
  EXPECT_STREQ(b->adapterName, "{B}");
  EXPECT_STREQ(b->ipAddressList.ipAddress, "0.0.0.0") << "no address reads as no lease";
  EXPECT_STREQ(b->ipAddressList.ipMask, "0.0.0.0");
  // A missing gateway reads as an empty string, unlike a missing address, which reads as 0.0.0.0.
  EXPECT_STREQ(b->gatewayList.ipAddress, "");
  EXPECT_EQ(b->next, nullptr);
}

TEST(AdapterLayout, BadInputIsCleanedAndFieldsAreCut) {
  // An entry with an unreadable address is dropped together with its mask, while a good address
  // with a bad mask stays and gets 0.0.0.0. Of the three gateways only the last is a valid
  // address.
  IpAdapter a = adapter(std::string(400, 'n'), {{"not an address", "255.0.0.0"}, {"10.1.1.1", "bogus"}},
                        {"", "1.2.3.4.5", "10.1.1.254"});
  a.description = std::string(300, 'd');
  a.dhcpEnabled = true;
  a.index = 42;
  ULONG size = 4096;
  std::vector<std::uint64_t> buf(size / 8);
  auto* info = reinterpret_cast<IpAdapterInfo*>(buf.data());
  ASSERT_EQ(WriteAdapterList({a}, info, &size), DWORD(ERROR_SUCCESS));
  // Long names are cut to one character less than the field, which leaves room for the terminating
  // zero.
  EXPECT_EQ(std::strlen(info->adapterName), sizeof info->adapterName - 1);
  EXPECT_EQ(std::strlen(info->description), sizeof info->description - 1);
  // The dropped entry leaves no gap: the next valid address takes the place inside the record.
  EXPECT_STREQ(info->ipAddressList.ipAddress, "10.1.1.1");
  EXPECT_STREQ(info->ipAddressList.ipMask, "0.0.0.0");
  EXPECT_EQ(info->ipAddressList.next, nullptr);
  EXPECT_STREQ(info->gatewayList.ipAddress, "10.1.1.254");
  EXPECT_EQ(info->gatewayList.next, nullptr);
  EXPECT_EQ(info->index, 42u);
  EXPECT_EQ(info->dhcpEnabled, 1u);
}

TEST(AdapterLayout, RefusesBadArguments) {
  std::vector<IpAdapter> list = {adapter("{A}")};
  std::vector<std::uint64_t> buf(256);
  EXPECT_EQ(WriteAdapterList(list, reinterpret_cast<IpAdapterInfo*>(buf.data()), nullptr),
            DWORD(ERROR_INVALID_PARAMETER));
  // One plain adapter fits in 1000 bytes, as ten fit in 5000 below, so the refusal that follows is
  // due to the alignment and not to the size.
  ULONG size = 1000;
  auto* misaligned = reinterpret_cast<IpAdapterInfo*>(reinterpret_cast<unsigned char*>(buf.data()) + 1);
  EXPECT_EQ(WriteAdapterList(list, misaligned, &size), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WriteAdapterList({}, reinterpret_cast<IpAdapterInfo*>(buf.data()), &size), DWORD(ERROR_NO_DATA));
}

TEST_F(IpConfigTest, SimulatedAdaptersComeFirstWithTheirGuidNames) {
  driver->adapters = {adapter("{4F2A0C11-7B3D-4E55-9A10-2C3D4E5F6071}", {{"192.168.7.20", "255.255.255.0"}},
                              {"192.168.7.1"}),
                      adapter("{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}")};
  driver->adapters[0].dhcpEnabled = true;
  driver->adapters[0].index = 9001;
  ULONG need = 0;
  // The host's own interfaces are added to the driver's two adapters, so the size has to be asked
  // for and cannot be worked out here.
  ASSERT_EQ(GetAdaptersInfo(nullptr, &need), DWORD(ERROR_BUFFER_OVERFLOW));
  GuardedBuffer buf(need);
  ULONG size = need;
  ASSERT_EQ(GetAdaptersInfo(buf.adapters(), &size), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(buf.untouchedFrom(need));
  const IpAdapterInfo* a = buf.adapters();
  EXPECT_STREQ(a->adapterName, "{4F2A0C11-7B3D-4E55-9A10-2C3D4E5F6071}");
  EXPECT_STREQ(a->ipAddressList.ipAddress, "192.168.7.20");
  EXPECT_STREQ(a->gatewayList.ipAddress, "192.168.7.1");
  EXPECT_EQ(a->dhcpEnabled, 1u);
  EXPECT_EQ(a->index, 9001u);
  ASSERT_NE(a->next, nullptr);
  EXPECT_STREQ(a->next->adapterName, "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}");
  // Whatever follows are the host's own interfaces: never loopback, never braces.
  for (const IpAdapterInfo* h = a->next->next; h; h = h->next) {
    EXPECT_TRUE(buf.inside(h));
    EXPECT_STRNE(h->adapterName, "lo");
    EXPECT_NE(h->adapterName[0], '{');
  }
}

TEST_F(IpConfigTest, FiveThousandBytesHoldTenPlainAdaptersButNotTwelve) {
  // The program asks with a fixed 5000-byte buffer.
  for (int i = 0; i < 12; ++i) driver->adapters.push_back(adapter("{" + std::to_string(i) + "}"));
  GuardedBuffer buf(5000);
  ULONG size = 5000;
  EXPECT_EQ(GetAdaptersInfo(buf.adapters(), &size), DWORD(ERROR_BUFFER_OVERFLOW));
  // At least twelve records are needed; interfaces of the host may raise the figure further.
  EXPECT_GE(size, 12 * sizeof(IpAdapterInfo));
  EXPECT_TRUE(buf.untouchedFrom(0));

  driver->adapters.resize(10);
  std::vector<IpAdapter> only(driver->adapters);
  size = 5000;
  // Goes to the layout function directly, because GetAdaptersInfo would add the host's interfaces
  // and could exceed the buffer.
  ASSERT_EQ(WriteAdapterList(only, buf.adapters(), &size), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(buf.untouchedFrom(10 * sizeof(IpAdapterInfo)));
  int n = 0;
  for (const IpAdapterInfo* p = buf.adapters(); p; p = p->next) ++n;
  EXPECT_EQ(n, 10);
}

TEST_F(IpConfigTest, DnsFromDriverElseResolvConf) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/wc_ipcfg_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string conf = std::string(dir) + "/resolv.conf";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read. The search line supplies the domain name, and the IPv6 server is to be skipped.
  std::ofstream(conf) << "search lan.example\nnameserver 10.9.8.7\nnameserver ::1\nnameserver 10.9.8.6\n";
  setenv("WCPANEL_RESOLV_CONF", conf.c_str(), 1);

  ULONG need = 0;
  ASSERT_EQ(GetNetworkParams(nullptr, &need), DWORD(ERROR_BUFFER_OVERFLOW));
  // The first server is stored inside the record and the second takes one extra entry.
  EXPECT_EQ(need, sizeof(FixedInfo) + sizeof(IpAddrString));
  GuardedBuffer buf(need);
  ULONG size = need - 1;
  EXPECT_EQ(GetNetworkParams(buf.fixed(), &size), DWORD(ERROR_BUFFER_OVERFLOW));
  EXPECT_TRUE(buf.untouchedFrom(0));
  size = need;
  ASSERT_EQ(GetNetworkParams(buf.fixed(), &size), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(buf.untouchedFrom(need));
  const FixedInfo* f = buf.fixed();
  EXPECT_STREQ(f->domainName, "lan.example");
  EXPECT_STREQ(f->dnsServerList.ipAddress, "10.9.8.7");
  ASSERT_NE(f->dnsServerList.next, nullptr);
  EXPECT_TRUE(buf.inside(f->dnsServerList.next));
  EXPECT_STREQ(f->dnsServerList.next->ipAddress, "10.9.8.6");
  char host[256] = {};
  // The zeroed array and the length reduced by one keep the name terminated even if gethostname
  // cuts it off.
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(std::string(f->hostName), std::string(host).substr(0, sizeof f->hostName - 1));

  // The resolver file is still in place, so seeing only this address shows that the driver's
  // servers replace the file's and are not added to them.
  driver->dns = {"172.16.0.53"};
  std::vector<std::uint64_t> words(5000 / 8);
  size = 5000;
  ASSERT_EQ(GetNetworkParams(reinterpret_cast<FixedInfo*>(words.data()), &size), DWORD(ERROR_SUCCESS));
  f = reinterpret_cast<FixedInfo*>(words.data());
  EXPECT_STREQ(f->dnsServerList.ipAddress, "172.16.0.53");
  EXPECT_EQ(f->dnsServerList.next, nullptr);

  driver->dns.clear();
  setenv("WCPANEL_RESOLV_CONF", (std::string(dir) + "/missing").c_str(), 1);
  size = 5000;
  ASSERT_EQ(GetNetworkParams(reinterpret_cast<FixedInfo*>(words.data()), &size), DWORD(ERROR_SUCCESS));
  // f still points into words, which the last call has filled again.
  EXPECT_STREQ(f->dnsServerList.ipAddress, "") << "no DNS server at all is an empty list";
  fs::remove_all(dir);
}

// A getifaddrs-style list built by hand: link entries without an address, and
// IPv4 entries named by their label.
class InterfaceList {
 public:
  void link(const char* name, unsigned flags = IFF_UP) { add(name, flags, nullptr, nullptr); }
  void inet(const char* name, const char* addr, const char* mask, unsigned flags = IFF_UP) {
    add(name, flags, sin(addr), sin(mask));
  }
  // A null head is how getifaddrs represents an empty list.
  const ifaddrs* head() const { return nodes_.empty() ? nullptr : &nodes_.front(); }

 private:
  sockaddr* sin(const char* text) {
    // A new element starts zeroed, and growing a deque at its end leaves earlier elements where
    // they are, so the returned pointer stays valid.
    sockaddr_in& s = addrs_.emplace_back();
    s.sin_family = AF_INET;
    inet_pton(AF_INET, text, &s.sin_addr);
    return reinterpret_cast<sockaddr*>(&s);
  }
  void add(const char* name, unsigned flags, sockaddr* addr, sockaddr* mask) {
    ifaddrs& n = nodes_.emplace_back();
    // Only the pointer is stored, so the name must outlive the list, as the string literals used
    // here do.
    n.ifa_name = const_cast<char*>(name);
    n.ifa_flags = flags;
    n.ifa_addr = addr;
    n.ifa_netmask = mask;
    // Links the previous node to the new one. The new node's own ifa_next is still null and ends
    // the list.
    if (nodes_.size() > 1) nodes_[nodes_.size() - 2].ifa_next = &n;
  }
  std::deque<ifaddrs> nodes_;  // stable addresses for the links
  std::deque<sockaddr_in> addrs_;
};

// Labels such as eth7:1 and eth7:web are further addresses of eth7, not interfaces of their own.
// Loopback is left out, and the result keeps the order in which the interfaces first appear.
TEST(HostInterfaces, LabelledAddressesBelongToTheirInterface) {
  InterfaceList l;
  l.link("lo", IFF_UP | IFF_LOOPBACK);
  l.link("eth7");
  l.link("wlx9");
  l.inet("lo", "127.0.0.1", "255.0.0.0", IFF_UP | IFF_LOOPBACK);
  l.inet("eth7", "10.4.0.5", "255.255.0.0");
  l.inet("eth7:1", "10.5.0.6", "255.255.255.0");
  l.inet("eth7:web", "10.6.0.7", "255.255.255.128");
  l.inet("wlx9:0", "192.168.9.3", "255.255.255.0");
  // This one has a link entry but no IPv4 address, and is still expected in the result with empty
  // lists.
  l.link("down2");
  // The gateway column is the address as a hexadecimal word. On a little-endian machine 0100040A
  // has the bytes 0A 04 00 01 in memory, which is 10.4.0.1.
  auto routes = ParseProcNetRoute(
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth7\t00000000\t0100040A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
  // The root folder does not exist, so no lease file is found and dhcpEnabled must be false
  // throughout.
  auto list = AdaptersFromInterfaces(l.head(), routes, "/nonexistent-root");

  struct Want {
    const char* name;
    std::vector<ndis::IpAddressEntry> addresses;
    std::vector<std::string> gateways;
  } want[] = {
      {"eth7", {{"10.4.0.5", "255.255.0.0"}, {"10.5.0.6", "255.255.255.0"}, {"10.6.0.7", "255.255.255.128"}},
       {RouteWordToText(0x0100040A)}},
      {"wlx9", {{"192.168.9.3", "255.255.255.0"}}, {}},
      {"down2", {}, {}},
  };
  // Has to stop the test on a mismatch, because the loop indexes want by the position in list.
  ASSERT_EQ(list.size(), std::size(want));
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, want[i].name);
    EXPECT_EQ(list[i].description, want[i].name);
    ASSERT_EQ(list[i].addresses.size(), want[i].addresses.size()) << want[i].name;
    for (std::size_t k = 0; k < want[i].addresses.size(); ++k) {
      EXPECT_EQ(list[i].addresses[k].address, want[i].addresses[k].address) << want[i].name;
      EXPECT_EQ(list[i].addresses[k].mask, want[i].addresses[k].mask) << want[i].name;
    }
    EXPECT_EQ(list[i].gateways, want[i].gateways) << want[i].name;
    EXPECT_FALSE(list[i].dhcpEnabled) << want[i].name;
  }
}

TEST(DhcpLease, FindsEachClientsLeaseFile) {
  char dir[] = "/tmp/wc_lease_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string root = dir;
  // Creates the missing folders below the temporary root, so the lookup runs against a made-up
  // file tree and not the machine's own.
  auto put = [&](const std::string& rel, const std::string& content) {
    fs::create_directories(fs::path(root + rel).parent_path());
    std::ofstream(root + rel) << content;
  };
  put("/var/lib/dhcp/dhclient.eth0.leases", "lease {}\n");
  put("/var/lib/NetworkManager/internal-1b2c-3d4e-wlp2s0.lease", "ADDRESS=10.0.0.2\n");
  // This lease file is named after the interface index, so br0 is found by its index 7 and not by
  // its name.
  put("/run/systemd/netif/leases/7", "ADDRESS=10.0.0.3\n");
  put("/var/lib/dhcpcd/enp1s0.lease", "x");
  put("/var/lib/dhcp/dhclient.empty0.leases", "");
  // An empty lease file does not count, s0 must not match the end of wlp2s0, and names that are
  // really path pieces give no lease.
  struct Case {
    const char* ifname;
    unsigned index;
    bool dhcp;
  } cases[] = {{"eth0", 2, true},   {"wlp2s0", 3, true}, {"br0", 7, true},   {"enp1s0", 4, true},
               {"empty0", 5, false}, {"eth1", 6, false}, {"s0", 9, false},   {"..", 0, false},
               {"../dhcp/x", 0, false}};
  for (const auto& c : cases) EXPECT_EQ(HasDhcpLease(c.ifname, c.index, root), c.dhcp) << c.ifname;
  fs::remove_all(root);
}

// The routing table and resolver file are read whole, whatever their size; a file
// that cannot be read gives no text.
TEST(SystemFile, IsReadWholeOrNotAtAll) {
  char dir[] = "/tmp/wc_sysfile_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string root = dir;
  std::string large;
  // Numbered lines make every part of the text different, so a piece lost or repeated between
  // reads would show in the comparison.
  for (int i = 0; large.size() < 10000; ++i) large += "line " + std::to_string(i) + "\n";
  // The explicit length keeps the zero byte and what follows it; without it the string would end
  // after "a".
  std::string withNul("a\0b\n", 4);
  struct Case {
    const char* name;
    std::string content;  // written to the file unless missing
    bool missing;
  } cases[] = {{"empty", "", false},
               {"short", "nameserver 10.0.0.1\n", false},
               {"larger than one read", large, false},
               {"holding a zero byte", withNul, false},
               {"missing", "", true}};
  for (const auto& c : cases) {
    const std::string path = root + "/" + c.name;
    // The missing case skips the write, and its empty content is then the expected result.
    if (!c.missing) std::ofstream(path, std::ios::binary) << c.content;
    EXPECT_EQ(ReadSystemFile(path.c_str()), c.content) << c.name;
  }
  // On Linux a folder can be opened for reading but reading it fails, which takes a different path
  // from a file that does not exist.
  EXPECT_EQ(ReadSystemFile(root.c_str()), "") << "a folder";
  fs::remove_all(root);
}

}  // namespace
}  // namespace wc::ip
