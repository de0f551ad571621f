// Dialog 195, the Access Control page: access control off or on, the default
// policy, the table of station addresses that are the exceptions to it, and
// the Delete and Apply buttons.
#include "res/dialog_195_access_control.h"

#include "platform/ui/resource.h"
#include "res/dialog_frame.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate accessControlPage() {
  DialogTemplate t = PageFrame(IDD_ACCESS_CONTROL_PAGE, "Access Control");
  using namespace kinds;
  constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
  //  kind id                 text             x    y    cx   cy  style
  t.controls = {
      {B, IDC_ACL_DISABLE, "Disable", 10, 8, 44, 10, kRadio | WS_GROUP | WS_TABSTOP},
      {B, IDC_ACL_ENABLE, "Enable", 58, 8, 44, 10, kRadio},
      {S, IDC_ACL_DEFAULT, "Default:", 122, 9, 30, 8, SS_LEFT},
      {B, IDC_ACL_ACCEPT, "Accept", 154, 8, 40, 10, kRadio | WS_GROUP | WS_TABSTOP},
      {B, IDC_ACL_DENY, "Deny", 198, 8, 40, 10, kRadio},
      {L, IDC_ACL_LIST, "", 8, 24, 230, 156, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_GROUP},
      {B, IDC_ACL_DELETE, "Delete", 126, 186, 54, 14, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP},
      {B, IDC_ACL_APPLY, "Apply", 184, 186, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

}  // namespace

void InstallAccessControlPageResources() { Resources::instance().addDialog(accessControlPage()); }

}  // namespace wc::res
