// The main window: the program's only top-level window (dialog 102). It hosts the
// adapter's pages in an embedded property sheet, chooses among the installed
// cards, owns the driver-control object, the card manager, the timers and the
// notification icon, and is the hub of the pages' messages.
//
// Its procedures live in several files by subject: CardSelection.cpp (discovery,
// selection, hot-plug, closing), Monitor.cpp (WM_TIMER), TrayIcon.cpp (the icon and
// its menu), ZeroConfig.cpp, RadioControl.cpp (radio and driver-state
// restoration) and MessageHandlers.cpp (the private messages).
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "driver/WlanRecords.h"
#include "pages/About.h"
#include "pages/AccessControl.h"
#include "pages/Config.h"
#include "pages/Qos.h"
#include "pages/Radio.h"
#include "pages/ScanResult.h"
#include "pages/ScanResultApList.h"
#include "pages/Statistics.h"
#include "platform/devices/devices.h"
#include "platform/ui/toolkit.h"
#include "driver/CardInfo.h"
#include "shell/CardManager.h"
#include "shell/DriverNotifier.h"

class CWlanAdapter;
class CConfigurationDlg;
class CWlanProfile;

class CWcPanelDlg : public CDialog {
 public:
  enum { IDD = 102 };
  // Main-window timers.
  enum : UINT { TIMER_REDISCOVER = 254, TIMER_HIDE = 255, TIMER_LINK_WATCH = 256, TIMER_CONNECT = 257,
                TIMER_ZERO_CONFIG = 258 };
  enum : UINT { kRediscoverMs = 1500, kHideMs = 10, kLinkWatchFirstMs = 3000, kLinkWatchLaterMs = 30000,
                kConnectFromSurveyMs = 10, kConnectFromDialogMs = 3000, kZeroConfigPollMs = 3000 };
  // Id of the notification icon and the command ids of the tray menu's profile items.
  enum : UINT { kTrayIconId = 77, kFirstProfileCommand = 10010, kLastProfileCommand = 10050 };

  explicit CWcPanelDlg(CWnd* parent = nullptr);
  ~CWcPanelDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL DestroyWindow() override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  void OnPaint() override;
  void OnDestroy() override;
  void OnClose() override;
  // The cancel command (Escape): hides the window as Close does; the program keeps running.
  void OnCancel() override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnDeviceChange(UINT eventType, DWORD_PTR data) override;
  void OnLButtonDown(UINT flags, CPoint pt) override;
  void OnRButtonDown(UINT flags, CPoint pt) override;

  // Command 1248 (OK) and the caption's close button: hide, keep running.
  void OnHide();
  // Command 1254, which the Enter key produces anywhere in the program.
  void OnApply();
  // Brings the window back (notification icon).
  void ShowMainWindow();

  // ---- card discovery, selection and hot-plug ----
  // Full discovery and selection of the card at m_nCardIndex; FALSE when no card
  // passed the interface check (an open card then stays open) or the ME rule refused.
  BOOL SelectCard();
  // Undoes everything a selection set up (removal, a card that stopped answering).
  void CloseCard();
  void RegisterLanNotifications();
  // CBN_SELCHANGE of the card combo box.
  void OnCardComboChange();
  BOOL CardOpen() const { return m_pAdapter != nullptr; }

  // ---- notification icon and tray menu ----
  void UpdateTrayIcon(const std::string& tip, UINT iconId, DWORD action);
  void ShowTrayMenu(POINT pt);

  // ---- radio and driver state ----
  BOOL SwitchRadio(BOOL on);
  void RestoreDriverState();
  void UpdateChannelRange();
  // WM_REG_DOMAIN_CHANGED (Radio page, after a new country): the channel range is
  // read again and handed to the Configuration dialogs that are not running.
  LRESULT OnRegDomainChanged(WPARAM wParam, LPARAM lParam);
  void ApplyAccessControl();
  BOOL ReadDriverParamInt(const std::string& name, int* value);

  // ---- Wireless Zero Configuration ----
  // Before the radio state is read at a card selection: re-applies a stored "off".
  void ZeroConfigReapplyStoredChoice();
  // After the icon was added at a card selection: queries the state, starts the poll.
  void ZeroConfigQueryAtSelection();
  // Timer 258.
  void ZeroConfigPoll();

  // ---- messages (MessageHandlers.cpp) ----
  LRESULT OnSetPageLayout(WPARAM wParam, LPARAM lParam);
  LRESULT OnCardSelected(WPARAM wParam, LPARAM lParam);
  LRESULT OnReloadProfiles(WPARAM wParam, LPARAM lParam);
  LRESULT OnStartLinkWatch(WPARAM wParam, LPARAM lParam);
  LRESULT OnTrayStatus(WPARAM wParam, LPARAM lParam);
  LRESULT OnCardGone(WPARAM wParam, LPARAM lParam);
  LRESULT OnMediaChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowProfile(WPARAM wParam, LPARAM lParam);
  LRESULT OnConnectProfile(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetRadio(WPARAM wParam, LPARAM lParam);
  LRESULT OnAclStore(WPARAM wParam, LPARAM lParam);
  LRESULT OnAclAddStation(WPARAM wParam, LPARAM lParam);
  LRESULT OnTrayCallback(WPARAM wParam, LPARAM lParam);
  // WM_PROFILE_STORE: wParam a CWlanProfile*, lParam 1 save, 2 delete, 3 load.
  LRESULT OnProfileStore(WPARAM wParam, LPARAM lParam);
  void SaveProfile(const CWlanProfile& profile);
  void DeleteProfile(const CWlanProfile& profile);
  void LoadProfile(CWlanProfile& profile);
  // Removes one profile (accessControl FALSE) or access-control entry of group
  // "Accept" or "Deny" (TRUE), with its subkeys.
  void DeleteRegistryKey(const std::string& name, const std::string& group, BOOL accessControl);
  // Appends the stored profile names to the Site Survey page's list (the caller empties it).
  void LoadProfileNames();
  // Tells every instance that this one selected a card; older instances end.
  void BroadcastCardSelected();

  CPropertySheet& sheet() { return m_sheet; }

  // ---- members ----
  BOOL m_bTestMode = FALSE;
  HICON m_hIcon = nullptr;
  HICON m_hStateIcon[4] = {};
  CComboBox m_cardCombo;
  CPropertySheet m_sheet;
  CConfig m_pageStatus;
  CScanResult m_pageSurvey;
  CScanResultApList m_pageStations;
  CStatistics m_pageStatistics;
  CRadio m_pageRadio;
  CQos m_pageQos;
  CAccessControl* m_pAccessControl = nullptr;
  CAbout m_pageAbout;
  CCardManager* m_pCardManager = nullptr;
  CWlanAdapter* m_pAdapter = nullptr;
  int m_iChipFamily = 0;
  BOOL m_bNot11b = FALSE;
  BOOL m_bGFamily = FALSE;
  BOOL m_bDualBand = FALSE;
  BOOL m_bRadioQosPages = FALSE;
  BOOL m_bRadioOn = FALSE;
  BOOL m_bCardRemoved = FALSE;
  BOOL m_bTrayIconRemoved = TRUE;
  NOTIFYICONDATA m_nid;
  BOOL m_bZeroConfigActive = FALSE;
  BOOL m_bZeroConfigOwnsCard = FALSE;
  BOOL m_bWzcLocked = FALSE;
  BOOL m_bStartupRestoreDone = FALSE;
  std::string* m_pTrayProfileName = nullptr;

  // Card selection and device notifications.
  std::list<CCardInfo*> m_cards;
  int m_nCardIndex = 0;
  BOOL m_bUserPickedCard = FALSE;
  GUID m_guidCard;
  std::string m_szCardGuid;
  std::string m_strDriverKey;
  wc::dev::HDEVNOTIFY m_hDevNotify = nullptr;
  BOOL m_bRemovalSeen = FALSE;
  BOOL m_bLastEventRemoval = FALSE;
  BOOL m_bDeviceEvent = FALSE;
  int m_nCardCountAtPick = 0;
  // Counts the changes of the open card: every selection and every close. A message
  // box or modal loop runs the loop, and a device event or a timer meanwhile may
  // close the card or select one again; work that shows one compares the count
  // before and after, and drops the rest of what it was doing for a card that
  // changed under it.
  unsigned m_nCardChanges = 0;

  // Monitor (timers 254-258).
  int m_nLinkWatchTicks = 0;
  int m_iMediaStatus = 0;
  BOOL m_bReapplying = FALSE;
  BOOL m_bConnectFromSurvey = FALSE;
  int m_nConnectIndex = 0;
  CConfigurationDlg* m_pConnectDlg = nullptr;
  // The dialogs whose connections timer 257 is carrying out (innermost last); each
  // is kept alive like a running one until its connection is done.
  std::vector<CConfigurationDlg*> m_applyingDlgs;
  BOOL m_bConnectDone = FALSE;
  BOOL m_bDiscoveryPending = FALSE;

  // Notification icon.
  BOOL m_bTrayClick = FALSE;
  BOOL m_bRadioPromptOpen = FALSE;

  // Radio and driver state.
  WORD m_wRegDomain = 0;

  // Exchange members of WM_ACL_STORE (filled by the sender).
  std::string m_strAclList;
  std::string m_strAclEntry;
  WLAN_ACCESS_LIST* m_pAclBuffer = nullptr;
  BOOL m_bAclTrim = FALSE;
  BOOL m_bAclApplying = FALSE;

  unsigned OsKind() const { return m_uOsKind; }

 protected:
  // Carries out a connection that timer 257 found due: the Site Survey page
  // connects to its list entry, or the Configuration dialog applies its settings.
  virtual void ConnectFromSurveyList(int index);
  virtual void ApplyConnectDialog(CConfigurationDlg* dlg);
  // Sends the parameters stored in the driver's key to the driver again (timer 256
  // while the link is down).
  virtual void ReapplyDriverParameters();
  // Loads the stored profile name into a record and lets dlg apply it (tray menu).
  virtual void ApplyTrayProfile(CConfigurationDlg& dlg, const std::string& name);

 private:
  void removePage(CPropertyPage* page);
  void ensureCardManager();
  // The Site Survey page re-reads the scan list from the driver (timer 256).
  void RefreshSurveyList();
  // The Status page's and the Site Survey page's Zero Configuration flags.
  void SetZeroConfigPageFlags(BOOL managed);
  // Sets or clears the card-removed flags of the Status, Statistics, Site Survey and Radio pages.
  // Gives every page and the access-control object the adapter, or takes it away.
  void SetPagesAdapter(CWlanAdapter* adapter);
  void SetPagesCardRemoved(BOOL removed);
  // Every page of the main window, the Access Control page while it exists.
  std::vector<CWcPage*> Pages();
  // The Radio page's radio flag and the radio index bound to its buttons.
  void SetRadioPageFlags(BOOL on);
  // Deletes the notification icon if it is shown.
  void DeleteTrayIcon();
  // Replaces the Status and Site Survey pages' Configuration dialogs (selection step 14).
  void RecreateConfigDialogs();
  // Ends a running Configuration dialog with result, then releases it.
  void ReleaseConfigDialog(CConfigurationDlg*& dlg, int result);
  // A dialog still in use: its modal run goes on, or a connection runs through it.
  bool ConfigDialogInUse(const CConfigurationDlg* dlg) const;
  // Deletes the adapter object; every page, Configuration dialog and waiting
  // connection of the window lets go of it at once.
  void ReleaseAdapter();
  // A left click on the icon or the menu's Open: shows the window (802.11b cards
  // first offer to switch the radio on).
  void OpenFromTray();
  // Connects the stored profile of that name from the tray menu.
  void ConnectTrayProfile(const std::string& name);
  // Loads an access-control list (section "AccessControl\<list>") into m_pAclBuffer:
  // at most 128 entries that hold an address, in the store's order. Returns how
  // many stored entries were left out.
  int LoadAclList();

  // Shows the driver layer's messages while the window lives.
  CDriverNotifier m_driverNotifier;
  unsigned m_uOsKind = 0;
  // The selected card's record, kept for the adapter object as long as it lives.
  std::unique_ptr<CCardInfo> m_selectedCard;
  // Configuration dialogs still running when the card closed; released once they end.
  std::vector<std::unique_ptr<CConfigurationDlg>> m_retiredDialogs;
};
