// Control ids of dialog 199, the Misc. page of the Configuration dialog
// (Cisco-compatible settings).
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_MISC_PAGE = 199;

inline constexpr int IDC_MISC_GROUP = 1509;
inline constexpr int IDC_MISC_ROAMING_LABEL = 1510;
inline constexpr int IDC_MISC_MEASURE_LABEL = 1511;
inline constexpr int IDC_MISC_ROAMING_OFF = 1512;
inline constexpr int IDC_MISC_ROAMING_ON = 1513;
inline constexpr int IDC_MISC_MEASURE_OFF = 1491;
inline constexpr int IDC_MISC_MEASURE_ON = 1492;
inline constexpr int IDC_MISC_NON_SERVING = 1514;
inline constexpr int IDC_MISC_NON_SERVING_LABEL = 1515;
inline constexpr int IDC_MISC_DURATION_LABEL = 1516;
inline constexpr int IDC_MISC_DURATION = 1005;
inline constexpr int IDC_MISC_TUS = 1517;

}  // namespace wc::res
