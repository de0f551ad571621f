// Dialog 199, the Misc. page of the Configuration dialog: the Cisco-compatible
// settings (fast roaming, radio measurement, non-serving-channel measurements
// and their duration limit).
#include "platform/ui/resource.h"
#include "res/dialog_199_misc.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate miscPage() {
  DialogTemplate t = PageFrame(IDD_MISC_PAGE, "Misc.", 233, 185);
  using namespace kinds;
  //  kind id                           text                                  x    y    cx   cy  style
  t.controls = {
      {B, IDC_MISC_GROUP, "Cisco Compatible Setting", 6, 8, 221, 112, BS_GROUPBOX, WS_TABSTOP},
      {S, IDC_MISC_ROAMING_LABEL, "Fast Roaming : ", 16, 26, 80, 8, SS_LEFT},
      {B, IDC_MISC_ROAMING_OFF, "Disabled", 100, 25, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP},
      {B, IDC_MISC_ROAMING_ON, "Enabled", 156, 25, 50, 10, BS_AUTORADIOBUTTON},
      {S, IDC_MISC_MEASURE_LABEL, "Radio Measurement : ", 16, 46, 80, 8, SS_LEFT},
      {B, IDC_MISC_MEASURE_OFF, "Disabled", 100, 45, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP},
      {B, IDC_MISC_MEASURE_ON, "Enabled", 156, 45, 50, 10, BS_AUTORADIOBUTTON},
      {B, IDC_MISC_NON_SERVING, "Disable", 28, 66, 40, 10, BS_AUTOCHECKBOX | WS_GROUP},
      {S, IDC_MISC_NON_SERVING_LABEL, "non-serving channel measurements", 70, 67, 140, 8, SS_LEFT},
      {S, IDC_MISC_DURATION_LABEL, "of duration greater than", 40, 86, 90, 8, SS_LEFT},
      {E, IDC_MISC_DURATION, "", 132, 84, 44, 12, ES_NUMBER | ES_AUTOHSCROLL},
      {S, IDC_MISC_TUS, "TUs", 180, 86, 20, 8, SS_LEFT},
  };
  return t;
}

}  // namespace

void InstallMiscPageResources() { Resources::instance().addDialog(miscPage()); }

}  // namespace wc::res
