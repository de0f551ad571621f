// The adapter object against the simulated driver, through the real request
// library and channel: a setting sent through the adapter is read back by its
// getter and is found among the driver's registry parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "driver/WlanAdapter.h"
#include "platform/base/manualloop.h"
#include "platform/devices/devices.h"
#include "platform/ndis/recovery.h"
#include "platform/registry/registry.h"
#include "platform/ui/msgbox.h"
#include "sim/SimDriver.h"
#include "tests/driver/BoxNotifier.h"

namespace {

namespace reg = wc::reg;


// Splices the family number into a fixed scenario with one DHCP card and two networks. "home" is
// the stronger one and the only one with a lease to hand out, so the addresses that
// ScanConnectAndStatus expects come from its dhcp block; change both together.
std::string Scenario(int family) {
  return R"({"seed": 5, "cards": [{"family": )" + std::to_string(family) + R"(, "ip": {"dhcp": true}}],
    "networks": [
      {"bssid": "00-0F-66-00-00-01", "ssid": "home", "channel": 6, "signal": -45,
       "dhcp": {"address": "192.168.1.23", "mask": "255.255.255.0", "gateway": "192.168.1.1", "dns": ["192.168.1.1"]}},
      {"bssid": "00-0F-66-00-00-02", "ssid": "other", "channel": 1, "signal": -70}
    ]})";
}

// The test parameter is the chip family code, such as 7 for dual band. It goes both into the
// scenario and to CreateWlanAdapter, so the simulated card and the adapter class agree.
class SimIntegration : public ::testing::TestWithParam<int> {
 protected:
  // The order matters: the hives point into a directory of this process before the simulator and
  // the adapter exist, so no parameters from an earlier run are seen, and the loop is current
  // before anything can schedule work on it. A failed ASSERT skips the test body, but TearDown
  // still runs and must cope with a null adapter_ or sim_.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("wc-driver-sim-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string()), ERROR_SUCCESS);
    ASSERT_EQ(reg::SetHiveFile(reg::HKEY_CURRENT_USER, (dir_ / "hkcu.db").string()), ERROR_SUCCESS);
    wc::setCurrentLoop(&loop_);
    sim_ = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(Scenario(GetParam()), "test.json"));
    wc::ndis::installDriver(sim_);
    auto cards = sim_->cards();
    ASSERT_EQ(cards.size(), 1u);
    card_.m_strDeviceName = cards[0].deviceName;
    card_.m_strDriverKey = cards[0].driverKey;
    card_.m_iChipFamily = static_cast<ChipFamily>(cards[0].family);
    // Takes the 36 characters between the braces of "{...}", that is 32 digits and 4 hyphens.
    // GetIpInfo gets this bare form, and the arrival name is searched for it.
    guid_ = cards[0].guid.substr(1, 36);
    adapter_ = CreateWlanAdapter(GetParam(), card_.m_strDeviceName);
    adapter_->SetDriverKey(card_.m_strDriverKey);
    adapter_->SetCardInfo(&card_);
    adapter_->SetOsKind(10000);
  }
  // Undoes SetUp from the top down. The adapter goes first, because deleting it closes its channel
  // and that needs the driver still installed. The loop is withdrawn before loop_ itself is
  // destroyed, and the hives are let go before their directory is removed.
  void TearDown() override {
    adapter_.reset();
    wc::ndis::installDriver(nullptr);
    sim_.reset();
    wc::setCurrentLoop(nullptr);
    reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, "");
    reg::SetHiveFile(reg::HKEY_CURRENT_USER, "");
    std::filesystem::remove_all(dir_);
  }
  // Reads a stored parameter as text, numbers included. The call's result is ignored on purpose:
  // if it leaves v alone, "<missing>" shows up in the failed comparison.
  std::string Param(const std::string& name) {
    std::string v = "<missing>";
    adapter_->ReadDriverParam(name, &v, FALSE);
    return v;
  }

  std::filesystem::path dir_;
  wc::ManualLoop loop_;
  std::shared_ptr<wc::sim::SimDriver> sim_;
  CCardInfo card_;
  std::string guid_;
  std::unique_ptr<CWlanAdapter> adapter_;
  wc::ui::MessageBoxRecorder boxes_;
  BoxNotifier notifier_;
};

// A card that stops answering (hung driver): its media query fails, the program
// deletes its adapter object (closing the channel), and once the driver answers
// again the device arrives by itself, on the virtual clock.
TEST_P(SimIntegration, AHungCardArrivesAgainWhenItAnswers) {
  // The recovery state belongs to the process, not to a fixture, so what an earlier test left
  // there has to go before arrivals are counted.
  wc::ndis::recovery::forgetAll();
  std::vector<std::string> arrivals;
  wc::dev::DeviceInterfaceFilter filter;
  auto note = wc::dev::RegisterDeviceNotification(
      [&](UINT type, const wc::dev::DeviceBroadcastHeader* h) {
        // The header may be read as a device interface only once the type is known to be an
        // arrival. The callback holds arrivals by reference, so the registration must end before
        // this test returns.
        if (type == wc::dev::DBT_DEVICEARRIVAL)
          arrivals.push_back(reinterpret_cast<const wc::dev::DeviceBroadcastInterface*>(h)->dbcc_name);
      },
      &filter);
  ASSERT_NE(note, nullptr);
  int status = -1;
  // A query that works first shows that the later failure comes from the hang.
  ASSERT_TRUE(adapter_->GetMediaConnectStatus(&status));
  ASSERT_TRUE(sim_->hang("card0"));
  EXPECT_FALSE(adapter_->GetMediaConnectStatus(&status));
  adapter_.reset();
  // Ten virtual seconds pass while the card is still hung, and no arrival may be reported. After
  // the wake one second has to be enough, and five more show that the arrival is not repeated.
  loop_.advance(10000);
  EXPECT_TRUE(arrivals.empty());
  ASSERT_TRUE(sim_->wake("card0"));
  loop_.advance(1000);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_NE(arrivals[0].find(guid_), std::string::npos);
  loop_.advance(5000);
  EXPECT_EQ(arrivals.size(), 1u);
  wc::dev::UnregisterDeviceNotification(note);
}

// Checks each setting along two paths: the getter asks the card, while Param reads what was stored
// in the registry.
TEST_P(SimIntegration, SettingsReadBackAndAreStored) {
  CWlanAdapter& a = *adapter_;
  int family = 0;
  ASSERT_TRUE(a.GetChipFamily(&family));
  EXPECT_EQ(family, GetParam());

  EXPECT_TRUE(a.SetRtsThreshold(1200));
  EXPECT_TRUE(a.SetFragThreshold(1600));
  EXPECT_TRUE(a.SetPreambleType(1));
  EXPECT_TRUE(a.SetPowerMode(2, FALSE));
  EXPECT_TRUE(a.SetAuthMode(1));
  EXPECT_TRUE(a.SetRxAntenna(1));
  int v = -1;
  EXPECT_TRUE(a.GetRtsThreshold(&v));
  EXPECT_EQ(v, 1200);
  EXPECT_TRUE(a.GetFragThreshold(&v));
  EXPECT_EQ(v, 1600);
  EXPECT_TRUE(a.GetPreambleType(&v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(a.GetPowerMode(&v));
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(a.GetAuthMode(&v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(a.GetRxAntenna(&v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(Param("RtsThreshold"), "1200");
  EXPECT_EQ(Param("FragThreshold"), "1600");
  EXPECT_EQ(Param("PreambleType"), "1");
  EXPECT_EQ(Param("PowerMode"), "2");
  EXPECT_EQ(Param("AuthMode"), "1");
  EXPECT_EQ(Param("RxAntennaNumber"), "1");

  // Indexes 0, 1 and 3 are tried on every family, the last one differs. It must stay at the end of
  // the list, since the "Rate" check below sees only the final write: index 4 is stored as 8 on
  // family 1, index 12 as 32768 on the others. The stored number is thus not the index.
  const int lastRate = GetParam() == 1 ? 4 : 12;
  for (int index : {0, 1, 3, lastRate}) {
    EXPECT_TRUE(a.SetTxRate(index));
    int back = -1;
    EXPECT_TRUE(a.GetTxRate(&back));
    EXPECT_EQ(back, index);
  }
  EXPECT_EQ(Param("Rate"), GetParam() == 1 ? "8" : "32768");

  EXPECT_TRUE(a.SetCcxSettings(0x10100, 600));
  WLAN_CCX_SETTINGS ccx;
  // The simulated 802.11b card has no Cisco-compatible features; the parameters are stored anyway.
  if (GetParam() != 1) {
    EXPECT_TRUE(a.GetCcxSettings(&ccx));
    EXPECT_EQ(ccx.Flags, 0x10100u);
    EXPECT_EQ(ccx.MeasurementLimit, 600u);
  } else {
    EXPECT_FALSE(a.GetCcxSettings(&ccx));
  }
  // The same flags in decimal: 0x10100 = 65536 + 256 = 65792.
  EXPECT_EQ(Param("CCXFlags"), "65792");
  DWORD stored = 0;
  EXPECT_EQ(reg::ReadDword(reg::HKEY_LOCAL_MACHINE, card_.m_strDriverKey, "CCXMeaLimit", &stored), ERROR_SUCCESS);
  EXPECT_EQ(stored, 600u);

  EXPECT_TRUE(a.SetCountry("DE"));
  std::string country;
  EXPECT_TRUE(a.GetCountry(&country));
  EXPECT_EQ(country, "DE");
  // The stored code is padded with blanks to four characters, while the getter returns it without
  // them.
  EXPECT_EQ(Param("COUNTRY"), "DE  ");

  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts().front();
}

TEST_P(SimIntegration, NetworkTypeAndConfiguration) {
  CWlanAdapter& a = *adapter_;
  EXPECT_TRUE(a.SetBssType(1));
  int type = -1;
  // The result is a set of bits, not a plain BOOL, so only bit 0 is tested here.
  int result = a.GetBssType(&type);
  EXPECT_EQ(result & 1, 0);  // the simulated card answers the access-point query
  EXPECT_EQ(type, 1);
  // The stored number is one above the adapter's: type 1 is kept as "2", and type 0 further down
  // as "1".
  EXPECT_EQ(Param("BssType"), "2");

  WLAN_CONFIG_REQUEST r;
  r.Channel = 11;
  r.BeaconPeriod = 200;
  EXPECT_TRUE(a.SetConfiguration(r));
  WLAN_CONFIGURATION cfg;
  int channel = 0, beacon = 0;
  EXPECT_TRUE(a.GetConfigurationEx(&cfg, &channel, &beacon));
  EXPECT_EQ(channel, 11);
  EXPECT_EQ(beacon, 200);
  // Family 1 keeps the channel under a parameter name of its own.
  EXPECT_EQ(Param(GetParam() == 1 ? "IbssChannel" : "Channel"), "11");

  EXPECT_TRUE(a.SetBssType(0));
  EXPECT_EQ(a.GetBssType(&type) & 1, 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(Param("BssType"), "1");
}

TEST_P(SimIntegration, KeysRoundTripThroughTheDriversTransform) {
  std::string stored, key;
  // The length counts bytes, not digits: 10 digits make 5 bytes, and 26 make 13 below. The stored
  // form of the 5-byte key already fills 32 digits, so DecodeKey has to be told the length.
  ASSERT_TRUE(adapter_->EncodeKey("0a1b2c3d4e", 5, &stored));
  EXPECT_EQ(stored.size(), 32u);
  ASSERT_TRUE(adapter_->DecodeKey(stored, 5, &key));
  EXPECT_EQ(key, "0a1b2c3d4e");
  ASSERT_TRUE(adapter_->EncodeKey("000102030405060708090a0b0c", 13, &stored));
  ASSERT_TRUE(adapter_->DecodeKey(stored, 13, &key));
  EXPECT_EQ(key, "000102030405060708090a0b0c");
}

TEST_P(SimIntegration, ScanConnectAndStatus) {
  CWlanAdapter& a = *adapter_;
  std::string version;
  EXPECT_TRUE(a.GetDriverVersion(&version));
  EXPECT_FALSE(version.empty());

  EXPECT_TRUE(a.StartScan());
  loop_.advance(5000);
  DWORD bytes = 0;
  // The first call passes no buffer and serves only to learn the size, so its result is ignored.
  // The virtual clock stands still until the second call, so the list cannot grow in between.
  a.GetBssidList(nullptr, 0, &bytes);
  ASSERT_GT(bytes, 4u);
  std::vector<BYTE> buf(bytes);
  ASSERT_TRUE(a.GetBssidList(buf.data(), bytes, &bytes));
  auto entries = DecodeBssidList(buf.data(), bytes);
  bool sawHome = false;
  for (const auto& e : entries)
    if (e.Ssid == "home") {
      sawHome = true;
      EXPECT_EQ(e.Channel(), 6);
    }
  EXPECT_TRUE(sawHome);

  // The network type is set before the name, so that the join started by the name already looks
  // for the right kind of network.
  EXPECT_TRUE(a.SetBssType(0));
  EXPECT_TRUE(a.SetSsid("home", TRUE));
  EXPECT_EQ(Param("Ssid"), "home");
  loop_.advance(10000);
  int media = -1;
  ASSERT_TRUE(a.GetMediaConnectStatus(&media));
  // As in NDIS, 0 means connected.
  EXPECT_EQ(media, 0);
  std::string ssid, bssid, speed = "none";
  EXPECT_TRUE(a.GetSsid(&ssid));
  EXPECT_EQ(ssid, "home");
  EXPECT_TRUE(a.GetBssid(&bssid));
  EXPECT_EQ(bssid, "00-0F-66-00-00-01");
  EXPECT_TRUE(a.GetLinkSpeed(&speed));
  EXPECT_NE(speed, "none");
  int percent = 0, dbm = 0;
  EXPECT_TRUE(a.GetSignalStrength(&percent, &dbm));
  // Only a lower bound, for the -45 signal of "home", so the exact conversion to percent stays
  // free to change.
  EXPECT_GT(percent, 50);

  std::string ip, mask, gw, dns;
  int dhcp = -1;
  // The lease comes after the link, so the clock runs on before the address is read.
  loop_.advance(10000);
  ASSERT_TRUE(a.GetIpInfo(&ip, &mask, &gw, &dns, &dhcp, guid_));
  EXPECT_EQ(ip, "192.168.1.23");
  EXPECT_EQ(mask, "255.255.255.0");
  EXPECT_EQ(gw, "192.168.1.1");
  EXPECT_EQ(dhcp, 1);
}

INSTANTIATE_TEST_SUITE_P(Families, SimIntegration, ::testing::Values(1, 2, 7));

// The address block on Windows 98/ME, where the program finds the adapter by its
// description and (ME) the configured address in the NetTrans key of the binding.
struct OlderSystemCase {
  const char* what;
  int family;
  int osKind;  // 98 or 100 (ME)
  // Chooses the scenario's address block and, with it, the address the test expects.
  bool dhcp;
};

// googletest finds this by argument lookup; without it a failure would print the raw bytes of the
// struct.
void PrintTo(const OlderSystemCase& c, std::ostream* os) { *os << c.what; }

// Sets up only the hive and the loop, because the scenario depends on the case and is built in the
// test body. The adapter there is a local, so it is gone before TearDown removes the driver.
class SimIpOnOlderSystems : public ::testing::TestWithParam<OlderSystemCase> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("wc-driver-sim-old-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string()), ERROR_SUCCESS);
    wc::setCurrentLoop(&loop_);
  }
  void TearDown() override {
    wc::ndis::installDriver(nullptr);
    sim_.reset();
    wc::setCurrentLoop(nullptr);
    reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, "");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  wc::ManualLoop loop_;
  std::shared_ptr<wc::sim::SimDriver> sim_;
};

TEST_P(SimIpOnOlderSystems, StaticOrServerAssignedAddress) {
  const OlderSystemCase& c = GetParam();
  std::string ip = c.dhcp ? R"({"dhcp": true})" : R"({"address": "10.9.9.2", "mask": "255.255.0.0", "gateway": "10.9.9.1"})";
  std::string scenario = R"({"seed": 9, "cards": [{"family": )" + std::to_string(c.family) + R"(, "ip": )" + ip +
                         R"(, "parameters": {"Ssid": "home"}}],
    "networks": [{"bssid": "00-0F-66-00-00-01", "ssid": "home", "channel": 6, "signal": -45,
                  "dhcp": {"address": "192.168.1.23", "mask": "255.255.255.0", "gateway": "192.168.1.1"}}]})";
  sim_ = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(scenario, "test.json"));
  wc::ndis::installDriver(sim_);
  auto cards = sim_->cards();
  CCardInfo card;
  card.m_strDeviceName = cards[0].deviceName;
  card.m_strDriverKey = cards[0].driverKey;
  auto a = CreateWlanAdapter(c.family, card.m_strDeviceName);
  a->SetDriverKey(card.m_strDriverKey);
  a->SetCardInfo(&card);
  a->SetOsKind(c.osKind);
  loop_.advance(5000);
  ASSERT_TRUE(cards[0].plugged);
  std::string addr, mask, gw, dns;
  int dhcp = -1;
  ASSERT_TRUE(a->GetIpInfo(&addr, &mask, &gw, &dns, &dhcp, cards[0].guid.substr(1, 36)))
      << "no IP adapter with the description the program looks for";
  EXPECT_EQ(addr, c.dhcp ? "192.168.1.23" : "10.9.9.2");
  EXPECT_EQ(dhcp, c.dhcp ? 1 : 0);
}

// Not every combination is listed: each family has a static case on ME, and Windows 98 appears
// only with the USB card. Family 3 is tested here but not in the suite above.
INSTANTIATE_TEST_SUITE_P(
    Table, SimIpOnOlderSystems,
    ::testing::Values(OlderSystemCase{"802.11g card, static address, ME", 2, 100, false},
                      OlderSystemCase{"802.11g card, DHCP, ME", 2, 100, true},
                      OlderSystemCase{"802.11b card, static address, ME", 1, 100, false},
                      OlderSystemCase{"USB dual band, static address, ME", 3, 100, false},
                      OlderSystemCase{"USB dual band, DHCP, ME", 3, 100, true},
                      OlderSystemCase{"USB dual band, DHCP, 98", 3, 98, true},
                      OlderSystemCase{"dual band, static address, ME", 7, 100, false}),
    [](const ::testing::TestParamInfo<OlderSystemCase>& i) {
      // Test names may hold only letters, digits and underscores, so "802.11g card, DHCP, ME"
      // becomes "802_11g_card__DHCP__ME". Descriptions must still differ after this, as names have
      // to be unique.
      std::string n;
      // The cast keeps a negative char away from isalnum, where it would be undefined behaviour.
      for (char ch : std::string(i.param.what)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

}  // namespace
