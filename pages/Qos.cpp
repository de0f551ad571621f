#include "pages/Qos.h"

#include "driver/WlanAdapter.h"
#include "res/dialog_198_qos.h"

using namespace wc::res;

CQos::CQos() : CWcPage(IDD) {
  ON_BN_CLICKED(IDC_QOS_DISABLED, &CQos::OnDisabled);
  ON_BN_CLICKED(IDC_QOS_ENABLED, &CQos::OnEnabled);
}

void CQos::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Radio(dx, IDC_QOS_DISABLED, m_iCfb);
}

void CQos::SetAdapter(CWlanAdapter* adapter) {
  if (adapter != m_pAdapter) {
    m_iCfb = 0;
    if (GetSafeHwnd()) UpdateData(FALSE);
  }
  CWcPage::SetAdapter(adapter);
}

void CQos::OnDisabled() { SetCfb(0); }
void CQos::OnEnabled() { SetCfb(1); }

void CQos::SetCfb(int mode) {
  // The set reports no verdict; the driver's silence shows in the failed count.
  const DWORD failedBefore = m_pAdapter ? m_pAdapter->FailedSets() : 0;
  if (m_pAdapter) m_pAdapter->SetCfbMode(mode);
  const bool refused = m_pAdapter && m_pAdapter->FailedSets() != failedBefore;
  if (m_pAdapter && !refused) m_iCfb = mode;
  // Without a card, or refused by it, the buttons go back to what the driver was
  // last told.
  if (GetSafeHwnd()) UpdateData(FALSE);
  if (refused)
    AfxMessageBox(mode ? "The card did not take the contention-free burst setting \"Enabled\"."
                       : "The card did not take the contention-free burst setting \"Disabled\".",
                  MB_OK | MB_ICONEXCLAMATION);
}
