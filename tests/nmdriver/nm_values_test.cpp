// The NetworkManager driver's pure conversions and the owned connection's settings.
#include <gtest/gtest.h>

#include "nmdriver/KeyCipher.h"
#include "nmdriver/NmValues.h"

namespace wc::nm {
namespace {

// Checks, without a bus or a driver, the functions that turn NetworkManager's values into the
// program's units, the settings built for a join, and the transform applied to stored keys. The
// conversions run mostly over tables of cases whose name or input is printed on failure. Inputs
// past a limit are part of the tables: strength 255 counts as 100, and a prefix of 40 as 32. The
// settings tests look at keys that must be absent as well as at those present.
TEST(NmValues, SignalStrengthReadsBackAsThePercentage) {
  struct Case {
    std::uint32_t strength;
    std::int32_t dbm;
  } cases[] = {{100, -40}, {70, -55}, {1, -90}, {0, -90}, {255, -40}};
  for (const Case& c : cases) {
    EXPECT_EQ(DbmFromStrength(c.strength), c.dbm) << c.strength;
    // The way back from dBm to a percentage: -55 gives 2 * -55 + 180 = 70. Strength 0 becomes -90
    // dBm, which reads back as 0 and is raised to 1, hence the tolerance of one.
    const int percent = std::clamp(2 * c.dbm + 180, 1, 100);
    EXPECT_LE(std::abs(percent - int(std::min<std::uint32_t>(c.strength, 100))), 1) << c.strength;
  }
}

// WPA, WPA2 and WPA3 share one class. Either element is enough for privacy 1, even with the
// privacy flag missing, but an element that lists only WEP ciphers still counts as WEP.
TEST(NmValues, PrivacyAndSecurityFromTheAccessPointsFlags) {
  struct Case {
    const char* name;
    std::uint32_t flags, wpa, rsn;
    Security security;
    std::uint32_t privacy;
  } cases[] = {
      {"open", 0, 0, 0, Security::Open, 0},
      {"WEP", kApFlagPrivacy, 0, 0, Security::Wep, 1},
      {"WPA", kApFlagPrivacy, 0x144, 0, Security::Wpa, 1},
      {"WPA2", kApFlagPrivacy, 0, 0x188, Security::Wpa, 1},
      {"WPA3 (SAE)", kApFlagPrivacy, 0, 0x400, Security::Wpa, 1},
      {"flags missing, RSN given", 0, 0, 0x188, Security::Wpa, 1},
      {"WPA element with WEP ciphers only", kApFlagPrivacy, 0x11, 0x11, Security::Wep, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecurityFromFlags(c.flags, c.wpa, c.rsn), c.security) << c.name;
    EXPECT_EQ(PrivacyFromFlags(c.flags, c.wpa, c.rsn), c.privacy) << c.name;
  }
}

// Rates are in units of 500 kbit/s, so 11000 kbit/s is 22. The four 802.11b rates come first,
// which is why 22 stands before 12. A maximum of 11000 gives those four alone, although 12 and 18
// are lower than 22; 5 GHz leaves them out, and anything above 54 Mbit/s stops at 108.
TEST(NmValues, RatesUpToTheHighestOfTheBand) {
  using R = std::vector<std::uint8_t>;
  struct Case {
    const char* name;
    std::uint32_t kbps, mhz;
    R rates;
  } cases[] = {
      {"802.11b", 11000, 2412, {2, 4, 11, 22}},
      {"802.11b, 2 Mbit/s", 2000, 2412, {2, 4}},
      {"802.11g", 54000, 2437, {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108}},
      {"802.11n at 2.4 GHz", 300000, 2437, {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108}},
      {"802.11a", 54000, 5180, {12, 18, 24, 36, 48, 72, 96, 108}},
      {"802.11a, 24 Mbit/s", 24000, 5180, {12, 18, 24, 36, 48}},
      {"nothing known", 0, 2412, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RatesFromMaxBitrate(c.kbps, c.mhz), c.rates) << c.name;
}

TEST(NmValues, ChannelsAddressesVersionsAndMasks) {
  EXPECT_EQ(ChannelFromMhz(2412), 1);
  EXPECT_EQ(ChannelFromMhz(2472), 13);
  // Channel 14 lies off the 5 MHz grid that gives 13 for 2472, so it is a case of its own. The 4.9
  // GHz channels count from 4000: (4920 - 4000) / 5 = 184. A frequency between channels, such as
  // 2413, gives 0.
  EXPECT_EQ(ChannelFromMhz(2484), 14);
  EXPECT_EQ(ChannelFromMhz(5180), 36);
  EXPECT_EQ(ChannelFromMhz(5745), 149);
  EXPECT_EQ(ChannelFromMhz(4920), 184);
  EXPECT_EQ(ChannelFromMhz(2413), 0);
  // The parentheses around the expected value keep the macro from splitting it at the commas
  // inside the braces.
  EXPECT_EQ(ParseMac("00:0f:66:A1:10:01"), (Mac{0x00, 0x0F, 0x66, 0xA1, 0x10, 0x01}));
  EXPECT_EQ(ParseMac("00-0F-66-A1-10-01"), (Mac{0x00, 0x0F, 0x66, 0xA1, 0x10, 0x01}));
  EXPECT_FALSE(ParseMac("00:0F:66:A1:10"));
  EXPECT_FALSE(ParseMac("00:0F:66:A1:10:0G"));
  EXPECT_FALSE(ParseMac("00:0F:66:A1:10:011"));
  EXPECT_EQ(FormatMac(Mac{0x00, 0x0F, 0x66, 0xA1, 0x10, 0x01}), "00:0F:66:A1:10:01");
  // Major version in the high 16 bits, minor in the low ones; the patch level and any suffix are
  // dropped, and a missing minor counts as 0. Text that does not start with a digit gives no
  // value.
  EXPECT_EQ(VersionFromText("6.1.0-13-amd64"), (6u << 16) | 1u);
  EXPECT_EQ(VersionFromText("1.42.4"), (1u << 16) | 42u);
  EXPECT_EQ(VersionFromText("12"), 12u << 16);
  EXPECT_FALSE(VersionFromText(""));
  EXPECT_FALSE(VersionFromText("v1.2"));
  EXPECT_EQ(MaskFromPrefix(24), "255.255.255.0");
  EXPECT_EQ(MaskFromPrefix(0), "0.0.0.0");
  EXPECT_EQ(MaskFromPrefix(20), "255.255.240.0");
  EXPECT_EQ(MaskFromPrefix(40), "255.255.255.255");
  // The lowest byte is the first octet: 0xC0 is 192, then 0xA8 is 168, then 1 and 1.
  EXPECT_EQ(AddressFromNetworkOrder(0x0101A8C0), "192.168.1.1");
  EXPECT_EQ(FamilyFromCapabilities(0xFF), 2);
  EXPECT_EQ(FamilyFromCapabilities(0x7FF), 7);
  EXPECT_EQ(InfrastructureFromMode(kWifiModeAdHoc), 0u);
  EXPECT_EQ(InfrastructureFromMode(kWifiModeInfra), 1u);
}

TEST(NmValues, DeviceGuidIsStablePerDeviceAndAddress) {
  const std::string a = DeviceGuid("wlan0", "11:22:33:44:55:66");
  // 36 characters of GUID and the two braces.
  EXPECT_EQ(a.size(), 38u);
  EXPECT_EQ(a.front(), '{');
  EXPECT_EQ(a.back(), '}');
  EXPECT_EQ(a, DeviceGuid("wlan0", "11:22:33:44:55:66"));
  // The case of the address must not matter, or one card would get two identities.
  EXPECT_EQ(DeviceGuid("wlan0", "aa:bb:cc:dd:ee:ff"), DeviceGuid("wlan0", "AA:BB:CC:DD:EE:FF"));
  EXPECT_NE(a, DeviceGuid("wlan1", "11:22:33:44:55:66"));
  EXPECT_NE(a, DeviceGuid("wlan0", "11:22:33:44:55:67"));
}

TEST(NmValues, ConnectionSettingsOfAWepJoin) {
  JoinSettings j;
  j.uuid = "5f1d9c38-7b0a-4c55-9b2e-3d7f6a1e2c90";
  j.interfaceName = "wlan0";
  j.ssid = {'l', 'a', 'b'};
  j.wep = true;
  j.authMode = 1;
  j.txKey = 2;
  // Only slot 2 is filled, so wep-key2 is written and wep-key0 is left out; the index is the same
  // zero-based number on both sides.
  j.keys[2] = {0x01, 0x02, 0x03, 0x04, 0x05};
  const auto s = ConnectionSettings(j);
  EXPECT_EQ(s.value("connection").value("id").toString(), "WcPanel: lab");
  EXPECT_EQ(s.value("connection").value("uuid").toString(), QString::fromStdString(j.uuid));
  EXPECT_EQ(s.value("802-11-wireless").value("ssid").toByteArray(), QByteArray("lab"));
  EXPECT_EQ(s.value("802-11-wireless-security").value("auth-alg").toString(), "shared");
  EXPECT_EQ(s.value("802-11-wireless-security").value("wep-tx-keyidx").toUInt(), 2u);
  EXPECT_EQ(s.value("802-11-wireless-security").value("wep-key2").toString(), "0102030405");
  EXPECT_FALSE(s.value("802-11-wireless-security").contains("wep-key0"));
  EXPECT_EQ(s.value("ipv4").value("method").toString(), "auto");
  EXPECT_FALSE(s.value("802-11-wireless").contains("hidden"));
  j.hidden = true;
  EXPECT_TRUE(ConnectionSettings(j).value("802-11-wireless").value("hidden").toBool());

  // Open, ad hoc on a channel: no security, the band follows the channel.
  JoinSettings open;
  open.ssid = {'c', 'e', 'l', 'l'};
  open.adHoc = true;
  open.channel = 11;
  const auto o = ConnectionSettings(open);
  EXPECT_FALSE(o.contains("802-11-wireless-security"));
  EXPECT_EQ(o.value("802-11-wireless").value("mode").toString(), "adhoc");
  EXPECT_EQ(o.value("802-11-wireless").value("channel").toUInt(), 11u);
  EXPECT_EQ(o.value("802-11-wireless").value("band").toString(), "bg");
  // Without a channel there is nothing to derive the band from, so the given band is used and the
  // channel entry is omitted.
  open.channel = 0;
  open.adHoc = false;
  open.band = "a";
  EXPECT_EQ(ConnectionSettings(open).value("802-11-wireless").value("band").toString(), "a");
  EXPECT_FALSE(ConnectionSettings(open).value("802-11-wireless").contains("channel"));
}

TEST(NmValues, KeyTransformIsReversibleAndDependsOnTheSecret) {
  const KeyBlock secret{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  KeyBlock other = secret;
  // A single flipped bit in the secret has to change the encoded form and make decoding miss the
  // key.
  other[0] ^= 1;
  // The bytes not listed are zero, as for a 40-bit key in a 16-byte block.
  const KeyBlock key{0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  const KeyBlock encoded = TransformKeyBlock(secret, false, key);
  EXPECT_NE(encoded, key);
  EXPECT_EQ(TransformKeyBlock(secret, true, encoded), key);
  EXPECT_NE(TransformKeyBlock(other, false, key), encoded);
  EXPECT_NE(TransformKeyBlock(other, true, encoded), key);
  // Keys that differ in one byte differ in every half of their stored form.
  KeyBlock near = key;
  // Byte 4 lies in the first eight bytes, so the check on the second half shows that the change
  // spreads over the whole block.
  near[4] ^= 1;
  const KeyBlock e2 = TransformKeyBlock(secret, false, near);
  EXPECT_FALSE(std::equal(e2.begin(), e2.begin() + 8, encoded.begin()));
  EXPECT_FALSE(std::equal(e2.begin() + 8, e2.end(), encoded.begin() + 8));
}

}  // namespace
}  // namespace wc::nm
