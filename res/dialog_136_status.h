// Control ids of dialog 136, the Status page.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_STATUS_PAGE = 136;

inline constexpr int IDC_STATUS_PROFILE = 1007;       // edit without border: profile in use
inline constexpr int IDC_STATUS_SSID = 1005;
inline constexpr int IDC_STATUS_LINK = 1225;          // link status text
inline constexpr int IDC_STATUS_LINK_LABEL = 1377;    // "Link Status:"
inline constexpr int IDC_STATUS_NETWORK_TYPE = 1004;
inline constexpr int IDC_STATUS_CHANNEL = 1006;
inline constexpr int IDC_STATUS_TX_RATE = 1234;
inline constexpr int IDC_STATUS_CONFIGURATION = 1330; // push button "Configuration"
inline constexpr int IDC_STATUS_SIGNAL_LABEL = 1375;  // "Signal Strength: "
inline constexpr int IDC_STATUS_DBM = 1518;           // "%d dBm"
inline constexpr int IDC_STATUS_SIGNAL_BAR = 1368;    // painted percentage bar
inline constexpr int IDC_STATUS_QUALITY_LABEL = 1376; // "Link Quality"
inline constexpr int IDC_STATUS_QUALITY_BAR = 1369;   // painted percentage bar
inline constexpr int IDC_STATUS_MAC = 1341;
inline constexpr int IDC_STATUS_IP = 1340;
inline constexpr int IDC_STATUS_MASK = 1339;
inline constexpr int IDC_STATUS_GATEWAY = 1338;
inline constexpr int IDC_STATUS_DNS = 1337;
inline constexpr int IDC_STATUS_DHCP = 1333;
// Hidden controls the page keeps up to date.
inline constexpr int IDC_STATUS_SIGNAL_PROGRESS = 1226;
inline constexpr int IDC_STATUS_QUALITY_PROGRESS = 1227;
inline constexpr int IDC_STATUS_SIGNAL_VALUE = 1237;
inline constexpr int IDC_STATUS_QUALITY_VALUE = 1238;
inline constexpr int IDC_STATUS_TX_POWER_LABEL = 1499;
inline constexpr int IDC_STATUS_TX_POWER = 1009;

}  // namespace wc::res
