// The device inventory: which network devices are present, their properties,
// and notifications when a device interface arrives or goes away. It reports
// the adapters of whatever driver the request library reaches
// (wc::ndis::currentDriver()), so an unplug there is a removal here.
//
// Calls fail by returning FALSE / kInvalidDevInfo / nullptr; GetLastError()
// then tells why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/wintypes.h"
#include "platform/registry/registry.h"

namespace wc::dev {

using wc::reg::REG_MULTI_SZ;
using wc::reg::REG_SZ;

// Interface class of the network adapters: {AD498944-762F-11D0-8DCB-00C04FC3358C}.
inline constexpr GUID GUID_NDIS_LAN_CLASS = {0xAD498944, 0x762F, 0x11D0, {0x8D, 0xCB, 0x00, 0xC0, 0x4F, 0xC3, 0x35, 0x8C}};

// Setup class of network adapters (what SP_DEVINFO_DATA::ClassGuid reports).
inline constexpr GUID GUID_DEVCLASS_NET = {0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Flags of SetupDiGetClassDevsA.
enum : DWORD {
  DIGCF_DEFAULT = 0x01,
  DIGCF_PRESENT = 0x02,
  DIGCF_ALLCLASSES = 0x04,
  DIGCF_PROFILE = 0x08,
  DIGCF_DEVICEINTERFACE = 0x10,
};

// Device registry property codes.
enum : DWORD {
  SPDRP_DEVICEDESC = 0x00,
  SPDRP_HARDWAREID = 0x01,
  SPDRP_DRIVER = 0x09,
  SPDRP_FRIENDLYNAME = 0x0C,
};

// More error codes of this layer (beside those of wintypes.h).
enum : DWORD {
  ERROR_INVALID_FLAGS = 1004,
  ERROR_INVALID_USER_BUFFER = 1784,
};

struct DeviceInfoSet;
using HDEVINFO = DeviceInfoSet*;
inline HDEVINFO const kInvalidDevInfo = nullptr;

struct SP_DEVINFO_DATA {
  DWORD cbSize = sizeof(SP_DEVINFO_DATA);
  GUID ClassGuid;
  DWORD DevInst = 0;   // index of the device in its set, plus one
  std::uintptr_t Reserved = 0;
};

// A snapshot of the present devices: GUID_NDIS_LAN_CLASS with
// DIGCF_PRESENT | DIGCF_DEVICEINTERFACE, or no class with DIGCF_ALLCLASSES. An
// interface class other than the adapters' gives an empty set. enumerator and
// hwndParent are accepted and ignored.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* enumerator, void* hwndParent, DWORD flags);
// Device number index of the set; FALSE with ERROR_NO_MORE_ITEMS past the last.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* data);
// Copies a property into buffer: REG_MULTI_SZ for the hardware ids (each id
// NUL-terminated, then one more NUL), REG_SZ for the others. A buffer too small
// (or null) fails with ERROR_INSUFFICIENT_BUFFER and writes nothing to it; the
// size needed goes to *requiredSize either way. A property the device lacks
// fails with ERROR_INVALID_DATA. Every text ends at its first NUL, and empty
// hardware ids are left out of the list (an empty string would end it).
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* data, DWORD property, DWORD* regDataType,
                                       BYTE* buffer, DWORD bufferSize, DWORD* requiredSize);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

// ---- notifications -------------------------------------------------------------

enum : DWORD {
  DBT_DEVTYP_DEVICEINTERFACE = 5,
  DEVICE_NOTIFY_WINDOW_HANDLE = 0,
};
enum : UINT {
  DBT_DEVICEARRIVAL = 0x8000,
  DBT_DEVICEREMOVECOMPLETE = 0x8004,
};

struct DeviceBroadcastHeader {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};

// A device-interface record: the header, the interface class and the NUL-
// terminated device name, which runs past the declared array to dbcc_size.
// The name is "\\?\" + instance id (with '#' for '\') + "#" + "{interface GUID}",
// so its last 38 characters are the adapter's NetCfgInstanceId in braces.
struct DeviceBroadcastInterface {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  char dbcc_name[1];
};

// The filter the program registers with: 80 bytes, zero but for the size, the
// device type and the class.
struct DeviceInterfaceFilter {
  DWORD dbcc_size = sizeof(DeviceInterfaceFilter);
  DWORD dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  DWORD dbcc_reserved = 0;
  GUID dbcc_classguid = GUID_NDIS_LAN_CLASS;
  char dbcc_name[52] = {};
};
static_assert(sizeof(DeviceInterfaceFilter) == 80);
// The fixed part every filter must have: size, type, reserved, class.
inline constexpr DWORD kDeviceInterfaceFilterMinSize = 28;
inline constexpr DWORD kDeviceInterfaceFilterMaxSize = 1024;

// Gets every arrival and removal of the filter's interface class that happens
// after the registration (an earlier one still on its way is not told). data is
// valid only during the call. Calls come from the current loop, after the
// driver's change (posted, never from inside the driver). A device whose adapter
// was closed after its driver stopped answering arrives again once the driver
// answers (platform/ndis/recovery.h), as if it had been plugged in.
using DeviceNotifyRecipient = std::function<void(UINT eventType, const DeviceBroadcastHeader* data)>;

struct DeviceNotification;
using HDEVNOTIFY = DeviceNotification*;

// Validates the filter: ERROR_INVALID_PARAMETER for no recipient or filter or
// a size outside kDeviceInterfaceFilterMinSize..kDeviceInterfaceFilterMaxSize,
// ERROR_INVALID_DATA for a device type other than 5, ERROR_INVALID_FLAGS for
// flags other than DEVICE_NOTIFY_WINDOW_HANDLE.
HDEVNOTIFY RegisterDeviceNotification(DeviceNotifyRecipient recipient, const void* filter,
                                      DWORD flags = DEVICE_NOTIFY_WINDOW_HANDLE);
// Stops the notifications at once, including any already on their way.
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);

// Device name of a device-interface record for this device; NULs in either part
// are dropped, so the name read as a C string still ends with the GUID.
std::string DeviceInterfaceName(const std::string& instanceId, const std::string& netCfgInstanceId);

// Error of the latest failed call of this layer.
DWORD GetLastError();

}  // namespace wc::dev
