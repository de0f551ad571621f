// What the NetworkManager driver makes of NetworkManager's values: pure
// conversions between its properties and the adapter's wire values, and the
// settings of the connection the program owns. No bus, no state.
#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wc::nm {

// NetworkManager's D-Bus names.
inline constexpr const char* kService = "org.freedesktop.NetworkManager";
inline constexpr const char* kRootPath = "/org/freedesktop";
inline constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
inline constexpr const char* kManagerIface = "org.freedesktop.NetworkManager";
inline constexpr const char* kSettingsIface = "org.freedesktop.NetworkManager.Settings";
inline constexpr const char* kConnectionIface = "org.freedesktop.NetworkManager.Settings.Connection";
inline constexpr const char* kDeviceIface = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kWirelessIface = "org.freedesktop.NetworkManager.Device.Wireless";
inline constexpr const char* kStatisticsIface = "org.freedesktop.NetworkManager.Device.Statistics";
inline constexpr const char* kAccessPointIface = "org.freedesktop.NetworkManager.AccessPoint";
inline constexpr const char* kActiveIface = "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr const char* kIp4ConfigIface = "org.freedesktop.NetworkManager.IP4Config";
inline constexpr const char* kObjectManagerIface = "org.freedesktop.DBus.ObjectManager";
inline constexpr const char* kPropertiesIface = "org.freedesktop.DBus.Properties";

inline constexpr std::uint32_t kDeviceStateActivated = 100;
inline constexpr std::uint32_t kApFlagPrivacy = 0x1;
inline constexpr std::uint32_t kWifiCapFreq5GHz = 0x400;
inline constexpr std::uint32_t kWifiModeAdHoc = 1, kWifiModeInfra = 2, kWifiModeAp = 3;

// The interface version the program expects of the 802.11g and dual-band drivers.
inline constexpr std::uint32_t kInterfaceVersion = 5;

using Mac = std::array<std::uint8_t, 6>;

// A value as it came off the bus with every container turned into QVariantMap /
// QVariantList, object paths into their text and byte arrays into QByteArray.
QVariant PlainBusValue(const QVariant& v);

// "11:22:33:44:55:66" (any letter case; '-' also taken); nullopt when malformed.
std::optional<Mac> ParseMac(const std::string& text);
// "11:22:33:44:55:66" (upper case), as NetworkManager writes addresses.
std::string FormatMac(const Mac& mac);

// An access point's signal as the adapter reports it: Strength is a percentage,
// the program turns dBm into one as 2 x dBm + 180, so -90 dBm + Strength / 2
// reads back as the same percentage (to one point).
std::int32_t DbmFromStrength(std::uint32_t strength);

// The scan entry's privacy: 1 ("On") for a WEP network and for every WPA
// generation, 0 for an open one. A WPA/RSN element that offers only WEP ciphers
// is a WEP network.
std::uint32_t PrivacyFromFlags(std::uint32_t flags, std::uint32_t wpaFlags, std::uint32_t rsnFlags);
enum class Security { Open, Wep, Wpa };
Security SecurityFromFlags(std::uint32_t flags, std::uint32_t wpaFlags, std::uint32_t rsnFlags);

// The supported rates of a scan entry (500 kbit/s units) from the access point's
// highest rate in kbit/s: the 802.11b rates (2.4 GHz only) and the OFDM rates up
// to it, at most the twelve rates a scan entry carries.
std::vector<std::uint8_t> RatesFromMaxBitrate(std::uint32_t maxKbps, std::uint32_t mhz);

// The scan entry's infrastructure mode: 0 ad hoc, 1 access point.
std::uint32_t InfrastructureFromMode(std::uint32_t nmMode);

// The channel number NetworkManager takes for a frequency (0 when none).
int ChannelFromMhz(std::uint32_t mhz);

// "6.1.0-13-amd64" -> major << 16 | minor; nullopt when it starts with no number.
std::optional<std::uint32_t> VersionFromText(const std::string& text);

// 24 -> "255.255.255.0"; anything above 32 counts as 32.
std::string MaskFromPrefix(std::uint32_t prefix);
// A nameserver as NetworkManager's older property carries it (network byte order).
std::string AddressFromNetworkOrder(std::uint32_t address);

// The card's chip family: dual-band (7) when the device can use 5 GHz, else 802.11g (2).
int FamilyFromCapabilities(std::uint32_t capabilities);
// The hardware id of that family, as the card discovery knows it.
std::string HardwareIdForFamily(int family);

// The card's interface GUID in braces, the same for the same device name and
// permanent address on every run.
std::string DeviceGuid(const std::string& interfaceName, const std::string& permanentMac);

// What the program asked of a card before it associates, as a driver keeps it.
struct JoinSettings {
  std::string uuid;              // the owned connection's
  std::string interfaceName;     // the card's device
  std::vector<std::uint8_t> ssid;
  std::optional<Mac> bssid;      // one chosen access point
  bool hidden = false;           // not in the card's scan list: NetworkManager must probe for it
  bool adHoc = false;
  int channel = 0;               // ad hoc only; 0 = NetworkManager's choice
  std::string band;              // "a", "bg" or "" (both)
  bool wep = false;
  std::uint32_t authMode = 0;    // 0 open system, 1 shared key, 2 automatic
  std::uint32_t txKey = 0;
  std::array<std::vector<std::uint8_t>, 4> keys;
};

// The connection's name in other tools: "WcPanel: <SSID>".
QString ConnectionName(const std::vector<std::uint8_t>& ssid);

// The full settings of the owned connection (secrets included: the WEP keys
// travel only here, as the connection's wep-key0..3).
QMap<QString, QVariantMap> ConnectionSettings(const JoinSettings& join);

}  // namespace wc::nm
