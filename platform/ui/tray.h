// The notification-area icon.
//
// Works with both kinds of tray host on the desktop (StatusNotifierItem over D-Bus
// and XEmbed system trays), and follows a host that starts, stops or is replaced
// while the program runs: the icon is shown again on the new host.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/resource.h"
#include "platform/ui/winuser.h"

namespace wc::ui {

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATA {
  DWORD cbSize = 488;
  HWND hWnd = 0;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  HICON hIcon = nullptr;
  char szTip[128] = {};
};

// NIM_ADD / NIM_MODIFY / NIM_DELETE. A click on the icon posts uCallbackMessage to
// hWnd with wParam = uID and lParam = WM_LBUTTONDOWN or WM_RBUTTONDOWN, whatever
// window of the program is open (modal or not). NIM_MODIFY with the icon and tip the
// host already shows costs nothing.
BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data);
// Whether a tray host is there to show the icon right now.
BOOL IsNotificationAreaAvailable();

// A program that starts behind its icon puts the icon on the tray first, before the
// window that will own it exists: the next NIM_ADD (any window, any id) takes this
// icon over and hands the host only what differs; DiscardEarlyTrayIcon removes it
// when no NIM_ADD came. Nothing happens without a tray host. Clicks on the early
// icon go nowhere.
void ShowEarlyTrayIcon(HICON icon, const std::string& tip);
void DiscardEarlyTrayIcon();
// Makes IsNotificationAreaAvailable() give this answer (nullopt: ask the desktop
// again), as a desktop with or without a tray host would: for tests of what the
// program does on either kind of desktop. The icon calls are not affected.
void OverrideNotificationArea(std::optional<bool> present);

// What the tray shows (tests and diagnostics).
struct TrayIconState {
  bool exists = false;
  HWND hWnd = 0;
  UINT uID = 0;
  UINT callbackMessage = 0;
  UINT iconId = 0;
  std::string tip;
  bool shown = false;  // handed to a tray host (false while none is there)
  // The icon's own X window on an XEmbed tray (0 on a StatusNotifier host or none).
  unsigned long xembedWindow = 0;
};
TrayIconState CurrentTrayIcon(HWND hwnd, UINT id);
// Simulates a click on the icon (the tray host's report of a click).
void ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage);
// Timers the tray layer runs to follow tray hosts (diagnostics: hosts are followed
// through their own notifications, so this stays 0).
int TrayHostWatchTimers();
// Removes every icon (at exit).
void RemoveAllTrayIcons();

}  // namespace wc::ui
