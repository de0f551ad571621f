// Control ids of dialog 144, the Advanced page of the Configuration dialog, and
// its string lists.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

// Ids shared by the Advanced template and the code that reaches its controls. They are unique only
// within this dialog: 1004 and 1005 are the threshold edits here but network type and SSID on the
// Status page, so a lookup must start from the right window.
inline constexpr UINT IDD_ADVANCED_PAGE = 144;

inline constexpr int IDC_ADV_PS_LABEL = 1447;
inline constexpr int IDC_ADV_PS_MODE = 1336;
inline constexpr int IDC_ADV_PREAMBLE = 1146;
inline constexpr int IDC_ADV_FRAG = 1004;
inline constexpr int IDC_ADV_FRAG_SPIN = 1127;
inline constexpr int IDC_ADV_RTS = 1005;
inline constexpr int IDC_ADV_RTS_SPIN = 1259;
inline constexpr int IDC_ADV_RX_ANTENNA = 1148;
inline constexpr int IDC_ADV_BASIC_RATE_LABEL = 1448;
inline constexpr int IDC_ADV_BASIC_RATE = 1445;
inline constexpr int IDC_ADV_BEACON_LABEL = 1449;
inline constexpr int IDC_ADV_BEACON = 1008;
inline constexpr int IDC_ADV_BEACON_SPIN = 1443;
inline constexpr int IDC_ADV_DTIM_LABEL = 1450;
inline constexpr int IDC_ADV_DTIM = 1009;
inline constexpr int IDC_ADV_DTIM_SPIN = 1444;
// Never shown.
inline constexpr int IDC_ADV_RADIO = 1337;
inline constexpr int IDC_ADV_ENV_LABEL = 1360;
inline constexpr int IDC_ADV_ENVIRONMENT = 1147;
inline constexpr int IDC_ADV_POWER_GROUP = 1502;
inline constexpr int IDC_ADV_POWER_1MW = 1493;  // 1493-1497: 1, 5, 10, 20 mW, Max
inline constexpr int IDC_ADV_POWER_MAX = 1497;
inline constexpr int IDC_ADV_APPLY = 1208;

// String ids are shared by all pages, because every list goes into the one Resources object; a new
// id must avoid those in the other headers, such as 108, a rate list.
inline constexpr UINT IDS_PREAMBLES = 109;
inline constexpr UINT IDS_RADIO_STATES = 113;
inline constexpr UINT IDS_POWER_SAVING = 121;
inline constexpr UINT IDS_ENVIRONMENTS = 122;
inline constexpr UINT IDS_ANTENNAS = 125;
inline constexpr UINT IDS_BASIC_RATES = 131;

}  // namespace wc::res
