// Mouse pointer shapes of windows and mouse-move tracking.
//
// A window's own cursor is a property of its widget here: set once, it shows
// whenever the pointer is over the window (what a WM_SETCURSOR handler that
// always answers with the same cursor does on the classic desktop).
#pragma once

#include "platform/ui/winuser.h"

namespace wc::ui {

class CWnd;

// The desktop's pointer shapes; a handle names one for the life of the process.
enum class CursorShape { Arrow, Hand };
struct CursorHandle {
  CursorShape shape;
};
using HCURSOR = const CursorHandle*;
HCURSOR LoadHandCursor();
HCURSOR LoadArrowCursor();

// Gives the window its own cursor (nullptr: back to the default one); returns the
// previous one (nullptr also without a window).
HCURSOR SetWindowCursor(CWnd* wnd, HCURSOR cursor);
HCURSOR GetWindowCursor(const CWnd* wnd);

// WM_MOUSEMOVE also while no button is held (controls that show a hover state).
void SetMouseTracking(CWnd* wnd, bool on);
bool HasMouseTracking(const CWnd* wnd);

}  // namespace wc::ui
