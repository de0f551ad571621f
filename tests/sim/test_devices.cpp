// Installation in the registry, driver start from stored parameters, hot-plug,
// hang/wake, the key transform and the zero-configuration state.
#include <cstring>

#include "platform/base/strutil.h"
#include "platform/system/zeroconf.h"
#include "sim/KeyTransform.h"
#include "tests/sim/simtest.h"

using namespace simtest;
using wc::ndis::Status;

namespace {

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
  Load(kTwo);
  EXPECT_EQ(Param("NetCfgInstanceId", "0003"), "{11111111-2222-4333-8444-555555555555}");
  EXPECT_EQ(Param("DriverDesc", "0003"), "velmor RW1200G Wireless LAN Adapter");
  EXPECT_EQ(Param("Ssid", "0003"), "net");
  EXPECT_EQ(Param("RtsThreshold", "0003"), "1234");
  EXPECT_EQ(QueryU32(0xFFA0C00A), 1234u);  // and the card started with it
  // The unplugged card is installed too.
  auto cards = driver_->cards();
  std::string guidB = cards[1].guid;
  EXPECT_EQ(Param("NetCfgInstanceId", "0002"), guidB);
  std::string ip;
  wc::reg::ReadString(wc::reg::HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\" + guidB + "\\Parameters\\Tcpip",
                      "IPAddress", &ip);
  EXPECT_EQ(ip, "10.0.0.9");
  // Zero configuration as the scenario says.
  EXPECT_TRUE(wc::sys::ZeroConfigActive());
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
  EXPECT_EQ(QueryU32(OID_INFRA), 0u);
  EXPECT_EQ(QueryU32(OID_AUTH), 1u);
  EXPECT_EQ(QueryU32(0xFFA0C015), 2u);
  EXPECT_EQ(QueryU32(0xFFA0C502), 1u);
  EXPECT_EQ(QueryU32(0xFFA0C009), 512u);
  Answer r = Query(OID_RATES, 16);
  EXPECT_EQ(r.data[0], 12);
  EXPECT_EQ(r.data[1], 0);
  Answer c = Query(OID_COUNTRY, 3);
  EXPECT_EQ(std::string(c.data.begin(), c.data.begin() + 2), "JP");
  loop_.advance(2500);
  ASSERT_TRUE(Connected());  // started its own cell "party" on channel 3
  EXPECT_EQ(QuerySsid(), "party");
  EXPECT_EQ(U32(Query(OID_CONFIG, 32).data, 12), 2422000u);
}

TEST_F(Devices, RadioOffStoredKeepsTheCardQuiet) {
  WriteParam("Ssid", "net", "0001");
  WriteParam("RadioOn", "0", "0001");
  Load(R"({"cards": [{}], "networks": [{"bssid": "00-0F-66-00-00-01", "ssid": "net", "signal": -50}]})");
  loop_.advance(5000);
  EXPECT_FALSE(Connected());
  SetU32(OID_RADIO, 1);
  loop_.advance(2500);
  EXPECT_TRUE(Connected());
}

TEST_F(Devices, HotPlugEventsHandlesAndRestart) {
  Load(kTwo);
  std::vector<std::pair<wc::ndis::DeviceEvent::Kind, std::string>> events;
  driver_->setDeviceListener([&](const wc::ndis::DeviceEvent& e) { events.emplace_back(e.kind, e.device.netCfgInstanceId); });
  ASSERT_EQ(driver_->devices().size(), 1u);
  std::string guidB = driver_->cards()[1].guid;
  EXPECT_EQ(driver_->open("\\Device\\" + guidB), -1);  // not plugged

  ASSERT_TRUE(driver_->plug("b"));
  EXPECT_TRUE(events.empty());  // delivered by the loop, after the change
  loop_.runPosted();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, wc::ndis::DeviceEvent::Kind::Arrival);
  EXPECT_EQ(events[0].second, guidB);
  ASSERT_EQ(driver_->devices().size(), 2u);
  EXPECT_FALSE(driver_->plug("b"));

  loop_.advance(2500);
  ASSERT_TRUE(Connected(0));
  std::intptr_t old = H(0);
  ASSERT_TRUE(driver_->unplug("a"));
  loop_.runPosted();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].first, wc::ndis::DeviceEvent::Kind::Removal);
  EXPECT_EQ(Query(OID_MEDIA, 4).status, Status::AdapterRemoved);
  EXPECT_EQ(driver_->devices().size(), 1u);
  EXPECT_EQ(driver_->ipAdapters().size(), 1u);

  // Plugged again: a new driver start that reads the parameters stored meanwhile.
  WriteParam("Ssid", "other", "0003");
  ASSERT_TRUE(driver_->plug("a"));
  EXPECT_EQ(Query(OID_MEDIA, 4).status, Status::AdapterRemoved);  // the old handle stays dead
  handles_.erase(0);
  loop_.advance(2500);
  ASSERT_NE(H(0), old);
  EXPECT_TRUE(Connected(0));
  EXPECT_EQ(Bssid(0), "00-0F-66-00-00-02");
  driver_->close(H(0));
  EXPECT_EQ(Query(OID_MEDIA, 4).status, Status::InvalidHandle);
  EXPECT_FALSE(driver_->unplug("nope"));
  EXPECT_NE(driver_->lastError().find("nope"), std::string::npos);
}

TEST_F(Devices, HungCardFailsEveryRequestUntilWoken) {
  Load(kTwo);
  ASSERT_TRUE(driver_->hang("a"));
  EXPECT_EQ(Query(OID_VERSION, 4).status, Status::Failure);
  EXPECT_EQ(Set(OID_SCAN, {}).status, Status::Failure);
  EXPECT_EQ(driver_->devices().size(), 1u);  // still present
  ASSERT_TRUE(driver_->wake("a"));
  EXPECT_EQ(QueryU32(OID_VERSION), 5u);
}


class KeyTransform : public SimTest {
 protected:
  std::vector<std::uint8_t> Run(std::size_t card, std::vector<std::uint8_t> data, std::uint8_t direction) {
    data.resize(16, 0);
    data.push_back(direction);
    EXPECT_EQ(Set(OID_KEY_XFORM, data, card).status, Status::Success);
    Answer a = Query(OID_KEY_XFORM, 17, card);
    EXPECT_EQ(a.status, Status::Success);
    EXPECT_EQ(a.transferred, 16u);
    return std::vector<std::uint8_t>(a.data.begin(), a.data.begin() + 16);
  }
};

TEST_F(KeyTransform, RoundTripOnlyOnTheSameCard) {
  Load(R"({"seed": 4, "cards": [{"family": 2}, {"family": 2}]})");
  std::vector<std::uint8_t> key{0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
  auto encoded = Run(0, key, 0);
  std::vector<std::uint8_t> padded = key;
  padded.resize(16, 0);
  EXPECT_NE(encoded, padded);
  EXPECT_NE(std::vector<std::uint8_t>(encoded.begin(), encoded.begin() + 5), key);
  EXPECT_EQ(Run(0, encoded, 1), padded);
  EXPECT_NE(Run(1, encoded, 1), padded);  // another card's secret
  EXPECT_NE(Run(1, key, 0), encoded);
}

TEST_F(KeyTransform, StoredEncodedKeysAreUsedAtDriverStart) {
  const char* scenario = R"({"seed": 4,
    "cards": [{"family": 2, "keySecret": "000102030405060708090A0B0C0D0E0F"}],
    "networks": [{"bssid": "00-90-4C-00-00-11", "ssid": "sec", "channel": 6, "signal": -50,
                  "wep": {"keys": ["", "112233445566778899AABBCCDD"], "defaultKey": 1, "auth": "shared"}}]})";
  // Encode the key the way the utility does, with the card's own transform.
  wc::sim::Block secret{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, in{}, out{};
  const std::uint8_t key[13] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD};
  std::memcpy(in.data(), key, 13);
  ASSERT_TRUE(wc::sim::TransformKeyBlock(secret, false, in, &out));
  std::string hex;
  for (auto b : out) hex += wc::Format("%02x", b);
  WriteParam("WepDefaultKey1", hex);
  WriteParam("WepDefaultKeyId", "1");
  WriteParam("EncryptionMode", "5");
  WriteParam("WepKeyLength", "13");
  WriteParam("AuthMode", "1");
  WriteParam("Ssid", "sec");
  Load(scenario);
  EXPECT_EQ(Run(0, std::vector<std::uint8_t>(out.begin(), out.end()), 1),
            std::vector<std::uint8_t>(in.begin(), in.end()));
  EXPECT_EQ(QueryU32(OID_WEP), 0u);
  loop_.advance(2500);
  EXPECT_TRUE(Connected());  // shared-key authentication needs the right key
}

}  // namespace
