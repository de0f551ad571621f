// Control ids of dialog 195, the Access Control page.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_ACCESS_CONTROL_PAGE = 195;

inline constexpr int IDC_ACL_DISABLE = 1489;  // radio "Disable" (group with 1490)
inline constexpr int IDC_ACL_ENABLE = 1490;   // radio "Enable"
inline constexpr int IDC_ACL_LIST = 1478;     // the editable address table
inline constexpr int IDC_ACL_DEFAULT = 1491;  // static "Default:"
inline constexpr int IDC_ACL_ACCEPT = 1481;   // radio "Accept" (group with 1482)
inline constexpr int IDC_ACL_DENY = 1482;     // radio "Deny"
inline constexpr int IDC_ACL_DELETE = 1147;   // push button "Delete"
inline constexpr int IDC_ACL_APPLY = 1254;    // default button "Apply" ("Save" when opened to add a station)

void InstallAccessControlPageResources();

}  // namespace wc::res
