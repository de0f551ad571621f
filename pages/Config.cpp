#include "pages/Config.h"

namespace {
// Controls that the access-point layout hides: the two level bars, the signal
// and link labels and the link-status field.
const int kSignalControls[] = {1368, 1369, 1375, 1518, 1376, 1377, 1225};
}  // namespace

void CConfig::ShowSignalControls(BOOL show) {
  m_bSignalControlsShown = show;
  if (!GetSafeHwnd()) return;
  for (int id : kSignalControls) {
    if (CWnd* ctl = GetDlgItem(id)) ctl->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
}

void CConfig::StopTimer(UINT id) {
  if (GetSafeHwnd()) KillTimer(id);
}

BOOL CConfig::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  ShowSignalControls(m_bSignalControlsShown);
  return TRUE;
}
