// The main window's private messages and the three registered messages shared
// with other instances and outside tools.
#pragma once

#include <string>

#include "platform/ui/winuser.h"

enum : UINT {
  WM_START_LINK_WATCH = wc::ui::WM_USER + 2,
  WM_TRAY_STATUS = wc::ui::WM_USER + 3,
  WM_PROFILE_STORE = wc::ui::WM_USER + 4,
  WM_CARD_GONE = wc::ui::WM_USER + 5,
  WM_MEDIA_CHANGED = wc::ui::WM_USER + 7,
  WM_SHOW_PROFILE = wc::ui::WM_USER + 9,
  WM_SET_PAGE_LAYOUT = wc::ui::WM_USER + 11,
  WM_CONNECT_PROFILE = wc::ui::WM_USER + 13,
  WM_SET_RADIO = wc::ui::WM_USER + 14,
  WM_RELOAD_PROFILES = wc::ui::WM_USER + 16,
  WM_ACL_STORE = wc::ui::WM_USER + 17,
  // Station List's "Add to", sent: wParam the address of the sender's text (a
  // std::string), valid during the call.
  WM_ACL_ADD_STATION = wc::ui::WM_USER + 18,
  // Radio page, posted after the user set a new country: the main window reads
  // the card's channel range again. wParam and lParam 0.
  WM_REG_DOMAIN_CHANGED = wc::ui::WM_USER + 19,
  // Status page, posted when the signal bars are double-clicked: the main window
  // shows the Link History window. wParam and lParam 0.
  WM_SHOW_LINK_HISTORY = wc::ui::WM_USER + 40,
};

// The operation codes the messages carry (the numbers are the messages' own).

// WM_PROFILE_STORE: wParam a CWlanProfile* (the sender's, alive for the call),
// lParam the operation. Only the name needs to be valid for load and delete; any
// other lParam does nothing.
enum ProfileStoreOp : int { PROFILE_STORE_SAVE = 1, PROFILE_STORE_DELETE = 2, PROFILE_STORE_LOAD = 3 };

// WM_ACL_STORE carries its request record (wc::acl::AclStoreRequest,
// profiles/AclStore.h) as wParam; a wParam of 0 means the main window's exchange
// members. lParam the operation:
enum AclStoreOp : int { ACL_STORE_SAVE = 1, ACL_STORE_LOAD = 2, ACL_STORE_DELETE_ENTRY = 3 };

// WM_SET_PAGE_LAYOUT: wParam the page set of the tab row (also the Configuration
// dialog's role transition: 1 access point to station, 2 station to access point).
// Another value only marks the Status page's dialog as not a station. The result
// is -1 when the row already was that set.
enum PageLayout : int { PAGE_LAYOUT_STATION = 1, PAGE_LAYOUT_ACCESS_POINT = 2 };

// WM_CONNECT_PROFILE: wParam where the connection comes from; lParam the
// CConfigurationDlg* that applies it (CONNECT_FROM_DIALOG), or the profile row a
// Site Survey double-click chose (CONNECT_FROM_SURVEY_ROW; the page keeps the
// profile's name, which is what is applied).
enum ConnectSource : int { CONNECT_FROM_DIALOG = 0, CONNECT_FROM_SURVEY_ROW = 1 };

// Registered once per process before the application object starts.
extern const UINT WM_CARD_SELECTED;     // "MSG to Notify Specific Card was Selected"
extern const UINT WM_SHUTDOWN_REQUEST;  // "Shutdown WcPanel.exe Message"
extern const UINT WM_TRAY_CALLBACK;     // "TBarDlgMessage"
