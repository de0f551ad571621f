#include "shell/ProgressDlg.h"

CProgressDlg::CProgressDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CProgressDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, wc::res::IDC_PROGRESS_BAR, m_progress);
  DDX_Text(dx, wc::res::IDC_PROGRESS_TEXT, m_strText);
}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetTimer(kTimerId, kTickMs);
  m_progress.SetRange(0, 100);
  return TRUE;
}

void CProgressDlg::OnTimer(UINT_PTR id) {
  // Every tick counts, whatever its id: the bar shows the time before this tick,
  // so the last position shown is 96 and the dialog closes on the 30th tick.
  RestoreWaitCursor();
  m_progress.SetPos(m_nElapsed * 100 / kDurationMs);
  m_nElapsed += static_cast<int>(kTickMs);
  if (m_nElapsed >= kDurationMs) OnOK();
  CDialog::OnTimer(id);
}
