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
}  // namespace

void CWcPanelDlg::ensureCardManager() {
  if (!m_pCardManager) {
    m_pCardManager = std::make_unique<CCardManager>();
    m_uOsKind = m_pCardManager->OsKind;
  }
}

void CWcPanelDlg::RegisterLanNotifications() {
  wc::dev::DeviceInterfaceFilter filter;
  // Events arrive from the loop; the handler gets them as WM_DEVICECHANGE, the
  // record valid only during the call.
  m_card.devNotify = wc::dev::RegisterDeviceNotification(
      [this](UINT eventType, const wc::dev::DeviceBroadcastHeader* data) {
        if (m_hWnd) SendMessage(WM_DEVICECHANGE, eventType, reinterpret_cast<LPARAM>(data));
      },
      &filter, wc::dev::DEVICE_NOTIFY_WINDOW_HANDLE);
  if (!m_card.devNotify) {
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
  const unsigned change = ++m_card.changes;
  auto overtaken = [this, change] { return m_card.changes != change; };
  m_pCardManager->EnumerateCards();
  const BOOL accepted = m_pCardManager->CheckInterfaceVersions(m_card.cards);
  if (overtaken() || !accepted) return FALSE;

  const int count = static_cast<int>(m_card.cards.size());
  // Windows ME reports a card again when nothing changed; the same set is not reselected.
  if (OsKind() == OS_KIND_ME &&
      ((m_card.countAtPick == 1 && count == 1) || (m_card.deviceEvent && m_card.countAtPick == 2 && count == 2)))
    return FALSE;

  if (m_cardCombo.GetSafeHwnd()) {
    m_cardCombo.EnableWindow(count > 1);
    m_cardCombo.ResetContent();
    int i = 0;
    for (const auto& c : m_card.cards) m_cardCombo.InsertString(i++, c->m_strFriendlyName);
  }
  if (!(m_card.userPicked && !m_card.removalSeen) && count == 1) m_card.index = 0;
  if (m_cardCombo.GetSafeHwnd()) m_cardCombo.SetCurSel(m_card.index);

  const CCardInfo* picked = CCardManager::GetSelectedCard(m_card.cards, m_card.index);
  // The adapter keeps its own copy of the record: the next enumeration replaces
  // the manager's records even when it ends up keeping this card open.
  auto card = std::make_unique<CCardInfo>(*picked);

  // The GUID is the text between the braces of the device name.
  std::string guid = card->m_strDeviceName;
  if (auto open = guid.find('{'); open != std::string::npos) guid.erase(0, open + 1);
  if (auto close = guid.find('}'); close != std::string::npos) guid.erase(close);
  // The same card chosen again while it stays open keeps the name the Status page
  // shows; another card, or one found again after it closed, is named by what it
  // took, not by what the card before it did.
  const bool sameCardOpen = m_pAdapter && guid == m_card.guidText;
  m_card.guidText = guid;
  m_pageStatus.m_strAdapterGuid = guid;
  if (!sameCardOpen) m_pageStatus.SetProfileName(HeldProfileName());
  m_card.guid = GUID{};
  wc::UuidFromString(guid, &m_card.guid);

  ChipFamily family = card->m_iChipFamily;
  if (const ChipFamily model = ChipFamilyFromModelCode(card->m_strFriendlyName); model != ChipFamily::None)
    family = model;
  // Everything the program does differently by family follows from these two.
  m_card.family = family;
  m_card.traits = ChipTraitsOf(family);
  ReleaseAdapter();

  m_pAdapter = CreateWlanAdapter(m_card.family, card->m_strDeviceName);
  if (!m_pAdapter->ChannelOpen()) {
    // The driver would not open the card it had just answered for: an adapter
    // object that can reach nothing would keep the card for good. The card is
    // closed as a lost one; the request library watches the refused open and
    // reports the card once it opens.
    CloseCard();
    return FALSE;
  }
  // The family the Status page's adapter object answers for.
  m_pageStatus.m_iChipFamily = m_card.traits.driverFamily;

  m_card.driverKey = card->m_strDriverKey;
  m_pAdapter->SetDriverKey(m_card.driverKey);
  m_card.selected = std::move(card);
  m_pAdapter->SetCardInfo(m_card.selected.get());
  m_pAdapter->SetOsKind(static_cast<int>(OsKind()));

  if (!m_pAccessControl) m_pAccessControl = std::make_unique<CAccessControl>(this, m_pAdapter.get());
  SetPagesAdapter(m_pAdapter.get());

  if (OsKind() == OS_KIND_XP) {
    ZeroConfigReapplyStoredChoice();
    if (overtaken()) return FALSE;
  }

  std::string radio;
  BOOL read = m_pAdapter->ReadDriverParam("RadioOn", &radio, FALSE);
  if (radio == "1") {
    m_radio.on = TRUE;
    SetRadioPageFlags(TRUE);
  } else if (radio == "0") {
    m_radio.on = FALSE;
    SetRadioPageFlags(FALSE);
  } else if (!read || radio.empty()) {
    m_radio.on = m_card.traits.softwareRadio;
    SetRadioPageFlags(m_radio.on);
  } else {
    m_radio.on = TRUE;
  }

  RecreateConfigDialogs();

  UpdateTrayIcon(kTrayTip, IDR_MAINFRAME, NIM_ADD);
  m_tray.iconRemoved = FALSE;

  if (OsKind() == OS_KIND_XP) {
    ZeroConfigQueryAtSelection();
    if (overtaken()) return FALSE;
  }

  // A window hidden while a notification area was there (one that went away
  // since) is shown again with the card: nothing else could bring it back.
  if (m_sheet.GetSafeHwnd() && !IsWindowVisible() && !IsNotificationAreaAvailable()) {
    ShowWindow(SW_SHOWNA);
    m_pageStatus.m_bWindowHidden = FALSE;
  }
  m_linkEvents.OnCardSelected(m_card.selected ? m_card.selected->m_strFriendlyName : std::string());
  ArmPendingApply();
  return TRUE;
}

void CWcPanelDlg::ShowCardGone() {
  if (!m_hWnd) return;
  if (!IsWindowVisible()) {
    ShowWindow(SW_SHOWNA);
    m_pageStatus.m_bWindowHidden = FALSE;
  }
  m_pageStatus.ShowNoCard(kCardGoneText);
}

void CWcPanelDlg::ReleaseAdapter() {
  if (!m_pAdapter) return;
  // Nothing keeps the deleted object until the next selection hands out its new
  // one: a box of that selection runs the loop, so page timers and timer 257 may
  // fire in between. A connection waiting on one of the keeper's dialogs was asked
  // for on the old adapter; it is dropped.
  if (m_dialogs.Holds(m_monitor.connectDlg)) m_monitor.connectDlg = nullptr;
  m_dialogs.ForgetAdapter(m_pAdapter.get());
  m_pAdapter.reset();
  SetPagesAdapter(nullptr);
}

void CWcPanelDlg::RecreateConfigDialogs() {
  // A connection still waiting for timer 257 was asked for on the adapter just
  // deleted; it is dropped rather than carried out through a released dialog (a
  // dialog still running outlives the adapter it was made for, in the keeper).
  if (m_dialogs.Holds(m_monitor.connectDlg)) m_monitor.connectDlg = nullptr;
  using K = CConfigDialogKeeper;
  m_pageStatus.m_pConfigDlg = m_dialogs.Replace(K::kStatusPage, m_pAdapter.get(), m_pageStatus.m_iFirstChannel,
                                                m_pageStatus.m_iLastChannel, this);
  m_pageSurvey.m_pConfigDlg = m_dialogs.Replace(K::kSurveyPage, m_pAdapter.get(), m_pageSurvey.m_iFirstChannel,
                                                m_pageSurvey.m_iLastChannel, this);
  if (m_card.traits.band5GHz) {
    m_pageStatus.m_pConfigDlg->m_bandCaps = CConfigurationDlg::kDualBandCaps;
    m_pageSurvey.m_pConfigDlg->m_bandCaps = CConfigurationDlg::kDualBandCaps;
    m_pageSurvey.m_pConfigDlg->m_pPageGeneral->m_iChipCode = ChipFamily::DualBand;
  }
}

void CWcPanelDlg::CloseCard() {
  ++m_card.changes;
  m_linkEvents.OnCardClosed();
  m_pageStatus.StopTimer(CConfig::TIMER_STATUS);
  m_pageStatus.StopTimer(CConfig::TIMER_REFRESH);
  m_pageStatus.StopTimer(CConfig::TIMER_SCAN_STATE);
  if (m_pageRadio.GetSafeHwnd()) m_pageRadio.KillTimer(254);
  for (UINT id : {TIMER_REDISCOVER, TIMER_HIDE, TIMER_LINK_WATCH, TIMER_CONNECT, TIMER_ZERO_CONFIG}) KillTimer(id);
  m_monitor.linkWatchTicks = 0;

  m_pageStatus.ForgetLinkDetails();
  m_pageStatistics.StopTimer();

  DeleteTrayIcon();

  // Hidden only where the notification icon brings the window back once the card
  // is back. Without a notification area nothing could: the window stays (or
  // comes back) and says that the card is gone.
  if (IsNotificationAreaAvailable()) {
    m_pageStatus.m_bWindowHidden = TRUE;
    ShowWindow(SW_HIDE);
  } else {
    ShowCardGone();
  }

  if (m_dialogs.Holds(m_monitor.connectDlg)) m_monitor.connectDlg = nullptr;
  m_pageSurvey.m_pConfigDlg = m_dialogs.Release(CConfigDialogKeeper::kSurveyPage, m_pageSurvey.m_pConfigDlg, 4);
  m_pageStatus.m_pConfigDlg = m_dialogs.Release(CConfigDialogKeeper::kStatusPage, m_pageStatus.m_pConfigDlg, 5);

  m_card.cards.clear();
  m_tray.profileName.reset();
  m_pCardManager.reset();

  if (m_pAdapter) {
    MSG msg;
    PeekMessage(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE);
    // Every page loses the adapter, not only Statistics: a page timer that still
    // runs (Site Survey, Station List) must not reach a deleted object.
    ReleaseAdapter();
  }
  m_card.selected.reset();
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
  if (m_pAccessControl) pages.push_back(m_pAccessControl.get());
  return pages;
}

BOOL CWcPanelDlg::OnDeviceChange(UINT eventType, DWORD_PTR data) {
  // The driver needs a moment after an arrival before it answers.
  Sleep(1000);
  m_card.deviceEvent = TRUE;
  const auto* header = reinterpret_cast<const wc::dev::DeviceBroadcastHeader*>(data);
  const bool isInterface = header && header->dbch_devicetype == wc::dev::DBT_DEVTYP_DEVICEINTERFACE;

  if (eventType == DBT_DEVICEREMOVECOMPLETE) {
    m_card.removalSeen = TRUE;
    m_card.lastEventRemoval = TRUE;
    if (isInterface) {
      const auto* rec = reinterpret_cast<const wc::dev::DeviceBroadcastInterface*>(header);
      std::string name(rec->dbcc_name);
      GUID removed;
      // The name ends with the interface GUID in braces: 36 characters before the closing one.
      if (name.size() >= 37 && wc::UuidFromString(name.substr(name.size() - 37, 36), &removed) && CardOpen() &&
          removed == m_card.guid) {
        const std::string card = m_card.selected ? m_card.selected->m_strFriendlyName : std::string();
        CloseCard();
        m_card.removed = TRUE;
        SetPagesCardRemoved(TRUE);
        m_linkEvents.OnCardRemoved(card);
      }
    }
  } else if (eventType == DBT_DEVICEARRIVAL) {
    m_card.lastEventRemoval = FALSE;
    if (isInterface || OsKind() <= OS_KIND_2000) {
      if (!CardOpen()) {
        if (OsKind() == OS_KIND_98) {
          if (!m_monitor.discoveryPending) {
            m_monitor.discoveryPending = TRUE;
            SetTimer(TIMER_REDISCOVER, kRediscoverMs);
          }
        } else if (SelectCard()) {
          if (m_radio.on) {
            if (!m_zeroConfig.ownsCard) {
              m_radio.startupRestoreDone = TRUE;
              RestoreDriverState();
            }
            // The card that came may be another one, of another family or role.
            ShowSelectedCard();
            m_pageStatistics.ResetBaseline();
            if (m_pAdapter) m_pAdapter->SetCfbMode(0);
            ApplyAccessControl();
            if (m_sheet.GetSafeHwnd()) m_sheet.SetActivePage(0);
          } else {
            // A card that comes with its radio off is neither restored nor
            // configured, but the Status page and the tab row show it, not the
            // card before.
            ShowSelectedCard();
          }
          m_card.removed = FALSE;
          SetPagesCardRemoved(FALSE);
          if (CardOpen()) m_linkEvents.OnCardInserted(m_card.selected ? m_card.selected->m_strFriendlyName : "");
        }
      }
    }
  }

  ensureCardManager();
  if (OsKind() == OS_KIND_98) ReselectCard();
  return 0;
}

std::string CWcPanelDlg::OpenCardName() const {
  return CardOpen() && m_card.selected ? m_card.selected->m_strDeviceName : std::string();
}

// The oldest systems select again at every device event, whatever it was. The
// card it opens may be another one, of another family or role, than the card open
// before (or none was open): the pages then show it, as after a pick in the combo
// box, and an access point enforces its stored lists. The same card selected
// again leaves the pages, the page the user is on and the driver as they are.
void CWcPanelDlg::ReselectCard() {
  const std::string before = OpenCardName();
  if (SelectCard() && CardOpen() && OpenCardName() != before) {
    ShowSelectedCard();
    ApplyAccessControlToSelectedAccessPoint();
  }
}

void CWcPanelDlg::ShowSelectedCard() {
  m_pageStatus.RefreshStatus(TRUE);
  if (CardOpen()) SendSelectedCardLayout();
}

void CWcPanelDlg::SendSelectedCardLayout() {
  SendMessage(WM_SET_PAGE_LAYOUT, m_pageStatus.m_iNetworkType == 2 ? PAGE_LAYOUT_ACCESS_POINT : PAGE_LAYOUT_STATION);
}

void CWcPanelDlg::OnCardComboChange() {
  m_card.userPicked = TRUE;
  m_card.index = m_cardCombo.GetCurSel();
  m_card.countAtPick = static_cast<int>(m_card.cards.size());
  if (SelectCard()) {
    m_pageStatus.RefreshStatus(TRUE);
    if (!m_radio.startupRestoreDone && CardOpen() &&
        ((OsKind() == OS_KIND_XP && !m_card.removed) || (OsKind() != OS_KIND_XP && !m_card.lastEventRemoval)))
      RestoreDriverState();
    m_pageStatus.OnSetActive();
    SendMessage(WM_SET_PAGE_LAYOUT, m_pageStatus.m_iNetworkType == 2 ? PAGE_LAYOUT_ACCESS_POINT : PAGE_LAYOUT_STATION);
    ApplyAccessControlToSelectedAccessPoint();
    if (m_pageRadio.m_bInitialised) m_pageRadio.OnSetActive();
    m_pageAbout.m_nShown = 0;
    if (m_pAdapter) m_pAdapter->SetCfbMode(0);
    // A card picked here after a removal is open: the monitor's ticks run for it.
    if (CardOpen()) {
      m_card.removed = FALSE;
      SetPagesCardRemoved(FALSE);
    }
  }
  m_card.deviceEvent = FALSE;
  m_card.userPicked = FALSE;
}
