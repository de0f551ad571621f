// Dialog 198, the QoS page: the contention-free burst switch.
#include "platform/ui/resource.h"
#include "res/dialog_198_qos.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate qosPage() {
  DialogTemplate t = PageFrame(IDD_QOS_PAGE, "QoS");
  using namespace kinds;
  // WS_GROUP on the Disabled button starts a radio group that Enabled, lacking the flag, joins.
  // The two auto radio buttons therefore clear each other, and Enabled must stay after Disabled.
  t.controls = {
      {B, -1, "Contention Free Burst(CFB) Setting", 4, 4, 238, 40, BS_GROUPBOX, WS_TABSTOP},
      {S, IDC_QOS_CFB_LABEL, "CFB Option:", 14, 22, 50, 8, SS_LEFT},
      {B, IDC_QOS_DISABLED, "Disabled", 70, 21, 54, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
      {B, IDC_QOS_ENABLED, "Enabled", 130, 21, 54, 10, BS_AUTORADIOBUTTON},
  };
  return t;
}

}  // namespace

// Has to run before InstallPageResources, which supplies a bare page 198 when none is found.
void InstallQosPageResources() { Resources::instance().addDialog(qosPage()); }

}  // namespace wc::res
