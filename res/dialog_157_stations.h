// Control ids of dialog 157, the Station List page.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_STATION_LIST_PAGE = 157;

inline constexpr int IDC_STATIONS_LIST = 1373;     // list view (report): the associated stations
inline constexpr int IDC_STATIONS_REFRESH = 1372;  // push button "&Refresh"
inline constexpr int IDC_STATIONS_ADD_TO = 1147;   // push button "Add to", hidden at first

}  // namespace wc::res
