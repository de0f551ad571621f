// The up-down control.
#pragma once

#include "platform/ui/wnd.h"

namespace wc::ui {

// Up-down arrows, attached to a buddy edit that shows the value (UDS_SETBUDDYINT).
class CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(int lower, int upper);
  void SetRange32(int lower, int upper) { SetRange(lower, upper); }
  void GetRange(int& lower, int& upper) const;
  DWORD GetRange() const;
  int SetPos(int pos);
  int GetPos() const;
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  int SetBase(int base);
};

}  // namespace wc::ui
