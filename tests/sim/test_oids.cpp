// Length rules, family support and payload layouts of every OID, per chip family.
#include <cstring>

#include "tests/sim/simtest.h"

using namespace simtest;
using wc::ndis::Status;

namespace {

// One card of each family (in the order 1, 2, 3, 7) beside two networks.
const char* kFamilies = R"({
  "seed": 5, "clockEpoch": 1103893509,
  "cards": [
    {"family": 1, "regDomain": 49, "countrySetting": false, "environmentFixed": true},
    {"family": 2},
    {"family": 3},
    {"family": 7, "country": "DE"}
  ],
  "networks": [
    {"bssid": "00-0F-66-00-00-01", "ssid": "alpha", "channel": 11, "signal": -50},
    {"bssid": "00-0F-66-00-00-02", "ssid": "five", "channel": 36, "signal": -60}
  ]
})";

constexpr Status OK = Status::Success, NS = Status::NotSupported, IL = Status::InvalidLength,
                 ID = Status::InvalidData, FL = Status::Failure;

struct Row {
  const char* what;
  std::uint32_t oid;
  bool set;
  std::vector<std::uint8_t> payload;  // set: the payload; query: its size gives the length
  Status expect[4];                   // families 1, 2, 3, 7
  std::uint32_t count[4];             // bytes transferred on success, bytes needed otherwise
};

std::vector<std::uint8_t> Z(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }
std::vector<std::uint8_t> V(std::uint32_t v, std::size_t n = 4) {
  auto b = Le32(v);
  b.resize(n, 0);
  return b;
}
std::vector<std::uint8_t> Rates(std::initializer_list<std::uint8_t> r, std::size_t n) {
  std::vector<std::uint8_t> b(r);
  b.resize(n, 0);
  return b;
}
std::vector<std::uint8_t> WepKey(std::uint32_t index, std::uint32_t len) {
  std::vector<std::uint8_t> b = Z(28);
  std::memcpy(b.data(), Le32(28).data(), 4);
  std::memcpy(b.data() + 4, Le32(index).data(), 4);
  std::memcpy(b.data() + 8, Le32(len).data(), 4);
  return b;
}
std::vector<std::uint8_t> AccessList(std::uint32_t count, std::uint32_t entryLength) {
  std::vector<std::uint8_t> b = Z(1540);
  std::memcpy(b.data(), Le32(count).data(), 4);
  for (std::uint32_t k = 0; k < std::min<std::uint32_t>(count, 128); ++k)
    std::memcpy(b.data() + 4 + 12 * k, Le32(entryLength).data(), 4);
  return b;
}

const Row kRows[] = {
    {"version", 0xFFA0C000, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"version, larger buffer", 0xFFA0C000, false, Z(8), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"version, short buffer", 0xFFA0C000, false, Z(3), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"version is read-only", 0xFFA0C000, true, V(5), {NS, NS, NS, NS}, {0, 0, 0, 0}},
    {"ssid", 0xFFA0C002, false, Z(36), {OK, OK, OK, OK}, {36, 36, 36, 36}},
    {"ssid, short", 0xFFA0C002, false, Z(35), {IL, IL, IL, IL}, {36, 36, 36, 36}},
    {"ssid set, short", 0xFFA0C002, true, Z(35), {IL, IL, IL, IL}, {36, 36, 36, 36}},
    {"ssid set, length 33", 0xFFA0C002, true, V(33, 36), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"bssid set", 0xFFA0C001, true, Z(6), {OK, OK, OK, OK}, {6, 6, 6, 6}},
    {"bssid mode 4", 0xFFA0C004, true, V(4), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"tx power 7 mW", 0xFFA0C005, true, V(7), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"tx power maximum", 0xFFA0C005, true, V(0xFFFFFFFF), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"infrastructure 2", 0xFFA0C008, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"rates query 16", 0xFFA0C00F, false, Z(16), {OK, OK, OK, OK}, {8, 16, 8, 16}},
    {"rates query 8", 0xFFA0C00F, false, Z(8), {OK, IL, OK, IL}, {8, 16, 8, 16}},
    {"rates set 8 bytes", 0xFFA0C00F, true, Rates({2, 4, 11, 22}, 8), {OK, IL, OK, IL}, {8, 16, 8, 16}},
    {"rates set 16 bytes, 54M", 0xFFA0C00F, true, Rates({108}, 16), {IL, OK, IL, OK}, {8, 16, 8, 16}},
    {"rates set unknown rate", 0xFFA0C00F, true, Rates({2, 5}, 16), {IL, ID, IL, ID}, {8, 0, 8, 0}},
    {"rates set empty", 0xFFA0C00F, true, Z(16), {IL, ID, IL, ID}, {8, 0, 8, 0}},
    {"configuration, bad frequency", 0xFFA0C010, true, [] { auto b = Z(32); b[12] = 1; return b; }(),
     {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"statistics", 0xFFA0C011, false, Z(176), {OK, OK, OK, OK}, {176, 176, 176, 176}},
    {"statistics, short", 0xFFA0C011, false, Z(175), {IL, IL, IL, IL}, {176, 176, 176, 176}},
    {"wep key length 7", 0xFFA0C012, true, WepKey(0x80000000, 7), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"wep key index 4", 0xFFA0C012, true, WepKey(4, 5), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"wep key 13 bytes", 0xFFA0C012, true, WepKey(0x80000001, 13), {OK, OK, OK, OK}, {28, 28, 28, 28}},
    {"remove key 4", 0xFFA0C013, true, V(4), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"disassociate", 0xFFA0C014, true, {}, {OK, OK, OK, OK}, {0, 0, 0, 0}},
    {"disassociate with data", 0xFFA0C014, true, Z(4), {IL, IL, IL, IL}, {0, 0, 0, 0}},
    {"power mode 3", 0xFFA0C015, true, V(3), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"scan list, size probe", 0xFFA0C016, false, {}, {Status::BufferTooShort, Status::BufferTooShort,
     Status::BufferTooShort, Status::BufferTooShort}, {4, 4, 4, 4}},
    {"auth mode 3", 0xFFA0C017, true, V(3), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"wep status 2 cannot be set", 0xFFA0C01C, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"link quality", 0xFFA0C503, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"key transform query before set", 0xFFA0C507, false, Z(17), {FL, FL, FL, FL}, {0, 0, 0, 0}},
    {"key transform set 16 bytes", 0xFFA0C507, true, Z(16), {IL, IL, IL, IL}, {17, 17, 17, 17}},
    {"key transform direction 2", 0xFFA0C507, true, [] { auto b = Z(17); b[16] = 2; return b; }(),
     {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"tx bytes", 0xFFA0C508, false, Z(8), {OK, OK, OK, OK}, {8, 8, 8, 8}},
    {"tx bytes, 4-byte buffer", 0xFFA0C508, false, Z(4), {IL, IL, IL, IL}, {8, 8, 8, 8}},
    {"hardware radio", 0xFFA0C50C, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"11b access-point mode", 0xFFA0C50E, false, Z(4), {OK, NS, OK, NS}, {4, 0, 4, 0}},
    {"station list", 0xFFA0C50F, false, Z(724), {OK, NS, OK, OK}, {724, 0, 724, 724}},
    {"device type", 0xFFA0C511, false, Z(4), {NS, OK, NS, OK}, {0, 4, 0, 4}},
    {"device type 3", 0xFFA0C511, true, V(3), {NS, ID, NS, ID}, {0, 0, 0, 0}},
    {"ap parameters", 0xFFA0C512, false, Z(20), {NS, OK, NS, OK}, {0, 20, 0, 20}},
    {"station details", 0xFFA0C513, false, Z(3588), {NS, OK, NS, OK}, {0, 3588, 0, 3588}},
    {"channel list", 0xFFA0C514, false, Z(68), {OK, OK, OK, OK}, {68, 68, 68, 68}},
    {"software radio", 0xFFA0C516, true, V(1), {NS, OK, OK, OK}, {0, 4, 4, 4}},
    {"band", 0xFFA0C517, true, V(3), {NS, NS, OK, OK}, {0, 0, 4, 4}},
    {"band 4", 0xFFA0C517, true, V(4), {NS, NS, ID, ID}, {0, 0, 0, 0}},
    {"access-control mode 3", 0xFFA0C518, true, V(3), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"accept list of 129", 0xFFA0C519, true, AccessList(129, 12), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"deny list entry length 11", 0xFFA0C51A, true, AccessList(1, 11), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"deny list, short", 0xFFA0C51A, true, Z(1539), {IL, IL, IL, IL}, {1540, 1540, 1540, 1540}},
    {"country", 0xFFA0C520, false, Z(3), {NS, OK, OK, OK}, {0, 3, 3, 3}},
    {"country XX", 0xFFA0C520, true, {'X', 'X', ' '}, {NS, ID, ID, ID}, {0, 0, 0, 0}},
    {"country list probe", 0xFFA0C521, false, {}, {NS, Status::BufferTooShort, Status::BufferTooShort,
     Status::BufferTooShort}, {0, 148, 148, 148}},
    {"cisco-compatible settings", 0xFFA0C530, false, Z(8), {NS, OK, NS, OK}, {0, 8, 0, 8}},
    {"register read, op 0", 0xFFA0C801, true, Z(12), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"eeprom read, bad header", 0xFFA0C803, true, {1, 0, 19, 0, 0, 0}, {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"error counters", 0xFFA0C805, false, Z(16), {OK, OK, OK, OK}, {16, 16, 16, 16}},
    {"11b command", 0xFFA0C806, true, {}, {OK, NS, OK, NS}, {0, 0, 0, 0}},
    {"unknown private OID", 0xFFA0C7FF, false, Z(64), {NS, NS, NS, NS}, {0, 0, 0, 0}},
    {"frames sent, 4 bytes", 0x00020101, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"frames sent, 8 bytes", 0x00020101, false, Z(8), {OK, OK, OK, OK}, {8, 8, 8, 8}},
    {"own address", 0x01010102, false, Z(6), {OK, OK, OK, OK}, {6, 6, 6, 6}},
    {"own address, short", 0x01010102, false, Z(5), {IL, IL, IL, IL}, {6, 6, 6, 6}},
    {"bssid, not associated", 0xFFA0C001, false, Z(6), {FL, FL, FL, FL}, {0, 0, 0, 0}},
    {"bssid, short", 0xFFA0C001, false, Z(5), {IL, IL, IL, IL}, {6, 6, 6, 6}},
    {"bssid set, short", 0xFFA0C001, true, Z(5), {IL, IL, IL, IL}, {6, 6, 6, 6}},
    {"signal", 0xFFA0C006, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"infrastructure", 0xFFA0C008, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"fragmentation", 0xFFA0C009, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"fragmentation set", 0xFFA0C009, true, V(1000), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"fragmentation set, 8 bytes", 0xFFA0C009, true, V(1000, 8), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"rts", 0xFFA0C00A, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"rts set, short", 0xFFA0C00A, true, Z(2), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"antenna count", 0xFFA0C00B, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"rx antenna", 0xFFA0C00C, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"rx antenna diversity", 0xFFA0C00C, true, V(0xFFFFFFFF), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"rx antenna 2", 0xFFA0C00C, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"configuration", 0xFFA0C010, false, Z(32), {OK, OK, OK, OK}, {32, 32, 32, 32}},
    {"configuration, short", 0xFFA0C010, false, Z(31), {IL, IL, IL, IL}, {32, 32, 32, 32}},
    {"power mode", 0xFFA0C015, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"auth mode", 0xFFA0C017, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"start scan", 0xFFA0C019, true, {}, {OK, OK, OK, OK}, {0, 0, 0, 0}},
    {"start scan with data", 0xFFA0C019, true, Z(4), {IL, IL, IL, IL}, {0, 0, 0, 0}},
    {"start scan is set-only", 0xFFA0C019, false, Z(4), {NS, NS, NS, NS}, {0, 0, 0, 0}},
    {"wep status", 0xFFA0C01C, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"preamble", 0xFFA0C502, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"preamble, short", 0xFFA0C502, false, Z(3), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"preamble 3", 0xFFA0C502, true, V(3), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"rx bytes", 0xFFA0C509, false, Z(8), {OK, OK, OK, OK}, {8, 8, 8, 8}},
    {"scan state", 0xFFA0C50A, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"environment", 0xFFA0C50B, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"environment 2", 0xFFA0C50B, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"11b access-point mode 2", 0xFFA0C50E, true, V(2), {ID, NS, ID, NS}, {0, 0, 0, 0}},
    {"ap parameters set", 0xFFA0C512, true, Z(20), {NS, OK, NS, OK}, {0, 20, 0, 20}},
    {"ap parameters set, short", 0xFFA0C512, true, Z(19), {NS, IL, NS, IL}, {0, 20, 0, 20}},
    {"contention-free burst", 0xFFA0C515, true, V(0), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"contention-free burst 2", 0xFFA0C515, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"cisco-compatible set", 0xFFA0C530, true, V(0x100, 8), {NS, OK, NS, OK}, {0, 8, 0, 8}},
    {"register read, query before set", 0xFFA0C801, false, Z(12), {FL, FL, FL, FL}, {0, 0, 0, 0}},
    {"eeprom read, query before set", 0xFFA0C803, false, Z(6), {FL, FL, FL, FL}, {0, 0, 0, 0}},
    {"link speed", 0x00010107, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"media state", 0x00010114, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"driver version", 0x00010116, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"driver version, short", 0x00010116, false, Z(3), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"frames received", 0x00020102, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"send errors", 0x00020103, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"receive errors", 0x00020104, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"receive errors, short", 0x00020104, false, Z(3), {IL, IL, IL, IL}, {4, 4, 4, 4}},
};

class OidTable : public SimTest {};

TEST_F(OidTable, LengthRulesAndFamilySupport) {
  Load(kFamilies);
  const int families[] = {1, 2, 3, 7};
  for (const Row& row : kRows) {
    for (std::size_t f = 0; f < 4; ++f) {
      SCOPED_TRACE(::testing::Message() << row.what << " on family " << families[f]);
      Answer a = row.set ? Set(row.oid, row.payload, f) : Query(row.oid, std::uint32_t(row.payload.size()), f);
      EXPECT_EQ(a.status, row.expect[f]);
      if (row.expect[f] == OK) {
        EXPECT_EQ(a.transferred, row.count[f]);
      }
      if (row.expect[f] == IL || row.expect[f] == Status::BufferTooShort) {
        EXPECT_EQ(a.needed, row.count[f]);
      }
    }
  }
}

TEST_F(OidTable, NullBufferWithLengthIsRefusedNotRead) {
  Load(kFamilies);
  wc::ndis::Request r;
  r.oid = OID_SSID;
  r.length = 36;
  r.buffer = nullptr;
  EXPECT_EQ(driver_->request(H(), r), Status::InvalidData);
  r.oid = 0x12345678;
  EXPECT_EQ(driver_->request(H(), r), Status::NotSupported);
  r.oid = OID_SSID;
  r.type = static_cast<wc::ndis::RequestType>(7);
  r.buffer = nullptr;
  r.length = 0;
  EXPECT_EQ(driver_->request(H(), r), Status::NotSupported);
}

TEST_F(OidTable, IdentityValuesPerFamily) {
  Load(kFamilies);
  const std::uint32_t versions[] = {3, 5, 0, 5};
  for (std::size_t f = 0; f < 4; ++f) EXPECT_EQ(QueryU32(OID_VERSION, f), versions[f]) << f;
  // Regulatory domain in EEPROM word 19, environment flag in MAC register 0x2F4.
  EXPECT_EQ(Set(OID_EEPROM, {1, 1, 19, 0, 0, 0}, 0).status, OK);
  Answer e = Query(OID_EEPROM, 6, 0);
  ASSERT_EQ(e.status, OK);
  EXPECT_EQ(e.data[4] | (e.data[5] << 8), 0x31);
  EXPECT_EQ(e.data[2], 19);
  std::vector<std::uint8_t> reg = Z(12);
  reg[0] = 1;
  std::memcpy(reg.data() + 4, Le32(0x2F4).data(), 4);
  EXPECT_EQ(Set(OID_MAC_REG, reg, 0).status, OK);
  Answer m = Query(OID_MAC_REG, 12, 0);
  EXPECT_EQ(U32(m.data, 8) & (1u << 30), 1u << 30);
  EXPECT_EQ(Set(OID_MAC_REG, reg, 1).status, OK);
  EXPECT_EQ(U32(Query(OID_MAC_REG, 12, 1).data, 8) & (1u << 30), 0u);
  // Driver version as major.minor halves; the friendly name carries the model code at offset 10.
  EXPECT_EQ(QueryU32(0x00010116, 1), 0x00050010u);
  auto cards = driver_->cards();
  EXPECT_EQ(cards[0].friendlyName.substr(10, 7), "RW1100B");
  EXPECT_EQ(cards[1].friendlyName.substr(10, 7), "RW1200G");
  EXPECT_EQ(cards[2].friendlyName.substr(10, 7), "RW1330D");
  EXPECT_EQ(cards[3].friendlyName.substr(10, 7), "RW1300D");
  auto devs = driver_->devices();
  ASSERT_EQ(devs.size(), 4u);
  EXPECT_EQ(devs[0].hardwareIds.at(0), "PCI\\VEN_1D9C&DEV_0110");
  EXPECT_EQ(devs[2].hardwareIds.at(0), "USB\\Vid_2B7A&Pid_0133");
  EXPECT_EQ(devs[1].driverKeyName, "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0002");
  EXPECT_EQ(driver_->netCardRegistryPath(),
            "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}");
}

std::vector<int> Channels(const Answer& a) {
  std::vector<int> out;
  for (std::uint32_t i = 0; i < U32(a.data, 0); ++i) out.push_back(a.data[4 + i]);
  return out;
}

TEST_F(OidTable, ChannelListsFollowCountryAndBand) {
  Load(kFamilies);
  // 802.11b card without a country setting: channels of EEPROM domain 0x31.
  EXPECT_EQ(Channels(Query(OID_CHANNELS, 68, 0)), (std::vector<int>{10, 11}));
  // 802.11g card in the US: 1-11 only.
  EXPECT_EQ(Channels(Query(OID_CHANNELS, 68, 1)).size(), 11u);
  // Dual band in Germany: 1-13 first, then the 5 GHz channels.
  auto de = Channels(Query(OID_CHANNELS, 68, 3));
  ASSERT_EQ(de.size(), 13u + 8u + 11u);
  EXPECT_EQ(de[12], 13);
  EXPECT_EQ(de[13], 36);
  SetU32(OID_BAND, 2, 3);
  auto five = Channels(Query(OID_CHANNELS, 68, 3));
  EXPECT_EQ(five.front(), 36);
  EXPECT_EQ(five.size(), 19u);
  SetU32(OID_BAND, 3, 3);
  EXPECT_EQ(Set(OID_COUNTRY, {'J', 'P', ' '}, 3).status, OK);
  Answer c = Query(OID_COUNTRY, 3, 3);
  EXPECT_EQ(std::string(c.data.begin(), c.data.begin() + 2), "JP");
  auto jp = Channels(Query(OID_CHANNELS, 68, 3));
  EXPECT_EQ(jp[13], 14);
  EXPECT_EQ(jp.back(), 252);
}

TEST_F(OidTable, CountryListWalk) {
  Load(kFamilies);
  Answer probe = Query(OID_COUNTRY_LIST, 0, 1);
  ASSERT_EQ(probe.status, Status::BufferTooShort);
  Answer list = Query(OID_COUNTRY_LIST, probe.needed, 1);
  ASSERT_EQ(list.status, OK);
  ASSERT_EQ(list.transferred, probe.needed);
  std::vector<std::string> codes;
  std::size_t off = 4;
  for (std::uint32_t i = 0; i < U32(list.data, 0); ++i) {
    std::uint32_t len = U32(list.data, off);
    ASSERT_GE(len, 7u);
    codes.emplace_back(reinterpret_cast<const char*>(list.data.data() + off + 4));
    off += len;
  }
  EXPECT_EQ(off, list.transferred);
  EXPECT_EQ(codes.front(), "US");
  EXPECT_EQ(codes.back(), "EU");
}

TEST_F(OidTable, RatesReadBackAsSet) {
  Load(kFamilies);
  // The full automatic list of each family comes back as it was started.
  Answer b = Query(OID_RATES, 16, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(b.data.begin(), b.data.begin() + 5), (std::vector<std::uint8_t>{2, 4, 11, 22, 0}));
  Answer g = Query(OID_RATES, 16, 1);
  EXPECT_EQ(g.data[11], 108);
  EXPECT_EQ(Set(OID_RATES, Rates({12}, 16), 1).status, OK);
  Answer one = Query(OID_RATES, 16, 1);
  EXPECT_EQ(one.data[0], 12);
  EXPECT_EQ(one.data[1], 0);
}

TEST_F(OidTable, ConfigurationCarriesFrequency) {
  Load(kFamilies);
  std::vector<std::uint8_t> cfg = Z(32);
  std::memcpy(cfg.data(), Le32(32).data(), 4);
  std::memcpy(cfg.data() + 4, Le32(0).data(), 4);          // 0 keeps the beacon period
  std::memcpy(cfg.data() + 12, Le32(2437000).data(), 4);   // channel 6
  EXPECT_EQ(Set(OID_CONFIG, cfg, 1).status, OK);
  Answer a = Query(OID_CONFIG, 32, 1);
  EXPECT_EQ(U32(a.data, 0), 32u);
  EXPECT_EQ(U32(a.data, 4), 100u);
  EXPECT_EQ(U32(a.data, 12), 2437000u);
  std::memcpy(cfg.data() + 4, Le32(5).data(), 4);  // below the minimum: clamped
  EXPECT_EQ(Set(OID_CONFIG, cfg, 1).status, OK);
  EXPECT_EQ(U32(Query(OID_CONFIG, 32, 1).data, 4), 20u);
}

}  // namespace
