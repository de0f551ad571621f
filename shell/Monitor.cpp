// The main window's timers: delayed re-discovery (254), hiding at start (255), the
// link watch (256), a requested connection (257) and the Zero Configuration poll (258).
#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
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
    const std::string before = OpenCardName();
    if (SelectCard() && CardOpen()) {
      m_pageStatus.RefreshStatus(TRUE);
      // The arrival's own selection may not have found the card: this one opened it.
      if (CardOpen() && OpenCardName() != before) {
        SendSelectedCardLayout();
        ApplyAccessControlToSelectedAccessPoint();
      }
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
      // A card the Zero Configuration service manages is left to it: the watch
      // stops rather than re-apply this program's settings under the service.
      if (m_zeroConfig.ownsCard) {
        KillTimer(TIMER_LINK_WATCH);
        m_monitor.linkWatchTicks = 0;
        m_monitor.reapplying = FALSE;
        return;
      }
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
        if (m_card.traits.radioQosPages && m_pAdapter) {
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
      if (m_monitor.retryDue) {
        KillTimer(TIMER_CONNECT);
        m_monitor.retryDue = FALSE;
        RetryPendingApply();
        return;
      }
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
        } else if (const CConfigDlgHandle dlg = m_monitor.connectDlg) {
          // No dialog when the one that asked was released with its adapter.
          {
            const CConfigDialogKeeper::Use inUse(m_dialogs, dlg);
            ApplyConnectDialog(dlg);
          }
          // An editor of a Site Survey double-click has done its work once applied;
          // the keeper deletes it once no outer connection is carried out through it.
          if (m_dialogs.ReleaseEditor(dlg) && m_monitor.connectDlg == dlg) m_monitor.connectDlg = nullptr;
        }
        if (m_card.changes != change) return;
      }
      if (m_card.traits.radioQosPages) m_pageStatus.RefreshNetworkType();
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

// The profile the double-click chose, by its name (index is the row it had then).
void CWcPanelDlg::ConnectFromSurveyList(int) {
  const std::string name = m_pageSurvey.m_strConnectingProfile;
  const ApplyOrigin origin = CurrentOrigin();
  std::optional<wc::profiles::AdapterSettings> sent;
  const wc::profiles::ApplyResult result = m_pageSurvey.ApplyProfileNamed(name, &sent);
  if (sent) ApplyDone(result, sent, name, origin);
}

void CWcPanelDlg::ApplyConnectDialog(CConfigurationDlg* dlg) {
  if (!dlg || !dlg->m_pAdapter) return;
  // The name the Status page shows for this connection (the profile, or "(default)").
  const std::string name = m_pageStatus.ProfileName();
  const ApplyOrigin origin = CurrentOrigin();
  m_linkHistory.NoteProfileApplied(name);
  const wc::profiles::ApplyResult result = dlg->ApplyToAdapter();
  ApplyDone(result, dlg->LastSettings(), name, origin);
}

namespace {
// Sends of one pending apply while the card stays open, 3 s apart; after them it
// waits for the card to be found again.
constexpr int kRetriesWhileOpen = 3;
}  // namespace

void CWcPanelDlg::ApplyDone(const wc::profiles::ApplyResult& result,
                            const std::optional<wc::profiles::AdapterSettings>& sent, const std::string& name,
                            const ApplyOrigin& origin) {
  const bool retry = m_monitor.pendingApply.has_value() && m_monitor.pendingApply->profileName == name;
  const int attempts = retry ? m_monitor.pendingApply->attempts : 0;
  // The card closed or was chosen again while the apply showed a box.
  const bool moved = m_card.changes != origin.changes;
  if (result.Succeeded()) {
    m_monitor.pendingApply.reset();
    if (moved) {
      // Taken by the card the apply was sent to, which may not be the one open
      // now: the Status page names what the open card took.
      m_monitor.heldProfiles[origin.cardGuid] = name;
      if (m_pageStatus.ProfileName() == name) m_pageStatus.SetProfileName(HeldProfileName());
      return;
    }
    m_monitor.heldProfiles[origin.cardGuid] = name;
    m_pageStatus.SetProfileName(name);
    return;
  }
  // The card holds what it held before (or a part of this apply): the Status page
  // does not name a profile the card did not take.
  m_pageStatus.SetProfileName(HeldProfileName());
  if (result.failedSets == 0) {
    // Keys this driver cannot read: sending again would not change that.
    m_monitor.pendingApply.reset();
    AfxMessageBox(wc::Format("The WEP keys of \"%s\" cannot be read by the card's driver. The encryption settings "
                             "were not sent and the card was not connected; the stored keys are kept.",
                             name.c_str()),
                  MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  MonitorState::PendingApply pending;
  pending.profileName = name;
  pending.settings = sent;
  pending.cardGuid = origin.cardGuid;
  pending.attempts = attempts;
  m_monitor.pendingApply = std::move(pending);
  if (moved) {
    // Sent again to its own card: at once if that card is open again, when it
    // is found otherwise; another card drops it.
    if (CardOpen()) ArmPendingApply();
  } else if (CardOpen() && attempts < kRetriesWhileOpen) {
    m_monitor.retryDue = TRUE;
    SetTimer(TIMER_CONNECT, kConnectFromDialogMs);
  }
  // Told once per request, not at every attempt. The box runs the loop: nothing
  // is done after it.
  if (!retry)
    AfxMessageBox(wc::Format("The card did not take every setting of \"%s\". They are sent again as soon as the "
                             "card answers.",
                             name.c_str()),
                  MB_OK | MB_ICONEXCLAMATION);
}

std::string CWcPanelDlg::HeldProfileName() const {
  const auto it = m_monitor.heldProfiles.find(m_card.guidText);
  return it == m_monitor.heldProfiles.end() ? std::string(CConfig::kDefaultProfileName) : it->second;
}

void CWcPanelDlg::ArmPendingApply() {
  if (!m_monitor.pendingApply) return;
  const std::string& guid = m_monitor.pendingApply->cardGuid;
  if (!guid.empty() && guid != m_card.guidText) {
    m_monitor.pendingApply.reset();
    return;
  }
  // The card is back: a new round of attempts, after the selection's own work.
  m_monitor.pendingApply->attempts = 0;
  m_monitor.retryDue = TRUE;
  SetTimer(TIMER_CONNECT, kConnectFromDialogMs);
}

void CWcPanelDlg::RetryPendingApply() {
  if (!m_monitor.pendingApply || !m_pAdapter) return;
  MonitorState::PendingApply& pending = *m_monitor.pendingApply;
  ++pending.attempts;
  const std::string name = pending.profileName;
  if (pending.settings) {
    // A copy: the pending apply may be replaced while the apply shows a box. A
    // fresh one for the send: the WEP keys are decoded again.
    const std::optional<wc::profiles::AdapterSettings> sent = pending.settings;
    const ApplyOrigin origin = CurrentOrigin();
    wc::profiles::AdapterSettings settings = *sent;
    const wc::profiles::ApplyResult result = wc::profiles::ApplySettings(*m_pAdapter, settings);
    ApplyDone(result, sent, name, origin);
    return;
  }
  // A stored profile asked for while no card was open: read now, for this card.
  const CConfigDialogKeeper::Lease dlg(m_dialogs, CConfigDialogKeeper::Holder::kTray, m_pAdapter.get(), 1, 14, nullptr);
  ApplyStoredProfile(*dlg, name, false);
}

void CWcPanelDlg::ReapplyDriverParameters() {
  if (m_pAdapter) wc::profiles::ReapplyDriverParameters(*m_pAdapter);
}
