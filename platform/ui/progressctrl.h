// The progress bar.
#pragma once

#include "platform/ui/wnd.h"

namespace wc::ui {

class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);  // the previous position
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // Held by the object and not by a window, so it has a value before Create runs; 10 is also the
  // classic progress bar's default step.
  int step_ = 10;
};

}  // namespace wc::ui
