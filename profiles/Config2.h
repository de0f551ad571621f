// The Advanced page of the Configuration dialog (dialog 144): power saving,
// preamble, fragmentation and RTS thresholds, receive antenna, and for an
// 802.11g adapter acting as access point the basic rate, beacon interval and
// DTIM period. It also carries the environment condition and the transmit power
// limit, which it never shows, so that they travel with profiles.
#pragma once

#include "driver/ChipFamily.h"
#include "driver/WlanRecords.h"
#include "profiles/ProfilePage.h"

class CConfig2 : public CProfilePage {
 public:
  enum { IDD = 144 };
  explicit CConfig2(CConfigurationDlg* dlg = nullptr, CWlanAdapter* adapter = nullptr);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* dx) override;

  // The AP parameters as activation on an 802.11g adapter builds them, for a
  // dialog applied without being shown.
  void BuildApParameters();

  int m_iPsMode = 0;
  int m_iPreamble = 2;
  int m_iFragThreshold = 2346;
  int m_iRtsThreshold = 2347;
  int m_iEnvironment = 0;
  int m_iRcvAnt = 0;
  int m_iBeaconPeriod = 100;
  int m_iDtimPeriod = 2;
  int m_iBasicRate = 0;
  int m_iPowerLimit = 4;
  int m_iRadio = 0;  // the radio list is never shown and has no effect
  BOOL m_bEnvironmentFixed = TRUE;
  int m_iNetworkType = 0;  // the General page's, kept up to date by it
  ChipFamily m_iChipFamily = ChipFamily::None;
  WLAN_AP_PARAMS m_apParams;
  // The AP parameters were completed by an activation (or BuildApParameters).
  BOOL m_bApParamsBuilt = FALSE;

 private:
  void LoadFromDriver();
  void ShowApSettings(bool show);
  // The number in an edit, FALSE when it holds none.
  BOOL ReadNumber(int id, int* value) const;
  void OnLeaveNumber(int id, int* member, int low, int high);
  void OnPsChange();
  void OnPreambleChange();
  void OnAntennaChange();
};
