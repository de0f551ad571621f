/*
 * Moves values between a page's members and its controls, and raises a flag around each transfer
 * so that change handlers can tell it from a user's edit. The adapter and mode are looked up
 * through the parent dialog at each call. The helpers that touch controls do nothing without a
 * window, so a page can be used before it is shown.
 */
#include "profiles/ProfilePage.h"

#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileTables.h"

CProfilePage::CProfilePage(UINT templateId, CConfigurationDlg* dlg, CWlanAdapter* adapter)
    : CPropertyPage(templateId), m_pParentDlg(dlg), m_pOwnAdapter(adapter) {}

CWlanAdapter* CProfilePage::Adapter() const { return m_pParentDlg ? m_pParentDlg->m_pAdapter : m_pOwnAdapter; }

int CProfilePage::Mode() const { return m_pParentDlg ? m_pParentDlg->m_iMode : CFG_MODE_APPLY; }

BOOL CProfilePage::OnInitDialog() {
  m_bExchanging = true;
  CPropertyPage::OnInitDialog();
  m_bExchanging = false;
  return TRUE;
}

BOOL CProfilePage::OnSetActive() {
  m_bExchanging = true;
  BOOL r = CPropertyPage::OnSetActive();
  m_bExchanging = false;
  return r;
}

void CProfilePage::ShowMembers() {
  if (!GetSafeHwnd()) return;
  // The earlier value is put back rather than false, so a call made inside OnInitDialog or
  // OnSetActive doesn't end their exchange early.
  const bool was = m_bExchanging;
  m_bExchanging = true;
  UpdateData(FALSE);
  m_bExchanging = was;
}

BOOL CProfilePage::TakeControls() {
  // Without a window no control can refuse a value, so the members stand and this counts as
  // success.
  if (!GetSafeHwnd()) return TRUE;
  const bool was = m_bExchanging;
  m_bExchanging = true;
  BOOL ok = UpdateData(TRUE);
  m_bExchanging = was;
  return ok;
}

void CProfilePage::FillList(int comboId, UINT stringId) {
  CComboBox* box = Combo(comboId);
  if (!box) return;
  box->ResetContent();
  for (const std::string& item : wc::profiles::SplitListResource(LoadString(stringId))) box->AddString(item);
}

void CProfilePage::ShowItem(int id, bool show) {
  if (CWnd* w = GetSafeHwnd() ? GetDlgItem(id) : nullptr) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CProfilePage::EnableItem(int id, bool enable) {
  if (CWnd* w = GetSafeHwnd() ? GetDlgItem(id) : nullptr) w->EnableWindow(enable ? TRUE : FALSE);
}

CComboBox* CProfilePage::Combo(int id) const {
  // A control of another class gives null, as a missing window does, so callers test the result.
  return GetSafeHwnd() ? dynamic_cast<CComboBox*>(GetDlgItem(id)) : nullptr;
}

CEdit* CProfilePage::Edit(int id) const { return GetSafeHwnd() ? dynamic_cast<CEdit*>(GetDlgItem(id)) : nullptr; }

void CProfilePage::EnableDialogApply(BOOL enable) {
  if (m_pParentDlg) m_pParentDlg->EnableApply(enable);
}
