// Ids of dialog 191, Regulatory Domain Selection.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_REG_DOMAIN = 191;
inline constexpr int IDC_REG_DOMAIN_LIST = 11;  // sorted drop-down list of countries

}  // namespace wc::res
