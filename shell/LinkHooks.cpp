// The main window's part in its link events: the user's applies and why one failed.
#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "shell/WcPanelDlg.h"

void CWcPanelDlg::NoteUserApply(const std::string& label) {
  m_linkEvents.OnUserApply(label, [this] { return ApplyFailureReason(); });
}

std::string CWcPanelDlg::ApplyFailureReason() {
  if (!m_pAdapter) return "the card is gone";
  std::string text;
  int state = -1;
  // Scan state 8: shared-key authentication was refused.
  if (m_pAdapter->GetScanState(&text, &state) && state == 8) return "the access point refused the WEP key";
  if (!m_radio.on) return "the radio is off";
  return wc::Format("no link within %u s", static_cast<unsigned>(wc::shell::CLinkEvents::kApplyDeadlineMs / 1000));
}
