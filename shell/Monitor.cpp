// The main window's timers: delayed re-discovery (254), hiding at start (255), the
// link watch (256), a requested connection (257) and the Zero Configuration poll (258).
#include "driver/WlanAdapter.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileApply.h"
#include "res/dialog_136_status.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"

void CWcPanelDlg::OnTimer(UINT_PTR id) {
  // The re-discovery timer exists for the time without a card, so it is the one
  // tick that passes while no card is open (older systems re-plug through it).
  if (id == TIMER_REDISCOVER) {
    KillTimer(TIMER_REDISCOVER);
    if (OsKind() == OS_KIND_98) m_monitor.discoveryPending = FALSE;
    if (SelectCard() && CardOpen()) {
      m_pageStatus.RefreshStatus(TRUE);
      m_pageStatistics.ResetBaseline();
      if (m_sheet.GetSafeHwnd()) m_sheet.SetActivePage(0);
      m_card.removed = FALSE;
      SetPagesCardRemoved(FALSE);
    }
    CDialog::OnTimer(id);
    return;
  }
  if (m_card.removed || !m_pAdapter) return;

  switch (id) {
    case TIMER_HIDE:
      // A desktop without a notification area could never bring the window back.
      if (IsNotificationAreaAvailable()) {
        m_pageStatus.m_bWindowHidden = TRUE;
        ShowWindow(SW_HIDE);
      }
      KillTimer(TIMER_HIDE);
      break;

    case TIMER_LINK_WATCH: {
      ++m_monitor.linkWatchTicks;
      if (!m_pAdapter->GetMediaConnectStatus(&m_monitor.mediaStatus)) {
        SendMessage(WM_CARD_GONE);
        return;  // the card is closed with every timer
      }
      if (m_monitor.mediaStatus == 0) {
        m_monitor.reapplying = FALSE;
        KillTimer(TIMER_LINK_WATCH);
        m_monitor.linkWatchTicks = 0;
        return;
      }
      // The re-apply may pump messages, so further ticks can arrive during it. Only
      // the tick that started it ends it: a tick it kept out must not release the
      // guard while the work still runs.
      if (!m_monitor.reapplying && CardOpen()) {
        m_monitor.reapplying = TRUE;
        const unsigned change = m_card.changes;
        RefreshSurveyList();
        if (m_pAdapter) ReapplyDriverParameters();
        if (m_card.changes != change) {
          // The card was closed or chosen again meanwhile: its own link watch (or none) goes on.
          m_monitor.reapplying = FALSE;
          return;
        }
        if (m_card.gFamily && m_pAdapter) {
          std::string ssid;
          m_pAdapter->ReadDriverParam("Ssid", &ssid, FALSE);
          m_pAdapter->SetSsid(ssid, TRUE);
        }
        m_monitor.reapplying = FALSE;
      }
      // Three attempts 3 s apart, then one every 30 s while the link stays down.
      if (m_monitor.linkWatchTicks == 3 && CardOpen()) SetTimer(TIMER_LINK_WATCH, kLinkWatchLaterMs);
      break;
    }

    case TIMER_CONNECT:
      if (m_monitor.connectDone) return;
      m_monitor.connectDone = TRUE;
      // Only one connection per request: the tick is stopped before the work,
      // which may pump messages.
      KillTimer(TIMER_CONNECT);
      {
        // The connection may show boxes, which run the loop: the card may be closed
        // or chosen again meanwhile. The dialog it runs through is kept alive until
        // it is done; the page restart below is for the card that was open.
        const unsigned change = m_card.changes;
        if (m_monitor.connectFromSurvey) {
          ConnectFromSurveyList(m_monitor.connectIndex);
        } else if (CConfigurationDlg* dlg = m_monitor.connectDlg) {
          // No dialog when the one that asked was released with its adapter.
          m_monitor.applyingDlgs.push_back(dlg);
          ApplyConnectDialog(dlg);
          m_monitor.applyingDlgs.pop_back();
          // An editor of a Site Survey double-click has done its work once applied
          // (and no outer connection is still carried out through it).
          if (!ConfigDialogInUse(dlg) && m_pageSurvey.ReleaseConnectEditor(dlg) && m_monitor.connectDlg == dlg)
            m_monitor.connectDlg = nullptr;
        }
        if (m_card.changes != change) return;
      }
      if (m_card.gFamily) m_pageStatus.RefreshNetworkType();
      m_pageStatus.StartTimer(CConfig::TIMER_STATUS, CConfig::kStatusPeriodMs);
      m_pageStatus.StartTimer(CConfig::TIMER_SCAN_STATE, CConfig::kScanStatePeriodMs);
      m_monitor.reapplying = FALSE;
      if (CWnd* button = m_pageStatus.GetDlgItem(wc::res::IDC_STATUS_CONFIGURATION)) button->EnableWindow(TRUE);
      break;

    case TIMER_ZERO_CONFIG:
      ZeroConfigPoll();
      break;

    default:
      break;
  }
  CDialog::OnTimer(id);
}

void CWcPanelDlg::RefreshSurveyList() { m_pageSurvey.RefreshNetworkList(); }

void CWcPanelDlg::ConnectFromSurveyList(int index) { m_pageSurvey.ApplyProfileAt(index); }

void CWcPanelDlg::ApplyConnectDialog(CConfigurationDlg* dlg) {
  if (!dlg) return;
  m_linkHistory.NoteProfileApplied(dlg->m_profile.m_strName);
  dlg->ApplyToAdapter();
}

void CWcPanelDlg::ReapplyDriverParameters() {
  if (m_pAdapter) wc::profiles::ReapplyDriverParameters(*m_pAdapter);
}
