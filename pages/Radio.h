// The Radio page (dialog 196): the software radio switch, a lamp that shows
// whether the radio transmits (the hardware switch and the software setting
// together), the card's current regulatory domain with the dialog that changes
// it, and the channels the card supports in each band.
//
// The switching is the main window's (WM_SET_RADIO); it keeps the page's radio
// flag and radio index up to date and clears the show-domain flag while the card
// does not answer the country query.
#pragma once

#include <memory>
#include <string>

#include "controls/ShapedButton.h"
#include "driver/ChipFamily.h"
#include "pages/RegDomainDlg.h"
#include "pages/WcPage.h"

class CWlanAdapter;

class CRadio : public CWcPage {
 public:
  enum { IDD = 196 };
  enum : UINT { TIMER_RADIO = 254 };
  enum : UINT { kRadioPeriodMs = 1000 };

  CRadio();
  ~CRadio() override;

  // Shows the current country; hides the domain controls when the card does not
  // answer the country query. A code the table does not know leaves the name shown.
  void RefreshRegDomain();
  // With runDialog, runs the Regulatory Domain Selection dialog first and stops
  // unless it ends with OK; then recomputes the two channel texts.
  void UpdateChannelInfo(BOOL runDialog);

  // A running domain dialog ends: the main window calls this when the card goes
  // or another is selected.
  void SetAdapter(CWlanAdapter* adapter) override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

  // ---- set by the main window ----
  // Its software radio state (1 = on) and the index bound to the Off/On buttons
  // (0 Off, 1 On).
  int m_iRadioFlag = 0;
  int m_iRadioIndex = 0;
  // 0 while the adapter does not answer the country query.
  int m_iShowDomain = 1;
  // While set, the timer does nothing.
  int m_bPaused = 0;

  // ---- the page's own state ----
  // 1 once the page was shown (OnInitDialog ran).
  int m_bInitialised = 0;
  std::string m_str24GHz;
  std::string m_str5GHz;
  // Made anew for every Change.
  std::unique_ptr<CRegDomainDlg> m_pDomainDlg;
  int m_iHardwareRadio = 1;
  ChipFamily m_iChipFamily = ChipFamily::None;
  int m_bLampsAvailable = 0;
  // 1 while the lamp of a transmitting radio (1476) is shown.
  int m_iLampState = 0;
  DWORD m_nChannelCount = 0;
  BYTE m_channels[64] = {};
  // 1 while the channel texts are recomputed without the dialog.
  int m_bRefreshing = 0;

  CShapedButton m_lampOn;
  CShapedButton m_lampOff;

 private:
  void OnOn();
  void OnOff();
  void OnChange();
  LRESULT OnCountryChanged(WPARAM, LPARAM);
  void ShowLamp(bool on);
  void ShowDomainControls(bool show);
  void ShowSoftwareRadioControls();
};
