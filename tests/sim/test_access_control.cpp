// Access control of a card running as an access point: the accept and deny lists
// set through the OIDs admit and refuse stations, and a denied station stays
// refused across an unplug and replug, when the mode comes from the driver
// parameters and the lists are sent again after the card starts.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/sim/simtest.h"

using namespace simtest;
using wc::ndis::Status;

namespace {

const char* kStations = R"(
  "stations": [
    {"mac": "00-11-22-33-44-01", "type": "g", "signal": -50, "card": "ap"},
    {"mac": "00-11-22-33-44-02", "type": "b", "signal": -60, "card": "ap"},
    {"mac": "00-11-22-33-44-03", "type": "g", "signal": -65, "card": "ap"}])";

std::string Scenario(int family, const char* extraParams = "") {
  std::string ap = family == 2 ? R"("BssType": "3", "DeviceType": "2")" : R"("BssType": "3")";
  return std::string(R"({"seed": 31, "cards": [{"id": "ap", "family": )") + std::to_string(family) +
         R"(, "parameters": {"Ssid": "my-ap", "Channel": "6", "IbssChannel": "6", )" + ap + extraParams + "}}]," +
         kStations + "}";
}

wc::sim::Mac M(int last) { return {0x00, 0x11, 0x22, 0x33, 0x44, std::uint8_t(last)}; }

std::vector<std::uint8_t> AccessList(std::initializer_list<int> lasts) {
  std::vector<std::uint8_t> b(1540, 0);
  wc::StoreLe32(b.data(), std::uint32_t(lasts.size()));
  std::size_t k = 0;
  for (int last : lasts) {
    wc::StoreLe32(b.data() + 4 + 12 * k, 12);
    auto m = M(last);
    std::memcpy(b.data() + 4 + 12 * k + 4, m.data(), 6);
    ++k;
  }
  return b;
}

class AccessControl : public SimTest {
 protected:
  // The last address bytes of the associated stations, through the family's own list.
  std::set<int> Associated(int family) {
    std::set<int> out;
    bool details = family == 2;
    Answer a = details ? Query(OID_WLAN_STATION_DETAILS, 3588) : Query(OID_WLAN_STATION_LIST, 724);
    EXPECT_EQ(a.status, Status::Success);
    std::size_t entry = details ? 28 : 24;
    for (std::uint32_t i = 0; i < U32(a.data, 0); ++i) out.insert(a.data[4 + entry * i + 4 + 5]);
    return out;
  }
  // As the utility applies the lists: the mode first, then the list in force.
  void Apply(std::uint32_t mode, std::initializer_list<int> list) {
    SetU32(OID_WLAN_AP_AC_MODE, mode);
    if (mode == 1) {
      EXPECT_EQ(Set(OID_WLAN_ACCEPT_LIST, AccessList(list)).status, Status::Success);
    } else if (mode == 2) {
      EXPECT_EQ(Set(OID_WLAN_DENY_LIST, AccessList(list)).status, Status::Success);
    }
  }
  void Replug() {
    ASSERT_TRUE(driver_->unplug("ap"));
    handles_.clear();
    ASSERT_TRUE(driver_->plug("ap"));
  }
};

struct FamilyCase {
  const char* what;
  int family;
};

class AccessControlByFamily : public AccessControl, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(AccessControlByFamily, ListsSetThroughTheOidsAdmitAndRefuse) {
  int f = GetParam().family;
  Load(Scenario(f));
  loop_.advance(500);
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Associated(f), (std::set<int>{1, 2, 3}));

  Apply(2, {2});  // deny: the denied station is disassociated and stays out
  loop_.advance(250);
  EXPECT_EQ(Associated(f), (std::set<int>{1, 3}));
  loop_.advance(10000);
  EXPECT_EQ(Associated(f), (std::set<int>{1, 3}));

  Apply(1, {3});  // accept: only the listed station may stay
  loop_.advance(250);
  EXPECT_EQ(Associated(f), (std::set<int>{3}));

  Apply(2, {});  // deny with an empty list refuses nobody
  loop_.advance(250);
  EXPECT_EQ(Associated(f), (std::set<int>{1, 2, 3}));

  Apply(1, {});  // accept with an empty list admits nobody
  loop_.advance(250);
  EXPECT_TRUE(Associated(f).empty());

  Apply(0, {});
  loop_.advance(250);
  EXPECT_EQ(Associated(f), (std::set<int>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Families, AccessControlByFamily,
                         ::testing::Values(FamilyCase{"802.11b station list", 1},
                                           FamilyCase{"802.11g station details", 2}),
                         [](const ::testing::TestParamInfo<FamilyCase>& i) { return CaseName(i.param.what); });

// A card that starts with access control on in its parameters admits nobody until
// the utility has sent its lists again: a denied station is never associated, not
// even for the moment between the card's start and the utility's requests.
TEST_F(AccessControl, DeniedStationStaysRefusedAcrossAReplug) {
  Load(Scenario(2, R"(, "ApAcMode": "2")"));
  Apply(2, {2});
  loop_.advance(1000);
  ASSERT_EQ(Associated(2), (std::set<int>{1, 3}));

  Replug();
  // The utility answers the arrival a second later (it waits for the driver first).
  for (int step = 0; step < 4; ++step) {
    loop_.advance(250);
    EXPECT_EQ(Associated(2).count(2), 0u) << "at " << (step + 1) * 250 << " ms";
  }
  Apply(2, {2});
  for (int step = 0; step < 20; ++step) {
    loop_.advance(250);
    ASSERT_EQ(Associated(2).count(2), 0u) << "at " << 1000 + (step + 1) * 250 << " ms";
  }
  EXPECT_EQ(Associated(2), (std::set<int>{1, 3}));
}

TEST_F(AccessControl, AcceptModeFromTheParametersAdmitsOnlyTheListAfterAReplug) {
  Load(Scenario(2, R"(, "ApAcMode": "1")"));
  Replug();
  loop_.advance(1000);
  EXPECT_TRUE(Associated(2).empty());
  Apply(1, {3});
  loop_.advance(1000);
  EXPECT_EQ(Associated(2), (std::set<int>{3}));
}

TEST_F(AccessControl, WithoutAccessControlInTheParametersStationsJoinAtOnce) {
  Load(Scenario(2, R"(, "ApAcMode": "0")"));
  Replug();
  loop_.advance(500);
  EXPECT_EQ(Associated(2), (std::set<int>{1, 2, 3}));
}

// The mode alone counts as the utility's word: deny with no list sent admits everybody.
TEST_F(AccessControl, TheModeAloneEndsTheWait) {
  Load(Scenario(2, R"(, "ApAcMode": "2")"));
  loop_.advance(1000);
  EXPECT_TRUE(Associated(2).empty());
  SetU32(OID_WLAN_AP_AC_MODE, 2);
  loop_.advance(500);
  EXPECT_EQ(Associated(2), (std::set<int>{1, 2, 3}));
}

}  // namespace
