// The Access Control page (dialog 195, access-point mode): which stations may
// associate. Created on the heap by the main window with itself and the adapter.
#pragma once

#include <string>

#include "pages/WcPage.h"

class CWlanAdapter;

class CAccessControl : public CWcPage {
 public:
  enum { IDD = 195 };
  CAccessControl(CWnd* mainWnd, CWlanAdapter* adapter) : CWcPage(IDD) {
    m_pMainWnd = mainWnd;
    m_pAdapter = adapter;
  }

  // Set by the main window: the next activation applies the page's state to the driver.
  BOOL m_bApplyPending = FALSE;
  // Set by the main window for a station to add (WM_ACL_ADD_STATION).
  std::string m_strStationToAdd;
  BOOL m_bAddPending = FALSE;
  BOOL m_bCreatedForAdd = FALSE;
  // Entry count of the list the main window loaded last.
  int m_nEntryCount = 0;
};
