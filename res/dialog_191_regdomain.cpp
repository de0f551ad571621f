// Dialog 191, Regulatory Domain Selection: the countries the card may be set to,
// sorted by name, and OK.
#include "platform/ui/msgbox.h"
#include "platform/ui/resource.h"
#include "res/dialog_191_regdomain.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate regDomainDialog() {
  DialogTemplate t = ModalFrame(IDD_REG_DOMAIN, "Regulatory Domain Selection", 186, 66);
  t.controls = {
      {ControlKind::Static, -1, "Change Regulatory Domain to :", 10, 10, 166, 8, SS_LEFT},
      {ControlKind::ComboBox, IDC_REG_DOMAIN_LIST, "", 10, 22, 166, 120,
       CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
      {ControlKind::Button, IDOK, "OK", 68, 44, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

}  // namespace

void InstallRegDomainResources() { Resources::instance().addDialog(regDomainDialog()); }

}  // namespace wc::res
