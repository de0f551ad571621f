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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/ChipFamily.h"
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
#include "profiles/ProfileApply.h"
#include "shell/CardManager.h"
#include "profiles/ConfigDialogKeeper.h"
#include "shell/DriverNotifier.h"
#include "shell/LinkEvents.h"
#include "shell/LinkHistoryHost.h"

class CWlanAdapter;
class CConfigurationDlg;
class CWlanProfile;

class CWcPanelDlg : public CDialog {
  // The session-bus interface acts through the tray menu's own procedures.
  friend class CPanelService;

 public:
  enum { IDD = 102 };
  // Main-window timers.
  enum : UINT { TIMER_REDISCOVER = 254, TIMER_HIDE = 255, TIMER_LINK_WATCH = 256, TIMER_CONNECT = 257,
                TIMER_ZERO_CONFIG = 258 };
  enum : UINT { kRediscoverMs = 1500, kHideMs = 10, kLinkWatchFirstMs = 3000, kLinkWatchLaterMs = 30000,
                kConnectFromSurveyMs = 10, kConnectFromDialogMs = 3000, kZeroConfigPollMs = 3000 };
  // Id of the notification icon and the command ids of the tray menu's profile items.
  enum : UINT { kTrayIconId = 77, kFirstProfileCommand = 10010, kLastProfileCommand = 10050 };
  // The icon's tooltip from the card selection until the Status page's first tick.
  static constexpr const char* kTrayTip = "velmor WcPanel UI";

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
  // The cancel command (Escape): hides the window as OK does; the program keeps
  // running. Without a notification area it minimises the window instead.
  void OnCancel() override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnDeviceChange(UINT eventType, DWORD_PTR data) override;
  void OnLButtonDown(UINT flags, CPoint pt) override;
  void OnRButtonDown(UINT flags, CPoint pt) override;

  // Command 1248 (OK) and the caption's close button: hide, keep running. Without
  // a notification area, which alone could bring a hidden window back, OK
  // minimises the window and Close ends the program (as the icon's Exit would).
  void OnHide();
  // Command 1254, which the Enter key produces anywhere in the program.
  void OnApply();
  // Brings the window back (notification icon).
  void ShowMainWindow();
  // Start shown (wcpanel --show) rather than hidden behind the icon; set before DoModal.
  void SetStartShown(BOOL on) { m_bStartShown = on; }
  BOOL StartShown() const { return m_bStartShown; }
  // Another start asked this instance to show its window (wcpanel --show): shows it
  // now, or, before the window exists, at the end of OnInitDialog.
  void OnShowRequest();

  // ---- card discovery, selection and hot-plug ----
  // Full discovery and selection of the card at Selection().index; FALSE when no card
  // passed the interface check (an open card then stays open) or the ME rule refused.
  BOOL SelectCard();
  // Undoes everything a selection set up (removal, a card that stopped answering).
  void CloseCard();
  // Without a notification area: the window is shown with the Status page saying
  // that the card is gone (kCardGoneText).
  void ShowCardGone();
  static constexpr const char* kCardGoneText = "No card: removed or not answering";
  void RegisterLanNotifications();
  // CBN_SELCHANGE of the card combo box.
  void OnCardComboChange();
  BOOL CardOpen() const { return m_pAdapter != nullptr; }
  // Device name of the open card; empty while none is open.
  std::string OpenCardName() const;

  // ---- notification icon and tray menu ----
  void UpdateTrayIcon(const std::string& tip, UINT iconId, DWORD action);
  void ShowTrayMenu(POINT pt);

  // ---- radio and driver state ----
  // FALSE when the card did not take the switch (told with a box unless tell is
  // FALSE); the radio flags then keep what the card holds.
  BOOL SwitchRadio(BOOL on, BOOL tell = TRUE);
  void TellRadioNotTaken(BOOL on);
  void RestoreDriverState();
  void UpdateChannelRange();
  // WM_REG_DOMAIN_CHANGED (Radio page, after a new country): the channel range is
  // read again and handed to the Configuration dialogs that are not running.
  LRESULT OnRegDomainChanged(WPARAM wParam, LPARAM lParam);
  void ApplyAccessControl();
  // A card just selected (in the combo box, or by a selection at a device event or
  // the re-discovery tick that opened another card) applies the stored lists when
  // it is an access point of a family with access control.
  void ApplyAccessControlToSelectedAccessPoint();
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
  LONG DeleteRegistryKey(const std::string& name, const std::string& group, BOOL accessControl);
  // Appends the stored profile names to the Site Survey page's list (the caller empties it).
  void LoadProfileNames();
  // Tells every instance that this one selected a card; older instances end.
  void BroadcastCardSelected();

  CPropertySheet& sheet() { return m_sheet; }
  // The Configuration dialogs of the window: its pages', their editors, the tray's.
  const CConfigDialogKeeper& Dialogs() const { return m_dialogs; }

  // ---- state, grouped by subject ----
  // Card selection and device notifications (CardSelection.cpp).
  struct SelectionState {
    // The records of the cards that passed the interface check, in the combo box's order.
    std::vector<std::unique_ptr<CCardInfo>> cards;
    // The selected card's record, kept for the adapter object as long as it lives.
    std::unique_ptr<CCardInfo> selected;
    int index = 0;
    BOOL userPicked = FALSE;
    GUID guid{};
    std::string guidText;
    std::string driverKey;
    wc::dev::HDEVNOTIFY devNotify = nullptr;
    BOOL removalSeen = FALSE;
    BOOL lastEventRemoval = FALSE;
    BOOL deviceEvent = FALSE;
    int countAtPick = 0;
    // Counts the changes of the open card: every selection and every close. A message
    // box or modal loop runs the loop, and a device event or a timer meanwhile may
    // close the card or select one again; work that shows one compares the count
    // before and after, and drops the rest of what it was doing for a card that
    // changed under it.
    unsigned changes = 0;
    // What the selected card is: its family (hardware id, or the model code of its
    // name) and what follows from it, both set when a card is selected (no trait
    // holds before the first).
    ChipFamily family = ChipFamily::None;
    ChipTraits traits;
    // The open card was removed (cleared when one is selected again).
    BOOL removed = FALSE;
  };
  // Monitor: timers 254-258 (Monitor.cpp).
  struct MonitorState {
    int linkWatchTicks = 0;
    int mediaStatus = 0;
    BOOL reapplying = FALSE;
    BOOL connectFromSurvey = FALSE;
    int connectIndex = 0;
    // The dialog whose connection timer 257 waits for (a page's dialog or a Site
    // Survey editor, the keeper's); reads empty once the keeper deleted it.
    CConfigDlgHandle connectDlg;
    BOOL connectDone = FALSE;
    BOOL discoveryPending = FALSE;
    // An apply the card did not take (a request failed, or the card was closed
    // under it): sent again once the card answers, until it goes through or the
    // user asks for another connection.
    struct PendingApply {
      // The name the Status page shows once it went through.
      std::string profileName;
      // What to send; none: the stored profile of that name (the tray menu's).
      std::optional<wc::profiles::AdapterSettings> settings;
      // The card it was asked for (its GUID); another card selected drops it.
      std::string cardGuid;
      int attempts = 0;
    };
    std::optional<PendingApply> pendingApply;
    // Timer 257 is due for the pending apply, not for a requested connection.
    BOOL retryDue = FALSE;
    // By card GUID: the profile name of the last apply each card took. The Status
    // page shows the selected card's while an apply waits to be sent again and
    // after every card selection; a card with none shows "(default)".
    std::map<std::string, std::string> heldProfiles;
  };
  // Notification icon and tray menu (TrayIcon.cpp).
  struct TrayState {
    NOTIFYICONDATA nid{};
    HICON stateIcons[4] = {};
    BOOL iconRemoved = TRUE;
    BOOL click = FALSE;
    BOOL radioPromptOpen = FALSE;
    // The profile last connected from the menu, while the card stays open.
    std::optional<std::string> profileName;
  };
  // Wireless Zero Configuration (ZeroConfig.cpp).
  struct ZeroConfigState {
    BOOL active = FALSE;
    BOOL ownsCard = FALSE;
    BOOL locked = FALSE;
  };
  // Radio and driver state (RadioControl.cpp).
  struct RadioState {
    BOOL on = FALSE;
    BOOL startupRestoreDone = FALSE;
    WORD regDomain = 0;
  };
  // The exchange of WM_ACL_STORE: what a store or load works on when the message
  // carries no request of its own (MessageHandlers.cpp).
  struct AclExchange {
    std::string list;
    std::string entry;
    WLAN_ACCESS_LIST* buffer = nullptr;  // the caller's
    BOOL trim = FALSE;
    BOOL applying = FALSE;
  };

  const SelectionState& Selection() const { return m_card; }
  const MonitorState& Monitor() const { return m_monitor; }
  const TrayState& Tray() const { return m_tray; }
  const ZeroConfigState& ZeroConfig() const { return m_zeroConfig; }
  const RadioState& Radio() const { return m_radio; }
  const AclExchange& Acl() const { return m_acl; }
  CWlanAdapter* Adapter() const { return m_pAdapter.get(); }
  CAccessControl* AccessControl() const { return m_pAccessControl.get(); }
  const CCardManager* CardManager() const { return m_pCardManager.get(); }
  CComboBox& CardCombo() { return m_cardCombo; }
  BOOL TestMode() const { return m_bTestMode; }
  void SetTestMode(BOOL on) { m_bTestMode = on; }
  BOOL RadioQosPages() const { return m_bRadioQosPages; }
  // The profile last connected from the tray menu, nullptr when none.
  const std::string* TrayProfileName() const { return m_tray.profileName ? &*m_tray.profileName : nullptr; }

  // ---- link events (LinkHooks.cpp) ----
  // Samples of the Status page and the link's events, for observers (notifications,
  // the session-bus interface).
  wc::shell::CLinkEvents& LinkEvents() { return m_linkEvents; }
  // The user applied settings (a profile, or a dialog's for the network label): the
  // link's next coming and going is the apply's outcome.
  void NoteUserApply(const std::string& label);
  // Why an apply has no link at its deadline, as far as the card tells.
  std::string ApplyFailureReason();

  // Test-only: arrange state a test cannot reach through the window's messages.
  void SetChipFamilyForTest(int family) {
    m_card.family = static_cast<ChipFamily>(family);
    m_card.traits = ChipTraitsOf(m_card.family);
  }
  AclExchange& AclExchangeForTest() { return m_acl; }

 private:
  // Declared before the pages: the sheet outlives nothing it shows.
  BOOL m_bTestMode = FALSE;
  BOOL m_bStartShown = FALSE;
  HICON m_hIcon = nullptr;
  CComboBox m_cardCombo;
  CPropertySheet m_sheet;

 public:
  // The adapter's pages (member objects of the window, reached through Pages() by the shell).
  CConfig m_pageStatus;
  CScanResult m_pageSurvey;
  CScanResultApList m_pageStations;
  CStatistics m_pageStatistics;
  CRadio m_pageRadio;
  CQos m_pageQos;
  CAbout m_pageAbout;
  // The link history the pages above feed, and its window (after the pages: it
  // hands them the history and takes it back before they go).
  CLinkHistoryHost m_linkHistory{*this};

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
  // The card an apply starts on: its selection (the change count) and its GUID.
  struct ApplyOrigin {
    unsigned changes = 0;
    std::string cardGuid;
  };
  ApplyOrigin CurrentOrigin() const { return {m_card.changes, m_card.guidText}; }
  // The profile name the selected card last took, "(default)" if none.
  std::string HeldProfileName() const;
  // What an apply for the Status page's profile name achieved: a failed one is
  // told (once per request), the Status page names what the card holds, and the
  // apply waits to be sent again when the card answers; one that went through
  // names its profile. When the card closed or was chosen again during the apply
  // (a box ran the loop), nothing is named for the card open now, and an apply
  // the card did not take waits for the card it was sent to.
  void ApplyDone(const wc::profiles::ApplyResult& result, const std::optional<wc::profiles::AdapterSettings>& sent,
                 const std::string& name, const ApplyOrigin& origin);
  // The stored profile of that name, applied through dlg (a dialog of the keeper
  // for the open adapter); historyNote: the link history notes the apply.
  void ApplyStoredProfile(CConfigurationDlg& dlg, const std::string& name, bool historyNote);
  // The profile waits for the card of that GUID: applied when it is found again
  // (at once when it is open now), dropped when another card is selected.
  void WaitForCard(const std::string& name, const std::string& cardGuid);
  // Sends the pending apply again (timer 257 after a failure or a new selection).
  void RetryPendingApply();
  // At a selection: a pending apply of this card is sent again soon; one of another card is dropped.
  void ArmPendingApply();

 private:
  void removePage(CPropertyPage* page);
  // The pages of the tab row for the selected card: the station or access-point set.
  std::vector<CPropertyPage*> LayoutPages(bool accessPoint);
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
  // A selection at a device event on the oldest systems: when it opened another
  // card than the one open before, the pages show that card (ShowSelectedCard)
  // and an access point enforces its stored lists.
  void ReselectCard();
  // The Status page reads the selected card and the tab row becomes its layout.
  void ShowSelectedCard();
  // The tab row becomes the selected card's layout for the role it is in.
  void SendSelectedCardLayout();
  // Replaces the Status and Site Survey pages' Configuration dialogs (selection step 14).
  void RecreateConfigDialogs();
  // Deletes the adapter object; every page, Configuration dialog and waiting
  // connection of the window lets go of it at once.
  void ReleaseAdapter();
  // A left click on the icon or the menu's Open: shows the window (802.11b cards
  // first offer to switch the radio on).
  void OpenFromTray();
  // Connects the stored profile of that name from the tray menu.
  void ConnectTrayProfile(const std::string& name);

  // Shows the driver layer's messages while the window lives.
  CDriverNotifier m_driverNotifier;
  wc::shell::CLinkEvents m_linkEvents;
  unsigned m_uOsKind = 0;
  // The Radio and QoS pages are in the sheet.
  BOOL m_bRadioQosPages = FALSE;
  // Made when the window starts and kept; the sheet and Pages() hold plain pointers to it.
  std::unique_ptr<CAccessControl> m_pAccessControl;
  // Gone while no card is open; made again by the next selection or device event.
  std::unique_ptr<CCardManager> m_pCardManager;
  // The open card's driver-control object; every page holds a plain pointer to it.
  std::unique_ptr<CWlanAdapter> m_pAdapter;

  SelectionState m_card;
  MonitorState m_monitor;
  TrayState m_tray;
  ZeroConfigState m_zeroConfig;
  RadioState m_radio;
  AclExchange m_acl;
  // The one owner of the window's Configuration dialogs: the Status and Site
  // Survey pages' (their m_pConfigDlg are handles; the Site Survey page's running
  // editor in its place while it runs), that page's editors and the tray's apply.
  CConfigDialogKeeper m_dialogs;
};
