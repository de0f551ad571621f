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

// WM_ACL_STORE carries its request record (wc::acl::AclStoreRequest,
// profiles/AclStore.h) as wParam; a wParam of 0 means the main window's exchange
// members.

// Registered once per process before the application object starts.
extern const UINT WM_CARD_SELECTED;     // "MSG to Notify Specific Card was Selected"
extern const UINT WM_SHUTDOWN_REQUEST;  // "Shutdown WcPanel.exe Message"
extern const UINT WM_TRAY_CALLBACK;     // "TBarDlgMessage"
