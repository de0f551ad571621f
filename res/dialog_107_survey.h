// Control ids of dialog 107, the Site Survey page.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_SITE_SURVEY_PAGE = 107;

inline constexpr int IDC_SURVEY_NETWORKS = 1011;  // list view (report): the last scan
inline constexpr int IDC_SURVEY_PROFILES = 1013;  // list view (names): the stored profiles
inline constexpr int IDC_SURVEY_RESCAN = 1028;    // "&Rescan"
inline constexpr int IDC_SURVEY_NEW = 1029;       // "New"
inline constexpr int IDC_SURVEY_DELETE = 1030;    // "Delete"
inline constexpr int IDC_SURVEY_EDIT = 1031;      // "Edit"

// The menu of a network row (the Menu key, a right click): "&Connect" acts as a
// double click on the row.
inline constexpr UINT IDR_SURVEY_NETWORK_MENU = 176;
inline constexpr UINT ID_SURVEY_CONNECT = 32800;

}  // namespace wc::res
