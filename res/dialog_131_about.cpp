// Dialog 131, the About page: driver and utility versions, the links to the home
// page and the support address, what runs the cards, and the notice line; with
// their strings.
#include "platform/ui/resource.h"
#include "res/dialog_131_about.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate aboutPage() {
  DialogTemplate t = PageFrame(IDD_ABOUT_PAGE, "About");
  t.fontName = "Arial";
  t.fontSize = 8;
  using namespace kinds;
  constexpr DWORD kLink = SS_LEFTNOWORDWRAP | SS_NOTIFY;
  t.controls = {
      {S, IDC_ABOUT_COMPANY, "Input your company name here", 8, 8, 230, 10, SS_LEFTNOWORDWRAP},
      {B, -1, "Version", 4, 24, 238, 46, BS_GROUPBOX, WS_TABSTOP},
      {S, -1, "Driver:", 14, 38, 40, 8, SS_LEFT},
      {S, IDC_ABOUT_DRIVER, "", 60, 38, 170, 8, SS_LEFT},
      {S, -1, "Utility:", 14, 52, 40, 8, SS_LEFT},
      {S, IDC_ABOUT_UTILITY, "", 60, 52, 170, 8, SS_LEFT},
      {B, -1, "Link", 4, 78, 238, 46, BS_GROUPBOX, WS_TABSTOP},
      {S, IDC_ABOUT_HOMEPAGE, "velmor Homepage", 14, 92, 100, 8, kLink},
      {S, IDC_ABOUT_MAIL, "velmor E-mail", 14, 106, 100, 8, kLink},
      {B, -1, "Cards", 4, 132, 238, 32, BS_GROUPBOX, WS_TABSTOP},
      {S, -1, "Run by:", 14, 146, 40, 8, SS_LEFT},
      {S, IDC_ABOUT_DRIVER_IN_USE, "", 60, 146, 176, 8, SS_LEFTNOWORDWRAP},
      {S, IDC_ABOUT_NOTICE, "", 8, 190, 230, 8, SS_LEFT},
  };
  return t;
}

}  // namespace

void InstallAboutPageResources() {
  Resources& r = Resources::instance();
  r.addDialog(aboutPage());
  r.addString(IDS_UTILITY_VERSION, "3.09.08.2004\n");
  r.addString(IDS_NOTICE, "Copyright (C) velmor. All rights reserved.");
  // The product's own addresses under a domain reserved for examples.
  r.addString(IDS_SUPPORT_MAIL, "mailto:support@wcpanel.example");
  r.addString(IDS_HOMEPAGE, "https://www.wcpanel.example/");
}

}  // namespace wc::res
