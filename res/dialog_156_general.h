// Control ids of dialog 156, the General page of the Configuration dialog, and
// the string lists it fills its drop-down lists from.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_GENERAL_PAGE = 156;

inline constexpr int IDC_GEN_PROFILE_NAME = 1005;
inline constexpr int IDC_GEN_NETWORK_TYPE = 1363;
inline constexpr int IDC_GEN_SSID_HIDDEN = 1421;
inline constexpr int IDC_GEN_SSID = 1004;
inline constexpr int IDC_GEN_CHANNEL = 1366;
inline constexpr int IDC_GEN_RATE = 1365;
inline constexpr int IDC_GEN_BAND_LABEL = 1466;
inline constexpr int IDC_GEN_BAND_24 = 1463;
inline constexpr int IDC_GEN_BAND_5 = 1464;
inline constexpr int IDC_GEN_BAND_BOTH = 1465;

// String lists: items each ending with a line break.
inline constexpr UINT IDS_NETWORK_TYPES_11B = 107;
inline constexpr UINT IDS_RATES_FULL = 108;
inline constexpr UINT IDS_RATES_11B = 128;
inline constexpr UINT IDS_NETWORK_TYPES = 129;
inline constexpr UINT IDS_RATES_5GHZ = 132;

}  // namespace wc::res
