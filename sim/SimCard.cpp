// A simulated card: its installation in the machine hive, its driver start from
// the driver parameters, its key-transform secret and its device events.
#include "sim/SimDriverImpl.h"

#include <algorithm>
#include <cstring>

#include "platform/base/strutil.h"
#include "platform/registry/registry.h"
#include "platform/system/zeroconf.h"
#include "sim/Regulatory.h"
#include "wire/oids.h"

namespace wc::sim {

// A card's own secret wins. Otherwise one shared secret is settled on first use, the scenario's if
// it has one, else one derived from the seed, and kept in userSecret for the cards without their
// own.
const Block& SimDriver::Impl::Secret(const CardRt& c) {
  if (c.conf.keySecret) return *c.conf.keySecret;
  if (!userSecret) userSecret = scenario.keySecret ? *scenario.keySecret : DeriveSecret(scenario.seed);
  return *userSecret;
}

// Identity and TCP/IP values are written anew on each call, while the scenario's driver parameters
// only fill gaps, so a setting already stored in the driver key survives.
void SimDriver::Impl::Install(const CardRt& c) {
  using namespace wc::reg;
  std::string key = c.driverKey();
  // The driver key is opened once for all its values.
  HKEY drv = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), KEY_ALL_ACCESS, &drv, nullptr) == ERROR_SUCCESS) {
    auto setString = [drv](const char* name, const std::string& value) {
      if (value.find('\0') != std::string::npos) return;  // not a text value
      // The size counts the terminating zero, so an empty string is stored as one byte.
      RegSetValueEx(drv, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                    static_cast<DWORD>(value.size() + 1));
    };
    setString("NetCfgInstanceId", c.conf.guid);
    setString("DriverDesc", c.conf.description);
    setString("MatchingDeviceId", ToLowerAscii(c.conf.hardwareId));
    // The upper 16 bits are the major number and the lower 16 the minor: 0x00070003 becomes "7.3".
    setString("DriverVersion", Format("%u.%u", c.conf.driverVersion >> 16, c.conf.driverVersion & 0xFFFF));
    for (const auto& [name, value] : c.conf.parameters) {
      // The utility's own setting wins.
      if (RegQueryValueEx(drv, name.c_str(), nullptr, nullptr, nullptr) == ERROR_SUCCESS) continue;
      // These three are stored as numbers. Text that does not start with a decimal number becomes
      // 0, and ParamReader::Read turns the number back into decimal text.
      if (EqualsNoCase(name, "CCXFlags") || EqualsNoCase(name, "CCXMeaLimit") || EqualsNoCase(name, "DebugModule")) {
        DWORD v = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
        RegSetValueEx(drv, name.c_str(), REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
      } else {
        setString(name.c_str(), value);
      }
    }
    RegCloseKey(drv);
  }
  std::string tcp = "System\\CurrentControlSet\\Services\\" + c.conf.guid + "\\Parameters\\Tcpip";
  const IpConfig& ip = c.conf.ip;
  WriteString(HKEY_LOCAL_MACHINE, tcp, "IPAddress", ip.dhcp ? "" : ip.address);
  WriteString(HKEY_LOCAL_MACHINE, tcp, "SubnetMask", ip.dhcp ? "" : ip.mask);
  WriteString(HKEY_LOCAL_MACHINE, tcp, "DefaultGateway", ip.dhcp ? "" : ip.gateway);
  WriteDword(HKEY_LOCAL_MACHINE, tcp, "EnableDHCP", ip.dhcp ? 1 : 0);
  // The TCP/IP binding as Windows 98/ME keep it: a NetTrans key per binding, found
  // by the interface index in NTEContextList, the address as configured ("0.0.0.0"
  // for a server-assigned one) with its mask under "IPMask".
  std::string netTrans = std::string(kNetTransPath) + "\\" + c.conf.instance;
  // The interface index is written as eight hex digits, so index 2 gives "0x00000002".
  std::string context = wc::sys::EncodeMultiString({Format("0x%08x", c.interfaceIndex())});
  HKEY h = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, netTrans.c_str(), KEY_WRITE, &h, nullptr) == ERROR_SUCCESS) {
    RegSetValueEx(h, "NTEContextList", REG_MULTI_SZ, reinterpret_cast<const BYTE*>(context.data()),
                  static_cast<DWORD>(context.size()));
    RegCloseKey(h);
  }
  WriteString(HKEY_LOCAL_MACHINE, netTrans, "IPAddress", ip.dhcp ? "0.0.0.0" : ip.address);
  WriteString(HKEY_LOCAL_MACHINE, netTrans, "IPMask", ip.dhcp ? "0.0.0.0" : ip.mask);
  WriteString(HKEY_LOCAL_MACHINE, netTrans, "DefaultGateway", ip.dhcp ? "" : ip.gateway);
}

// The driver key stays open as long as the reader lives, so a series of reads opens it once. If it
// cannot be opened, the handle stays null and Read goes straight to the defaults.
SimDriver::Impl::ParamReader::ParamReader(const CardRt& c) : path_(c.driverKey()) {
  using namespace wc::reg;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_READ, &driver_) != ERROR_SUCCESS) driver_ = nullptr;
}

SimDriver::Impl::ParamReader::~ParamReader() {
  if (driver_) wc::reg::RegCloseKey(driver_);
  if (defaults_) wc::reg::RegCloseKey(defaults_);
}

// The driver key's value, else the Ndi\params default older systems keep.
bool SimDriver::Impl::ParamReader::Read(const char* name, std::string* out) {
  using namespace wc::reg;
  if (driver_) {
    DWORD type = 0;
    BYTE data[520];
    // One byte is held back for the terminator added below, because a registry string may be
    // stored without one.
    DWORD size = sizeof(data) - 1;
    if (RegQueryValueEx(driver_, name, &type, data, &size) == ERROR_SUCCESS) {
      if (type == REG_DWORD && size == 4) {
        DWORD v;
        std::memcpy(&v, data, 4);
        *out = std::to_string(v);
        return true;
      }
      if (type == REG_SZ || type == REG_EXPAND_SZ) {
        data[size] = 0;
        *out = std::string(reinterpret_cast<char*>(data));
        return true;
      }
      // A value of an unsupported type, or a DWORD of the wrong size, ends the search: the default
      // is not tried in its place.
      return false;
    }
  }
  // The defaults key is opened at the first miss. The flag is set before the attempt, so a failed
  // open is not repeated for each further name.
  if (!defaultsLooked_) {
    defaultsLooked_ = true;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, (path_ + "\\Ndi\\params").c_str(), 0, KEY_READ, &defaults_) != ERROR_SUCCESS)
      defaults_ = nullptr;
  }
  return defaults_ && ReadString(defaults_, name, "", out) == ERROR_SUCCESS;
}

// False means either missing or not a number. Start relies on this to keep its default in both
// cases.
bool SimDriver::Impl::ParamReader::ReadInt(const char* name, long* out) {
  std::string s;
  return Read(name, &s) && ParseLong(s, out);
}

// Meant for a single value: the temporary reader opens and closes the keys on each call. For
// several values, hold one ParamReader as Start does.
bool SimDriver::Impl::ReadParam(const CardRt& c, const char* name, std::string* out) {
  return ParamReader(c).Read(name, out);
}

bool SimDriver::Impl::ReadParamInt(const CardRt& c, const char* name, long* out) {
  return ParamReader(c).ReadInt(name, out);
}

// Writes the whole state from zcActive and zcManaged, so both must be up to date before the call;
// an entry gone from zcManaged also disappears from the stored list.
void SimDriver::Impl::WriteZeroConfig() {
  using namespace wc::reg;
  WriteDword(HKEY_LOCAL_MACHINE, wc::sys::kZeroConfKey, wc::sys::kZeroConfActiveValue, zcActive ? 1 : 0);
  std::string multi = wc::sys::EncodeMultiString(std::vector<std::string>(zcManaged.begin(), zcManaged.end()));
  HKEY h = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, wc::sys::kZeroConfKey, KEY_WRITE, &h, nullptr) == ERROR_SUCCESS) {
    RegSetValueEx(h, wc::sys::kZeroConfManagedValue, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi.data()),
                  static_cast<DWORD>(multi.size()));
    RegCloseKey(h);
  }
}

// Builds a fresh run state from defaults, then lays the stored parameters over it. Raising the
// generation invalidates handles opened earlier, which request answers with AdapterRemoved. The
// variable v keeps the result of an earlier read, so it may be tested only after a successful
// ReadInt in the same condition.
void SimDriver::Impl::Start(CardRt& c, std::uint64_t now) {
  c.generation++;
  c.st = RunState{};
  RunState& s = c.st;
  s.rates = c.gFamily() ? std::vector<std::uint8_t>(std::begin(kGRates), std::end(kGRates))
                        : std::vector<std::uint8_t>(std::begin(kBRates), std::end(kBRates));
  s.country = c.conf.country;
  s.ccxFlags = c.conf.ccx ? 0x100u | 0x20000u : 0;
  // The conditional applies to the whole "or": dual-band and family 2 cards begin on channel 6,
  // the others on 11.
  s.channel = c.dual() || c.conf.family == 2 ? 6 : 11;
  // Offset 4 is the access point mode that OwnRate and StationAllowed read; 1 neither limits an
  // 802.11g card to CCK rates nor shuts out 802.11b stations.
  StoreLe32(&s.apParams[4], 1);
  StoreLe32(&s.apParams[12], 1);

  long v = 0;
  std::string text;
  ParamReader params(c);
  // A card that was never given a network stays idle until the utility sets one.
  bool configured = params.Read("Ssid", &text);
  // An SSID has at most 32 bytes. An empty stored value still counts as configured and lets
  // Attempt join a network of any name.
  if (configured) s.ssid = text.substr(0, 32);
  s.configured = configured;
  // Type 2 selects an ad hoc cell and 3 an access point; other values leave the default mode.
  if (params.ReadInt("BssType", &v)) {
    if (v == 2) s.infraMode = 0;
    if (v == 3) s.apMode = true;
  }
  if (c.gFamily() && params.ReadInt("DeviceType", &v) && v == 2) s.apMode = true;
  // Only the channel number is checked here. Whether the country allows it is decided in Attempt,
  // which falls back to the first allowed channel.
  if (params.ReadInt(c.has(kBFam) ? "IbssChannel" : "Channel", &v) && ChannelFrequency(int(v)) != 0)
    s.channel = int(v);
  if (params.ReadInt("BeaconPeriod", &v) && v >= 20 && v <= 1000) s.beacon = std::uint32_t(v);
  if (params.ReadInt("Rate", &v)) {
    auto r = RatesFromBits(std::uint32_t(v), c.gFamily());
    // A mask that yields no rates would leave the card unable to join anything, so the default
    // list stays.
    if (!r.empty()) s.rates = r;
  }
  if (params.ReadInt("AuthMode", &v) && v >= 0 && v <= 2) s.auth = std::uint32_t(v);
  if (params.ReadInt("PowerMode", &v) && v >= 0 && v <= 2) s.power = std::uint32_t(v);
  if (params.ReadInt("PreambleType", &v) && v >= 0 && v <= 2) s.preamble = std::uint32_t(v);
  // The two thresholds are clamped, not ignored, when out of range: an RTS value of 3000 becomes
  // 2347 and a fragment size of 100 becomes 256.
  if (params.ReadInt("RtsThreshold", &v)) s.rts = std::uint32_t(std::clamp<long>(v, 0, 2347));
  if (params.ReadInt("FragThreshold", &v)) s.frag = std::uint32_t(std::clamp<long>(v, 256, 2346));
  if (params.ReadInt("RxAntennaNumber", &v) && (v == 0 || v == -1 || (v == 1 && c.conf.antennas > 1)))
    s.rxAntenna = std::int32_t(v);
  if (params.ReadInt("EnvironmentCondition", &v) && (v == 0 || v == 1)) s.env = std::uint32_t(v);
  if (c.dual() && params.ReadInt("Band", &v) && v >= 1 && v <= 3) s.band = std::uint32_t(v);
  if (params.ReadInt("TxPwrLimit", &v) && (v == 1 || v == 5 || v == 10 || v == 20 || v == -1))
    s.txPower = std::int32_t(v);
  if (params.ReadInt("ApMode", &v)) StoreLe32(&s.apParams[4], std::uint32_t(v));
  if (params.ReadInt("BasicRate", &v)) StoreLe32(&s.apParams[8], std::uint32_t(v));
  if (params.ReadInt("DtimPeriod", &v)) StoreLe32(&s.apParams[12], std::uint32_t(std::clamp<long>(v, 1, 255)));
  if (params.ReadInt("SsidHidden", &v)) StoreLe32(&s.apParams[16], v ? 1 : 0);
  if (params.ReadInt("ApAcMode", &v) && v >= 0 && v <= 2) {
    // The address lists are empty after a start, and an empty deny list would admit everyone.
    // While aclAwaited is set, StationAllowed therefore refuses every station.
    s.acMode = std::uint32_t(v);
    s.aclAwaited = v != 0;
  }
  if (c.conf.countrySetting && params.Read("COUNTRY", &text) && text.size() >= 2) {
    // Only the first two characters count, so "USA" is read as "US"; a code the card does not list
    // leaves the configured country.
    std::string code = text.substr(0, 2);
    if (std::find(c.conf.countries.begin(), c.conf.countries.end(), code) != c.conf.countries.end()) s.country = code;
  }
  // Only these three flags are kept: 0x20101 becomes 0x20100.
  if (c.conf.ccx && params.ReadInt("CCXFlags", &v)) s.ccxFlags = std::uint32_t(v) & (0x100u | 0x10000u | 0x20000u);
  if (c.conf.ccx && params.ReadInt("CCXMeaLimit", &v)) s.ccxLimit = std::uint32_t(std::clamp<long>(v, 0, 65535));
  // WEP: the stored keys are in the card's own encoded form.
  long mode = 0;
  if (params.ReadInt("EncryptionMode", &mode) && (mode == 1 || mode == 5 || mode == 6)) {
    // Modes 1, 5 and 6 mean keys of 5, 13 and 16 bytes. With other modes WEP stays off and no keys
    // are read.
    std::size_t len = mode == 1 ? 5 : mode == 5 ? 13 : 16;
    for (int k = 0; k < 4; ++k) {
      std::vector<std::uint8_t> bytes;
      // A missing or malformed key leaves its slot empty, which KeysMatch never accepts, and the
      // remaining slots are still read.
      if (!params.Read(Format("WepDefaultKey%d", k).c_str(), &text) || !ParseHexBytes(text, &bytes) ||
          bytes.size() != 16)
        continue;
      Block in{}, out{};
      std::copy(bytes.begin(), bytes.end(), in.begin());
      // The stored block is 16 bytes whatever the key length, so a 5-byte key is the first 5 bytes
      // of the result.
      if (TransformKeyBlock(Secret(c), true, in, &out)) s.keys[k].assign(out.begin(), out.begin() + len);
    }
    if (params.ReadInt("WepDefaultKeyId", &v) && v >= 0 && v <= 3) s.txKey = int(v);
    // WEP is on even if no key could be read; Attempt then considers only networks with privacy.
    s.wepOn = true;
  }
  // A card without the software radio switch is switched off by disassociating it:
  // it starts without a link and joins again when the utility sets its SSID.
  bool radioOff = params.Read("RadioOn", &text) && text == "0";
  bool softRadio = c.has(kGFam | FamilyBit(3)) &&
                   std::find(c.conf.unsupportedOids.begin(), c.conf.unsupportedOids.end(), OID_WLAN_SW_RADIO) ==
                       c.conf.unsupportedOids.end();
  if (radioOff && softRadio) s.swRadio = false;

  // A card with the software switch keeps seeking while off, as swRadio alone records that state;
  // one without the switch must stop seeking or it would join again.
  s.seeking = (configured || s.apMode) && !(radioOff && !softRadio);
  s.nextScanMs = now;
  c.hung = false;
  // An access point needs no scan and can come up at once. Other cards wait for StepCard, which
  // may start a scan immediately because nextScanMs is now.
  if (s.apMode) Attempt(c, c.ordinal, now);
}

wc::ndis::DeviceRecord SimDriver::Impl::Record(const CardRt& c) const {
  wc::ndis::DeviceRecord r;
  r.instanceId = c.conf.instanceId;
  // The card's specific ID comes first, then the generic class ID: USB for family 3, PCI for the
  // others.
  r.hardwareIds = {c.conf.hardwareId, c.conf.family == 3 ? "USB\\Class_FF" : "PCI\\CC_028000"};
  r.driverKeyName = std::string(kNetClassGuid) + "\\" + c.conf.instance;
  r.friendlyName = c.conf.friendlyName;
  r.description = c.conf.description;
  r.netCfgInstanceId = c.conf.guid;
  return r;
}

// The record is taken now but delivered from the loop, so the listener does not run in the middle
// of the caller's change. The token is tested before any member is touched, because the driver may
// be gone by then.
void SimDriver::Impl::Notify(wc::ndis::DeviceEvent::Kind kind, const CardRt& c) {
  wc::ndis::DeviceEvent ev;
  ev.kind = kind;
  ev.device = Record(c);
  std::weak_ptr<int> token = alive;
  wc::currentLoop().post([this, token, ev]() {
    if (token.expired() || !listener) return;
    // Calling a copy lets the listener replace itself through setDeviceListener while it is
    // running.
    auto l = listener;
    l(ev);
  });
}

// Accepts the scenario's id exactly, or the GUID in any case with or without braces. A failed
// lookup returns null and leaves a message in error.
CardRt* SimDriver::Impl::Card(const std::string& id) {
  for (auto& c : cards)
    if (c.conf.id == id || EqualsNoCase(c.conf.guid, id) || EqualsNoCase(c.conf.guid, "{" + id + "}")) return &c;
  error = "no card \"" + id + "\"";
  return nullptr;
}

}  // namespace wc::sim
