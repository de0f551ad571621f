#include "pages/About.h"

#include <cstdio>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "platform/ndis/driver.h"
#include "res/dialog_131_about.h"

using namespace wc::res;

CAbout::CAbout() : CWcPage(IDD) {}

std::string CAbout::FormatDriverVersion(const std::string& parameter) {
  int a = 0, b = 0, c = 0, d = 0;
  // sscanf stops at the first part that does not match and leaves the remaining numbers 0, so
  // "5.1" becomes "5.01.00.0000".
  std::sscanf(parameter.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d);
  return wc::Format("%d.%02d.%02d.%04d", a, b, c, d);
}

std::string CAbout::DriverInUseText(const std::string& driverName) {
  if (driverName == "NetworkManager") return "NetworkManager (this computer's wireless cards)";
  if (driverName.rfind("simulated", 0) == 0) return "the simulated driver (no real card)";
  return driverName.empty() ? "N/A" : driverName;
}

void CAbout::RefreshDriverInUse() {
  const auto driver = wc::ndis::installedDriver();
  m_strDriverInUse = DriverInUseText(driver ? driver->name() : std::string());
  if (GetSafeHwnd()) SetDlgItemText(IDC_ABOUT_DRIVER_IN_USE, m_strDriverInUse);
}

// Called at every card selection and closing; the new adapter may well sit at
// the address of the one just deleted, so every call counts as a new card.
void CAbout::SetAdapter(CWlanAdapter* adapter) {
  CWcPage::SetAdapter(adapter);
  if (GetSafeHwnd()) {
    RefreshDriverVersion();
    RefreshDriverInUse();
  }
}

void CAbout::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_ABOUT_HOMEPAGE, m_linkHomepage);
  DDX_Control(dx, IDC_ABOUT_MAIL, m_linkMail);
  DDX_Text(dx, IDC_ABOUT_UTILITY, m_strUtilityVersion);
  DDX_Text(dx, IDC_ABOUT_DRIVER, m_strDriverVersion);
  DDX_Text(dx, IDC_ABOUT_COMPANY, m_strCompany);
  DDX_Text(dx, IDC_ABOUT_NOTICE, m_strNotice);
  DDX_Text(dx, IDC_ABOUT_DRIVER_IN_USE, m_strDriverInUse);
}

BOOL CAbout::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  ++m_nShown;
  m_linkMail.SetTarget(LoadString(IDS_SUPPORT_MAIL));
  m_linkHomepage.SetTarget(LoadString(IDS_HOMEPAGE));
  m_linkMail.SetUnderlineMode(CLinkLabel::kUnderlineAlways);
  m_linkHomepage.SetUnderlineMode(CLinkLabel::kUnderlineAlways);
  m_strUtilityVersion = LoadString(IDS_UTILITY_VERSION);
  RefreshDriverVersion();
  RefreshDriverInUse();
  m_strNotice = LoadString(IDS_NOTICE);
  m_strCompany.clear();
  UpdateData(FALSE);
  return TRUE;
}

void CAbout::RefreshDriverVersion() {
  if (!m_pAdapter) {
    m_strDriverVersion = "N/A";
  } else {
    std::string parameter;
    if (m_pAdapter->ReadDriverParam("DriverVersion", &parameter, FALSE)) {
      m_strDriverVersion = FormatDriverVersion(parameter);
    } else {
      m_pAdapter->GetDriverVersion(&m_strDriverVersion);
    }
  }
  // Writes this one control directly, which leaves the page's other fields alone.
  if (GetSafeHwnd()) SetDlgItemText(IDC_ABOUT_DRIVER, m_strDriverVersion);
}
