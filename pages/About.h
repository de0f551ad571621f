// The About page: driver and utility versions (dialog 131).
#pragma once

#include "platform/ui/toolkit.h"

class CWlanAdapter;

class CAbout : public CPropertyPage {
 public:
  enum { IDD = 131 };
  CAbout() : CPropertyPage(IDD) {}

  CWlanAdapter* m_pAdapter = nullptr;
  // Raised by OnInitDialog; the main window clears it after a card selection.
  int m_nShown = 0;
};
