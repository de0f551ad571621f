// The one editor of adapter settings: a modal dialog with the General,
// Encryption, Advanced and Misc. pages, in one of four modes.
#pragma once

#include <string>

#include "platform/ui/toolkit.h"
#include "profiles/Config1.h"

class CWlanAdapter;

enum : int { CFG_MODE_APPLY = 0, CFG_MODE_EDIT_PROFILE = 4, CFG_MODE_CONNECT = 5, CFG_MODE_CURRENT = 6 };

// Id of the dialog's Apply button (its OK action).
enum : UINT { IDC_CFG_APPLY = 1147 };

class CConfigurationDlg : public CDialog {
 public:
  enum { IDD = 155 };
  CConfigurationDlg(CWlanAdapter* adapter, int firstChannel, int lastChannel)
      : CDialog(IDD), m_pAdapter(adapter), m_iFirstChannel(firstChannel), m_iLastChannel(lastChannel) {
    m_pPageGeneral = &m_pageGeneral;
    m_pageGeneral.m_pParentDlg = this;
  }

  CConfig1* m_pPageGeneral = nullptr;
  int m_iMode = CFG_MODE_APPLY;
  int m_iTransition = 0;
  // The profile name the Status page shows when it opens the dialog.
  std::string m_strAppliedName;
  BOOL m_bStation = TRUE;
  CWnd* m_pMainWnd = nullptr;
  int m_bandCaps = 0;
  CWlanAdapter* m_pAdapter = nullptr;
  int m_iFirstChannel = 1;
  int m_iLastChannel = 14;

 private:
  CConfig1 m_pageGeneral;
};
