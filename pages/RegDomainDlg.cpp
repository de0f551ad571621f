#include "pages/RegDomainDlg.h"

#include <algorithm>

#include "driver/WlanAdapter.h"
#include "pages/CountryTable.h"
#include "platform/base/strutil.h"
#include "res/dialog_191_regdomain.h"

using namespace wc::res;

CRegDomainDlg::CRegDomainDlg(CWlanAdapter* adapter, CWnd* radioPage)
    : CDialog(IDD, radioPage ? radioPage->GetTopLevelParent() : nullptr), m_pAdapter(adapter), m_pRadioPage(radioPage) {}

void CRegDomainDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_REG_DOMAIN_LIST, m_list);
}

BOOL CRegDomainDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_pAdapter) return TRUE;
  // The first query only reports the size the list needs.
  DWORD needed = 0;
  m_pAdapter->GetCountryList(nullptr, 0, &needed);
  // A size of zero or above the limit skips the fill, so the dialog opens with an empty list.
  if (needed > 0 && needed <= kMaxListBytes) {
    m_countryBuffer.assign(needed, 0);
    DWORD got = 0;
    if (m_pAdapter->GetCountryList(m_countryBuffer.data(), needed, &got)) {
      // Keeps decoding inside the buffer: with needed 40 and got 60, 40 bytes are read.
      const std::size_t length = std::min<std::size_t>(got, needed);
      for (const std::string& code : DecodeCountryList(m_countryBuffer.data(), length)) {
        // Codes the table does not know are not offered.
        if (const wc::pages::CountryEntry* e = wc::pages::FindCountryByCode(code)) m_list.AddString(e->name);
      }
    }
    m_countryBuffer.clear();
    m_countryBuffer.shrink_to_fit();
  }
  const int current = m_list.FindStringExact(-1, m_strCurrentCountry);
  if (current >= 0) m_list.SetCurSel(current);
  return TRUE;
}

void CRegDomainDlg::OnOK() {
  const int sel = m_list.GetCurSel();
  if (sel >= 0 && m_pAdapter) {
    const wc::pages::CountryEntry* e = wc::pages::FindCountryByName(m_list.GetLBText(sel));
    if (e) {
      // The set reports no verdict; the driver's silence shows in the failed count.
      const DWORD failedBefore = m_pAdapter->FailedSets();
      m_pAdapter->SetCountry(e->code);
      const BOOL taken = m_pAdapter->FailedSets() == failedBefore;
      m_bCountrySent = taken;
      if (m_pRadioPage && m_pRadioPage->GetSafeHwnd()) m_pRadioPage->PostMessage(WM_COUNTRY_CHANGED);
      // The page shows the country the card holds; the box runs the loop, so
      // nothing of this dialog is used after it but its end.
      if (!taken)
        AfxMessageBox(wc::Format("The card did not take the country \"%s\". It keeps its regulatory domain.", e->name),
                      MB_OK | MB_ICONEXCLAMATION);
    }
  }
  EndDialog(IDOK);
}
