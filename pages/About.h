// The About page (dialog 131): the driver's and the utility's versions, the
// notice line and two links, to the home page and to the support mail address.
#pragma once

#include <string>

#include "controls/LinkLabel.h"
#include "pages/WcPage.h"

class CWlanAdapter;

class CAbout : public CWcPage {
 public:
  enum { IDD = 131 };
  CAbout();

  // Reads the driver version of the card (its "DriverVersion" parameter, else the
  // version the driver reports) and shows it; "N/A" without a card.
  void RefreshDriverVersion();
  // "DriverVersion" text "a.b.c.d" shown as "%d.%02d.%02d.%04d"; missing numbers are 0.
  static std::string FormatDriverVersion(const std::string& parameter);

  // What runs the cards, from the name of the request library's driver: the
  // simulation must never be mistaken for the user's card.
  static std::string DriverInUseText(const std::string& driverName);
  void RefreshDriverInUse();

  // A new card (or none) shows its own driver version at once when the page exists.
  void SetAdapter(CWlanAdapter* adapter) override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  // Raised by OnInitDialog; the main window clears it after a card selection.
  int m_nShown = 0;
  std::string m_strUtilityVersion;
  std::string m_strDriverVersion;
  std::string m_strCompany;
  std::string m_strNotice;
  std::string m_strDriverInUse;
  CLinkLabel m_linkHomepage;
  CLinkLabel m_linkMail;
};
