// The NetworkManager driver against the stand-in NetworkManager: the adapter
// object's requests, answered from NetworkManager's objects, and what its sets
// do to them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>

#include "platform/base/strutil.h"

#include "driver/WlanAdapter.h"
#include "driver/WlanRecords.h"
#include "nmdriver/KeyCipher.h"
#include "nmdriver/NmDriver.h"
#include "platform/ndis/driver.h"
#include "tests/SandboxFixture.h"
#include "tests/nmdriver/NmStandIn.h"
#include "wire/oids.h"

namespace wc::test {
namespace {

constexpr const char* kDeviceIface = "org.freedesktop.NetworkManager.Device";
constexpr const char* kWifiIface = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr const char* kManagerIface = "org.freedesktop.NetworkManager";

class NmDriverTest : public SandboxFixture {
 protected:
  NmDriverTest() : SandboxFixture("wcpanel-nm") {}
  void SetUp() override {
    SandboxFixture::SetUp();
    if (HasFatalFailure()) return;
    std::string why;
    ASSERT_TRUE(nm_.start(&why)) << why;
  }
  void TearDown() override {
    adapter_.reset();
    wc::ndis::installDriver(nullptr);
    driver_.reset();
    nm_.stop();
    SandboxFixture::TearDown();
  }

  // The driver on the stand-in, installed as the request library's driver.
  void Connect() {
    wc::nm::NmOptions o;
    o.busAddress = nm_.address();
    // Both callbacks write into members of the fixture, so the driver must not outlive it;
    // TearDown lets go of the driver while they still exist.
    o.notice = [this](const std::string& text) { notices_.push_back(text); };
    driver_ = wc::nm::NmDriver::Connect(o);
    ASSERT_TRUE(driver_);
    wc::ndis::installDriver(driver_);
    // The listener is set after connecting. The hot-plug test relies on cards already present
    // giving no arrival: its first event is the removal.
    driver_->setDeviceListener([this](const wc::ndis::DeviceEvent& e) { events_.push_back(e); });
  }
  // The adapter object of the driver's card i, as the card selection makes it.
  void OpenCard(std::size_t i = 0) {
    auto devices = driver_->devices();
    ASSERT_GT(devices.size(), i);
    const auto& d = devices[i];
    // The hardware ID decides the adapter family: DEV_0130, the card with 5 GHz, gives 7, and any
    // other ID gives 2.
    const int family = d.hardwareIds.at(0) == "PCI\\VEN_1D9C&DEV_0130" ? 7 : 2;
    adapter_ = CreateWlanAdapter(family, d.deviceName());
    adapter_->SetOsKind(10000);
    // No separator is added here, so the last five characters of the driver key name have to bring
    // their own backslash along with the four characters after it.
    adapter_->SetDriverKey(driver_->netCardRegistryPath() + d.driverKeyName.substr(d.driverKeyName.size() - 5));
  }
  // Runs Qt's events and the loop's posted work until pred holds.
  bool Until(const std::function<bool()>& pred) {
    return WaitFor([&] {
      // Advancing by zero runs posted work without moving the loop's time, so a long wait does not
      // use up a timeout such as the idle time of the traffic counters.
      loop_.advance(0);
      return pred();
    });
  }
  // A device with one open network it is connected to.
  QString ConnectedDevice() {
    const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kActivated);
    // The bit rate is in kbit/s: 54000 is read back below as "54 Mbps".
    nm_.setProperty(dev, kWifiIface, "Bitrate", 54000u);
    const QString ap = nm_.addAccessPoint(dev, "home", "velmor-home", "00:0F:66:A1:10:01", 2, 2437, 54000, 70,
                                          NmStandIn::kSecNone);
    const QString conn = nm_.addWifiConnection(dev, "homeconn", "velmor-home");
    nm_.addActiveConnection(dev, conn, ap, "0");
    return dev;
  }
  // Sends one query to the first card, through a handle opened and closed here, whichever card
  // OpenCard chose. The caller sizes the buffer for the value, since its size is the request's
  // length; at(0) throws if there is no card.
  wc::ndis::Status Query(DWORD oid, std::vector<std::uint8_t>& buffer) {
    wc::ndis::Request r;
    r.type = wc::ndis::RequestType::Query;
    r.oid = oid;
    r.buffer = buffer.data();
    r.length = static_cast<std::uint32_t>(buffer.size());
    const std::intptr_t h = driver_->open(driver_->devices().at(0).deviceName());
    const wc::ndis::Status st = driver_->request(h, r);
    driver_->close(h);
    return st;
  }

  NmStandIn nm_;
  std::shared_ptr<wc::nm::NmDriver> driver_;
  std::vector<std::string> notices_;
  std::vector<wc::ndis::DeviceEvent> events_;
};

TEST_F(NmDriverTest, EachWifiDeviceIsACardWithItsAddressAndAFamilyFromItsBands) {
  nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  const QString dual = nm_.addWifiDevice("wlan1", "wlan1", NmStandIn::kDisconnected);
  nm_.setProperty(dual, kWifiIface, "WirelessCapabilities", 0x7FFu);  // 5 GHz too
  nm_.setProperty(dual, kWifiIface, "HwAddress", QStringLiteral("AA:BB:CC:00:11:22"));
  Connect();
  auto devices = driver_->devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].hardwareIds.at(0), "PCI\\VEN_1D9C&DEV_0120");
  EXPECT_EQ(devices[1].hardwareIds.at(0), "PCI\\VEN_1D9C&DEV_0130");
  EXPECT_EQ(devices[0].friendlyName, "Wireless network device wlan0");
  EXPECT_NE(devices[0].netCfgInstanceId, devices[1].netCfgInstanceId);
  // 36 characters of GUID and the two braces.
  EXPECT_EQ(devices[0].netCfgInstanceId.size(), 38u);
  // The card discovery finds the interface GUID in the driver key.
  std::string guid;
  ASSERT_EQ(wc::reg::ReadString(wc::reg::HKEY_LOCAL_MACHINE,
                                driver_->netCardRegistryPath() + "\\" + devices[1].driverKeyName.substr(39),
                                "NetCfgInstanceId", &guid),
            ERROR_SUCCESS);
  EXPECT_EQ(guid, devices[1].netCfgInstanceId);
  OpenCard(1);
  std::vector<std::uint8_t> version(4);
  EXPECT_EQ(Query(OID_WLAN_INTERFACE_VERSION, version), wc::ndis::Status::Success);
  // Values in request buffers are little-endian, so they are read byte by byte and not through a
  // cast.
  EXPECT_EQ(LoadLe32(version.data()), 5u);
  std::string mac;
  EXPECT_TRUE(adapter_->GetCurrentAddress(&mac));
  EXPECT_EQ(mac, "AA-BB-CC-00-11-22");

  // The same device gets the same GUID and driver key on the next start.
  const std::string first = devices[1].netCfgInstanceId, key = devices[1].driverKeyName;
  // All three holders are let go, in TearDown's order, so that Connect builds a new driver that
  // must work out the same names again from the device.
  adapter_.reset();
  wc::ndis::installDriver(nullptr);
  driver_.reset();
  Connect();
  EXPECT_EQ(driver_->devices().at(1).netCfgInstanceId, first);
  EXPECT_EQ(driver_->devices().at(1).driverKeyName, key);
}

TEST_F(NmDriverTest, StatusQueriesComeFromTheActiveConnection) {
  const QString dev = ConnectedDevice();
  nm_.addIp4Config(dev, "192.168.1.23", 24, "192.168.1.1", "192.168.1.53", true);
  Connect();
  OpenCard();
  int media = -1;
  EXPECT_TRUE(adapter_->GetMediaConnectStatus(&media));
  // 0 means connected and 1 disconnected, the reverse of a boolean; the check after the link goes
  // down waits for 1.
  EXPECT_EQ(media, 0);
  std::string ssid, bssid, speed;
  EXPECT_TRUE(adapter_->GetSsid(&ssid));
  EXPECT_EQ(ssid, "velmor-home");
  EXPECT_TRUE(adapter_->GetBssid(&bssid));
  EXPECT_EQ(bssid, "00-0F-66-A1-10-01");
  EXPECT_TRUE(adapter_->GetLinkSpeed(&speed));
  EXPECT_EQ(speed, "54 Mbps");
  WLAN_CONFIGURATION config;
  int channel = 0;
  EXPECT_TRUE(adapter_->GetConfiguration(&config, &channel));
  // 2437 MHz is channel 6: (2437 - 2407) / 5.
  EXPECT_EQ(channel, 6);
  int percent = 0, dbm = 0, quality = 0;
  EXPECT_TRUE(adapter_->GetSignalStrength(&percent, &dbm));
  EXPECT_EQ(percent, 70);
  // Percent is 2 * dBm + 180, so a strength of 70 gives -55 dBm.
  EXPECT_EQ(dbm, -55);
  EXPECT_TRUE(adapter_->GetLinkQuality(&quality));
  EXPECT_EQ(quality, 70);
  std::string ip, mask, gateway, dns;
  int dhcp = 0;
  // The adapter takes the GUID without braces here: 36 characters starting after the opening one.
  const std::string guid = driver_->devices().at(0).netCfgInstanceId.substr(1, 36);
  ASSERT_TRUE(adapter_->GetIpInfo(&ip, &mask, &gateway, &dns, &dhcp, guid));
  EXPECT_EQ(ip, "192.168.1.23");
  EXPECT_EQ(mask, "255.255.255.0");
  EXPECT_EQ(gateway, "192.168.1.1");
  EXPECT_EQ(dns, "192.168.1.53");
  EXPECT_EQ(dhcp, 1);

  // The copy follows NetworkManager: the link going down is seen without asking it.
  nm_.setProperty(dev, kDeviceIface, "State", uint(NmStandIn::kDisconnected));
  EXPECT_TRUE(Until([&] {
    adapter_->GetMediaConnectStatus(&media);
    return media == 1;
  }));
  // Without a connection the query fails, rather than succeeding with an old or empty address.
  EXPECT_FALSE(adapter_->GetBssid(&bssid));
}

TEST_F(NmDriverTest, ScanListCarriesChannelSignalPrivacyAndRates) {
  const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  nm_.setProperty(dev, kWifiIface, "WirelessCapabilities", 0x7FFu);
  struct Net {
    const char* name;
    const char* ssid;
    const char* bssid;
    uint mhz, kbps;
    uchar strength;
    uint security;
    int channel;
    DWORD privacy;
    // The expected number of rates follows from band and top speed: 11 Mbit/s at 2.4 GHz gives the
    // 4 older rates, 54 Mbit/s there gives those and the 8 OFDM rates, and 5 GHz has the 8 alone.
    // The channels come from the frequency, such as (5180 - 5000) / 5 = 36.
    std::size_t rates;
  } nets[] = {
      {"open", "cafe", "00:0F:66:00:00:01", 2412, 11000, 90, NmStandIn::kSecNone, 1, 0, 4},
      {"wep", "old-lab", "00:0F:66:00:00:02", 2462, 54000, 40, NmStandIn::kSecWep40, 11, 1, 12},
      {"wpa", "office", "00:0F:66:00:00:03", 5180, 54000, 100, NmStandIn::kSecWpa2Psk, 36, 1, 8},
  };
  for (const Net& n : nets)
    nm_.addAccessPoint(dev, n.name, n.ssid, n.bssid, 2, n.mhz, n.kbps, n.strength, n.security);
  Connect();
  OpenCard();
  EXPECT_TRUE(adapter_->StartScan());
  EXPECT_TRUE(WaitFor([&] { return nm_.calls(dev, "RequestScan") == 1; }));
  std::vector<BYTE> buffer(4096);
  DWORD bytes = 0;
  ASSERT_TRUE(adapter_->GetBssidList(buffer.data(), DWORD(buffer.size()), &bytes));
  WLAN_BSSID_LIST list = DecodeBssidList(buffer.data(), bytes);
  ASSERT_EQ(list.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(nets[i].name);
    EXPECT_EQ(list[i].Ssid, nets[i].ssid);
    EXPECT_EQ(list[i].Channel(), nets[i].channel);
    // Privacy says only that the network is encrypted: the WEP and the WPA network both give 1.
    EXPECT_EQ(list[i].Privacy, nets[i].privacy);
    // Turns the reported dBm back into percent: strength 90 is -45 dBm, and 2 * -45 + 180 = 90.
    // One dBm is worth two percent, so an odd strength would come back one lower, which the
    // expected value allows for.
    EXPECT_EQ(2 * list[i].Rssi + 180, std::min<int>(100, nets[i].strength - nets[i].strength % 2));
    EXPECT_EQ(list[i].InfrastructureMode, 1u);
    // The rate array ends at its first zero, or after 12 entries when it is full, so the bound has
    // to be tested before the element.
    std::size_t rates = 0;
    while (rates < 12 && list[i].SupportedRates[rates]) ++rates;
    EXPECT_EQ(rates, nets[i].rates);
  }

  // Access points that go and come are seen through NetworkManager's signals.
  nm_.removeAccessPoint(dev, "/org/freedesktop/NetworkManager/AccessPoint/open");
  nm_.addAccessPoint(dev, "new", "newcomer", "00:0F:66:00:00:04", 2, 2437, 54000, 60, NmStandIn::kSecNone);
  EXPECT_TRUE(Until([&] {
    adapter_->GetBssidList(buffer.data(), DWORD(buffer.size()), &bytes);
    list = DecodeBssidList(buffer.data(), bytes);
    // The size alone proves nothing, as there are three networks before and after the change. The
    // newcomer in last place shows that the list is the new one.
    return list.size() == 3 && list.back().Ssid == "newcomer";
  }));
  // With "cafe" gone, the next oldest moves to the front, so the list keeps the order in which
  // access points appeared.
  EXPECT_EQ(list.front().Ssid, "old-lab");
}

TEST_F(NmDriverTest, JoiningWithWepAddsAndActivatesTheProgramsConnection) {
  const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  nm_.addAccessPoint(dev, "lab", "old-lab", "00:0F:66:00:00:02", 2, 2462, 54000, 60, NmStandIn::kSecWep40);
  Connect();
  OpenCard();
  // Authentication mode 1 is shared key, seen below as auth-alg "shared".
  adapter_->SetAuthMode(1);
  adapter_->SetWepStatus(TRUE);
  adapter_->SetWepKey(TRUE, 0, 0, "0102030405", FALSE);
  // The low bits are the key's index and the top bit makes it the transmit key, so this sets key 1
  // and leads to wep-tx-keyidx 1. The upper-case digits arrive in lower case.
  adapter_->SetWepKey(TRUE, 1 | 0x80000000u, 0, "A1A2A3A4A5", FALSE);
  EXPECT_TRUE(nm_.connections().isEmpty());  // nothing reaches NetworkManager before the join
  adapter_->SetSsid("old-lab", FALSE);
  ASSERT_TRUE(Until([&] { return nm_.property(dev, kDeviceIface, "State").toUInt() == NmStandIn::kActivated; }));
  const QStringList conns = nm_.connections();
  ASSERT_EQ(conns.size(), 1);
  const QVariantMap s = nm_.settings(conns.front());
  const QVariantMap conn = s.value("connection").toMap();
  EXPECT_EQ(conn.value("id").toString(), "WcPanel: old-lab");
  EXPECT_EQ(conn.value("type").toString(), "802-11-wireless");
  EXPECT_EQ(conn.value("interface-name").toString(), "wlan0");
  EXPECT_FALSE(conn.value("autoconnect").toBool());
  const QVariantMap wifi = s.value("802-11-wireless").toMap();
  EXPECT_EQ(wifi.value("ssid").toByteArray(), QByteArray("old-lab"));
  EXPECT_EQ(wifi.value("mode").toString(), "infrastructure");
  // No bssid, because the join was by name, and no hidden, because the card sees the access point.
  EXPECT_FALSE(wifi.contains("bssid"));
  EXPECT_FALSE(wifi.contains("hidden"));
  const QVariantMap sec = s.value("802-11-wireless-security").toMap();
  EXPECT_EQ(sec.value("key-mgmt").toString(), "none");
  EXPECT_EQ(sec.value("auth-alg").toString(), "shared");
  EXPECT_EQ(sec.value("wep-tx-keyidx").toUInt(), 1u);
  // Type 1 tells NetworkManager that the strings are keys and not passphrases to derive keys from.
  EXPECT_EQ(sec.value("wep-key-type").toUInt(), 1u);
  EXPECT_EQ(sec.value("wep-key0").toString(), "0102030405");
  EXPECT_EQ(sec.value("wep-key1").toString(), "a1a2a3a4a5");
  EXPECT_FALSE(sec.contains("wep-key2"));
  std::string ssid;
  EXPECT_TRUE(Until([&] { return adapter_->GetSsid(&ssid) && ssid == "old-lab"; }));

  // Joining again updates the same connection; leaving deactivates it.
  adapter_->SetWepStatus(FALSE);
  adapter_->SetSsid("old-lab", FALSE);
  // The count is read straight after the join, without a wait, so SetSsid must have sent the
  // update before it returned.
  EXPECT_EQ(nm_.calls(conns.front(), "Update"), 1);
  EXPECT_EQ(nm_.connections().size(), 1);
  // A network the card does not see is joined as a hidden one.
  adapter_->SetSsid("quiet-net", FALSE);
  // The sent arguments are examined, since they show exactly what the driver passed for this join.
  const QVariantList sent = nm_.lastCallArguments(conns.front(), "Update");
  ASSERT_EQ(sent.size(), 1);
  const QVariantMap quiet = sent.front().toMap().value("802-11-wireless").toMap();
  EXPECT_EQ(quiet.value("ssid").toByteArray(), QByteArray("quiet-net"));
  EXPECT_TRUE(quiet.value("hidden").toBool());
  adapter_->Disassociate();
  EXPECT_TRUE(Until([&] { return nm_.property(dev, kDeviceIface, "State").toUInt() == NmStandIn::kDisconnected; }));
  // GoogleTest evaluates the streamed text only when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(notices_.empty()) << notices_.front();
}

// The owned connection's invariant (docs/ARCHITECTURE.md): nothing reaches
// NetworkManager but at a join; each join sends the card's one connection with
// exactly the WEP state and keys the program set last, and no other connection
// of the program's ever appears. Seeded random sequences of the program's sets.
TEST_F(NmDriverTest, SeededSequencesSendExactlyTheKeysOfTheLastJoin) {
  const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  nm_.addAccessPoint(dev, "cafe", "cafe", "00:0F:66:00:00:01", 2, 2412, 54000, 80, NmStandIn::kSecNone);
  nm_.addAccessPoint(dev, "lab", "old-lab", "00:0F:66:00:00:02", 2, 2462, 54000, 60, NmStandIn::kSecWep40);
  Connect();
  OpenCard();
  const QString settingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
  // What the program set, as the driver must keep it (the seeds follow one another on one card).
  std::array<std::string, 4> keys;
  // The model of the card: tx is the transmit key's index, auth the authentication mode. Both
  // start at 0, which must also be the driver's state before anything is set.
  unsigned tx = 0, auth = 0;
  bool wep = false;
  // Object path of the program's connection, empty until the first join has added it.
  QString owned;
  int joins = 0, wepJoins = 0;
  // Settings sent so far: the connection added, and each update of it.
  auto sent = [&] {
    // Updates can be counted only once the path is known. Until then an added connection is the
    // one thing that could have been sent.
    return nm_.calls(settingsPath, "AddConnection") + (owned.isEmpty() ? 0 : nm_.calls(owned, "Update"));
  };
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    // A fixed seed gives the same sequence on every run, so a failure can be repeated from the
    // seed in the trace and the step or action in the message.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull;
    auto next = [&](unsigned n) {
      // A linear congruential generator modulo 2^64. The shift keeps the top 31 bits, because the
      // low bits of such a generator repeat after short periods.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return unsigned((state >> 33) % n);
    };
    for (int step = 0; step < 25; ++step) {
      const int sentBefore = sent();
      const unsigned action = next(6);
      if (action == 0) {
        const unsigned k = next(4);
        const bool transmit = next(2) == 0;
        std::string hex;
        // 5 or 13 random bytes, so 10 or 26 hex digits. They are written in lower case because the
        // driver sends keys that way and the comparison below is exact.
        for (unsigned i = 0, n = next(2) ? 5 : 13; i < n; ++i) hex += wc::Format("%02x", next(256));
        // The length code follows the number of digits: 0 for 10 and 1 for 26.
        adapter_->SetWepKey(TRUE, k | (transmit ? 0x80000000u : 0), hex.size() == 10 ? 0 : 1, hex, FALSE);
        keys[k] = hex;
        // A key set without the transmit bit leaves the transmit index as it was.
        if (transmit) tx = k;
      } else if (action == 1) {
        const unsigned k = next(4);
        adapter_->SetWepKey(FALSE, k, 0, "", FALSE);
        // Removing a key does not move the transmit index, even when it was the transmit key, so a
        // join may name an index whose key is absent.
        keys[k].clear();
      } else if (action == 2) {
        wep = next(2) == 0;
        // Switching WEP off does not forget the keys: the model keeps them, and a later join with
        // WEP on must send them again.
        adapter_->SetWepStatus(wep ? TRUE : FALSE);
      } else if (action == 3) {
        auth = next(3);
        adapter_->SetAuthMode(int(auth));
      } else if (action == 4) {
        const char* ssid = next(2) ? "cafe" : "old-lab";
        adapter_->SetSsid(ssid, FALSE);
        // The first join must have added exactly one connection. Its path is kept, and later joins
        // may not bring a second one.
        if (owned.isEmpty()) {
          ASSERT_EQ(nm_.connections().size(), 1);
          owned = nm_.connections().front();
        }
        ASSERT_EQ(nm_.connections(), QStringList{owned}) << "one connection of the program's, always the same, step "
                                                          << step;
        QVariantList sent = nm_.lastCallArguments(owned, "Update");
        // Before any update the settings are those given to AddConnection; after that, the last
        // Update holds them.
        if (nm_.calls(owned, "Update") == 0) sent = nm_.lastCallArguments(settingsPath, "AddConnection");
        ASSERT_EQ(sent.size(), 1);
        const QVariantMap s = sent.front().toMap();
        EXPECT_EQ(s.value("802-11-wireless").toMap().value("ssid").toByteArray(), QByteArray(ssid));
        // With WEP off the security section must be missing altogether, not just empty of keys.
        ASSERT_EQ(s.contains("802-11-wireless-security"), wep);
        ++joins;
        if (wep) {
          ++wepJoins;
          const QVariantMap sec = s.value("802-11-wireless-security").toMap();
          EXPECT_EQ(sec.value("auth-alg").toString(), auth == 1 ? "shared" : "open");
          EXPECT_EQ(sec.value("wep-tx-keyidx").toUInt(), tx);
          for (unsigned k = 0; k < 4; ++k) {
            const QString name = QStringLiteral("wep-key%1").arg(k);
            EXPECT_EQ(sec.value(name).toString().toStdString(), keys[k]) << k;
            // A missing key also reads as an empty string above, so this check is needed to tell a
            // key left out from one sent empty.
            EXPECT_EQ(sec.contains(name), !keys[k].empty()) << k;
          }
        }
        // A join is meant to send settings, so it skips the check below that the count did not
        // change.
        continue;
      } else {
        adapter_->Disassociate();
      }
      EXPECT_EQ(sent(), sentBefore) << "only a join sends settings (action " << action << ")";
    }
  }
  // The sequences did reach joins of both kinds.
  EXPECT_GE(wepJoins, 3);
  EXPECT_GE(joins - wepJoins, 3);
  EXPECT_TRUE(notices_.empty()) << notices_.front();
}

TEST_F(NmDriverTest, OneChosenAccessPointIsJoinedByItsBssid) {
  const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  nm_.addAccessPoint(dev, "a1", "campus", "00:0F:66:00:00:01", 2, 2412, 54000, 80, NmStandIn::kSecNone);
  const QString second =
      nm_.addAccessPoint(dev, "a2", "campus", "00:0F:66:00:00:02", 2, 2437, 54000, 40, NmStandIn::kSecNone);
  Connect();
  OpenCard();
  // Both access points share one name, and the chosen one is the weaker (40 against 80), so a
  // choice by name or signal strength would not reliably lead to it.
  const BYTE chosen[6] = {0x00, 0x0F, 0x66, 0x00, 0x00, 0x02};
  adapter_->SetBssidMode(3);
  adapter_->SetBssid(chosen);
  ASSERT_TRUE(Until([&] { return nm_.property(dev, kDeviceIface, "State").toUInt() == NmStandIn::kActivated; }));
  const QVariantMap wifi = nm_.settings(nm_.connections().front()).value("802-11-wireless").toMap();
  // The program gave only the address; the name was filled in from the access point that has it.
  EXPECT_EQ(wifi.value("ssid").toByteArray(), QByteArray("campus"));
  // The length is needed because the address starts with a zero byte, at which a plain C string
  // would end.
  EXPECT_EQ(wifi.value("bssid").toByteArray(), QByteArray("\x00\x0F\x66\x00\x00\x02", 6));
  std::string bssid;
  EXPECT_TRUE(Until([&] { return adapter_->GetBssid(&bssid) && bssid == "00-0F-66-00-00-02"; }));
}

TEST_F(NmDriverTest, ProtectedNetworksUseNetworkManagersSavedConnectionOrSaySo) {
  const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  nm_.addAccessPoint(dev, "office", "office", "00:0F:66:00:00:03", 2, 2437, 54000, 80, NmStandIn::kSecPsk);
  nm_.addAccessPoint(dev, "home", "home", "00:0F:66:00:00:04", 2, 2412, 54000, 80, NmStandIn::kSecWpa2Psk);
  // Only "office" has a saved connection. "home" has none, so the two joins below take different
  // ways.
  const QString saved = nm_.addWifiConnection(dev, "officeconn", "office");
  Connect();
  OpenCard();
  adapter_->SetSsid("home", FALSE);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("\"home\" is protected by WPA"), std::string::npos) << notices_[0];
  EXPECT_NE(notices_[0].find("only WEP keys"), std::string::npos);
  // The one connection is the saved one for "office".
  EXPECT_EQ(nm_.connections().size(), 1);  // nothing of the program's was added
  adapter_->SetSsid("office", FALSE);
  ASSERT_TRUE(Until([&] { return nm_.property(dev, kDeviceIface, "State").toUInt() == NmStandIn::kActivated; }));
  const QString active = nm_.property(dev, kDeviceIface, "ActiveConnection").toString();
  // Follows the device to its active connection and from there to the settings behind it, which
  // must be the saved ones and not a copy made by the program.
  EXPECT_EQ(nm_.property(active, "org.freedesktop.NetworkManager.Connection.Active", "Connection").toString(), saved);
  EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(NmDriverTest, RadioSwitchIsWirelessEnabledAndTheHardwareSwitchIsRead) {
  nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  Connect();
  OpenCard();
  EXPECT_TRUE(adapter_->SetRadio(FALSE));
  // Read without a wait: the property must already be changed when SetRadio returns.
  EXPECT_FALSE(nm_.property(NmStandIn::kManager, kManagerIface, "WirelessEnabled").toBool());
  EXPECT_TRUE(adapter_->SetRadio(TRUE));
  EXPECT_TRUE(nm_.property(NmStandIn::kManager, kManagerIface, "WirelessEnabled").toBool());
  int on = -1;
  EXPECT_TRUE(adapter_->GetRadioState(&on));
  EXPECT_EQ(on, 1);
  // WirelessEnabled stays true here, so the state of 0 must come from the hardware switch: the
  // radio counts as on only if both allow it.
  nm_.setProperty(NmStandIn::kManager, kManagerIface, "WirelessHardwareEnabled", false);
  EXPECT_TRUE(Until([&] { return adapter_->GetRadioState(&on) && on == 0; }));
}

TEST_F(NmDriverTest, DevicesAddedAndRemovedAreHotPlugEvents) {
  const QString first = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  Connect();
  OpenCard();
  // Copied before the removal, since the driver's list is empty afterwards.
  const std::string gone = driver_->devices().at(0).netCfgInstanceId;
  nm_.removeDevice(first);
  ASSERT_TRUE(Until([&] { return !events_.empty(); }));
  EXPECT_EQ(events_[0].kind, wc::ndis::DeviceEvent::Kind::Removal);
  EXPECT_EQ(events_[0].device.netCfgInstanceId, gone);
  EXPECT_TRUE(driver_->devices().empty());
  int media = 0;
  EXPECT_FALSE(adapter_->GetMediaConnectStatus(&media));  // the handle's card is gone

  nm_.addWifiDevice("wlan9", "wlan9", NmStandIn::kDisconnected);
  ASSERT_TRUE(Until([&] { return events_.size() >= 2; }));
  EXPECT_EQ(events_[1].kind, wc::ndis::DeviceEvent::Kind::Arrival);
  EXPECT_EQ(events_[1].device.friendlyName, "Wireless network device wlan9");
  EXPECT_EQ(driver_->devices().size(), 1u);
  // Exactly one event for each change; waiting for at least two would let a repeated one pass.
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(NmDriverTest, NetworkManagerRestartingRemovesTheCardsAndFindsThemAgain) {
  nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  Connect();
  std::string why;
  ASSERT_TRUE(nm_.restartStandIn(&why)) << why;
  ASSERT_TRUE(Until([&] { return !events_.empty(); }));
  EXPECT_EQ(events_[0].kind, wc::ndis::DeviceEvent::Kind::Removal);
  EXPECT_TRUE(driver_->devices().empty());
  nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  ASSERT_TRUE(Until([&] { return events_.size() >= 2; }));
  EXPECT_EQ(events_[1].kind, wc::ndis::DeviceEvent::Kind::Arrival);
  // The GUID depends on the device and not on the session, so whatever was stored under it still
  // fits after a restart.
  EXPECT_EQ(events_[1].device.netCfgInstanceId, events_[0].device.netCfgInstanceId);
  // The adapter is opened only now, on the card that came back; a handle from before the restart
  // would belong to the removed one.
  OpenCard();
  std::string mac;
  EXPECT_TRUE(adapter_->GetCurrentAddress(&mac));
}

TEST_F(NmDriverTest, TrafficIsCountedOnlyWhileRead) {
  const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kActivated);
  nm_.addStatistics(dev, 1000, 5000);
  Connect();
  // The counters may not be there at the first query, so it is repeated. The reading is also what
  // makes the driver turn counting on, checked next.
  ASSERT_TRUE(Until([&] {
    std::vector<std::uint8_t> b(8);
    return Query(OID_WLAN_TX_BYTES, b) == wc::ndis::Status::Success && LoadLe64(b.data()) == 1000;
  }));
  const char* stats = "org.freedesktop.NetworkManager.Device.Statistics";
  EXPECT_TRUE(WaitFor([&] { return nm_.property(dev, stats, "RefreshRateMs").toUInt() == 1000; }));
  std::vector<std::uint8_t> rx(8);
  EXPECT_EQ(Query(OID_WLAN_RX_BYTES, rx), wc::ndis::Status::Success);
  EXPECT_EQ(LoadLe64(rx.data()), 5000u);
  // Read again within the idle time: counting goes on.
  loop_.advance(4000);
  EXPECT_EQ(Query(OID_WLAN_RX_BYTES, rx), wc::ndis::Status::Success);
  loop_.advance(4000);
  EXPECT_EQ(nm_.property(dev, stats, "RefreshRateMs").toUInt(), 1000u);
  // No reading for the idle time: NetworkManager stops counting for the program.
  loop_.advance(6000);
  EXPECT_TRUE(WaitFor([&] { return nm_.property(dev, stats, "RefreshRateMs").toUInt() == 0; }));
}

TEST_F(NmDriverTest, WhatNetworkManagerCannotDoIsNotSupported) {
  nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  Connect();
  struct Case {
    const char* name;
    DWORD oid;
    wc::ndis::RequestType type;
    // The buffer length sent with the request, chosen for each value so that NotSupported is not
    // confused with a complaint about the length.
    std::size_t length;
  } cases[] = {
      {"country", OID_WLAN_COUNTRY, wc::ndis::RequestType::Query, 3},
      {"country list", OID_WLAN_COUNTRY_LIST, wc::ndis::RequestType::Query, 0},
      {"channel list", OID_WLAN_CHANNEL_LIST, wc::ndis::RequestType::Query, 68},
      {"access-point device type", OID_WLAN_DEVICE_TYPE, wc::ndis::RequestType::Query, 4},
      {"access-point parameters", OID_WLAN_AP_PARAMS, wc::ndis::RequestType::Set, 20},
      {"station details", OID_WLAN_STATION_DETAILS, wc::ndis::RequestType::Query, 3588},
      {"accept list", OID_WLAN_ACCEPT_LIST, wc::ndis::RequestType::Set, 1540},
      {"preamble", OID_WLAN_PREAMBLE_TYPE, wc::ndis::RequestType::Query, 4},
      {"fragmentation", OID_WLAN_FRAGMENTATION_THRESHOLD, wc::ndis::RequestType::Set, 4},
      {"rts", OID_WLAN_RTS_THRESHOLD, wc::ndis::RequestType::Query, 4},
      {"antennas", OID_WLAN_NUMBER_OF_ANTENNAS, wc::ndis::RequestType::Query, 4},
      {"power limit", OID_WLAN_TX_POWER_LIMIT, wc::ndis::RequestType::Set, 4},
      {"power mode", OID_WLAN_POWER_MODE, wc::ndis::RequestType::Query, 4},
      {"cisco-compatible", OID_WLAN_CCX_SETTINGS, wc::ndis::RequestType::Query, 8},
      {"eeprom", OID_WLAN_EEPROM_READ, wc::ndis::RequestType::Set, 6},
      {"desired rates", OID_WLAN_DESIRED_RATES, wc::ndis::RequestType::Query, 16},
      {"802.11 statistics", OID_WLAN_STATISTICS, wc::ndis::RequestType::Query, 176},
  };
  const std::intptr_t h = driver_->open(driver_->devices().at(0).deviceName());
  for (const Case& c : cases) {
    // At least one byte, because data() of an empty vector may be null. The request itself still
    // states the row's length, 0 for the country list.
    std::vector<std::uint8_t> b(std::max<std::size_t>(c.length, 1));
    wc::ndis::Request r;
    r.type = c.type;
    r.oid = c.oid;
    r.buffer = b.data();
    r.length = static_cast<std::uint32_t>(c.length);
    EXPECT_EQ(driver_->request(h, r), wc::ndis::Status::NotSupported) << c.name;
  }
  driver_->close(h);
  // A 152-bit WEP key has no place in NetworkManager's settings: the user is told, once per card.
  OpenCard();
  // 32 hex digits are 128 bits, which with WEP's 24-bit initialization vector make 152. Index 0
  // appears as key 1 in the notice, which counts from one.
  adapter_->SetWepKey(TRUE, 0x80000000u, 2, "0102030405060708090A0B0C0D0E0F10", FALSE);
  adapter_->SetWepKey(TRUE, 0x80000000u, 2, "0102030405060708090A0B0C0D0E0F10", FALSE);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("the 152-bit key 1 was not given to it"), std::string::npos) << notices_[0];
}

TEST_F(NmDriverTest, StoredKeysTurnBackOnlyWithTheUsersSecret) {
  nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  Connect();
  OpenCard();
  std::string stored, back;
  ASSERT_TRUE(adapter_->EncodeKey("0102030405", 5, &stored));
  // The stored text has 32 characters for a key of 5 bytes, so its length does not match the
  // key's, and decoding has to be told the 5 again.
  EXPECT_EQ(stored.size(), 32u);
  EXPECT_EQ(stored.find("0102030405"), std::string::npos);
  ASSERT_TRUE(adapter_->DecodeKey(stored, 5, &back));
  EXPECT_EQ(back, "0102030405");
  struct stat st {};
  // Encoding must have left the secret in a file by now. The mask keeps the permission bits, and
  // 0600 lets the owner alone read and write it.
  ASSERT_EQ(::stat(wc::nm::KeySecretPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace wc::test
