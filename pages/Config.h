// The Status page (dialog 136, first tab of the main window): the live link of
// the selected adapter. The main window drives it through the members below.
#pragma once

#include <string>

#include "platform/ui/toolkit.h"

class CWlanAdapter;
class CConfigurationDlg;

class CConfig : public CPropertyPage {
 public:
  enum { IDD = 136 };
  // The timers the page runs on its own window.
  enum : UINT { TIMER_STATUS = 254, TIMER_REFRESH = 255, TIMER_SCAN_STATE = 256 };

  CConfig() : CPropertyPage(IDD) {}

  // Shows or hides the signal and link controls (the two level bars and 1375,
  // 1518, 1376, 1377, 1225); remembered until the page window exists.
  void ShowSignalControls(BOOL show);
  BOOL SignalControlsShown() const { return m_bSignalControlsShown; }
  // Kills one of the page's timers if its window exists.
  void StopTimer(UINT id);

  BOOL OnInitDialog() override;

  CWlanAdapter* m_pAdapter = nullptr;
  CWnd* m_pMainWnd = nullptr;
  CConfigurationDlg* m_pConfigDlg = nullptr;
  unsigned m_uOsKind = 0;
  // Set while the main window is hidden.
  BOOL m_bWindowHidden = FALSE;
  // Set while the card is removed; the page's timers then do nothing.
  BOOL m_bSuspended = FALSE;
  int m_iNetworkType = 0;
  int m_iFirstChannel = 1;
  int m_iLastChannel = 14;

 private:
  BOOL m_bSignalControlsShown = TRUE;
};
