#include "shell/WcPanelDlg.h"

#include <cstring>

#include "driver/WlanAdapter.h"
#include "platform/registry/registry.h"
#include "platform/system/dynlib.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileStore.h"
#include "shell/AboutDlg.h"
#include "shell/ProgressDlg.h"
#include "res/resource.h"
#include "res/messages.h"
#include "shell/WcPanelApp.h"

using namespace wc::res;

namespace {
// The text handed to the optional library's start-up hook (16 characters).
constexpr char kScmPropText[] = "WcPanelUtility01";
// 17 is the 16 characters plus the terminating NUL; a text of another length stops the build.
static_assert(sizeof kScmPropText == 17);
}  // namespace

CWcPanelDlg::CWcPanelDlg(CWnd* parent) : CDialog(IDD, parent) {
  m_pCardManager = std::make_unique<CCardManager>();
  m_uOsKind = m_pCardManager->OsKind;
  m_hIcon = LoadIcon(IDR_MAINFRAME);
  m_pageSurvey.SetDialogKeeper(&m_dialogs);
  ON_MESSAGE(WM_START_LINK_WATCH, &CWcPanelDlg::OnStartLinkWatch);
  ON_MESSAGE(WM_TRAY_STATUS, &CWcPanelDlg::OnTrayStatus);
  ON_MESSAGE(WM_PROFILE_STORE, &CWcPanelDlg::OnProfileStore);
  ON_MESSAGE(WM_CARD_GONE, &CWcPanelDlg::OnCardGone);
  ON_MESSAGE(WM_MEDIA_CHANGED, &CWcPanelDlg::OnMediaChanged);
  ON_MESSAGE(WM_SHOW_PROFILE, &CWcPanelDlg::OnShowProfile);
  ON_MESSAGE(WM_SET_PAGE_LAYOUT, &CWcPanelDlg::OnSetPageLayout);
  ON_MESSAGE(WM_CONNECT_PROFILE, &CWcPanelDlg::OnConnectProfile);
  ON_MESSAGE(WM_SET_RADIO, &CWcPanelDlg::OnSetRadio);
  ON_MESSAGE(WM_REG_DOMAIN_CHANGED, &CWcPanelDlg::OnRegDomainChanged);
  ON_MESSAGE(WM_RELOAD_PROFILES, &CWcPanelDlg::OnReloadProfiles);
  ON_MESSAGE(WM_ACL_STORE, &CWcPanelDlg::OnAclStore);
  ON_MESSAGE(WM_ACL_ADD_STATION, &CWcPanelDlg::OnAclAddStation);
  ON_REGISTERED_MESSAGE(WM_CARD_SELECTED, &CWcPanelDlg::OnCardSelected);
  ON_REGISTERED_MESSAGE(WM_TRAY_CALLBACK, &CWcPanelDlg::OnTrayCallback);
  ON_BN_CLICKED(IDC_HIDE, &CWcPanelDlg::OnHide);
  ON_CBN_SELCHANGE(IDC_CARD_COMBO, &CWcPanelDlg::OnCardComboChange);
}

CWcPanelDlg::~CWcPanelDlg() {
  if (m_card.devNotify) wc::dev::UnregisterDeviceNotification(m_card.devNotify);
  m_pCardManager.reset();
  m_pAdapter.reset();
  m_pAccessControl.reset();
  m_pageStatus.m_pConfigDlg = nullptr;
  m_pageSurvey.m_pConfigDlg = nullptr;
  m_dialogs.Clear();
}

void CWcPanelDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_CARD_COMBO, m_cardCombo);
}

BOOL CWcPanelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  g_hMainWnd = m_hWnd;

  std::string about = LoadString(IDS_ABOUTBOX);
  if (!about.empty()) {
    if (CMenu* sys = GetSystemMenu(FALSE)) {
      sys->AppendMenu(MF_SEPARATOR);
      sys->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  // Optional outside library: called once if present, silently skipped otherwise.
  {
    wc::sys::ScopedLibrary lib("VuzEdorEvov.dll");
    if (lib) {
      if (auto detect = lib.proc<int (*)(const char*)>("DetectScmProp")) detect(kScmPropText);
    }
  }

  RegisterLanNotifications();

  m_pAccessControl = std::make_unique<CAccessControl>(this, m_pAdapter.get());
  for (int i = 0; i < 4; ++i) m_tray.stateIcons[i] = LoadIcon(IDI_LINK_BEST + i);

  // Without a usable card the start goes on; the pages then show no driver data.
  SelectCard();
  if (m_pAdapter && (!m_zeroConfig.ownsCard || OsKind() < OS_KIND_XP)) {
    m_radio.startupRestoreDone = FALSE;
    RestoreDriverState();
    m_radio.startupRestoreDone = TRUE;
  }

  m_pageSurvey.m_profileNames.clear();
  LoadProfileNames();

  for (CWcPage* page : Pages()) page->SetMainWnd(this);
  // The Site Survey page's Rescan waits in the progress dialog while the card scans.
  m_pageSurvey.SetScanProgress([] {
    CProgressDlg progress;
    progress.DoModal();
  });

  if (!m_bTestMode) m_sheet.EnableStackedTabs(FALSE);
  m_sheet.AddPage(&m_pageStatus);
  m_sheet.AddPage(&m_pageSurvey);
  m_sheet.AddPage(&m_pageRadio);
  m_sheet.AddPage(&m_pageQos);
  m_sheet.AddPage(&m_pageStatistics);
  m_sheet.AddPage(&m_pageAbout);
  m_bRadioQosPages = TRUE;

  m_sheet.Create(this, WS_CHILD | WS_VISIBLE, WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
  m_sheet.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  m_sheet.ModifyStyle(0, WS_TABSTOP);

  m_pageStatus.m_uOsKind = OsKind();

  if (CWnd* place = GetDlgItem(IDC_SHEET_PLACEHOLDER)) {
    RECT rc{};
    place->GetWindowRect(&rc);
    ScreenToClient(&rc);
    m_sheet.SetWindowPos(nullptr, rc.left - 7, rc.top - 7, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  if (!m_radio.on) {
    m_pageStatus.StopTimer(CConfig::TIMER_STATUS);
    m_pageStatus.StopTimer(CConfig::TIMER_SCAN_STATE);
  }

  // The program starts hidden behind its notification icon: the window is not
  // mapped at all (showing it minimised and hiding it at the first tick flashes it
  // at every login). Without an icon (no card) it starts minimised, where the user
  // can reach it; a desktop without a notification area could never bring the
  // window back, so there it is shown, as it is for --show.
  if (m_bStartShown || !IsNotificationAreaAvailable()) {
    ShowMainWindow();
  } else if (!m_tray.iconRemoved) {
    m_pageStatus.m_bWindowHidden = TRUE;
    ShowWindow(SW_HIDE);
  } else {
    ShowWindow(SW_SHOWMINNOACTIVE);
  }
  // The icon a hidden start put on the tray first is the card's by now; without a
  // card there is none.
  DiscardEarlyTrayIcon();
  if (!m_bStartShown) SetTimer(TIMER_HIDE, kHideMs);
  return TRUE;
}

void CWcPanelDlg::OnShowRequest() {
  if (!GetSafeHwnd()) {
    m_bStartShown = TRUE;
    return;
  }
  KillTimer(TIMER_HIDE);
  ShowMainWindow();
}

void CWcPanelDlg::BroadcastCardSelected() {
  ::wc::ui::PostMessage(HWND_BROADCAST, WM_CARD_SELECTED, static_cast<WPARAM>(m_hWnd), 0);
}

LRESULT CWcPanelDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SHUTDOWN_REQUEST) {
    DeleteTrayIcon();
    EndDialog(0);
    // Whatever box or dialog is up ends too, so that the run returns now.
    RequestShutdown();
    return 0;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDC_APPLY) {
    // The Enter accelerator arrives with notification code 1, a button click with 0.
    OnApply();
    return 0;
  }
  if (msg == WM_QUERYDRAGICON) return reinterpret_cast<LRESULT>(m_hIcon);
  return CDialog::WindowProc(msg, wParam, lParam);
}

LRESULT CWcPanelDlg::OnCardSelected(WPARAM wParam, LPARAM) {
  // The broadcast comes back to its sender too, so the window's own handle is ignored. OnOK is not
  // overridden to hide, unlike OnCancel, so it really ends the run.
  if (static_cast<HWND>(wParam) != m_hWnd) OnOK();
  return 0;
}

void CWcPanelDlg::OnDestroy() {
  CDialog::OnDestroy();
  DeleteTrayIcon();
  if (OsKind() != OS_KIND_98 && m_card.devNotify) {
    wc::dev::UnregisterDeviceNotification(m_card.devNotify);
    m_card.devNotify = nullptr;
  }
  // ProcessMessageFilter would otherwise go on translating accelerators for a destroyed window.
  // The comparison leaves a handle published by another window alone.
  if (g_hMainWnd == m_hWnd) g_hMainWnd = 0;
}

void CWcPanelDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // The system uses the low four bits of a system command id, so they are masked off: 0x0013
  // compares as 0x0010. IDM_ABOUTBOX must therefore have those bits clear.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lParam);
}

void CWcPanelDlg::OnPaint() {
  // A minimised window is drawn by the window manager from the icon set in
  // OnInitDialog; otherwise the dialog paints as usual.
  CDialog::OnPaint();
}

void CWcPanelDlg::OnClose() {
  if (IsNotificationAreaAvailable()) {
    OnHide();
    return;
  }
  // No icon to open the window again or to end the program from: Close ends it.
  DeleteTrayIcon();
  EndDialog(0);
}

void CWcPanelDlg::OnCancel() { OnHide(); }

void CWcPanelDlg::OnHide() {
  if (!IsNotificationAreaAvailable()) {
    // The window manager keeps a minimised window in reach (a desktop without
    // one leaves the window as it is).
    ShowWindow(SW_MINIMIZE);
    return;
  }
  m_pageStatus.m_bWindowHidden = TRUE;
  ShowWindow(SW_HIDE);
}

void CWcPanelDlg::ShowMainWindow() {
  SetForegroundWindow();
  ShowWindow(SW_SHOWNORMAL);
  m_pageStatus.m_bWindowHidden = FALSE;
}

void CWcPanelDlg::OnApply() {
  auto pressIfWaiting = [](CConfigurationDlg* dlg, std::initializer_list<int> modes) {
    if (!dlg || !dlg->m_pPageGeneral || !dlg->m_pPageGeneral->m_bDialogOpen) return;
    int mode = dlg->m_iMode;
    bool accepted = false;
    for (int m : modes) accepted = accepted || m == mode;
    // Apply is pressed only for a dialog that has a window, an SSID and an accepted mode. The open
    // flag is cleared either way, so a further Enter does nothing until it is set again.
    if (!dlg->m_pPageGeneral->m_strSsid.empty() && accepted && dlg->GetSafeHwnd()) dlg->PressButton(IDC_CFG_APPLY);
    dlg->m_pPageGeneral->m_bDialogOpen = FALSE;
  };
  pressIfWaiting(m_pageStatus.m_pConfigDlg, {CFG_MODE_CURRENT});
  pressIfWaiting(m_pageSurvey.m_pConfigDlg, {CFG_MODE_CONNECT, CFG_MODE_EDIT_PROFILE});
}

void CWcPanelDlg::removePage(CPropertyPage* page) {
  // Null and pages not in the sheet are ignored, so callers need not track which pages are
  // present.
  if (page && m_sheet.GetPageIndex(page) >= 0) m_sheet.RemovePage(page);
}

std::vector<CPropertyPage*> CWcPanelDlg::LayoutPages(bool accessPoint) {
  std::vector<CPropertyPage*> pages{&m_pageStatus};
  if (accessPoint) {
    pages.push_back(&m_pageStations);
    if (m_pAccessControl && m_card.traits.accessControl) pages.push_back(m_pAccessControl.get());
  } else {
    pages.push_back(&m_pageSurvey);
  }
  if (m_card.traits.radioQosPages) {
    pages.push_back(&m_pageRadio);
    pages.push_back(&m_pageQos);
  }
  pages.push_back(&m_pageStatistics);
  pages.push_back(&m_pageAbout);
  return pages;
}

// The tab row is made the layout of the selected card for the station (1) or
// access-point (2) page set, whatever it held before (another family's pages
// included). -1 when the row already was that set (its second page the set's
// first), though pages of another family are still put right.
LRESULT CWcPanelDlg::OnSetPageLayout(WPARAM wParam, LPARAM) {
  UpdateData(TRUE);
  CConfigurationDlg* statusDlg = m_pageStatus.m_pConfigDlg;
  if (wParam != PAGE_LAYOUT_STATION && wParam != PAGE_LAYOUT_ACCESS_POINT) {
    if (statusDlg) statusDlg->m_bStation = 0;
    return 0;
  }
  const bool accessPoint = wParam == PAGE_LAYOUT_ACCESS_POINT;
  if (statusDlg) statusDlg->m_bStation = accessPoint ? 0 : 1;
  m_pageStatus.ShowSignalControls(accessPoint ? FALSE : TRUE);
  const std::vector<CPropertyPage*> wanted = LayoutPages(accessPoint);
  std::vector<CPropertyPage*> shown;
  for (int i = 0; i < m_sheet.GetPageCount(); ++i) shown.push_back(m_sheet.GetPage(i));
  const bool sameSet = shown.size() > 1 && shown[1] == wanted[1];
  if (shown != wanted) {
    // Every page but Status goes, then the layout's pages come in their order.
    while (m_sheet.GetPageCount() > 1) m_sheet.RemovePage(m_sheet.GetPage(m_sheet.GetPageCount() - 1));
    for (std::size_t i = 1; i < wanted.size(); ++i) m_sheet.AddPage(wanted[i]);
    m_bRadioQosPages = m_sheet.GetPageIndex(&m_pageRadio) >= 0 ? TRUE : FALSE;
  }
  return sameSet ? -1 : 0;
}

LRESULT CWcPanelDlg::OnReloadProfiles(WPARAM, LPARAM) {
  // Appends without emptying the list, so the sender clears it first, as ShowTrayMenu does;
  // otherwise each name would appear twice.
  LoadProfileNames();
  return 1;
}

void CWcPanelDlg::LoadProfileNames() { wc::profiles::EnumerateProfileNames(&m_pageSurvey.m_profileNames); }
