// The notification icon: the one routine through which every icon change goes,
// the click handling and the tray menu.
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "platform/system/dynlib.h"
#include "profiles/ConfigurationDlg.h"
#include "res/resource.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"

using namespace wc::res;

namespace {
constexpr char kZeroConfigLibrary[] = "KldCstm.dll";
using ActiveWzcsvcFn = int (*)(int);
}  // namespace

void CWcPanelDlg::UpdateTrayIcon(const std::string& tip, UINT iconId, DWORD action) {
  m_tray.nid.cbSize = 488;
  m_tray.nid.hWnd = m_hWnd;
  m_tray.nid.uID = kTrayIconId;
  m_tray.nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_tray.nid.uCallbackMessage = WM_TRAY_CALLBACK;
  if (iconId == IDR_MAINFRAME) {
    m_tray.nid.hIcon = m_hIcon;
  } else if (iconId >= IDI_LINK_BEST && iconId <= IDI_LINK_NONE && m_tray.stateIcons[iconId - IDI_LINK_BEST]) {
    m_tray.nid.hIcon = m_tray.stateIcons[iconId - IDI_LINK_BEST];
  } else {
    m_tray.nid.hIcon = LoadIcon(iconId);
  }
  std::memset(m_tray.nid.szTip, 0, sizeof m_tray.nid.szTip);
  std::memcpy(m_tray.nid.szTip, tip.data(), std::min(tip.size(), sizeof m_tray.nid.szTip - 1));
  if (action > NIM_DELETE) return;
  Shell_NotifyIcon(action, &m_tray.nid);
  if (action == NIM_ADD) m_tray.iconRemoved = FALSE;
  if (action == NIM_DELETE) m_tray.iconRemoved = TRUE;
}

void CWcPanelDlg::DeleteTrayIcon() {
  if (m_tray.iconRemoved) return;
  Shell_NotifyIcon(NIM_DELETE, &m_tray.nid);
  m_tray.iconRemoved = TRUE;
}

BOOL CWcPanelDlg::DestroyWindow() {
  // The notification icon goes first, with a plain record.
  UpdateTrayIcon("", IDI_LINK_WEAK, NIM_DELETE);
  return CDialog::DestroyWindow();
}

LRESULT CWcPanelDlg::OnTrayCallback(WPARAM, LPARAM lParam) {
  m_tray.click = TRUE;
  if (lParam == WM_LBUTTONDOWN || lParam == WM_RBUTTONDOWN) PostMessage(static_cast<UINT>(lParam), 0, 0);
  return 0;
}

void CWcPanelDlg::OnRButtonDown(UINT flags, CPoint pt) {
  // Only the click forwarded from the icon (client point 0,0) opens the menu.
  if (pt.x != 0 || pt.y != 0) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  if (m_tray.click) {
    ShowTrayMenu(cursor);
    m_tray.click = FALSE;
  }
  CDialog::OnRButtonDown(flags, pt);
}

void CWcPanelDlg::OpenFromTray() {
  if (m_card.traits.softwareRadio) {
    ShowMainWindow();
    return;
  }
  // 802.11b cards: a window opened with the radio off would show nothing.
  if (!m_radio.on && !m_tray.radioPromptOpen) {
    m_tray.radioPromptOpen = TRUE;
    const unsigned change = m_card.changes;
    int answer = AfxMessageBox("Radio Off now, would you like to turn it on?", MB_YESNO | MB_ICONQUESTION);
    m_tray.radioPromptOpen = FALSE;
    // The box ran the loop: an answer about a card closed or replaced meanwhile is dropped.
    if (m_card.changes != change) return;
    SwitchRadio(answer == IDYES);
  }
  if (m_radio.on) ShowMainWindow();
}

void CWcPanelDlg::OnLButtonDown(UINT flags, CPoint pt) {
  OpenFromTray();
  CDialog::OnLButtonDown(flags, pt);
}

void CWcPanelDlg::ShowTrayMenu(POINT pt) {
  CMenu menu;
  if (!menu.LoadMenu(IDR_TRAY_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  CMenu* connect = popup->GetSubMenu(0);
  CMenu* radio = popup->GetSubMenu(2);
  CMenu* wzc = popup->GetSubMenu(3);
  const bool xp = OsKind() == OS_KIND_XP;

  m_pageSurvey.m_profileNames.clear();
  SendMessage(WM_RELOAD_PROFILES);
  // The menu keeps its own copy of the names: its boxes and the menu itself run the
  // loop, and the page's list may be read again meanwhile.
  const std::vector<std::string> names = m_pageSurvey.m_profileNames;
  if (connect) {
    UINT cmd = kFirstProfileCommand;
    for (const std::string& name : names) {
      // Only as many profiles as the menu has commands for: an item past the
      // range could be chosen and would do nothing.
      if (cmd > kLastProfileCommand) break;
      if (!connect->AppendMenu(MF_STRING, cmd, name)) AfxMessageBox("Fail to append string to menu");
      if (xp && (!m_radio.on || m_zeroConfig.ownsCard)) connect->EnableMenuItem(cmd, MF_GRAYED);
      ++cmd;
    }
  }

  if (!m_card.traits.softwareRadio && radio)
    radio->CheckMenuRadioItem(ID_RADIO_OFF, ID_RADIO_ON, m_radio.on ? ID_RADIO_ON : ID_RADIO_OFF, MF_BYCOMMAND);

  // The customisation library stays loaded until the menu is done.
  std::optional<wc::sys::ScopedLibrary> lib;
  if (xp) {
    lib.emplace(kZeroConfigLibrary);
    if (*lib) {
      auto active = lib->proc<ActiveWzcsvcFn>("ActiveWzcsvc");
      m_zeroConfig.active = active ? active(2) : 0;
    } else {
      AfxMessageBox(wc::Format("%s is not found and is not loaded!", kZeroConfigLibrary), MB_OK | MB_ICONSTOP);
    }
    if (wzc) wzc->CheckMenuRadioItem(ID_WZC_ON, ID_WZC_OFF, m_zeroConfig.active ? ID_WZC_ON : ID_WZC_OFF, MF_BYCOMMAND);
  }

  if (m_card.traits.softwareRadio && popup->GetMenuItemCount() > 0) popup->DeleteMenu(2, MF_BYPOSITION);
  if (!xp && popup->GetMenuItemCount() > 0) popup->DeleteMenu(m_card.traits.softwareRadio ? 2 : 3, MF_BYPOSITION);

  SetForegroundWindow();
  UINT cmd = static_cast<UINT>(popup->TrackPopupMenu(TPM_NONOTIFY | TPM_RETURNCMD, pt.x, pt.y, this));

  auto switchZeroConfig = [&](int on) {
    if (!lib || !*lib) return;
    auto active = lib->proc<ActiveWzcsvcFn>("ActiveWzcsvc");
    if (!active || !active(on)) return;
    if (m_pAdapter) m_pAdapter->WriteDriverParam("WZCOn", on ? "1" : "0", TRUE);
    m_zeroConfig.ownsCard = on ? TRUE : FALSE;
  };

  if (cmd == ID_TRAY_EXIT) {
    EndDialog(0);
  } else if (cmd == ID_TRAY_MINIMIZE) {
    m_pageStatus.m_bWindowHidden = TRUE;
    ShowWindow(SW_HIDE);
  } else if (cmd == ID_TRAY_OPEN) {
    OpenFromTray();
  } else if (cmd == ID_TRAY_LINK_HISTORY) {
    m_linkHistory.Show();
  } else if (cmd == ID_RADIO_OFF) {
    SwitchRadio(FALSE);
  } else if (cmd == ID_RADIO_ON) {
    SwitchRadio(TRUE);
  } else if (cmd == ID_WZC_ON) {
    if (!m_zeroConfig.active) switchZeroConfig(1);
  } else if (cmd == ID_WZC_OFF) {
    if (m_zeroConfig.active) switchZeroConfig(0);
  } else if (cmd >= kFirstProfileCommand && cmd <= kLastProfileCommand) {
    const std::size_t index = cmd - kFirstProfileCommand;
    if (index < names.size()) ConnectTrayProfile(names[index]);
  }
  lib.reset();
  menu.DestroyMenu();
}

void CWcPanelDlg::ConnectTrayProfile(const std::string& name) {
  // A new request replaces one that waits to be sent again.
  m_monitor.pendingApply.reset();
  m_monitor.retryDue = FALSE;
  if (!m_pAdapter) {
    // The card closed while the menu was open: the profile is applied when the
    // card is found again; until then the Status page names what the card holds.
    WaitForCard(name, m_card.guidText);
    return;
  }
  m_tray.profileName = name;
  m_pageStatus.SetProfileName(name);
  NoteUserApply(name);
  // A Configuration dialog (not shown) for the adapter applies the stored profile.
  // The keeper holds it in use for the time of the apply, whose boxes run the
  // loop: a card closed meanwhile takes its adapter from the dialog.
  const CConfigDialogKeeper::Lease dlg(m_dialogs, CConfigDialogKeeper::Holder::kTray, m_pAdapter.get(), 1, 14, nullptr);
  ApplyTrayProfile(*dlg, name);
}

void CWcPanelDlg::ApplyTrayProfile(CConfigurationDlg& dlg, const std::string& name) {
  ApplyStoredProfile(dlg, name, true);
}

void CWcPanelDlg::ApplyStoredProfile(CConfigurationDlg& dlg, const std::string& name, bool historyNote) {
  const ApplyOrigin origin = CurrentOrigin();
  CWlanProfile profile(name);
  OnProfileStore(reinterpret_cast<WPARAM>(&profile), PROFILE_STORE_LOAD);
  dlg.SetProfile(profile);
  // SetProfile may have shown a message (an unknown encryption code), which runs
  // the loop: a card closed meanwhile took its adapter from the dialog. Nothing
  // was sent; the profile waits for its card.
  if (!dlg.m_pAdapter || m_card.changes != origin.changes) {
    m_pageStatus.SetProfileName(HeldProfileName());
    WaitForCard(name, origin.cardGuid);
    return;
  }
  if (historyNote) m_linkHistory.NoteProfileApplied(name);
  const wc::profiles::ApplyResult result = dlg.ApplyToAdapter();
  ApplyDone(result, dlg.LastSettings(), name, origin);
}

void CWcPanelDlg::WaitForCard(const std::string& name, const std::string& cardGuid) {
  MonitorState::PendingApply pending;
  pending.profileName = name;
  pending.cardGuid = cardGuid;
  m_monitor.pendingApply = std::move(pending);
  if (CardOpen()) ArmPendingApply();
}
