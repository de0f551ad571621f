/*
 * Collects the Cisco-compatible settings of a profile or of the current adapter. OnInitDialog
 * starts either from members filled beforehand (profile editing) or from the driver, then shows
 * them; DoDataExchange moves them between controls and members and checks the duration on the way
 * back. The duration is held twice, as the edit's text and as a number, and the number is derived
 * from the text on activation and on each saving exchange.
 */
#include "profiles/CiscoMisc.h"

#include <algorithm>
#include <cstdlib>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileTables.h"
#include "res/dialog_199_misc.h"

using namespace wc::res;

namespace {
// The controls that follow the radio measurement choice: the On and Off buttons and OnSetActive
// switch them together.
constexpr int kMeasurementItems[] = {IDC_MISC_NON_SERVING, IDC_MISC_NON_SERVING_LABEL, IDC_MISC_DURATION_LABEL,
                                     IDC_MISC_TUS, IDC_MISC_DURATION};
constexpr int kAllItems[] = {IDC_MISC_ROAMING_LABEL, IDC_MISC_MEASURE_LABEL, IDC_MISC_ROAMING_OFF,
                             IDC_MISC_ROAMING_ON,    IDC_MISC_NON_SERVING,   IDC_MISC_NON_SERVING_LABEL,
                             IDC_MISC_DURATION_LABEL, IDC_MISC_TUS,          IDC_MISC_DURATION,
                             IDC_MISC_MEASURE_OFF,   IDC_MISC_MEASURE_ON};

// The duration text as a number: decimal digits only; a number too long for
// 32 bits reads as the largest one (above every limit).
bool ParseDuration(const std::string& text, UINT* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // Leading zeros do not count as digits: "0000000500" has three and reads as 500, "000" has none
  // and reads as 0. Ten significant digits already give the largest number, so strtoul sees at
  // most nine.
  const std::size_t digits = text.size() - std::min(text.find_first_not_of('0'), text.size());
  *value = digits > 9 ? 0xFFFFFFFFu : static_cast<UINT>(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}
}  // namespace

CCiscoMisc::CCiscoMisc(CConfigurationDlg* dlg, CWlanAdapter* adapter) : CProfilePage(IDD, dlg, adapter) {
  ON_CONTROL(BN_CLICKED, IDC_MISC_MEASURE_ON, [this] {
    if (!Exchanging()) EnableMeasurementItems(true);
  });
  ON_CONTROL(BN_CLICKED, IDC_MISC_MEASURE_OFF, [this] {
    if (!Exchanging()) EnableMeasurementItems(false);
  });
  ON_EN_KILLFOCUS(IDC_MISC_DURATION, &CCiscoMisc::OnLeaveDuration);
}

void CCiscoMisc::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Radio(dx, IDC_MISC_ROAMING_OFF, m_iFastRoaming);
  DDX_Radio(dx, IDC_MISC_MEASURE_OFF, m_iRadioMeasurement);
  DDX_Text(dx, IDC_MISC_DURATION, m_strDuration);
  DDX_Check(dx, IDC_MISC_NON_SERVING, m_iNonServing);
  if (dx->m_bSaveAndValidate) {
    // A duration that is no number, or above the highest limit, is refused by the
    // exchange rather than sent.
    UINT limit = 0;
    if (!ParseDuration(m_strDuration, &limit)) {
      AfxMessageBox("Please enter a positive integer.", MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
    DDV_MinMaxUInt(dx, limit, 0, kMaxDuration);
    // The number is taken only after the range check, so a refused duration does not replace the
    // last accepted one.
    m_uDurationLimit = limit;
  }
}

void CCiscoMisc::EnableMeasurementItems(bool enable) {
  for (int id : kMeasurementItems) EnableItem(id, enable);
}

void CCiscoMisc::LoadFromDriver() {
  CWlanAdapter* a = Adapter();
  WLAN_CCX_SETTINGS ccx;
  if (!a || !a->GetCcxSettings(&ccx)) {
    m_iFastRoaming = 0;
    m_iRadioMeasurement = 0;
    // Without an adapter or its CCX settings nothing can be chosen here; the duration and the
    // non-serving choice keep their values.
    for (int id : kAllItems) EnableItem(id, false);
    return;
  }
  std::string flagsText;
  a->ReadDriverParam("CCXFlags", &flagsText, FALSE);
  if (flagsText.empty()) {
    m_iFastRoaming = 0;
    m_iRadioMeasurement = 0;
  } else {
    const DWORD flags = static_cast<DWORD>(std::strtoul(flagsText.c_str(), nullptr, 10));
    m_iFastRoaming = (flags & CCX_FAST_ROAMING) ? 1 : 0;
    m_iRadioMeasurement = (flags & CCX_RADIO_MEASUREMENT) ? 1 : 0;
    // Bit and member run opposite ways: a set bit allows the measurement, so it gives 0, and a
    // clear bit gives 1.
    m_iNonServing = (flags & CCX_NON_SERVING_MEASUREMENT) ? 0 : 1;
  }
  std::string limit;
  a->ReadDriverParam("CCXMeaLimit", &limit, FALSE);
  m_strDuration = limit.empty() ? "500" : limit;
}

BOOL CCiscoMisc::OnInitDialog() {
  CProfilePage::OnInitDialog();
  if (Mode() == CFG_MODE_EDIT_PROFILE) {
    m_strDuration = wc::Format("%u", m_uDurationLimit);
  } else {
    LoadFromDriver();
  }
  ShowMembers();
  return TRUE;
}

BOOL CCiscoMisc::OnSetActive() {
  EnableMeasurementItems(m_iRadioMeasurement == 1);
  UINT limit = 0;
  // A text that is no number counts as 0 here without a message; the saving exchange is what
  // refuses it.
  m_uDurationLimit = ParseDuration(m_strDuration, &limit) ? limit : 0;
  ShowMembers();
  return CProfilePage::OnSetActive();
}

void CCiscoMisc::OnLeaveDuration() {
  if (Exchanging()) return;
  // Only the edit itself: a refusal shown from here would take the focus and come
  // back at once; a text that is no number waits for the page's exchange.
  CWnd* edit = GetDlgItem(IDC_MISC_DURATION);
  if (!edit) return;
  m_strDuration = edit->GetWindowText();
  UINT value = 0;
  // For example "70000" becomes "65536" in both member and edit.
  if (ParseDuration(m_strDuration, &value) && value > kMaxDuration) {
    m_strDuration = "65536";
    SetDlgItemText(IDC_MISC_DURATION, m_strDuration);
  }
}
