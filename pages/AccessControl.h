// The Access Control page (dialog 195, access-point mode): which stations may
// associate. Created on the heap by the main window with itself and the adapter.
#pragma once

#include "platform/ui/toolkit.h"

class CWlanAdapter;

class CAccessControl : public CPropertyPage {
 public:
  enum { IDD = 195 };
  CAccessControl(CWnd* mainWnd, CWlanAdapter* adapter) : CPropertyPage(IDD), m_pMainWnd(mainWnd), m_pAdapter(adapter) {}

  CWnd* m_pMainWnd = nullptr;
  CWlanAdapter* m_pAdapter = nullptr;
};
