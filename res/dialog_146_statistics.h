// Control ids of dialog 146, the Statistics page.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_STATISTICS_PAGE = 146;

inline constexpr int IDC_STAT_RESET = 1230;          // push button "&Reset"
inline constexpr int IDC_STAT_TX_SUCCESS = 1231;     // frames sent since the baseline
inline constexpr int IDC_STAT_TX_ERROR = 1232;       // send errors since the baseline
inline constexpr int IDC_STAT_TX_RATIO = 1233;       // hidden: transmit error ratio
inline constexpr int IDC_STAT_TX_THROUGHPUT = 1234;  // kbit/s
inline constexpr int IDC_STAT_RX_SUCCESS = 1235;     // frames received since the baseline
inline constexpr int IDC_STAT_RX_CRC_ERROR = 1236;   // receive errors since the baseline
inline constexpr int IDC_STAT_RX_RATIO = 1237;       // hidden: receive error ratio
inline constexpr int IDC_STAT_RX_THROUGHPUT = 1238;  // kbit/s
inline constexpr int IDC_STAT_RX_CRC_SUCCESS = 1239; // receive-success sum since the baseline

}  // namespace wc::res
