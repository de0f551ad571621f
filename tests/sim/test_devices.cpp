// Installation in the registry, driver start from stored parameters, hot-plug,
// hang/wake, the key transform and the zero-configuration state.
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/base/strutil.h"
#include "platform/system/zeroconf.h"
#include "sim/KeyTransform.h"
#include "tests/sim/simtest.h"

using namespace simtest;
using wc::ndis::Status;

namespace {

// Checks how cards start from registry parameters, come and go, hang, and encode WEP keys for
// storage. Stored values are written before Load or plug, because a driver start is what reads
// them; their effect is then read back through OIDs or seen in whether the card joins.
// KeyTransform::Run wraps the two requests that encode or decode a key, and later tests feed its
// stored form into another start. The scenario here has one card plugged in and one installed but
// unplugged, so that a test can plug in the second.
const char* kTwo = R"({
  "seed": 9,
  "cards": [
    {"id": "a", "family": 2, "guid": "{11111111-2222-4333-8444-555555555555}", "instance": "0003",
     "parameters": {"Ssid": "net", "RtsThreshold": "500"}},
    {"id": "b", "family": 7, "plugged": false, "ip": {"address": "10.0.0.9", "mask": "255.255.255.0"}}
  ],
  "networks": [
    {"bssid": "00-0F-66-00-00-01", "ssid": "net", "channel": 6, "signal": -50},
    {"bssid": "00-0F-66-00-00-02", "ssid": "other", "channel": 1, "signal": -50}
  ],
  "zeroConfig": {"active": true, "managed": ["a"]}
})";

class Devices : public SimTest {};

TEST_F(Devices, InstallationWritesDriverAndTcpipKeys) {
  // A value the utility stored before is kept; the scenario fills in the rest.
  WriteParam("RtsThreshold", "1234", "0003");
  // Load has to follow the write above. "0003" is the instance this scenario gives card "a", so
  // the stored 1234 meets the scenario's 500 and wins.
  Load(kTwo);
  EXPECT_EQ(Param("NetCfgInstanceId", "0003"), "{11111111-2222-4333-8444-555555555555}");
  EXPECT_EQ(Param("DriverDesc", "0003"), "velmor RW1200G Wireless LAN Adapter");
  EXPECT_EQ(Param("Ssid", "0003"), "net");
  EXPECT_EQ(Param("RtsThreshold", "0003"), "1234");
  EXPECT_EQ(QueryU32(OID_WLAN_RTS_THRESHOLD), 1234u);  // and the card started with it
  // The unplugged card is installed too.
  auto cards = driver_->cards();
  // The scenario names no GUID for card "b", so it is asked from the driver.
  std::string guidB = cards[1].guid;
  EXPECT_EQ(Param("NetCfgInstanceId", "0002"), guidB);
  std::string ip;
  // The address settings are kept under a service key named after the adapter's GUID, separate
  // from the driver's own parameters.
  wc::reg::ReadString(wc::reg::HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\" + guidB + "\\Parameters\\Tcpip",
                      "IPAddress", &ip);
  EXPECT_EQ(ip, "10.0.0.9");
  // Zero configuration as the scenario says.
  EXPECT_TRUE(wc::sys::ZeroConfigActive());
  // The question uses the GUID without braces, while the setter below takes the scenario's card
  // id; both mean the same card.
  EXPECT_TRUE(wc::sys::ZeroConfigManages("11111111-2222-4333-8444-555555555555"));
  ASSERT_TRUE(driver_->setZeroConfigManaged("a", false));
  EXPECT_FALSE(wc::sys::ZeroConfigManages("11111111-2222-4333-8444-555555555555"));
  ASSERT_TRUE(driver_->setZeroConfigActive(false));
  EXPECT_FALSE(wc::sys::ZeroConfigActive());
}

TEST_F(Devices, DriverStartReadsStoredParameters) {
  WriteParam("BssType", "2", "0001");  // ad hoc
  WriteParam("Ssid", "party", "0001");
  WriteParam("Channel", "3", "0001");
  WriteParam("Rate", "256", "0001");  // 6 Mbit/s only
  WriteParam("AuthMode", "1", "0001");
  WriteParam("PowerMode", "2", "0001");
  WriteParam("COUNTRY", "JP  ", "0001");
  WriteParam("PreambleType", "1", "0001");
  // Older systems keep defaults under Ndi\params: read when the value itself is missing.
  ASSERT_EQ(wc::reg::WriteString(wc::reg::HKEY_LOCAL_MACHINE,
                                 std::string(wc::sim::kNetClassPath) + "\\0001\\Ndi\\params\\FragThreshold", "", "512"),
            ERROR_SUCCESS);
  Load(R"({"cards": [{"family": 2}]})");
  // Stored value and OID are numbered differently: BssType 2 is ad hoc, which the OID reports as
  // 0.
  EXPECT_EQ(QueryU32(OID_WLAN_INFRASTRUCTURE_MODE), 0u);
  EXPECT_EQ(QueryU32(OID_WLAN_AUTHENTICATION_MODE), 1u);
  EXPECT_EQ(QueryU32(OID_WLAN_POWER_MODE), 2u);
  EXPECT_EQ(QueryU32(OID_WLAN_PREAMBLE_TYPE), 1u);
  EXPECT_EQ(QueryU32(OID_WLAN_FRAGMENTATION_THRESHOLD), 512u);
  Answer r = Query(OID_WLAN_DESIRED_RATES, 16);
  // Rates are in steps of 500 kbit/s, so 12 is 6 Mbit/s. The zero after it shows that no other
  // rate is enabled.
  EXPECT_EQ(r.data[0], 12);
  EXPECT_EQ(r.data[1], 0);
  Answer c = Query(OID_WLAN_COUNTRY, 3);
  // Only the two letters are compared, without the padding of the stored value.
  EXPECT_EQ(std::string(c.data.begin(), c.data.begin() + 2), "JP");
  loop_.advance(2500);
  ASSERT_TRUE(Connected());  // started its own cell "party" on channel 3
  EXPECT_EQ(QuerySsid(), "party");
  // Channel 3 is 2412000 + 2 * 5000 = 2422000 kHz.
  EXPECT_EQ(U32(Query(OID_WLAN_CONFIGURATION, 32).data, 12), 2422000u);
}

TEST_F(Devices, RadioOffStoredKeepsTheCardQuiet) {
  WriteParam("Ssid", "net", "0001");
  WriteParam("RadioOn", "0", "0001");
  Load(R"({"cards": [{}], "networks": [{"bssid": "00-0F-66-00-00-01", "ssid": "net", "signal": -50}]})");
  // The stored SSID would have led to a link well within this time, so it is the stored radio
  // setting that keeps the card quiet.
  loop_.advance(5000);
  EXPECT_FALSE(Connected());
  // Switching the radio on is enough; the card joins the stored network without being given the
  // SSID.
  SetU32(OID_WLAN_SW_RADIO, 1);
  loop_.advance(2500);
  EXPECT_TRUE(Connected());
}

// One stored driver parameter, read at driver start, seen through the OID that reports it;
// values out of range are ignored (the default stays) or clamped.
struct StartParam {
  const char* what;
  int family;
  // A list, because some settings take effect only together, such as an access point with its
  // SSID.
  std::vector<std::pair<const char*, const char*>> params;
  std::uint32_t oid;
  std::uint32_t length;  // query length
  // Picks one field out of a larger answer: in the 32-byte configuration, offset 4 is the beacon
  // period and 12 the frequency.
  std::size_t offset;    // of the 32-bit value compared
  std::uint32_t expect;
};

class SimDriverStart : public SimTest, public ::testing::WithParamInterface<StartParam> {};

TEST_P(SimDriverStart, ParameterTakesEffect) {
  const StartParam& c = GetParam();
  // All values have to be in the registry before Load starts the card.
  for (const auto& [name, value] : c.params) WriteParam(name, value);
  // One antenna is what makes the row asking for the second antenna an invalid choice.
  Load(wc::Format(R"({"cards": [{"family": %d, "antennas": 1}]})", c.family));
  Answer a = Query(c.oid, c.length);
  ASSERT_EQ(a.status, Status::Success);
  EXPECT_EQ(U32(a.data, c.offset), c.expect);
}

// Thresholds are clamped (5000 becomes 2347, 100 becomes 256), while a bad power mode, preamble or
// beacon period leaves the default. Words are read low byte first: 0x160B0402 is the rates 2, 4,
// 11 and 22, that is 1, 2, 5.5 and 11 Mbit/s, and 0x204544 is "DE" with a blank. A country not
// offered gives 0x205355, "US" with a blank. For the ad hoc channel, family 1 goes by IbssChannel
// 10 and not by Channel 3, hence 2457000.
INSTANTIATE_TEST_SUITE_P(
    Table, SimDriverStart,
    ::testing::Values(
        StartParam{"RTS threshold", 2, {{"RtsThreshold", "500"}}, OID_WLAN_RTS_THRESHOLD, 4, 0, 500},
        StartParam{"RTS threshold clamped", 2, {{"RtsThreshold", "5000"}}, OID_WLAN_RTS_THRESHOLD, 4, 0, 2347},
        StartParam{"fragmentation clamped", 2, {{"FragThreshold", "100"}}, OID_WLAN_FRAGMENTATION_THRESHOLD, 4, 0, 256},
        StartParam{"power mode", 2, {{"PowerMode", "1"}}, OID_WLAN_POWER_MODE, 4, 0, 1},
        StartParam{"power mode out of range", 2, {{"PowerMode", "7"}}, OID_WLAN_POWER_MODE, 4, 0, 0},
        StartParam{"preamble out of range", 2, {{"PreambleType", "9"}}, OID_WLAN_PREAMBLE_TYPE, 4, 0, 2},
        StartParam{"authentication", 1, {{"AuthMode", "2"}}, OID_WLAN_AUTHENTICATION_MODE, 4, 0, 2},
        StartParam{"first antenna", 2, {{"RxAntennaNumber", "0"}}, OID_WLAN_RX_ANTENNA, 4, 0, 0},
        StartParam{"second antenna on a one-antenna card", 2, {{"RxAntennaNumber", "1"}}, OID_WLAN_RX_ANTENNA, 4, 0,
                   0xFFFFFFFF},
        StartParam{"environment", 1, {{"EnvironmentCondition", "1"}}, OID_WLAN_ENVIRONMENT_CONDITION, 4, 0, 1},
        StartParam{"ad hoc", 2, {{"BssType", "2"}}, OID_WLAN_INFRASTRUCTURE_MODE, 4, 0, 0},
        StartParam{"802.11b access point", 1, {{"BssType", "3"}, {"Ssid", "ap"}}, OID_WLAN_AP_MODE_11B, 4, 0, 1},
        StartParam{"802.11g access point", 2, {{"BssType", "3"}, {"DeviceType", "2"}, {"Ssid", "ap"}},
                   OID_WLAN_DEVICE_TYPE, 4, 0, 2},
        StartParam{"ad hoc channel, 802.11g", 2, {{"BssType", "2"}, {"Channel", "11"}}, OID_WLAN_CONFIGURATION, 32, 12, 2462000},
        StartParam{"ad hoc channel, 802.11b", 1, {{"BssType", "2"}, {"Channel", "3"}, {"IbssChannel", "10"}},
                   OID_WLAN_CONFIGURATION, 32, 12, 2457000},
        StartParam{"beacon period", 2, {{"BeaconPeriod", "300"}}, OID_WLAN_CONFIGURATION, 32, 4, 300},
        StartParam{"beacon period out of range", 2, {{"BeaconPeriod", "5"}}, OID_WLAN_CONFIGURATION, 32, 4, 100},
        StartParam{"rate 11 Mbit/s", 2, {{"Rate", "8"}}, OID_WLAN_DESIRED_RATES, 16, 0, 22},
        StartParam{"automatic rate, 802.11b", 1, {{"Rate", "15"}}, OID_WLAN_DESIRED_RATES, 16, 0, 0x160B0402},
        StartParam{"DTIM period clamped", 2, {{"DtimPeriod", "0"}}, OID_WLAN_AP_PARAMS, 20, 12, 1},
        StartParam{"SSID hidden", 2, {{"SsidHidden", "5"}}, OID_WLAN_AP_PARAMS, 20, 16, 1},
        StartParam{"access-point mode", 2, {{"ApMode", "2"}}, OID_WLAN_AP_PARAMS, 20, 4, 2},
        StartParam{"country", 7, {{"COUNTRY", "DE  "}}, OID_WLAN_COUNTRY, 4, 0, 0x204544},
        StartParam{"country not offered", 7, {{"COUNTRY", "XX  "}}, OID_WLAN_COUNTRY, 4, 0, 0x205355},
        StartParam{"cisco-compatible flags", 2, {{"CCXFlags", "65792"}}, OID_WLAN_CCX_SETTINGS, 8, 0, 0x10100},
        StartParam{"measurement limit", 2, {{"CCXMeaLimit", "800"}}, OID_WLAN_CCX_SETTINGS, 8, 4, 800},
        StartParam{"WEP on without keys", 2, {{"EncryptionMode", "1"}}, OID_WLAN_WEP_STATUS, 4, 0, 2},
        StartParam{"WEP off", 2, {{"EncryptionMode", "0"}}, OID_WLAN_WEP_STATUS, 4, 0, 1}),
    [](const ::testing::TestParamInfo<StartParam>& i) { return CaseName(i.param.what); });

// A stored radio-off, per family: cards with the software radio switch start with it
// off and come back when it is switched on; the 802.11b family, switched off by
// disassociating, starts without a link and joins again when its SSID is set.
struct StoredRadioOff {
  int family;
  // False for the family that refuses OID_WLAN_SW_RADIO; its card is brought back by setting the
  // SSID instead.
  bool softwareRadio;
};

class SimStoredRadioOff : public SimTest, public ::testing::WithParamInterface<StoredRadioOff> {};

TEST_P(SimStoredRadioOff, CardCanBeBroughtBack) {
  const StoredRadioOff& c = GetParam();
  WriteParam("Ssid", "net", "0001");
  WriteParam("RadioOn", "0", "0001");
  Load(wc::Format(R"({"cards": [{"family": %d}],
                      "networks": [{"bssid": "00-0F-66-00-00-01", "ssid": "net", "channel": 6, "signal": -50}]})",
                  c.family));
  loop_.advance(5000);
  EXPECT_FALSE(Connected());
  // The hardware switch reads as on, so the silence comes from the stored value alone.
  EXPECT_EQ(QueryU32(OID_WLAN_HW_RADIO), 1u);
  if (c.softwareRadio) {
    SetU32(OID_WLAN_SW_RADIO, 1);
  } else {
    // The refusal is part of what is tested: this family has no software switch to undo the stored
    // setting.
    EXPECT_EQ(Set(OID_WLAN_SW_RADIO, Le32(1)).status, Status::NotSupported);
    SetSsid("net");
  }
  loop_.advance(2500);
  EXPECT_TRUE(Connected());
  EXPECT_EQ(Bssid(), "00-0F-66-00-00-01");
}

INSTANTIATE_TEST_SUITE_P(Families, SimStoredRadioOff,
                         ::testing::Values(StoredRadioOff{1, false}, StoredRadioOff{2, true}, StoredRadioOff{3, true},
                                           StoredRadioOff{7, true}),
                         [](const ::testing::TestParamInfo<StoredRadioOff>& i) {
                           return "Family" + std::to_string(i.param.family);
                         });

TEST_F(Devices, HotPlugEventsHandlesAndRestart) {
  Load(kTwo);
  std::vector<std::pair<wc::ndis::DeviceEvent::Kind, std::string>> events;
  // Keeps each event as its kind and the card's GUID, so that order and number can be checked
  // later.
  driver_->setDeviceListener([&](const wc::ndis::DeviceEvent& e) { events.emplace_back(e.kind, e.device.netCfgInstanceId); });
  ASSERT_EQ(driver_->devices().size(), 1u);
  std::string guidB = driver_->cards()[1].guid;
  // Devices are opened by a name made of "\Device\" and the GUID. An installed card that is not
  // plugged in has no device to open.
  EXPECT_EQ(driver_->open("\\Device\\" + guidB), -1);  // not plugged

  ASSERT_TRUE(driver_->plug("b"));
  EXPECT_TRUE(events.empty());  // delivered by the loop, after the change
  loop_.runPosted();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, wc::ndis::DeviceEvent::Kind::Arrival);
  EXPECT_EQ(events[0].second, guidB);
  ASSERT_EQ(driver_->devices().size(), 2u);
  // A card already plugged in cannot be plugged in again.
  EXPECT_FALSE(driver_->plug("b"));

  loop_.advance(2500);
  ASSERT_TRUE(Connected(0));
  // Kept to show later that the restarted card is opened under a different handle.
  std::intptr_t old = H(0);
  ASSERT_TRUE(driver_->unplug("a"));
  loop_.runPosted();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].first, wc::ndis::DeviceEvent::Kind::Removal);
  // The handle opened before the removal is still used here. It reports that its adapter has gone,
  // which is not the same as the InvalidHandle of a closed one.
  EXPECT_EQ(Query(OID_GEN_MEDIA_CONNECT_STATUS, 4).status, Status::AdapterRemoved);
  EXPECT_EQ(driver_->devices().size(), 1u);
  // Card "b" is the one left.
  EXPECT_EQ(driver_->ipAdapters().size(), 1u);

  // Plugged again: a new driver start that reads the parameters stored meanwhile.
  WriteParam("Ssid", "other", "0003");
  ASSERT_TRUE(driver_->plug("a"));
  EXPECT_EQ(Query(OID_GEN_MEDIA_CONNECT_STATUS, 4).status, Status::AdapterRemoved);  // the old handle stays dead
  // Makes H(0) open the card anew; otherwise the following queries would go on using the dead
  // handle.
  handles_.erase(0);
  loop_.advance(2500);
  ASSERT_NE(H(0), old);
  EXPECT_TRUE(Connected(0));
  // The access point of "other" shows that the new start read the SSID written while the card was
  // out.
  EXPECT_EQ(Bssid(0), "00-0F-66-00-00-02");
  driver_->close(H(0));
  EXPECT_EQ(Query(OID_GEN_MEDIA_CONNECT_STATUS, 4).status, Status::InvalidHandle);
  EXPECT_FALSE(driver_->unplug("nope"));
  // The message has to name the unknown card.
  EXPECT_NE(driver_->lastError().find("nope"), std::string::npos);
}

TEST_F(Devices, HungCardFailsEveryRequestUntilWoken) {
  Load(kTwo);
  ASSERT_TRUE(driver_->hang("a"));
  // Queries and sets both fail while the card hangs, even one as simple as the interface version.
  EXPECT_EQ(Query(OID_WLAN_INTERFACE_VERSION, 4).status, Status::Failure);
  EXPECT_EQ(Set(OID_WLAN_BSSID_LIST_SCAN, {}).status, Status::Failure);
  EXPECT_EQ(driver_->devices().size(), 1u);  // still present
  ASSERT_TRUE(driver_->wake("a"));
  // The card answers again after waking, without being plugged in anew.
  EXPECT_EQ(QueryU32(OID_WLAN_INTERFACE_VERSION), 5u);
}


class KeyTransform : public SimTest {
 protected:
  // Sends a block through a card's transform and returns the result; direction 0 encodes and 1
  // decodes. The Set hands over 16 bytes and the direction, and the Query fetches what the driver
  // made of them, so the two belong together and go to the same card.
  std::vector<std::uint8_t> Run(std::size_t card, std::vector<std::uint8_t> data, std::uint8_t direction) {
    // The transform works on whole blocks: a 5-byte key is followed by 11 zeros, and decoding
    // gives those zeros back too.
    data.resize(16, 0);
    data.push_back(direction);
    EXPECT_EQ(Set(OID_WLAN_KEY_TRANSFORM, data, card).status, Status::Success);
    Answer a = Query(OID_WLAN_KEY_TRANSFORM, 17, card);
    EXPECT_EQ(a.status, Status::Success);
    // The answer is the block alone, although the request has room for the direction byte as well.
    EXPECT_EQ(a.transferred, 16u);
    return std::vector<std::uint8_t>(a.data.begin(), a.data.begin() + 16);
  }
};

// A profile is kept per user, not per card: a key stored through one card must
// be the same stored form, and decode to the same key, on every other card.
TEST_F(KeyTransform, SameStoredFormOnEveryCardOfTheUser) {
  Load(R"({"seed": 4, "cards": [{"family": 2}, {"family": 2}, {"family": 1}, {"family": 7}]})");
  std::vector<std::uint8_t> key{0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
  auto encoded = Run(0, key, 0);
  std::vector<std::uint8_t> padded = key;
  padded.resize(16, 0);
  EXPECT_NE(encoded, padded);
  // The padding alone could make the blocks differ, so the key's own five bytes are checked as
  // well.
  EXPECT_NE(std::vector<std::uint8_t>(encoded.begin(), encoded.begin() + 5), key);
  EXPECT_EQ(Run(0, encoded, 1), padded);
  // The other cards include another one of the same family and two of different families, so
  // neither card nor family may influence the result.
  for (std::size_t card = 1; card < 4; ++card) {
    EXPECT_EQ(Run(card, key, 0), encoded) << "card " << card;
    EXPECT_EQ(Run(card, encoded, 1), padded) << "card " << card;
  }
}

TEST_F(KeyTransform, AnotherSeedOrAGivenSecretIsAnotherUser) {
  std::vector<std::uint8_t> key{0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
  Load(R"({"seed": 4, "cards": [{"family": 2}]})");
  auto seed4 = Run(0, key, 0);
  // The next Load replaces the cards, so handles to the old ones are dropped first.
  handles_.clear();
  Load(R"({"seed": 5, "cards": [{"family": 2}]})");
  EXPECT_NE(Run(0, key, 0), seed4);
  handles_.clear();
  // The installation's secret given in the scenario, and one card with its own.
  Load(R"({"seed": 4, "keySecret": "00112233445566778899AABBCCDDEEFF",
           "cards": [{"family": 2}, {"family": 2}, {"family": 2, "keySecret": "00CF3BA3E3CC6CC2887CA4115725F521"}]})");
  auto given = Run(0, key, 0);
  // The seed is 4 in both scenarios, so the difference comes from the given secret, which takes
  // the place of the one derived from the seed.
  EXPECT_NE(given, seed4);
  EXPECT_EQ(Run(1, key, 0), given);
  // A secret on the card itself overrides the one given for the whole installation.
  EXPECT_NE(Run(2, key, 0), given);
}

// The form stored through one card's transform joins the network on another card.
TEST_F(KeyTransform, KeyStoredThroughOneCardWorksAtAnotherCardsStart) {
  // card0 starts unplugged so that its parameters can be written before its first driver start.
  const char* scenario = R"({"seed": 4,
    "cards": [{"family": 2, "plugged": false}, {"family": 7}],
    "networks": [{"bssid": "00-90-4C-00-00-11", "ssid": "sec", "channel": 6, "signal": -50,
                  "wep": {"keys": ["112233445566778899AABBCCDD"], "auth": "shared"}}]})";
  Load(scenario);
  std::vector<std::uint8_t> key{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD};
  auto encoded = Run(1, key, 0);  // through card1, the only one plugged in
  std::string hex;
  // Two digits for each byte, leading zero included, so the 16-byte block becomes 32 characters.
  for (auto b : encoded) hex += wc::Format("%02x", b);
  // Stored in card0's parameters, as applying the user's profile to it would.
  WriteParam("WepDefaultKey0", hex);
  WriteParam("WepDefaultKeyId", "0");
  WriteParam("EncryptionMode", "5");
  // Tells how many of the 16 decoded bytes are the key; the other three are padding.
  WriteParam("WepKeyLength", "13");
  WriteParam("AuthMode", "1");
  WriteParam("Ssid", "sec");
  handles_.clear();
  // Plugging in starts the driver, which reads the values just written and has to decode a key
  // that was encoded through card1.
  ASSERT_TRUE(driver_->plug("card0"));
  loop_.advance(2500);
  auto cards = driver_->cards();
  ASSERT_TRUE(cards[0].plugged);
  EXPECT_TRUE(cards[0].associated);  // shared-key authentication needs the right key
}

// Looks for the library in the process's own memory map, as a check independent of what
// CryptoLibraryLoaded reports. If the map cannot be opened, the loop does not run and the result
// is false.
bool CryptoMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libcrypto.so") != std::string::npos) return true;
  return false;
}

// The crypto library is loaded by the first transform, not by starting cards or
// by other requests. Run in a fresh process: earlier tests of this binary load it.
TEST_F(KeyTransform, CryptoLibraryLoadsOnlyWhenAKeyIsTransformed) {
  // This style runs the test binary again for the child process. A plain fork would inherit a
  // library that an earlier test had already loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells what went wrong: 1 means the library was there before any key was
  // transformed, 2 that it was still missing afterwards, and 0 is success. Before the transform
  // the child starts cards, lets time pass and sends other requests, none of which may load it.
  EXPECT_EXIT(
      {
        Load(R"({"seed": 4, "cards": [{"family": 2, "parameters": {"Ssid": "x"}}, {"family": 1}]})");
        loop_.advance(5000);
        QueryU32(OID_WLAN_INTERFACE_VERSION);
        Query(OID_WLAN_BSSID_LIST, 4096);
        if (wc::sim::CryptoLibraryLoaded() || CryptoMapped()) std::_Exit(1);
        Run(0, {1, 2, 3, 4, 5}, 0);
        if (!wc::sim::CryptoLibraryLoaded() || !CryptoMapped()) std::_Exit(2);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(KeyTransform, StoredEncodedKeysAreUsedAtDriverStart) {
  const char* scenario = R"({"seed": 4,
    "cards": [{"family": 2, "keySecret": "00CF3BA3E3CC6CC2887CA4115725F521"}],
    "networks": [{"bssid": "00-90-4C-00-00-11", "ssid": "sec", "channel": 6, "signal": -50,
                  "wep": {"keys": ["", "112233445566778899AABBCCDD"], "defaultKey": 1, "auth": "shared"}}]})";
  // Encode the key the way the utility does, with the card's own transform.
  wc::sim::Block secret{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, in{}, out{};
  const std::uint8_t key[13] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD};
  std::memcpy(in.data(), key, 13);
  // Encodes directly with the library function, since no card exists before Load.
  ASSERT_TRUE(wc::sim::TransformKeyBlock(secret, false, in, &out));
  std::string hex;
  for (auto b : out) hex += wc::Format("%02x", b);
  // The number in the name is the key's index. It agrees with the WepDefaultKeyId below and with
  // the network's defaultKey, both 1.
  WriteParam("WepDefaultKey1", hex);
  WriteParam("WepDefaultKeyId", "1");
  WriteParam("EncryptionMode", "5");
  WriteParam("WepKeyLength", "13");
  WriteParam("AuthMode", "1");
  WriteParam("Ssid", "sec");
  // Comes after all the writes, because the key is read when the card starts.
  Load(scenario);
  // Decoding through the card gives back the padded key, so the driver's transform and the
  // function called above agree.
  EXPECT_EQ(Run(0, std::vector<std::uint8_t>(out.begin(), out.end()), 1),
            std::vector<std::uint8_t>(in.begin(), in.end()));
  // 0 means that WEP is on with a usable key. Without keys the status would be 2, as in the start
  // parameter table.
  EXPECT_EQ(QueryU32(OID_WLAN_WEP_STATUS), 0u);
  loop_.advance(2500);
  EXPECT_TRUE(Connected());  // shared-key authentication needs the right key
}

}  // namespace
