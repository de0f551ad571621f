#include "pages/Config.h"

#include "driver/WlanAdapter.h"
#include "pages/LinkHistory.h"
#include "platform/base/strutil.h"
#include "platform/ndis/driver.h"
#include "profiles/ConfigurationDlg.h"
#include "res/dialog_136_status.h"
#include "res/messages.h"

using namespace wc::res;

namespace {

// Controls that the access-point layout hides: the two level bars, the signal
// and link labels and the link-status field.
const int kSignalControls[] = {IDC_STATUS_SIGNAL_BAR, IDC_STATUS_QUALITY_BAR,  IDC_STATUS_SIGNAL_LABEL,
                               IDC_STATUS_DBM,        IDC_STATUS_QUALITY_LABEL, IDC_STATUS_LINK_LABEL,
                               IDC_STATUS_LINK};

constexpr char kDefaultProfile[] = "(default)";
constexpr char kSsidParam[] = "Ssid";

std::string ConnectedText(const std::string& bssid) { return "Connected: " + bssid; }

}  // namespace

namespace {

// The tooltip's last line names what runs the card, so that the simulation is
// never taken for the user's own card.
std::string DriverLine() {
  const auto driver = wc::ndis::installedDriver();
  const std::string name = driver ? driver->name() : std::string();
  return name.empty() ? std::string() : "\r\nDriver: " + name;
}

}  // namespace

CConfig::CConfig() : CWcPage(IDD), m_pTipText(std::make_unique<std::string>()) {
  ON_BN_CLICKED(IDC_STATUS_CONFIGURATION, &CConfig::OnConfiguration);
  ON_CONTROL(STN_DBLCLK, IDC_STATUS_SIGNAL_BAR, &CConfig::OnLevelBarDblClk);
  ON_CONTROL(STN_DBLCLK, IDC_STATUS_QUALITY_BAR, &CConfig::OnLevelBarDblClk);
}

void CLevelBar::OnLButtonDblClk(UINT, CPoint) {
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), STN_DBLCLK), static_cast<LPARAM>(m_hWnd));
}

void CConfig::OnLevelBarDblClk() { PostToMain(WM_SHOW_LINK_HISTORY, 0, 0); }

void CConfig::SetAdapter(CWlanAdapter* adapter) {
  if (m_pHistory && adapter != m_pAdapter) {
    const std::uint64_t now = uiLoop().nowMs();
    if (adapter) {
      const CCardInfo* card = adapter->GetCardInfo();
      m_pHistory->SelectCard(now, m_strAdapterGuid, card ? card->m_strFriendlyName : m_strAdapterGuid);
    } else {
      m_pHistory->CloseCard(now);
    }
  }
  CWcPage::SetAdapter(adapter);
  EnableConfigurationButton();
}

// The Configuration button edits the open card's settings: off while none is open.
void CConfig::EnableConfigurationButton() {
  if (!GetSafeHwnd()) return;
  if (CWnd* button = GetDlgItem(IDC_STATUS_CONFIGURATION)) button->EnableWindow(m_pAdapter != nullptr);
}

// The window goes while the object is whole, so OnDestroy still reaches this class.
CConfig::~CConfig() {
  if (GetSafeHwnd()) DestroyWindow();
}

// ---------------------------------------------------------------------------
// Texts

std::string CConfig::ApModeText(DWORD apMode) {
  // Any value other than 1 or 2, including 0, reads as 11b.
  switch (apMode) {
    case 1: return "AP (Mixed Mode)";
    case 2: return "AP (11g Mode)";
    default: return "AP (11b Mode)";
  }
}

std::string CConfig::NetworkTypeText(int type, const std::string& apText) {
  switch (type) {
    case 0: return "Infrastructure Station";
    case 1: return "Ad Hoc Station";
    case 2: return apText;
    default: return "";
  }
}

// The order of the tests sets the priority: an access point is always level 1, and a key error
// gives 3 whatever the signal. Otherwise the signal decides: 50 gives 1, 30 gives 2, 10 gives 3
// and 0 gives 0.
int CConfig::TrayLevel(int networkType, BOOL keyOk, int signalPercent) {
  if (networkType == 2) return 1;
  if (!keyOk) return 3;
  if (signalPercent >= 50) return 1;
  if (signalPercent >= 25) return 2;
  if (signalPercent >= 1) return 3;
  return 0;
}

// ---------------------------------------------------------------------------
// Plumbing

void CConfig::StartTimer(UINT id, UINT periodMs) {
  if (GetSafeHwnd()) SetTimer(id, periodMs);
}

void CConfig::StopTimer(UINT id) {
  if (GetSafeHwnd()) KillTimer(id);
}

void CConfig::ShowSignalControls(BOOL show) {
  // Stored before the window test, so that OnInitDialog can apply a choice made before the window
  // existed.
  m_bSignalControlsShown = show;
  if (!GetSafeHwnd()) return;
  for (int id : kSignalControls) {
    if (CWnd* ctl = GetDlgItem(id)) ctl->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
}

void CConfig::ShowSignal(int percent) {
  if (m_progSignal.GetSafeHwnd()) m_progSignal.SetPos(percent);
  if (m_barSignal.GetSafeHwnd()) m_barSignal.SetPos(percent);
  SetDlgItemText(IDC_STATUS_SIGNAL_VALUE, wc::Format("%d", percent));
}

// Moves the bars only. The number in IDC_STATUS_QUALITY_VALUE is written by ShowDisconnected, the
// status tick or data exchange.
void CConfig::ShowLinkQuality(int percent) {
  if (m_progLinkQuality.GetSafeHwnd()) m_progLinkQuality.SetPos(percent);
  if (m_barLinkQuality.GetSafeHwnd()) m_barLinkQuality.SetPos(percent);
}

void CConfig::ShowChannel() { SetDlgItemInt(IDC_STATUS_CHANNEL, static_cast<UINT>(m_iChannel), TRUE); }

// Uses m_pAdapter without a test of its own, so callers must have passed Ready() first.
void CConfig::ReadSsidWithFallback() {
  m_pAdapter->GetSsid(&m_strSsid);
  if (m_strSsid.empty()) m_pAdapter->ReadDriverParam(kSsidParam, &m_strSsid, FALSE);
  SetDlgItemText(IDC_STATUS_SSID, m_strSsid);
}

// ---------------------------------------------------------------------------
// Window

void CConfig::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_STATUS_SIGNAL_BAR, m_barSignal);
  DDX_Control(dx, IDC_STATUS_QUALITY_BAR, m_barLinkQuality);
  DDX_Control(dx, IDC_STATUS_SIGNAL_PROGRESS, m_progSignal);
  DDX_Control(dx, IDC_STATUS_QUALITY_PROGRESS, m_progLinkQuality);
  DDX_Text(dx, IDC_STATUS_PROFILE, m_strProfileName);
  DDX_Text(dx, IDC_STATUS_SIGNAL_VALUE, m_iSignal);
  DDX_Text(dx, IDC_STATUS_QUALITY_VALUE, m_iLinkQuality);
  DDX_Text(dx, IDC_STATUS_TX_POWER, m_strTxPower);
}

BOOL CConfig::OnInitDialog() {
  // Binds the bars (data exchange) before they are configured.
  CPropertyPage::OnInitDialog();
  m_strProfileName = kDefaultProfile;
  SetDlgItemText(IDC_STATUS_PROFILE, m_strProfileName);
  // The bars are set up before the first refresh: a later SetRange would move
  // their positions back to 0 until the next tick.
  for (CPercentBar* bar : {&m_barSignal, &m_barLinkQuality}) {
    bar->SetRange(0, 100);
    bar->m_bShowText = TRUE;
    bar->m_clrStart = RGB(175, 238, 238);
    bar->m_clrEnd = RGB(0, 0, 255);
    bar->m_clrText = RGB(255, 255, 255);
  }
  m_progSignal.SetRange(0, 100);
  m_progLinkQuality.SetRange(0, 100);
  if (m_pAdapter) RefreshStatus(TRUE);
  UpdateData(FALSE);
  ShowSignalControls(m_bSignalControlsShown);
  EnableConfigurationButton();
  return TRUE;
}

void CConfig::OnDestroy() {
  // Killing a timer that is not running merely fails, so all four ids can be listed whatever state
  // the page is in.
  for (UINT id : {TIMER_STATUS, TIMER_REFRESH, TIMER_SCAN_STATE, TIMER_CONNECT}) KillTimer(id);
  CPropertyPage::OnDestroy();
}

void CConfig::OnTimer(UINT_PTR id) {
  switch (id) {
    case TIMER_STATUS: OnStatusTimer(); return;
    case TIMER_REFRESH:
      // The other two tick handlers test m_bCardRemoved themselves; RefreshNetworkAddress does
      // not, so the test is made here.
      if (!m_bCardRemoved) RefreshNetworkAddress();
      return;
    case TIMER_SCAN_STATE: OnScanStateTimer(); return;
    default: CPropertyPage::OnTimer(id);
  }
}

// ---------------------------------------------------------------------------
// Operations

void CConfig::SetProfileName(const std::string& name) {
  m_strProfileName = name;
  if (GetSafeHwnd()) SetDlgItemText(IDC_STATUS_PROFILE, m_strProfileName);
}

void CConfig::ShowNoCard(const std::string& text) {
  if (!GetSafeHwnd()) return;
  m_strLinkStatus = text;
  SetDlgItemText(IDC_STATUS_LINK, text);
  for (int id : {IDC_STATUS_NETWORK_TYPE, IDC_STATUS_CHANNEL, IDC_STATUS_TX_RATE, IDC_STATUS_DBM, IDC_STATUS_IP,
                 IDC_STATUS_MASK, IDC_STATUS_GATEWAY, IDC_STATUS_DNS})
    SetDlgItemText(id, "");
  m_iSignal = 0;
  ShowSignal(0);
  m_iLinkQuality = 0;
  SetDlgItemText(IDC_STATUS_QUALITY_VALUE, "0");
  ShowLinkQuality(0);
  // The next card's first disconnected reading is shown in full again.
  m_bDisconnectedShown = FALSE;
}

void CConfig::ForgetLinkDetails() {
  m_strBssid.clear();
  m_bBssidRead = FALSE;
  // Emptied in place, never replaced: a WM_TRAY_STATUS message still in the queue may hold the
  // address of this string.
  m_pTipText->clear();
}

void CConfig::RefreshStatus(BOOL startTimers) {
  if (!Ready()) return;
  m_pAdapter->GetCurrentAddress(&m_strMac);
  SetDlgItemText(IDC_STATUS_MAC, m_strMac);

  m_iChipFamily = m_pAdapter->Family();
  m_pAdapter->GetBssType(&m_iNetworkType);
  std::string apText = "AP Mode";
  if (ChipTraitsOf(m_iChipFamily).apParameters && m_iNetworkType == 2) apText = m_pAdapter->GetApParameters(&m_apParams) ? ApText() : "";
  SetDlgItemText(IDC_STATUS_NETWORK_TYPE, NetworkTypeText(m_iNetworkType, apText));

  RefreshNetworkAddress();

  m_pAdapter->GetSsid(&m_strSsid);
  SetDlgItemText(IDC_STATUS_SSID, m_strSsid);
  m_pAdapter->GetBssid(&m_strBssid);

  int media = -1;
  m_pAdapter->GetMediaConnectStatus(&media);
  if (media == 0) {
    if (m_strBssid.empty()) m_pAdapter->GetBssid(&m_strBssid);
    m_strLinkStatus = ConnectedText(m_strBssid);
    SetDlgItemText(IDC_STATUS_LINK, m_strLinkStatus);
    m_pAdapter->GetLinkSpeed(&m_strTxRate);
    SetDlgItemText(IDC_STATUS_TX_RATE, m_strTxRate);
    m_pAdapter->GetSignalStrength(&m_iSignal, &m_iRssi);
    ShowSignal(m_iSignal);
    m_pAdapter->GetLinkQuality(&m_iLinkQuality);
    ShowLinkQuality(m_iLinkQuality);
  } else if (media == 1) {
    if (m_strSsid.empty()) m_pAdapter->ReadDriverParam(kSsidParam, &m_strSsid, FALSE);
    m_bDisconnectedShown = FALSE;
    ShowDisconnected();
  }

  WLAN_CONFIGURATION config;
  m_pAdapter->GetConfiguration(&config, &m_iChannel);
  ShowChannel();

  if (startTimers) {
    if (!(media != 0 && m_uOsKind > 10000)) SetTimer(TIMER_STATUS, kStatusPeriodMs);
    SetTimer(TIMER_REFRESH, kRefreshPeriodMs);
  }
}

void CConfig::ShowDisconnected() {
  if (m_pHistory && Ready()) m_pHistory->LinkDown(uiLoop().nowMs());
  if (!Ready() || m_bDisconnectedShown) return;
  m_bDisconnectedShown = TRUE;
  m_strLinkStatus = "Disconnected";
  SetDlgItemText(IDC_STATUS_LINK, m_strLinkStatus);

  m_iSignal = 0;
  ShowSignal(0);
  m_iLinkQuality = 0;
  SetDlgItemText(IDC_STATUS_QUALITY_VALUE, "0");
  ShowLinkQuality(0);

  std::string radio;
  if (m_pAdapter->GetRadioState(&m_iRadioState)) radio = std::string("\r\nHw Radio:") + (m_iRadioState ? "On" : "Off");
  *m_pTipText = "Disconnected" + radio + DriverLine();
  PostToMain(WM_TRAY_STATUS, reinterpret_cast<WPARAM>(m_pTipText.get()), 4);

  m_strBssid.clear();
  m_pAdapter->ReadDriverParam(kSsidParam, &m_strSsid, FALSE);
  SetDlgItemText(IDC_STATUS_SSID, m_strSsid);
  SetTimer(TIMER_SCAN_STATE, kScanStatePeriodMs);
}

void CConfig::RefreshOnConnect() {
  if (!Ready()) return;
  WLAN_CONFIGURATION config;
  m_pAdapter->GetConfiguration(&config, &m_iChannel);
  m_pAdapter->GetBssType(&m_iNetworkType);
  m_pAdapter->GetBssid(&m_strBssid);
  m_pAdapter->GetSsid(&m_strSsid);
  // The 802.11g family names its access-point mode; the others say "AP Mode" as
  // the full refresh does.
  std::string apText = "AP Mode";
  if (ChipTraitsOf(m_iChipFamily).apParameters && m_iNetworkType == 2) apText = m_pAdapter->GetApParameters(&m_apParams) ? ApText() : "";
  SetDlgItemText(IDC_STATUS_NETWORK_TYPE, NetworkTypeText(m_iNetworkType, apText));
}

void CConfig::RefreshNetworkAddress() {
  if (!Ready()) return;
  m_pAdapter->GetIpInfo(&m_strIp, &m_strMask, &m_strGateway, &m_strDns, &m_bDhcp, m_strAdapterGuid);
  SetDlgItemText(IDC_STATUS_IP, m_strIp);
  SetDlgItemText(IDC_STATUS_MASK, m_strMask);
  SetDlgItemText(IDC_STATUS_GATEWAY, m_strGateway);
  SetDlgItemText(IDC_STATUS_DNS, m_strDns);
  if (CWnd* dhcp = GetDlgItem(IDC_STATUS_DHCP)) {
    dhcp->SetWindowText(m_bDhcp ? "DHCP Enabled" : "DHCP Disabled");
    dhcp->EnableWindow(m_bDhcp ? TRUE : FALSE);
  }
}

void CConfig::RefreshNetworkType() {
  if (!Ready()) return;
  m_pAdapter->GetBssType(&m_iNetworkType);
  // The AP parameters are read for every type, but NetworkTypeText uses their text only for type
  // 2.
  m_pAdapter->GetApParameters(&m_apParams);
  SetDlgItemText(IDC_STATUS_NETWORK_TYPE, NetworkTypeText(m_iNetworkType, ApText()));
}

// ---------------------------------------------------------------------------
// Timers

void CConfig::OnStatusTimer() {
  if (m_bCardRemoved || !Ready()) return;
  m_iChipFamily = m_pAdapter->Family();
  WLAN_CONFIGURATION config;

  if (m_bLinkDown) {
    // An ad hoc cell stays listed while the main window sees the link down.
    if (m_iNetworkType == 1) {
      m_pAdapter->GetBssid(&m_strBssid);
      m_strLinkStatus = ConnectedText(m_strBssid);
      SetDlgItemText(IDC_STATUS_LINK, m_strLinkStatus);
      m_pAdapter->GetConfiguration(&config, &m_iChannel);
      ShowChannel();
      return;
    }
    // The main window hears that the link is back from the scan state's "just
    // connected", which a scan running meanwhile hides; the tick asks the card, so
    // that the link is not shown down for as long as it lasts.
    int media = -1;
    if (m_pAdapter->GetMediaConnectStatus(&media) && media == 0) PostToMain(WM_MEDIA_CHANGED, 1, 0);
    return;
  }

  if (ChipTraitsOf(m_iChipFamily).apModeOid11b) {
    m_pAdapter->GetBssType(&m_iNetworkType);
    SetDlgItemText(IDC_STATUS_NETWORK_TYPE, NetworkTypeText(m_iNetworkType, "AP Mode"));
  }
  ReadSsidWithFallback();

  int media = -1;
  if (!m_pAdapter->GetMediaConnectStatus(&media)) {
    SendToMain(WM_CARD_GONE, 0, 0);
    return;
  }

  if (media == 1) {
    m_pAdapter->GetBssType(&m_iNetworkType);
    if (m_iNetworkType == 0) SetDlgItemText(IDC_STATUS_CHANNEL, "");
    if (m_bWasConnected) {
      m_pAdapter->GetBssType(&m_iNetworkType);
      DWORD c1 = m_uErrorBaseline, c2 = 0, c3 = 0;
      m_pAdapter->GetErrorCounters(&c1, &c2, &c3);
      m_uErrorBaseline = c1;
    }
    m_strDbm.clear();
    SetDlgItemText(IDC_STATUS_DBM, m_strDbm);
    m_bWasConnected = FALSE;
    ShowDisconnected();
    return;
  }
  if (media != 0) return;

  m_bDisconnectedShown = FALSE;
  KillTimer(TIMER_SCAN_STATE);
  if (!m_bWasConnected) m_pAdapter->GetBssType(&m_iNetworkType);

  std::string speed;
  m_pAdapter->GetLinkSpeed(&speed);
  SetDlgItemText(IDC_STATUS_TX_RATE, speed);

  m_pAdapter->GetSignalStrength(&m_iSignal, &m_iRssi);
  ShowSignal(m_iSignal);
  // An access point has no single peer whose level it could show.
  if (m_iNetworkType < 2) {
    m_strDbm = wc::Format("%d dBm", m_iRssi);
    SetDlgItemText(IDC_STATUS_DBM, m_strDbm);
  }

  std::string ssid;
  m_pAdapter->GetSsid(&ssid);
  std::string radio;
  if (m_pAdapter->GetRadioState(&m_iRadioState)) radio = std::string("\r\nHw Radio :") + (m_iRadioState ? "On" : "Off");
  const std::string wep = m_bKeyOk ? "" : "\r\n WEP Key error!";
  *m_pTipText = wc::Format("Connect to: %s\r\nTx Link Speed: %s%s%s", ssid.c_str(), speed.c_str(), radio.c_str(),
                           wep.c_str()) +
                 DriverLine();
  if (int level = TrayLevel(m_iNetworkType, m_bKeyOk, m_iSignal))
    PostToMain(WM_TRAY_STATUS, reinterpret_cast<WPARAM>(m_pTipText.get()), level);

  m_pAdapter->GetBssid(&m_strBssid);
  m_strLinkStatus = ConnectedText(m_strBssid);
  SetDlgItemText(IDC_STATUS_LINK, m_strLinkStatus);

  m_pAdapter->GetLinkQuality(&m_iLinkQuality);
  ShowLinkQuality(m_iLinkQuality);
  SetDlgItemText(IDC_STATUS_QUALITY_VALUE, wc::Format("%d", m_iLinkQuality));

  m_pAdapter->GetConfiguration(&config, &m_iChannel);
  ShowChannel();

  // A failed read counts as no new errors.
  DWORD c1 = m_uErrorBaseline, c2 = 0, c3 = 0;
  m_pAdapter->GetErrorCounters(&c1, &c2, &c3);
  m_bKeyOk = static_cast<DWORD>(c1 - m_uErrorBaseline) < 2 ? TRUE : FALSE;
  m_uErrorBaseline = c1;
  m_bWasConnected = TRUE;
  // What this tick read goes to the link history (an access point has no one link to follow).
  if (m_pHistory && m_iNetworkType < 2)
    m_pHistory->LinkUp(uiLoop().nowMs(), m_strBssid, m_iSignal, m_iLinkQuality, m_iRssi);
}

void CConfig::OnScanStateTimer() {
  if (m_bCardRemoved || !Ready()) return;
  std::string text;
  int state = -1;
  m_pAdapter->GetScanState(&text, &state);

  if (ChipTraitsOf(m_iChipFamily).apModeOid11b) {
    m_pAdapter->GetBssType(&m_iNetworkType);
    SetDlgItemText(IDC_STATUS_NETWORK_TYPE, NetworkTypeText(m_iNetworkType, "AP Mode"));
  }
  ReadSsidWithFallback();

  if (m_iNetworkType != 0) {
    WLAN_CONFIGURATION config;
    m_pAdapter->GetConfiguration(&config, &m_iChannel);
    ShowChannel();
  } else {
    SetDlgItemText(IDC_STATUS_CHANNEL, "");
  }
  SetDlgItemText(IDC_STATUS_TX_RATE, "");

  if (state == 6 || state == 7) {
    // The link came up or went down just now: the main window re-checks it.
    PostToMain(WM_MEDIA_CHANGED, 1, 0);
    return;
  }
  if (state == 8) {
    // Shared-key authentication refused: name the access point that refused.
    if (!m_bBssidRead) {
      m_pAdapter->GetBssid(&m_strBssid);
      m_bBssidRead = TRUE;
    } else if (m_strBssid.empty()) {
      m_pAdapter->GetBssid(&m_strBssid);
    }
    text = "Disconnected. BSSID: " + m_strBssid;
  } else {
    m_bBssidRead = FALSE;
  }
  if (text.empty()) text = "Disconnected";
  m_strLinkStatus = text;
  SetDlgItemText(IDC_STATUS_LINK, m_strLinkStatus);
}

// ---------------------------------------------------------------------------
// Configuration button

void CConfig::OnConfiguration() {
  CConfigurationDlg* dlg = m_pConfigDlg;
  // Only the dialog made for the open card: one kept from a card that went (its
  // run ended by the removal) has no adapter to read or apply to.
  if (!dlg || !m_pAdapter || dlg->m_pAdapter != m_pAdapter) return;
  dlg->m_iFirstChannel = m_iFirstChannel;
  dlg->m_iLastChannel = m_iLastChannel;
  dlg->m_iMode = CFG_MODE_CURRENT;
  dlg->m_strAppliedName = m_strProfileName;
  const INT_PTR result = dlg->DoModal();
  // The dialog ran the loop. When the card was chosen again meanwhile, the main
  // window gave the page a new dialog and kept this one alive until its run
  // returned; what it did was for an adapter that is gone, and the new card's
  // page is left as it is.
  if (result != IDOK || dlg != m_pConfigDlg) return;
  SetProfileName(kDefaultProfile);
  if (dlg->m_iTransition != 0) SendToMain(WM_SET_PAGE_LAYOUT, static_cast<WPARAM>(dlg->m_iTransition), 0);
}
