// The Site Survey page (dialog 107): the networks of the adapter's last scan and
// the profiles stored for the user. A double-click on a network opens the profile
// editor prefilled from the scan record and connects with it; a double-click on
// a profile connects with that profile; New, Edit and Delete manage the stored
// profiles through the main window's profile store (WM_PROFILE_STORE).
//
// The main window drives the page through RefreshNetworkList (its link watch) and
// ApplyProfileAt (its connect timer 257), gives it its keeper of Configuration
// dialogs (SetDialogKeeper), and writes the flags below. The page's editors are
// the keeper's; the page holds each one through a lease for its run or apply.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/WlanRecords.h"
#include "pages/WcPage.h"
#include "profiles/ConfigDialogKeeper.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileApply.h"

class CWlanAdapter;
class CConfigurationDlg;
class CWlanProfile;
namespace wc::history {
class LinkHistory;
}

// ---- row texts of the network list (pure) ----
namespace wc::pages {
// The SSID octets as text the list can show: valid UTF-8 is kept; bytes that are
// not, and control characters, each become U+FFFD.
std::string SsidText(const std::string& octets);
// "AP" for infrastructure mode 1, "Ad hoc" for 0, "Auto" for anything else.
const char* NetworkModeText(DWORD infrastructureMode);
// "On" for privacy 1, "Off" otherwise.
const char* WepText(DWORD privacy);
// The channel whose centre frequency is khz, 0 when the channel table has none.
int SurveyChannel(DWORD khz);
// "%d" of that channel; "" when the frequency is outside the table.
std::string ChannelText(DWORD khz);
// "60 % (-60 dBm)": the signal percent (1-100) and the RSSI.
std::string SignalText(LONG rssi);
// The known rates in order, each followed by "*" when it is a basic rate, joined
// by ", "; zero bytes and values outside the rate table add nothing.
std::string RatesText(const std::array<BYTE, 12>& rates);

enum SurveyColumn { kColBssid, kColSsid, kColMode, kColWep, kColChannel, kColSignal, kColRates, kSurveyColumns };
using SurveyRow = std::array<std::string, kSurveyColumns>;
SurveyRow SurveyRowOf(const WLAN_BSSID_ENTRY& entry);
}  // namespace wc::pages

class CScanResult : public CWcPage {
 public:
  enum { IDD = 107 };
  enum : UINT { TIMER_BUTTONS = 254 };
  enum : UINT { kButtonsMs = 1000 };
  // Rows of the network list and names of the profile list.
  static constexpr std::size_t kMaxNetworks = 64;
  static constexpr std::size_t kMaxProfiles = 32;
  // More than this from the size query is no scan list.
  static constexpr DWORD kMaxScanBytes = 1u << 20;

  CScanResult();
  ~CScanResult() override;

  // ---- operations of the main window ----
  // Reads the scan list the driver holds and shows it (no new scan).
  void RefreshNetworkList();
  // The networks the driver lists now, the records the network list would show
  // (also without the page's window).
  WLAN_BSSID_LIST ReadNetworks();
  // Connects with the profile at row index of the profile list, without showing
  // an editor.
  void ApplyProfileAt(int index);
  // Connects with the stored profile of that name, without showing an editor (the
  // connect timer of a profile double-click, with the name the double-click
  // chose: rows may be deleted or added before the timer). What the apply
  // achieved; *sent, when given, receives the settings it sent.
  wc::profiles::ApplyResult ApplyProfileNamed(const std::string& name,
                                              std::optional<wc::profiles::AdapterSettings>* sent = nullptr);
  // The main window applied editor dlg (a network double-click's, or another):
  // the keeper releases it if it is one of this page's editors. TRUE when it was.
  BOOL ReleaseConnectEditor(CConfigurationDlg* dlg);
  // The keeper that owns the page's editors (not owned; the main window's). A page
  // without one (on its own, in a test) keeps them in a keeper of its own.
  void SetDialogKeeper(CConfigDialogKeeper* keeper) { m_pDialogs = keeper; }
  // What Rescan runs while the driver scans (the main window's progress dialog).
  void SetScanProgress(std::function<void()> run) { m_runScanProgress = std::move(run); }

  void SetAdapter(CWlanAdapter* adapter) override;

  // ---- set by the main window ----
  // Where the networks of each scan list read go (not owned), or nullptr.
  wc::history::LinkHistory* m_pHistory = nullptr;
  // The main window's dialog for this page, made at each card selection; while an
  // editor of this page runs, it is that editor (the main window reaches the open
  // editor through it).
  CConfigDlgHandle m_pConfigDlg;
  // Names of the stored profiles (registry order); the main window fills it on
  // WM_RELOAD_PROFILES and the tray menu lists it.
  std::vector<std::string> m_profileNames;
  // Set while Wireless Zero Configuration manages the card: no scan, no editing.
  BOOL m_bReadOnly = FALSE;
  // SSID and name of the profile a double-click in the profile list is connecting to.
  std::string m_strConnectingSsid;
  std::string m_strConnectingProfile;
  int m_iFirstChannel = 1;
  int m_iLastChannel = 14;
  // The band the profile store saved last (dual-band cards).
  int m_iLastSavedBand = 0;

  // ---- the page's own state ----
  // The scan records shown in the network list, row by row.
  const WLAN_BSSID_LIST& ScanCopy() const { return m_scanCopy; }
  // Editors of network double-clicks the keeper holds after their run: kept until
  // the main window has applied them, or waiting to go after their card went.
  std::size_t KeptEditorCount() const;

  CListCtrl m_listNetworks;
  CListCtrl m_listProfiles;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  // The network row's menu ("Connect"), from the Menu key or a right click.
  void OnContextMenu(CWnd* wnd, CPoint screenPt) override;

 protected:
  void OnPageActivated() override;

 private:
  void OnRescan();
  void OnNew();
  void OnEdit();
  void OnDelete();
  void OnNetworkDblClk(NMHDR* nm, LRESULT* result);
  void OnProfileDblClk(NMHDR* nm, LRESULT* result);
  void OnColumnClick(NMHDR* nm, LRESULT* result);

  CConfigDialogKeeper& Dialogs();
  // An editor of the keeper for this page's card and channel range, pointed at
  // the main window.
  using EditorLease = CConfigDialogKeeper::Lease;
  std::unique_ptr<EditorLease> MakeEditor(int mode);
  // Runs it modally; while it runs it is the page's dialog as the main window
  // sees it (m_pConfigDlg).
  INT_PTR RunEditor(CConfigurationDlg& editor);
  // A profile from a scan record (network double-click).
  CWlanProfile ProfileOfRecord(const WLAN_BSSID_ENTRY& entry, const CConfigurationDlg& editor) const;
  // Saves the profile and lists a new name, within the profile limit.
  void SaveAndList(CWlanProfile& profile);

  // Button states: read-only flag, profile count.
  void ApplyButtonStates();
  void Enable(int id, BOOL enable);
  // Size query, then the full query; the answer in *out (clamped to the buffer).
  BOOL ReadScanList(std::vector<BYTE>* out);
  // Shows the scan copy; autosizes the columns when every record got a row.
  void FillNetworkList(bool allShown);
  // Hands the networks of a scan list just read to the link history.
  void NoteScan(const WLAN_BSSID_LIST& records);
  // The width of a text in the network list's font. Shaping every cell with the
  // font engine costs microseconds each; printable ASCII is summed from the
  // characters' advances, measured once.
  int TextWidth(const std::string& text);
  int ProfileCount() const;
  bool ProfileListed(const std::string& name) const;

  WLAN_BSSID_LIST m_scanCopy;
  // The card (device name) whose networks m_scanCopy holds.
  std::string m_strListedDevice;
  static std::string DeviceOf(const CWlanAdapter* adapter);
  std::function<void()> m_runScanProgress;
  // The main window's keeper, or none (then m_ownDialogs).
  CConfigDialogKeeper* m_pDialogs = nullptr;
  std::unique_ptr<CConfigDialogKeeper> m_ownDialogs;
  std::array<float, 0x7F - 0x20> m_advances{};
  bool m_bAdvances = false;
};
