// The chip-family overrides: for each family and argument, the exact requests sent
// and the driver registry parameters written, in order.
#include "tests/driver/DriverFixture.h"

namespace wc::test {
namespace {

using B = std::vector<std::uint8_t>;
using V = std::vector<RegValue>;
using R = std::vector<Recorded>;

// Fixture for the per-family checks. A test empties the driver key, makes an adapter of one
// family, calls WatchOrder, runs one operation and then ExpectRequestsBeforeValues. After that it
// compares the recorded requests and the written values with exact lists, so an extra request or a
// stray parameter fails as surely as a missing one.
class Families : public DriverTest {
 protected:
  // Notes how many driver-key values exist at each request from now on.
  void WatchOrder() {
    // Counts left from the previous case of a loop would otherwise be judged together with the new
    // ones.
    valuesAtRequest_.clear();
    // The hook captures this and stays installed until ExpectRequestsBeforeValues takes it out, so
    // the two calls belong in pairs.
    driver_->onRequest = [this](const Recorded&) { valuesAtRequest_.push_back(Values().size()); };
  }
  // Every OID of the operation went out before the first of its parameters was written.
  void ExpectRequestsBeforeValues(const std::string& what) {
    // The hook goes first, so that requests made later in the same test add no counts.
    driver_->onRequest = nullptr;
    // A count of 0 means "nothing written yet" only if the key was empty at the start, hence the
    // ResetDriverKey before WatchOrder. An operation that sends nothing passes here without a
    // check; the comparison of the request list covers that case.
    for (std::size_t n : valuesAtRequest_) EXPECT_EQ(n, 0u) << what;
  }
  // One entry for each request seen, in order: the number of values in the driver key at that
  // moment.
  std::vector<std::size_t> valuesAtRequest_;
};

// Builds the payload for the desired rates: the rates in the order given, then zeros up to the
// fixed size. Rates({2}, 8) gives 2 followed by seven zeros. A list longer than the size would be
// cut by resize, so size must be at least the number of rates.
B Rates(std::initializer_list<BYTE> rates, std::size_t size) {
  B b(rates);
  b.resize(size, 0);
  return b;
}

// Types 0 to 2 are accepted, and the stored "BssType" is the type plus one, so type 0 is written
// as "1". The tested types outside that range, 3 and -1, return FALSE and must leave both the
// driver and the registry alone.
TEST_F(Families, SetBssType) {
  struct Case {
    int family;
    int type;
    BOOL result;
    R sets;
    V values;
  };
  // Family 1 starts with the 11b AP mode (1 for type 2, otherwise 0) and sends no infrastructure
  // mode for type 2. Families 2 and 7 start with the device type, which is also stored, and follow
  // with the infrastructure mode. That mode runs opposite to the type: type 0 sends 1 and type 1
  // sends 0.
  std::vector<Case> cases = {
      {1, 2, TRUE, {S(OID_WLAN_AP_MODE_11B, Le32(1))}, {{"BssType", "3"}}},
      {1, 0, TRUE, {S(OID_WLAN_AP_MODE_11B, Le32(0)), S(OID_WLAN_INFRASTRUCTURE_MODE, Le32(1))}, {{"BssType", "1"}}},
      {1, 1, TRUE, {S(OID_WLAN_AP_MODE_11B, Le32(0)), S(OID_WLAN_INFRASTRUCTURE_MODE, Le32(0))}, {{"BssType", "2"}}},
      {2, 2, TRUE, {S(OID_WLAN_DEVICE_TYPE, Le32(2)), S(OID_WLAN_INFRASTRUCTURE_MODE, Le32(1))},
       {{"BssType", "3"}, {"DeviceType", "2"}}},
      {2, 0, TRUE, {S(OID_WLAN_DEVICE_TYPE, Le32(1)), S(OID_WLAN_INFRASTRUCTURE_MODE, Le32(1))},
       {{"BssType", "1"}, {"DeviceType", "1"}}},
      {7, 1, TRUE, {S(OID_WLAN_DEVICE_TYPE, Le32(1)), S(OID_WLAN_INFRASTRUCTURE_MODE, Le32(0))},
       {{"BssType", "2"}, {"DeviceType", "1"}}},
      {1, 3, FALSE, {}, {}},
      {2, 3, FALSE, {}, {}},
      {7, 3, FALSE, {}, {}},
      {7, -1, FALSE, {}, {}},
  };
  for (const auto& c : cases) {
    ResetDriverKey();
    auto a = Make(c.family);
    WatchOrder();
    EXPECT_EQ(a->SetBssType(c.type), c.result) << c.family << "/" << c.type;
    ExpectRequestsBeforeValues(std::to_string(c.family) + "/" + std::to_string(c.type));
    EXPECT_EQ(driver_->requests(), c.sets) << c.family << "/" << c.type << "\n" << Describe(driver_->requests());
    EXPECT_EQ(Values(), c.values) << c.family << "/" << c.type;
  }
}

// Index 0 selects the whole rate list and a higher index selects the single rate at that place.
// Family 1 has four rates in an 8-byte payload, families 2 and 7 have twelve in 16 bytes, so index
// 5 is refused by family 1 and 13 by family 2.
TEST_F(Families, SetTxRate) {
  struct Case {
    int family;
    int index;
    BOOL result;
    B payload;  // empty: nothing sent
    const char* rate;
  };
  const B none;
  // "Rate" is a bit mask in decimal. Indexes 1 to 4 use bits 0 to 3 and indexes 5 to 12 use bits 8
  // to 15, so index 5 gives 256 and index 12 gives 32768. All four low bits make 15; with the
  // eight high ones the sum is 15 + 65280 = 65295.
  std::vector<Case> cases = {
      {1, 0, TRUE, Rates({2, 4, 11, 22}, 8), "15"},
      {1, 1, TRUE, Rates({2}, 8), "1"},
      {1, 2, TRUE, Rates({4}, 8), "2"},
      {1, 3, TRUE, Rates({11}, 8), "4"},
      {1, 4, TRUE, Rates({22}, 8), "8"},
      {1, 5, FALSE, none, nullptr},
      {1, -1, FALSE, none, nullptr},
      {2, 0, TRUE, Rates({2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108}, 16), "65295"},
      {2, 1, TRUE, Rates({2}, 16), "1"},
      {2, 4, TRUE, Rates({22}, 16), "8"},
      {2, 5, TRUE, Rates({12}, 16), "256"},
      {2, 6, TRUE, Rates({18}, 16), "512"},
      {2, 9, TRUE, Rates({48}, 16), "4096"},
      {2, 12, TRUE, Rates({108}, 16), "32768"},
      {7, 0, TRUE, Rates({2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108}, 16), "65295"},
      {7, 11, TRUE, Rates({96}, 16), "16384"},
      {2, 13, FALSE, none, nullptr},
      {7, -2, FALSE, none, nullptr},
  };
  for (const auto& c : cases) {
    ResetDriverKey();
    auto a = Make(c.family);
    WatchOrder();
    EXPECT_EQ(a->SetTxRate(c.index), c.result) << c.family << "/" << c.index;
    ExpectRequestsBeforeValues(std::to_string(c.family) + "/" + std::to_string(c.index));
    // An empty payload marks a refused index. It cannot be mistaken for an accepted one, whose
    // payload is padded to 8 or 16 bytes, and the null rate of such a case is never read.
    if (c.payload.empty()) {
      EXPECT_TRUE(driver_->requests().empty());
      EXPECT_TRUE(Values().empty());
    } else {
      EXPECT_EQ(driver_->requests(), R{S(OID_WLAN_DESIRED_RATES, c.payload)})
          << c.family << "/" << c.index << "\n" << Describe(driver_->requests());
      EXPECT_EQ(Values(), (V{{"Rate", c.rate}}));
    }
  }
}

// Feeds the payload that SetTxRate sent back as the driver's answer, so GetTxRate has to turn the
// rate list into the index it came from. The full list must come back as 0 and not as the index of
// its highest rate.
TEST_F(Families, SetTxRateRoundTripsThroughGetTxRate) {
  for (int family : {1, 2, 7}) {
    int last = family == 1 ? 4 : 12;
    for (int index = 0; index <= last; ++index) {
      auto a = Make(family);
      ASSERT_TRUE(a->SetTxRate(index));
      // The payload must be taken before GetTxRate runs, while the last recorded request is still
      // the one from SetTxRate.
      driver_->Answer(OID_WLAN_DESIRED_RATES, driver_->requests().back().payload);
      int back = -1;
      EXPECT_TRUE(a->GetTxRate(&back));
      EXPECT_EQ(back, index) << "family " << family;
    }
  }
}

// Checks how the record and the two separate arguments are merged. A channel or beacon period of 0
// means "not given", and the record's own value is then used.
TEST_F(Families, SetConfiguration) {
  struct Case {
    const char* what;
    int family;
    DWORD recordBeacon, recordAtim, recordKhz;
    int channel, beacon;
    B sent;
    V values;
  };
  // The 32-byte record as eight 32-bit fields: its own length, beacon period, ATIM window,
  // frequency in kHz and four zeros.
  auto cfg = [](DWORD beacon, DWORD atim, DWORD khz) { return Le32s({32, beacon, atim, khz, 0, 0, 0, 0}); };
  // In the dual band case the record holds 50 and 2412000, but beacon 200 and channel 11 win, so
  // 200 and 2462000 are sent. For family 2 with no beacon period anywhere, 100 is sent while "0"
  // is stored: the parameter keeps the argument, not the value sent. Family 1 adds no such default
  // and stores just "IbssChannel".
  std::vector<Case> cases = {
      {"11g, frequency from the record", 2, 0, 0, 2437000, 0, 0, cfg(100, 0, 2437000),
       {{"Channel", "6"}, {"BeaconPeriod", "0"}}},
      {"11b, frequency from the record", 1, 0, 0, 2437000, 0, 0, cfg(0, 0, 2437000), {{"IbssChannel", "6"}}},
      {"11b keeps the record's beacon period", 1, 150, 2, 2412000, 0, 0, cfg(150, 2, 2412000),
       {{"IbssChannel", "1"}}},
      {"11b, channel 36 from the table", 1, 0, 0, 0, 36, 0, cfg(0, 0, 5180000), {{"IbssChannel", "36"}}},
      {"11b searches only 1-14", 1, 0, 0, 5180000, 0, 0, cfg(0, 0, 5180000), {{"IbssChannel", "0"}}},
      {"11g searches the whole table", 2, 0, 0, 5180000, 0, 0, cfg(100, 0, 5180000),
       {{"Channel", "36"}, {"BeaconPeriod", "0"}}},
      {"dual band, channel and beacon given", 7, 50, 1, 2412000, 11, 200, cfg(200, 1, 2462000),
       {{"Channel", "11"}, {"BeaconPeriod", "200"}}},
      {"unknown frequency gives channel 0", 2, 0, 0, 2413000, 0, 0, cfg(100, 0, 2413000),
       {{"Channel", "0"}, {"BeaconPeriod", "0"}}},
      {"no frequency at all is no channel", 2, 0, 0, 0, 0, 0, cfg(100, 0, 0), {{"Channel", "0"}, {"BeaconPeriod", "0"}}},
  };
  for (const auto& c : cases) {
    ResetDriverKey();
    auto a = Make(c.family);
    WLAN_CONFIG_REQUEST r;
    r.Configuration.BeaconPeriod = c.recordBeacon;
    r.Configuration.ATIMWindow = c.recordAtim;
    r.Configuration.DSConfig = c.recordKhz;
    r.Configuration.HopSet = 99;  // the frequency-hopping part is always sent as 0
    r.Channel = c.channel;
    r.BeaconPeriod = c.beacon;
    WatchOrder();
    EXPECT_TRUE(a->SetConfiguration(r)) << c.what;
    ExpectRequestsBeforeValues(c.what);
    EXPECT_EQ(driver_->requests(), R{S(OID_WLAN_CONFIGURATION, c.sent)}) << c.what << "\n"
                                                                         << Describe(driver_->requests());
    EXPECT_EQ(Values(), c.values) << c.what;
  }
  // A channel outside the table's range is refused.
  ResetDriverKey();
  auto a = Make(2);
  WLAN_CONFIG_REQUEST r;
  r.Channel = 300;
  // The refusal has to come before the request and before the registry writes, so neither may show
  // a trace of the call.
  EXPECT_FALSE(a->SetConfiguration(r));
  EXPECT_TRUE(driver_->requests().empty());
  EXPECT_TRUE(Values().empty());
}

// Family 1 reports success but neither sends nor stores anything. The other two send a
// configuration record holding just its length and the period, and store the period.
TEST_F(Families, SetBeaconPeriod) {
  auto b = Make(1);
  EXPECT_TRUE(b->SetBeaconPeriod(250));
  EXPECT_TRUE(driver_->requests().empty());
  EXPECT_TRUE(Values().empty());
  for (int family : {2, 7}) {
    ResetDriverKey();
    auto a = Make(family);
    WatchOrder();
    EXPECT_TRUE(a->SetBeaconPeriod(250));
    ExpectRequestsBeforeValues("beacon period " + std::to_string(family));
    EXPECT_EQ(driver_->requests(), R{S(OID_WLAN_CONFIGURATION, Le32s({32, 250, 0, 0, 0, 0, 0, 0}))});
    EXPECT_EQ(Values(), (V{{"BeaconPeriod", "250"}}));
  }
}

TEST_F(Families, EnvironmentCondition) {
  for (int family : {1, 2, 7}) {
    ResetDriverKey();
    auto a = Make(family);
    WatchOrder();
    EXPECT_TRUE(a->SetEnvironmentCondition(1));
    ExpectRequestsBeforeValues("environment " + std::to_string(family));
    EXPECT_EQ(driver_->requests(), R{S(OID_WLAN_ENVIRONMENT_CONDITION, Le32(1))});
    // Family 1 alone keeps a registry copy; for the others the request is the whole effect.
    EXPECT_EQ(Values(), (family == 1 ? V{{"EnvironmentCondition", "1"}} : V{})) << family;

    // All bits except bit 0 are set, so a getter that returned the raw value or tested for nonzero
    // would not give 0.
    driver_->AnswerDword(OID_WLAN_ENVIRONMENT_CONDITION, 0xFFFFFFFE);
    int cond = -1;
    EXPECT_TRUE(a->GetEnvironmentCondition(&cond));
    EXPECT_EQ(cond, 0);  // bit 0 only
    driver_->AnswerDword(OID_WLAN_ENVIRONMENT_CONDITION, 3);
    EXPECT_TRUE(a->GetEnvironmentCondition(&cond));
    EXPECT_EQ(cond, 1);
    driver_->Fail(OID_WLAN_ENVIRONMENT_CONDITION);
    EXPECT_FALSE(a->GetEnvironmentCondition(&cond));
    // A failed query leaves the output as it was, here the 1 from the query before.
    EXPECT_EQ(cond, 1);
  }
}

// Family 1 decides by bit 30 of a register: 0x40000000 and 0xC0000000 give 1, 0x3FFFFFFF gives 0.
// A failed read still returns TRUE and reports 0. Families 2 and 7 answer 1 without a request.
TEST_F(Families, IsEnvironmentFixed) {
  struct Case {
    int family;
    int registerValue;  // -1: the read fails
    int fixed;
    std::size_t requests;
  } cases[] = {
      {1, 0x40000000, 1, 2}, {1, 0x3FFFFFFF, 0, 2}, {1, int(0xC0000000u), 1, 2}, {1, -1, 0, 2},
      {2, 0, 1, 0},          {7, 0, 1, 0},
  };
  for (const auto& c : cases) {
    auto a = Make(c.family);
    int value = c.registerValue;
    driver_->Handle(OID_WLAN_REGISTER_READ, [value](wc::ndis::Request& r) {
      // The register read takes two requests, a set that must succeed and then the query that
      // fetches the value. That is why family 1 counts two even when the read fails.
      if (r.type == wc::ndis::RequestType::Set) return wc::ndis::Status::Success;
      if (value == -1) return wc::ndis::Status::Failure;
      // The value sits at offset 8 of the 12-byte register record, behind the address at offset 4.
      wc::drv::StoreLe32(r.buffer + 8, DWORD(value));
      r.bytesTransferred = 12;
      return wc::ndis::Status::Success;
    });
    int fixed = -1;
    EXPECT_TRUE(a->IsEnvironmentFixed(&fixed));
    EXPECT_EQ(fixed, c.fixed) << c.family << " " << std::hex << c.registerValue;
    EXPECT_EQ(driver_->requests().size(), c.requests);
  }
}

// The three families must send the same request and store the same value, so one expected list
// serves all of them.
TEST_F(Families, SetAuthModeIsCommon) {
  for (int family : {1, 2, 7}) {
    ResetDriverKey();
    auto a = Make(family);
    WatchOrder();
    EXPECT_TRUE(a->SetAuthMode(2));
    ExpectRequestsBeforeValues("auth " + std::to_string(family));
    EXPECT_EQ(driver_->requests(), R{S(OID_WLAN_AUTHENTICATION_MODE, Le32(2))});
    EXPECT_EQ(Values(), (V{{"AuthMode", "2"}}));
  }
}

}  // namespace
}  // namespace wc::test
