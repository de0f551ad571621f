// Control ids of dialog 155, the Configuration dialog (the profile editor).
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_CONFIGURATION = 155;

inline constexpr int IDC_CFG_APPLY_BUTTON = 1147;  // "Apply" ("Save" while editing a profile)
inline constexpr int IDC_CFG_CANCEL = 1362;
inline constexpr int IDC_CFG_SHEET_PLACE = 1361;   // hidden; its corner places the pages

}  // namespace wc::res
