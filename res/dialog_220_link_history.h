// Control ids of dialog 220, the Link History window.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_LINK_HISTORY = 220;

inline constexpr int IDC_HISTORY_CARD = 2201;     // drop-down list: whose history is shown
inline constexpr int IDC_HISTORY_SPAN = 2202;     // drop-down list: "2 min", "10 min", "1 h"
inline constexpr int IDC_HISTORY_EXPORT = 2203;   // push button "E&xport CSV..."
inline constexpr int IDC_HISTORY_LINK = 2204;     // plot: signal and link quality, events
inline constexpr int IDC_HISTORY_RATE = 2205;     // plot: transmit and receive throughput
inline constexpr int IDC_HISTORY_SURVEY = 2206;   // plot: every surveyed access point's signal
inline constexpr int IDC_HISTORY_SUMMARY = 2207;  // read-only text: current, min, max, mean

// The span list's items, one per line.
inline constexpr UINT IDS_HISTORY_SPANS = 2210;

}  // namespace wc::res
