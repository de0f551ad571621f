// A progress bar that paints itself: the filled part is a colour gradient that
// spans the whole control (a partly filled bar shows the gradient's start), the
// rest is a flat background, and the position can be printed in the middle as a
// percentage. Painting goes through an off-screen buffer so a bar updated every
// second or so does not flicker.
#pragma once

#include "platform/ui/toolkit.h"

class CPercentBar : public CProgressCtrl {
 public:
  CPercentBar();

  // Stores both bounds, moves the position to the lower bound and passes the
  // range on to the underlying control.
  void SetRange(int lower, int upper);
  // Stores the position (also one outside the range) and passes it on.
  int SetPos(int pos);
  int GetPos() const { return m_nPos; }
  void GetRange(int& lower, int& upper) const {
    lower = m_nLower;
    upper = m_nUpper;
  }

  // The percentage text for a position: "%.0f %%" of pos x 100 / upper.
  static std::string PercentText(int pos, int upper);

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnPaint() override;

  // Set by the owner directly.
  COLORREF m_clrStart = RGB(255, 0, 0);
  COLORREF m_clrEnd = RGB(0, 0, 255);
  COLORREF m_clrBk;  // the button-face colour at construction
  COLORREF m_clrText = RGB(255, 255, 255);
  BOOL m_bShowText = FALSE;

 private:
  void Paint(CDC& dc, const CRect& client) const;

  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nPos = 0;
};
