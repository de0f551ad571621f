// Ids of dialog 131, the About page, and of its strings.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_ABOUT_PAGE = 131;

inline constexpr int IDC_ABOUT_COMPANY = 1330;
inline constexpr int IDC_ABOUT_DRIVER = 1239;    // driver version
inline constexpr int IDC_ABOUT_UTILITY = 1240;   // utility version
inline constexpr int IDC_ABOUT_DRIVER_IN_USE = 1241;  // what runs the cards (simulated, NetworkManager)
inline constexpr int IDC_ABOUT_HOMEPAGE = 1143;  // link to the home page
inline constexpr int IDC_ABOUT_MAIL = 1144;      // link to the support mail address
inline constexpr int IDC_ABOUT_NOTICE = 1331;

inline constexpr UINT IDS_UTILITY_VERSION = 118;
inline constexpr UINT IDS_NOTICE = 120;
inline constexpr UINT IDS_SUPPORT_MAIL = 126;
inline constexpr UINT IDS_HOMEPAGE = 127;

}  // namespace wc::res
