// The Radio page: software radio switch and regulatory domain (dialog 196).
#pragma once

#include "pages/WcPage.h"

class CWlanAdapter;

class CRadio : public CWcPage {
 public:
  enum { IDD = 196 };
  CRadio() : CWcPage(IDD) {}

  // Set by the main window: its software radio state (1 = on) and the index bound
  // to the Off/On buttons (0 Off, 1 On).
  int m_iRadioFlag = 0;
  int m_iRadioIndex = 0;
  // 0 when the adapter does not answer the country query (set by the main window).
  int m_iShowDomain = 1;
  // 1 once the page was shown (OnInitDialog ran).
  int m_bInitialised = 0;
};
