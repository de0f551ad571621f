// Handlers of the main window's private messages.
#include <algorithm>
#include <memory>
#include <vector>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "platform/registry/registry.h"
#include "profiles/AclStore.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileStore.h"
#include "res/dialog_136_status.h"
#include "res/resource.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"

LRESULT CWcPanelDlg::OnStartLinkWatch(WPARAM, LPARAM) {
  if (m_pAdapter) m_pAdapter->StartScan();
  m_monitor.reapplying = FALSE;
  m_monitor.linkWatchTicks = 0;
  SetTimer(TIMER_LINK_WATCH, kLinkWatchFirstMs);
  return 0;
}

LRESULT CWcPanelDlg::OnTrayStatus(WPARAM wParam, LPARAM lParam) {
  if (lParam < 1 || lParam > 4) return 0;
  const auto* text = reinterpret_cast<const std::string*>(wParam);
  UpdateTrayIcon(text ? *text : std::string(), static_cast<UINT>(wc::res::IDR_MAINFRAME + lParam), NIM_MODIFY);
  m_linkEvents.OnTrayStatus(m_pageStatus, static_cast<long>(lParam), text ? *text : std::string());
  return 0;
}

LRESULT CWcPanelDlg::OnProfileStore(WPARAM wParam, LPARAM lParam) {
  auto* profile = reinterpret_cast<CWlanProfile*>(wParam);
  if (!profile) return 0;
  switch (lParam) {
    case PROFILE_STORE_SAVE: SaveProfile(*profile); break;
    case PROFILE_STORE_DELETE: DeleteProfile(*profile); break;
    case PROFILE_STORE_LOAD: LoadProfile(*profile); break;
    default: break;
  }
  return 0;
}

void CWcPanelDlg::SaveProfile(const CWlanProfile& profile) {
  LONG error = ERROR_SUCCESS;
  if (wc::profiles::SaveProfile(profile, m_card.family, &error)) {
    if (m_card.traits.band5GHz) m_pageSurvey.m_iLastSavedBand = profile.m_iBand;
    return;
  }
  // A refused name says nothing here (the editor checked it); a store that would
  // not take the profile is told, with its file and why.
  if (error != ERROR_SUCCESS)
    AfxMessageBox(wc::Format("The profile \"%s\" was not saved: %s cannot be written (%s).", profile.m_strName.c_str(),
                             wc::reg::HiveFile(wc::reg::HKEY_CURRENT_USER).c_str(),
                             wc::reg::StoreFailureText(wc::reg::HKEY_CURRENT_USER, error).c_str()),
                  MB_OK | MB_ICONEXCLAMATION);
}

void CWcPanelDlg::LoadProfile(CWlanProfile& profile) { wc::profiles::LoadProfile(&profile, m_card.family); }

void CWcPanelDlg::DeleteProfile(const CWlanProfile& profile) {
  // A name that cannot be one profile's key names no profile (an empty one would
  // name the whole store).
  if (!wc::profiles::IsProfileKeyName(profile.m_strName)) return;
  if (const LONG error = DeleteRegistryKey(profile.m_strName, "", FALSE); error != ERROR_SUCCESS) {
    // Still stored, so still listed (the Site Survey shows its row again); the
    // store that would not take the deletion is told, with its file and why.
    AfxMessageBox(wc::Format("The profile \"%s\" was not deleted: %s cannot be written (%s).",
                             profile.m_strName.c_str(), wc::reg::HiveFile(wc::reg::HKEY_CURRENT_USER).c_str(),
                             wc::reg::StoreFailureText(wc::reg::HKEY_CURRENT_USER, error).c_str()),
                  MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  auto& names = m_pageSurvey.m_profileNames;
  if (auto it = std::find(names.begin(), names.end(), profile.m_strName); it != names.end()) names.erase(it);
  m_pageStatus.SetProfileName("");
  // A card that took the deleted profile is named by none once it is selected again.
  std::erase_if(m_monitor.heldProfiles, [&](const auto& held) { return held.second == profile.m_strName; });
  if (m_pageStatus.GetSafeHwnd()) m_pageStatus.UpdateData(FALSE);
}

LONG CWcPanelDlg::DeleteRegistryKey(const std::string& name, const std::string& group, BOOL accessControl) {
  return wc::profiles::DeleteRegistryKey(name, group, accessControl);
}

LRESULT CWcPanelDlg::OnCardGone(WPARAM, LPARAM) {
  CloseCard();
  return 0;
}

LRESULT CWcPanelDlg::OnMediaChanged(WPARAM, LPARAM) {
  if (!CardOpen()) return 0;
  int status = 0;
  if (!m_pAdapter->GetMediaConnectStatus(&status)) return 0;
  if (status == 0) {
    m_pageStatus.m_bLinkDown = FALSE;
    m_pageStatus.StartTimer(CConfig::TIMER_STATUS, CConfig::kStatusPeriodMs);
    m_pageStatus.RefreshOnConnect();
    m_pageStatus.StopTimer(CConfig::TIMER_SCAN_STATE);
  } else if (status == 1) {
    m_pageStatus.m_bLinkDown = TRUE;
    m_pageStatus.ShowDisconnected();
  }
  return 0;
}

LRESULT CWcPanelDlg::OnShowProfile(WPARAM wParam, LPARAM) {
  if (m_sheet.GetSafeHwnd()) m_sheet.SetActivePage(0);
  if (const auto* name = reinterpret_cast<const std::string*>(wParam)) m_pageStatus.SetProfileName(*name);
  return 0;
}

LRESULT CWcPanelDlg::OnConnectProfile(WPARAM wParam, LPARAM lParam) {
  CWnd* button = m_pageStatus.GetDlgItem(wc::res::IDC_STATUS_CONFIGURATION);
  if (button) button->EnableWindow(FALSE);
  std::string name;
  if (wParam == CONNECT_FROM_SURVEY_ROW) {
    m_monitor.connectFromSurvey = TRUE;
    m_monitor.connectIndex = static_cast<int>(lParam);
    name = m_pageSurvey.m_strConnectingSsid;
  } else {
    m_monitor.connectFromSurvey = FALSE;
    m_monitor.connectDlg = reinterpret_cast<CConfigurationDlg*>(lParam);
    CConfigurationDlg* source =
        m_monitor.connectDlg && m_monitor.connectDlg->m_iMode == CFG_MODE_CURRENT ? m_pageStatus.m_pConfigDlg : m_pageSurvey.m_pConfigDlg;
    if (source && source->m_pPageGeneral) name = source->m_pPageGeneral->m_strSsid;
  }
  if (m_pageStatus.GetSafeHwnd()) {
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_SSID, name);
    m_pageStatus.StopTimer(CConfig::TIMER_STATUS);
    m_pageStatus.StopTimer(CConfig::TIMER_SCAN_STATE);
    if (button) button->EnableWindow(FALSE);
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_LINK, "Connecting......");
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_NETWORK_TYPE, "");
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_CHANNEL, "");
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_TX_RATE, "");
  }
  m_monitor.connectDone = FALSE;
  // A new request replaces one that waits to be sent again.
  m_monitor.pendingApply.reset();
  m_monitor.retryDue = FALSE;
  NoteUserApply(name);
  SetTimer(TIMER_CONNECT, wParam == CONNECT_FROM_SURVEY_ROW ? kConnectFromSurveyMs : kConnectFromDialogMs);
  return 0;
}

LRESULT CWcPanelDlg::OnSetRadio(WPARAM wParam, LPARAM) {
  if (SwitchRadio(wParam != 0)) m_pageRadio.m_iRadioFlag = wParam ? 1 : 0;
  return 1;
}

LRESULT CWcPanelDlg::OnAclStore(WPARAM wParam, LPARAM lParam) {
  // A page's request travels with the message; without one the exchange members
  // make the request, copied for the call.
  auto* sent = reinterpret_cast<wc::acl::AclStoreRequest*>(wParam);
  wc::acl::AclStoreRequest own;
  if (!sent) {
    own.list = m_acl.list;
    own.entry = m_acl.entry;
    own.buffer = m_acl.buffer;
    own.trim = m_acl.trim;
  }
  wc::acl::AclStoreRequest& request = sent ? *sent : own;
  wc::acl::RunRequest(request, static_cast<int>(lParam));
  if (lParam == ACL_STORE_LOAD && request.result == ERROR_SUCCESS && !m_acl.applying && m_pAccessControl)
    m_pAccessControl->m_nEntryCount = static_cast<int>(request.loaded.Addresses().Count);
  return 0;
}

LRESULT CWcPanelDlg::OnAclAddStation(WPARAM wParam, LPARAM) {
  // The sender's text, valid for the call: the message is sent, never posted.
  const auto* mac = reinterpret_cast<const std::string*>(wParam);
  if (m_pAccessControl && mac) {
    m_pAccessControl->m_strStationToAdd = *mac;
    m_pAccessControl->m_bAddPending = TRUE;
    m_pAccessControl->m_bCreatedForAdd = TRUE;
    if (m_sheet.GetPageIndex(m_pAccessControl.get()) >= 0) {
      // A page that is showing already is not activated again: it shows the station now.
      if (m_sheet.GetActivePage() == m_pAccessControl.get() && m_pAccessControl->GetSafeHwnd())
        m_pAccessControl->OnSetActive();
      else
        m_sheet.SetActivePage(m_pAccessControl.get());
    }
  }
  return 0;
}
