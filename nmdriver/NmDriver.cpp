/*
 * Answers the program's wireless driver requests from a local copy of NetworkManager's D-Bus
 * objects. Connect subscribes to the bus signals, loads the objects and makes a card for each
 * ready Wi-Fi device. Later signals are merged into the copy, and resync brings the cards in line
 * with it and posts arrivals and removals to the event loop. A handle from open leads request to
 * one card: query reads mainly from the copy, while set collects join settings on the card.
 * Setting an SSID or an access point is what turns those settings into a NetworkManager connection
 * and activates it.
 */
#include "nmdriver/NmDriver.h"

#include <net/if.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "nmdriver/KeyCipher.h"
#include "nmdriver/NmValues.h"
#include "platform/base/bytes.h"
#include "platform/base/eventloop.h"
#include "platform/base/strutil.h"
#include "platform/ipc/busprobe.h"
#include "platform/registry/registry.h"
#include "wire/oids.h"

namespace wc::nm {

using wc::ndis::DeviceEvent;
using wc::ndis::DeviceRecord;
using wc::ndis::Request;
using wc::ndis::RequestType;
using wc::ndis::Status;

namespace {

// The GUID is the Windows class of network adapters and has to be the same in both strings:
// install writes the keys under the path, and makeCard names the same key as GUID, backslash,
// instance.
constexpr const char* kNetClassPath =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kNetClassGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kStandardSystemBus = "unix:path=/run/dbus/system_bus_socket";
// The driver keys of these cards, apart from the simulated ones ("0000" on).
constexpr int kFirstInstance = 100, kLastInstance = 199;
// A scan counts as running from its request until NetworkManager reports new
// results, or at most this long.
constexpr std::uint64_t kScanWindowMs = 10000;
// NetworkManager counts a device's traffic only while someone reads it: the
// refresh rate is set at the first reading and set back to 0 once no reading
// came for this long.
constexpr std::uint64_t kStatisticsIdleMs = 5000;
constexpr std::uint32_t kStatisticsRefreshMs = 1000;
constexpr int kProbeTimeoutMs = 500;

using ConnectionMap = QMap<QString, QVariantMap>;

QString Q(const char* s) { return QString::fromLatin1(s); }

// An invalid QVariant, which prop returns for an unknown property, becomes an empty string here,
// so callers test for empty instead of for missing.
std::string Text(const QVariant& v) { return v.toString().toStdString(); }

// A value that is missing gives an empty vector, so an access point without an SSID property looks
// like one with an empty SSID.
std::vector<std::uint8_t> Bytes(const QVariant& v) {
  const QByteArray b = v.toByteArray();
  return std::vector<std::uint8_t>(b.begin(), b.end());
}

// D-Bus has no empty object path, so NetworkManager sends "/" where there is no object. Both forms
// count as none here.
bool IsPath(const QString& p) { return !p.isEmpty() && p != QLatin1String("/"); }

// The frame counters NetworkManager does not carry, from the kernel's counters of
// the interface; nullopt when the interface has none.
std::optional<std::uint64_t> KernelCounter(const std::string& iface, const char* name) {
  // The interface name becomes one component of a sysfs path, so a slash, "." or ".." would lead
  // to another directory. For wlan0 and tx_packets the file read is
  // /sys/class/net/wlan0/statistics/tx_packets.
  if (iface.empty() || iface.find('/') != std::string::npos || iface == "." || iface == "..") return std::nullopt;
  std::ifstream in("/sys/class/net/" + iface + "/statistics/" + name);
  std::uint64_t v = 0;
  if (!(in >> v)) return std::nullopt;
  return v;
}

}  // namespace

// Receives the bus signals on the driver's thread.
class NmSignals : public QObject {
  Q_OBJECT
 public:
  // Impl owns this object through its sink member, so the plain pointer back is valid for as long
  // as a slot can run.
  explicit NmSignals(NmDriver::Impl* impl) : impl_(impl) {}
 public slots:
  void onPropertiesChanged(const QDBusMessage& m);
  void onInterfacesAdded(const QDBusMessage& m);
  void onInterfacesRemoved(const QDBusMessage& m);
  void onDeviceAdded(const QDBusMessage& m);
  void onDeviceRemoved(const QDBusMessage& m);
  void onServiceRegistered(const QString&);
  void onServiceUnregistered(const QString&);

 private:
  NmDriver::Impl* impl_;
};

// Every call is made without starting NetworkManager through the bus: a program that
// only looks must not start the system's network service.
struct NmDriver::Impl {
  // What the program set on a card, kept until it joins, as a driver keeps it.
  struct Card {
    QString path;  // the device object
    std::string iface;
    std::string guid;
    std::string instance;  // "0100"
    int family = 2;
    DeviceRecord record;
    // Filled piece by piece by the set requests and read as a whole in join. Changing a key or a
    // mode here has no effect on a link that is already up.
    JoinSettings join;
    bool scanning = false;
    std::uint64_t scanSince = 0;
    bool statisticsOn = false;
    // Set after the first notice about a 16-byte key and not cleared while the card exists.
    bool toldLongKey = false;
    std::uint64_t lastStatisticsMs = 0;
    // The event loop's id of the pending idle check, 0 when none is pending. It has to be
    // cancelled when the card or the driver goes away.
    int statisticsCall = 0;
    std::string driverKey() const { return std::string(kNetClassPath) + "\\" + instance; }
    std::string deviceName() const { return "\\Device\\" + guid; }
  };
  struct Handle {
    QString path;
    // The device's arrival count at the time of open. If a device opened at count 1 leaves and
    // comes back, its count is 2 and request answers AdapterRemoved for the old handle, even
    // though the object path may be the same.
    int generation = 0;
    std::optional<KeyBlock> transform;  // the answer of the last key-transform set
  };

  NmOptions options;
  QString connectionName;
  // An unconnected placeholder until Connect assigns the real connection; QDBusConnection has no
  // default constructor.
  QDBusConnection bus{QString()};
  std::unique_ptr<NmSignals> sink;
  std::unique_ptr<QDBusServiceWatcher> watcher;
  // Object path, then interface name, then property name. Values have gone through PlainBusValue
  // before they are stored, so readers can convert them with the usual QVariant calls.
  std::map<QString, std::map<QString, QVariantMap>> objects;
  // Adding or erasing a card may move the others, so code that runs later keeps the device path
  // and looks the card up again instead of keeping a Card pointer.
  std::vector<Card> cards;
  std::map<QString, int> generations;  // device path -> count of its arrivals
  std::map<std::intptr_t, Handle> handles;
  // Counts upward and is not reset, so the number of a closed handle is not given to a later one.
  std::intptr_t nextHandle = 1;
  std::function<void(const DeviceEvent&)> listener;
  // A lifetime token: delayed callbacks hold a weak_ptr to it and return early once it has
  // expired, before they touch this Impl.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  // Loaded at the first key-transform request and then kept for the life of the driver, shared by
  // its cards.
  std::optional<KeyBlock> secret;

  // ---- the copy of NetworkManager's objects

  QVariant prop(const QString& path, const char* iface, const char* name) const {
    // A missing object, interface or property gives an invalid QVariant. Callers build on what
    // that converts to: 0, false or an empty string. Where a missing property has to mean true,
    // they test isValid first.
    auto o = objects.find(path);
    if (o == objects.end()) return {};
    auto i = o->second.find(Q(iface));
    if (i == o->second.end()) return {};
    return i->second.value(Q(name));
  }
  bool has(const QString& path, const char* iface) const {
    auto o = objects.find(path);
    return o != objects.end() && o->second.count(Q(iface)) != 0;
  }
  void merge(const QString& path, const QString& iface, const QVariantMap& props) {
    // Properties that are not in props keep their old values, because a change signal carries just
    // the ones that changed. Missing map levels are created on the way.
    QVariantMap& target = objects[path][iface];
    for (auto it = props.begin(); it != props.end(); ++it) target.insert(it.key(), PlainBusValue(it.value()));
  }

  // Replaces the whole copy with one GetManagedObjects answer. QDBus::Block does not run the event
  // loop, so signals that arrive during the call are handled afterwards, on top of the loaded
  // state.
  bool load() {
    QDBusMessage call = QDBusMessage::createMethodCall(Q(kService), Q(kRootPath), Q(kObjectManagerIface),
                                                       QStringLiteral("GetManagedObjects"));
    call.setAutoStartService(false);
    QDBusMessage reply = bus.call(call, QDBus::Block, options.callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // Cleared after the reply has been checked, so a failed call leaves the earlier copy in place.
    objects.clear();
    const QVariantMap all = PlainBusValue(reply.arguments().at(0)).toMap();
    for (auto o = all.begin(); o != all.end(); ++o) {
      const QVariantMap ifaces = o.value().toMap();
      for (auto i = ifaces.begin(); i != ifaces.end(); ++i) merge(o.key(), i.key(), i.value().toMap());
    }
    // The manager's own properties are asked for in case the root does not list the manager.
    if (!has(Q(kManagerPath), kManagerIface)) fetch(Q(kManagerPath), kManagerIface);
    // Without the manager object there is no radio state and no device list, so the load counts as
    // failed.
    return has(Q(kManagerPath), kManagerIface);
  }
  // A failed call changes nothing in the copy and is not reported, so the caller has to look with
  // has or prop afterwards.
  void fetch(const QString& path, const char* iface) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(Q(kService), path, Q(kPropertiesIface), QStringLiteral("GetAll"));
    call.setAutoStartService(false);
    call << Q(iface);
    QDBusMessage reply = bus.call(call, QDBus::Block, options.callTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      merge(path, Q(iface), PlainBusValue(reply.arguments().at(0)).toMap());
  }

  // ---- cards

  // The Wi-Fi devices NetworkManager manages, in the order of its device list.
  std::vector<QString> wifiDevices() const {
    // The manager's Devices list comes first to give a stable order. The remaining object paths
    // are added after it, so a device that the list does not name yet is still found; access
    // points and other objects among them drop out at the interface test below.
    std::vector<QString> out;
    QVariantList order = prop(Q(kManagerPath), kManagerIface, "Devices").toList();
    std::vector<QString> paths;
    for (const QVariant& p : order) paths.push_back(p.toString());
    for (const auto& [path, ifaces] : objects)
      if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    for (const QString& path : paths) {
      if (!has(path, kWirelessIface) || !has(path, kDeviceIface)) continue;
      const QVariant managed = prop(path, kDeviceIface, "Managed");
      // A missing Managed property counts as managed; an explicit false leaves the device to
      // whoever else runs it.
      if (managed.isValid() && !managed.toBool()) continue;
      out.push_back(path);
    }
    return out;
  }

  // The pointer holds until cards next changes; nullptr means the device has no card.
  Card* card(const QString& path) {
    for (Card& c : cards)
      if (c.path == path) return &c;
    return nullptr;
  }

  // Order matters: install has to set the instance before ownedUuid and mirrorRadio run, because
  // both use driverKey, which is built from it.
  Card makeCard(const QString& path) {
    Card c;
    c.path = path;
    c.iface = Text(prop(path, kDeviceIface, "Interface"));
    // The permanent address is preferred because HwAddress can change when NetworkManager gives
    // the card a cloned or random address. The device GUID and the search for the driver key both
    // depend on this value.
    std::string mac = Text(prop(path, kWirelessIface, "PermHwAddress"));
    if (mac.empty()) mac = Text(prop(path, kWirelessIface, "HwAddress"));
    c.guid = DeviceGuid(c.iface, mac);
    c.family = FamilyFromCapabilities(prop(path, kWirelessIface, "WirelessCapabilities").toUInt());
    std::string vendor = Text(prop(path, kDeviceIface, "Vendor"));
    std::string product = Text(prop(path, kDeviceIface, "Product"));
    // Trim removes the joining space when vendor or product is missing. Vendor "A", product "B"
    // and wlan0 give "A B (wlan0)"; with both empty the name is "Wireless network device wlan0".
    std::string model = Trim(vendor + " " + product);
    std::string friendly = model.empty() ? "Wireless network device " + c.iface : model + " (" + c.iface + ")";
    c.instance = install(c, mac, friendly);
    c.record.instanceId = "NM\\WIFI\\" + ToUpperAscii(c.iface);
    c.record.hardwareIds = {HardwareIdForFamily(c.family), "NM\\WIFI"};
    c.record.driverKeyName = std::string(kNetClassGuid) + "\\" + c.instance;
    c.record.friendlyName = friendly;
    c.record.description = friendly;
    c.record.netCfgInstanceId = c.guid;
    c.join.interfaceName = c.iface;
    c.join.uuid = ownedUuid(c);
    mirrorRadio(c);
    return c;
  }

  // The program restores a card's radio from its "RadioOn" parameter: it follows
  // NetworkManager's switch, so the program never turns on a radio the user
  // switched off elsewhere.
  void mirrorRadio(const Card& c) {
    wc::reg::WriteString(wc::reg::HKEY_LOCAL_MACHINE, c.driverKey(), "RadioOn", WirelessEnabled() ? "1" : "0");
  }

  static std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
  }

  // The card's driver key: found again by its device name and address, or else the
  // first free one of this driver's range (they are made one after the other).
  std::string install(const Card& c, const std::string& mac, const std::string& description) {
    using namespace wc::reg;
    std::string chosen;
    for (int n = kFirstInstance; n <= kLastInstance && chosen.empty(); ++n) {
      const std::string instance = Format("%04d", n);
      const std::string key = std::string(kNetClassPath) + "\\" + instance;
      std::string iface, address;
      // A key with an NmInterface value was written by this driver. It is reused if interface and
      // address both match; otherwise it belongs to another card, perhaps one that is unplugged
      // now, and is passed over.
      if (ReadString(HKEY_LOCAL_MACHINE, key, "NmInterface", &iface) == ERROR_SUCCESS) {
        ReadString(HKEY_LOCAL_MACHINE, key, "NmHwAddress", &address);
        if (iface == c.iface && EqualsNoCase(address, mac)) chosen = instance;
        continue;
      }
      HKEY k = nullptr;
      if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        RegCloseKey(k);  // a key of something else
        continue;
      }
      bool taken = false;
      // A card in memory may hold this number although its key could not be opened, so the list is
      // checked as well as the registry.
      for (const Card& other : cards) taken = taken || other.instance == instance;
      if (!taken) chosen = instance;
    }
    if (chosen.empty()) chosen = Format("%04d", kLastInstance);
    const std::string key = std::string(kNetClassPath) + "\\" + chosen;
    // The values are written for a key that was found again too, so the description and hardware
    // id follow the present device. NmInterface and NmHwAddress are what the search above compares
    // at the next start.
    Transaction tx(HKEY_LOCAL_MACHINE);
    WriteString(HKEY_LOCAL_MACHINE, key, "NetCfgInstanceId", c.guid);
    WriteString(HKEY_LOCAL_MACHINE, key, "DriverDesc", description);
    WriteString(HKEY_LOCAL_MACHINE, key, "MatchingDeviceId", ToLowerAscii(HardwareIdForFamily(c.family)));
    WriteString(HKEY_LOCAL_MACHINE, key, "NmInterface", c.iface);
    WriteString(HKEY_LOCAL_MACHINE, key, "NmHwAddress", mac);
    tx.Commit();
    return chosen;
  }

  // The uuid of the connection the program owns on this card, kept in its driver key.
  std::string ownedUuid(const Card& c) {
    // Keeping the uuid across runs lets join update one connection instead of adding another after
    // each start. A stored text that does not parse as a uuid, or is the null uuid, is replaced.
    std::string uuid;
    if (wc::reg::ReadString(wc::reg::HKEY_LOCAL_MACHINE, c.driverKey(), "NmConnectionUuid", &uuid) == ERROR_SUCCESS &&
        !QUuid::fromString(QString::fromStdString(uuid)).isNull())
      return uuid;
    uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    wc::reg::WriteString(wc::reg::HKEY_LOCAL_MACHINE, c.driverKey(), "NmConnectionUuid", uuid);
    return uuid;
  }

  // The event is posted, not delivered here, so the listener runs after resync has finished with
  // the card list and may call back into the driver. The record is copied into the event because a
  // removed card no longer exists by then.
  void notify(DeviceEvent::Kind kind, const DeviceRecord& record) {
    DeviceEvent ev;
    ev.kind = kind;
    ev.device = record;
    std::weak_ptr<int> token = alive;
    wc::currentLoop().post([this, token, ev]() {
      if (token.expired() || !listener) return;
      // The listener is copied before the call, so it may replace itself through setDeviceListener
      // while it runs.
      auto l = listener;
      l(ev);
    });
  }

  // Brings the card list to the devices NetworkManager manages, telling each
  // arrival and removal.
  void resync() {
    const std::vector<QString> present = wifiDevices();
    for (auto it = cards.begin(); it != cards.end();) {
      if (std::find(present.begin(), present.end(), it->path) == present.end()) {
        // The record is copied before erase destroys the card, and the idle check is cancelled so
        // that no timer is left behind for a card that is gone.
        const DeviceRecord gone = it->record;
        if (it->statisticsCall) wc::currentLoop().cancel(it->statisticsCall);
        it = cards.erase(it);
        notify(DeviceEvent::Kind::Removal, gone);
      } else {
        ++it;
      }
    }
    for (const QString& path : present) {
      // Cards that already exist are kept as they are, with their join settings and open handles.
      // This makes resync cheap to call after a signal that may have changed nothing.
      if (card(path)) continue;
      // Without its interface name the device is not ready to be a card yet.
      if (Text(prop(path, kDeviceIface, "Interface")).empty()) continue;
      cards.push_back(makeCard(path));
      // Raised at each arrival, which makes handles from an earlier stay of the same device path
      // stale.
      ++generations[path];
      notify(DeviceEvent::Kind::Arrival, cards.back().record);
    }
  }

  // With an empty copy wifiDevices finds nothing, so resync removes the cards and posts a removal
  // for each. The generation counts are kept, so old handles stay refused after NetworkManager
  // comes back.
  void dropAll() {
    objects.clear();
    resync();
  }

  // ---- answers

  QString activeAccessPoint(const Card& c) const {
    // A path counts only if its access point is in the copy, since the callers go on to read its
    // properties. An empty result means no known access point, even if the device is connected.
    const QString ap = prop(c.path, kWirelessIface, "ActiveAccessPoint").toString();
    if (IsPath(ap) && has(ap, kAccessPointIface)) return ap;
    // Some versions name the access point only in the active connection.
    const QString active = prop(c.path, kDeviceIface, "ActiveConnection").toString();
    const QString specific = prop(active, kActiveIface, "SpecificObject").toString();
    if (IsPath(specific) && has(specific, kAccessPointIface)) return specific;
    return {};
  }
  bool connected(const Card& c) const {
    // An unknown state reads as 0, which is not the activated state, so a device without that
    // property counts as disconnected.
    return prop(c.path, kDeviceIface, "State").toUInt() == kDeviceStateActivated;
  }
  std::vector<QString> accessPoints(const Card& c) const {
    std::vector<QString> out;
    // Paths whose properties have not arrived yet are left out, so the list does not show entries
    // without data.
    for (const QVariant& p : prop(c.path, kWirelessIface, "AccessPoints").toList())
      if (has(p.toString(), kAccessPointIface)) out.push_back(p.toString());
    return out;
  }
  std::uint32_t apUInt(const QString& ap, const char* name) const { return prop(ap, kAccessPointIface, name).toUInt(); }
  Security apSecurity(const QString& ap) const {
    return SecurityFromFlags(apUInt(ap, "Flags"), apUInt(ap, "WpaFlags"), apUInt(ap, "RsnFlags"));
  }

  // Builds the scan list: a 4-byte count, then one entry of fixed size per access point. With the
  // radio off the answer is a count of 0, whatever access points the copy still holds.
  void fillBssidList(const Card& c, std::vector<std::uint8_t>& out) const {
    const std::vector<QString> aps = WirelessEnabled() ? accessPoints(c) : std::vector<QString>{};
    // The buffer starts as zeros, so what is not filled below, such as an unreadable address, the
    // rest of a short SSID or unused rate slots, reads as zero.
    out.assign(4 + aps.size() * wc::wire::kBssidEntrySize, 0);
    StoreLe32(out.data(), std::uint32_t(aps.size()));
    for (std::size_t i = 0; i < aps.size(); ++i) {
      std::uint8_t* e = out.data() + 4 + i * wc::wire::kBssidEntrySize;
      const QString& ap = aps[i];
      StoreLe32(e, wc::wire::kBssidEntrySize);
      if (auto mac = ParseMac(Text(prop(ap, kAccessPointIface, "HwAddress")))) std::memcpy(e + 4, mac->data(), 6);
      const std::vector<std::uint8_t> ssid = Bytes(prop(ap, kAccessPointIface, "Ssid"));
      // The SSID field runs from offset 16 to 48, so the length is capped at 32 before the copy.
      const std::size_t n = std::min<std::size_t>(32, ssid.size());
      StoreLe32(e + 12, std::uint32_t(n));
      if (n) std::memcpy(e + 16, ssid.data(), n);
      StoreLe32(e + 48, PrivacyFromFlags(apUInt(ap, "Flags"), apUInt(ap, "WpaFlags"), apUInt(ap, "RsnFlags")));
      // The signal is a negative dBm value stored as its 32-bit two's complement: -60 becomes
      // 0xFFFFFFC4.
      StoreLe32(e + 52, static_cast<std::uint32_t>(DbmFromStrength(apUInt(ap, "Strength"))));
      const std::uint32_t mhz = apUInt(ap, "Frequency");
      // 4900 MHz separates the bands: 2437 gives 3 and 5180 gives 2.
      StoreLe32(e + 56, mhz > 4900 ? 2 : 3);
      // The 32 bytes from offset 60 have the layout of the configuration answer in query: their
      // own length, 100 at offset 4 and the frequency in kHz at offset 12, so 2437 MHz is stored
      // as 2437000.
      StoreLe32(e + 60, 32);
      StoreLe32(e + 64, 100);
      StoreLe32(e + 72, mhz * 1000);
      StoreLe32(e + 92, InfrastructureFromMode(apUInt(ap, "Mode")));
      const std::vector<std::uint8_t> rates = RatesFromMaxBitrate(apUInt(ap, "MaxBitrate"), mhz);
      for (std::size_t k = 0; k < rates.size() && k < 12; ++k) e[96 + k] = rates[k];
    }
  }

  bool WirelessEnabled() const {
    // An unknown switch state counts as on, so a missing property does not hide the scan list or
    // block scanning.
    const QVariant v = prop(Q(kManagerPath), kManagerIface, "WirelessEnabled");
    return !v.isValid() || v.toBool();
  }

  // Answers one query into r.buffer. On success bytesTransferred says how much was written; when
  // the buffer is too small, bytesNeeded says how much to bring and nothing is written. Unknown
  // requests give NotSupported.
  Status query(Card& c, Handle& h, Request& r) {
    std::uint8_t* b = r.buffer;
    auto u32 = [&](std::uint32_t v) {
      if (r.length < 4) {
        r.bytesNeeded = 4;
        return Status::InvalidLength;
      }
      StoreLe32(b, v);
      r.bytesTransferred = 4;
      return Status::Success;
    };
    // Accepts a buffer larger than the record, unlike the helper in set, which wants the exact
    // size. It only checks; the caller of the helper writes the data and sets bytesTransferred.
    auto fixed = [&](std::size_t size) {
      if (r.length >= size) return true;
      r.bytesNeeded = std::uint32_t(size);
      return false;
    };
    // Counters are given in 8 bytes when there is room, else as their low 4 bytes. A count of
    // 4294967301 then reads as 5, so a caller with a 4-byte buffer sees the counter wrap.
    auto u64 = [&](std::uint64_t v) {
      if (r.length >= 8) {
        StoreLe64(b, v);
        r.bytesTransferred = 8;
      } else if (r.length >= 4) {
        StoreLe32(b, static_cast<std::uint32_t>(v));
        r.bytesTransferred = 4;
      } else {
        r.bytesNeeded = 8;
        return Status::InvalidLength;
      }
      return Status::Success;
    };
    // Empty unless the device is fully connected, so the cases below can take an empty ap to mean
    // that there is no link.
    const QString ap = connected(c) ? activeAccessPoint(c) : QString();
    switch (r.oid) {
      case OID_WLAN_INTERFACE_VERSION: return u32(kInterfaceVersion);
      case OID_GEN_MEDIA_CONNECT_STATUS:
        return u32(connected(c) ? wc::wire::kMediaConnected : wc::wire::kMediaDisconnected);
      case OID_WLAN_SSID: {
        if (!fixed(36)) return Status::InvalidLength;
        const std::vector<std::uint8_t> ssid = ap.isEmpty() ? std::vector<std::uint8_t>{}
                                                            : Bytes(prop(ap, kAccessPointIface, "Ssid"));
        // The record is cleared first, so the SSID field holds no leftover caller bytes after a
        // short name. Without a link the answer is still a success, with length 0.
        std::memset(b, 0, 36);
        const std::size_t n = std::min<std::size_t>(32, ssid.size());
        StoreLe32(b, std::uint32_t(n));
        if (n) std::memcpy(b + 4, ssid.data(), n);
        r.bytesTransferred = 36;
        return Status::Success;
      }
      case OID_WLAN_BSSID: {
        if (!fixed(6)) return Status::InvalidLength;
        auto mac = ap.isEmpty() ? std::nullopt : ParseMac(Text(prop(ap, kAccessPointIface, "HwAddress")));
        // A zero address could be taken for a real answer, so no link, or an address that does not
        // parse, is reported as a failure.
        if (!mac) return Status::Failure;
        std::memcpy(b, mac->data(), 6);
        r.bytesTransferred = 6;
        return Status::Success;
      }
      case OID_802_3_CURRENT_ADDRESS: {
        if (!fixed(6)) return Status::InvalidLength;
        // This is the address in use now, which may differ from the permanent one that identifies
        // the card.
        auto mac = ParseMac(Text(prop(c.path, kWirelessIface, "HwAddress")));
        if (!mac) return Status::Failure;
        std::memcpy(b, mac->data(), 6);
        r.bytesTransferred = 6;
        return Status::Success;
      }
      case OID_GEN_LINK_SPEED:
        // Bitrate is in kbit/s, the link speed in units of 100 bit/s.
        return u32(connected(c) ? prop(c.path, kWirelessIface, "Bitrate").toUInt() * 10u : 0u);
      case OID_WLAN_RSSI:
        // Without a link a weak -95 dBm is reported instead of an error; as an unsigned value it
        // is 0xFFFFFFA1.
        return u32(static_cast<std::uint32_t>(ap.isEmpty() ? -95 : DbmFromStrength(apUInt(ap, "Strength"))));
      case OID_WLAN_LINK_QUALITY:
        return u32(ap.isEmpty() ? 0 : std::min<std::uint32_t>(apUInt(ap, "Strength"), 100));
      case OID_WLAN_CONFIGURATION: {
        // Same layout as the 32 bytes inside a scan entry. Without a link the frequency is 0 and
        // the query still succeeds.
        if (!fixed(32)) return Status::InvalidLength;
        std::memset(b, 0, 32);
        StoreLe32(b, 32);
        StoreLe32(b + 4, 100);
        std::uint32_t khz = ap.isEmpty() ? 0 : apUInt(ap, "Frequency") * 1000;
        StoreLe32(b + 12, khz);
        r.bytesTransferred = 32;
        return Status::Success;
      }
      case OID_WLAN_INFRASTRUCTURE_MODE: {
        // The link's mode while there is one, else the mode the program set.
        if (!connected(c)) return u32(c.join.adHoc ? wc::wire::kModeAdHoc : wc::wire::kModeInfrastructure);
        const std::uint32_t mode = prop(c.path, kWirelessIface, "Mode").toUInt();
        if (mode == kWifiModeAdHoc) return u32(wc::wire::kModeAdHoc);
        if (mode == kWifiModeInfra) return u32(wc::wire::kModeInfrastructure);
        return Status::NotSupported;  // an access point or mesh run by NetworkManager
      }
      case OID_WLAN_HW_RADIO: {
        // A missing property counts as a radio that is switched on, as in WirelessEnabled.
        const QVariant hw = prop(Q(kManagerPath), kManagerIface, "WirelessHardwareEnabled");
        return u32(!hw.isValid() || hw.toBool() ? 1 : 0);
      }
      case OID_WLAN_SCAN_STATE: {
        if (!WirelessEnabled()) return u32(wc::wire::kScanIdle);
        // Ends a scan that brought no news within the window, for instance one that NetworkManager
        // refused, since scan does not hear about the refusal.
        if (c.scanning && wc::currentLoop().nowMs() - c.scanSince > kScanWindowMs) c.scanning = false;
        // While the card is connected the state is idle even if a scan is running.
        return u32(c.scanning && !connected(c) ? wc::wire::kScanRunning : wc::wire::kScanIdle);
      }
      case OID_WLAN_BSSID_LIST: {
        std::vector<std::uint8_t> list;
        // The size depends on how many access points are known, so the list is built before the
        // length check. A caller that retries with bytesNeeded may still find it too short if
        // access points were added in between.
        fillBssidList(c, list);
        if (r.length < list.size()) {
          r.bytesNeeded = std::uint32_t(list.size());
          return Status::BufferTooShort;
        }
        std::memcpy(b, list.data(), list.size());
        r.bytesTransferred = std::uint32_t(list.size());
        return Status::Success;
      }
      case OID_WLAN_WEP_STATUS:
        if (!c.join.wep) return u32(wc::wire::kWepDisabled);
        // The mask keeps the index inside the four key slots. WEP switched on with an empty
        // transmit key is reported as key absent, not as enabled.
        return u32(c.join.keys[c.join.txKey & 3].empty() ? wc::wire::kWepKeyAbsent : wc::wire::kWepEnabled);
      case OID_WLAN_AUTHENTICATION_MODE: return u32(c.join.authMode);
      case OID_WLAN_KEY_TRANSFORM:
        if (!fixed(16)) return Status::InvalidLength;
        // The answer belongs to this handle: a key-transform set has to come first on the same
        // handle, and another handle's set does not replace it.
        if (!h.transform) return Status::Failure;
        std::memcpy(b, h.transform->data(), 16);
        r.bytesTransferred = 16;
        return Status::Success;
      case OID_GEN_VENDOR_DRIVER_VERSION: {
        // Falls back to NetworkManager's own version when the device gives no driver version that
        // can be parsed.
        auto v = VersionFromText(Text(prop(c.path, kDeviceIface, "DriverVersion")));
        if (!v) v = VersionFromText(Text(prop(Q(kManagerPath), kManagerIface, "Version")));
        if (!v) return Status::Failure;
        return u32(*v);
      }
      case OID_WLAN_TX_BYTES:
      case OID_WLAN_RX_BYTES: {
        if (!has(c.path, kStatisticsIface)) return Status::NotSupported;
        // Starts the refreshing if it is off. That call is not waited for, so the first answer is
        // the value already in the copy, and newer ones come in through the change signals.
        countTraffic(c);
        return u64(prop(c.path, kStatisticsIface, r.oid == OID_WLAN_TX_BYTES ? "TxBytes" : "RxBytes").toULongLong());
      }
      case OID_GEN_XMIT_OK:
      case OID_GEN_RCV_OK:
      case OID_GEN_XMIT_ERROR:
      case OID_GEN_RCV_ERROR: {
        const char* name = r.oid == OID_GEN_XMIT_OK      ? "tx_packets"
                           : r.oid == OID_GEN_RCV_OK     ? "rx_packets"
                           : r.oid == OID_GEN_XMIT_ERROR ? "tx_errors"
                                                         : "rx_errors";
        auto v = KernelCounter(c.iface, name);
        if (!v) return Status::NotSupported;
        return u64(*v);
      }
      default: return Status::NotSupported;
    }
  }

  // Applies one set request. Most cases just check and store a setting for the next join; an SSID,
  // an access point, a disconnect, a scan or a radio switch acts on NetworkManager at once.
  Status set(Card& c, Handle& h, Request& r) {
    const std::uint8_t* b = r.buffer;
    // Set records have to be of exactly the expected size; a longer one is refused as well.
    auto need = [&](std::size_t size) {
      if (r.length == size) return true;
      r.bytesNeeded = std::uint32_t(size);
      return false;
    };
    // Reads as 0 when the record is shorter than 4 bytes, so a case that uses v has to check the
    // length first.
    const std::uint32_t v = r.length >= 4 ? LoadLe32(b) : 0;
    switch (r.oid) {
      case OID_WLAN_SSID: {
        if (!need(36)) return Status::InvalidLength;
        // Tested before the string is built, because the length comes from the caller and the SSID
        // field holds 32 bytes.
        if (v > 32) return Status::InvalidData;
        std::string ssid(reinterpret_cast<const char*>(b + 4), v);
        // Sent after the radio came back: NetworkManager resumes by itself.
        if (ssid == wc::wire::kRadioOnSsid) return Status::Success;
        // Asking for a network by name drops an earlier choice of one access point, so another
        // access point of that network may be used.
        c.join.bssid.reset();
        // "Any network" is NetworkManager's own choice among its saved connections.
        if (ssid.empty()) return Status::Success;
        c.join.ssid.assign(ssid.begin(), ssid.end());
        // Success means that the request was taken. join returns nothing; a refusal goes out
        // through tell, and the link itself shows in later queries.
        join(c, {});
        return Status::Success;
      }
      case OID_WLAN_BSSID: {
        if (!need(6)) return Status::InvalidLength;
        Mac m;
        std::memcpy(m.data(), b, 6);
        // An address of all 00 or all FF bytes names no access point and lifts the earlier choice
        // without starting a join.
        const bool none = std::all_of(m.begin(), m.end(), [](std::uint8_t x) { return x == 0; }) ||
                          std::all_of(m.begin(), m.end(), [](std::uint8_t x) { return x == 0xFF; });
        if (none) {
          c.join.bssid.reset();
          return Status::Success;
        }
        // The network is the one that access point announces.
        QString chosen;
        for (const QString& ap : accessPoints(c))
          if (ParseMac(Text(prop(ap, kAccessPointIface, "HwAddress"))) == m) chosen = ap;
        if (chosen.isEmpty()) {
          tell(Format("The access point %s is not in the card's scan list any more; scan again and choose it anew.",
                      FormatMac(m).c_str()));
          return Status::Failure;
        }
        c.join.bssid = m;
        // The request carries an address but no name, while a NetworkManager connection needs an
        // SSID, so it is taken from the access point found in the list.
        c.join.ssid = Bytes(prop(chosen, kAccessPointIface, "Ssid"));
        join(c, chosen);
        return Status::Success;
      }
      case OID_WLAN_BSSID_MODE:
        if (!need(4)) return Status::InvalidLength;
        return v == wc::wire::kBssidBand5GHz || v == wc::wire::kBssidBand24GHz ? Status::Success : Status::InvalidData;
      case OID_WLAN_INFRASTRUCTURE_MODE:
        if (!need(4)) return Status::InvalidLength;
        if (v > 1) return Status::InvalidData;
        c.join.adHoc = v == wc::wire::kModeAdHoc;
        return Status::Success;
      case OID_WLAN_CONFIGURATION: {
        if (!need(32)) return Status::InvalidLength;
        // The frequency sits at offset 12 in kHz: 2437000 becomes 2437 MHz, which is channel 6. A
        // frequency that matches no channel is refused, while 0 is accepted.
        const std::uint32_t khz = LoadLe32(b + 12);
        const int channel = ChannelFromMhz(khz / 1000);
        if (khz != 0 && channel == 0) return Status::InvalidData;
        c.join.channel = channel;
        return Status::Success;
      }
      case OID_WLAN_BAND:
        if (!need(4)) return Status::InvalidLength;
        if (v < 1 || v > 3) return Status::InvalidData;
        // "bg" and "a" are NetworkManager's names for the 2.4 and 5 GHz bands. The remaining
        // accepted value leaves the band empty.
        c.join.band = v == wc::wire::kBand24GHz ? "bg" : v == wc::wire::kBand5GHz ? "a" : "";
        return Status::Success;
      case OID_WLAN_AUTHENTICATION_MODE:
        if (!need(4)) return Status::InvalidLength;
        if (v > 2) return Status::InvalidData;
        c.join.authMode = v;
        return Status::Success;
      case OID_WLAN_WEP_STATUS:
        if (!need(4)) return Status::InvalidLength;
        if (v > 1) return Status::InvalidData;
        c.join.wep = v == wc::wire::kWepEnabled;
        return Status::Success;
      case OID_WLAN_ADD_WEP: {
        if (!need(wc::wire::kWepKeySize)) return Status::InvalidLength;
        const std::uint32_t index = LoadLe32(b + 4), len = LoadLe32(b + 8);
        // The index field also carries the transmit flag, so the flag is removed before the range
        // check. The flag together with index 2 stores the key in slot 2 and makes slot 2 the
        // transmit key; without it txKey stays as it was.
        const std::uint32_t k = index & ~wc::wire::kWepKeyTransmit;
        if (k > 3 || (len != 5 && len != 13 && len != 16)) return Status::InvalidData;
        // NetworkManager's WEP keys are 5 or 13 bytes (64- and 128-bit WEP); a 16-byte
        // (152-bit) key has no place there. Told once per card: the program applies a
        // profile's keys again and again while the link is down.
        if (len == 16) {
          if (!c.toldLongKey)
            tell(Format("NetworkManager takes 64- and 128-bit WEP keys only: the 152-bit key %u was not given to it.",
                        k + 1));
          c.toldLongKey = true;
          return Status::NotSupported;
        }
        c.join.keys[k].assign(b + 12, b + 12 + len);
        if (index & wc::wire::kWepKeyTransmit) c.join.txKey = k;
        return Status::Success;
      }
      case OID_WLAN_REMOVE_WEP:
        if (!need(4)) return Status::InvalidLength;
        if (v > 3) return Status::InvalidData;
        // The transmit index is not moved. If it points at this slot, the WEP status query reports
        // the key as absent until a new one is added.
        c.join.keys[v].clear();
        return Status::Success;
      case OID_WLAN_DISASSOCIATE:
        leave(c);
        return Status::Success;
      case OID_WLAN_BSSID_LIST_SCAN:
        if (!WirelessEnabled()) return Status::Failure;
        scan(c);
        return Status::Success;
      case OID_WLAN_SW_RADIO:
        if (!need(4)) return Status::InvalidLength;
        if (v > 1) return Status::InvalidData;
        return setWirelessEnabled(v == 1) ? Status::Success : Status::Failure;
      case OID_WLAN_KEY_TRANSFORM: {
        if (!need(wc::wire::kKeyTransformSize)) return Status::InvalidLength;
        if (b[16] > 1) return Status::InvalidData;
        // Read or made at the first use. A failure is not remembered, so the next request tries
        // again.
        if (!secret) secret = LoadOrCreateKeySecret(KeySecretPath());
        if (!secret) return Status::Failure;
        KeyBlock in{};
        std::memcpy(in.data(), b, 16);
        // The set does the work and the following query on this handle fetches the result, so a
        // failed set leaves the previous answer in place. Byte 16 of the record chooses between
        // encoding and decoding.
        h.transform = TransformKeyBlock(*secret, b[16] == wc::wire::kKeyTransformDecode, in);
        return Status::Success;
      }
      default: return Status::NotSupported;
    }
  }

  // ---- operations

  void tell(const std::string& text) {
    if (options.notice) {
      // Copied before the call, so the callback may install another one through setNotice while it
      // runs.
      auto n = options.notice;
      n(text);
    } else {
      std::fprintf(stderr, "wcpanel: %s\n", text.c_str());
    }
  }

  // Blocks the caller for up to callTimeoutMs. Errors and timeouts come back as a reply of another
  // type, so the result has to go through Ok before its arguments are used.
  QDBusMessage call(const QString& path, const char* iface, const char* method, const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(Q(kService), path, Q(iface), Q(method));
    m.setAutoStartService(false);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, options.callTimeoutMs);
  }
  static bool Ok(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }
  static std::string Why(const QDBusMessage& reply) {
    return reply.errorMessage().isEmpty() ? reply.errorName().toStdString() : reply.errorMessage().toStdString();
  }

  // Runs a call without waiting for it; a refusal is told.
  void callLater(const QString& path, const char* iface, const char* method, const QVariantList& args,
                 std::string failureText) {
    QDBusMessage m = QDBusMessage::createMethodCall(Q(kService), path, Q(iface), Q(method));
    m.setAutoStartService(false);
    m.setArguments(args);
    // The watcher is a child of sink, so destroying sink also drops calls that are still pending,
    // and their handler does not run after the driver is gone.
    auto* w = new QDBusPendingCallWatcher(bus.asyncCall(m, options.callTimeoutMs), sink.get());
    std::weak_ptr<int> token = alive;
    QObject::connect(w, &QDBusPendingCallWatcher::finished, sink.get(),
                     [this, token, failureText](QDBusPendingCallWatcher* done) {
                       done->deleteLater();
                       // An empty failure text makes the call silent, which suits requests whose
                       // refusal changes nothing for the user.
                       if (token.expired() || failureText.empty() || !done->isError()) return;
                       const QDBusError e = done->error();
                       tell(failureText + ": " + (e.message().isEmpty() ? e.name() : e.message()).toStdString());
                     });
  }

  void scan(Card& c) {
    // The flag is set before NetworkManager has agreed to scan. It goes back to false when
    // LastScan or AccessPoints changes, or when the scan state is queried after the window has
    // passed.
    c.scanning = true;
    c.scanSince = wc::currentLoop().nowMs();
    // A refusal (NetworkManager limits how often it scans) leaves the last results in place.
    callLater(c.path, kWirelessIface, "RequestScan", {QVariant::fromValue(QVariantMap())}, "");
  }

  bool setWirelessEnabled(bool on) {
    QDBusMessage reply = call(Q(kManagerPath), kPropertiesIface, "Set",
                              {Q(kManagerIface), QStringLiteral("WirelessEnabled"),
                               QVariant::fromValue(QDBusVariant(on))});
    if (!Ok(reply)) {
      tell(std::string("NetworkManager did not switch the radio ") + (on ? "on" : "off") + ": " + Why(reply));
      return false;
    }
    // The copy is updated at once because the change signal comes later; a query made right after
    // this would otherwise still see the old switch position.
    objects[Q(kManagerPath)][Q(kManagerIface)].insert(QStringLiteral("WirelessEnabled"), on);
    return true;
  }

  void leave(Card& c) {
    // Nothing is sent when no connection is active, and the set request still succeeds.
    // Deactivating leaves the saved connection in NetworkManager's settings.
    const QString active = prop(c.path, kDeviceIface, "ActiveConnection").toString();
    if (!IsPath(active)) return;
    callLater(Q(kManagerPath), kManagerIface, "DeactivateConnection", {QVariant::fromValue(QDBusObjectPath(active))},
              "NetworkManager did not disconnect " + c.iface);
  }

  // The strongest access point of the card's list that announces ssid.
  QString strongest(const Card& c, const std::vector<std::uint8_t>& ssid) const {
    // SSIDs are compared byte for byte, since they need not be text. At equal strength the earlier
    // access point stays, and an empty result means that the card does not see the network.
    QString best;
    for (const QString& ap : accessPoints(c)) {
      if (Bytes(prop(ap, kAccessPointIface, "Ssid")) != ssid) continue;
      if (best.isEmpty() || apUInt(ap, "Strength") > apUInt(best, "Strength")) best = ap;
    }
    return best;
  }

  // A saved connection of NetworkManager's (not the program's) for ssid.
  QString savedConnectionFor(const Card& c, const std::vector<std::uint8_t>& ssid) {
    // Makes one blocking call for the list and one more for each connection until a match is
    // found, so it can take a while with many saved connections. join uses it for WPA networks.
    QDBusMessage list = call(Q(kSettingsPath), kSettingsIface, "ListConnections");
    if (!Ok(list) || list.arguments().isEmpty()) return {};
    for (const QVariant& p : PlainBusValue(list.arguments().at(0)).toList()) {
      QDBusMessage s = call(p.toString(), kConnectionIface, "GetSettings");
      if (!Ok(s) || s.arguments().isEmpty()) continue;
      const QVariantMap settings = PlainBusValue(s.arguments().at(0)).toMap();
      const QVariantMap conn = settings.value(QStringLiteral("connection")).toMap();
      // The program's own connection is left out: it is built from the program's join settings and
      // would not bring the WPA credentials looked for here.
      if (conn.value(QStringLiteral("uuid")).toString().toStdString() == c.join.uuid) continue;
      const QString bound = conn.value(QStringLiteral("interface-name")).toString();
      // A connection tied to another interface cannot be activated on this card; one without an
      // interface name fits whichever card asks.
      if (!bound.isEmpty() && bound.toStdString() != c.iface) continue;
      const QVariantMap wifi = settings.value(QStringLiteral("802-11-wireless")).toMap();
      if (Bytes(wifi.value(QStringLiteral("ssid"))) == ssid) return p.toString();
    }
    return {};
  }

  void activate(const Card& c, const QString& connection, const QString& ap, const std::string& network) {
    // Sent without waiting, so a refusal is reported later through tell. The path "/" leaves the
    // choice of access point to NetworkManager.
    callLater(Q(kManagerPath), kManagerIface, "ActivateConnection",
              {QVariant::fromValue(QDBusObjectPath(connection)), QVariant::fromValue(QDBusObjectPath(c.path)),
               QVariant::fromValue(QDBusObjectPath(IsPath(ap) ? ap : QStringLiteral("/")))},
              "NetworkManager did not connect " + c.iface + " to " + network);
  }

  // Joins the network the program set: the SSID, or the one chosen access point.
  void join(Card& c, QString ap) {
    const std::string network(c.join.ssid.begin(), c.join.ssid.end());
    // An access point passed in by the caller is kept; a join by name takes the strongest one in
    // the list, if there is one.
    if (ap.isEmpty()) ap = strongest(c, c.join.ssid);
    // A WPA network needs credentials that JoinSettings does not hold, so an existing saved
    // connection is activated unchanged and the settings collected on the card are not used.
    if (!ap.isEmpty() && apSecurity(ap) == Security::Wpa) {
      const QString saved = savedConnectionFor(c, c.join.ssid);
      if (saved.isEmpty()) {
        tell("\"" + network + "\" is protected by WPA. This program's profiles hold only WEP keys, so it cannot "
             "connect to it; connect to it once with the desktop's network settings, and this program will use "
             "that saved connection from then on.");
        return;
      }
      activate(c, saved, ap, network);
      return;
    }
    // A network the card does not see may be one that does not announce itself.
    c.join.hidden = ap.isEmpty();
    const ConnectionMap settings = ConnectionSettings(c.join);
    // The uuid finds the connection left by an earlier join or run. It is then updated in place,
    // so joining ten networks in turn still leaves one connection of the program's for this card.
    QDBusMessage found =
        call(Q(kSettingsPath), kSettingsIface, "GetConnectionByUuid", {QString::fromStdString(c.join.uuid)});
    QString connection;
    if (Ok(found) && !found.arguments().isEmpty()) {
      connection = PlainBusValue(found.arguments().at(0)).toString();
      QDBusMessage updated = call(connection, kConnectionIface, "Update", {QVariant::fromValue(settings)});
      if (!Ok(updated)) {
        tell("NetworkManager did not take the settings for " + network + ": " + Why(updated));
        // Stops before activation; the old settings are still stored under this connection, and
        // activating it would join the earlier network.
        return;
      }
    } else {
      QDBusMessage added = call(Q(kSettingsPath), kSettingsIface, "AddConnection", {QVariant::fromValue(settings)});
      if (!Ok(added) || added.arguments().isEmpty()) {
        tell("NetworkManager did not take the settings for " + network + ": " + Why(added));
        return;
      }
      connection = PlainBusValue(added.arguments().at(0)).toString();
    }
    activate(c, connection, ap, network);
  }

  void countTraffic(Card& c) {
    // Noted at each reading, also while counting is already on, because the idle check compares
    // against it.
    c.lastStatisticsMs = wc::currentLoop().nowMs();
    if (c.statisticsOn) return;
    setRefreshRate(c, kStatisticsRefreshMs);
    c.statisticsOn = true;
    scheduleStatisticsCheck(c.path);
  }
  void scheduleStatisticsCheck(const QString& path) {
    Card* c = card(path);
    if (!c) return;
    std::weak_ptr<int> token = alive;
    // The callback keeps the path, not the Card pointer, since the card may have moved or gone by
    // the time it runs.
    c->statisticsCall = wc::currentLoop().callAfter(kStatisticsIdleMs, [this, token, path] {
      if (token.expired()) return;
      Card* c = card(path);
      if (!c) return;
      c->statisticsCall = 0;
      // The timer is not restarted by a reading; it looks at the age of the last one and waits
      // another full period if that is recent. With readings at 0 and 3 s, the check at 5 s sees 2
      // s and goes on, and the one at 10 s sees 7 s and switches counting off.
      if (wc::currentLoop().nowMs() - c->lastStatisticsMs >= kStatisticsIdleMs) {
        setRefreshRate(*c, 0);
        c->statisticsOn = false;
      } else {
        scheduleStatisticsCheck(path);
      }
    });
  }
  void setRefreshRate(const Card& c, std::uint32_t ms) {
    callLater(c.path, kPropertiesIface, "Set",
              {Q(kStatisticsIface), QStringLiteral("RefreshRateMs"), QVariant::fromValue(QDBusVariant(uint(ms)))}, "");
  }

  // ---- signals

  void propertiesChanged(const QDBusMessage& m) {
    const QVariantList args = m.arguments();
    // The subscription names no object path, so the path of the message tells which object
    // changed.
    const QString path = m.path();
    if (m.interface() == Q(kPropertiesIface)) {
      if (args.size() < 2) return;
      // The signal's arguments are the interface name, the changed values and the names of
      // invalidated properties. The third is optional here.
      merge(path, args.at(0).toString(), PlainBusValue(args.at(1)).toMap());
      // Invalidated properties are asked for again.
      if (args.size() >= 3)
        for (const QVariant& name : PlainBusValue(args.at(2)).toList()) {
          // This waits for the answer, so the copy is complete before afterChange acts on it.
          QDBusMessage reply = call(path, kPropertiesIface, "Get", {args.at(0).toString(), name.toString()});
          if (Ok(reply) && !reply.arguments().isEmpty())
            objects[path][args.at(0).toString()].insert(name.toString(), PlainBusValue(reply.arguments().at(0)));
        }
      afterChange(path, args.at(0).toString(), PlainBusValue(args.at(1)).toMap());
    }
  }
  // Runs after the merge, so it reads the new values from the copy; changed just tells which
  // reactions are due.
  void afterChange(const QString& path, const QString& iface, const QVariantMap& changed) {
    if (iface == Q(kManagerIface) && changed.contains(QStringLiteral("WirelessEnabled")))
      for (const Card& c : cards) mirrorRadio(c);
    // New results or a changed access point list end the running scan early, before the time
    // window does.
    if (iface == Q(kWirelessIface) && (changed.contains(QStringLiteral("LastScan")) ||
                                       changed.contains(QStringLiteral("AccessPoints"))))
      if (Card* c = card(path)) c->scanning = false;
    // These properties decide which devices count as cards and whether one is ready: a device that
    // is first announced without an interface name gets its card here once the name arrives.
    if ((iface == Q(kManagerIface) && changed.contains(QStringLiteral("Devices"))) ||
        (iface == Q(kDeviceIface) &&
         (changed.contains(QStringLiteral("Managed")) || changed.contains(QStringLiteral("Interface")))))
      resync();
  }
  void interfacesAdded(const QDBusMessage& m) {
    const QVariantList args = m.arguments();
    if (args.size() < 2) return;
    const QString path = PlainBusValue(args.at(0)).toString();
    const QVariantMap ifaces = PlainBusValue(args.at(1)).toMap();
    // Access points are announced this way too. They are merged into the copy, but resync is
    // needed just when a device interface is among the new ones.
    for (auto i = ifaces.begin(); i != ifaces.end(); ++i) merge(path, i.key(), i.value().toMap());
    if (ifaces.contains(Q(kWirelessIface)) || ifaces.contains(Q(kDeviceIface))) resync();
  }
  void interfacesRemoved(const QDBusMessage& m) {
    const QVariantList args = m.arguments();
    if (args.size() < 2) return;
    const QString path = PlainBusValue(args.at(0)).toString();
    auto o = objects.find(path);
    if (o == objects.end()) return;
    // An object may lose some of its interfaces and keep the rest, so they are erased one by one
    // and the object goes when none is left. A device without its wireless interface stops being a
    // card in resync.
    for (const QVariant& iface : PlainBusValue(args.at(1)).toList()) o->second.erase(iface.toString());
    if (o->second.empty()) objects.erase(o);
    resync();
  }
  void deviceAdded(const QDBusMessage& m) {
    if (m.arguments().isEmpty()) return;
    const QString path = PlainBusValue(m.arguments().at(0)).toString();
    // Asked for when the object's own announcement has not come (yet).
    if (!has(path, kDeviceIface)) fetch(path, kDeviceIface);
    // Device type 2 is Wi-Fi in NetworkManager's interface; other devices are not asked for
    // wireless properties they do not have.
    if (!has(path, kWirelessIface) && prop(path, kDeviceIface, "DeviceType").toUInt() == 2) fetch(path, kWirelessIface);
    resync();
  }
  void deviceRemoved(const QDBusMessage& m) {
    if (m.arguments().isEmpty()) return;
    // Erasing a path that InterfacesRemoved has already taken away does nothing, so the two
    // signals may come in either order.
    objects.erase(PlainBusValue(m.arguments().at(0)).toString());
    resync();
  }
};

void NmSignals::onPropertiesChanged(const QDBusMessage& m) { impl_->propertiesChanged(m); }
void NmSignals::onInterfacesAdded(const QDBusMessage& m) { impl_->interfacesAdded(m); }
void NmSignals::onInterfacesRemoved(const QDBusMessage& m) { impl_->interfacesRemoved(m); }
void NmSignals::onDeviceAdded(const QDBusMessage& m) { impl_->deviceAdded(m); }
void NmSignals::onDeviceRemoved(const QDBusMessage& m) { impl_->deviceRemoved(m); }
void NmSignals::onServiceRegistered(const QString&) {
  // NetworkManager started again: its devices are found anew.
  if (impl_->load()) impl_->resync();
}
// The copy describes a service that is gone, so the cards are removed at once; onServiceRegistered
// makes them again.
void NmSignals::onServiceUnregistered(const QString&) { impl_->dropAll(); }

namespace {

// The given address wins, then DBUS_SYSTEM_BUS_ADDRESS, then the standard socket. An empty
// variable counts as not set.
std::string SystemBusAddress(const std::string& given) {
  if (!given.empty()) return given;
  const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return env && *env ? env : kStandardSystemBus;
}

// Numbers the connection names, because Qt hands back the existing connection when a name is used
// twice, and two drivers would then share one.
std::atomic<int> g_connections{0};

}  // namespace

// Returns nullptr when no bus answers, the connection fails or NetworkManager cannot be read. A
// driver without cards is still a success, since a device may arrive later.
std::shared_ptr<NmDriver> NmDriver::Connect(NmOptions options) {
  const std::string address = wc::ipc::FirstLiveBusAddress(SystemBusAddress(options.busAddress), kProbeTimeoutMs);
  if (address.empty()) return nullptr;
  // Qt has to know both map types before they can be sent as arguments; the nested one is the form
  // in which connection settings are passed.
  qDBusRegisterMetaType<QVariantMap>();
  qDBusRegisterMetaType<ConnectionMap>();
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->connectionName = QStringLiteral("wcpanel-nm-%1").arg(++g_connections);
  impl->bus = QDBusConnection::connectToBus(QString::fromStdString(address), impl->connectionName);
  if (!impl->bus.isConnected()) {
    QDBusConnection::disconnectFromBus(impl->connectionName);
    return nullptr;
  }
  // NmSignals keeps this raw Impl pointer. Impl lives on the heap, so its address stays the same
  // when the unique_ptr is moved into the driver below.
  impl->sink = std::make_unique<NmSignals>(impl.get());
  QDBusConnection& bus = impl->bus;
  NmSignals* sink = impl->sink.get();
  const QString service = Q(kService);
  // Subscribed before the first load, so no change falls between the two.
  bus.connect(service, QString(), Q(kPropertiesIface), QStringLiteral("PropertiesChanged"), sink,
              SLOT(onPropertiesChanged(QDBusMessage)));
  bus.connect(service, Q(kRootPath), Q(kObjectManagerIface), QStringLiteral("InterfacesAdded"), sink,
              SLOT(onInterfacesAdded(QDBusMessage)));
  bus.connect(service, Q(kRootPath), Q(kObjectManagerIface), QStringLiteral("InterfacesRemoved"), sink,
              SLOT(onInterfacesRemoved(QDBusMessage)));
  bus.connect(service, Q(kManagerPath), Q(kManagerIface), QStringLiteral("DeviceAdded"), sink,
              SLOT(onDeviceAdded(QDBusMessage)));
  bus.connect(service, Q(kManagerPath), Q(kManagerIface), QStringLiteral("DeviceRemoved"), sink,
              SLOT(onDeviceRemoved(QDBusMessage)));
  // The service's owner is watched because a stopping or crashing NetworkManager may send no
  // removal signals for its devices.
  impl->watcher = std::make_unique<QDBusServiceWatcher>(service, bus, QDBusServiceWatcher::WatchForOwnerChange);
  QObject::connect(impl->watcher.get(), &QDBusServiceWatcher::serviceRegistered, sink,
                   &NmSignals::onServiceRegistered);
  QObject::connect(impl->watcher.get(), &QDBusServiceWatcher::serviceUnregistered, sink,
                   &NmSignals::onServiceUnregistered);
  // On failure the watcher and the sink are destroyed before the connection is given up, so no
  // slot is left connected to it.
  if (!impl->load()) {
    impl->watcher.reset();
    impl->sink.reset();
    QDBusConnection::disconnectFromBus(impl->connectionName);
    return nullptr;
  }
  // Cards found here cause no arrival event, as no listener can be set yet; the caller reads them
  // through devices(). Their generation starts at 1, and a device without an interface name waits
  // for a later resync.
  for (const QString& path : impl->wifiDevices()) {
    if (Text(impl->prop(path, kDeviceIface, "Interface")).empty()) continue;
    impl->cards.push_back(impl->makeCard(path));
    ++impl->generations[path];
  }
  return std::shared_ptr<NmDriver>(new NmDriver(std::move(impl)));
}

NmDriver::NmDriver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Timers are cancelled first, then the watcher and the sink go, which ends the signals and pending
// calls. The connection is closed last.
NmDriver::~NmDriver() {
  for (auto& c : impl_->cards)
    if (c.statisticsCall) wc::currentLoop().cancel(c.statisticsCall);
  impl_->watcher.reset();
  impl_->sink.reset();  // its pending calls go with it
  // Lets go of our reference before the name is given up; Qt keeps a connection open while a
  // QDBusConnection object still refers to it.
  impl_->bus = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus(impl_->connectionName);
}

std::intptr_t NmDriver::open(const std::string& deviceName) {
  for (const auto& c : impl_->cards) {
    // Takes the device name in either letter case, or the bare instance number such as "0100".
    if (!EqualsNoCase(deviceName, c.deviceName()) && deviceName != c.instance) continue;
    const std::intptr_t h = impl_->nextHandle++;
    // Copies the path and the present generation, not a Card pointer, so the handle can outlive
    // the card and be recognized as stale.
    impl_->handles[h] = Impl::Handle{c.path, impl_->generations[c.path], std::nullopt};
    return h;
  }
  return -1;
}

void NmDriver::close(std::intptr_t handle) { impl_->handles.erase(handle); }

// The handle is checked first, then the card behind it, then the buffer, so query and set can
// count on a live card and on a buffer that is not null when length is above 0.
Status NmDriver::request(std::intptr_t handle, Request& r) {
  r.bytesTransferred = 0;
  r.bytesNeeded = 0;
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return Status::InvalidHandle;
  Impl::Card* c = impl_->card(it->second.path);
  if (!c || impl_->generations[c->path] != it->second.generation) return Status::AdapterRemoved;
  if (r.length > 0 && r.buffer == nullptr) return Status::InvalidData;
  if (r.type == RequestType::Query) return impl_->query(*c, it->second, r);
  if (r.type != RequestType::Set) return Status::NotSupported;
  Status st = impl_->set(*c, it->second, r);
  // A set takes in the whole record, so the count is filled in here for the set cases together.
  if (st == Status::Success) r.bytesTransferred = r.length;
  return st;
}

std::string NmDriver::netCardRegistryPath() { return kNetClassPath; }

std::vector<DeviceRecord> NmDriver::devices() {
  std::vector<DeviceRecord> out;
  for (const auto& c : impl_->cards) out.push_back(c.record);
  return out;
}

void NmDriver::setDeviceListener(std::function<void(const DeviceEvent&)> listener) {
  // notify looks up the listener when an event is delivered, so an event posted before this call
  // goes to the new listener.
  impl_->listener = std::move(listener);
}

// Describes the cards as IP adapters, with addresses and gateway taken from the copy and the index
// asked from the kernel. A card without a link is still listed.
std::vector<wc::ndis::IpAdapter> NmDriver::ipAdapters() {
  std::vector<wc::ndis::IpAdapter> out;
  for (const auto& c : impl_->cards) {
    wc::ndis::IpAdapter a;
    a.name = c.guid;
    a.description = c.record.description;
    // 0 is not a valid interface index; it stands for a missing name or an interface the kernel
    // does not know.
    a.index = c.iface.empty() ? 0 : ::if_nametoindex(c.iface.c_str());
    const QString config = impl_->prop(c.path, kDeviceIface, "Ip4Config").toString();
    const bool up = impl_->connected(c) && IsPath(config);
    if (up) {
      for (const QVariant& entry : impl_->prop(config, kIp4ConfigIface, "AddressData").toList()) {
        const QVariantMap m = entry.toMap();
        const std::string address = Text(m.value(QStringLiteral("address")));
        if (!address.empty())
          a.addresses.push_back({address, MaskFromPrefix(m.value(QStringLiteral("prefix")).toUInt())});
      }
      const std::string gateway = Text(impl_->prop(config, kIp4ConfigIface, "Gateway"));
      if (!gateway.empty()) a.gateways.push_back(gateway);
    }
    if (a.addresses.empty()) a.addresses.push_back({"0.0.0.0", "0.0.0.0"});
    a.dhcpEnabled = IsPath(impl_->prop(c.path, kDeviceIface, "Dhcp4Config").toString());
    out.push_back(a);
  }
  return out;
}

// Returns the servers of the first connected card that has some; lists of several cards are not
// joined.
std::vector<std::string> NmDriver::dnsServers() {
  for (const auto& c : impl_->cards) {
    if (!impl_->connected(c)) continue;
    const QString config = impl_->prop(c.path, kDeviceIface, "Ip4Config").toString();
    if (!IsPath(config)) continue;
    std::vector<std::string> out;
    for (const QVariant& entry : impl_->prop(config, kIp4ConfigIface, "NameserverData").toList()) {
      const std::string address = Text(entry.toMap().value(QStringLiteral("address")));
      if (!address.empty()) out.push_back(address);
    }
    // The older Nameservers property holds IPv4 addresses as numbers in network byte order. It is
    // read when NameserverData gave nothing, as with NetworkManager versions that lack it.
    if (out.empty())
      for (const QVariant& n : impl_->prop(config, kIp4ConfigIface, "Nameservers").toList())
        out.push_back(AddressFromNetworkOrder(n.toUInt()));
    if (!out.empty()) return out;
  }
  return {};
}

std::string NmDriver::name() const { return "NetworkManager"; }

std::size_t NmDriver::cardCount() const { return impl_->cards.size(); }

void NmDriver::setNotice(std::function<void(const std::string&)> notice) { impl_->options.notice = std::move(notice); }

// Makes a full driver for the test and drops it on return. Connect also creates the driver keys
// and connection uuids of the cards it finds, so this question can write to the registry.
bool NetworkManagerManagesWifi(const std::string& busAddress) {
  NmOptions options;
  options.busAddress = busAddress;
  // A shorter wait keeps the test from holding up the caller for long when NetworkManager does not
  // answer.
  options.callTimeoutMs = 1000;
  auto driver = NmDriver::Connect(options);
  return driver && driver->cardCount() > 0;
}

}  // namespace wc::nm

#include "NmDriver.moc"
