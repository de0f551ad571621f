#include "profiles/ConfigurationDlg.h"

#include <algorithm>
#include <cstring>

#include "driver/WlanAdapter.h"
#include "profiles/ProfileTables.h"
#include "res/dialog_155_configuration.h"
#include "res/dialog_156_general.h"
#include "res/messages.h"

using namespace wc::res;
namespace prof = wc::profiles;

namespace {
constexpr char kKeyMessage[] =
    "[Encryption Page] \n 1.Please input (5, 13 or 16) ascii code or (10, 26 or 32) hex word \n 2.Please don't input "
    "all zero vlaue";
constexpr char kKeyTransformMessage[] =
    "The WEP keys cannot be saved: the card's driver does not turn them into their stored form.";
}  // namespace

CConfigurationDlg::CConfigurationDlg(CWlanAdapter* adapter, int firstChannel, int lastChannel)
    : CDialog(IDD),
      m_pAdapter(adapter),
      m_iFirstChannel(firstChannel),
      m_iLastChannel(lastChannel),
      m_general(std::make_unique<CConfig1>(this)),
      m_wep(std::make_unique<CWep>(this)),
      m_advanced(std::make_unique<CConfig2>(this)),
      m_misc(std::make_unique<CCiscoMisc>(this)) {
  m_alive = std::make_shared<CConfigurationDlg*>(this);
  m_pPageGeneral = m_general.get();
  m_pPageWep = m_wep.get();
  m_pPageAdvanced = m_advanced.get();
  m_pPageMisc = m_misc.get();
  m_pPageGeneral->m_iFirstChannel = firstChannel;
  m_pPageGeneral->m_iLastChannel = lastChannel;
  ON_BN_CLICKED(IDC_CFG_APPLY_BUTTON, &CConfigurationDlg::OnApply);
  ON_BN_CLICKED(IDC_CFG_CANCEL, &CConfigurationDlg::OnCancel);
}

CConfigDlgHandle::CConfigDlgHandle(CConfigurationDlg* dlg) {
  if (dlg) token_ = dlg->m_alive;
}

CConfigurationDlg::~CConfigurationDlg() {
  *m_alive = nullptr;
  // The sheet and the pages' windows go with the dialog's window, before the pages.
  if (GetSafeHwnd()) DestroyWindow();
  m_pSheet.reset();
}

BOOL CConfigurationDlg::BssidIsZero() const {
  // An all-zero address stands for none given; ApplyToAdapter then joins by SSID instead.
  return std::all_of(std::begin(m_abBssid), std::end(m_abBssid), [](BYTE b) { return b == 0; }) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Profiles in and out

void CConfigurationDlg::SetProfile(CWlanProfile& p) {
  std::memcpy(m_abBssid, p.m_abBssid, sizeof m_abBssid);
  CConfig1& g = *m_pPageGeneral;
  g.m_strProfileName = p.m_strName;
  g.m_iNetworkType = p.m_iNetworkType;
  g.m_iSelNetworkType = p.m_iNetworkType;
  g.m_strSsid = p.m_strSsid;
  g.m_iChannel = p.m_iChannel;
  g.m_iCurChannel = p.m_iChannel;
  g.m_iTxRate = p.m_iTxRate;
  m_iNetKind = std::clamp(p.m_iNetworkType, 0, 2);
  m_pPageAdvanced->m_iNetworkType = p.m_iNetworkType;
  if (m_pAdapter) m_iChipFamily = m_pAdapter->Family();
  if (ChipTraitsOf(m_iChipFamily).band5GHz) {
    if (p.m_iBand < 1 || p.m_iBand > 3) p.m_iBand = 3;
    g.m_iBand = p.m_iBand;
    g.m_iBandChoice = p.m_iBand - 1;
  }
  m_iProfileChannel = p.m_iChannel;

  CWep& w = *m_pPageWep;
  int lengthCode = 0;
  if (p.m_iEncryption == 0) {
    w.m_iEncryptMode = 0;
  } else if (prof::KeyLengthForEncryption(p.m_iEncryption, &lengthCode)) {
    w.m_iEncryptMode = 1;
    w.m_iKeyLength = lengthCode;
  } else {
    AfxMessageBox("Reg Encryption Mode Value Error", MB_OK);
  }
  w.m_iAuthenMode = p.m_iAuthenMode;
  w.m_iKeyIndex = p.m_iKeyIndex;
  for (int k = 0; k < 4; ++k) {
    w.m_strStoredKey[k] = p.m_strKey[k];
    w.m_bKeyUnread[k] = false;
  }
  g.m_bRateListShown = FALSE;

  CConfig2& a = *m_pPageAdvanced;
  a.m_iPsMode = p.m_iPsMode;
  a.m_iPreamble = p.m_iPreamble;
  a.m_iFragThreshold = p.m_iFragThreshold;
  a.m_iRtsThreshold = p.m_iRtsThreshold;
  a.m_iRcvAnt = p.m_iRcvAnt;
  a.m_iEnvironment = p.m_iFreqDrift;
  a.m_iPowerLimit = p.m_iPowerLimit;

  CCiscoMisc& m = *m_pPageMisc;
  m.m_iFastRoaming = p.m_iFastRoaming;
  m.m_iRadioMeasurement = p.m_iRadioMeasurement;
  m.m_iNonServing = p.m_iNonServingChannel;
  m.m_uDurationLimit = static_cast<UINT>(std::max(0, p.m_iDurationLimit));
  m.m_strDuration = std::to_string(m.m_uDurationLimit);
}

void CConfigurationDlg::GetProfile(CWlanProfile& p) const {
  const CWlanProfile& r = m_profile;
  p.m_strName = r.m_strName;
  p.m_iNetworkType = r.m_iNetworkType;
  p.m_strSsid = r.m_strSsid;
  p.m_iChannel = r.m_iChannel;
  p.m_iTxRate = r.m_iTxRate;
  if (ChipTraitsOf(m_iChipFamily).band5GHz) p.m_iBand = r.m_iBand;
  p.m_iEncryption = r.m_iEncryption;
  p.m_iAuthenMode = r.m_iAuthenMode;
  p.m_iKeyIndex = r.m_iKeyIndex;
  for (int k = 0; k < 4; ++k) p.m_strKey[k] = r.m_strKey[k];
  p.m_iPsMode = r.m_iPsMode;
  p.m_iPreamble = r.m_iPreamble;
  p.m_iFragThreshold = r.m_iFragThreshold;
  p.m_iRtsThreshold = r.m_iRtsThreshold;
  p.m_iRcvAnt = r.m_iRcvAnt;
  p.m_iFreqDrift = r.m_iFreqDrift;
  p.m_iPowerLimit = r.m_iPowerLimit;
  p.m_iFastRoaming = r.m_iFastRoaming;
  p.m_iRadioMeasurement = r.m_iRadioMeasurement;
  p.m_iNonServingChannel = r.m_iNonServingChannel;
  p.m_iDurationLimit = r.m_iDurationLimit;
}

void CConfigurationDlg::FillProfileFromPages() {
  CWlanProfile& p = m_profile;
  const CConfig1& g = *m_pPageGeneral;
  p.m_strName = g.m_strProfileName;
  p.m_iNetworkType = g.m_iNetworkType;
  p.m_strSsid = g.m_strSsid;
  p.m_iChannel = g.m_iChannel;
  // The rate as the index of the list the page shows when the profile is loaded
  // again (the one chosen from may be another list for the same channel).
  p.m_iTxRate = g.m_iTxRate;
  if (g.m_bRateListShown) {
    const int bandChoice = ChipTraitsOf(m_iChipFamily).band5GHz ? g.m_iBand - 1 : 2;
    const prof::RateList loaded = prof::RateListFor(bandChoice, g.m_iChannel, g.m_iNetworkType, m_iChipFamily);
    p.m_iTxRate = prof::ShownRateIndex(loaded, prof::FullRateIndex(g.m_rateList, g.m_iTxRate));
  }
  if (ChipTraitsOf(m_iChipFamily).band5GHz) p.m_iBand = g.m_iBand;
  CWep& w = *m_pPageWep;
  if (w.m_iEncryptMode == 0 || w.m_iEncryptMode == 1) p.m_iEncryption = prof::EncryptionCode(w.m_iEncryptMode, w.m_iKeyLength);
  else AfxMessageBox("m_pPageWep->m_iEncryptMode wrong", MB_OK);
  p.m_iAuthenMode = w.m_iAuthenMode;
  p.m_iKeyIndex = w.m_iKeyIndex;
  w.EncodeKeys();
  for (int k = 0; k < 4; ++k) p.m_strKey[k] = w.m_strStoredKey[k];
  const CConfig2& a = *m_pPageAdvanced;
  p.m_iPsMode = a.m_iPsMode;
  p.m_iPreamble = a.m_iPreamble;
  p.m_iFragThreshold = a.m_iFragThreshold;
  p.m_iRtsThreshold = a.m_iRtsThreshold;
  p.m_iRcvAnt = a.m_iRcvAnt;
  p.m_iFreqDrift = a.m_iEnvironment;
  p.m_iPowerLimit = a.m_iPowerLimit;
  const CCiscoMisc& m = *m_pPageMisc;
  p.m_iFastRoaming = m.m_iFastRoaming;
  p.m_iRadioMeasurement = m.m_iRadioMeasurement;
  p.m_iNonServingChannel = m.m_iNonServing;
  p.m_iDurationLimit = static_cast<int>(std::min<UINT>(m.m_uDurationLimit, CCiscoMisc::kMaxDuration));
}

// ---------------------------------------------------------------------------
// Window

BOOL CConfigurationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bShownOnce = TRUE;
  if (m_pAdapter) m_iChipFamily = m_pAdapter->Family();
  m_pPageGeneral->m_iFirstChannel = m_iFirstChannel;
  m_pPageGeneral->m_iLastChannel = m_iLastChannel;

  // A sheet of its own for every showing: nothing of the last one carries over.
  m_pSheet = std::make_unique<CPropertySheet>();
  m_pSheet->AddPage(m_pPageGeneral);
  m_pSheet->AddPage(m_pPageWep);
  m_pSheet->AddPage(m_pPageAdvanced);
  m_pSheet->AddPage(m_pPageMisc);
  m_pSheet->Create(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CONTROLPARENT);
  if (CWnd* place = GetDlgItem(IDC_CFG_SHEET_PLACE)) {
    RECT rc{};
    place->GetWindowRect(&rc);
    ScreenToClient(&rc);
    m_pSheet->SetWindowPos(nullptr, rc.left - 7, rc.top - 7, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  if (m_iMode == CFG_MODE_EDIT_PROFILE) {
    SetWindowText("Profile editing");
    SetDlgItemText(IDC_CFG_APPLY_BUTTON, "Save");
  }
  const bool wepOn = m_pPageWep->m_iEncryptMode == 1;
  if (wepOn && m_iMode != CFG_MODE_EDIT_PROFILE && m_iMode != CFG_MODE_CURRENT) m_pSheet->SetActivePage(m_pPageWep);

  int fixed = 0;
  if (m_pAdapter) m_pAdapter->IsEnvironmentFixed(&fixed);
  m_pPageAdvanced->m_bEnvironmentFixed = fixed == 1 ? TRUE : FALSE;
  // The dialog opens on the first field of the page it shows, not on its buttons.
  if (CPropertyPage* page = m_pSheet->GetActivePage()) {
    if (CWnd* first = page->GetNextDlgTabItem(nullptr)) {
      GotoDlgCtrl(first);
      return FALSE;
    }
  }
  return TRUE;
}

void CConfigurationDlg::EnableApply(BOOL enable) {
  // Pages may ask for this while the dialog has no window; the request is then dropped.
  if (!GetSafeHwnd()) return;
  if (CWnd* b = GetDlgItem(IDC_CFG_APPLY_BUTTON)) b->EnableWindow(enable);
}

void CConfigurationDlg::EndAndClose(int result) {
  EndDialog(result);
  // The flag lives on the General page and is cleared on each way out: Apply, Cancel and close.
  m_pPageGeneral->m_bDialogOpen = FALSE;
}

void CConfigurationDlg::OnCancel() { EndAndClose(IDCANCEL); }
// However the run ended (also by the main window letting go of a card), the
// dialog no longer shows.
void CConfigurationDlg::OnDestroy() {
  m_pPageGeneral->m_bDialogOpen = FALSE;
  CDialog::OnDestroy();
}
void CConfigurationDlg::OnClose() { EndAndClose(IDCANCEL); }
// Enter reaches the dialog's Apply button; an OK command does the same.
void CConfigurationDlg::OnOK() { OnApply(); }

BOOL CConfigurationDlg::TakeAllPages() {
  CPropertySheet* sheet = m_pSheet.get();
  if (!sheet || !sheet->GetSafeHwnd()) return FALSE;
  // Each page is activated in turn, so that its window exists and its activation has corrected the
  // members before the exchange reads the controls. The first refusal ends the walk and makes
  // OnApply stop with the dialog still open.
  const int before = sheet->GetActiveIndex();
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    // A page that refuses its values stays active with the message shown.
    if (!sheet->SetActivePage(i)) return FALSE;
    // The explicit exchange is needed above all for the last page, which no later activation makes
    // the sheet leave.
    if (!sheet->GetPage(i)->UpdateData(TRUE)) return FALSE;
  }
  // The page the user was on is exchanged once more after the others have been activated.
  if (CPropertyPage* page = sheet->GetPage(before); page && page->GetSafeHwnd() && !page->UpdateData(TRUE))
    return FALSE;
  // The General page's channel and band as its activation takes them, also when
  // it was active all along.
  m_pPageGeneral->CommitSelection();
  return TRUE;
}

void CConfigurationDlg::OnApply() {
  if (!TakeAllPages()) return;

  // A profile name that could not be stored and loaded again is refused here,
  // where the user can still change it.
  if (m_iMode == CFG_MODE_EDIT_PROFILE || m_iMode == CFG_MODE_CONNECT) {
    const std::string problem = prof::ProfileNameProblem(m_pPageGeneral->m_strProfileName);
    if (!problem.empty()) {
      AfxMessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
      if (m_pSheet) m_pSheet->SetActivePage(m_pPageGeneral);
      if (CWnd* name = m_pPageGeneral->GetSafeHwnd() ? m_pPageGeneral->GetDlgItem(IDC_GEN_PROFILE_NAME) : nullptr)
        name->SetFocus();
      return;
    }
  }

  const bool wepOn = m_pPageWep->m_iEncryptMode == 1;
  if (m_iMode != CFG_MODE_EDIT_PROFILE) {
    if (m_pAdapter) m_pAdapter->StartScan();
  }
  // Keys are checked in every mode: a profile saved with a key that is no key
  // would later send the driver bytes the user never typed.
  const BOOL keysValid = m_pPageWep->CheckAndConvertKeys();
  if (wepOn && !keysValid) {
    AfxMessageBox(kKeyMessage, MB_OK);
    return;
  }
  // A profile is saved only with keys the driver could turn into their stored
  // form: one it cannot would be saved as no key at all.
  if (m_iMode == CFG_MODE_EDIT_PROFILE && !m_pPageWep->EncodeKeys()) {
    AfxMessageBox(kKeyTransformMessage, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (m_iMode != CFG_MODE_EDIT_PROFILE) {
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CONNECT_PROFILE, CONNECT_FROM_DIALOG, reinterpret_cast<LPARAM>(this));
    EnableApply(FALSE);
    const int t = m_pPageGeneral->m_iNetworkType;
    if (m_bStation && t >= 2) m_iTransition = 2;
    else if (!m_bStation && t < 2) m_iTransition = 1;
    else m_iTransition = 0;
    if (t < 2 && !m_bStation) {
      if (ChipTraitsOf(m_iChipFamily).apModeOid11b && m_pAdapter) m_pAdapter->SendCommand806();
      m_bStation = TRUE;
    }
    if (t >= 2) m_bStation = FALSE;
  }
  FillProfileFromPages();
  EndAndClose(IDOK);
}

// ---------------------------------------------------------------------------
// Applying

prof::AdapterSettings CConfigurationDlg::SettingsFromPages() {
  CConfig1& g = *m_pPageGeneral;
  CConfig2& adv = *m_pPageAdvanced;
  CWep& wep = *m_pPageWep;
  CCiscoMisc& misc = *m_pPageMisc;
  prof::AdapterSettings s;
  if (!m_pAdapter) return s;
  CWlanAdapter& a = *m_pAdapter;
  const ChipFamily family = a.Family();
  const ChipTraits traits = ChipTraitsOf(family);
  const int type = g.m_iNetworkType;
  // A stored profile applied without the dialog: a channel the card does not
  // offer is replaced by its first one, as the General page's list would do.
  if (m_iMode == CFG_MODE_APPLY && !m_bShownOnce && type != 0) {
    std::vector<int> offered = g.OfferedChannels();
    if (!offered.empty() && std::find(offered.begin(), offered.end(), g.m_iChannel) == offered.end())
      g.m_iChannel = offered.front();
  }
  const int channel = g.m_iChannel;

  s.bssType = type >= 2 ? 2 : type;
  s.authMode = wep.m_iAuthenMode;
  if (traits.band5GHz) s.band = m_iMode == CFG_MODE_CURRENT ? g.m_iBandChoice + 1 : g.m_iBand;
  if (type != 0) {
    WLAN_CONFIG_REQUEST request;
    request.Channel = channel;
    request.BeaconPeriod = adv.m_iBeaconPeriod;
    s.configuration = request;
  }
  if (traits.apParameters && type >= 2) {
    if (!adv.m_bApParamsBuilt) adv.BuildApParameters();
    s.apParams = adv.m_apParams;
  }
  // The index of the list the page showed (or would show) for this channel.
  const prof::RateList rates =
      g.m_bRateListShown ? g.m_rateList : prof::RateListFor(g.m_iBandChoice, channel, type, family);
  s.rateIndex = prof::FullRateIndex(rates, g.m_iTxRate);
  prof::SetPowerSavingFor(s, type, adv.m_iPsMode);
  s.preamble = adv.m_iPreamble;
  s.fragThreshold = adv.m_iFragThreshold;
  s.rtsThreshold = adv.m_iRtsThreshold;
  if (!adv.m_bEnvironmentFixed) s.environment = adv.m_iEnvironment;
  s.rxAntenna = std::clamp(adv.m_iRcvAnt, 0, 2);
  s.txPowerLimit = prof::PowerLimitMilliwatts(adv.m_iPowerLimit);

  // Outside mode 6 the stored keys of the profile are the keys; in mode 6 the
  // page holds the keys shown to the user.
  prof::WepKeySettings w = wep.KeySettings();
  w.decodeStored = m_iMode != CFG_MODE_CURRENT;
  s.wep = w;

  s.ccxFlags = prof::CcxFlags(misc.m_iFastRoaming, misc.m_iRadioMeasurement, misc.m_iNonServing);
  s.ccxLimit = std::min<UINT>(misc.m_uDurationLimit, CCiscoMisc::kMaxDuration);

  prof::Association join;
  std::copy(std::begin(m_abBssid), std::end(m_abBssid), join.bssid.begin());
  join.bssidMode = prof::BssidModeForChannel(m_iProfileChannel);
  join.ssid = g.m_strSsid;
  s.association = join;
  return s;
}

prof::ApplyResult CConfigurationDlg::ApplyToAdapter() {
  m_strAppliedName = m_pPageGeneral->m_strProfileName;
  m_lastSettings.reset();
  if (m_iMode == CFG_MODE_EDIT_PROFILE || !m_pAdapter) return {};
  prof::AdapterSettings s = SettingsFromPages();
  // As filled, before the apply decodes and converts its keys: what a second send starts from.
  m_lastSettings = s;
  const prof::ApplyResult result = prof::ApplySettings(*m_pAdapter, s);
  if (s.wep) m_pPageWep->TakeKeySettings(*s.wep);
  return result;
}
