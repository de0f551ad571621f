// Card discovery, selection and hot-plug of the main window.
#include <algorithm>
#include <cstring>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "profiles/ConfigurationDlg.h"
#include "res/resource.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"

using namespace wc::res;

namespace {
constexpr char kTrayTip[] = "velmor WcPanel UI";
}  // namespace

void CWcPanelDlg::ensureCardManager() {
  if (!m_pCardManager) {
    m_pCardManager = new CCardManager;
    m_uOsKind = m_pCardManager->OsKind;
  }
}

void CWcPanelDlg::RegisterLanNotifications() {
  wc::dev::DeviceInterfaceFilter filter;
  // Events arrive from the loop; the handler gets them as WM_DEVICECHANGE, the
  // record valid only during the call.
  m_hDevNotify = wc::dev::RegisterDeviceNotification(
      [this](UINT eventType, const wc::dev::DeviceBroadcastHeader* data) {
        if (m_hWnd) SendMessage(WM_DEVICECHANGE, eventType, reinterpret_cast<LPARAM>(data));
      },
      &filter, wc::dev::DEVICE_NOTIFY_WINDOW_HANDLE);
  if (!m_hDevNotify) {
    AfxMessageBox(wc::Format("RegisterDeviceNotification failed: %lx.\n",
                             static_cast<unsigned long>(wc::dev::GetLastError())),
                  MB_OK);
  }
}

BOOL CWcPanelDlg::SelectCard() {
  BroadcastCardSelected();
  ensureCardManager();
  // The boxes of the interface check and of the Zero Configuration steps run the
  // loop. A device event or a timer meanwhile may close the card or run another
  // selection (which enumerates again); after each box, a selection that was
  // overtaken leaves the state that change made and ends.
  const unsigned change = ++m_nCardChanges;
  auto overtaken = [this, change] { return m_nCardChanges != change; };
  m_pCardManager->EnumerateCards();
  const BOOL accepted = m_pCardManager->CheckInterfaceVersions(m_cards);
  if (overtaken() || !accepted) return FALSE;

  const int count = static_cast<int>(m_cards.size());
  // Windows ME reports a card again when nothing changed; the same set is not reselected.
  if (OsKind() == OS_KIND_ME &&
      ((m_nCardCountAtPick == 1 && count == 1) || (m_bDeviceEvent && m_nCardCountAtPick == 2 && count == 2)))
    return FALSE;

  if (m_cardCombo.GetSafeHwnd()) {
    m_cardCombo.EnableWindow(count > 1);
    m_cardCombo.ResetContent();
    int i = 0;
    for (CCardInfo* c : m_cards) m_cardCombo.InsertString(i++, c->m_strFriendlyName);
  }
  if (!(m_bUserPickedCard && !m_bRemovalSeen) && count == 1) m_nCardIndex = 0;
  if (m_cardCombo.GetSafeHwnd()) m_cardCombo.SetCurSel(m_nCardIndex);

  CCardInfo* picked = CCardManager::GetSelectedCard(m_cards, m_nCardIndex);
  // The adapter keeps its own copy of the record: the next enumeration replaces
  // the manager's records even when it ends up keeping this card open.
  auto card = std::make_unique<CCardInfo>(*picked);

  // The GUID is the text between the braces of the device name.
  std::string guid = card->m_strDeviceName;
  if (auto open = guid.find('{'); open != std::string::npos) guid.erase(0, open + 1);
  if (auto close = guid.find('}'); close != std::string::npos) guid.erase(close);
  m_szCardGuid = guid;
  m_pageStatus.m_strAdapterGuid = guid;
  m_guidCard = GUID{};
  wc::UuidFromString(guid, &m_guidCard);

  int family = card->m_iChipFamily;
  if (int model = ChipFamilyFromModelCode(card->m_strFriendlyName)) family = model;
  m_iChipFamily = family;

  m_bDualBand = FALSE;
  m_bGFamily = FALSE;
  ReleaseAdapter();

  m_pAdapter = CreateWlanAdapter(m_iChipFamily, card->m_strDeviceName).release();
  switch (m_iChipFamily) {
    case 1:
      m_pageStatus.m_iChipFamily = 1;
      break;
    case 2:
      m_pageStatus.m_iChipFamily = 2;
      m_bGFamily = TRUE;
      break;
    case 7:
      m_pageStatus.m_iChipFamily = 7;
      m_bGFamily = TRUE;
      m_bDualBand = TRUE;
      break;
    default:
      break;
  }

  m_strDriverKey = card->m_strDriverKey;
  m_pAdapter->SetDriverKey(m_strDriverKey);
  m_selectedCard = std::move(card);
  m_pAdapter->SetCardInfo(m_selectedCard.get());
  m_pAdapter->SetOsKind(static_cast<int>(OsKind()));

  if (!m_pAccessControl) m_pAccessControl = new CAccessControl(this, m_pAdapter);
  SetPagesAdapter(m_pAdapter);

  if (OsKind() == OS_KIND_XP) {
    ZeroConfigReapplyStoredChoice();
    if (overtaken()) return FALSE;
  }

  std::string radio;
  BOOL read = m_pAdapter->ReadDriverParam("RadioOn", &radio, FALSE);
  if (radio == "1") {
    m_bRadioOn = TRUE;
    SetRadioPageFlags(TRUE);
  } else if (radio == "0") {
    m_bRadioOn = FALSE;
    SetRadioPageFlags(FALSE);
  } else if (!read || radio.empty()) {
    m_bRadioOn = m_iChipFamily != 1;
    SetRadioPageFlags(m_bRadioOn);
  } else {
    m_bRadioOn = TRUE;
  }

  RecreateConfigDialogs();

  UpdateTrayIcon(kTrayTip, IDR_MAINFRAME, NIM_ADD);
  m_bTrayIconRemoved = FALSE;

  if (OsKind() == OS_KIND_XP) {
    ZeroConfigQueryAtSelection();
    if (overtaken()) return FALSE;
  }

  m_bNot11b = m_iChipFamily != 1;
  return TRUE;
}

bool CWcPanelDlg::ConfigDialogInUse(const CConfigurationDlg* dlg) const {
  return dlg->IsModal() || std::find(m_applyingDlgs.begin(), m_applyingDlgs.end(), dlg) != m_applyingDlgs.end();
}

void CWcPanelDlg::ReleaseAdapter() {
  if (!m_pAdapter) return;
  delete m_pAdapter;
  m_pAdapter = nullptr;
  // Nothing keeps the deleted object until the next selection hands out its new
  // one: a box of that selection runs the loop, so page timers and timer 257 may
  // fire in between. A connection waiting on one of the two dialogs was asked for
  // on the old adapter; it is dropped.
  SetPagesAdapter(nullptr);
  for (CConfigurationDlg* d : {m_pageStatus.m_pConfigDlg, m_pageSurvey.m_pConfigDlg}) {
    if (!d) continue;
    d->m_pAdapter = nullptr;
    if (d == m_pConnectDlg) m_pConnectDlg = nullptr;
  }
}

void CWcPanelDlg::RecreateConfigDialogs() {
  // Dialogs that ended their run while the card was away can go now.
  std::erase_if(m_retiredDialogs, [this](const std::unique_ptr<CConfigurationDlg>& d) {
    if (ConfigDialogInUse(d.get())) return false;
    if (d.get() == m_pConnectDlg) m_pConnectDlg = nullptr;
    return true;
  });
  auto replace = [this](CConfigurationDlg*& slot, int first, int last) {
    if (slot) {
      // A connection still waiting for timer 257 was asked for on the adapter just
      // deleted; it is dropped rather than carried out through a released dialog.
      if (slot == m_pConnectDlg) m_pConnectDlg = nullptr;
      if (ConfigDialogInUse(slot)) {
        // Still running: it outlives the adapter it was made for.
        slot->m_pAdapter = nullptr;
        m_retiredDialogs.emplace_back(slot);
      } else {
        delete slot;
      }
    }
    slot = new CConfigurationDlg(m_pAdapter, first, last);
    slot->m_pMainWnd = this;
  };
  replace(m_pageStatus.m_pConfigDlg, m_pageStatus.m_iFirstChannel, m_pageStatus.m_iLastChannel);
  replace(m_pageSurvey.m_pConfigDlg, m_pageSurvey.m_iFirstChannel, m_pageSurvey.m_iLastChannel);
  if (m_bDualBand) {
    m_pageStatus.m_pConfigDlg->m_bandCaps = 7;
    m_pageSurvey.m_pConfigDlg->m_bandCaps = 7;
    m_pageSurvey.m_pConfigDlg->m_pPageGeneral->m_iChipCode = 7;
  }
}

void CWcPanelDlg::ReleaseConfigDialog(CConfigurationDlg*& dlg, int result) {
  if (!dlg) return;
  if (dlg == m_pConnectDlg) m_pConnectDlg = nullptr;
  if (dlg->IsModal()) {
    // Still running: it ends now and is released by the next selection (its page
    // reads it once its run returns).
    dlg->EndDialog(result);
    return;
  }
  if (ConfigDialogInUse(dlg)) {
    // A connection is being carried out through it: it goes once that is done.
    dlg->m_pAdapter = nullptr;
    m_retiredDialogs.emplace_back(dlg);
  } else {
    delete dlg;
  }
  dlg = nullptr;
}

void CWcPanelDlg::CloseCard() {
  ++m_nCardChanges;
  m_pageStatus.StopTimer(CConfig::TIMER_STATUS);
  m_pageStatus.StopTimer(CConfig::TIMER_REFRESH);
  m_pageStatus.StopTimer(CConfig::TIMER_SCAN_STATE);
  if (m_pageRadio.GetSafeHwnd()) m_pageRadio.KillTimer(254);
  for (UINT id : {TIMER_REDISCOVER, TIMER_HIDE, TIMER_LINK_WATCH, TIMER_CONNECT, TIMER_ZERO_CONFIG}) KillTimer(id);
  m_nLinkWatchTicks = 0;

  m_pageStatus.ForgetLinkDetails();
  m_pageStatistics.StopTimer();

  DeleteTrayIcon();

  m_pageStatus.m_bWindowHidden = TRUE;
  ShowWindow(SW_HIDE);

  ReleaseConfigDialog(m_pageSurvey.m_pConfigDlg, 4);
  ReleaseConfigDialog(m_pageStatus.m_pConfigDlg, 5);

  m_cards.clear();
  delete m_pTrayProfileName;
  m_pTrayProfileName = nullptr;
  delete m_pCardManager;
  m_pCardManager = nullptr;

  if (m_pAdapter) {
    MSG msg;
    PeekMessage(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE);
    // Every page loses the adapter, not only Statistics: a page timer that still
    // runs (Site Survey, Station List) must not reach a deleted object.
    ReleaseAdapter();
  }
  m_selectedCard.reset();
}

// Gives every page and the access-control object the adapter, or takes it away.
void CWcPanelDlg::SetPagesAdapter(CWlanAdapter* adapter) {
  for (CWcPage* page : Pages()) page->SetAdapter(adapter);
}

void CWcPanelDlg::SetPagesCardRemoved(BOOL removed) {
  for (CWcPage* page : Pages()) page->SetCardRemoved(removed);
}

std::vector<CWcPage*> CWcPanelDlg::Pages() {
  std::vector<CWcPage*> pages{&m_pageStatus, &m_pageSurvey, &m_pageStations, &m_pageStatistics,
                              &m_pageRadio,  &m_pageQos,    &m_pageAbout};
  if (m_pAccessControl) pages.push_back(m_pAccessControl);
  return pages;
}

BOOL CWcPanelDlg::OnDeviceChange(UINT eventType, DWORD_PTR data) {
  // The driver needs a moment after an arrival before it answers.
  Sleep(1000);
  m_bDeviceEvent = TRUE;
  const auto* header = reinterpret_cast<const wc::dev::DeviceBroadcastHeader*>(data);
  const bool isInterface = header && header->dbch_devicetype == wc::dev::DBT_DEVTYP_DEVICEINTERFACE;

  if (eventType == DBT_DEVICEREMOVECOMPLETE) {
    m_bRemovalSeen = TRUE;
    m_bLastEventRemoval = TRUE;
    if (isInterface) {
      const auto* rec = reinterpret_cast<const wc::dev::DeviceBroadcastInterface*>(header);
      std::string name(rec->dbcc_name);
      GUID removed;
      // The name ends with the interface GUID in braces: 36 characters before the closing one.
      if (name.size() >= 37 && wc::UuidFromString(name.substr(name.size() - 37, 36), &removed) && CardOpen() &&
          removed == m_guidCard) {
        CloseCard();
        m_bCardRemoved = TRUE;
        SetPagesCardRemoved(TRUE);
      }
    }
  } else if (eventType == DBT_DEVICEARRIVAL) {
    m_bLastEventRemoval = FALSE;
    if (isInterface || OsKind() <= OS_KIND_2000) {
      if (!CardOpen()) {
        if (OsKind() == OS_KIND_98) {
          if (!m_bDiscoveryPending) {
            m_bDiscoveryPending = TRUE;
            SetTimer(TIMER_REDISCOVER, kRediscoverMs);
          }
        } else if (SelectCard()) {
          if (m_bRadioOn) {
            if (!m_bZeroConfigOwnsCard) {
              m_bStartupRestoreDone = TRUE;
              RestoreDriverState();
            }
            m_pageStatus.RefreshStatus(TRUE);
            m_pageStatistics.ResetBaseline();
            if (m_pAdapter) m_pAdapter->SetCfbMode(0);
            ApplyAccessControl();
            if (m_sheet.GetSafeHwnd()) m_sheet.SetActivePage(0);
          }
          m_bCardRemoved = FALSE;
          SetPagesCardRemoved(FALSE);
        }
      }
    }
  }

  ensureCardManager();
  if (OsKind() == OS_KIND_98) SelectCard();
  return 0;
}

void CWcPanelDlg::OnCardComboChange() {
  m_bUserPickedCard = TRUE;
  m_nCardIndex = m_cardCombo.GetCurSel();
  m_nCardCountAtPick = static_cast<int>(m_cards.size());
  if (SelectCard()) {
    m_pageStatus.RefreshStatus(TRUE);
    if (!m_bStartupRestoreDone && CardOpen() &&
        ((OsKind() == OS_KIND_XP && !m_bCardRemoved) || (OsKind() != OS_KIND_XP && !m_bLastEventRemoval)))
      RestoreDriverState();
    m_pageStatus.OnSetActive();
    SendMessage(WM_SET_PAGE_LAYOUT, m_pageStatus.m_iNetworkType == 2 ? 2 : 1);
    if (m_pageRadio.m_bInitialised) m_pageRadio.OnSetActive();
    m_pageAbout.m_nShown = 0;
    if (m_pAdapter) m_pAdapter->SetCfbMode(0);
  }
  m_bDeviceEvent = FALSE;
  m_bUserPickedCard = FALSE;
}
