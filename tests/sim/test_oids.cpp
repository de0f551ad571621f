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

// These aliases keep a table row on one or two lines. BufferTooShort is used in a few rows and is
// spelled out in full there.
constexpr Status OK = Status::Success, NS = Status::NotSupported, IL = Status::InvalidLength,
                 ID = Status::InvalidData, FL = Status::Failure;

// One request together with the answer it should get from each of the four cards. Both arrays are
// indexed by card position in kFamilies, not by family number, so family 7 is found at index 3.
struct Row {
  const char* what;
  std::uint32_t oid;
  // Chooses between Set and Query, and with that how payload is used.
  bool set;
  // A query passes on just payload.size(), so the bytes inside make no difference there. An empty
  // vector asks with length 0, which is how the size probes are written.
  std::vector<std::uint8_t> payload;  // set: the payload; query: its size gives the length
  Status expect[4];                   // families 1, 2, 3, 7
  // Which field this is compared with depends on the expected status of the same column. In "rates
  // query 8", {OK, IL, OK, IL} with {8, 16, 8, 16} means 8 bytes transferred on families 1 and 3,
  // but 16 bytes needed on families 2 and 7. For InvalidData, NotSupported and Failure the number
  // is not compared at all, so the zeros there are only fillers.
  std::uint32_t count[4];             // bytes transferred on success, bytes needed otherwise
};

// In a query row this stands for a buffer length, in a set row for a payload of n zero bytes.
std::vector<std::uint8_t> Z(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }
// Puts a 32-bit value first and fills up with zeros to n bytes, so V(33, 36) is a 36-byte SSID
// payload whose length field says 33. With n above 4 it also builds requests that are wrong in
// length only, such as V(1000, 8). An n below 4 would cut the value itself.
std::vector<std::uint8_t> V(std::uint32_t v, std::size_t n = 4) {
  auto b = Le32(v);
  b.resize(n, 0);
  return b;
}
// Each byte is a rate in units of 500 kb/s: 2 is 1 Mb/s, 22 is 11 Mb/s and 108 is 54 Mb/s. Unused
// places up to n stay zero. The resize would drop rates if the list were longer than n.
std::vector<std::uint8_t> Rates(std::initializer_list<std::uint8_t> r, std::size_t n) {
  std::vector<std::uint8_t> b(r);
  b.resize(n, 0);
  return b;
}
// Lays out three 32-bit fields, namely total length 28, key index and key length, followed by 16
// zero bytes of key material. The total stays 28 whatever len says, so a 13-byte key fits (12 + 13
// = 25) and a bad len changes nothing but its own field.
std::vector<std::uint8_t> WepKey(std::uint32_t index, std::uint32_t len) {
  std::vector<std::uint8_t> b = Z(28);
  std::memcpy(b.data(), Le32(28).data(), 4);
  std::memcpy(b.data() + 4, Le32(index).data(), 4);
  std::memcpy(b.data() + 8, Le32(len).data(), 4);
  return b;
}
// The size is fixed at 1540 bytes: a 4-byte count and room for 128 entries of 12 bytes (4 + 128 *
// 12). Each entry begins with its own length field. The buffer does not grow with count, so a
// count of 129 passes the length rule and has to be refused for its value.
std::vector<std::uint8_t> AccessList(std::uint32_t count, std::uint32_t entryLength) {
  std::vector<std::uint8_t> b = Z(1540);
  std::memcpy(b.data(), Le32(count).data(), 4);
  // The count written above may be larger than the room behind it. Without the limit, a count of
  // 129 would write entry 128 at offset 4 + 12 * 128 = 1540, just past the end of the vector.
  for (std::uint32_t k = 0; k < std::min<std::uint32_t>(count, 128); ++k)
    std::memcpy(b.data() + 4 + 12 * k, Le32(entryLength).data(), 4);
  return b;
}

// The rows run from top to bottom on one loaded set of cards, so their order matters. The "query
// before set" rows expect Failure because no earlier row has successfully set that OID; a working
// set placed above them would break that expectation. Refused sets above them are harmless, and
// also show that a rejected request leaves nothing to fetch. Where a payload is wrong in both
// length and value, the length is reported: the 16-byte unknown rate gives InvalidLength on
// families 1 and 3, which take 8 bytes, and InvalidData on the others.
const Row kRows[] = {
    {"version", OID_WLAN_INTERFACE_VERSION, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"version, larger buffer", OID_WLAN_INTERFACE_VERSION, false, Z(8), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"version, short buffer", OID_WLAN_INTERFACE_VERSION, false, Z(3), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"version is read-only", OID_WLAN_INTERFACE_VERSION, true, V(5), {NS, NS, NS, NS}, {0, 0, 0, 0}},
    {"ssid", OID_WLAN_SSID, false, Z(36), {OK, OK, OK, OK}, {36, 36, 36, 36}},
    {"ssid, short", OID_WLAN_SSID, false, Z(35), {IL, IL, IL, IL}, {36, 36, 36, 36}},
    {"ssid set, short", OID_WLAN_SSID, true, Z(35), {IL, IL, IL, IL}, {36, 36, 36, 36}},
    {"ssid set, length 33", OID_WLAN_SSID, true, V(33, 36), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"bssid set", OID_WLAN_BSSID, true, Z(6), {OK, OK, OK, OK}, {6, 6, 6, 6}},
    {"bssid mode 4", OID_WLAN_BSSID_MODE, true, V(4), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"tx power 7 mW", OID_WLAN_TX_POWER_LIMIT, true, V(7), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"tx power maximum", OID_WLAN_TX_POWER_LIMIT, true, V(0xFFFFFFFF), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"infrastructure 2", OID_WLAN_INFRASTRUCTURE_MODE, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"rates query 16", OID_WLAN_DESIRED_RATES, false, Z(16), {OK, OK, OK, OK}, {8, 16, 8, 16}},
    {"rates query 8", OID_WLAN_DESIRED_RATES, false, Z(8), {OK, IL, OK, IL}, {8, 16, 8, 16}},
    {"rates set 8 bytes", OID_WLAN_DESIRED_RATES, true, Rates({2, 4, 11, 22}, 8), {OK, IL, OK, IL}, {8, 16, 8, 16}},
    {"rates set 16 bytes, 54M", OID_WLAN_DESIRED_RATES, true, Rates({108}, 16), {IL, OK, IL, OK}, {8, 16, 8, 16}},
    {"rates set unknown rate", OID_WLAN_DESIRED_RATES, true, Rates({2, 5}, 16), {IL, ID, IL, ID}, {8, 0, 8, 0}},
    {"rates set empty", OID_WLAN_DESIRED_RATES, true, Z(16), {IL, ID, IL, ID}, {8, 0, 8, 0}},
    {"configuration, bad frequency", OID_WLAN_CONFIGURATION, true, [] { auto b = Z(32); b[12] = 1; return b; }(),
     {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"statistics", OID_WLAN_STATISTICS, false, Z(176), {OK, OK, OK, OK}, {176, 176, 176, 176}},
    {"statistics, short", OID_WLAN_STATISTICS, false, Z(175), {IL, IL, IL, IL}, {176, 176, 176, 176}},
    {"wep key length 7", OID_WLAN_ADD_WEP, true, WepKey(0x80000000, 7), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"wep key index 4", OID_WLAN_ADD_WEP, true, WepKey(4, 5), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"wep key 13 bytes", OID_WLAN_ADD_WEP, true, WepKey(0x80000001, 13), {OK, OK, OK, OK}, {28, 28, 28, 28}},
    {"remove key 4", OID_WLAN_REMOVE_WEP, true, V(4), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"disassociate", OID_WLAN_DISASSOCIATE, true, {}, {OK, OK, OK, OK}, {0, 0, 0, 0}},
    {"disassociate with data", OID_WLAN_DISASSOCIATE, true, Z(4), {IL, IL, IL, IL}, {0, 0, 0, 0}},
    {"power mode 3", OID_WLAN_POWER_MODE, true, V(3), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"scan list, size probe", OID_WLAN_BSSID_LIST, false, {}, {Status::BufferTooShort, Status::BufferTooShort,
     Status::BufferTooShort, Status::BufferTooShort}, {4, 4, 4, 4}},
    {"auth mode 3", OID_WLAN_AUTHENTICATION_MODE, true, V(3), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"wep status 2 cannot be set", OID_WLAN_WEP_STATUS, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"link quality", OID_WLAN_LINK_QUALITY, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"key transform query before set", OID_WLAN_KEY_TRANSFORM, false, Z(17), {FL, FL, FL, FL}, {0, 0, 0, 0}},
    {"key transform set 16 bytes", OID_WLAN_KEY_TRANSFORM, true, Z(16), {IL, IL, IL, IL}, {17, 17, 17, 17}},
    {"key transform direction 2", OID_WLAN_KEY_TRANSFORM, true, [] { auto b = Z(17); b[16] = 2; return b; }(),
     {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"tx bytes", OID_WLAN_TX_BYTES, false, Z(8), {OK, OK, OK, OK}, {8, 8, 8, 8}},
    {"tx bytes, 4-byte buffer", OID_WLAN_TX_BYTES, false, Z(4), {IL, IL, IL, IL}, {8, 8, 8, 8}},
    {"hardware radio", OID_WLAN_HW_RADIO, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"11b access-point mode", OID_WLAN_AP_MODE_11B, false, Z(4), {OK, NS, OK, NS}, {4, 0, 4, 0}},
    {"station list", OID_WLAN_STATION_LIST, false, Z(724), {OK, NS, OK, OK}, {724, 0, 724, 724}},
    {"device type", OID_WLAN_DEVICE_TYPE, false, Z(4), {NS, OK, NS, OK}, {0, 4, 0, 4}},
    {"device type 3", OID_WLAN_DEVICE_TYPE, true, V(3), {NS, ID, NS, ID}, {0, 0, 0, 0}},
    {"ap parameters", OID_WLAN_AP_PARAMS, false, Z(20), {NS, OK, NS, OK}, {0, 20, 0, 20}},
    {"station details", OID_WLAN_STATION_DETAILS, false, Z(3588), {NS, OK, NS, OK}, {0, 3588, 0, 3588}},
    {"channel list", OID_WLAN_CHANNEL_LIST, false, Z(68), {OK, OK, OK, OK}, {68, 68, 68, 68}},
    {"software radio", OID_WLAN_SW_RADIO, true, V(1), {NS, OK, OK, OK}, {0, 4, 4, 4}},
    {"band", OID_WLAN_BAND, true, V(3), {NS, NS, OK, OK}, {0, 0, 4, 4}},
    {"band 4", OID_WLAN_BAND, true, V(4), {NS, NS, ID, ID}, {0, 0, 0, 0}},
    {"access-control mode 3", OID_WLAN_AP_AC_MODE, true, V(3), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"accept list of 129", OID_WLAN_ACCEPT_LIST, true, AccessList(129, 12), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"deny list entry length 11", OID_WLAN_DENY_LIST, true, AccessList(1, 11), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"deny list, short", OID_WLAN_DENY_LIST, true, Z(1539), {IL, IL, IL, IL}, {1540, 1540, 1540, 1540}},
    {"country", OID_WLAN_COUNTRY, false, Z(3), {NS, OK, OK, OK}, {0, 3, 3, 3}},
    {"country XX", OID_WLAN_COUNTRY, true, {'X', 'X', ' '}, {NS, ID, ID, ID}, {0, 0, 0, 0}},
    {"country list probe", OID_WLAN_COUNTRY_LIST, false, {}, {NS, Status::BufferTooShort, Status::BufferTooShort,
     Status::BufferTooShort}, {0, 148, 148, 148}},
    {"cisco-compatible settings", OID_WLAN_CCX_SETTINGS, false, Z(8), {NS, OK, NS, OK}, {0, 8, 0, 8}},
    {"register read, op 0", OID_WLAN_REGISTER_READ, true, Z(12), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"eeprom read, bad header", OID_WLAN_EEPROM_READ, true, {1, 0, 19, 0, 0, 0}, {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"error counters", OID_WLAN_ERROR_COUNTERS, false, Z(16), {OK, OK, OK, OK}, {16, 16, 16, 16}},
    {"11b command", OID_WLAN_COMMAND_806, true, {}, {OK, NS, OK, NS}, {0, 0, 0, 0}},
    {"unknown private OID", 0xFFA0C7FF, false, Z(64), {NS, NS, NS, NS}, {0, 0, 0, 0}},
    {"frames sent, 4 bytes", OID_GEN_XMIT_OK, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"frames sent, 8 bytes", OID_GEN_XMIT_OK, false, Z(8), {OK, OK, OK, OK}, {8, 8, 8, 8}},
    {"own address", OID_802_3_CURRENT_ADDRESS, false, Z(6), {OK, OK, OK, OK}, {6, 6, 6, 6}},
    {"own address, short", OID_802_3_CURRENT_ADDRESS, false, Z(5), {IL, IL, IL, IL}, {6, 6, 6, 6}},
    {"bssid, not associated", OID_WLAN_BSSID, false, Z(6), {FL, FL, FL, FL}, {0, 0, 0, 0}},
    {"bssid, short", OID_WLAN_BSSID, false, Z(5), {IL, IL, IL, IL}, {6, 6, 6, 6}},
    {"bssid set, short", OID_WLAN_BSSID, true, Z(5), {IL, IL, IL, IL}, {6, 6, 6, 6}},
    {"signal", OID_WLAN_RSSI, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"infrastructure", OID_WLAN_INFRASTRUCTURE_MODE, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"fragmentation", OID_WLAN_FRAGMENTATION_THRESHOLD, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"fragmentation set", OID_WLAN_FRAGMENTATION_THRESHOLD, true, V(1000), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"fragmentation set, 8 bytes", OID_WLAN_FRAGMENTATION_THRESHOLD, true, V(1000, 8), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"rts", OID_WLAN_RTS_THRESHOLD, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"rts set, short", OID_WLAN_RTS_THRESHOLD, true, Z(2), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"antenna count", OID_WLAN_NUMBER_OF_ANTENNAS, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"rx antenna", OID_WLAN_RX_ANTENNA, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"rx antenna diversity", OID_WLAN_RX_ANTENNA, true, V(0xFFFFFFFF), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"rx antenna 2", OID_WLAN_RX_ANTENNA, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"configuration", OID_WLAN_CONFIGURATION, false, Z(32), {OK, OK, OK, OK}, {32, 32, 32, 32}},
    {"configuration, short", OID_WLAN_CONFIGURATION, false, Z(31), {IL, IL, IL, IL}, {32, 32, 32, 32}},
    {"power mode", OID_WLAN_POWER_MODE, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"auth mode", OID_WLAN_AUTHENTICATION_MODE, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"start scan", OID_WLAN_BSSID_LIST_SCAN, true, {}, {OK, OK, OK, OK}, {0, 0, 0, 0}},
    {"start scan with data", OID_WLAN_BSSID_LIST_SCAN, true, Z(4), {IL, IL, IL, IL}, {0, 0, 0, 0}},
    {"start scan is set-only", OID_WLAN_BSSID_LIST_SCAN, false, Z(4), {NS, NS, NS, NS}, {0, 0, 0, 0}},
    {"wep status", OID_WLAN_WEP_STATUS, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"preamble", OID_WLAN_PREAMBLE_TYPE, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"preamble, short", OID_WLAN_PREAMBLE_TYPE, false, Z(3), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"preamble 3", OID_WLAN_PREAMBLE_TYPE, true, V(3), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"rx bytes", OID_WLAN_RX_BYTES, false, Z(8), {OK, OK, OK, OK}, {8, 8, 8, 8}},
    {"scan state", OID_WLAN_SCAN_STATE, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"environment", OID_WLAN_ENVIRONMENT_CONDITION, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"environment 2", OID_WLAN_ENVIRONMENT_CONDITION, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"11b access-point mode 2", OID_WLAN_AP_MODE_11B, true, V(2), {ID, NS, ID, NS}, {0, 0, 0, 0}},
    {"ap parameters set", OID_WLAN_AP_PARAMS, true, Z(20), {NS, OK, NS, OK}, {0, 20, 0, 20}},
    {"ap parameters set, short", OID_WLAN_AP_PARAMS, true, Z(19), {NS, IL, NS, IL}, {0, 20, 0, 20}},
    {"contention-free burst", OID_WLAN_CFB_MODE, true, V(0), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"contention-free burst 2", OID_WLAN_CFB_MODE, true, V(2), {ID, ID, ID, ID}, {0, 0, 0, 0}},
    {"cisco-compatible set", OID_WLAN_CCX_SETTINGS, true, V(0x100, 8), {NS, OK, NS, OK}, {0, 8, 0, 8}},
    {"register read, query before set", OID_WLAN_REGISTER_READ, false, Z(12), {FL, FL, FL, FL}, {0, 0, 0, 0}},
    {"eeprom read, query before set", OID_WLAN_EEPROM_READ, false, Z(6), {FL, FL, FL, FL}, {0, 0, 0, 0}},
    {"link speed", OID_GEN_LINK_SPEED, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"media state", OID_GEN_MEDIA_CONNECT_STATUS, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"driver version", OID_GEN_VENDOR_DRIVER_VERSION, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"driver version, short", OID_GEN_VENDOR_DRIVER_VERSION, false, Z(3), {IL, IL, IL, IL}, {4, 4, 4, 4}},
    {"frames received", OID_GEN_RCV_OK, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"send errors", OID_GEN_XMIT_ERROR, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"receive errors", OID_GEN_RCV_ERROR, false, Z(4), {OK, OK, OK, OK}, {4, 4, 4, 4}},
    {"receive errors, short", OID_GEN_RCV_ERROR, false, Z(3), {IL, IL, IL, IL}, {4, 4, 4, 4}},
};

// Adds nothing to SimTest and serves to group the tests under one name. Googletest builds a new
// fixture object for each test, and each test loads kFamilies itself before its first request.
class OidTable : public SimTest {};

// Sends every row to all four cards. The status is compared every time, the byte count only where
// the expected status gives it a meaning.
TEST_F(OidTable, LengthRulesAndFamilySupport) {
  Load(kFamilies);
  // Used only for the failure message. The requests themselves take the card index f.
  const int families[] = {1, 2, 3, 7};
  for (const Row& row : kRows) {
    for (std::size_t f = 0; f < 4; ++f) {
      // All rows fail at the same source lines, so the trace is what tells which row and family
      // went wrong.
      SCOPED_TRACE(::testing::Message() << row.what << " on family " << families[f]);
      Answer a = row.set ? Set(row.oid, row.payload, f) : Query(row.oid, std::uint32_t(row.payload.size()), f);
      EXPECT_EQ(a.status, row.expect[f]);
      // A successful answer reports what it moved, which can be less than the buffer offered: the
      // version query with 8 bytes still transfers 4.
      if (row.expect[f] == OK) {
        EXPECT_EQ(a.transferred, row.count[f]);
      }
      // Both length errors must tell the caller how large the buffer has to be, so that a second
      // try can succeed.
      if (row.expect[f] == IL || row.expect[f] == Status::BufferTooShort) {
        EXPECT_EQ(a.needed, row.count[f]);
      }
    }
  }
}

// Reuses one Request for three calls, changing fields in between, so each call inherits whatever
// was not reassigned. Together they show which check wins when more than one thing is wrong.
TEST_F(OidTable, NullBufferWithLengthIsRefusedNotRead) {
  Load(kFamilies);
  wc::ndis::Request r;
  r.oid = OID_WLAN_SSID;
  r.length = 36;
  r.buffer = nullptr;
  EXPECT_EQ(driver_->request(H(), r), Status::InvalidData);
  // The buffer is still null with length 36, yet the expected status changes: an unknown OID is
  // reported ahead of the bad buffer.
  r.oid = 0x12345678;
  EXPECT_EQ(driver_->request(H(), r), Status::NotSupported);
  r.oid = OID_WLAN_SSID;
  // The OID is a supported one again and the length drops to 0 below, so the request type is left
  // as the reason for the refusal.
  r.type = static_cast<wc::ndis::RequestType>(7);
  r.buffer = nullptr;
  r.length = 0;
  EXPECT_EQ(driver_->request(H(), r), Status::NotSupported);
}

// Checks values that tell the cards apart: interface version, EEPROM and register contents, names,
// hardware IDs and registry keys.
TEST_F(OidTable, IdentityValuesPerFamily) {
  Load(kFamilies);
  // Indexed by card like the table columns. Family 3 answers 0, which is a regular successful
  // value here and not a sign of failure.
  const std::uint32_t versions[] = {3, 5, 0, 5};
  for (std::size_t f = 0; f < 4; ++f) EXPECT_EQ(QueryU32(OID_WLAN_INTERFACE_VERSION, f), versions[f]) << f;
  // Regulatory domain in EEPROM word 19, environment flag in MAC register 0x2F4.
  EXPECT_EQ(Set(OID_WLAN_EEPROM_READ, {1, 1, 19, 0, 0, 0}, 0).status, OK);
  // Reading the EEPROM takes two requests: the set names the word, and the query on the same OID
  // and card fetches the result.
  Answer e = Query(OID_WLAN_EEPROM_READ, 6, 0);
  // Stops the test here on failure, because the next lines index into the data.
  ASSERT_EQ(e.status, OK);
  // The word comes back low byte first in bytes 4 and 5. 0x31 is 49, the regDomain given to the
  // first card in kFamilies.
  EXPECT_EQ(e.data[4] | (e.data[5] << 8), 0x31);
  // The answer repeats the word number from byte 2 of the request, which ties the value to the
  // word asked for.
  EXPECT_EQ(e.data[2], 19);
  // Register requests use 12 bytes: the operation in byte 0, the register address at offset 4 and
  // the value read at offset 8. The operation must be filled in, as the table shows an all-zero
  // request being refused.
  std::vector<std::uint8_t> reg = Z(12);
  reg[0] = 1;
  std::memcpy(reg.data() + 4, Le32(0x2F4).data(), 4);
  EXPECT_EQ(Set(OID_WLAN_REGISTER_READ, reg, 0).status, OK);
  Answer m = Query(OID_WLAN_REGISTER_READ, 12, 0);
  // Bit 30 follows environmentFixed, which is true for the first card only. The same read on the
  // second card below must find the bit clear, so a constant value could not pass both checks.
  EXPECT_EQ(U32(m.data, 8) & (1u << 30), 1u << 30);
  EXPECT_EQ(Set(OID_WLAN_REGISTER_READ, reg, 1).status, OK);
  EXPECT_EQ(U32(Query(OID_WLAN_REGISTER_READ, 12, 1).data, 8) & (1u << 30), 0u);
  // Driver version as major.minor halves; the friendly name carries the model code at offset 10.
  EXPECT_EQ(QueryU32(OID_GEN_VENDOR_DRIVER_VERSION, 1), 0x00050010u);
  // The cards are listed in kFamilies order. Mind the last two model codes: family 3 is RW1330D
  // and family 7 is RW1300D.
  auto cards = driver_->cards();
  EXPECT_EQ(cards[0].friendlyName.substr(10, 7), "RW1100B");
  EXPECT_EQ(cards[1].friendlyName.substr(10, 7), "RW1200G");
  EXPECT_EQ(cards[2].friendlyName.substr(10, 7), "RW1330D");
  EXPECT_EQ(cards[3].friendlyName.substr(10, 7), "RW1300D");
  auto devs = driver_->devices();
  // Guards the indexing below, which would run past the end if a device were absent.
  ASSERT_EQ(devs.size(), 4u);
  EXPECT_EQ(devs[0].hardwareIds.at(0), "PCI\\VEN_1D9C&DEV_0110");
  // Family 3 sits on USB, so its ID has the Vid/Pid form instead of the VEN/DEV form of the PCI
  // cards.
  EXPECT_EQ(devs[2].hardwareIds.at(0), "USB\\Vid_2B7A&Pid_0133");
  // The GUID is the Windows device class for network adapters. The second card has subkey 0002,
  // one more than its index, and the path checked next is the parent of these subkeys.
  EXPECT_EQ(devs[1].driverKeyName, "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0002");
  EXPECT_EQ(driver_->netCardRegistryPath(),
            "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}");
}

// Decodes a channel list answer: a 32-bit count, then one byte per channel from offset 4. The
// status is not looked at, so call it only with the answer to a query that succeeded, because the
// count is taken from the data.
std::vector<int> Channels(const Answer& a) {
  std::vector<int> out;
  for (std::uint32_t i = 0; i < U32(a.data, 0); ++i) out.push_back(a.data[4 + i]);
  return out;
}

// The steps on the last card build on each other: German list, 5 GHz only, both bands again, then
// Japan. Moving one of them changes what the later ones see.
TEST_F(OidTable, ChannelListsFollowCountryAndBand) {
  Load(kFamilies);
  // 802.11b card without a country setting: channels of EEPROM domain 0x31.
  EXPECT_EQ(Channels(Query(OID_WLAN_CHANNEL_LIST, 68, 0)), (std::vector<int>{10, 11}));
  // 802.11g card in the US: 1-11 only.
  EXPECT_EQ(Channels(Query(OID_WLAN_CHANNEL_LIST, 68, 1)).size(), 11u);
  // Dual band in Germany: 1-13 first, then the 5 GHz channels.
  auto de = Channels(Query(OID_WLAN_CHANNEL_LIST, 68, 3));
  // 13 channels at 2.4 GHz plus 8 and 11 in the two 5 GHz groups make 32. The assert also protects
  // the fixed indexes that follow.
  ASSERT_EQ(de.size(), 13u + 8u + 11u);
  // Indexes 12 and 13 are the seam between the bands: the last 2.4 GHz channel, directly followed
  // by the first 5 GHz one.
  EXPECT_EQ(de[12], 13);
  EXPECT_EQ(de[13], 36);
  // Band 2 leaves only the 5 GHz part, so the 32 channels shrink by 13 to 19.
  SetU32(OID_WLAN_BAND, 2, 3);
  auto five = Channels(Query(OID_WLAN_CHANNEL_LIST, 68, 3));
  EXPECT_EQ(five.front(), 36);
  EXPECT_EQ(five.size(), 19u);
  // Both bands must be on again before the Japanese list is read, since index 13 is expected to
  // hold a 2.4 GHz channel.
  SetU32(OID_WLAN_BAND, 3, 3);
  // A country is three bytes, here two letters and a space. The read-back below compares only the
  // two letters.
  EXPECT_EQ(Set(OID_WLAN_COUNTRY, {'J', 'P', ' '}, 3).status, OK);
  Answer c = Query(OID_WLAN_COUNTRY, 3, 3);
  EXPECT_EQ(std::string(c.data.begin(), c.data.begin() + 2), "JP");
  auto jp = Channels(Query(OID_WLAN_CHANNEL_LIST, 68, 3));
  // Channel 14 at index 13 means Japan has one 2.4 GHz channel more than Germany, where that index
  // already held 36.
  EXPECT_EQ(jp[13], 14);
  EXPECT_EQ(jp.back(), 252);
}

// Uses the usual two calls, first for the size and then for the data, and walks the records by
// their own length fields.
TEST_F(OidTable, CountryListWalk) {
  Load(kFamilies);
  // Length 0 is meant to fail; what matters is the needed size that comes with the failure.
  Answer probe = Query(OID_WLAN_COUNTRY_LIST, 0, 1);
  ASSERT_EQ(probe.status, Status::BufferTooShort);
  Answer list = Query(OID_WLAN_COUNTRY_LIST, probe.needed, 1);
  ASSERT_EQ(list.status, OK);
  ASSERT_EQ(list.transferred, probe.needed);
  std::vector<std::string> codes;
  // Skips the 32-bit record count at the start.
  std::size_t off = 4;
  for (std::uint32_t i = 0; i < U32(list.data, 0); ++i) {
    std::uint32_t len = U32(list.data, off);
    // The smallest record is a 4-byte length, two letters and a terminating zero, which makes 7.
    // The assert also keeps the walk moving, as a length of 0 would read the same record again and
    // again.
    ASSERT_GE(len, 7u);
    // The text starts after the length field and is read up to its zero byte, so each record has
    // to contain one.
    codes.emplace_back(reinterpret_cast<const char*>(list.data.data() + off + 4));
    off += len;
  }
  // The record lengths must add up to exactly the bytes transferred, with no gap or remainder
  // after the last record.
  EXPECT_EQ(off, list.transferred);
  EXPECT_EQ(codes.front(), "US");
  EXPECT_EQ(codes.back(), "EU");
}

TEST_F(OidTable, RatesReadBackAsSet) {
  Load(kFamilies);
  // The full automatic list of each family comes back as it was started.
  Answer b = Query(OID_WLAN_DESIRED_RATES, 16, 0);
  // Family 1 has the four 802.11b rates, and the zero behind them shows that the list ends there.
  EXPECT_EQ(std::vector<std::uint8_t>(b.data.begin(), b.data.begin() + 5), (std::vector<std::uint8_t>{2, 4, 11, 22, 0}));
  Answer g = Query(OID_WLAN_DESIRED_RATES, 16, 1);
  // Index 11 is the twelfth entry, so the list holds the four 802.11b and eight 802.11g rates with
  // 54 Mb/s last.
  EXPECT_EQ(g.data[11], 108);
  // 12 stands for 6 Mb/s. Setting one rate replaces the whole list, which is why the byte after it
  // must read 0 below.
  EXPECT_EQ(Set(OID_WLAN_DESIRED_RATES, Rates({12}, 16), 1).status, OK);
  Answer one = Query(OID_WLAN_DESIRED_RATES, 16, 1);
  EXPECT_EQ(one.data[0], 12);
  EXPECT_EQ(one.data[1], 0);
}

TEST_F(OidTable, ConfigurationCarriesFrequency) {
  Load(kFamilies);
  // The fields used here are the structure length at offset 0, the beacon period at 4 and the
  // frequency in kHz at 12. Channel 6 is 2407 + 5 * 6 = 2437 MHz, hence 2437000.
  std::vector<std::uint8_t> cfg = Z(32);
  std::memcpy(cfg.data(), Le32(32).data(), 4);
  std::memcpy(cfg.data() + 4, Le32(0).data(), 4);          // 0 keeps the beacon period
  std::memcpy(cfg.data() + 12, Le32(2437000).data(), 4);   // channel 6
  EXPECT_EQ(Set(OID_WLAN_CONFIGURATION, cfg, 1).status, OK);
  Answer a = Query(OID_WLAN_CONFIGURATION, 32, 1);
  EXPECT_EQ(U32(a.data, 0), 32u);
  // Still the period from before the set, since the request carried 0 in that field.
  EXPECT_EQ(U32(a.data, 4), 100u);
  EXPECT_EQ(U32(a.data, 12), 2437000u);
  std::memcpy(cfg.data() + 4, Le32(5).data(), 4);  // below the minimum: clamped
  // A period that is too small is accepted and raised to 20, unlike a bad frequency, which the
  // table expects to be refused with InvalidData.
  EXPECT_EQ(Set(OID_WLAN_CONFIGURATION, cfg, 1).status, OK);
  EXPECT_EQ(U32(Query(OID_WLAN_CONFIGURATION, 32, 1).data, 4), 20u);
}

}  // namespace
