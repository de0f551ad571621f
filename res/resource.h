// Numeric ids of the program's resources and of the controls and commands they
// name. One place per id; the tables that use them are in the *_resources.cpp
// files of this folder.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::res {

// ---- dialog templates ----
inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_WCPANEL_DIALOG = 102;
inline constexpr UINT IDD_PROGRESS = 147;

// ---- strings ----
inline constexpr UINT IDS_ABOUTBOX = 101;

// ---- icons and bitmaps ----
inline constexpr UINT IDI_ABOUT_ICON = 128;  // named by the About box; the program has none
inline constexpr UINT IDB_LOGO = 137;
inline constexpr UINT IDR_MAINFRAME = 143;   // application icon
inline constexpr UINT IDI_LINK_BEST = 144;   // link state 1
inline constexpr UINT IDI_LINK_GOOD = 145;   // link state 2
inline constexpr UINT IDI_LINK_WEAK = 146;   // link state 3
inline constexpr UINT IDI_LINK_NONE = 147;   // link state 4

// ---- menus and accelerators ----
inline constexpr UINT IDR_TRAY_MENU = 142;
inline constexpr UINT IDR_ACCELERATOR = 165;

// ---- controls of dialog 102 (main window) ----
inline constexpr int IDC_CARD_COMBO = 1437;
inline constexpr int IDC_SHEET_PLACEHOLDER = 1093;
inline constexpr int IDC_HIDE = 1248;
inline constexpr int IDC_CANCEL_HIDDEN = 1019;
inline constexpr int IDC_APPLY = 1254;
inline constexpr int IDC_LOGO = 1359;

// ---- controls of dialog 147 (progress) ----
inline constexpr int IDC_PROGRESS_BAR = 1244;
inline constexpr int IDC_PROGRESS_TEXT = 1245;

// ---- commands of menu 142 (tray menu) ----
inline constexpr UINT ID_PROFILES_LIST = 32786;
inline constexpr UINT ID_RADIO_ON = 32788;
inline constexpr UINT ID_RADIO_OFF = 32787;
inline constexpr UINT ID_WZC_ON = 32794;
inline constexpr UINT ID_WZC_OFF = 32795;
inline constexpr UINT ID_TRAY_OPEN = 32783;
inline constexpr UINT ID_TRAY_LINK_HISTORY = 32800;  // "Link &History", after "Open"
inline constexpr UINT ID_TRAY_MINIMIZE = 32782;
inline constexpr UINT ID_TRAY_EXIT = 32777;

// System-menu command of the About box.
inline constexpr UINT IDM_ABOUTBOX = 16;

}  // namespace wc::res
