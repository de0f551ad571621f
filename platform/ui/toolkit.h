// The prelude of every dialog, page and control of the program: the whole window
// toolkit with its names brought into scope, so the subsystems read in the
// toolkit's own vocabulary (CWnd, CDialog, DDX_Text, WM_TIMER, ...).
#pragma once

#include "platform/ui/accessible.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/msgloop.h"
#include "platform/ui/resource.h"
#include "platform/ui/tray.h"
#include "platform/ui/winuser.h"
#include "platform/ui/wnd.h"

using namespace wc::ui;  // NOLINT: the prelude's purpose
