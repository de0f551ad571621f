// The Status page (dialog 136, first tab of the main window): the live link of
// the selected adapter. The main window drives it through the members and
// operations below; the page reports to the main window only by messages
// (WM_TRAY_STATUS, WM_CARD_GONE, WM_MEDIA_CHANGED, WM_SET_PAGE_LAYOUT).
#pragma once

#include <memory>
#include <string>

#include "controls/PercentBar.h"
#include "driver/ChipFamily.h"
#include "driver/WlanRecords.h"
#include "pages/WcPage.h"
#include "profiles/ConfigurationDlg.h"

class CWlanAdapter;
class CConfigurationDlg;
namespace wc::history {
class LinkHistory;
}

// A level bar of the Status page: a double-click tells the page (STN_DBLCLK), which
// opens the link history.
class CLevelBar : public CPercentBar {
 public:
  void OnLButtonDblClk(UINT flags, CPoint pt) override;
};

class CConfig : public CWcPage {
 public:
  enum { IDD = 136 };
  // The timers the page runs on its own window: the 1.5 s link monitor, the 8 s
  // address refresh and the 1.5 s disconnected display.
  enum : UINT { TIMER_STATUS = 254, TIMER_REFRESH = 255, TIMER_SCAN_STATE = 256, TIMER_CONNECT = 257 };
  enum : UINT { kStatusPeriodMs = 1500, kRefreshPeriodMs = 8000, kScanStatePeriodMs = 1500 };

  CConfig();
  ~CConfig() override;

  // ---- operations of the main window (each does nothing without an adapter) ----
  // Full refresh; with startTimers also starts timers 254 and 255.
  void RefreshStatus(BOOL startTimers);
  // Switches the display to the disconnected state; once per disconnection.
  void ShowDisconnected();
  // Channel, network type, BSSID and SSID after the link came up.
  void RefreshOnConnect();
  // IP address, mask, gateway, DNS and the DHCP state.
  void RefreshNetworkAddress();
  // Re-reads the network type into its field.
  void RefreshNetworkType();
  // Stores the profile name and shows it (also without an adapter).
  void SetProfileName(const std::string& name);
  // The name shown when no profile of this program was applied: the card's own settings.
  static constexpr const char* kDefaultProfileName = "(default)";
  // Forgets the BSSID kept for the disconnected display and empties the tip
  // text (the card was closed). The text object itself lives as long as the page.
  // No card open: the link and address fields say so (text in the link field)
  // and show nothing of the card that went; its MAC address stays.
  void ShowNoCard(const std::string& text);
  void ForgetLinkDetails();

  // Shows or hides the signal and link controls (the two level bars and 1375,
  // 1518, 1376, 1377, 1225); remembered until the page window exists.
  void ShowSignalControls(BOOL show);
  BOOL SignalControlsShown() const { return m_bSignalControlsShown; }
  // Starts or kills one of the page's timers if its window exists.
  void StartTimer(UINT id, UINT periodMs);
  void StopTimer(UINT id);

  // The notification-area tip; WM_TRAY_STATUS carries its address (a
  // const std::string*), valid for the page's whole life.
  const std::string& TipText() const { return *m_pTipText; }
  const std::string& ProfileName() const { return m_strProfileName; }

  // The text of the network-type field for a type. apText is what type 2 shows.
  static std::string NetworkTypeText(int type, const std::string& apText);
  // The access-point text for the AP-mode field of the AP parameters.
  static std::string ApModeText(DWORD apMode);
  // The notification icon level for a connected tick (0: post nothing).
  static int TrayLevel(int networkType, BOOL keyOk, int signalPercent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  // The link history follows the card: another adapter is another card's history.
  // The Configuration button is on only while a card is open.
  void SetAdapter(CWlanAdapter* adapter) override;

  // ---- set by the main window ----
  // Where the link readings of the monitor's ticks go (not owned), or nullptr.
  wc::history::LinkHistory* m_pHistory = nullptr;
  CConfigDlgHandle m_pConfigDlg;
  unsigned m_uOsKind = 0;
  // The adapter's interface GUID without braces, for the IP configuration query.
  std::string m_strAdapterGuid;
  // Set while the main window is hidden.
  BOOL m_bWindowHidden = FALSE;
  // Set by the main window from media events: it saw the link go down.
  BOOL m_bLinkDown = FALSE;
  int m_iFirstChannel = 1;
  int m_iLastChannel = 14;
  ChipFamily m_iChipFamily = ChipFamily::None;
  // 0 infrastructure, 1 ad hoc, 2 access point.
  int m_iNetworkType = 0;

  // ---- the link as last read ----
  int m_iChannel = 7;
  int m_iSignal = 0;  // percent
  int m_iRssi = 0;    // dBm
  int m_iLinkQuality = 0;
  int m_iRadioState = 0;
  std::string m_strSsid;
  std::string m_strBssid;
  std::string m_strMac;
  std::string m_strLinkStatus;
  std::string m_strTxRate;
  std::string m_strDbm;
  std::string m_strIp, m_strMask, m_strGateway, m_strDns;
  BOOL m_bDhcp = FALSE;
  WLAN_AP_PARAMS m_apParams;

  BOOL m_bDisconnectedShown = FALSE;
  BOOL m_bBssidRead = FALSE;
  BOOL m_bWasConnected = FALSE;
  // First error counter at the previous reading, and whether the last two
  // readings differed by less than 2 (a wrong WEP key makes it climb).
  DWORD m_uErrorBaseline = 0;
  BOOL m_bKeyOk = TRUE;

  CLevelBar m_barSignal;
  CLevelBar m_barLinkQuality;

 private:
  // The type-2 text by the AP mode of the stored AP parameters.
  std::string ApText() const { return ApModeText(m_apParams.ApMode); }
  // The SSID from the driver, else the stored "Ssid" parameter; shown in 1005.
  void ReadSsidWithFallback();
  void ShowSignal(int percent);
  void ShowLinkQuality(int percent);
  void ShowChannel();
  void EnableConfigurationButton();
  void OnStatusTimer();
  void OnScanStateTimer();
  void OnConfiguration();
  void OnLevelBarDblClk();

  std::string m_strProfileName = "(default)";
  // Always empty: the transmit-power field of the template is never filled.
  std::string m_strTxPower;
  std::unique_ptr<std::string> m_pTipText;
  CProgressCtrl m_progSignal;
  CProgressCtrl m_progLinkQuality;
  BOOL m_bSignalControlsShown = TRUE;
};
