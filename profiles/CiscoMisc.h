// The Misc. page of the Configuration dialog (dialog 199): the Cisco-compatible
// settings, fast roaming, radio measurement, whether measurements on
// non-serving channels are restricted, and the measurement duration limit. The
// page only collects them; the dialog sends them (SetCcxSettings) and profiles
// keep them.
#pragma once

#include <string>

#include "profiles/ProfilePage.h"

class CCiscoMisc : public CProfilePage {
 public:
  enum { IDD = 199 };
  explicit CCiscoMisc(CConfigurationDlg* dlg = nullptr, CWlanAdapter* adapter = nullptr);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* dx) override;

  // The highest duration limit the page keeps.
  static constexpr UINT kMaxDuration = 65536;

  int m_iFastRoaming = 0;
  int m_iRadioMeasurement = 0;
  std::string m_strDuration = "500";
  int m_iNonServing = 0;  // 1: measurements on non-serving channels longer than the limit are disabled
  UINT m_uDurationLimit = 0;

 private:
  void LoadFromDriver();
  void EnableMeasurementItems(bool enable);
  void OnLeaveDuration();
};
