// Ids of dialog 196, the Radio page, and of its lamp pictures.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

inline constexpr UINT IDD_RADIO_PAGE = 196;

inline constexpr int IDC_RADIO_ON = 1469;            // "On"
inline constexpr int IDC_RADIO_OFF = 1470;           // "Off", first of the group
inline constexpr int IDC_RADIO_SW_LABEL = 1471;      // "S/W Radio:"
inline constexpr int IDC_RADIO_STATUS_LABEL = 1492;  // "Radio Status:"
inline constexpr int IDC_RADIO_LAMP_ON = 1476;       // lamp shown while the radio is on
inline constexpr int IDC_RADIO_LAMP_OFF = 1477;      // lamp shown while it is off
inline constexpr int IDC_RADIO_DOMAIN_LABEL = 1483;  // "Current Reg. Domain:"
inline constexpr int IDC_RADIO_DOMAIN = 1009;        // name of the current country
inline constexpr int IDC_RADIO_CHANGE = 1485;        // "Change"
inline constexpr int IDC_RADIO_CHANNELS_24 = 1004;   // 2.4 GHz channel range
inline constexpr int IDC_RADIO_LABEL_5 = 1508;       // "**  5    GHz Band:"
inline constexpr int IDC_RADIO_CHANNELS_5 = 1005;    // 5 GHz channel list
// Test controls, never shown.
inline constexpr int IDC_RADIO_TEST_GROUP = 1503;
inline constexpr int IDC_RADIO_TEST_COMBO = 1370;
inline constexpr int IDC_RADIO_TEST_ED = 1371;
inline constexpr int IDC_RADIO_TEST_RESET = 1197;
inline constexpr int IDC_RADIO_TEST_DISCONNECT = 1328;

// Lamp pictures (drawn by res/radio_images.cpp) and their masks.
inline constexpr UINT IDB_LAMP_ON = 183;
inline constexpr UINT IDB_LAMP_OFF = 184;
inline constexpr UINT IDB_LAMP_ON_MASK = 186;
inline constexpr UINT IDB_LAMP_OFF_MASK = 187;
// Side of the lamp pictures in pixels.
inline constexpr int kLampSize = 20;

}  // namespace wc::res
