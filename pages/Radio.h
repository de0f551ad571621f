// The Radio page: software radio switch and regulatory domain (dialog 196).
#pragma once

#include "platform/ui/toolkit.h"

class CWlanAdapter;

class CRadio : public CPropertyPage {
 public:
  enum { IDD = 196 };
  CRadio() : CPropertyPage(IDD) {}

  CWlanAdapter* m_pAdapter = nullptr;
};
