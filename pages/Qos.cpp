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
  if (m_pAdapter && m_pAdapter->SetCfbMode(mode)) m_iCfb = mode;
  // Without a card the buttons go back to what the driver was last told.
  if (GetSafeHwnd()) UpdateData(FALSE);
}
