// The adapter object's construction and status operations against the recording
// driver: the exact requests sent, the values handed back, and the fallbacks.
#include <cstring>

#include "driver/Adapter11b.h"
#include "driver/Adapter11g.h"
#include "driver/AdapterDualBand.h"
#include "tests/driver/DriverFixture.h"

namespace wc::test {
namespace {

using B = std::vector<std::uint8_t>;
using wc::ndis::Status;

class AdapterStatus : public DriverTest {};

// Codes 1, 2 and 7 are families of their own; 3 and 0 show that an unknown code falls back to
// family 1, in the reported family as well as in the class.
TEST_F(AdapterStatus, FamilyCodeSelectsClassAndDescriptions) {
  struct Case {
    int code;
    int family;
    const char* d1;
    const char* d2;
  } cases[] = {
      {1, 1, "Driver for KALDARION RW1100B Wireless LAN Cards",
       "Driver for KALDARION RE1100B-based Wireless LAN Adapters"},
      {2, 2, "velmor RW1200G Wireless LAN Adapter", "velmor RW1200G Wireless LAN Card"},
      {7, 7, "KALDARION RW1300D Dual-Band Wireless LAN Adapter", ""},
      {3, 1, "Driver for KALDARION RW1100B Wireless LAN Cards",
       "Driver for KALDARION RE1100B-based Wireless LAN Adapters"},
      {0, 1, "Driver for KALDARION RW1100B Wireless LAN Cards",
       "Driver for KALDARION RE1100B-based Wireless LAN Adapters"},
  };
  for (const auto& c : cases) {
    auto a = Make(c.code);
    int family = -1;
    EXPECT_TRUE(a->GetChipFamily(&family));
    EXPECT_EQ(family, c.family) << c.code;
    EXPECT_EQ(a->GetDescription1(), c.d1);
    EXPECT_EQ(a->GetDescription2(), c.d2);
    // Frequencies are in kHz: channel 6 is 2407 + 5 * 6 = 2437 MHz and channel 36 is 5000 + 5 * 36
    // = 5180 MHz. A number that is no channel gives 0. 257 must not be cut to a byte, or it would
    // pass for channel 1.
    EXPECT_EQ(a->GetFrequency(6), 2437000u);
    EXPECT_EQ(a->GetFrequency(36), 5180000u);
    EXPECT_EQ(a->GetFrequency(15), 0u);
    EXPECT_EQ(a->GetFrequency(257), 0u);
  }
  // The temporary adapter lives until the end of the whole statement, so the raw pointer is still
  // valid when it is compared.
  EXPECT_NE(dynamic_cast<CAdapter11b*>(Make(3).get()), nullptr);
  EXPECT_NE(dynamic_cast<CAdapter11g*>(Make(2).get()), nullptr);
  EXPECT_NE(dynamic_cast<CAdapterDualBand*>(Make(7).get()), nullptr);
  EXPECT_TRUE(driver_->requests().empty());  // construction asks the driver nothing
}

TEST_F(AdapterStatus, AdapterOnAnUnknownDeviceStillExistsAndEveryQueryFails) {
  // Built without Make, because the device name must differ from the one the recording driver
  // opens.
  auto a = CreateWlanAdapter(2, "\\Device\\{00000000-0000-0000-0000-000000000000}");
  // An answer is ready, so the failure below can only come from the device that did not open.
  driver_->AnswerDword(OID_GEN_MEDIA_CONNECT_STATUS, 0);
  int status = 9;
  EXPECT_FALSE(a->GetMediaConnectStatus(&status));
  EXPECT_EQ(status, 9);
  EXPECT_TRUE(a->SetRadio(TRUE));  // a set is never reported as failed
  // The recording driver turns away a wrong handle before it records, so nothing may show up here.
  EXPECT_TRUE(driver_->requests().empty());
}

TEST_F(AdapterStatus, SimpleQueriesSendTheirOidAndLength) {
  auto a = Make(2);
  driver_->AnswerDword(OID_GEN_MEDIA_CONNECT_STATUS, 1);
  driver_->Answer(OID_WLAN_BSSID, {0x00, 0x0a, 0xbc, 0x12, 0x34, 0xef});
  driver_->Answer(OID_802_3_CURRENT_ADDRESS, {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01});
  // The second byte is set on purpose, to show that it is dropped.
  driver_->AnswerDword(OID_WLAN_LINK_QUALITY, 0x1234);
  driver_->AnswerDword(OID_WLAN_NUMBER_OF_ANTENNAS, 1);

  int status = -1, quality = -1, antennas = -1;
  std::string bssid, mac;
  EXPECT_TRUE(a->GetMediaConnectStatus(&status));
  EXPECT_TRUE(a->GetBssid(&bssid));
  EXPECT_TRUE(a->GetCurrentAddress(&mac));
  EXPECT_TRUE(a->GetLinkQuality(&quality));
  EXPECT_TRUE(a->GetAntennaCount(&antennas));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(bssid, "00-0A-BC-12-34-EF");
  EXPECT_EQ(mac, "DE-AD-BE-EF-00-01");
  EXPECT_EQ(quality, 0x34);  // the lowest byte only
  EXPECT_EQ(antennas, 1);
  // The whole list is compared, so an additional, missing or reordered request fails the test as
  // well as a wrong length.
  EXPECT_EQ(driver_->requests(),
            (std::vector<Recorded>{Q(OID_GEN_MEDIA_CONNECT_STATUS, 4), Q(OID_WLAN_BSSID, 6),
                                   Q(OID_802_3_CURRENT_ADDRESS, 6), Q(OID_WLAN_LINK_QUALITY, 4),
                                   Q(OID_WLAN_NUMBER_OF_ANTENNAS, 4)}))
      << Describe(driver_->requests());
}

// No answer is scripted, so every query comes back as not supported. Each out parameter starts
// with a recognisable value that must still be there at the end.
TEST_F(AdapterStatus, FailedQueriesLeaveOutParameters) {
  auto a = Make(2);
  int i = 42, j = 43;
  std::string text = "before";
  WLAN_CONFIGURATION cfg;
  cfg.BeaconPeriod = 77;
  WLAN_AP_PARAMS ap{1, 2, 3, 4, 5};
  EXPECT_FALSE(a->GetMediaConnectStatus(&i));
  EXPECT_FALSE(a->GetBssid(&text));
  EXPECT_FALSE(a->GetCurrentAddress(&text));
  EXPECT_FALSE(a->GetLinkSpeed(&text));
  EXPECT_FALSE(a->GetTxRate(&i));
  EXPECT_FALSE(a->GetSignalStrength(&i, &j));
  EXPECT_FALSE(a->GetLinkQuality(&i));
  EXPECT_FALSE(a->GetConfiguration(&cfg, &i));
  EXPECT_FALSE(a->GetAntennaCount(&i));
  EXPECT_FALSE(a->GetScanState(&text, &i));
  EXPECT_FALSE(a->GetApParameters(&ap));
  EXPECT_EQ(i, 42);
  EXPECT_EQ(j, 43);
  EXPECT_EQ(text, "before");
  EXPECT_EQ(cfg.BeaconPeriod, 77u);
  EXPECT_EQ(ap.ApMode, 2u);
  // These getters fail silently; a failed driver version query, tested further down, shows a
  // message box.
  EXPECT_TRUE(boxes_->texts().empty());
}

// Only state 1 adds "Scanning..." to the text. Other values share the plain text, but the number
// itself is still handed back unchanged.
TEST_F(AdapterStatus, ScanStateText) {
  struct Case {
    DWORD state;
    const char* text;
  } cases[] = {{1, "Disconnected. Scanning..."}, {0, "Disconnected."}, {6, "Disconnected."}, {8, "Disconnected."}};
  auto a = Make(1);
  for (const auto& c : cases) {
    driver_->AnswerDword(OID_WLAN_SCAN_STATE, c.state);
    std::string text;
    int state = -1;
    EXPECT_TRUE(a->GetScanState(&text, &state));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(state, int(c.state));
  }
}

TEST_F(AdapterStatus, SsidIsEmptiedFirstAndCutTo32) {
  auto a = Make(2);
  std::string ssid = "previous";
  // Unlike the other getters, this one clears its text even when the query fails, so a caller
  // cannot go on showing an old network name.
  EXPECT_FALSE(a->GetSsid(&ssid));
  EXPECT_EQ(ssid, "");

  // The record is a 4-byte length followed by 32 bytes of name. A stated length of 40 would run
  // past the name field and has to be cut to 32: the alphabet and then "abcdef".
  B answer(36, 0);
  answer[0] = 40;  // more than 32
  for (int i = 0; i < 32; ++i) answer[4 + i] = BYTE('a' + i % 26);
  driver_->Answer(OID_WLAN_SSID, answer);
  EXPECT_TRUE(a->GetSsid(&ssid));
  EXPECT_EQ(ssid, "abcdefghijklmnopqrstuvwxyzabcdef");
  // The length field decides, not the size of the answer: the two x bytes after "home" are
  // ignored. The answer may also be shorter than the 36 bytes asked for.
  driver_->Answer(OID_WLAN_SSID, {4, 0, 0, 0, 'h', 'o', 'm', 'e', 'x', 'x'});
  EXPECT_TRUE(a->GetSsid(&ssid));
  EXPECT_EQ(ssid, "home");
  EXPECT_EQ(driver_->requests().back(), Q(OID_WLAN_SSID, 36));
}

// A speed of 55000 units of 100 bit/s is 5.5 Mbps. Speeds outside the table still return TRUE but
// leave the text alone, so callers should set a default first.
TEST_F(AdapterStatus, LinkSpeedTexts) {
  struct Case {
    DWORD speed;  // 100 bit/s units
    const char* text;
  } cases[] = {{10000, "1 Mbps"},   {20000, "2 Mbps"},   {55000, "5.5 Mbps"}, {60000, "6 Mbps"},
               {90000, "9 Mbps"},   {110000, "11 Mbps"}, {120000, "12 Mbps"}, {180000, "18 Mbps"},
               {240000, "24 Mbps"}, {360000, "36 Mbps"}, {480000, "48 Mbps"}, {540000, "54 Mbps"},
               {1000000, "unchanged"}, {0, "unchanged"}, {30000, "unchanged"}};
  auto a = Make(2);
  for (const auto& c : cases) {
    driver_->AnswerDword(OID_GEN_LINK_SPEED, c.speed);
    std::string text = "unchanged";
    EXPECT_TRUE(a->GetLinkSpeed(&text)) << c.speed;
    EXPECT_EQ(text, c.text) << c.speed;
  }
}

// Rates count in steps of 500 kbit/s, so 2 is 1 Mbps and 108 is 54 Mbps. The index is the
// one-based place in 2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108, and the highest one present
// wins, whatever the order. Index 0 means the family's full set: the first four for family 1, all
// twelve for families 2 and 7. That is why 2, 4, 11, 22 gives 0 for family 1 but 4 for family 2.
TEST_F(AdapterStatus, TxRateFromDesiredRates) {
  struct Case {
    int family;
    B rates;
    int index;
  } cases[] = {
      {1, {2, 4, 11, 22}, 0},
      {2, {2, 4, 11, 22}, 4},
      {7, {2, 4, 11, 22}, 4},
      {2, {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108}, 0},
      {7, {108, 96, 72, 48, 36, 24, 18, 12, 22, 11, 4, 2}, 0},
      {1, {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108}, 12},
      {2, {2, 108, 12}, 12},
      {2, {12}, 5},
      {2, {18, 0, 108}, 6},  // the list ends at its first zero
      {1, {11}, 3},
      {1, {0x82, 4}, 2},  // a byte with the basic-rate bit is no rate
      {2, {}, -7},        // an empty set leaves the index
      {2, {0x55, 0x33}, -7},
  };
  for (const auto& c : cases) {
    auto a = Make(c.family);
    B answer = c.rates;
    // Padding with zeros to the full 16 bytes also supplies the zero that ends the list.
    answer.resize(16, 0);
    driver_->Answer(OID_WLAN_DESIRED_RATES, answer);
    // No case expects -7 from a known rate, so it shows that the index was not written.
    int index = -7;
    EXPECT_TRUE(a->GetTxRate(&index));
    EXPECT_EQ(index, c.index) << "family " << c.family << " rates " << c.rates.size();
    // Every family asks with 16 bytes.
    EXPECT_EQ(driver_->requests(), (std::vector<Recorded>{Q(OID_WLAN_DESIRED_RATES, 16)}));
  }
}

// The cases fit 2 * (dBm + 90), held between 1 and 100: -65 gives 50, -20 would give 140 and
// becomes 100, and -90 would give 0 and becomes 1. A connected card therefore does not show 0
// percent.
TEST_F(AdapterStatus, SignalStrength) {
  struct Case {
    int dbm, percent;
  } cases[] = {{-40, 100}, {-20, 100}, {-65, 50}, {-89, 2}, {-90, 1}, {-95, 1}};
  auto a = Make(2);
  for (const auto& c : cases) {
    // The negative level travels as an unsigned 32-bit number and has to come back with its sign.
    driver_->AnswerDword(OID_WLAN_RSSI, DWORD(c.dbm));
    int percent = 0, dbm = 0;
    EXPECT_TRUE(a->GetSignalStrength(&percent, &dbm));
    EXPECT_EQ(percent, c.percent) << c.dbm;
    EXPECT_EQ(dbm, c.dbm);
  }
}

// On failure the call returns FALSE but still sets the value to 1, so a caller that ignores the
// result takes the radio as on. An answer of 2 bytes where 4 are due counts as a failure, even
// though the data would say "off".
TEST_F(AdapterStatus, RadioStateFallsBackToOn) {
  struct Case {
    const char* what;
    B data;
    DWORD transferred;
    bool fail;
    BOOL result;
    int value;
  } cases[] = {
      {"off", Le32(0), 4, false, TRUE, 0},
      {"on", Le32(1), 4, false, TRUE, 1},
      {"any other value is on", Le32(5), 4, false, TRUE, 1},
      {"query fails", {}, 0, true, FALSE, 1},
      {"short answer", Le32(0), 2, false, FALSE, 1},
  };
  for (const auto& c : cases) {
    auto a = Make(2);
    if (c.fail) driver_->Fail(OID_WLAN_HW_RADIO);
    else driver_->AnswerCount(OID_WLAN_HW_RADIO, c.data, c.transferred);
    int value = -1;
    EXPECT_EQ(a->GetRadioState(&value), c.result) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
  }
}

// The result is a sum of flags: 1 when the access-point query fails, 2 when the card is an access
// point, 4 when the infrastructure query fails and 8 when it answers. No answers at all gives 1 +
// 4 = 5; only the infrastructure answer gives 1 + 8 = 9. The type is 2 for an access point, 0 for
// infrastructure and 1 for ad hoc, so the driver's own 0 and 1 are swapped.
TEST_F(AdapterStatus, BssTypeResultByte) {
  struct Case {
    const char* what;
    int family;
    int apAnswer;  // -1: the access-point query fails
    int infraAnswer;  // -1: the infrastructure query fails
    int result;
    int type;
    std::vector<Recorded> requests;
  };
  // An access point ends the operation after one request; the infrastructure mode is asked only
  // when the first query fails or names a station.
  const Recorded q11b = Q(OID_WLAN_AP_MODE_11B, 4), q11g = Q(OID_WLAN_DEVICE_TYPE, 4),
                 qInfra = Q(OID_WLAN_INFRASTRUCTURE_MODE, 4);
  std::vector<Case> cases = {
      {"11b access point", 1, 1, 1, 2, 2, {q11b}},
      {"11b station, infrastructure", 1, 0, 1, 8, 0, {q11b, qInfra}},
      {"11b station, ad hoc", 1, 0, 0, 8, 1, {q11b, qInfra}},
      {"11b no AP answer, ad hoc", 1, -1, 0, 9, 1, {q11b, qInfra}},
      {"11b no answers", 1, -1, -1, 5, -5, {q11b, qInfra}},
      {"11b unknown infrastructure value", 1, 0, 2, 8, -5, {q11b, qInfra}},
      {"11b value 2 is no AP on the 11b OID", 1, 2, 1, 8, 0, {q11b, qInfra}},
      {"11g access point", 2, 2, 1, 2, 2, {q11g}},
      {"11g station", 2, 1, 1, 8, 0, {q11g, qInfra}},
      {"11g value 1 is a station", 2, 1, 0, 8, 1, {q11g, qInfra}},
      {"11g no AP answer", 2, -1, 1, 9, 0, {q11g, qInfra}},
      {"11g AP answer but no infrastructure answer", 2, 1, -1, 4, -5, {q11g, qInfra}},
      {"dual band access point", 7, 2, 0, 2, 2, {q11g}},
  };
  for (const auto& c : cases) {
    auto a = Make(c.family);
    // The two OIDs also differ in the value that means access point: 1 on the 11b one, 2 on the
    // other. The same number can thus mean opposite things, which the cases with 11b value 2 and
    // 11g value 1 check.
    DWORD apOid = c.family == 1 ? OID_WLAN_AP_MODE_11B : OID_WLAN_DEVICE_TYPE;
    if (c.apAnswer < 0) driver_->Fail(apOid);
    else driver_->AnswerDword(apOid, DWORD(c.apAnswer));
    if (c.infraAnswer < 0) driver_->Fail(OID_WLAN_INFRASTRUCTURE_MODE);
    else driver_->AnswerDword(OID_WLAN_INFRASTRUCTURE_MODE, DWORD(c.infraAnswer));
    // A type of -5 afterwards means that the call left it alone, as it does when the
    // infrastructure mode is missing or unknown.
    int type = -5;
    EXPECT_EQ(a->GetBssType(&type), c.result) << c.what;
    EXPECT_EQ(type, c.type) << c.what;
    EXPECT_EQ(driver_->requests(), c.requests) << c.what << "\n" << Describe(driver_->requests());
  }
}

// The channel is found by exact frequency: 2437500 kHz lies between channels and gives none.
// Channel 252 counts down from 256, 5000 + 5 * (252 - 256) = 4980 MHz.
TEST_F(AdapterStatus, ConfigurationChannelLookup) {
  struct Case {
    DWORD khz;
    int channel;
  } cases[] = {{2437000, 6}, {2484000, 14}, {5180000, 36}, {4980000, 252}, {2437500, -1}, {0, -1}};
  auto a = Make(2);
  for (const auto& c : cases) {
    // Eight numbers make the 32-byte record. The beacon period sits at offset 4, the ATIM window
    // at 8 and the frequency at 12; the 9s fill the part that must not reach the caller.
    driver_->Answer(OID_WLAN_CONFIGURATION, Le32s({32, 200, 5, c.khz, 9, 9, 9, 9}));
    WLAN_CONFIGURATION cfg;
    // Length and HopSet get values the driver does not send, so copying the whole record would be
    // noticed.
    cfg.Length = 1234;
    cfg.HopSet = 77;
    int channel = -1, beacon = -1;
    EXPECT_TRUE(a->GetConfigurationEx(&cfg, &channel, &beacon));
    EXPECT_EQ(channel, c.channel) << c.khz;
    EXPECT_EQ(beacon, 200);
    EXPECT_EQ(cfg.BeaconPeriod, 200u);
    EXPECT_EQ(cfg.ATIMWindow, 5u);
    EXPECT_EQ(cfg.DSConfig, c.khz);
    EXPECT_EQ(cfg.Length, 1234u);  // only offsets 4, 8 and 12 are copied
    EXPECT_EQ(cfg.HopSet, 77u);
    channel = -1;
    EXPECT_TRUE(a->GetConfiguration(&cfg, &channel));
    EXPECT_EQ(channel, c.channel);
  }
  EXPECT_EQ(driver_->requests().front(), Q(OID_WLAN_CONFIGURATION, 32));
}

// Only an answer of exactly 1 means one antenna; 0 and 7 are reported as 2, as is 2 itself.
TEST_F(AdapterStatus, AntennaCount) {
  struct Case {
    DWORD answer;
    int count;
  } cases[] = {{1, 1}, {2, 2}, {0, 2}, {7, 2}};
  auto a = Make(1);
  for (const auto& c : cases) {
    driver_->AnswerDword(OID_WLAN_NUMBER_OF_ANTENNAS, c.answer);
    int count = -1;
    EXPECT_TRUE(a->GetAntennaCount(&count));
    EXPECT_EQ(count, c.count);
  }
}

TEST_F(AdapterStatus, DriverVersionAndItsMessage) {
  auto a = Make(2);
  // The high word is the major and the low word the minor number, both written in decimal: 3 and
  // 0x12 = 18 give "3.18".
  driver_->AnswerDword(OID_GEN_VENDOR_DRIVER_VERSION, 0x00030012);
  std::string v = "x";
  EXPECT_TRUE(a->GetDriverVersion(&v));
  EXPECT_EQ(v, "3.18");
  EXPECT_TRUE(boxes_->texts().empty());
  // A failure keeps the earlier text and shows exactly one message, which reaches the recorder
  // through the fixture's notifier.
  driver_->Fail(OID_GEN_VENDOR_DRIVER_VERSION);
  EXPECT_FALSE(a->GetDriverVersion(&v));
  EXPECT_EQ(v, "3.18");
  EXPECT_EQ(boxes_->texts(), std::vector<std::string>{"Failed to read driver version"});
}

// Callers ask twice: first with no buffer, which returns FALSE but gives the size needed, then
// with a buffer of that size. A FALSE from the first call is therefore expected and not an error.
TEST_F(AdapterStatus, ScanListSizeProbeThenQuery) {
  auto a = Make(2);
  B list = Le32s({0});
  // A 4-byte count of zero and filler up to 300 bytes; the list is passed on as raw bytes, so its
  // content does not matter here.
  list.resize(300, 0x5A);
  driver_->Answer(OID_WLAN_BSSID_LIST, list);
  DWORD bytes = 0;
  EXPECT_FALSE(a->GetBssidList(nullptr, 0, &bytes));
  EXPECT_EQ(bytes, 300u);
  // Filled with 0xCC so that the recorded request can show whether the adapter cleared the buffer
  // before sending it.
  std::vector<BYTE> buf(bytes, 0xCC);
  EXPECT_TRUE(a->GetBssidList(buf.data(), bytes, &bytes));
  EXPECT_EQ(bytes, 300u);
  EXPECT_EQ(buf, list);
  ASSERT_EQ(driver_->requests().size(), 2u);
  EXPECT_EQ(driver_->requests()[0], Q(OID_WLAN_BSSID_LIST, 0, {}));
  EXPECT_EQ(driver_->requests()[1], Q(OID_WLAN_BSSID_LIST, 300));  // the buffer was zeroed first

  driver_->Fail(OID_WLAN_BSSID_LIST, 0);
  bytes = 99;
  EXPECT_FALSE(a->GetBssidList(nullptr, 0, &bytes));
  EXPECT_EQ(bytes, 0u);  // no count from the driver: 0, never a stale one

  // Stored little-endian, 0x5355 becomes the bytes 55 53, the letters "US". Three numbers make the
  // 12 bytes that the probe reports.
  driver_->Answer(OID_WLAN_COUNTRY_LIST, Le32s({1, 8, 0x5355}));
  EXPECT_FALSE(a->GetCountryList(nullptr, 0, &bytes));
  EXPECT_EQ(bytes, 12u);
  std::vector<BYTE> cbuf(bytes, 0xCC);
  EXPECT_TRUE(a->GetCountryList(cbuf.data(), bytes, &bytes));
  EXPECT_EQ(DecodeCountryList(cbuf.data(), bytes), std::vector<std::string>{"US"});
}

// A driver that claims to have written more than the buffer holds: the count the
// callers size their walk by never goes past the buffer.
TEST_F(AdapterStatus, VariableListCountsNeverExceedTheBuffer) {
  auto a = Make(2);
  for (DWORD oid : {DWORD(OID_WLAN_BSSID_LIST), DWORD(OID_WLAN_COUNTRY_LIST)}) {
    // A handler is needed for this, because the scripted answers limit their count to the buffer
    // themselves.
    driver_->Handle(oid, [](wc::ndis::Request& r) {
      if (r.buffer) std::memset(r.buffer, 0x11, r.length);
      r.bytesTransferred = r.length + 4096;
      return wc::ndis::Status::Success;
    });
  }
  std::vector<BYTE> buf(200, 0);
  DWORD bytes = 0;
  EXPECT_TRUE(a->GetBssidList(buf.data(), DWORD(buf.size()), &bytes));
  EXPECT_EQ(bytes, 200u);
  bytes = 0;
  // Only 64 of the 200 bytes are offered, so the limit has to come from the length passed in and
  // not from a fixed size.
  EXPECT_TRUE(a->GetCountryList(buf.data(), 64, &bytes));
  EXPECT_EQ(bytes, 64u);
}

TEST_F(AdapterStatus, CommandsWithoutData) {
  auto a = Make(1);
  // Even a refused scan returns TRUE, so the result of a command says nothing about whether the
  // driver accepted it.
  driver_->RefuseSet(OID_WLAN_BSSID_LIST_SCAN);
  EXPECT_TRUE(a->StartScan());
  EXPECT_TRUE(a->Disassociate());
  EXPECT_TRUE(a->SendCommand806());
  EXPECT_EQ(driver_->requests(), (std::vector<Recorded>{S(OID_WLAN_BSSID_LIST_SCAN, {}), S(OID_WLAN_DISASSOCIATE, {}),
                                                        S(OID_WLAN_COMMAND_806, {})}));
}

TEST_F(AdapterStatus, StationListsAndChannelList) {
  auto a = Make(1);
  // The record is a 4-byte count and 30 entries of 24 bytes, 4 + 24 * 30 = 724. The count of 99
  // has to be cut to 30, or a caller's loop would leave the array.
  B sl(WLAN_STATION_LIST::kSize, 0);
  wc::drv::StoreLe32(sl.data(), 99);  // more than the 30 of room
  sl[4 + 4] = 0x01;
  // Entry 29 starts at 4 + 24 * 29, and its station bytes begin 4 further on. Reading 0x30 back
  // from the last entry shows that both offsets are right.
  sl[4 + 24 * 29 + 4] = 0x30;
  driver_->Answer(OID_WLAN_STATION_LIST, sl);
  WLAN_STATION_LIST list;
  EXPECT_TRUE(a->GetStationList(&list));
  EXPECT_EQ(list.Count, 30u);
  EXPECT_EQ(list.Station[29][0], 0x30);
  EXPECT_EQ(driver_->requests().back(), Q(OID_WLAN_STATION_LIST, 724));

  // An answer shorter than its count holds only the whole entries it carries.
  driver_->AnswerCount(OID_WLAN_STATION_DETAILS, Le32s({5}), 4 + 28 * 2);
  WLAN_STATION_DETAILS details;
  EXPECT_TRUE(a->GetStationDetails(&details));
  EXPECT_EQ(details.Count, 2u);
  EXPECT_EQ(driver_->requests().back(), Q(OID_WLAN_STATION_DETAILS, 3588));

  // The same limit for channels: 200 are claimed, but only 64 one-byte entries fit behind the
  // count, 68 bytes in all.
  B cl = Le32s({200});
  for (int i = 0; i < 64; ++i) cl.push_back(BYTE(i + 1));
  driver_->Answer(OID_WLAN_CHANNEL_LIST, cl);
  DWORD count = 0;
  BYTE channels[64] = {};
  EXPECT_TRUE(a->GetChannelList(&count, channels));
  EXPECT_EQ(count, 64u);
  EXPECT_EQ(channels[63], 64);
  EXPECT_EQ(driver_->requests().back(), Q(OID_WLAN_CHANNEL_LIST, 68));
}

TEST_F(AdapterStatus, StatisticsOrderAndFallback) {
  auto a = Make(2);
  // The value does not fit in 32 bits, so a counter cut to its low half would come back as 1.
  driver_->Answer(OID_WLAN_TX_BYTES, {1, 0, 0, 0, 1, 0, 0, 0});  // 2^32 + 1
  driver_->Answer(OID_WLAN_RX_BYTES, {2, 0, 0, 0, 0, 0, 0, 0});
  driver_->AnswerDword(OID_GEN_XMIT_OK, 10);
  driver_->AnswerDword(OID_GEN_XMIT_ERROR, 11);
  driver_->AnswerDword(OID_GEN_RCV_OK, 12);
  driver_->AnswerDword(OID_GEN_RCV_ERROR, 13);
  // Only the last query fails. The six counters before it are already delivered and stay valid
  // although the call returns FALSE; the sum alone is set to 0.
  driver_->Fail(OID_WLAN_STATISTICS);
  ULONGLONG tx = 0, rx = 0;
  DWORD sent = 0, sendErr = 0, recv = 0, recvErr = 0;
  int sum = 77;
  EXPECT_FALSE(a->GetStatistics(&tx, &rx, &sent, &sendErr, &recv, &sum, &recvErr));
  EXPECT_EQ(tx, 0x100000001ull);
  EXPECT_EQ(rx, 2u);
  EXPECT_EQ(sent, 10u);
  EXPECT_EQ(sendErr, 11u);
  EXPECT_EQ(recv, 12u);
  EXPECT_EQ(recvErr, 13u);
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(driver_->requests(),
            (std::vector<Recorded>{Q(OID_WLAN_TX_BYTES, 8), Q(OID_WLAN_RX_BYTES, 8), Q(OID_GEN_XMIT_OK, 4),
                                   Q(OID_GEN_XMIT_ERROR, 4), Q(OID_GEN_RCV_OK, 4), Q(OID_GEN_RCV_ERROR, 4),
                                   Q(OID_WLAN_STATISTICS, 176)}))
      << Describe(driver_->requests());

  // A statistics record that does not come back whole counts as missing.
  B st(176, 0);
  // The sum adds the two fields at offsets 72 and 80 to the last three error counters: 1000 + 200
  // + 1 + 2 + 3 = 1206. The 99 in front of the error counters is left out.
  wc::drv::StoreLe32(st.data() + 72, 1000);
  wc::drv::StoreLe32(st.data() + 80, 200);
  // Only 100 of the 176 bytes are reported as written. Both fields lie within them, yet the record
  // is still refused as a whole.
  driver_->AnswerCount(OID_WLAN_STATISTICS, st, 100);
  sum = 77;
  EXPECT_FALSE(a->GetStatistics(&tx, &rx, &sent, &sendErr, &recv, &sum, &recvErr));
  EXPECT_EQ(sum, 0);

  driver_->Answer(OID_WLAN_STATISTICS, st);
  driver_->Answer(OID_WLAN_ERROR_COUNTERS, Le32s({99, 1, 2, 3}));
  // Forgets the recorded requests but keeps the scripted answers, which the next call relies on.
  driver_->clear();
  EXPECT_TRUE(a->GetStatistics(&tx, &rx, &sent, &sendErr, &recv, &sum, &recvErr));
  EXPECT_EQ(sum, 1206);
  EXPECT_EQ(driver_->requests().back(), Q(OID_WLAN_ERROR_COUNTERS, 16));

  // The first failing counter ends the operation before the later ones are asked.
  driver_->Fail(OID_GEN_XMIT_ERROR);
  driver_->clear();
  sum = 5;
  EXPECT_FALSE(a->GetStatistics(&tx, &rx, &sent, &sendErr, &recv, &sum, &recvErr));
  // Two byte counters, sent packets and the failing send errors make four requests. The sum keeps
  // its 5 because the call ends before it is touched, unlike the failure above that sets it to 0.
  EXPECT_EQ(driver_->requests().size(), 4u);
  EXPECT_EQ(sum, 5);
}

TEST_F(AdapterStatus, ErrorCountersNeedExactly16Bytes) {
  auto a = Make(2);
  DWORD c1 = 7, c2 = 7, c3 = 7;
  // Twelve bytes would cover the first counters, but a partial record is refused and none of the
  // outputs changes.
  driver_->AnswerCount(OID_WLAN_ERROR_COUNTERS, Le32s({0, 1, 2, 3}), 12);
  EXPECT_FALSE(a->GetErrorCounters(&c1, &c2, &c3));
  EXPECT_EQ(c1, 7u);
  // The first number is not handed out; the three outputs take the ones after it, so 0xFFFF must
  // not appear.
  driver_->Answer(OID_WLAN_ERROR_COUNTERS, Le32s({0xFFFF, 4, 5, 6}));
  EXPECT_TRUE(a->GetErrorCounters(&c1, &c2, &c3));
  EXPECT_EQ(c1, 4u);
  EXPECT_EQ(c2, 5u);
  EXPECT_EQ(c3, 6u);
}

// A read takes two steps: a set tells the driver what to read, then a query with the same bytes
// fetches the value. The order matters, since the query alone would not have named the register.
TEST_F(AdapterStatus, RegisterAndEepromReadsAreSetThenQuery) {
  auto a = Make(1);
  // The set is accepted without further action; the query fills in the value at offset 8 and
  // leaves the rest of the 12 bytes as sent.
  driver_->Handle(OID_WLAN_REGISTER_READ, [](wc::ndis::Request& r) {
    if (r.type == wc::ndis::RequestType::Query) {
      wc::drv::StoreLe32(r.buffer + 8, 0x40000001);
      r.bytesTransferred = r.length;
    }
    return Status::Success;
  });
  driver_->Handle(OID_WLAN_EEPROM_READ, [](wc::ndis::Request& r) {
    if (r.type == wc::ndis::RequestType::Query) {
      // The 16-bit EEPROM value comes back at offset 4, low byte first.
      r.buffer[4] = 0x30;
      r.buffer[5] = 0x00;
      r.bytesTransferred = r.length;
    }
    return Status::Success;
  });
  DWORD value = 0;
  EXPECT_TRUE(a->ReadMacRegister(0x2F4, &value));
  EXPECT_EQ(value, 0x40000001u);
  WORD domain = 0;
  EXPECT_TRUE(a->GetRegulatoryDomain(&domain));
  EXPECT_EQ(domain, 0x30);
  // The register address 0x2F4 sits at offset 4 as F4 02 00 00, and the value field is still zero
  // when sent.
  const B reg = {1, 0, 0, 0, 0xF4, 2, 0, 0, 0, 0, 0, 0};
  const B eep = {1, 1, 19, 0, 0, 0};
  EXPECT_EQ(driver_->requests(), (std::vector<Recorded>{S(OID_WLAN_REGISTER_READ, reg), Q(OID_WLAN_REGISTER_READ, 12, reg),
                                                        S(OID_WLAN_EEPROM_READ, eep), Q(OID_WLAN_EEPROM_READ, 6, eep)}))
      << Describe(driver_->requests());

  // Now the set succeeds and only the query fails. The call must report that and leave the domain
  // from the first read in place.
  driver_->Handle(OID_WLAN_EEPROM_READ, [](wc::ndis::Request& r) {
    return r.type == wc::ndis::RequestType::Query ? Status::Failure : Status::Success;
  });
  EXPECT_FALSE(a->GetRegulatoryDomain(&domain));
  EXPECT_EQ(domain, 0x30);
}

}  // namespace
}  // namespace wc::test
