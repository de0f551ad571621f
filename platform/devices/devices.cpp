#include "platform/devices/devices.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "platform/base/eventloop.h"
#include "platform/ndis/driver.h"
#include "platform/ndis/recovery.h"

namespace wc::dev {

using wc::ndis::DeviceEvent;
using wc::ndis::DeviceRecord;

struct DeviceInfoSet {
  std::vector<DeviceRecord> devices;
};

struct DeviceNotification {
  DeviceNotifyRecipient recipient;
  GUID classGuid;
  std::uint64_t since = 0;  // events stamped after this one are for it
};

namespace {

DWORD g_lastError = ERROR_SUCCESS;

template <typename T>
T failWith(DWORD error, T value) {
  g_lastError = error;
  return value;
}

std::set<DeviceInfoSet*>& liveSets() {
  static auto* s = new std::set<DeviceInfoSet*>;
  return *s;
}

// The registrations, and the driver whose device events feed them.
struct Hub {
  std::map<DeviceNotification*, std::unique_ptr<DeviceNotification>> regs;
  std::weak_ptr<wc::ndis::Driver> attached;
  int observer = 0;
  int recoveryObserver = 0;
  // One counter orders registrations and the driver's events, so an event that
  // happened before a registration is never told to it, even when delivered after.
  std::uint64_t clock = 0;
};

std::shared_ptr<Hub>& hub() {
  static auto* h = new std::shared_ptr<Hub>(std::make_shared<Hub>());
  return *h;
}

void deliver(const std::weak_ptr<Hub>& weak, const DeviceEvent& e, std::uint64_t stamp) {
  auto h = weak.lock();
  if (!h) return;
  std::string name = DeviceInterfaceName(e.device.instanceId, e.device.netCfgInstanceId);
  std::size_t size = offsetof(DeviceBroadcastInterface, dbcc_name) + name.size() + 1;
  std::vector<std::uint64_t> storage((size + 7) / 8);  // aligned for the record
  auto* rec = reinterpret_cast<DeviceBroadcastInterface*>(storage.data());
  rec->dbcc_size = DWORD(size);
  rec->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  rec->dbcc_reserved = 0;
  rec->dbcc_classguid = GUID_NDIS_LAN_CLASS;
  std::memcpy(reinterpret_cast<char*>(rec) + offsetof(DeviceBroadcastInterface, dbcc_name), name.c_str(),
              name.size() + 1);
  UINT type = e.kind == DeviceEvent::Kind::Arrival ? UINT(DBT_DEVICEARRIVAL) : UINT(DBT_DEVICEREMOVECOMPLETE);

  std::vector<DeviceNotification*> targets;
  for (auto& [p, r] : h->regs) targets.push_back(p);
  for (DeviceNotification* p : targets) {
    // A recipient may unregister itself or another one while being told.
    auto it = h->regs.find(p);
    if (it == h->regs.end() || !(it->second->classGuid == GUID_NDIS_LAN_CLASS) || it->second->since >= stamp)
      continue;
    DeviceNotifyRecipient fn = it->second->recipient;
    fn(type, reinterpret_cast<const DeviceBroadcastHeader*>(rec));
  }
}

// Stamps an event now and delivers it on the loop, never inside the caller.
void postEvent(const std::weak_ptr<Hub>& weak, const DeviceEvent& e) {
  auto hh = weak.lock();
  if (!hh) return;
  std::uint64_t stamp = ++hh->clock;
  wc::currentLoop().post([weak, e, stamp] { deliver(weak, e, stamp); });
}

void detach(Hub& h) {
  if (auto old = h.attached.lock()) old->setDeviceListener(nullptr);
  h.attached.reset();
}

void attach(const std::shared_ptr<Hub>& h) {
  auto driver = wc::ndis::currentDriver();
  if (h->attached.lock() == driver) return;
  detach(*h);
  std::weak_ptr<Hub> weak = h;
  // After the driver's change, on the loop: never inside the driver's own call.
  // A device the driver reports by itself ends the watch of its empty list.
  std::weak_ptr<wc::ndis::Driver> weakDriver = driver;
  driver->setDeviceListener([weak, weakDriver](const DeviceEvent& e) {
    if (e.kind == DeviceEvent::Kind::Arrival)
      if (auto d = weakDriver.lock()) wc::ndis::recovery::forgetDriver(d);
    postEvent(weak, e);
  });
  h->attached = driver;
}

bool sameGuid(const GUID* a, const GUID& b) { return a && *a == b; }

// A text as a C string sees it: up to its first NUL. Records can come from a
// driver in another process, and a stray NUL must not split or end a list.
std::string_view upToNul(const std::string& s) { return std::string_view(s.data(), std::strlen(s.c_str())); }

}  // namespace

std::string DeviceInterfaceName(const std::string& instanceId, const std::string& netCfgInstanceId) {
  // The record's name is read up to its NUL, so NULs inside either part are dropped
  // (the interface GUID must stay at the end).
  std::string name = "\\\\?\\";
  for (char c : instanceId)
    if (c != '\0') name += c == '\\' ? '#' : c;
  name += '#';
  std::string guid;
  for (char c : netCfgInstanceId)
    if (c != '\0') guid += c;
  if (!guid.empty() && guid.front() == '{')
    name += guid;
  else
    name += "{" + guid + "}";
  return name;
}

DWORD GetLastError() { return g_lastError; }

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* /*enumerator*/, void* /*hwndParent*/, DWORD flags) {
  constexpr DWORD known = DIGCF_DEFAULT | DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_PROFILE | DIGCF_DEVICEINTERFACE;
  if (flags & ~known) return failWith(ERROR_INVALID_FLAGS, kInvalidDevInfo);
  bool all;
  if (flags & DIGCF_ALLCLASSES)
    all = true;
  else if (!classGuid)
    return failWith(ERROR_INVALID_PARAMETER, kInvalidDevInfo);
  else if (flags & DIGCF_DEVICEINTERFACE)
    all = sameGuid(classGuid, GUID_NDIS_LAN_CLASS);
  else
    all = sameGuid(classGuid, GUID_DEVCLASS_NET);
  auto* set = new DeviceInfoSet;
  // The driver knows only the devices that are there, so DIGCF_PRESENT changes nothing.
  if (all) {
    auto driver = wc::ndis::currentDriver();
    set->devices = driver->devices();
    // No device at all may be a list that was refused or cut: the driver is asked
    // again until it lists one (platform/ndis/recovery.h).
    if (set->devices.empty()) wc::ndis::recovery::watchDriver(driver);
  }
  liveSets().insert(set);
  g_lastError = ERROR_SUCCESS;
  return set;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* data) {
  if (!liveSets().count(set)) return failWith(ERROR_INVALID_HANDLE, FALSE);
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) return failWith(ERROR_INVALID_USER_BUFFER, FALSE);
  if (index >= set->devices.size()) return failWith(ERROR_NO_MORE_ITEMS, FALSE);
  data->ClassGuid = GUID_DEVCLASS_NET;
  data->DevInst = index + 1;
  data->Reserved = reinterpret_cast<std::uintptr_t>(set);
  g_lastError = ERROR_SUCCESS;
  return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* data, DWORD property, DWORD* regDataType,
                                       BYTE* buffer, DWORD bufferSize, DWORD* requiredSize) {
  if (!liveSets().count(set)) return failWith(ERROR_INVALID_HANDLE, FALSE);
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) return failWith(ERROR_INVALID_USER_BUFFER, FALSE);
  if (data->Reserved != reinterpret_cast<std::uintptr_t>(set) || data->DevInst == 0 ||
      data->DevInst > set->devices.size())
    return failWith(ERROR_INVALID_PARAMETER, FALSE);
  const DeviceRecord& d = set->devices[data->DevInst - 1];

  std::string value;  // with its terminating NULs
  DWORD type = REG_SZ;
  switch (property) {
    case SPDRP_HARDWAREID:
      // An empty string ends a multi-string, so empty ids are left out.
      for (const auto& id : d.hardwareIds) {
        std::string_view text = upToNul(id);
        if (text.empty()) continue;
        value += text;
        value += '\0';
      }
      if (value.empty()) return failWith(ERROR_INVALID_DATA, FALSE);
      value += '\0';
      type = REG_MULTI_SZ;
      break;
    case SPDRP_DRIVER:
    case SPDRP_FRIENDLYNAME:
    case SPDRP_DEVICEDESC: {
      const std::string& s = property == SPDRP_DRIVER         ? d.driverKeyName
                             : property == SPDRP_FRIENDLYNAME ? d.friendlyName
                                                              : d.description;
      std::string_view text = upToNul(s);
      if (text.empty()) return failWith(ERROR_INVALID_DATA, FALSE);
      value = text;
      value += '\0';
      break;
    }
    default:
      return failWith(ERROR_INVALID_PARAMETER, FALSE);
  }
  if (regDataType) *regDataType = type;
  if (requiredSize) *requiredSize = DWORD(value.size());
  if (!buffer || bufferSize < value.size()) return failWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
  std::memcpy(buffer, value.data(), value.size());
  g_lastError = ERROR_SUCCESS;
  return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (!liveSets().erase(set)) return failWith(ERROR_INVALID_HANDLE, FALSE);
  delete set;
  g_lastError = ERROR_SUCCESS;
  return TRUE;
}

HDEVNOTIFY RegisterDeviceNotification(DeviceNotifyRecipient recipient, const void* filter, DWORD flags) {
  if (!recipient || !filter) return failWith(ERROR_INVALID_PARAMETER, HDEVNOTIFY(nullptr));
  if (flags != DEVICE_NOTIFY_WINDOW_HANDLE) return failWith(ERROR_INVALID_FLAGS, HDEVNOTIFY(nullptr));
  // Read the fixed part field by field: the caller's record need not be aligned.
  DWORD size, type;
  GUID cls;
  const auto* p = static_cast<const std::uint8_t*>(filter);
  std::memcpy(&size, p, 4);
  if (size < kDeviceInterfaceFilterMinSize || size > kDeviceInterfaceFilterMaxSize)
    return failWith(ERROR_INVALID_PARAMETER, HDEVNOTIFY(nullptr));
  std::memcpy(&type, p + 4, 4);
  if (type != DBT_DEVTYP_DEVICEINTERFACE) return failWith(ERROR_INVALID_DATA, HDEVNOTIFY(nullptr));
  std::memcpy(&cls, p + 12, sizeof cls);

  auto& h = hub();
  if (!h->observer) {
    std::weak_ptr<Hub> weak = h;
    h->observer = wc::ndis::addDriverInstalledObserver([weak] {
      auto hh = weak.lock();
      if (!hh) return;
      if (hh->regs.empty())
        detach(*hh);
      else
        attach(hh);
    });
  }
  if (!h->recoveryObserver) {
    // A device found answering again after its driver stalled arrives like a plugged one.
    std::weak_ptr<Hub> weak = h;
    h->recoveryObserver = wc::ndis::recovery::addObserver([weak](const DeviceRecord& rec) {
      postEvent(weak, DeviceEvent{DeviceEvent::Kind::Arrival, rec});
    });
  }
  auto reg = std::make_unique<DeviceNotification>(DeviceNotification{std::move(recipient), cls, ++h->clock});
  HDEVNOTIFY handle = reg.get();
  h->regs[handle] = std::move(reg);
  attach(h);
  g_lastError = ERROR_SUCCESS;
  return handle;
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
  auto& h = hub();
  if (!h->regs.erase(handle)) return failWith(ERROR_INVALID_HANDLE, FALSE);
  if (h->regs.empty()) detach(*h);
  g_lastError = ERROR_SUCCESS;
  return TRUE;
}

}  // namespace wc::dev
