// Dialog 155, the Configuration dialog: the editor of adapter settings and
// profiles. Its pages sit in a sheet placed from the hidden control 1361.
#include "platform/ui/resource.h"
#include "res/dialog_155_configuration.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate configurationDialog() {
  DialogTemplate t = ModalFrame(IDD_CONFIGURATION, "Configuration", 252, 236);
  //  kind                   id                    text     x    y    cx   cy  style                          notStyle
  t.controls = {
      {ControlKind::TabControl, IDC_CFG_SHEET_PLACE, "Tab1", 10, 10, 60, 40, 0, WS_VISIBLE},
      {ControlKind::Button, IDC_CFG_APPLY_BUTTON, "Apply", 140, 216, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {ControlKind::Button, IDC_CFG_CANCEL, "Cancel", 196, 216, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

}  // namespace

void InstallConfigurationDialogResources() { Resources::instance().addDialog(configurationDialog()); }

}  // namespace wc::res
