// Control ids of dialog 132, the Encryption page of the Configuration dialog,
// and its string lists.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

// Numbers the controls and string lists so that the template and the code that looks controls up
// agree; an id need only be unique within its dialog, so 1004, 1147 and 1208 also occur in dialog
// 144 for other controls.
inline constexpr UINT IDD_ENCRYPTION_PAGE = 132;

inline constexpr int IDC_WEP_MODE = 1221;
inline constexpr int IDC_WEP_AUTH = 1246;
inline constexpr int IDC_WEP_KEY_GROUP = 1349;
inline constexpr int IDC_WEP_DEFAULT_KEY1 = 1150;  // 1150-1153: "Key 1:" .. "Key 4:"
inline constexpr int IDC_WEP_KEY1 = 1149;
inline constexpr int IDC_WEP_KEY2 = 1154;
inline constexpr int IDC_WEP_KEY3 = 1155;
inline constexpr int IDC_WEP_KEY4 = 1156;
inline constexpr int IDC_WEP_SHOW_KEY = 1157;      // "Show key": the four keys in clear while checked
inline constexpr int IDC_WEP_LENGTH_GROUP = 1357;
inline constexpr int IDC_WEP_64 = 1031;
inline constexpr int IDC_WEP_128 = 1032;
inline constexpr int IDC_WEP_152 = 1435;
// Never shown.
inline constexpr int IDC_WEP_TX_SW = 1327;
inline constexpr int IDC_WEP_RX_SW = 1328;
inline constexpr int IDC_WEP_TSN = 1348;
inline constexpr int IDC_WEP_PASS_PHRASE = 1347;
inline constexpr int IDC_WEP_PASS_EDIT = 1004;
inline constexpr int IDC_WEP_APPLY = 1208;
inline constexpr int IDC_WEP_ADVANCED = 1147;

inline constexpr UINT IDS_AUTH_MODES = 116;
inline constexpr UINT IDS_ENCRYPTION_MODES = 124;

}  // namespace wc::res
