// Dialog 107, the Site Survey page: the networks of the last scan with the Rescan
// button, and the stored profiles with New, Edit and Delete.
#include "platform/ui/resource.h"
#include "res/dialog_107_survey.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate siteSurveyPage() {
  DialogTemplate t = PageFrame(IDD_SITE_SURVEY_PAGE, "Site Survey");
  using namespace kinds;
  //  kind id                    text                  x    y    cx   cy  style
  t.controls = {
      {S, -1, "Available Networks", 6, 5, 120, 8, SS_LEFT},
      {L, IDC_SURVEY_NETWORKS, "", 6, 15, 234, 104, LVS_REPORT | LVS_SHOWSELALWAYS},
      {B, IDC_SURVEY_RESCAN, "&Rescan", 188, 123, 52, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {S, -1, "Profiles", 6, 130, 120, 8, SS_LEFT},
      {L, IDC_SURVEY_PROFILES, "", 6, 140, 176, 60, LVS_LIST | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
      {B, IDC_SURVEY_NEW, "New", 188, 142, 52, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {B, IDC_SURVEY_EDIT, "Edit", 188, 160, 52, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {B, IDC_SURVEY_DELETE, "Delete", 188, 178, 52, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

}  // namespace

void InstallSiteSurveyPageResources() {
  Resources& r = Resources::instance();
  r.addDialog(siteSurveyPage());
  MenuTemplate m;
  m.id = IDR_SURVEY_NETWORK_MENU;
  MenuItemTemplate popup;
  popup.text = "_POPUP_";
  popup.isPopup = true;
  popup.popup = {{"&Connect", ID_SURVEY_CONNECT, 0, {}, false}};
  m.items = {popup};
  r.addMenu(m);
}

}  // namespace wc::res
