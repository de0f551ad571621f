// The About box (dialog 100), opened from the main window's system menu.
#pragma once

#include "platform/ui/toolkit.h"
#include "res/resource.h"

class CAboutDlg : public CDialog {
 public:
  enum { IDD = wc::res::IDD_ABOUTBOX };
  CAboutDlg();
};
