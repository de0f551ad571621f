// A button that draws itself from bitmaps and can take the outline of its
// picture: a mask bitmap makes the white parts of the picture transparent and
// cuts the window to the mask's non-white pixels (the window then neither paints
// nor takes the mouse outside the outline). It works as a push button, check box
// or radio button (the style it was created with), shows a hover picture while
// the mouse is over it and the pressed picture while it is held with the cursor
// over it, and keeps the shaped radio buttons of its group exclusive.
//
// Bind it to a template button with DDX_Control or SubclassDlgItem, then SetSkin.
#pragma once

#include <vector>

#include "platform/ui/toolkit.h"

class CShapedButton : public CButton {
 public:
  // Posted to the other controls of a radio button's group when it becomes checked.
  enum : UINT { WM_SHAPED_UNCHECK = WM_USER + 0x100 };
  // m_iStyle values.
  enum : int { kPushButton = 0, kCheckBox = 2, kRadioButton = 4 };
  // m_nDrawMode values.
  enum : short { kOwnSize = 0, kStretched = 1, kTiled = 2 };

  CShapedButton();
  ~CShapedButton() override;

  // Loads the pictures (ids of 0 load none; the disabled picture falls back to the
  // normal one), sets the draw mode (limited to 0..2), the 3-D border and the focus
  // margin (0 if negative). A mask id above 0 also shapes the window to the mask's
  // non-white pixels; with draw mode 0 the window then takes the mask's size.
  void SetSkin(UINT normal, UINT down, UINT over, UINT disabled, UINT focus, UINT mask, short drawMode, short border,
               short margin);

  // The runs of pixels of the mask whose colour is not transparent, one rectangle
  // one row high per run, from the bottom row up (the rows the region is made of).
  static std::vector<CRect> OpaqueRuns(const CBitmap& mask, COLORREF transparent);

  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint pt) override;
  void OnLButtonUp(UINT flags, CPoint pt) override;
  void OnLButtonDblClk(UINT flags, CPoint pt) override;
  void OnMouseMove(UINT flags, CPoint pt) override;
  void OnMouseLeave() override;
  void OnKillFocus(CWnd* newWnd) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;

  // The window region made from the mask (invalid when there is none).
  const CRgn& Region() const { return m_hRegion; }

  BYTE m_bChecked = 0;
  int m_iStyle = kPushButton;
  BYTE m_bHover = 0;
  BYTE m_bPressed = 0;
  short m_nFocusMargin = 0;
  COLORREF m_clrText;
  int m_bBorder = 0;
  short m_nDrawMode = kStretched;

 private:
  // Draws a picture into rc by the draw mode (transparently where a mask exists).
  void DrawPicture(CDC* dc, const CBitmap& picture, const CRect& rc) const;
  // A check box toggles, a radio button becomes checked (mouse release, space key).
  void ChangeCheckByUser();
  // The point (client coordinates) lies on the button, inside its outline.
  bool IsOver(CPoint pt) const;
  bool HasCapture() const { return GetCapture() == this; }
  void UncheckGroup();

  CBitmap m_bmpNormal;
  CBitmap m_bmpDown;
  CBitmap m_bmpDisabled;
  CBitmap m_bmpMask;
  CBitmap m_bmpOver;
  CBitmap m_bmpFocus;
  CRgn m_hRegion;
  // Where the mouse was last seen over or dragged across the button.
  CPoint m_ptLast;
};
