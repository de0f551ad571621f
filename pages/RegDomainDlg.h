// The Regulatory Domain Selection dialog (191), run by the Radio page's Change
// button: lists by name the countries the card may be set to, and on OK sets the
// chosen one and tells the page.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

class CWlanAdapter;

class CRegDomainDlg : public CDialog {
 public:
  enum { IDD = 191 };
  // Posted to the Radio page after the country was sent to the card.
  enum : UINT { WM_COUNTRY_CHANGED = WM_USER + 15 };
  // A country list larger than this is not taken from the driver.
  static constexpr DWORD kMaxListBytes = 64 * 1024;

  // The dialog runs over the Radio page's top-level window; the page receives
  // WM_COUNTRY_CHANGED.
  CRegDomainDlg(CWlanAdapter* adapter, CWnd* radioPage);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  // Not owned; cleared by the page when the card goes while the dialog runs.
  CWlanAdapter* m_pAdapter = nullptr;
  CWnd* m_pRadioPage = nullptr;
  // The name the page shows; selected when the list holds it.
  std::string m_strCurrentCountry;
  // Set once OK sent a country to the card.
  BOOL m_bCountrySent = FALSE;
  CComboBox m_list;

 private:
  // The driver's country list, held only while the dialog fills its list.
  std::vector<BYTE> m_countryBuffer;
};
