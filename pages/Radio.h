// The Radio page: software radio switch and regulatory domain (dialog 196).
#pragma once

#include "platform/ui/toolkit.h"

class CWlanAdapter;

class CRadio : public CPropertyPage {
 public:
  enum { IDD = 196 };
  CRadio() : CPropertyPage(IDD) {}

  CWlanAdapter* m_pAdapter = nullptr;
  // Set by the main window: its software radio state (1 = on) and the index bound
  // to the Off/On buttons (0 Off, 1 On).
  int m_iRadioFlag = 0;
  int m_iRadioIndex = 0;
  // 0 when the adapter does not answer the country query (set by the main window).
  int m_iShowDomain = 1;
  // Set by the main window while the card is removed; the timer then does nothing.
  int m_bPaused = 0;
  // 1 once the page was shown (OnInitDialog ran).
  int m_bInitialised = 0;
};
