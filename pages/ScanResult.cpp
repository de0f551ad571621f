#include "pages/ScanResult.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "driver/WlanAdapter.h"
#include "pages/LinkHistory.h"
#include "platform/base/strutil.h"
#include "profiles/ConfigurationDlg.h"
#include "res/dialog_107_survey.h"
#include "res/messages.h"

using namespace wc::res;

namespace wc::pages {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at p (n bytes left) and its code point; 0 when invalid.
std::size_t Utf8Sequence(const unsigned char* p, std::size_t n, char32_t* cp) {
  const unsigned char b = p[0];
  std::size_t len;
  char32_t c, min;
  if (b < 0x80) {
    *cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (len > n) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not text.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *cp = c;
  return len;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

struct RateName {
  BYTE value;  // 500 kbit/s units
  const char* text;
};
constexpr RateName kRates[] = {{2, "1M"},   {4, "2M"},   {11, "5.5M"}, {12, "6M"},  {18, "9M"},  {22, "11M"},
                               {24, "12M"}, {36, "18M"}, {48, "24M"},  {72, "36M"}, {96, "48M"}, {108, "54M"}};

const char* RateText(BYTE value) {
  for (const RateName& r : kRates)
    if (r.value == value) return r.text;
  return nullptr;
}

}  // namespace

std::string SsidText(const std::string& octets) {
  std::string out;
  out.reserve(octets.size());
  const auto* p = reinterpret_cast<const unsigned char*>(octets.data());
  std::size_t i = 0;
  while (i < octets.size()) {
    char32_t c = 0;
    const std::size_t len = Utf8Sequence(p + i, octets.size() - i, &c);
    if (len == 0 || IsControl(c)) {
      out += kReplacement;
      i += len ? len : 1;
      continue;
    }
    out.append(octets, i, len);
    i += len;
  }
  return out;
}

const char* NetworkModeText(DWORD infrastructureMode) {
  if (infrastructureMode == 1) return "AP";
  if (infrastructureMode == 0) return "Ad hoc";
  return "Auto";
}

const char* WepText(DWORD privacy) { return privacy == 1 ? "On" : "Off"; }

int SurveyChannel(DWORD khz) { return wc::drv::ChannelFromFrequency(khz); }

std::string ChannelText(DWORD khz) {
  const int channel = SurveyChannel(khz);
  return channel ? wc::Format("%d", channel) : std::string();
}

std::string SignalText(LONG rssi) {
  return wc::Format("%d %% (%d dBm)", wc::drv::SignalPercent(rssi), static_cast<int>(rssi));
}

std::string RatesText(const std::array<BYTE, 12>& rates) {
  std::string out;
  for (BYTE b : rates) {
    const char* name = RateText(static_cast<BYTE>(b & 0x7F));
    if (!b || !name) continue;
    if (!out.empty()) out += ", ";
    out += name;
    if (b & 0x80) out += '*';
  }
  return out;
}

SurveyRow SurveyRowOf(const WLAN_BSSID_ENTRY& e) {
  return {wc::drv::MacToText(e.Bssid, false),
          SsidText(e.Ssid),
          NetworkModeText(e.InfrastructureMode),
          WepText(e.Privacy),
          ChannelText(e.Configuration.DSConfig),
          SignalText(e.Rssi),
          RatesText(e.SupportedRates)};
}

}  // namespace wc::pages

namespace {

struct Column {
  const char* heading;
  int format;
};
constexpr Column kColumns[wc::pages::kSurveyColumns] = {
    {"BSSID", LVCFMT_LEFT}, {"SSID", LVCFMT_LEFT},  {"Mode", LVCFMT_LEFT},          {"WEP", LVCFMT_LEFT},
    {"CH", LVCFMT_RIGHT},   {"Signal", LVCFMT_RIGHT}, {"Support Rates", LVCFMT_LEFT},
};

// How often the full query is repeated when the list grew after the size query.
constexpr int kScanReadAttempts = 3;

// Room beside the text in a cell and in a header section (the list's own autosize leaves as much).
constexpr int kCellPadding = 8;
constexpr int kHeaderPadding = 10;

}  // namespace

CScanResult::CScanResult() : CWcPage(IDD) {
  ON_BN_CLICKED(IDC_SURVEY_RESCAN, &CScanResult::OnRescan);
  ON_BN_CLICKED(IDC_SURVEY_NEW, &CScanResult::OnNew);
  ON_BN_CLICKED(IDC_SURVEY_EDIT, &CScanResult::OnEdit);
  ON_BN_CLICKED(IDC_SURVEY_DELETE, &CScanResult::OnDelete);
  ON_NOTIFY(NM_DBLCLK, IDC_SURVEY_NETWORKS, &CScanResult::OnNetworkDblClk);
  ON_NOTIFY(NM_DBLCLK, IDC_SURVEY_PROFILES, &CScanResult::OnProfileDblClk);
  // The keyboard's ways to the same: Enter on a row, and the network row's menu.
  ON_NOTIFY(NM_RETURN, IDC_SURVEY_NETWORKS, &CScanResult::OnNetworkDblClk);
  ON_NOTIFY(NM_RETURN, IDC_SURVEY_PROFILES, &CScanResult::OnProfileDblClk);
  ON_NOTIFY(LVN_COLUMNCLICK, IDC_SURVEY_NETWORKS, &CScanResult::OnColumnClick);
}

// The window goes while the object is whole, so OnDestroy still reaches this class.
CScanResult::~CScanResult() {
  if (GetSafeHwnd()) DestroyWindow();
}

void CScanResult::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_SURVEY_NETWORKS, m_listNetworks);
  DDX_Control(dx, IDC_SURVEY_PROFILES, m_listProfiles);
}

BOOL CScanResult::OnInitDialog() {
  CWcPage::OnInitDialog();
  m_listNetworks.SetExtendedStyle(m_listNetworks.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE |
                                  LVS_EX_HEADERDRAGDROP);
  for (int c = 0; c < wc::pages::kSurveyColumns; ++c)
    m_listNetworks.InsertColumn(c, kColumns[c].heading, kColumns[c].format, 60);

  m_profileNames.clear();
  SendToMain(WM_RELOAD_PROFILES, 0, 0);
  for (const std::string& name : m_profileNames) m_listProfiles.InsertItem(m_listProfiles.GetItemCount(), name);
  if (ProfileCount() == 0) {
    Enable(IDC_SURVEY_EDIT, FALSE);
    Enable(IDC_SURVEY_DELETE, FALSE);
  } else if (ProfileCount() >= static_cast<int>(kMaxProfiles)) {
    Enable(IDC_SURVEY_NEW, FALSE);
  }

  // The list the driver holds now; the new scan shows at the next refresh.
  if (m_pAdapter) {
    m_pAdapter->StartScan();
    RefreshNetworkList();
  }
  return TRUE;
}

void CScanResult::OnDestroy() {
  m_scanCopy.clear();
  CWcPage::OnDestroy();
}

void CScanResult::OnPageActivated() {
  ApplyButtonStates();
  SetTimer(TIMER_BUTTONS, kButtonsMs);
}

void CScanResult::OnTimer(UINT_PTR id) {
  if (id == TIMER_BUTTONS && !CardRemoved()) ApplyButtonStates();
  CWcPage::OnTimer(id);
}

void CScanResult::OnColumnClick(NMHDR*, LRESULT* result) {
  // The rows keep the scan's order.
  *result = 0;
}

// ---------------------------------------------------------------------------
// Buttons

int CScanResult::ProfileCount() const { return m_listProfiles.GetSafeHwnd() ? m_listProfiles.GetItemCount() : 0; }

bool CScanResult::ProfileListed(const std::string& name) const {
  for (int i = 0; i < ProfileCount(); ++i)
    if (m_listProfiles.GetItemText(i, 0) == name) return true;
  return false;
}

void CScanResult::Enable(int id, BOOL enable) {
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

void CScanResult::ApplyButtonStates() {
  if (m_bReadOnly) {
    for (int id : {IDC_SURVEY_RESCAN, IDC_SURVEY_NEW, IDC_SURVEY_DELETE, IDC_SURVEY_EDIT}) Enable(id, FALSE);
    return;
  }
  Enable(IDC_SURVEY_RESCAN, TRUE);
  // New stays off at the limit: a new name could not be saved.
  Enable(IDC_SURVEY_NEW, ProfileCount() < static_cast<int>(kMaxProfiles));
  if (ProfileCount() > 0) {
    Enable(IDC_SURVEY_DELETE, TRUE);
    Enable(IDC_SURVEY_EDIT, TRUE);
  }
}

// ---------------------------------------------------------------------------
// The network list

BOOL CScanResult::ReadScanList(std::vector<BYTE>* out) {
  out->clear();
  if (!m_pAdapter) return FALSE;
  DWORD needed = 0;
  if (m_pAdapter->GetBssidList(nullptr, 0, &needed)) return FALSE;  // an empty answer holds no list
  for (int attempt = 0; attempt < kScanReadAttempts; ++attempt) {
    if (needed < 4 || needed > kMaxScanBytes) return FALSE;
    out->assign(needed, 0);
    DWORD bytes = 0;
    if (m_pAdapter->GetBssidList(out->data(), needed, &bytes)) {
      // Whatever the driver claims, the answer is what fits in the buffer.
      out->resize(std::min(bytes, needed));
      return TRUE;
    }
    // The list grew between the size query and this one: ask again with the new
    // size and some room for what arrives meanwhile.
    if (bytes <= needed) break;
    needed = bytes + bytes / 4;
  }
  out->clear();
  return FALSE;
}

void CScanResult::RefreshNetworkList() {
  if (!GetSafeHwnd()) return;
  std::vector<BYTE> raw;
  const BOOL read = ReadScanList(&raw);
  // One record more than the rows, to learn whether the list held more.
  WLAN_BSSID_LIST records = DecodeBssidList(raw.data(), raw.size(), kMaxNetworks + 1);
  if (m_pHistory && read) NoteScan(records);
  const bool allShown = records.size() <= kMaxNetworks;
  if (!allShown) records.resize(kMaxNetworks);
  m_scanCopy = std::move(records);
  m_strListedDevice = DeviceOf(m_pAdapter);
  FillNetworkList(allShown);
}

std::string CScanResult::DeviceOf(const CWlanAdapter* adapter) {
  const CCardInfo* card = adapter ? adapter->GetCardInfo() : nullptr;
  return card ? card->m_strDeviceName : std::string();
}

void CScanResult::NoteScan(const WLAN_BSSID_LIST& records) {
  std::vector<wc::history::ScanEntry> entries;
  for (const WLAN_BSSID_ENTRY& e : records) {
    const wc::pages::SurveyRow row = wc::pages::SurveyRowOf(e);
    entries.push_back({row[wc::pages::kColBssid], row[wc::pages::kColSsid], static_cast<int>(e.Rssi)});
  }
  m_pHistory->Scan(uiLoop().nowMs(), entries);
}

WLAN_BSSID_LIST CScanResult::ReadNetworks() {
  std::vector<BYTE> raw;
  const BOOL read = ReadScanList(&raw);
  WLAN_BSSID_LIST records = DecodeBssidList(raw.data(), raw.size(), kMaxNetworks);
  if (m_pHistory && read) NoteScan(records);
  return records;
}

void CScanResult::FillNetworkList(bool allShown) {
  m_listNetworks.DeleteAllItems();
  int row = 0;
  for (const WLAN_BSSID_ENTRY& e : m_scanCopy) {
    const wc::pages::SurveyRow texts = wc::pages::SurveyRowOf(e);
    m_listNetworks.InsertItem(row, texts[0]);
    for (int c = 1; c < wc::pages::kSurveyColumns; ++c) m_listNetworks.SetItemText(row, c, texts[c]);
    ++row;
  }
  if (!allShown) return;
  // Sized to header and contents, as the list's own autosize would, from text
  // widths that do not shape every cell again (see TextWidth).
  std::array<int, wc::pages::kSurveyColumns> widths{};
  for (int c = 0; c < wc::pages::kSurveyColumns; ++c) widths[c] = TextWidth(kColumns[c].heading) + kHeaderPadding;
  for (int r = 0; r < m_listNetworks.GetItemCount(); ++r)
    for (int c = 0; c < wc::pages::kSurveyColumns; ++c)
      widths[c] = std::max(widths[c], TextWidth(m_listNetworks.GetItemText(r, c)) + kCellPadding);
  for (int c = 0; c < wc::pages::kSurveyColumns; ++c) m_listNetworks.SetColumnWidth(c, widths[c]);
}

int CScanResult::TextWidth(const std::string& text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; });
  if (!ascii) return m_listNetworks.GetStringWidth(text);
  if (!m_bAdvances) {
    // The advance of each printable character in the list's font, to a fraction of a pixel.
    for (int ch = 0x20; ch < 0x7F; ++ch)
      m_advances[ch - 0x20] = static_cast<float>(m_listNetworks.GetStringWidth(std::string(16, char(ch)))) / 16.0f;
    m_bAdvances = true;
  }
  float width = 0;
  for (char ch : text) width += m_advances[ch - 0x20];
  return static_cast<int>(std::ceil(width));
}

void CScanResult::OnRescan() {
  if (m_bReadOnly || !m_pAdapter) return;
  // The set reports no verdict; the driver's silence shows in the failed count.
  const DWORD failedBefore = m_pAdapter->FailedSets();
  m_pAdapter->StartScan();
  if (m_pAdapter->FailedSets() != failedBefore) {
    // No scan to wait for: the list shows what the driver holds. The box runs the
    // loop, so the card or this window may be gone after it.
    RefreshNetworkList();
    AfxMessageBox("The card did not take the scan request. The list shows the networks it found last.",
                  MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  BeginWaitCursor();
  // The progress dialog runs the loop: the card or this window may be gone after it.
  if (m_runScanProgress) m_runScanProgress();
  EndWaitCursor();
  if (m_pAdapter && GetSafeHwnd()) RefreshNetworkList();
}

// ---------------------------------------------------------------------------
// Editors

CConfigDialogKeeper& CScanResult::Dialogs() {
  if (m_pDialogs) return *m_pDialogs;
  if (!m_ownDialogs) m_ownDialogs = std::make_unique<CConfigDialogKeeper>();
  return *m_ownDialogs;
}

std::size_t CScanResult::KeptEditorCount() const {
  const CConfigDialogKeeper* keeper = m_pDialogs ? m_pDialogs : m_ownDialogs.get();
  return keeper ? keeper->KeptEditors(CConfigDialogKeeper::Holder::kSiteSurvey) : 0;
}

std::unique_ptr<CScanResult::EditorLease> CScanResult::MakeEditor(int mode) {
  auto editor = std::make_unique<EditorLease>(Dialogs(), CConfigDialogKeeper::Holder::kSiteSurvey, m_pAdapter,
                                              m_iFirstChannel, m_iLastChannel, MainWnd());
  CConfigurationDlg& dlg = **editor;
  dlg.m_iMode = mode;
  // What the main window told its own dialog for this page about a dual-band card.
  if (m_pConfigDlg) {
    dlg.m_bandCaps = m_pConfigDlg->m_bandCaps;
    dlg.m_pPageGeneral->m_iChipCode = m_pConfigDlg->m_pPageGeneral->m_iChipCode;
  }
  return editor;
}

INT_PTR CScanResult::RunEditor(CConfigurationDlg& editor) {
  // While it runs the editor is this page's dialog as the main window sees it:
  // its Enter key, the name of the network it connects to and the closing of the
  // card reach it there. A card selection meanwhile gives the page a new dialog,
  // which then stays.
  const CConfigDlgHandle own = m_pConfigDlg;
  m_pConfigDlg = &editor;
  const INT_PTR result = editor.DoModal();
  if (m_pConfigDlg == &editor) m_pConfigDlg = own;
  return result;
}

BOOL CScanResult::ReleaseConnectEditor(CConfigurationDlg* dlg) {
  return Dialogs().ReleaseEditor(dlg, CConfigDialogKeeper::Holder::kSiteSurvey) ? TRUE : FALSE;
}

void CScanResult::SetAdapter(CWlanAdapter* adapter) {
  // A connection still waiting was asked for on the card that goes: the keeper
  // takes that card from the editors (one without an adapter applies nothing) and
  // lets them go once no longer in use.
  if (adapter != m_pAdapter && m_pAdapter) Dialogs().ForgetAdapter(m_pAdapter);
  CWcPage::SetAdapter(adapter);
  if (adapter && DeviceOf(adapter) != m_strListedDevice) {
    // The networks listed were another card's: a double-click must not build a
    // profile for this one from them. Its own list comes with the page's next refresh.
    m_scanCopy.clear();
    m_strListedDevice = DeviceOf(adapter);
    if (GetSafeHwnd()) FillNetworkList(true);
  }
}

// ---------------------------------------------------------------------------
// Profiles

void CScanResult::SaveAndList(CWlanProfile& profile) {
  const bool listed = ProfileListed(profile.m_strName);
  // At the limit only an existing name may be saved again.
  if (listed || ProfileCount() < static_cast<int>(kMaxProfiles))
    SendToMain(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&profile), PROFILE_STORE_SAVE);
  if (!listed && ProfileCount() < static_cast<int>(kMaxProfiles) && m_listProfiles.GetSafeHwnd()) {
    m_listProfiles.InsertItem(ProfileCount(), profile.m_strName);
    m_profileNames.push_back(profile.m_strName);
    if (ProfileCount() >= static_cast<int>(kMaxProfiles)) Enable(IDC_SURVEY_NEW, FALSE);
  }
}

CWlanProfile CScanResult::ProfileOfRecord(const WLAN_BSSID_ENTRY& e, const CConfigurationDlg& editor) const {
  CWlanProfile p;
  p.m_strSsid = e.Ssid;
  // The name is a text the profile list and the store can hold.
  p.m_strName = wc::pages::SsidText(e.Ssid);
  std::copy(e.Bssid.begin(), e.Bssid.end(), p.m_abBssid);
  const int channel = wc::pages::SurveyChannel(e.Configuration.DSConfig);
  p.m_iChannel = channel ? channel : m_iFirstChannel;
  p.m_iNetworkType = e.InfrastructureMode == 0 ? 1 : 0;
  p.m_iEncryption = e.Privacy == 1 ? 1 : 0;
  p.m_iAuthenMode = 0;
  p.m_iKeyIndex = 0;
  // What a scan record does not tell starts as the editor's own defaults.
  const CConfig2& a = *editor.m_pPageAdvanced;
  p.m_iPsMode = a.m_iPsMode;
  p.m_iPreamble = a.m_iPreamble;
  p.m_iFragThreshold = a.m_iFragThreshold;
  p.m_iRtsThreshold = a.m_iRtsThreshold;
  p.m_iRcvAnt = a.m_iRcvAnt;
  p.m_iFreqDrift = a.m_iEnvironment;
  p.m_iPowerLimit = a.m_iPowerLimit;
  const CCiscoMisc& m = *editor.m_pPageMisc;
  p.m_iFastRoaming = m.m_iFastRoaming;
  p.m_iRadioMeasurement = m.m_iRadioMeasurement;
  p.m_iNonServingChannel = m.m_iNonServing;
  p.m_iDurationLimit = std::atoi(m.m_strDuration.c_str());
  return p;
}

void CScanResult::OnNetworkDblClk(NMHDR*, LRESULT* result) {
  *result = 0;
  if (m_bReadOnly) return;
  const int row = m_listNetworks.GetSelectionMark();
  if (row < 0 || row >= static_cast<int>(m_scanCopy.size())) return;
  // A copy: the list may be refilled while the editor runs.
  const WLAN_BSSID_ENTRY entry = m_scanCopy[static_cast<std::size_t>(row)];

  const std::unique_ptr<EditorLease> editor = MakeEditor(CFG_MODE_CONNECT);
  CConfigurationDlg& dlg = **editor;
  CWlanProfile profile = ProfileOfRecord(entry, dlg);
  dlg.SetProfile(profile);
  const INT_PTR answer = RunEditor(dlg);
  dlg.GetProfile(profile);
  if (answer != IDOK) return;

  // The editor asked the main window to connect with it; the main window applies
  // it about three seconds later, so the keeper keeps it until then. One whose
  // card went during the run connects nothing, and the Status page of the card
  // open now does not name its profile.
  const bool connects = editor->Keep();

  SaveAndList(profile);
  Enable(IDC_SURVEY_EDIT, TRUE);
  Enable(IDC_SURVEY_DELETE, TRUE);
  if (connects) SendToMain(WM_SHOW_PROFILE, reinterpret_cast<WPARAM>(&profile.m_strName), 0);
}

void CScanResult::OnContextMenu(CWnd* wnd, CPoint pt) {
  if (!wnd || wnd->m_hWnd != m_listNetworks.m_hWnd || m_bReadOnly) return;
  const int row = m_listNetworks.GetSelectionMark();
  if (row < 0 || row >= static_cast<int>(m_scanCopy.size())) return;
  if (pt.x == -1 && pt.y == -1) {
    // From the keyboard: under the marked row.
    CRect rc;
    m_listNetworks.GetItemRect(row, &rc, LVIR_BOUNDS);
    m_listNetworks.ClientToScreen(&rc);
    pt = CPoint(rc.left + 8, rc.bottom);
  }
  CMenu menu;
  if (!menu.LoadMenu(IDR_SURVEY_NETWORK_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  const UINT cmd = static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, this));
  if (cmd != ID_SURVEY_CONNECT) return;
  LRESULT ignored = 0;
  OnNetworkDblClk(nullptr, &ignored);
}

void CScanResult::OnProfileDblClk(NMHDR*, LRESULT* result) {
  *result = 0;
  if (m_bReadOnly) return;
  const int row = m_listProfiles.GetSelectionMark();
  if (row < 0 || row >= ProfileCount()) return;
  const std::string name = m_listProfiles.GetItemText(row, 0);
  CWlanProfile profile(name);
  profile.m_iBand = m_iLastSavedBand;
  SendToMain(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&profile), PROFILE_STORE_LOAD);
  m_strConnectingSsid = profile.m_strSsid;
  m_strConnectingProfile = name;
  if (m_pAdapter) m_pAdapter->StartScan();
  SendToMain(WM_SHOW_PROFILE, reinterpret_cast<WPARAM>(&name), 0);
  SendToMain(WM_CONNECT_PROFILE, CONNECT_FROM_SURVEY_ROW, row);
}

void CScanResult::ApplyProfileAt(int index) {
  // The row may have gone since the connection was asked for.
  if (index < 0 || index >= ProfileCount()) return;
  ApplyProfileNamed(m_listProfiles.GetItemText(index, 0));
}

wc::profiles::ApplyResult CScanResult::ApplyProfileNamed(const std::string& name,
                                                         std::optional<wc::profiles::AdapterSettings>* sent) {
  // A profile deleted since the connection was asked for is not applied as defaults.
  if (!ProfileListed(name)) return {};
  CWlanProfile profile(name);
  SendToMain(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&profile), PROFILE_STORE_LOAD);
  const std::unique_ptr<EditorLease> editor = MakeEditor(CFG_MODE_APPLY);
  (*editor)->SetProfile(profile);
  // SetProfile may have shown a box (an unknown encryption code), which runs the
  // loop: a card closed meanwhile took the adapter from the editor.
  if (!m_pAdapter || (*editor)->m_pAdapter != m_pAdapter) return {};
  if (m_pHistory) m_pHistory->ProfileApplied(uiLoop().nowMs(), profile.m_strName);
  const wc::profiles::ApplyResult result = (*editor)->ApplyToAdapter();
  if (sent) *sent = (*editor)->LastSettings();
  return result;
}

void CScanResult::OnNew() {
  if (m_bReadOnly || ProfileCount() >= static_cast<int>(kMaxProfiles)) return;
  const std::unique_ptr<EditorLease> editor = MakeEditor(CFG_MODE_EDIT_PROFILE);
  if (RunEditor(**editor) != IDOK) return;
  CWlanProfile profile;
  (*editor)->GetProfile(profile);
  SaveAndList(profile);
  if (ProfileCount() == 1) {
    Enable(IDC_SURVEY_EDIT, TRUE);
    Enable(IDC_SURVEY_DELETE, TRUE);
  } else if (ProfileCount() >= static_cast<int>(kMaxProfiles)) {
    Enable(IDC_SURVEY_NEW, FALSE);
  }
}

void CScanResult::OnEdit() {
  if (m_bReadOnly) return;
  const int row = m_listProfiles.GetSelectionMark();
  if (row < 0 || row >= ProfileCount()) return;
  const std::string oldName = m_listProfiles.GetItemText(row, 0);
  CWlanProfile profile(oldName);
  SendToMain(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&profile), PROFILE_STORE_LOAD);
  const std::unique_ptr<EditorLease> editor = MakeEditor(CFG_MODE_EDIT_PROFILE);
  (*editor)->SetProfile(profile);
  if (RunEditor(**editor) != IDOK) return;
  (*editor)->GetProfile(profile);
  // The row is found again by its name: the list may have changed meanwhile.
  int at = -1;
  for (int i = 0; i < ProfileCount() && at < 0; ++i)
    if (m_listProfiles.GetItemText(i, 0) == oldName) at = i;
  const bool renamedToListed = profile.m_strName != oldName && ProfileListed(profile.m_strName);
  if (at >= 0) {
    // A rename onto another listed profile replaces that one: one row per name.
    if (renamedToListed) m_listProfiles.DeleteItem(at);
    else m_listProfiles.SetItemText(at, 0, profile.m_strName);
  }
  SendToMain(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&profile), PROFILE_STORE_SAVE);
}

void CScanResult::OnDelete() {
  if (m_bReadOnly) return;
  const int row = m_listProfiles.GetSelectionMark();
  if (row < 0 || row >= ProfileCount()) return;
  CWlanProfile profile(m_listProfiles.GetItemText(row, 0));
  m_listProfiles.DeleteItem(row);
  SendToMain(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&profile), PROFILE_STORE_DELETE);
  if (ProfileCount() == 0) {
    Enable(IDC_SURVEY_EDIT, FALSE);
    Enable(IDC_SURVEY_DELETE, FALSE);
  } else if (ProfileCount() == static_cast<int>(kMaxProfiles) - 1) {
    Enable(IDC_SURVEY_NEW, TRUE);
  }
}
