#include "pages/Radio.h"

#include <algorithm>

#include "driver/WlanAdapter.h"
#include "pages/ChannelTexts.h"
#include "pages/CountryTable.h"
#include "res/dialog_196_radio.h"
#include "res/messages.h"

using namespace wc::res;

namespace {
// The software radio controls an 802.11b card does not have.
const int kSoftwareRadioControls[] = {IDC_RADIO_LAMP_ON, IDC_RADIO_LAMP_OFF, IDC_RADIO_SW_LABEL, IDC_RADIO_OFF,
                                      IDC_RADIO_ON, IDC_RADIO_STATUS_LABEL};
const int kDomainControls[] = {IDC_RADIO_DOMAIN, IDC_RADIO_DOMAIN_LABEL, IDC_RADIO_CHANGE};
}  // namespace

CRadio::CRadio() : CWcPage(IDD) {
  ON_BN_CLICKED(IDC_RADIO_ON, &CRadio::OnOn);
  ON_BN_CLICKED(IDC_RADIO_OFF, &CRadio::OnOff);
  ON_BN_CLICKED(IDC_RADIO_CHANGE, &CRadio::OnChange);
  ON_MESSAGE(CRegDomainDlg::WM_COUNTRY_CHANGED, &CRadio::OnCountryChanged);
}

// The window goes while the object is whole, so OnDestroy still reaches this class.
CRadio::~CRadio() {
  if (GetSafeHwnd()) DestroyWindow();
}

void CRadio::SetAdapter(CWlanAdapter* adapter) {
  CWcPage::SetAdapter(adapter);
  // The dialog lists the countries of the card it was opened for; it must not
  // reach a driver object the main window has deleted or replaced (a new one may
  // sit at the old one's address, so every call ends it).
  if (m_pDomainDlg && m_pDomainDlg->IsModal()) {
    m_pDomainDlg->m_pAdapter = nullptr;
    m_pDomainDlg->EndDialog(IDCANCEL);
  }
}

void CRadio::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_RADIO_LAMP_ON, m_lampOn);
  DDX_Control(dx, IDC_RADIO_LAMP_OFF, m_lampOff);
  DDX_Radio(dx, IDC_RADIO_OFF, m_iRadioIndex);
  DDX_Text(dx, IDC_RADIO_CHANNELS_24, m_str24GHz);
  DDX_Text(dx, IDC_RADIO_CHANNELS_5, m_str5GHz);
}

BOOL CRadio::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_bInitialised = 1;
  // The pictures belong to the page, not to a card: a page first shown without a
  // card still has them when one arrives.
  m_lampOn.SetSkin(IDB_LAMP_ON, IDB_LAMP_ON, 0, 0, 0, IDB_LAMP_ON_MASK, 0, 0, 0);
  m_lampOff.SetSkin(IDB_LAMP_OFF, IDB_LAMP_OFF, 0, 0, 0, IDB_LAMP_OFF_MASK, 0, 0, 0);
  // Read as "Radio Status: On" / "Off": each lamp is shown only in its own state.
  SetIndicatorState(&m_lampOn, "On");
  SetIndicatorState(&m_lampOff, "Off");
  if (m_pAdapter) {
    m_iChipFamily = m_pAdapter->Family();
    m_bLampsAvailable = ChipTraitsOf(m_iChipFamily).softwareRadio;
    // An 802.11b card has no software radio switch.
    if (!ChipTraitsOf(m_iChipFamily).softwareRadio) {
      for (int id : kSoftwareRadioControls)
        if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_HIDE);
    }
  }
  if (m_iShowDomain && m_pAdapter) RefreshRegDomain();
  if (m_pAdapter && ChipTraitsOf(m_iChipFamily).softwareRadio && m_pAdapter->GetRadioState(&m_iHardwareRadio))
    ShowLamp(m_iHardwareRadio == 1 && m_iRadioFlag == 1);
  return TRUE;
}

BOOL CRadio::OnSetActive() {
  if (Ready()) {
    m_iChipFamily = m_pAdapter->Family();
    if (m_bInitialised) {
      // The 5 GHz list belongs to the dual-band family only; its field goes with
      // its label rather than standing empty.
      const int show5 = ChipTraitsOf(m_iChipFamily).band5GHz ? SW_SHOW : SW_HIDE;
      for (int id : {IDC_RADIO_LABEL_5, IDC_RADIO_CHANNELS_5})
        if (CWnd* c = GetDlgItem(id)) c->ShowWindow(show5);
      ShowSoftwareRadioControls();
      UpdateChannelInfo(FALSE);
      SetTimer(TIMER_RADIO, kRadioPeriodMs);
      // A card without a country setting shows no country, not the last card's.
      if (m_iShowDomain) RefreshRegDomain();
      else ShowDomainControls(false);
    }
    m_iRadioIndex = m_iRadioFlag == 1 ? 1 : 0;
    UpdateData(FALSE);
  }
  return CWcPage::OnSetActive();
}

void CRadio::OnDestroy() {
  KillTimer(TIMER_RADIO);
  CPropertyPage::OnDestroy();
}

void CRadio::ShowLamp(bool on) {
  if (CWnd* c = GetDlgItem(IDC_RADIO_LAMP_ON)) c->ShowWindow(on ? SW_SHOW : SW_HIDE);
  if (CWnd* c = GetDlgItem(IDC_RADIO_LAMP_OFF)) c->ShowWindow(on ? SW_HIDE : SW_SHOW);
  m_iLampState = on ? 1 : 0;
}

// The window may have been built for a card of another family, or for none: the
// software radio controls (and the lamps' timer) follow the card shown now.
void CRadio::ShowSoftwareRadioControls() {
  const bool software = ChipTraitsOf(m_iChipFamily).softwareRadio;
  const CWnd* on = GetDlgItem(IDC_RADIO_ON);
  const bool shown = on && (on->GetStyle() & WS_VISIBLE);
  const bool available = m_bLampsAvailable != 0;
  m_bLampsAvailable = software ? 1 : 0;
  if (software == shown && software == available) return;
  for (int id : kSoftwareRadioControls)
    if (CWnd* c = GetDlgItem(id)) c->ShowWindow(software ? SW_SHOW : SW_HIDE);
  if (software) ShowLamp(m_pAdapter->GetRadioState(&m_iHardwareRadio) && m_iHardwareRadio == 1 && m_iRadioFlag == 1);
}

void CRadio::ShowDomainControls(bool show) {
  for (int id : kDomainControls)
    if (CWnd* c = GetDlgItem(id)) c->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CRadio::OnTimer(UINT_PTR id) {
  if (id != TIMER_RADIO) {
    CPropertyPage::OnTimer(id);
    return;
  }
  if (m_bPaused || !m_pAdapter) return;
  if (!m_pAdapter->GetRadioState(&m_iHardwareRadio)) return;
  if (!ChipTraitsOf(m_iChipFamily).softwareRadio || !m_bLampsAvailable) return;
  if (m_iHardwareRadio == 1 && m_iRadioFlag == 1) {
    // The hardware switch came back on: the software setting is applied again.
    if (m_iLampState == 0) SendToMain(WM_SET_RADIO, 1, 0);
    ShowLamp(true);
  } else {
    ShowLamp(false);
  }
}

void CRadio::OnOn() {
  SendToMain(WM_SET_RADIO, 1, 0);
  if (GetSafeHwnd()) UpdateData(FALSE);
}

void CRadio::OnOff() {
  SendToMain(WM_SET_RADIO, 0, 0);
  if (GetSafeHwnd()) UpdateData(FALSE);
}

void CRadio::RefreshRegDomain() {
  if (!Ready()) return;
  ShowDomainControls(true);
  std::string code;
  if (m_pAdapter->GetCountry(&code)) {
    if (const wc::pages::CountryEntry* e = wc::pages::FindCountryByCode(code)) SetDlgItemText(IDC_RADIO_DOMAIN, e->name);
  } else {
    ShowDomainControls(false);
  }
}

void CRadio::OnChange() { UpdateChannelInfo(TRUE); }

LRESULT CRadio::OnCountryChanged(WPARAM, LPARAM) {
  RefreshRegDomain();
  return 0;
}

void CRadio::UpdateChannelInfo(BOOL runDialog) {
  if (!Ready()) return;
  m_iChipFamily = m_pAdapter->Family();
  bool countrySent = false;
  if (runDialog) {
    m_pDomainDlg = std::make_unique<CRegDomainDlg>(m_pAdapter, this);
    m_pDomainDlg->m_strCurrentCountry = GetDlgItemText(IDC_RADIO_DOMAIN);
    const INT_PTR result = m_pDomainDlg->DoModal();
    // The modal run ran the loop: the card (or the page's window) may be gone.
    if (result != IDOK || !Ready()) return;
    countrySent = m_pDomainDlg->m_bCountrySent != FALSE;
  } else {
    m_bRefreshing = 1;
  }
  m_str24GHz.clear();
  m_str5GHz.clear();
  // A failed query keeps the last list, so the texts stay as they were.
  m_pAdapter->GetChannelList(&m_nChannelCount, m_channels);
  const std::size_t count = std::min<std::size_t>(m_nChannelCount, sizeof m_channels);
  const wc::pages::ChannelTexts texts = wc::pages::FormatChannelTexts(m_iChipFamily, m_channels, count);
  m_str24GHz = texts.band24;
  m_str5GHz = texts.band5;
  UpdateData(FALSE);
  m_bRefreshing = 0;
  // The card's channel range follows its new domain in the main window too.
  if (countrySent) PostToMain(WM_REG_DOMAIN_CHANGED, 0, 0);
}
