// The standard controls. Each class works on the control its object is bound to:
// the control a dialog template created (GetDlgItem returns it with this class),
// or one bound by DDX_Control / SubclassDlgItem, or one made with Create.
#pragma once

#include "platform/ui/button.h"
#include "platform/ui/combobox.h"
#include "platform/ui/edit.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/progressctrl.h"
#include "platform/ui/spinbuttonctrl.h"
#include "platform/ui/static.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/tooltipctrl.h"
