#include "nmdriver/NmValues.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace wc::nm {

QVariant PlainBusValue(const QVariant& v) {
  const QMetaType type = v.metaType();
  if (type == QMetaType::fromType<QDBusArgument>()) {
    const QDBusArgument a = v.value<QDBusArgument>();
    switch (a.currentType()) {
      case QDBusArgument::ArrayType: {
        QVariantList list;
        a.beginArray();
        while (!a.atEnd()) list << PlainBusValue(a.asVariant());
        a.endArray();
        return list;
      }
      case QDBusArgument::StructureType: {
        QVariantList list;
        a.beginStructure();
        while (!a.atEnd()) list << PlainBusValue(a.asVariant());
        a.endStructure();
        return list;
      }
      case QDBusArgument::MapType: {
        QVariantMap map;
        a.beginMap();
        while (!a.atEnd()) {
          a.beginMapEntry();
          const QVariant key = PlainBusValue(a.asVariant());
          const QVariant value = PlainBusValue(a.asVariant());
          a.endMapEntry();
          map.insert(key.toString(), value);
        }
        a.endMap();
        return map;
      }
      default:
        return PlainBusValue(a.asVariant());
    }
  }
  if (type == QMetaType::fromType<QDBusVariant>()) return PlainBusValue(v.value<QDBusVariant>().variant());
  if (type == QMetaType::fromType<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
  if (type == QMetaType::fromType<QDBusSignature>()) return v.value<QDBusSignature>().signature();
  return v;
}

std::optional<Mac> ParseMac(const std::string& text) {
  if (text.size() != 17) return std::nullopt;
  Mac m{};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t at = i * 3;
    if (i < 5 && text[at + 2] != ':' && text[at + 2] != '-') return std::nullopt;
    unsigned v = 0;
    for (std::size_t k = 0; k < 2; ++k) {
      const char c = text[at + k];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    m[i] = static_cast<std::uint8_t>(v);
  }
  return m;
}

std::string FormatMac(const Mac& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

std::int32_t DbmFromStrength(std::uint32_t strength) {
  return -90 + static_cast<std::int32_t>(std::min<std::uint32_t>(strength, 100) / 2);
}

std::uint32_t PrivacyFromFlags(std::uint32_t flags, std::uint32_t wpaFlags, std::uint32_t rsnFlags) {
  return SecurityFromFlags(flags, wpaFlags, rsnFlags) == Security::Open ? 0 : 1;
}

Security SecurityFromFlags(std::uint32_t flags, std::uint32_t wpaFlags, std::uint32_t rsnFlags) {
  // A WPA or RSN element counts when it offers more than the WEP ciphers: TKIP,
  // CCMP or any key management (PSK, 802.1X, SAE, OWE and later ones).
  constexpr std::uint32_t kWepCiphers = 0x1 | 0x2 | 0x10 | 0x20;
  if (((wpaFlags | rsnFlags) & ~kWepCiphers) != 0) return Security::Wpa;
  if ((wpaFlags | rsnFlags) != 0) return Security::Wep;
  if (flags & kApFlagPrivacy) return Security::Wep;
  return Security::Open;
}

std::vector<std::uint8_t> RatesFromMaxBitrate(std::uint32_t maxKbps, std::uint32_t mhz) {
  static constexpr std::uint8_t kDsss[] = {2, 4, 11, 22};
  static constexpr std::uint8_t kOfdm[] = {12, 18, 24, 36, 48, 72, 96, 108};
  std::vector<std::uint8_t> out;
  const bool band24 = mhz < 4900;
  if (band24)
    for (std::uint8_t r : kDsss)
      if (r * 500u <= maxKbps) out.push_back(r);
  // A 2.4 GHz network of 11 Mbit/s and below is an 802.11b one.
  if (!band24 || maxKbps > 11000)
    for (std::uint8_t r : kOfdm)
      if (r * 500u <= maxKbps) out.push_back(r);
  return out;
}

std::uint32_t InfrastructureFromMode(std::uint32_t nmMode) { return nmMode == kWifiModeAdHoc ? 0 : 1; }

int ChannelFromMhz(std::uint32_t mhz) {
  if (mhz == 2484) return 14;
  if (mhz >= 2412 && mhz <= 2472 && (mhz - 2407) % 5 == 0) return int(mhz - 2407) / 5;
  if (mhz >= 5000 && mhz <= 5900 && mhz % 5 == 0) return int(mhz - 5000) / 5;
  if (mhz >= 4915 && mhz <= 4980 && mhz % 5 == 0) return int(mhz - 4000) / 5;
  return 0;
}

std::optional<std::uint32_t> VersionFromText(const std::string& text) {
  unsigned major = 0, minor = 0;
  std::size_t i = 0;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    major = std::min(major * 10 + unsigned(text[i] - '0'), 0xFFFFu);
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
      minor = std::min(minor * 10 + unsigned(text[i] - '0'), 0xFFFFu);
  return (major << 16) | minor;
}

std::string MaskFromPrefix(std::uint32_t prefix) {
  prefix = std::min<std::uint32_t>(prefix, 32);
  const std::uint32_t mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
  return AddressFromNetworkOrder(((mask >> 24) & 0xFF) | ((mask >> 8) & 0xFF00) | ((mask << 8) & 0xFF0000) |
                                 ((mask << 24) & 0xFF000000u));
}

std::string AddressFromNetworkOrder(std::uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF, (a >> 24) & 0xFF);
  return text;
}

int FamilyFromCapabilities(std::uint32_t capabilities) { return capabilities & kWifiCapFreq5GHz ? 7 : 2; }

std::string HardwareIdForFamily(int family) {
  return family == 7 ? "PCI\\VEN_1D9C&DEV_0130" : "PCI\\VEN_1D9C&DEV_0120";
}

std::string DeviceGuid(const std::string& interfaceName, const std::string& permanentMac) {
  // A fixed namespace of this driver's own: the same name always gives the same GUID.
  static const QUuid kNamespace(QStringLiteral("{5a0c3c6e-8f61-4f59-9a51-6b7e4c2d9e10}"));
  const QUuid id = QUuid::createUuidV5(
      kNamespace, QString::fromStdString(interfaceName + "/") + QString::fromStdString(permanentMac).toUpper());
  return id.toString(QUuid::WithBraces).toUpper().toStdString();
}

QString ConnectionName(const std::vector<std::uint8_t>& ssid) {
  return QStringLiteral("WcPanel: ") +
         QString::fromUtf8(reinterpret_cast<const char*>(ssid.data()), static_cast<qsizetype>(ssid.size()));
}

QMap<QString, QVariantMap> ConnectionSettings(const JoinSettings& join) {
  QMap<QString, QVariantMap> s;
  const QByteArray ssid(reinterpret_cast<const char*>(join.ssid.data()), static_cast<qsizetype>(join.ssid.size()));
  s[QStringLiteral("connection")] = {
      {QStringLiteral("id"), ConnectionName(join.ssid)},
      {QStringLiteral("uuid"), QString::fromStdString(join.uuid)},
      {QStringLiteral("type"), QStringLiteral("802-11-wireless")},
      {QStringLiteral("interface-name"), QString::fromStdString(join.interfaceName)},
      // The program joins when the user asks and after its own radio and link
      // watches; NetworkManager does not start this one by itself.
      {QStringLiteral("autoconnect"), false},
  };
  QVariantMap wifi{
      {QStringLiteral("ssid"), ssid},
      {QStringLiteral("mode"), join.adHoc ? QStringLiteral("adhoc") : QStringLiteral("infrastructure")},
  };
  if (join.bssid)
    wifi[QStringLiteral("bssid")] = QByteArray(reinterpret_cast<const char*>(join.bssid->data()), 6);
  if (join.hidden) wifi[QStringLiteral("hidden")] = true;
  QString band = QString::fromStdString(join.band);
  if (join.adHoc && join.channel > 0) {
    if (band.isEmpty()) band = join.channel > 14 ? QStringLiteral("a") : QStringLiteral("bg");
    wifi[QStringLiteral("channel")] = static_cast<uint>(join.channel);
  }
  if (!band.isEmpty()) wifi[QStringLiteral("band")] = band;
  s[QStringLiteral("802-11-wireless")] = wifi;
  if (join.wep) {
    QVariantMap sec{
        {QStringLiteral("key-mgmt"), QStringLiteral("none")},
        {QStringLiteral("auth-alg"), join.authMode == 1 ? QStringLiteral("shared") : QStringLiteral("open")},
        {QStringLiteral("wep-tx-keyidx"), static_cast<uint>(join.txKey & 3)},
        {QStringLiteral("wep-key-type"), 1u},  // the keys are given as hexadecimal digits
    };
    for (std::size_t k = 0; k < join.keys.size(); ++k) {
      if (join.keys[k].empty()) continue;
      const QByteArray key(reinterpret_cast<const char*>(join.keys[k].data()),
                           static_cast<qsizetype>(join.keys[k].size()));
      sec[QStringLiteral("wep-key%1").arg(k)] = QString::fromLatin1(key.toHex());
    }
    s[QStringLiteral("802-11-wireless-security")] = sec;
  }
  s[QStringLiteral("ipv4")] = {{QStringLiteral("method"), QStringLiteral("auto")}};
  s[QStringLiteral("ipv6")] = {{QStringLiteral("method"), QStringLiteral("auto")}};
  return s;
}

}  // namespace wc::nm
