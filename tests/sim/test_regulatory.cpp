// Band and regulatory domain: which channels a card accepts and hears, how a
// country change moves them, channel 14's rates; and the signal and rate of the
// networks a card runs itself (access point, started ad hoc cell).
#include <cstring>
#include <vector>

#include "sim/Regulatory.h"
#include "tests/sim/simtest.h"

using namespace simtest;
using wc::ndis::Status;

namespace {

std::vector<std::uint8_t> ConfigFor(int channel) {
  std::vector<std::uint8_t> cfg(32, 0);
  wc::StoreLe32(cfg.data(), 32);
  wc::StoreLe32(cfg.data() + 12, wc::sim::ChannelFrequency(channel));
  return cfg;
}

// Cards: 0 802.11b on EEPROM domain 0x10 (1-11), 1 802.11g in the US, 2 802.11g in
// Japan, 3 dual band in the US, 4 dual band in Japan.
const char* kCards = R"({"seed": 21, "cards": [
  {"family": 1, "countrySetting": false, "regDomain": 16},
  {"family": 2, "country": "US"},
  {"family": 2, "country": "JP"},
  {"family": 7, "country": "US"},
  {"family": 7, "country": "JP"}]})";

struct ChannelCase {
  const char* what;
  std::size_t card;
  std::uint32_t band;  // 0: leave the card's band alone
  int channel;
  bool accepted;
};

void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.what; }

class ChannelRefusal : public SimTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelRefusal, ConfigurationSet) {
  const ChannelCase& c = GetParam();
  Load(kCards);
  if (c.band) SetU32(OID_WLAN_BAND, c.band, c.card);
  std::uint32_t before = U32(Query(OID_WLAN_CONFIGURATION, 32, c.card).data, 12);
  Answer a = Set(OID_WLAN_CONFIGURATION, ConfigFor(c.channel), c.card);
  EXPECT_EQ(a.status, c.accepted ? Status::Success : Status::InvalidData);
  std::uint32_t khz = U32(Query(OID_WLAN_CONFIGURATION, 32, c.card).data, 12);
  EXPECT_EQ(khz, c.accepted ? wc::sim::ChannelFrequency(c.channel) : before);  // a refused channel is not taken
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChannelRefusal,
    ::testing::Values(ChannelCase{"802.11b card, channel 11", 0, 0, 11, true},
                      ChannelCase{"802.11b card, channel 36", 0, 0, 36, false},
                      ChannelCase{"802.11b card, channel 12 outside its domain", 0, 0, 12, false},
                      ChannelCase{"802.11b card, channel 14", 0, 0, 14, false},
                      ChannelCase{"802.11g card in the US, channel 11", 1, 0, 11, true},
                      ChannelCase{"802.11g card in the US, channel 13", 1, 0, 13, false},
                      ChannelCase{"802.11g card in the US, channel 14", 1, 0, 14, false},
                      ChannelCase{"802.11g card, channel 36", 1, 0, 36, false},
                      ChannelCase{"802.11g card in Japan, channel 14", 2, 0, 14, true},
                      ChannelCase{"dual band in the US, channel 36", 3, 0, 36, true},
                      ChannelCase{"dual band in the US, channel 34", 3, 0, 34, false},
                      ChannelCase{"dual band in the US, 2.4 GHz band only, channel 36", 3, 1, 36, false},
                      ChannelCase{"dual band in the US, 5 GHz band only, channel 6", 3, 2, 6, false},
                      ChannelCase{"dual band in Japan, channel 34", 4, 0, 34, true},
                      ChannelCase{"dual band in Japan, channel 36", 4, 0, 36, false},
                      ChannelCase{"dual band in Japan, channel 240", 4, 0, 240, true}),
    [](const ::testing::TestParamInfo<ChannelCase>& i) { return CaseName(i.param.what); });

std::vector<int> Channels(const Answer& a) {
  std::vector<int> out;
  for (std::uint32_t i = 0; i < U32(a.data, 0); ++i) out.push_back(a.data[4 + i]);
  return out;
}

class Regulatory : public SimTest {
 protected:
  void SetCountry(const char* code, std::size_t card = 0) {
    std::vector<std::uint8_t> b{std::uint8_t(code[0]), std::uint8_t(code[1]), ' '};
    ASSERT_EQ(Set(OID_WLAN_COUNTRY, b, card).status, Status::Success) << code;
  }
  std::vector<int> ChannelList(std::size_t card = 0) { return Channels(Query(OID_WLAN_CHANNEL_LIST, 68, card)); }
};

const char* kChannel14Air = R"({"seed": 22,
  "cards": [{"family": 2, "country": "US"}, {"family": 2, "country": "JP"}],
  "networks": [{"bssid": "00-0F-66-00-00-0E", "ssid": "fourteen", "channel": 14, "signal": -40}]})";

TEST_F(Regulatory, ACountryChangeMovesTheChannelsTheCardAcceptsAndHears) {
  Load(kChannel14Air);
  auto us = ChannelList();
  EXPECT_EQ(us.back(), 11);
  EXPECT_EQ(Set(OID_WLAN_CONFIGURATION, ConfigFor(14)).status, Status::InvalidData);
  SetSsid("fourteen");
  loop_.advance(5000);
  EXPECT_FALSE(Connected());  // channel 14 is not heard in the US

  SetCountry("JP");
  auto jp = ChannelList();
  ASSERT_FALSE(jp.empty());
  EXPECT_EQ(jp.back(), 14);
  EXPECT_EQ(Set(OID_WLAN_CONFIGURATION, ConfigFor(14)).status, Status::Success);
  loop_.advance(6000);
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Bssid(), "00-0F-66-00-00-0E");

  // Back to the US: the link on channel 14 is dropped.
  SetCountry("US");
  loop_.advance(500);
  EXPECT_FALSE(Connected());
  EXPECT_EQ(ChannelList().back(), 11);
}

TEST_F(Regulatory, Channel14CarriesNoOfdmRates) {
  Load(kChannel14Air);
  SetSsid("fourteen", 1);
  loop_.advance(2500);
  ASSERT_TRUE(Connected(1));
  // The network offers 54 Mbit/s, but channel 14 allows only the 802.11b rates.
  EXPECT_EQ(QueryU32(OID_GEN_LINK_SPEED, 1), 110000u);
}

TEST_F(Regulatory, AnAdHocCellStartedOnChannel14RunsAt11Mbits) {
  Load(kChannel14Air);
  SetU32(OID_WLAN_INFRASTRUCTURE_MODE, 0, 1);
  ASSERT_EQ(Set(OID_WLAN_CONFIGURATION, ConfigFor(14), 1).status, Status::Success);
  SetSsid("own-cell", 1);
  loop_.advance(2500);
  ASSERT_TRUE(Connected(1));
  EXPECT_EQ(U32(Query(OID_WLAN_CONFIGURATION, 32, 1).data, 12), 2484000u);
  EXPECT_EQ(QueryU32(OID_GEN_LINK_SPEED, 1), 110000u);
}

// ---- networks the card runs itself ---------------------------------------------------

const char* kApAir = R"({"seed": 23,
  "cards": [{"id": "ap", "family": 2,
             "parameters": {"Ssid": "my-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "ApMode": "1"}}],
  "stations": [{"mac": "00-0C-F1-10-20-01", "type": "g", "signal": -71},
               {"mac": "00-0C-F1-10-20-02", "type": "g", "signal": -58}]})";

std::int32_t Dbm(std::uint32_t v) { return static_cast<std::int32_t>(v); }
wc::sim::Mac MacOf(const char* text) {
  wc::sim::Mac m{};
  EXPECT_TRUE(wc::sim::ParseMac(text, &m));
  return m;
}

TEST_F(Regulatory, AccessPointReportsItsStationsSignalAndItsConfiguredRate) {
  Load(kApAir);
  loop_.advance(2000);
  ASSERT_TRUE(Connected());
  // The strongest associated station, not a fixed level.
  EXPECT_NEAR(Dbm(QueryU32(OID_WLAN_RSSI)), -58, 6);
  EXPECT_GT(QueryU32(OID_WLAN_LINK_QUALITY), 0u);
  EXPECT_EQ(QueryU32(OID_GEN_LINK_SPEED), 540000u);  // the automatic list's highest rate
  ASSERT_TRUE(driver_->setSignal(MacOf("00-0C-F1-10-20-02"), -80));
  loop_.advance(1000);
  EXPECT_NEAR(Dbm(QueryU32(OID_WLAN_RSSI)), -71, 6);  // now the other station is the strongest

  // The configured rate: the highest of the desired rates.
  std::vector<std::uint8_t> rates(16, 0);
  rates[0] = 2, rates[1] = 4, rates[2] = 11, rates[3] = 22, rates[4] = 24;  // up to 12 Mbit/s
  ASSERT_EQ(Set(OID_WLAN_DESIRED_RATES, rates).status, Status::Success);
  loop_.advance(500);
  EXPECT_EQ(QueryU32(OID_GEN_LINK_SPEED), 120000u);
}

TEST_F(Regulatory, AccessPointWithoutStationsHearsNothing) {
  Load(R"({"seed": 24, "cards": [{"family": 2,
            "parameters": {"Ssid": "my-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "ApMode": "0"}}]})");
  loop_.advance(2000);
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Dbm(QueryU32(OID_WLAN_RSSI)), -96);
  EXPECT_EQ(QueryU32(OID_WLAN_LINK_QUALITY), 0u);
  EXPECT_EQ(QueryU32(OID_GEN_LINK_SPEED), 110000u);  // the 802.11b-only access-point mode
}

TEST_F(Regulatory, StartedAdHocCellReportsItsPeersSignalAndItsRate) {
  Load(R"({"seed": 25, "cards": [{"family": 2}, {"family": 1}]})");
  SetU32(OID_WLAN_INFRASTRUCTURE_MODE, 0, 0);
  SetSsid("cell", 0);
  loop_.advance(2500);
  ASSERT_TRUE(Connected(0));
  EXPECT_EQ(QueryU32(OID_GEN_LINK_SPEED, 0), 540000u);
  EXPECT_EQ(Dbm(QueryU32(OID_WLAN_RSSI, 0)), -96);  // nobody has joined yet
  // The 802.11b card joins the cell and is heard.
  SetU32(OID_WLAN_INFRASTRUCTURE_MODE, 0, 1);
  SetSsid("cell", 1);
  loop_.advance(5000);
  ASSERT_TRUE(Connected(1));
  loop_.advance(500);
  std::int32_t peer = Dbm(QueryU32(OID_WLAN_RSSI, 1));
  EXPECT_EQ(Dbm(QueryU32(OID_WLAN_RSSI, 0)), peer);
  EXPECT_GT(peer, -96);
}

}  // namespace
