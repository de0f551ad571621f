// Ids of dialog 198, the QoS page.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_QOS_PAGE = 198;
inline constexpr int IDC_QOS_CFB_LABEL = 1472;  // "CFB Option:"
inline constexpr int IDC_QOS_DISABLED = 1468;   // first of the group
inline constexpr int IDC_QOS_ENABLED = 1467;

}  // namespace wc::res
