#include "profiles/Config2.h"

#include <algorithm>
#include <cstdlib>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "profiles/Config1.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileTables.h"
#include "res/dialog_144_advanced.h"

using namespace wc::res;

namespace {

// Out-of-range values become the nearer end.
int Clamp(int v, int low, int high) { return std::clamp(v, low, high); }

// An unsigned number exchanged with an edit. A number outside the edit's range
// becomes the nearer end and is shown so, as leaving the edit does; only a text
// that is no number is refused (by the exchange itself).
void ExchangeNumber(CDataExchange* dx, CWnd* page, int id, int& member, int low, int high) {
  UINT value = member < 0 ? 0u : static_cast<UINT>(member);
  DDX_Text(dx, id, value);
  if (!dx->m_bSaveAndValidate) return;
  const long long taken = static_cast<long long>(value);
  member = static_cast<int>(std::clamp<long long>(taken, low, high));
  if (member != taken && page->GetDlgItem(id)) page->SetDlgItemInt(id, static_cast<UINT>(member), FALSE);
}

}  // namespace

CConfig2::CConfig2(CConfigurationDlg* dlg, CWlanAdapter* adapter) : CProfilePage(IDD, dlg, adapter) {
  ON_CBN_SELCHANGE(IDC_ADV_PS_MODE, &CConfig2::OnPsChange);
  ON_CBN_SELCHANGE(IDC_ADV_PREAMBLE, &CConfig2::OnPreambleChange);
  ON_CBN_SELCHANGE(IDC_ADV_RX_ANTENNA, &CConfig2::OnAntennaChange);
  // These limits repeat those in DoDataExchange and the spin ranges in OnInitDialog; all three
  // places have to change together.
  ON_CONTROL(EN_KILLFOCUS, IDC_ADV_FRAG, [this] { OnLeaveNumber(IDC_ADV_FRAG, &m_iFragThreshold, 256, 2346); });
  ON_CONTROL(EN_KILLFOCUS, IDC_ADV_RTS, [this] { OnLeaveNumber(IDC_ADV_RTS, &m_iRtsThreshold, 0, 2347); });
  ON_CONTROL(EN_KILLFOCUS, IDC_ADV_BEACON, [this] { OnLeaveNumber(IDC_ADV_BEACON, &m_iBeaconPeriod, 20, 1000); });
  ON_CONTROL(EN_KILLFOCUS, IDC_ADV_DTIM, [this] { OnLeaveNumber(IDC_ADV_DTIM, &m_iDtimPeriod, 1, 10); });
}

void CConfig2::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_CBIndex(dx, IDC_ADV_PS_MODE, m_iPsMode);
  DDX_CBIndex(dx, IDC_ADV_PREAMBLE, m_iPreamble);
  ExchangeNumber(dx, this, IDC_ADV_FRAG, m_iFragThreshold, 256, 2346);
  ExchangeNumber(dx, this, IDC_ADV_RTS, m_iRtsThreshold, 0, 2347);
  DDX_CBIndex(dx, IDC_ADV_ENVIRONMENT, m_iEnvironment);
  DDX_CBIndex(dx, IDC_ADV_RX_ANTENNA, m_iRcvAnt);
  ExchangeNumber(dx, this, IDC_ADV_BEACON, m_iBeaconPeriod, 20, 1000);
  ExchangeNumber(dx, this, IDC_ADV_DTIM, m_iDtimPeriod, 1, 10);
  DDX_CBIndex(dx, IDC_ADV_BASIC_RATE, m_iBasicRate);
  DDX_CBIndex(dx, IDC_ADV_RADIO, m_iRadio);
  DDX_Radio(dx, IDC_ADV_POWER_1MW, m_iPowerLimit);
}

void CConfig2::ShowApSettings(bool show) {
  for (int id : {IDC_ADV_BASIC_RATE_LABEL, IDC_ADV_BASIC_RATE, IDC_ADV_BEACON_LABEL, IDC_ADV_BEACON,
                 IDC_ADV_BEACON_SPIN, IDC_ADV_DTIM_LABEL, IDC_ADV_DTIM, IDC_ADV_DTIM_SPIN})
    ShowItem(id, show);
}

BOOL CConfig2::OnInitDialog() {
  CProfilePage::OnInitDialog();
  CWlanAdapter* a = Adapter();
  if (a) m_iChipFamily = a->Family();
  auto spin = [this](int id) { return GetSafeHwnd() ? dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(id)) : nullptr; };
  if (auto* s = spin(IDC_ADV_RTS_SPIN)) s->SetRange(0, 2347);
  if (auto* s = spin(IDC_ADV_FRAG_SPIN)) s->SetRange(256, 2346);
  const bool apParameters = ChipTraitsOf(m_iChipFamily).apParameters;
  if (apParameters) {
    if (auto* s = spin(IDC_ADV_BEACON_SPIN)) s->SetRange(20, 1000);
    if (auto* s = spin(IDC_ADV_DTIM_SPIN)) s->SetRange(1, 10);
  } else {
    for (int id : {IDC_ADV_BEACON_LABEL, IDC_ADV_BEACON, IDC_ADV_BEACON_SPIN, IDC_ADV_DTIM_LABEL, IDC_ADV_DTIM,
                   IDC_ADV_DTIM_SPIN})
      ShowItem(id, false);
  }
  FillList(IDC_ADV_RADIO, IDS_RADIO_STATES);
  FillList(IDC_ADV_PREAMBLE, IDS_PREAMBLES);
  FillList(IDC_ADV_PS_MODE, IDS_POWER_SAVING);
  FillList(IDC_ADV_ENVIRONMENT, IDS_ENVIRONMENTS);
  if (!apParameters) {
    ShowItem(IDC_ADV_BASIC_RATE_LABEL, false);
    ShowItem(IDC_ADV_BASIC_RATE, false);
  } else if (m_iNetworkType >= 2) {
    FillList(IDC_ADV_BASIC_RATE, IDS_BASIC_RATES);
    if (CComboBox* box = Combo(IDC_ADV_BASIC_RATE)) box->SetCurSel(0);
  }
  if (Mode() != CFG_MODE_EDIT_PROFILE) LoadFromDriver();

  FillList(IDC_ADV_RX_ANTENNA, IDS_ANTENNAS);
  int antennas = 2;
  if (a) a->GetAntennaCount(&antennas);
  if (antennas == 1) {
    m_iRcvAnt = 0;
    EnableItem(IDC_ADV_RX_ANTENNA, false);
  }
  ShowMembers();
  return TRUE;
}

void CConfig2::LoadFromDriver() {
  CWlanAdapter* a = Adapter();
  if (!a) return;
  a->GetRtsThreshold(&m_iRtsThreshold);
  a->GetFragThreshold(&m_iFragThreshold);
  a->GetPreambleType(&m_iPreamble);
  a->GetPowerMode(&m_iPsMode);
  a->GetEnvironmentCondition(&m_iEnvironment);
  // Read into a local first, so an answer outside 0 to 2 leaves the member as it was.
  int antenna = m_iRcvAnt;
  if (a->GetRxAntenna(&antenna) && antenna >= 0 && antenna <= 2) m_iRcvAnt = antenna;

  WLAN_CONFIGURATION config;
  int channel = 0, beacon = 0;
  if (a->GetConfigurationEx(&config, &channel, &beacon)) {
    m_iBeaconPeriod = beacon;
  } else {
    std::string text;
    if (a->ReadDriverParam("BeaconPeriod", &text, FALSE)) m_iBeaconPeriod = wc::profiles::ParamNumber(text);
  }
  // Covers both sources above: an interval of 0 or 5000, for instance, becomes 100 rather than the
  // nearer end.
  if (m_iBeaconPeriod < 20 || m_iBeaconPeriod > 1000) m_iBeaconPeriod = 100;

  WLAN_AP_PARAMS ap;
  if (a->GetApParameters(&ap)) {
    m_apParams = ap;
    // A DTIM period the page could not accept comes back inside its range.
    m_iDtimPeriod = Clamp(static_cast<int>(ap.DtimPeriod), 1, 10);
    // The driver counts basic rates from 1 and the list from 0. A 2 from the driver becomes index
    // 1, and BuildApParameters turns it back into 2; a 0 would give -1 and becomes index 0.
    m_iBasicRate = static_cast<int>(ap.BasicRate) - 1;
    if (m_iBasicRate < 0 || m_iBasicRate > 1) m_iBasicRate = 0;
  }

  std::string limit;
  // Without a stored limit the index is 4, the same as the member's starting value.
  if (a->ReadDriverParam("TxPwrLimit", &limit, FALSE))
    m_iPowerLimit = wc::profiles::PowerLimitIndex(wc::profiles::ParamNumber(limit), m_iPowerLimit);
  else
    m_iPowerLimit = 4;
}

// Overwrites only the fields set here; the rest of m_apParams stays as LoadFromDriver read it. The
// hidden-SSID setting belongs to the General page and counts as off when there is no such page.
void CConfig2::BuildApParameters() {
  const int t = m_iNetworkType;
  m_apParams.ApMode = wc::profiles::ApModeForNetworkType(t);
  m_apParams.BasicRate = static_cast<DWORD>(m_iBasicRate + 1);
  m_apParams.DtimPeriod = static_cast<DWORD>(m_iDtimPeriod);
  const CConfig1* general = m_pParentDlg ? m_pParentDlg->m_pPageGeneral : nullptr;
  m_apParams.SsidHidden = general && general->m_bSsidHidden ? 1 : 0;
  m_bApParamsBuilt = TRUE;
}

BOOL CConfig2::OnSetActive() {
  const int t = m_iNetworkType;
  const bool apParameters = ChipTraitsOf(m_iChipFamily).apParameters;
  if (apParameters && t >= 2) {
    BuildApParameters();
    // Profile editing sends nothing to the adapter.
    if (CWlanAdapter* a = Mode() == CFG_MODE_EDIT_PROFILE ? nullptr : Adapter()) a->WriteDriverParam("BeaconPeriod", wc::Format("%d", m_iBeaconPeriod), FALSE);
  }
  if (apParameters) {
    if (t == 0) {
      ShowItem(IDC_ADV_PS_LABEL, true);
      ShowItem(IDC_ADV_PS_MODE, true);
      ShowApSettings(false);
    } else if (t == 1) {
      ShowItem(IDC_ADV_PS_LABEL, false);
      ShowItem(IDC_ADV_PS_MODE, false);
      ShowApSettings(false);
    } else {
      ShowItem(IDC_ADV_PS_LABEL, false);
      ShowItem(IDC_ADV_PS_MODE, false);
      ShowApSettings(true);
      FillList(IDC_ADV_BASIC_RATE, IDS_BASIC_RATES);
      if (m_iBasicRate < 0 || m_iBasicRate > 1) m_iBasicRate = 0;
      if (m_iBeaconPeriod < 20 || m_iBeaconPeriod > 1000) m_iBeaconPeriod = 100;
    }
  }
  if (m_iFragThreshold > 2346) m_iFragThreshold = 2346;
  m_iPsMode = Clamp(m_iPsMode, 0, 2);
  m_iPreamble = Clamp(m_iPreamble, 0, 2);
  m_iRcvAnt = Clamp(m_iRcvAnt, 0, 2);
  m_iPowerLimit = Clamp(m_iPowerLimit, 0, 4);
  ShowMembers();
  return CProfilePage::OnSetActive();
}

BOOL CConfig2::ReadNumber(int id, int* value) const {
  CWnd* edit = GetSafeHwnd() ? GetDlgItem(id) : nullptr;
  if (!edit) return FALSE;
  const std::string text = edit->GetWindowText();
  // Nine digits at most keep the number below the limit of an int, so atoi cannot overflow.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return FALSE;
  *value = std::atoi(text.c_str());
  return TRUE;
}

void CConfig2::OnLeaveNumber(int id, int* member, int low, int high) {
  if (Exchanging()) return;
  // Only this edit: a refusal message from a leave-focus handler would take the
  // focus and come back at once. A text that is no number waits for the page's
  // own exchange, which refuses it.
  int v = 0;
  if (!ReadNumber(id, &v)) return;
  *member = Clamp(v, low, high);
  // The edit is rewritten only when the number changed: leaving the fragmentation field with 100
  // puts 256 there, with 3000 it puts 2346, and 1000 stays untouched.
  if (*member != v) SetDlgItemInt(id, static_cast<UINT>(*member), FALSE);
}

void CConfig2::OnPsChange() {
  if (Exchanging()) return;
  // Without a selection this stores -1, which OnSetActive raises to 0.
  if (CComboBox* box = Combo(IDC_ADV_PS_MODE)) m_iPsMode = box->GetCurSel();
}

void CConfig2::OnPreambleChange() {
  if (Exchanging()) return;
  if (CComboBox* box = Combo(IDC_ADV_PREAMBLE)) m_iPreamble = box->GetCurSel();
}

void CConfig2::OnAntennaChange() {
  if (Exchanging()) return;
  if (CComboBox* box = Combo(IDC_ADV_RX_ANTENNA)) m_iRcvAnt = box->GetCurSel();
}
