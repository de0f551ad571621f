// The software radio switch and the restoration of a card's stored driver state.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "driver/Notifier.h"
#include "driver/WlanAdapter.h"
#include "profiles/AclStore.h"
#include "profiles/ConfigurationDlg.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"

void CWcPanelDlg::SetRadioPageFlags(BOOL on) {
  m_pageRadio.m_iRadioFlag = on ? 1 : 0;
  m_pageRadio.m_iRadioIndex = on ? 1 : 0;
}

void CWcPanelDlg::TellRadioNotTaken(BOOL on) {
  AfxMessageBox(on ? "The card did not take the radio setting \"On\". Its radio stays off."
                   : "The card did not take the radio setting \"Off\". Its radio stays on.",
                MB_OK | MB_ICONEXCLAMATION);
}

BOOL CWcPanelDlg::SwitchRadio(BOOL on, BOOL tell) {
  // What the link does next is the user's own doing, no news to them.
  m_linkEvents.OnUserChange();
  const bool zcOwns = m_zeroConfig.ownsCard && OsKind() >= OS_KIND_XP;
  if (on) {
    if (!CardOpen()) return TRUE;
    const BOOL was = m_radio.on;
    m_radio.on = TRUE;
    if (!m_card.traits.softwareRadio) {
      m_pAdapter->WriteDriverParam("RadioOn", "1", FALSE);
      std::string ssid;
      m_pAdapter->ReadDriverParam("Ssid", &ssid, FALSE);
      if (m_zeroConfig.ownsCard && OsKind() == OS_KIND_XP) m_pAdapter->SetSsid(ssid, TRUE);
      return TRUE;
    }
    // The sets report no verdict; the driver's silence shows in the failed count.
    const DWORD failedBefore = m_pAdapter->FailedSets();
    m_pAdapter->SetRadio(TRUE);
    if (m_pAdapter->FailedSets() != failedBefore) {
      // The card holds what it held: so do the program's flags and store.
      m_radio.on = was;
      if (tell) TellRadioNotTaken(TRUE);
      return FALSE;
    }
    m_pAdapter->WriteDriverParam("RadioOn", "1", TRUE);
    SetRadioPageFlags(TRUE);
    RestoreDriverState();
    if (!zcOwns) {
      m_pageStatus.StartTimer(CConfig::TIMER_STATUS, CConfig::kStatusPeriodMs);
      m_pageStatus.StartTimer(CConfig::TIMER_SCAN_STATE, CConfig::kScanStatePeriodMs);
      m_monitor.reapplying = FALSE;
    }
    return TRUE;
  }

  if (CardOpen()) {
    const DWORD failedBefore = m_pAdapter->FailedSets();
    if (m_card.traits.softwareRadio) m_pAdapter->SetRadio(FALSE);
    else m_pAdapter->Disassociate();
    if (m_pAdapter->FailedSets() != failedBefore) {
      // The card still transmits: the radio stays on, stored and shown.
      if (tell) TellRadioNotTaken(FALSE);
      return FALSE;
    }
    m_pAdapter->WriteDriverParam("RadioOn", "0", TRUE);
  }
  m_radio.on = FALSE;
  SetRadioPageFlags(FALSE);
  // An 802.11b card has nothing to show with its radio off; the window goes behind
  // the icon, where there is one to bring it back.
  const BOOL tray = IsNotificationAreaAvailable();
  if (tray) m_pageStatus.m_bWindowHidden = TRUE;
  if (!m_card.traits.softwareRadio && tray) ShowWindow(SW_HIDE);
  return TRUE;
}

void CWcPanelDlg::RestoreDriverState() {
  if (!CardOpen()) return;
  int type = 0;
  const int answer = m_pAdapter->GetBssType(&type);
  const bool apAnswered = (answer & 1) == 0;
  const bool zcOwns = m_zeroConfig.ownsCard && OsKind() >= OS_KIND_XP;

  if (!zcOwns) {
    if (m_radio.on) {
      if (apAnswered && type == 2) {
        if (OsKind() == OS_KIND_98 || OsKind() == OS_KIND_ME) {
          // These systems run the card in infrastructure mode only, from the
          // driver's next start on.
          m_pAdapter->WriteDriverParam("BssType", "1", TRUE);
        } else {
          PostMessage(WM_SET_PAGE_LAYOUT, PAGE_LAYOUT_ACCESS_POINT);
        }
        // An access point enforces the stored lists, also one that is to start as
        // a station next time: until then it admits stations.
        if (m_card.traits.accessControl) ApplyAccessControl();
      } else {
        PostMessage(WM_SET_PAGE_LAYOUT, PAGE_LAYOUT_STATION);
      }
    }
    if (m_radio.on) {
      WORD country = 0;
      const BOOL known = m_pAdapter->GetCountry(&country);
      m_pageRadio.m_iShowDomain = known ? 1 : 0;
      if (CConfigurationDlg* dlg = m_pageStatus.m_pConfigDlg) dlg->m_pPageGeneral->m_bCountryKnown = known;
    }
    UpdateChannelRange();
  }

  if (m_radio.on) {
    if (!m_card.traits.softwareRadio) {
      std::string ssid;
      m_pAdapter->ReadDriverParam("Ssid", &ssid, FALSE);
      m_pAdapter->SetSsid(ssid, TRUE);
    } else {
      if (!zcOwns && m_card.traits.softwareRadio && m_pAdapter->SetRadio(TRUE)) SetRadioPageFlags(TRUE);
      m_pAdapter->SetSsid("RADIO_ON", FALSE);
    }
    if (!m_zeroConfig.ownsCard) SendMessage(WM_START_LINK_WATCH);
  } else if (!zcOwns && m_card.traits.softwareRadio && m_pAdapter->SetRadio(FALSE)) {
    SetRadioPageFlags(FALSE);
  }
}

void CWcPanelDlg::UpdateChannelRange() {
  if (m_pAdapter) m_pAdapter->GetRegulatoryDomain(&m_radio.regDomain);
  int first = 1, last = 14;
  switch (m_radio.regDomain) {
    case 0x10:
    case 0x20:
      last = 11;
      break;
    case 0x30:
      last = 13;
      break;
    case 0x31:
      first = 10;
      last = 11;
      break;
    case 0x32:
      first = 10;
      last = 13;
      break;
    default:
      break;
  }
  m_pageStatus.m_iFirstChannel = first;
  m_pageStatus.m_iLastChannel = last;
  m_pageSurvey.m_iFirstChannel = first;
  m_pageSurvey.m_iLastChannel = last;
}

LRESULT CWcPanelDlg::OnRegDomainChanged(WPARAM, LPARAM) {
  if (!CardOpen()) return 0;
  m_linkEvents.OnUserChange();
  UpdateChannelRange();
  // A running dialog keeps the range it opened with; the next run takes the new one.
  for (CConfigurationDlg* dlg : {m_pageStatus.m_pConfigDlg, m_pageSurvey.m_pConfigDlg}) {
    if (!dlg || dlg->IsModal()) continue;
    dlg->m_iFirstChannel = m_pageStatus.m_iFirstChannel;
    dlg->m_iLastChannel = m_pageStatus.m_iLastChannel;
  }
  return 0;
}

void CWcPanelDlg::ApplyAccessControl() {
  if (!CardOpen()) return;
  m_acl.applying = TRUE;
  // What is stored, through the same store the page uses: the card's flags and
  // the list in force for them, the list before the mode. A card that starts
  // knows no list, so with the default Deny an empty Accept list lets no station
  // in, and with the default Accept an empty Deny list lets every one in.
  std::string failure;
  wc::acl::EnforceStored(*m_pAdapter, nullptr, &failure);
  if (!failure.empty()) wc::drv::Notify(failure);
  if (m_pAccessControl) m_pAccessControl->StoredStateApplied();
}

void CWcPanelDlg::ApplyAccessControlToSelectedAccessPoint() {
  // Not only the card opened at start (whose restoration applied them): every card
  // the program selects enforces what is stored, whatever its radio (on the oldest
  // systems switching the radio on does not apply the lists again).
  if (CardOpen() && m_card.traits.accessControl && m_pageStatus.m_iNetworkType == 2) ApplyAccessControl();
}

BOOL CWcPanelDlg::ReadDriverParamInt(const std::string& name, int* value) {
  std::string text;
  if (m_pAdapter) m_pAdapter->ReadDriverParam(name, &text, FALSE);
  // long is wider than int here: a number beyond the int range saturates at its
  // end, as the conversion does where long has 32 bits, instead of wrapping.
  const long number = std::strtol(text.c_str(), nullptr, 10);
  if (value) *value = static_cast<int>(std::clamp<long>(number, INT_MIN, INT_MAX));
  return TRUE;
}
