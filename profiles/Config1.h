// The General page of the Configuration dialog (network type, SSID, channel,
// rate, band). The main window's Apply command reads its open flag and SSID.
#pragma once

#include <string>

#include "platform/ui/toolkit.h"

class CConfigurationDlg;

class CConfig1 : public CPropertyPage {
 public:
  CConfig1() : CPropertyPage(IDD) {}
  enum { IDD = 137 };

  CConfigurationDlg* m_pParentDlg = nullptr;
  // Set while the Configuration dialog shows; cleared by Apply, Cancel and close.
  BOOL m_bDialogOpen = FALSE;
  std::string m_strSsid;
};
