// The Station List page (access-point mode): the associated stations (dialog 157).
#pragma once

#include "platform/ui/toolkit.h"

class CWlanAdapter;

class CScanResultApList : public CPropertyPage {
 public:
  enum { IDD = 157 };
  CScanResultApList() : CPropertyPage(IDD) {}

  CWlanAdapter* m_pAdapter = nullptr;
};
