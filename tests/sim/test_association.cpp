// Association outcomes, scanning on the virtual clock, traffic and addresses.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "platform/base/strutil.h"
#include "tests/sim/simtest.h"

using namespace simtest;
using wc::ndis::Status;

namespace {

// Drives simulated wireless cards through OID requests and checks which network they join, what
// the link reports and which address they get. A test loads a JSON scenario, sends its settings
// through SetSsid, SetU32 or Set, and then moves the virtual clock with loop_.advance, because
// searches and joins need simulated time to finish. The Association tests share the air described
// here; the rate, access point and address tests load scenarios of their own. Settings that shape
// a join are sent before the SSID or BSSID that starts it. The parameterized suites hold one table
// row per case, with the settings and the expected outcome side by side.
const char* kAir = R"({
  "seed": 11, "clockEpoch": 1103893509,
  "cards": [{"family": 2, "ip": {"dhcp": true}}],
  "networks": [
    {"bssid": "00-0F-66-00-00-01", "ssid": "home", "channel": 6, "signal": -45,
     "dhcp": {"address": "192.168.1.23", "mask": "255.255.255.0", "gateway": "192.168.1.1", "dns": ["192.168.1.1"]}},
    {"bssid": "00-0F-66-00-00-02", "ssid": "home", "channel": 11, "signal": -75},
    {"bssid": "00-0F-66-00-00-03", "ssid": "far", "channel": 1, "signal": -80},
    {"bssid": "00-90-4C-00-00-10", "ssid": "wep-open", "channel": 3, "signal": -55,
     "wep": {"keys": ["0A1B2C3D4E"], "auth": "open"}},
    {"bssid": "00-90-4C-00-00-11", "ssid": "wep-shared", "channel": 9, "signal": -55,
     "wep": {"keys": ["0A1B2C3D4E"], "auth": "shared"}},
    {"bssid": "02-00-00-00-00-20", "ssid": "cell", "channel": 4, "mode": "adhoc", "signal": -60},
    {"bssid": "00-0F-66-00-00-30", "ssid": "blocked", "channel": 13, "signal": -40}
  ]
})";

// The same five bytes as the "0A1B2C3D4E" of both WEP networks in kAir; the two have to change
// together.
const std::vector<std::uint8_t> kKey{0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
// Differs from kKey in the last byte alone (4F for 4E), so a failed join is due to the key's
// content and not to its length.
const std::vector<std::uint8_t> kWrongKey{0x0A, 0x1B, 0x2C, 0x3D, 0x4F};

class Association : public SimTest {
 protected:
  // Tests of this fixture, and of the fixtures derived from it, begin with kAir loaded and no
  // network chosen yet.
  void SetUp() override {
    SimTest::SetUp();
    Load(kAir);
  }
  // Takes the second 32-bit word of the 16-byte counter block. The WEP tests compare two readings,
  // so the absolute value does not matter.
  std::uint32_t IcvErrors() { return U32(Query(OID_WLAN_ERROR_COUNTERS, 16).data, 4); }
};

TEST_F(Association, UnconfiguredCardStaysIdle) {
  // Never given a network: no search, no link.
  EXPECT_EQ(QueryU32(OID_WLAN_SCAN_STATE), 0u);
  // Twice the 2.5 s in which configured cards join elsewhere in these tests, so a missing link
  // cannot be a join still under way.
  loop_.advance(5000);
  EXPECT_FALSE(Connected());
}

TEST_F(Association, ScanTakesTwoSecondsAndListsWhatTheBandAllows) {
  loop_.advance(5000);
  ASSERT_EQ(Set(OID_WLAN_BSSID_LIST_SCAN, {}).status, Status::Success);
  // The two steps straddle the two-second mark: 1.9 s in, the scan still reports state 1, and at
  // 2.1 s it has left that state.
  loop_.advance(1900);
  EXPECT_EQ(QueryU32(OID_WLAN_SCAN_STATE), 1u);
  loop_.advance(200);
  EXPECT_NE(QueryU32(OID_WLAN_SCAN_STATE), 1u);
  // A query with no room asks for the size. The clock stands still between this and the next
  // query, so the list cannot change and the reported size still fits.
  Answer probe = Query(OID_WLAN_BSSID_LIST, 0);
  ASSERT_EQ(probe.status, Status::BufferTooShort);
  Answer list = Query(OID_WLAN_BSSID_LIST, probe.needed);
  ASSERT_EQ(list.status, Status::Success);
  std::uint32_t n = U32(list.data, 0);
  // Channel 13 is not a US channel, so "blocked" is not heard.
  EXPECT_EQ(n, 6u);
  // Records follow the four-byte count and vary in length. The first word of a record is its own
  // length, which is how the loop finds the next one.
  std::size_t off = 4;
  bool sawCell = false, sawWep = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t len = U32(list.data, off);
    // Stops the test instead of carrying on, because the reads below reach up to offset 96 of the
    // record and a zero length would keep the walk on the same spot.
    ASSERT_GE(len, 108u);
    // Reads the name up to its first zero byte. The length field at offset 12 must agree, for
    // example 4 for "home", which shows that the name is terminated right after its last
    // character.
    std::string ssid(reinterpret_cast<const char*>(list.data.data() + off + 16));
    EXPECT_EQ(U32(list.data, off + 12), ssid.size());
    // Frequencies are in kHz, 5000 apart from channel 1 at 2412000. Channel 11 is 2412000 + 10 *
    // 5000 = 2462000, the upper bound checked here.
    std::uint32_t freq = U32(list.data, off + 72);
    EXPECT_TRUE(freq >= 2412000 && freq <= 2462000) << freq;
    // The signal is a negative number carried in an unsigned word: -45 arrives as 0xFFFFFFD3, and
    // the cast turns it back. The bounds are wide because the signal wanders.
    auto dbm = static_cast<std::int32_t>(U32(list.data, off + 52));
    EXPECT_LT(dbm, -20);
    EXPECT_GT(dbm, -100);
    if (ssid == "cell") {
      sawCell = true;
      // 0 marks an ad hoc cell, the same value that the ad hoc test sends as
      // OID_WLAN_INFRASTRUCTURE_MODE.
      EXPECT_EQ(U32(list.data, off + 92), 0u);
    }
    if (ssid == "wep-open") {
      sawWep = true;
      // 1 marks a network that requires WEP.
      EXPECT_EQ(U32(list.data, off + 48), 1u);
    }
    EXPECT_NE(ssid, "blocked");
    EXPECT_NE(list.data[off + 96], 0);  // at least one rate
    off += len;
  }
  // The walk has to end exactly where the answer ends, so a wrong record length or stray bytes
  // after the last record show up here.
  EXPECT_EQ(off, list.transferred);
  // The checks inside the two ifs would be passed over silently if those networks were missing
  // from the list; the flags prevent that.
  EXPECT_TRUE(sawCell && sawWep);
  // One byte short of the answer is refused with the size, nothing written past the buffer.
  Answer shortBuf = Query(OID_WLAN_BSSID_LIST, probe.needed - 1);
  EXPECT_EQ(shortBuf.status, Status::BufferTooShort);
  EXPECT_EQ(shortBuf.needed, probe.needed);
}

TEST_F(Association, SsidJoinsStrongestAccessPointAndLeases) {
  SetSsid("home");
  // Setting the SSID only starts the search. The link cannot be up before the clock has moved.
  EXPECT_FALSE(Connected());
  // Covers the two-second scan with half a second left for the join itself.
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  // Two access points carry the name "home", at -45 and -75. The stronger one is also the only
  // network in kAir with a "dhcp" block, so the lease checks below depend on this choice.
  EXPECT_EQ(Bssid(), "00-0F-66-00-00-01");
  EXPECT_EQ(QuerySsid(), "home");
  // State 6 is a passing one: after the three seconds spent on the traffic check, the same query
  // gives 0.
  EXPECT_EQ(QueryU32(OID_WLAN_SCAN_STATE), 6u);  // link just came up
  // The OID counts in units of 100 bit/s, so 540000 * 100 is 54 Mbit/s.
  std::uint32_t speed = QueryU32(OID_GEN_LINK_SPEED);
  EXPECT_EQ(speed, 540000u);  // 54 Mbit/s at -45 dBm
  auto ip = driver_->ipAdapters();
  // Has to hold before ip[0] is read.
  ASSERT_EQ(ip.size(), 1u);
  EXPECT_EQ(ip[0].addresses.at(0).address, "192.168.1.23");
  EXPECT_EQ(ip[0].gateways.at(0), "192.168.1.1");
  EXPECT_EQ(driver_->dnsServers(), (std::vector<std::string>{"192.168.1.1"}));
  // Traffic grows while associated.
  Answer before = Query(OID_WLAN_TX_BYTES, 8);
  loop_.advance(3000);
  Answer after = Query(OID_WLAN_TX_BYTES, 8);
  // Compares the first four of the eight counter bytes, which is enough to see growth over three
  // seconds.
  EXPECT_GT(U32(after.data, 0), U32(before.data, 0));
  EXPECT_EQ(QueryU32(OID_WLAN_SCAN_STATE), 0u);
  // A fixed slow rate limits the link speed.
  std::vector<std::uint8_t> rates(16, 0);
  // Rates are given in steps of 500 kbit/s, so 22 is 11 Mbit/s, reported below as 110000. The
  // zeros after it are unused slots.
  rates[0] = 22;
  ASSERT_EQ(Set(OID_WLAN_DESIRED_RATES, rates).status, Status::Success);
  // The new limit reaches the existing link within half a second, without setting the SSID again.
  loop_.advance(500);
  EXPECT_EQ(QueryU32(OID_GEN_LINK_SPEED), 110000u);
}

TEST_F(Association, EmptySsidJoinsAnyNetworkAndDisassociateDrops) {
  // An empty name accepts any network. "blocked" would be the strongest at -40 but is not heard on
  // channel 13, so the -45 access point wins.
  SetSsid("");
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Bssid(), "00-0F-66-00-00-01");  // strongest open infrastructure network
  ASSERT_EQ(Set(OID_WLAN_DISASSOCIATE, {}).status, Status::Success);
  // The drop is immediate and needs no clock step, unlike a join.
  EXPECT_FALSE(Connected());
  EXPECT_EQ(QueryU32(OID_WLAN_SCAN_STATE), 7u);  // link just went down
  loop_.advance(10000);
  EXPECT_FALSE(Connected());                // stays down until told again
  // The leased address goes with the link, while the adapter itself stays in the list.
  EXPECT_EQ(driver_->ipAdapters()[0].addresses.at(0).address, "0.0.0.0");
}

TEST_F(Association, ChosenBssidWithItsBand) {
  std::vector<std::uint8_t> b{0x00, 0x0F, 0x66, 0x00, 0x00, 0x02};
  // The mode qualifies the BSSID set after it. With 3, the access point on channel 11 is accepted.
  SetU32(OID_WLAN_BSSID_MODE, 3);
  ASSERT_EQ(Set(OID_WLAN_BSSID, b).status, Status::Success);
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  EXPECT_EQ(Bssid(), "00-0F-66-00-00-02");  // the weaker one, because it was chosen
  // The same BSSID announced as a 5 GHz choice does not associate.
  SetU32(OID_WLAN_BSSID_MODE, 2);
  // Sends the same address again so that it is taken with the new mode. The access point is on
  // channel 11 in the 2.4 GHz band, so a 5 GHz choice finds nothing to join and the former link is
  // gone too.
  ASSERT_EQ(Set(OID_WLAN_BSSID, b).status, Status::Success);
  loop_.advance(2500);
  EXPECT_FALSE(Connected());
}

// One set of WEP settings with the outcome expected from it. icvErrorsGrow is read only when
// associates is true and scanState only when it is false, so the one not read is just filled in.
struct WepCase {
  const char* what;
  std::string ssid;
  // 0 is open, 1 is shared and 2 is automatic authentication.
  std::uint32_t auth;
  std::vector<std::uint8_t> key;
  // Has the opposite sense of the OID value: true is sent as 0 and false as 1.
  bool wepOn;
  bool associates;
  bool icvErrorsGrow;
  std::uint32_t scanState;  // after the failed attempt (when not associated)
};

// Deriving from Association gives the rows kAir and IcvErrors.
class WepOutcomes : public Association, public ::testing::WithParamInterface<WepCase> {};

TEST_P(WepOutcomes, Outcome) {
  const WepCase& c = GetParam();
  // Authentication mode, key and WEP status go in before the SSID, because the SSID starts the
  // search and the join has to be tried with the row's full settings.
  SetU32(OID_WLAN_AUTHENTICATION_MODE, c.auth);
  AddKey(0x80000000, c.key);
  SetU32(OID_WLAN_WEP_STATUS, c.wepOn ? 0 : 1);
  SetSsid(c.ssid);
  loop_.advance(2500);
  EXPECT_EQ(Connected(), c.associates);
  if (c.associates) {
    // Lets the link run for a while before the first reading. Errors counted up to then drop out,
    // since only the growth over the next 1.5 s is judged.
    loop_.advance(3500);
    std::uint32_t first = IcvErrors();
    loop_.advance(1500);  // one Status-page tick
    std::uint32_t grown = IcvErrors() - first;
    // Open authentication does not check the key, so a wrong one still joins, but received frames
    // then fail their integrity check and the counter climbs. With the right key it must not move
    // at all.
    if (c.icvErrorsGrow)
      EXPECT_GE(grown, 2u);
    else
      EXPECT_EQ(grown, 0u);
  } else {
    EXPECT_EQ(QueryU32(OID_WLAN_SCAN_STATE), c.scanState);
    // After a refused key the card still reports the address of the access point that refused it,
    // although Connected is false.
    if (c.scanState == 8) {
      EXPECT_EQ(Bssid(), "00-90-4C-00-00-11");
    }
  }
}

// The first two rows differ only in the key and show that open authentication lets both in. Of the
// rows that end without a link, only the wrong key on the shared network ends in state 8; the
// three whose authentication or WEP setting does not suit the network end in 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, WepOutcomes,
    ::testing::Values(WepCase{"right key, open", "wep-open", 0, kKey, true, true, false, 0},
                      WepCase{"wrong key, open: associates, ICV errors", "wep-open", 0, kWrongKey, true, true, true, 0},
                      WepCase{"right key, shared", "wep-shared", 1, kKey, true, true, false, 0},
                      WepCase{"right key, automatic auth on shared", "wep-shared", 2, kKey, true, true, false, 0},
                      WepCase{"wrong key, shared: no association", "wep-shared", 1, kWrongKey, true, false, false, 8},
                      WepCase{"open auth on a shared-only network", "wep-shared", 0, kKey, true, false, false, 0},
                      WepCase{"WEP off on a WEP network", "wep-open", 0, kKey, false, false, false, 0},
                      WepCase{"WEP on, open network", "home", 0, kKey, true, false, false, 0}));

TEST_F(Association, AdHocJoinsExistingCellOrStartsOne) {
  // 0 selects ad hoc mode. It is sent before the SSID so that the search is for a cell and not for
  // an access point.
  SetU32(OID_WLAN_INFRASTRUCTURE_MODE, 0);
  SetSsid("cell");
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  // Joining takes over the address of the existing cell.
  EXPECT_EQ(Bssid(), "02-00-00-00-00-20");
  // A cell nobody runs is started on the configured channel.
  std::vector<std::uint8_t> cfg(32, 0);
  // The block begins with its own length, 32, and has the frequency in kHz at offset 12. Channel
  // 10 is 2412000 + 9 * 5000 = 2457000.
  std::memcpy(cfg.data(), Le32(32).data(), 4);
  std::memcpy(cfg.data() + 12, Le32(2457000).data(), 4);  // channel 10
  // The channel has to be known before the next SSID, since the card uses it when it starts the
  // cell. The query below reads it back from the running cell.
  ASSERT_EQ(Set(OID_WLAN_CONFIGURATION, cfg).status, Status::Success);
  SetSsid("newcell");
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  // The address of the card's own cell is not fixed by the test; it only must not be that of the
  // cell left behind.
  EXPECT_NE(Bssid(), "02-00-00-00-00-20");
  EXPECT_EQ(U32(Query(OID_WLAN_CONFIGURATION, 32).data, 12), 2457000u);
  EXPECT_EQ(QuerySsid(), "newcell");
  EXPECT_EQ(driver_->ipAdapters()[0].addresses.at(0).address, "0.0.0.0");  // no lease in ad hoc mode
}

TEST_F(Association, LinkFollowsSignalAndHardwareSwitch) {
  SetSsid("far");
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  // Makes the access point almost inaudible while the card is linked to it. The link is lost
  // within half a second.
  ASSERT_TRUE(driver_->setSignal({0x00, 0x0F, 0x66, 0x00, 0x00, 0x03}, -99));
  loop_.advance(500);
  EXPECT_FALSE(Connected());
  ASSERT_TRUE(driver_->setSignal({0x00, 0x0F, 0x66, 0x00, 0x00, 0x03}, -70));
  // No SSID is set again: the card has to find the returned network by itself, so it gets more
  // time than a join that was asked for.
  loop_.advance(6000);
  ASSERT_TRUE(Connected());
  auto dbm = static_cast<std::int32_t>(QueryU32(OID_WLAN_RSSI));
  // The margin of 8 allows for the wandering of the signal around the level set above.
  EXPECT_NEAR(dbm, -70, 8);

  // Turning the switch off drops the link at once, with no clock step.
  ASSERT_TRUE(driver_->setHardwareRadio("card0", false));
  EXPECT_EQ(QueryU32(OID_WLAN_HW_RADIO), 0u);
  EXPECT_FALSE(Connected());
  loop_.advance(5000);
  EXPECT_FALSE(Connected());
  // Four bytes hold just the count, which is enough because the list is empty; with an entry in it
  // the query would be too short.
  EXPECT_EQ(U32(Query(OID_WLAN_BSSID_LIST, 4).data, 0), 0u);  // a silent radio hears nothing
  ASSERT_TRUE(driver_->setHardwareRadio("card0", true));
  EXPECT_EQ(QueryU32(OID_WLAN_HW_RADIO), 1u);
  // The card returns to "far" without being told, so the switch leaves the chosen network in
  // place.
  loop_.advance(2500);
  EXPECT_TRUE(Connected());
}

// The age of the link is what tells a watcher whether it held between two looks:
// the same state at both ends of a wait says nothing about a drop in between.
TEST_F(Association, LinkAgeCountsFromTheLastUpOrDown) {
  SetSsid("far");
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  loop_.advance(4000);
  const std::uint64_t upAge = driver_->cards()[0].linkAgeMs;
  EXPECT_GE(upAge, 4000u);
  ASSERT_TRUE(driver_->setSignal({0x00, 0x0F, 0x66, 0x00, 0x00, 0x03}, -99));
  loop_.advance(500);
  ASSERT_FALSE(Connected());
  EXPECT_LE(driver_->cards()[0].linkAgeMs, 500u);
  ASSERT_TRUE(driver_->setSignal({0x00, 0x0F, 0x66, 0x00, 0x00, 0x03}, -70));
  loop_.advance(6000);
  ASSERT_TRUE(Connected());
  // Up at both ends of the 6.5 s since the first look, but younger than that wait.
  EXPECT_LT(driver_->cards()[0].linkAgeMs, 6000u);
}

TEST_F(Association, SoftwareRadioAndRadioOnSsid) {
  SetSsid("home");
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  // Like the hardware switch, this drops the link at once, but it is reported separately from it.
  SetU32(OID_WLAN_SW_RADIO, 0);
  EXPECT_FALSE(Connected());
  EXPECT_EQ(QueryU32(OID_WLAN_HW_RADIO), 1u);  // the hardware switch is still on
  SetU32(OID_WLAN_SW_RADIO, 1);
  SetSsid("RADIO_ON");  // resumes the network the card was set to
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  // The name is still "home": "RADIO_ON" acts as a command and does not become the card's network.
  EXPECT_EQ(QuerySsid(), "home");
}

// Switching the radio back on (OID_WLAN_SW_RADIO = 1, then the SSID "RADIO_ON" as the utility
// sends them) resumes what the card was set to and nothing else.
enum class Given { Nothing, Ssid, ChosenBssid };

// One way of bringing the card back. bssidAfter serves twice, as the expected address and, when
// empty, as the sign that no link is expected.
struct RadioResumeCase {
  const char* what;
  Given given;            // what the card was set to before
  bool radioOff;          // switch the software radio off and on before "RADIO_ON"
  std::string bssidAfter;  // "" = no link afterwards
};

class AssociationRadioResume : public Association, public ::testing::WithParamInterface<RadioResumeCase> {};

TEST_P(AssociationRadioResume, ResumesWhatTheCardWasSetTo) {
  const RadioResumeCase& c = GetParam();
  // Adds the row's description to the message of any check that fails below.
  SCOPED_TRACE(c.what);
  if (c.given == Given::Ssid) SetSsid("home");
  if (c.given == Given::ChosenBssid) {
    // Chooses the weaker "home" access point on purpose. A card that remembered only the name
    // would come back on the stronger one, so the final BSSID shows that the address itself was
    // resumed.
    SetU32(OID_WLAN_BSSID_MODE, 3);
    ASSERT_EQ(Set(OID_WLAN_BSSID, {0x00, 0x0F, 0x66, 0x00, 0x00, 0x02}).status, Status::Success);
  }
  loop_.advance(2500);
  EXPECT_EQ(Connected(), c.given != Given::Nothing);
  if (c.radioOff) {
    SetU32(OID_WLAN_SW_RADIO, 0);
    EXPECT_FALSE(Connected());
    // No time passes between off and on, so the card cannot have done anything in between.
    SetU32(OID_WLAN_SW_RADIO, 1);
  }
  SetSsid("RADIO_ON");
  if (c.given != Given::Nothing && !c.radioOff) {
    EXPECT_TRUE(Connected());  // a link that is up stays up
    // The clock has not moved since the check above, so the state still says that the link has
    // just come up. A new search would show 1 instead.
    EXPECT_EQ(QueryU32(OID_WLAN_SCAN_STATE), 6u);
  }
  loop_.advance(5000);
  EXPECT_EQ(Connected(), !c.bssidAfter.empty());
  // Both access points share the name "home", so the address is what tells them apart. Without a
  // link, BSSID and SSID are both expected empty.
  EXPECT_EQ(Bssid(), c.bssidAfter);
  EXPECT_EQ(QuerySsid(), c.bssidAfter.empty() ? "" : "home");
}

// Three ways of setting the card, each with the radio left on and with it switched off and on.
// CaseName turns the description into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Table, AssociationRadioResume,
    ::testing::Values(RadioResumeCase{"SSID, radio stays on", Given::Ssid, false, "00-0F-66-00-00-01"},
                      RadioResumeCase{"SSID, radio off and on", Given::Ssid, true, "00-0F-66-00-00-01"},
                      RadioResumeCase{"chosen BSSID, radio stays on", Given::ChosenBssid, false, "00-0F-66-00-00-02"},
                      RadioResumeCase{"chosen BSSID, radio off and on", Given::ChosenBssid, true, "00-0F-66-00-00-02"},
                      RadioResumeCase{"never given a network, radio stays on", Given::Nothing, false, ""},
                      RadioResumeCase{"never given a network, radio off and on", Given::Nothing, true, ""}),
    [](const ::testing::TestParamInfo<RadioResumeCase>& i) { return CaseName(i.param.what); });

// Switching the software radio on does not undo a disassociation.
TEST_F(Association, RadioOnLeavesADisassociatedCardDown) {
  SetSsid("home");
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  ASSERT_EQ(Set(OID_WLAN_DISASSOCIATE, {}).status, Status::Success);
  // Only the switch is used here, without the "RADIO_ON" name that follows it in the table above,
  // and the card already has no link when it goes off.
  SetU32(OID_WLAN_SW_RADIO, 0);
  SetU32(OID_WLAN_SW_RADIO, 1);
  loop_.advance(6000);
  EXPECT_FALSE(Connected());
  SetSsid("home");  // until it is given its network again
  loop_.advance(2500);
  EXPECT_TRUE(Connected());
}

// Link speed follows what each family's radio can do: the 802.11b family never links
// at OFDM rates, the others use every rate of the network with automatic selection.
struct FamilyRateCase {
  std::size_t card;  // card index in kRateAir (families 1, 2, 3, 7)
  const char* ssid;
  std::uint32_t speed;  // OID_GEN_LINK_SPEED, 100 bit/s
};

// Four cards share one air. The signals are all a strong -40, so the speed depends on the rates of
// card and network and not on reception. "a-net" on channel 36 is in the 5 GHz band.
const char* kRateAir = R"({
  "seed": 17,
  "cards": [{"family": 1}, {"family": 2}, {"family": 3}, {"family": 7}],
  "networks": [
    {"bssid": "00-0F-66-00-00-01", "ssid": "g-net", "channel": 6, "signal": -40},
    {"bssid": "00-0F-66-00-00-02", "ssid": "b-net", "channel": 1, "signal": -40, "bOnly": true},
    {"bssid": "00-0F-66-00-00-03", "ssid": "a-net", "channel": 36, "signal": -40}
  ]
})";

// Derives from SimTest and not from Association, because its tests need four cards and load
// kRateAir themselves.
class AssociationFamilyRates : public SimTest, public ::testing::WithParamInterface<FamilyRateCase> {};

TEST_P(AssociationFamilyRates, LinkSpeed) {
  const FamilyRateCase& c = GetParam();
  Load(kRateAir);
  // Only the row's card gets a network; the index goes to the later queries too, so that they ask
  // the same card.
  SetSsid(c.ssid, c.card);
  loop_.advance(2500);
  // The speed says nothing about a network that was not joined, so the test stops here without a
  // link.
  ASSERT_TRUE(Connected(c.card));
  EXPECT_EQ(QueryU32(OID_GEN_LINK_SPEED, c.card), c.speed);
}

// The slower side sets the speed: card 0 reaches 11 Mbit/s (110000) even on "g-net", and card 1
// reaches 54 there but only 11 on "b-net".
INSTANTIATE_TEST_SUITE_P(Table, AssociationFamilyRates,
                         ::testing::Values(FamilyRateCase{0, "g-net", 110000}, FamilyRateCase{0, "b-net", 110000},
                                           FamilyRateCase{1, "g-net", 540000}, FamilyRateCase{1, "b-net", 110000},
                                           FamilyRateCase{2, "g-net", 540000}, FamilyRateCase{2, "a-net", 540000},
                                           FamilyRateCase{3, "g-net", 540000}, FamilyRateCase{3, "a-net", 540000}),
                         [](const ::testing::TestParamInfo<FamilyRateCase>& i) {
                           // Card 0 on "g-net" becomes Card0_g. The first letter is enough to tell
                           // the networks apart and avoids the hyphen, which test names do not
                           // allow.
                           return "Card" + std::to_string(i.param.card) + "_" +
                                  std::string(i.param.ssid).substr(0, 1);
                         });

TEST_F(Association, AirKeepsMovingWhenALoopWithAnEarlierClockIsInstalled) {
  SetSsid("home");
  TestLoop later(5000);  // its clock starts far behind the first one
  // The join begun on the first loop is still pending, and has to finish on the new one although
  // its clock reads earlier.
  wc::setCurrentLoop(&later);
  EXPECT_FALSE(Connected());  // first reading on the new clock continues the old time
  later.advance(2500);
  EXPECT_TRUE(Connected());
  // Puts the fixture's loop back before later is destroyed, or the current loop would point to a
  // dead object. The checks above are EXPECTs, which do not leave the test early, so this line is
  // reached when they fail.
  wc::setCurrentLoop(&loop_);
}

TEST_F(Association, SignalWanders) {
  SetSsid("home");
  loop_.advance(2500);
  std::set<std::int32_t> seen;
  for (int i = 0; i < 20; ++i) {
    // Twenty steps of 1.5 s watch the signal for 30 s of simulated time.
    loop_.advance(1500);
    auto dbm = static_cast<std::int32_t>(QueryU32(OID_WLAN_RSSI));
    EXPECT_NEAR(dbm, -45, 12);
    seen.insert(dbm);
  }
  // At least four different values are needed, so a constant signal fails, and so does one that
  // only switches between two levels.
  EXPECT_GT(seen.size(), 3u);
}

TEST_F(Association, SameSeedSameAir) {
  auto run = [&]() {
    Load(kAir);
    // Handles kept from before belong to the cards of the previous Load, so they are dropped and
    // opened anew.
    handles_.clear();
    SetSsid("home");
    std::vector<std::uint32_t> out;
    // The early samples fall into the search and the later ones into the link, so both phases are
    // compared. A run yields ten pairs of signal and received bytes.
    for (int i = 0; i < 10; ++i) {
      loop_.advance(1000);
      out.push_back(QueryU32(OID_WLAN_RSSI));
      out.push_back(U32(Query(OID_WLAN_RX_BYTES, 8).data, 0));
    }
    return out;
  };
  auto a = run();
  auto b = run();
  EXPECT_EQ(a, b);
}

// Sets up the card as an access point with three stations. Numbers 01 and 03 are of type "g" and
// 02 is of type "b"; the access tests rely on that order and on those types.
const char* kAccessPoint = R"({
  "seed": 3, "clockEpoch": 1103893509,
  "cards": [{"family": 2, "parameters": {"BssType": "3", "DeviceType": "2", "Ssid": "my-ap", "Channel": "6"}}],
  "stations": [
    {"mac": "00-11-22-33-44-01", "type": "g", "signal": -50},
    {"mac": "00-11-22-33-44-02", "type": "b", "signal": -60},
    {"mac": "00-11-22-33-44-03", "type": "g", "signal": -65}
  ]
})";

// Lists the station addresses in the order of the answer, which callers compare exactly. It trusts
// the count in the first word, so the answer has to come from a query that succeeded.
std::vector<std::string> DetailMacs(const Answer& a) {
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < U32(a.data, 0); ++i) {
    wc::sim::Mac m;
    // Records are 28 bytes long after the four-byte count, with the address 4 bytes in. Station 1
    // is therefore read from 4 + 28 + 4 = 36.
    std::memcpy(m.data(), a.data.data() + 4 + 28 * i + 4, 6);
    out.push_back(wc::sim::MacText(m));
  }
  return out;
}

// Builds the fixed-size list that the access control OIDs take: 4 bytes of count and room for 128
// entries of 12 bytes, 1540 in all. Callers must not pass more than 128 addresses. An empty list
// is valid and has count 0.
std::vector<std::uint8_t> AccessListOf(std::initializer_list<wc::sim::Mac> macs) {
  std::vector<std::uint8_t> b(1540, 0);
  std::memcpy(b.data(), Le32(std::uint32_t(macs.size())).data(), 4);
  std::size_t k = 0;
  for (const auto& m : macs) {
    // An entry holds its own length, then the address, then two bytes left at zero. The second
    // entry would begin at 4 + 12 = 16.
    std::memcpy(b.data() + 4 + 12 * k, Le32(12).data(), 4);
    std::memcpy(b.data() + 4 + 12 * k + 4, m.data(), 6);
    ++k;
  }
  return b;
}

TEST_F(SimTest, AccessPointModeWithAccessControl) {
  Load(kAccessPoint);
  EXPECT_EQ(QueryU32(OID_WLAN_DEVICE_TYPE), 2u);
  // An access point counts as connected right after Load, since it has nothing to search for.
  ASSERT_TRUE(Connected());
  // Stations need a little simulated time to associate. The same half second follows the later
  // changes of access rules.
  loop_.advance(500);
  // 3588 bytes are the count and 128 records of 28 bytes.
  Answer d = Query(OID_WLAN_STATION_DETAILS, 3588);
  ASSERT_EQ(d.status, Status::Success);
  EXPECT_EQ(DetailMacs(d).size(), 3u);
  // Station record: type at 12, FILETIME at 16 on the scenario's clock, signal at 24.
  std::uint64_t ft = U32(d.data, 4 + 16) | (std::uint64_t(U32(d.data, 4 + 20)) << 32);
  // FILETIME counts 100 ns steps from 1601. Taking off the distance to 1970 and dividing by ten
  // million gives Unix seconds.
  std::uint64_t unix = (ft - 116444736000000000ull) / 10000000ull;
  // The clock has run for half a second since the scenario's start, hence the small margin.
  EXPECT_NEAR(double(unix), 1103893509.0, 2.0);
  EXPECT_EQ(U32(d.data, 4 + 12), 1u);
  EXPECT_NEAR(double(static_cast<std::int32_t>(U32(d.data, 4 + 24))), -50, 10);

  // Deny list in force: the denied station leaves and stays out.
  SetU32(OID_WLAN_AP_AC_MODE, 2);
  ASSERT_EQ(Set(OID_WLAN_DENY_LIST, AccessListOf({{0x00, 0x11, 0x22, 0x33, 0x44, 0x02}})).status, Status::Success);
  loop_.advance(500);
  auto macs = DetailMacs(Query(OID_WLAN_STATION_DETAILS, 3588));
  // The remaining stations keep the scenario's order, so the lists can be compared as they are.
  EXPECT_EQ(macs, (std::vector<std::string>{"00-11-22-33-44-01", "00-11-22-33-44-03"}));
  // Accept list in force: only the listed station may stay.
  SetU32(OID_WLAN_AP_AC_MODE, 1);
  ASSERT_EQ(Set(OID_WLAN_ACCEPT_LIST, AccessListOf({{0x00, 0x11, 0x22, 0x33, 0x44, 0x03}})).status, Status::Success);
  loop_.advance(500);
  EXPECT_EQ(DetailMacs(Query(OID_WLAN_STATION_DETAILS, 3588)), (std::vector<std::string>{"00-11-22-33-44-03"}));
  // An empty accept list shuts everybody out; access control off lets all back in.
  ASSERT_EQ(Set(OID_WLAN_ACCEPT_LIST, AccessListOf({})).status, Status::Success);
  loop_.advance(500);
  EXPECT_EQ(U32(Query(OID_WLAN_STATION_DETAILS, 3588).data, 0), 0u);
  SetU32(OID_WLAN_AP_AC_MODE, 0);
  // The stations return by themselves once they are allowed in; they are not added again.
  loop_.advance(500);
  EXPECT_EQ(U32(Query(OID_WLAN_STATION_DETAILS, 3588).data, 0), 3u);
  // 802.11g-only access point mode refuses the 802.11b station.
  std::vector<std::uint8_t> ap(20, 0);
  // The mode is the second word of the 20-byte block, and 2 admits only 802.11g stations. The
  // other fields stay zero.
  std::memcpy(ap.data() + 4, Le32(2).data(), 4);
  ASSERT_EQ(Set(OID_WLAN_AP_PARAMS, ap).status, Status::Success);
  loop_.advance(500);
  // Of the three stations, only number 02 is of type "b", which leaves two.
  EXPECT_EQ(U32(Query(OID_WLAN_STATION_DETAILS, 3588).data, 0), 2u);
  // A station added at run time associates.
  wc::sim::StationSpec st;
  ASSERT_TRUE(wc::sim::ParseMac("00-11-22-33-44-09", &st.mac));
  // 1 is the type reported above for a "g" station. The 802.11g-only mode is still in force, so
  // the new station would be refused as an 802.11b one.
  st.type = 1;
  ASSERT_TRUE(driver_->addStation(st));
  loop_.advance(500);
  EXPECT_EQ(U32(Query(OID_WLAN_STATION_DETAILS, 3588).data, 0), 3u);
  ASSERT_TRUE(driver_->removeStation(st.mac));
  loop_.advance(500);
  EXPECT_EQ(U32(Query(OID_WLAN_STATION_DETAILS, 3588).data, 0), 2u);
}

// A station added at run time joins the card it names, by id or by GUID in any of the
// forms the control commands take.
struct StationCardName {
  const char* what;
  // A function and not a string, because the card's id and GUID can be asked for only after the
  // scenario is loaded, while the table is built before that.
  std::function<std::string(const wc::sim::CardStatus&)> name;
};

class SimStationCard : public SimTest, public ::testing::WithParamInterface<StationCardName> {};

TEST_P(SimStationCard, JoinsTheNamedCard) {
  Load(kAccessPoint);
  loop_.advance(500);
  ASSERT_EQ(U32(Query(OID_WLAN_STATION_DETAILS, 3588).data, 0), 3u);
  wc::sim::StationSpec st;
  ASSERT_TRUE(wc::sim::ParseMac("00-11-22-33-44-09", &st.mac));
  st.card = GetParam().name(driver_->cards().at(0));
  ASSERT_TRUE(driver_->addStation(st)) << driver_->lastError();
  loop_.advance(500);
  auto macs = DetailMacs(Query(OID_WLAN_STATION_DETAILS, 3588));
  EXPECT_EQ(macs.size(), 4u);
  EXPECT_NE(std::find(macs.begin(), macs.end(), "00-11-22-33-44-09"), macs.end());
  // The driver's own count has to agree with the list given by the OID.
  EXPECT_EQ(driver_->cards().at(0).stations, 4);
}

// The names have to match without regard to braces or case. substr(1, 36) cuts the 36 characters
// of the GUID out of its braces.
INSTANTIATE_TEST_SUITE_P(
    Names, SimStationCard,
    ::testing::Values(StationCardName{"id", [](const wc::sim::CardStatus& c) { return c.id; }},
                      StationCardName{"GUID", [](const wc::sim::CardStatus& c) { return c.guid; }},
                      StationCardName{"GUID without braces",
                                      [](const wc::sim::CardStatus& c) { return c.guid.substr(1, 36); }},
                      StationCardName{"GUID in lower case",
                                      [](const wc::sim::CardStatus& c) { return wc::ToLowerAscii(c.guid); }}),
    [](const ::testing::TestParamInfo<StationCardName>& i) { return CaseName(i.param.what); });

// The address the adapter reports once its link is up, per network type: a static
// address in every type, a lease only from an infrastructure network's server.
struct AddressCase {
  const char* what;
  // This and parameters are pasted into the scenario as they stand, so both have to be valid JSON
  // objects.
  const char* ip;          // the card's "ip" object
  const char* parameters;  // its driver parameters
  const char* address;     // expected after the link came up
};

class SimAddressPerMode : public SimTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(SimAddressPerMode, AddressOnceLinked) {
  const AddressCase& c = GetParam();
  Load(wc::Format(R"({"cards": [{"family": 2, "ip": %s, "parameters": %s}],
    "networks": [
      {"bssid": "00-0F-66-00-00-01", "ssid": "net", "channel": 1, "signal": -50,
       "dhcp": {"address": "192.168.1.23", "mask": "255.255.255.0", "gateway": "192.168.1.1"}},
      {"bssid": "02-00-00-00-00-20", "ssid": "cell", "channel": 4, "mode": "adhoc", "signal": -60}]})",
                  c.ip, c.parameters));
  loop_.advance(2500);
  ASSERT_TRUE(Connected());
  auto ip = driver_->ipAdapters().at(0);
  EXPECT_EQ(ip.addresses.at(0).address, c.address);
  EXPECT_EQ(driver_->cards().at(0).ip, std::string(c.address) == "0.0.0.0" ? "" : c.address);
}

constexpr const char* kStatic = R"({"address": "10.1.2.3", "mask": "255.0.0.0"})";
constexpr const char* kDhcp = R"({"dhcp": true})";

// "net" is the only network with a "dhcp" block, so only there does a DHCP card get an address.
// "mine" is not on the air, so the card starts that cell itself.
INSTANTIATE_TEST_SUITE_P(
    Table, SimAddressPerMode,
    ::testing::Values(
        AddressCase{"infrastructure, static", kStatic, R"({"Ssid": "net"})", "10.1.2.3"},
        AddressCase{"infrastructure, DHCP", kDhcp, R"({"Ssid": "net"})", "192.168.1.23"},
        AddressCase{"ad hoc cell joined, static", kStatic, R"({"Ssid": "cell", "BssType": "2"})", "10.1.2.3"},
        AddressCase{"ad hoc cell joined, DHCP", kDhcp, R"({"Ssid": "cell", "BssType": "2"})", "0.0.0.0"},
        AddressCase{"own ad hoc cell, static", kStatic, R"({"Ssid": "mine", "BssType": "2"})", "10.1.2.3"},
        AddressCase{"access point, static", kStatic, R"({"Ssid": "ap", "BssType": "3", "DeviceType": "2"})",
                    "10.1.2.3"},
        AddressCase{"access point, DHCP", kDhcp, R"({"Ssid": "ap", "BssType": "3", "DeviceType": "2"})",
                    "0.0.0.0"}),
    [](const ::testing::TestParamInfo<AddressCase>& i) { return CaseName(i.param.what); });

TEST_F(SimTest, StaticAddressWhileAssociated) {
  Load(R"({"cards": [{"ip": {"address": "10.1.2.3", "mask": "255.0.0.0", "gateway": "10.0.0.1", "dns": ["10.0.0.53"]},
                      "parameters": {"Ssid": "net"}}],
           "networks": [{"bssid": "00-0F-66-00-00-01", "ssid": "net", "channel": 1, "signal": -50}]})");
  // Even a static address is not reported until the link is up.
  EXPECT_EQ(driver_->ipAdapters().at(0).addresses.at(0).address, "0.0.0.0");
  loop_.advance(2500);
  auto ip = driver_->ipAdapters().at(0);
  EXPECT_EQ(ip.addresses.at(0).address, "10.1.2.3");
  EXPECT_EQ(ip.addresses.at(0).mask, "255.0.0.0");
  EXPECT_FALSE(ip.dhcpEnabled);
  // The adapter's name is the card's GUID, which ties the address list to the card list.
  EXPECT_EQ(ip.name, driver_->cards().at(0).guid);
  EXPECT_EQ(driver_->dnsServers(), (std::vector<std::string>{"10.0.0.53"}));
}

}  // namespace
