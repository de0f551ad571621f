// The zero-configuration state that the KldCstm replacement answers from: whether
// the service is active and which wireless interfaces it manages. It lives in the
// machine hive of the registry store, so another process (the simulated driver's
// control tool) can switch it while the utility runs.
//
//   HKLM\System\CurrentControlSet\Services\ZeroConf
//     "Active"             REG_DWORD 0/1 (missing = 0)
//     "ManagedInterfaces"  REG_MULTI_SZ, interface GUIDs without braces,
//                          compared without regard to case
#pragma once

#include <string>
#include <vector>

namespace wc::sys {

inline constexpr const char* kZeroConfKey = "System\\CurrentControlSet\\Services\\ZeroConf";
inline constexpr const char* kZeroConfActiveValue = "Active";
inline constexpr const char* kZeroConfManagedValue = "ManagedInterfaces";

bool ZeroConfigActive();
// False when the store cannot be written.
bool SetZeroConfigActive(bool active);

std::vector<std::string> ZeroConfigManagedInterfaces();
// guid without braces; surrounding braces are tolerated and dropped.
bool ZeroConfigManages(const std::string& guid);
// Adds or removes guid from the managed list; false when the store cannot be written.
bool SetZeroConfigManaged(const std::string& guid, bool managed);

// The REG_MULTI_SZ encoding used for the list.
std::vector<std::string> DecodeMultiString(const std::string& data);
std::string EncodeMultiString(const std::vector<std::string>& items);

}  // namespace wc::sys
