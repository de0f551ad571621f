/*
 * Runs a page's activation hook once the base class has accepted the activation, and passes
 * messages to the main window, which is looked up on demand; without a live window they are
 * dropped.
 */
#include "pages/WcPage.h"

BOOL CWcPage::OnSetActive() {
  if (!CPropertyPage::OnSetActive()) return FALSE;
  OnPageActivated();
  return TRUE;
}

CWnd* CWcPage::MainWnd() {
  if (!m_pMainWnd) {
    if (CWinApp* app = AfxGetApp()) m_pMainWnd = app->m_pMainWnd;
  }
  return m_pMainWnd && m_pMainWnd->GetSafeHwnd() ? m_pMainWnd : nullptr;
}

void CWcPage::PostToMain(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (CWnd* main = MainWnd()) main->PostMessage(msg, wParam, lParam);
}

LRESULT CWcPage::SendToMain(UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* main = MainWnd();
  return main ? main->SendMessage(msg, wParam, lParam) : 0;
}
