// The Station List page (access-point mode): the associated stations (dialog 157).
#pragma once

#include "pages/WcPage.h"

class CWlanAdapter;

class CScanResultApList : public CWcPage {
 public:
  enum { IDD = 157 };
  CScanResultApList() : CWcPage(IDD) {}

};
