// The Site Survey page: the last scan and the stored profiles (dialog 107).
#pragma once

#include <string>
#include <vector>

#include "pages/WcPage.h"

class CWlanAdapter;
class CConfigurationDlg;

class CScanResult : public CWcPage {
 public:
  enum { IDD = 107 };
  CScanResult() : CWcPage(IDD) {}

  CConfigurationDlg* m_pConfigDlg = nullptr;
  // Names of the stored profiles, in registry enumeration order (the tray menu lists them).
  std::vector<std::string> m_profileNames;
  // Set by the main window while Wireless Zero Configuration manages the card.
  BOOL m_bReadOnly = FALSE;
  // SSID of the profile a double-click in the profiles list is connecting to.
  std::string m_strConnectingSsid;
  int m_iFirstChannel = 1;
  int m_iLastChannel = 14;
  // The band the profile store wrote last (dual-band cards), set by the main window.
  int m_iLastSavedBand = 0;
};
