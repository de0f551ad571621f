#include "profiles/Config1.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/WlanAdapter.h"
#include "platform/system/paths.h"
#include "profiles/Config2.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileTables.h"
#include "res/dialog_156_general.h"

using namespace wc::res;
using wc::profiles::ChannelItemText;

namespace {
// The GetOsKind answers for which OnInitDialog takes the access point types out of the list.
constexpr unsigned kOsKind98 = 98, kOsKindMe = 100;
constexpr int kNameLimit = 32;
}  // namespace

CConfig1::CConfig1(CConfigurationDlg* dlg, CWlanAdapter* adapter) : CProfilePage(IDD, dlg, adapter) {
  ON_CBN_SELCHANGE(IDC_GEN_NETWORK_TYPE, &CConfig1::OnNetworkTypeChange);
  ON_EN_CHANGE(IDC_GEN_SSID, &CConfig1::OnSsidChange);
  ON_CBN_SELCHANGE(IDC_GEN_CHANNEL, &CConfig1::OnChannelChange);
  ON_CONTROL(BN_CLICKED, IDC_GEN_BAND_24, [this] { OnBand(0); });
  ON_CONTROL(BN_CLICKED, IDC_GEN_BAND_5, [this] { OnBand(1); });
  ON_CONTROL(BN_CLICKED, IDC_GEN_BAND_BOTH, [this] { OnBand(2); });
}

void CConfig1::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_GEN_SSID, m_strSsid);
  DDX_CBIndex(dx, IDC_GEN_NETWORK_TYPE, m_iNetworkType);
  DDX_CBIndex(dx, IDC_GEN_RATE, m_iTxRate);
  DDX_Text(dx, IDC_GEN_PROFILE_NAME, m_strProfileName);
  DDX_Check(dx, IDC_GEN_SSID_HIDDEN, m_bSsidHidden);
  DDX_Radio(dx, IDC_GEN_BAND_24, m_iBandChoice);
}

std::string CConfig1::ReadApFlag(ChipFamily chipFamily) const {
  if (!ChipTraitsOf(chipFamily).apModeOid11b) return "";
  const std::string path = wc::sys::MapWindowsPath(m_strApFlagPath);
  // Opened for reading and writing, as the installer leaves it; never created.
  std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "r+b");
  if (!f) return "1";
  char buf[50] = {};
  const std::size_t n = std::fread(buf, 1, 49, f);
  std::fclose(f);
  return std::string(buf, strnlen(buf, n));  // the text up to its first NUL
}

// Rebuilds m_abChannels and m_nChannels from scratch, so it has to run before FillChannelList,
// which reads them. A successful driver answer is used even when it lists no channel; only a
// failed query or a missing adapter leads to the range from m_iFirstChannel to m_iLastChannel.
std::vector<int> CConfig1::OfferedChannels() {
  m_bDriverChannels = FALSE;
  m_nChannels = 0;
  if (CWlanAdapter* a = Adapter()) {
    DWORD count = 0;
    BYTE channels[64] = {};
    if (a->GetChannelList(&count, channels)) {
      // The count is capped at the 64 entries both arrays hold.
      m_nChannels = std::min<DWORD>(count, 64);
      std::copy(channels, channels + m_nChannels, m_abChannels);
      m_bDriverChannels = TRUE;
    }
  }
  if (!m_bDriverChannels) {
    for (int ch = m_iFirstChannel; ch <= m_iLastChannel && m_nChannels < 64; ++ch)
      m_abChannels[m_nChannels++] = static_cast<BYTE>(ch);
  }
  return std::vector<int>(m_abChannels, m_abChannels + m_nChannels);
}

// Deletes from the end until two entries are left, so network types 0 and 1 keep their indexes and
// a second call changes nothing.
void CConfig1::RemoveApTypes() {
  CComboBox* box = Combo(IDC_GEN_NETWORK_TYPE);
  while (box && box->GetCount() > 2) box->DeleteString(static_cast<UINT>(box->GetCount() - 1));
}

void CConfig1::LoadFromDriver() {
  CWlanAdapter* a = Adapter();
  if (!a) return;
  m_iChipFamily = a->Family();
  a->GetTxRate(&m_iTxRate);
  if (m_strSsid.empty() || Mode() == CFG_MODE_CURRENT) {
    a->GetSsid(&m_strSsid);
    if (m_strSsid.empty()) a->ReadDriverParam("Ssid", &m_strSsid, FALSE);
  }
  int type = m_iNetworkType;
  a->GetBssType(&type);
  m_iNetworkType = type;
  if (ChipTraitsOf(m_iChipFamily).apParameters && m_iNetworkType == 2) {
    WLAN_AP_PARAMS ap;
    if (a->GetApParameters(&ap)) m_iNetworkType = wc::profiles::NetworkTypeForApMode(ap.ApMode);
    else m_iNetworkType = 4;
  }
  WLAN_CONFIGURATION config;
  a->GetConfiguration(&config, &m_iChannel);
  m_strProfileName = m_pParentDlg ? m_pParentDlg->m_strAppliedName : std::string();
  EnableItem(IDC_GEN_PROFILE_NAME, false);
}

BOOL CConfig1::OnInitDialog() {
  CProfilePage::OnInitDialog();
  CWlanAdapter* a = Adapter();
  const int mode = Mode();
  m_bDialogOpen = TRUE;
  if (a) m_iChipFamily = a->Family();
  const ChipTraits traits = ChipTraitsOf(m_iChipFamily);
  m_strApFlag = ReadApFlag(m_iChipFamily);
  if (CEdit* e = Edit(IDC_GEN_PROFILE_NAME)) e->SetLimitText(kNameLimit);
  if (CEdit* e = Edit(IDC_GEN_SSID)) e->SetLimitText(kNameLimit);

  // Network types: the driver tells whether it can be an access point at all.
  int driverType = 0;
  const int bssAnswer = a ? a->GetBssType(&driverType) : 1;
  const bool apQueryFailed = (bssAnswer & 1) != 0;
  m_iDriverBssType = driverType;
  FillList(IDC_GEN_NETWORK_TYPE, traits.apModeOid11b ? IDS_NETWORK_TYPES_11B : IDS_NETWORK_TYPES);
  // Profile editing offers no access-point type, except to a profile that is one:
  // the editor must not change the type of what it shows.
  const bool editingAp = mode == CFG_MODE_EDIT_PROFILE && m_iNetworkType >= 2;
  if (!traits.apModeOid11b && (apQueryFailed || (mode == CFG_MODE_EDIT_PROFILE && !editingAp))) RemoveApTypes();
  const unsigned os = a ? static_cast<unsigned>(a->GetOsKind()) : 0;
  if (apQueryFailed || os == kOsKind98 || os == kOsKindMe || m_strApFlag == "0") RemoveApTypes();

  if (m_iDriverBssType < 2) {
    ShowItem(IDC_GEN_SSID_HIDDEN, false);
  } else {
    EnableDialogApply(!m_strSsid.empty());
    ShowItem(IDC_GEN_SSID_HIDDEN, !m_strSsid.empty());
  }

  bool bandMayShow = false;
  if (mode == CFG_MODE_EDIT_PROFILE) {
    EnableItem(IDC_GEN_PROFILE_NAME, true);
    if (m_strProfileName.empty()) m_strProfileName = "Profile1";
    bandMayShow = traits.band5GHz || ChipTraitsOf(m_iChipCode).band5GHz;
  } else if (mode == CFG_MODE_CONNECT) {
    EnableItem(IDC_GEN_PROFILE_NAME, true);
    if (CEdit* e = Edit(IDC_GEN_SSID)) e->SetReadOnly(TRUE);
    EnableItem(IDC_GEN_NETWORK_TYPE, false);
    EnableItem(IDC_GEN_CHANNEL, false);
    m_iTxRate = 0;
  } else {
    LoadFromDriver();
    bandMayShow = m_pParentDlg && m_pParentDlg->m_bandCaps == CConfigurationDlg::kDualBandCaps;
  }

  if (mode != CFG_MODE_CONNECT) {
    if (m_iNetworkType == 0) {
      EnableItem(IDC_GEN_CHANNEL, false);
      ShowItem(IDC_GEN_SSID_HIDDEN, false);
      EnableDialogApply(TRUE);
    } else if (m_iNetworkType == 1) {
      EnableItem(IDC_GEN_CHANNEL, true);
      EnableDialogApply(TRUE);
    } else {
      EnableItem(IDC_GEN_CHANNEL, true);
      ShowItem(IDC_GEN_SSID_HIDDEN, true);
      EnableDialogApply(!m_strSsid.empty());
    }
  }
  if (a) {
    WLAN_AP_PARAMS ap;
    if (a->GetApParameters(&ap)) {
      m_apParams = ap;
      m_bSsidHidden = ap.SsidHidden ? 1 : 0;
    }
  }

  std::vector<int> channels = OfferedChannels();
  bool low = false, high = false;
  for (int ch : channels) {
    if (ch >= 1 && ch <= 14) low = true;
    if (ch >= 36) high = true;
  }
  m_bBandOffered = bandMayShow && low && high;
  if (m_bBandOffered) {
    ShowBandChoice();
    std::string band;
    if (a) a->ReadDriverParam("Band", &band, FALSE);
    m_iBandChoice = mode == CFG_MODE_CURRENT ? wc::profiles::ParamNumber(band) - 1 : m_iBand - 1;
  }
  // A band outside the three buttons shows both bands.
  if (m_iBandChoice < 0 || m_iBandChoice > 2) m_iBandChoice = 2;
  CheckRadioButton(IDC_GEN_BAND_24, IDC_GEN_BAND_BOTH, IDC_GEN_BAND_24 + m_iBandChoice);

  m_iCurChannel = m_iChannel;
  FillChannelList();
  SelectPosition(m_iFoundPosition);

  // The rates of the channel shown (the one the dialog applies).
  namespace prof = wc::profiles;
  prof::RateList rates = prof::RateListFor(m_iBandChoice, m_iCurChannel, m_iNetworkType, m_iChipFamily);
  std::string adHocMode;
  const bool adHocOnlyB = m_iDriverBssType == 1 && a && a->ReadDriverParam("AdHocMode", &adHocMode, FALSE) &&
                          adHocMode == "0";
  if (adHocOnlyB && rates == prof::RateList::Full) rates = prof::RateList::Only11b;
  ShowRates(rates);
  // The driver's rate (an index of the full list) as the item of the list shown.
  if (mode == CFG_MODE_CURRENT) m_iTxRate = prof::ShownRateIndex(rates, m_iTxRate);
  if (m_iTxRate < 0 || m_iTxRate >= prof::RateListSize(rates)) m_iTxRate = 0;
  // A network type the list does not offer (an access point in profile editing)
  // shows as the first one rather than as no type at all.
  if (CComboBox* box = Combo(IDC_GEN_NETWORK_TYPE); box && (m_iNetworkType < 0 || m_iNetworkType >= box->GetCount()))
    m_iNetworkType = 0;
  m_iSelNetworkType = m_iNetworkType;
  // The Advanced page and the dialog follow the type the page shows.
  if (m_pParentDlg && m_pParentDlg->m_pPageAdvanced) m_pParentDlg->m_pPageAdvanced->m_iNetworkType = m_iNetworkType;
  ShowMembers();
  return TRUE;
}

void CConfig1::ShowBandChoice() {
  for (int id : {IDC_GEN_BAND_LABEL, IDC_GEN_BAND_24, IDC_GEN_BAND_5, IDC_GEN_BAND_BOTH}) ShowItem(id, true);
}

void CConfig1::FillChannelList() {
  if (!GetSafeHwnd()) return;
  const int checked = GetCheckedRadioButton(IDC_GEN_BAND_24, IDC_GEN_BAND_BOTH);
  if (checked) m_iBandChoice = checked - IDC_GEN_BAND_24;
  CComboBox* box = Combo(IDC_GEN_CHANNEL);
  if (!box) return;
  box->ResetContent();
  const int mode = Mode();
  const bool byBand = mode == CFG_MODE_EDIT_PROFILE || mode == CFG_MODE_CURRENT;
  int first = 0, found = -1, position = 0;
  CWlanAdapter* a = Adapter();
  for (DWORD i = 0; i < m_nChannels; ++i) {
    const int ch = m_abChannels[i];
    if (byBand && m_iBandChoice == 0 && ch > 14) continue;
    if (byBand && m_iBandChoice == 1 && ch < 15) continue;
    box->AddString(ChannelItemText(ch, a ? a->GetFrequency(ch) : 0));
    if (position == 0) first = ch;
    if (found < 0 && ch == m_iCurChannel) found = position;
    ++position;
  }
  if (found < 0) {
    found = 0;
    m_iCurChannel = position > 0 ? first : 0;
  }
  m_iFoundPosition = found;
}

void CConfig1::SelectPosition(int position) {
  if (CComboBox* box = Combo(IDC_GEN_CHANNEL)) box->SetCurSel(position);
}

void CConfig1::ShowRates(wc::profiles::RateList list) {
  UINT id = IDS_RATES_FULL;
  if (list == wc::profiles::RateList::FiveGHz) id = IDS_RATES_5GHZ;
  else if (list == wc::profiles::RateList::Only11b) id = IDS_RATES_11B;
  FillList(IDC_GEN_RATE, id);
  if (CComboBox* box = Combo(IDC_GEN_RATE)) box->SetCurSel(0);
  m_rateList = list;
  m_bRateListShown = TRUE;
}

// Always with the channel the dialog would apply: the list shown is the list the
// rate index is sent from.
void CConfig1::RebuildRates(int networkType, int channel) {
  ShowRates(wc::profiles::RateListFor(m_iBandChoice, channel, networkType, m_iChipFamily));
}

int CConfig1::SelectedChannelOfList() {
  CComboBox* box = Combo(IDC_GEN_CHANNEL);
  // Without a selection the result is 0, which RebuildRates treats as no 5 GHz channel.
  if (!box || box->GetCurSel() < 0) return 0;
  return wc::profiles::ChannelOfItemText(box->GetLBText(box->GetCurSel()));
}

void CConfig1::OnNetworkTypeChange() {
  if (Exchanging()) return;
  CComboBox* box = Combo(IDC_GEN_NETWORK_TYPE);
  if (!box) return;
  m_iSelNetworkType = box->GetCurSel();
  const int t = m_iSelNetworkType;
  if (t == 0) {
    EnableDialogApply(TRUE);
    ShowItem(IDC_GEN_SSID_HIDDEN, false);
    EnableItem(IDC_GEN_CHANNEL, false);
    if (m_pParentDlg) m_pParentDlg->m_iNetKind = 0;
    m_iCurChannel = SelectedChannelOfList();
    RebuildRates(0, m_iCurChannel);
  } else if (t == 1) {
    EnableDialogApply(TRUE);
    ShowItem(IDC_GEN_SSID_HIDDEN, false);
    EnableItem(IDC_GEN_CHANNEL, true);
    if (m_pParentDlg) m_pParentDlg->m_iNetKind = 1;
    m_iCurChannel = SelectedChannelOfList();
    // The channel just taken decides the rates (5 GHz or not).
    RebuildRates(1, m_iCurChannel);
  } else if (t >= 2) {
    std::string ssid = GetDlgItemText(IDC_GEN_SSID);
    EnableDialogApply(!ssid.empty());
    ShowItem(IDC_GEN_SSID_HIDDEN, true);
    EnableItem(IDC_GEN_CHANNEL, true);
    if (m_pParentDlg) m_pParentDlg->m_iNetKind = 2;
    m_iCurChannel = SelectedChannelOfList();
    RebuildRates(t, m_iCurChannel);
  }
  if (m_pParentDlg && m_pParentDlg->m_pPageAdvanced) m_pParentDlg->m_pPageAdvanced->m_iNetworkType = t;
}

void CConfig1::OnSsidChange() {
  if (Exchanging()) return;
  TakeControls();
  if (m_iSelNetworkType >= 2) EnableDialogApply(!m_strSsid.empty());
}

void CConfig1::OnChannelChange() {
  if (Exchanging()) return;
  TakeControls();
  m_iCurChannel = SelectedChannelOfList();
  if (CWlanAdapter* a = Adapter()) m_iChipFamily = a->Family();
  RebuildRates(m_iSelNetworkType, m_iCurChannel);
}

void CConfig1::OnBand(int choice) {
  if (Exchanging()) return;
  m_iBandChoice = choice;
  FillChannelList();
  SelectPosition(m_iSelNetworkType == 0 ? 0 : m_iFoundPosition);
  TakeControls();
  m_iCurChannel = SelectedChannelOfList();
  RebuildRates(m_iSelNetworkType, m_iCurChannel);
}

void CConfig1::CommitSelection() {
  // When connecting, the band follows the channel: 36 gives 2 and 6 gives 1. Otherwise it is the
  // button index plus 1. The band is worked out before m_iChannel takes over the list's channel.
  if (Mode() == CFG_MODE_CONNECT) m_iBand = m_iChannel > 14 ? 2 : 1;
  else m_iBand = m_iBandChoice + 1;
  m_iChannel = m_iCurChannel;
}

BOOL CConfig1::OnSetActive() {
  if (Mode() != CFG_MODE_CONNECT) EnableItem(IDC_GEN_CHANNEL, m_iSelNetworkType != 0);
  CommitSelection();
  TakeControls();
  return CProfilePage::OnSetActive();
}

BOOL CConfig1::OnKillActive() {
  if (CComboBox* box = Combo(IDC_GEN_NETWORK_TYPE)) {
    const int sel = box->GetCurSel();
    // Only types 0 and 1 are recorded on leaving; for an access point the kind set by
    // OnNetworkTypeChange stands.
    if (m_pParentDlg && (sel == 0 || sel == 1)) m_pParentDlg->m_iNetKind = sel;
  }
  return CProfilePage::OnKillActive();
}
