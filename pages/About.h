// The About page: driver and utility versions (dialog 131).
#pragma once

#include "pages/WcPage.h"

class CWlanAdapter;

class CAbout : public CWcPage {
 public:
  enum { IDD = 131 };
  CAbout() : CWcPage(IDD) {}

  // Raised by OnInitDialog; the main window clears it after a card selection.
  int m_nShown = 0;
};
