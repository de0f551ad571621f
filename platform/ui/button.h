// Push buttons, check boxes, radio buttons and group boxes.
#pragma once

#include <string>

#include "platform/ui/wnd.h"

namespace wc::ui {

class CButton : public CWnd {
 public:
  BOOL Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  void SetState(BOOL highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  // Owner-drawn buttons (BS_OWNERDRAW) paint here; the default does nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  // Presses the button as a click would (BN_CLICKED to the parent; check boxes
  // and radio buttons change their state first).
  void Click();
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace wc::ui
