// The scan progress dialog (dialog 147): fills its bar over three seconds and
// closes itself. It is created disabled, so the user cannot close it early.
#pragma once

#include <string>

#include "platform/ui/toolkit.h"
#include "res/resource.h"

class CProgressDlg : public CDialog {
 public:
  enum { IDD = wc::res::IDD_PROGRESS };
  static constexpr UINT_PTR kTimerId = 255;
  static constexpr UINT kTickMs = 100;
  static constexpr int kDurationMs = 3000;

  explicit CProgressDlg(CWnd* parent = nullptr);

  CProgressCtrl m_progress;
  std::string m_strText;  // bound to the static 1245; always empty
  int m_nElapsed = 0;     // milliseconds shown so far

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
};
