/*
 * Finds the present network adapters whose hardware id is in a fixed table and keeps a record of
 * each, built from device properties and the registry. EnumerateCards fills the list that
 * CheckInterfaceVersions then walks, asking each driver for its version and copying the matching
 * records to the caller. GetSelectedCard picks one record from such a result. The system code
 * worked out at construction decides how devices are listed and how their names are formed.
 */
#include "shell/CardManager.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "driver/channel/NdisChannel.h"
#include "platform/base/strutil.h"
#include "platform/devices/devices.h"
#include "platform/ndis/w32n.h"
#include "platform/registry/registry.h"
#include "platform/system/version.h"
#include "platform/ui/msgbox.h"

namespace {

struct HardwareIdFamily {
  const char* id;
  ChipFamily family;
};
constexpr HardwareIdFamily kHardwareIds[] = {
    {"PCI\\VEN_1D9C&DEV_0110", ChipFamily::Wlan11b},     {"PCI\\VEN_1D9C&DEV_0120", ChipFamily::Wlan11g},
    {"PCI\\VEN_1D9C&DEV_0130", ChipFamily::DualBand},    {"USB\\Vid_2B7A&Pid_0133", ChipFamily::DualBandUsb},
    {"USB\\Vid_3C51&Pid_0041", ChipFamily::DualBandUsb},
};

struct ModelFamily {
  const char* code;
  ChipFamily family;
};
constexpr ModelFamily kModelCodes[] = {{"RW1100B", ChipFamily::Wlan11b},
                                       {"RW1200G", ChipFamily::Wlan11g},
                                       {"RW1300D", ChipFamily::DualBand},
                                       {"RW1330D", ChipFamily::DualBandUsb}};

// A REG_SZ device property, or false when the device lacks it.
bool ReadTextProperty(wc::dev::HDEVINFO set, wc::dev::SP_DEVINFO_DATA* dev, DWORD property, std::string* out) {
  // Zero-filled and passed one byte short, so text stored without a terminator still ends inside
  // the buffer.
  BYTE buffer[1024] = {};
  DWORD type = 0, needed = 0;
  if (!wc::dev::SetupDiGetDeviceRegistryPropertyA(set, dev, property, &type, buffer, sizeof buffer - 1, &needed))
    return false;
  *out = reinterpret_cast<const char*>(buffer);
  return true;
}

}  // namespace

// The low byte is the major version, the next the minor, and the top bit marks the non-NT systems:
// 0x0A280105 gives 5 and 1, so XP.
unsigned OsKindFromVersion(DWORD version) {
  unsigned major = version & 0xFF;
  unsigned minor = (version >> 8) & 0xFF;
  if (version & 0x80000000u) {
    if (major < 4) return OS_KIND_WIN32S;
    if (minor == 90) return OS_KIND_ME;
    return OS_KIND_98;
  }
  if (major == 5 && minor == 1) return OS_KIND_XP;
  if (major == 5 && minor == 0) return OS_KIND_2000;
  // Other NT versions keep the build number in the high word: 6.1 build 7601 is 0x1DB10106, far
  // above OS_KIND_2000, so EnumerateCards treats it as NT.
  return version;
}

ChipFamily ChipFamilyFromHardwareId(const std::string& hardwareId) {
  for (const auto& h : kHardwareIds) {
    if (wc::EqualsNoCase(hardwareId, h.id)) return h.family;
  }
  return ChipFamily::None;
}

ChipFamily ChipFamilyFromModelCode(const std::string& friendlyName) {
  // Ten characters of prefix plus a seven-character code need 17; a shorter name could make substr
  // throw or cut the code. Unlike the hardware ids, the code must match in case.
  if (friendlyName.size() < 17) return ChipFamily::None;
  std::string code = friendlyName.substr(10, 7);
  for (const auto& m : kModelCodes) {
    if (code == m.code) return m.family;
  }
  return ChipFamily::None;
}

CCardManager::CCardManager() : OsKind(OsKindFromVersion(wc::sys::GetVersion())) {}

CCardManager::~CCardManager() = default;

BOOL CCardManager::EnumerateCards() {
  using namespace wc::dev;
  // Destroys the earlier records first, so pointers into the old list end here and a failed device
  // query leaves the list empty.
  m_cardList.clear();
  const bool nt = OsKind >= OS_KIND_2000;
  // NT lists just the devices with a LAN interface; older systems list every present device and
  // rely on the hardware id table to filter them.
  HDEVINFO set = nt ? SetupDiGetClassDevsA(&GUID_NDIS_LAN_CLASS, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)
                    : SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (set == kInvalidDevInfo) return FALSE;
  const std::string classPath = W32N_GetNetCardRegistryPath() ? W32N_GetNetCardRegistryPath() : "";
  SP_DEVINFO_DATA dev;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &dev); ++i) {
    BYTE ids[256] = {};
    DWORD type = 0, needed = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(set, &dev, SPDRP_HARDWAREID, &type, ids, sizeof ids - 1, &needed)) continue;
    // The property holds several NUL-terminated strings; reading it as one C string compares just
    // the first.
    const ChipFamily family = ChipFamilyFromHardwareId(reinterpret_cast<const char*>(ids));
    if (family == ChipFamily::None) continue;
    // Tested after the family match, so unsupported devices do not count towards the limit.
    if (m_cardList.size() >= kMaxCards) break;
    std::string driver;
    if (!ReadTextProperty(set, &dev, SPDRP_DRIVER, &driver)) continue;
    auto card = std::make_unique<CCardInfo>();
    card->m_iChipFamily = family;
    // The result may be ignored: on failure the name stays empty and the description, which is
    // required, replaces it.
    ReadTextProperty(set, &dev, SPDRP_FRIENDLYNAME, &card->m_strFriendlyName);
    if (!ReadTextProperty(set, &dev, SPDRP_DEVICEDESC, &card->m_strDescription)) continue;
    if (card->m_strFriendlyName.empty()) card->m_strFriendlyName = card->m_strDescription;
    // The driver key is the class key plus "\NNNN", the instance part of the device's driver name.
    card->m_strDriverKey = classPath + (driver.size() >= 5 ? driver.substr(driver.size() - 5) : driver);
    wc::reg::HKEY key = nullptr;
    if (wc::reg::RegOpenKeyEx(wc::reg::HKEY_LOCAL_MACHINE, card->m_strDriverKey.c_str(), 0, wc::reg::KEY_READ, &key) ==
        ERROR_SUCCESS) {
      if (nt) {
        char value[261] = {};
        DWORD size = sizeof value - 1;
        if (wc::reg::RegQueryValueEx(key, "NetCfgInstanceId", nullptr, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS)
          card->m_strDeviceName = std::string("\\Device\\") + value;
      }
      wc::reg::RegCloseKey(key);
    }
    // Before NT the device name is the bare instance number: a driver name ending in "\0007" gives
    // "0007".
    if (!nt) card->m_strDeviceName = driver.size() >= 4 ? driver.substr(driver.size() - 4) : driver;
    m_cardList.push_back(std::move(card));
  }
  SetupDiDestroyDeviceInfoList(set);
  return TRUE;
}

BOOL CCardManager::CheckInterfaceVersions(std::vector<std::unique_ptr<CCardInfo>>& cards) {
  cards.clear();
  // The walk ends before the first box: a box runs the message loop, and a device
  // event meanwhile may enumerate again or delete this manager with its records.
  std::vector<const char*> mismatches;
  for (const auto& card : m_cardList) {
    CNdisChannel channel;
    channel.Open(card->m_strDeviceName.c_str());
    DWORD version = 0, bytes = 0;
    // A driver that does not answer leaves its card out without a message.
    if (channel.QueryOid(OID_INTERFACE_VERSION, &version, sizeof version, &bytes)) {
      DWORD expected = ChipTraitsOf(card->m_iChipFamily).interfaceVersion;
      if (version == expected) {
        cards.push_back(std::make_unique<CCardInfo>(*card));
      } else if (version > expected) {
        mismatches.push_back("[Interface Version Mismatched!] driver > UI");
      } else {
        mismatches.push_back("[Interface Version Mismatched!] UI > driver");
      }
    }
    channel.Close();
  }
  // Taken before the boxes, since the vector is the caller's: CloseCard, run from a device event,
  // clears the one SelectCard passes.
  const BOOL accepted = cards.empty() ? FALSE : TRUE;
  // Neither this object nor the list is touched once a box is up.
  for (const char* text : mismatches) wc::ui::AfxMessageBox(text, wc::ui::MB_ICONSTOP);
  return accepted;
}

CCardInfo* CCardManager::GetSelectedCard(const std::list<CCardInfo*>& cards, int index) {
  if (cards.empty()) return nullptr;
  // Covers the -1 a combo box returns when nothing is selected, and keeps the cast below from
  // turning it into a huge index.
  if (index < 0) return cards.front();
  if (static_cast<std::size_t>(index) >= cards.size()) return cards.back();
  auto it = cards.begin();
  std::advance(it, index);
  return *it;
}

// The vector keeps ownership, so the pointer lasts until the vector is cleared; SelectCard copies
// the record at once.
CCardInfo* CCardManager::GetSelectedCard(const std::vector<std::unique_ptr<CCardInfo>>& cards, int index) {
  if (cards.empty()) return nullptr;
  if (index < 0) return cards.front().get();
  if (static_cast<std::size_t>(index) >= cards.size()) return cards.back().get();
  return cards[static_cast<std::size_t>(index)].get();
}
