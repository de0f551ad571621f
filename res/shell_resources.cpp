// Resources of the application shell: the main window (102), the About box (100),
// the progress dialog (147), the system-menu string (101), the tray menu (142) and
// the Enter accelerator (165).
#include "platform/ui/resource.h"
#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"
#include "res/resource.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate mainWindow() {
  DialogTemplate t;
  t.id = IDD_WCPANEL_DIALOG;
  t.caption = "velmor Wireless LAN Configuration Utility";
  t.cx = 262;
  t.cy = 292;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK;
  t.exStyle = WS_EX_TOOLWINDOW;
  //            kind                   id                     text      x    y    cx   cy   style
  t.controls = {
      // The card list's label for screen readers; the window shows no label there.
      {ControlKind::Static, -1, "Adapter:", 4, 7, 40, 8, SS_LEFT, WS_VISIBLE},
      {ControlKind::ComboBox, IDC_CARD_COMBO, "", 4, 7, 250, 47, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
      {ControlKind::TabControl, IDC_SHEET_PLACEHOLDER, "Tab3", 4, 26, 78, 47, 0, WS_VISIBLE},
      {ControlKind::Button, IDC_HIDE, "&OK", 199, 269, 50, 13, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {ControlKind::Button, IDC_CANCEL_HIDDEN, "Cancel", 148, 222, 50, 13, BS_PUSHBUTTON, WS_VISIBLE},
      {ControlKind::Button, IDC_APPLY, "&Apply", 204, 222, 50, 13, BS_PUSHBUTTON | WS_DISABLED, WS_VISIBLE},
      {ControlKind::Static, IDC_LOGO, "", 4, 259, 69, 29, SS_BITMAP | SS_CENTERIMAGE, 0, 0, IDB_LOGO},
  };
  return t;
}

DialogTemplate aboutBox() {
  DialogTemplate t;
  t.id = IDD_ABOUTBOX;
  t.caption = "About wcpanel";
  t.cx = 235;
  t.cy = 73;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  ControlTemplate icon{ControlKind::Static, -1, "", 11, 17, 20, 20, SS_ICON, 0, 0, IDI_ABOUT_ICON};
  icon.imageOptional = true;  // the program has no icon 128: the place stays empty
  t.controls = {
      icon,
      {ControlKind::Static, -1, "velmor Wireless LAN Configuration Utility", 40, 10, 150, 25, SS_LEFT | SS_NOPREFIX},
      // The maker's notice, on one line: the static is 139 units wide so the whole text fits.
      {ControlKind::Static, -1, "Copyright (C) velmor. All rights reserved.", 37, 47, 139, 8, SS_LEFTNOWORDWRAP},
      {ControlKind::Button, IDOK, "OK", 178, 44, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
  };
  return t;
}

DialogTemplate progressDialog() {
  DialogTemplate t;
  t.id = IDD_PROGRESS;
  t.caption = "Progressing ....";
  t.cx = 195;
  t.cy = 44;
  // No system menu and created disabled: it takes no input and cannot be closed.
  t.style = WS_POPUP | WS_CAPTION | WS_DISABLED;
  t.controls = {
      {ControlKind::Progress, IDC_PROGRESS_BAR, "", 41, 16, 107, 12, WS_BORDER},
      {ControlKind::Static, IDC_PROGRESS_TEXT, "Static", 157, 18, 18, 8, SS_LEFT},
  };
  return t;
}

MenuTemplate trayMenu() {
  MenuTemplate m;
  m.id = IDR_TRAY_MENU;
  MenuItemTemplate popup;
  popup.text = "_POPUP_";
  popup.isPopup = true;
  MenuItemTemplate connect{"&Connect", 0, 0, {{"Profiles list", ID_PROFILES_LIST, MF_GRAYED, {}, false},
                                              {"", 0, MF_SEPARATOR, {}, false}}, true};
  MenuItemTemplate radio{"Radio", 0, 0, {{"On", ID_RADIO_ON, 0, {}, false}, {"Off", ID_RADIO_OFF, 0, {}, false}}, true};
  MenuItemTemplate wzc{"WZC", 0, 0, {{"On", ID_WZC_ON, 0, {}, false}, {"Off", ID_WZC_OFF, 0, {}, false}}, true};
  popup.popup = {
      connect,
      {"", 0, MF_SEPARATOR, {}, false},
      radio,
      wzc,
      {"Open", ID_TRAY_OPEN, 0, {}, false},
      {"Link &History", ID_TRAY_LINK_HISTORY, 0, {}, false},
      {"Minimize", ID_TRAY_MINIMIZE, 0, {}, false},
      {"&Exit", ID_TRAY_EXIT, 0, {}, false},
  };
  m.items = {popup};
  return m;
}

}  // namespace

void InstallShellResources() {
  Resources& r = Resources::instance();
  r.addDialog(mainWindow());
  r.addDialog(aboutBox());
  r.addDialog(progressDialog());
  r.addString(IDS_ABOUTBOX, "&About wcpanel...");
  r.addMenu(trayMenu());
  // Enter anywhere in the program is the main window's Apply command; Ctrl+H opens
  // the Link History window (the keyboard's way to what the tray item and a
  // double-click on the Status page's level bars do).
  r.addAccelerator(AcceleratorTable{IDR_ACCELERATOR,
                                    {{FVIRTKEY | FNOINVERT, VK_RETURN, IDC_APPLY},
                                     {FVIRTKEY | FCONTROL | FNOINVERT, 'H', static_cast<WORD>(ID_TRAY_LINK_HISTORY)}}});
}

}  // namespace wc::res
