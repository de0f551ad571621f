// A static text that behaves like a hyperlink: coloured text (its own colours for
// a link not yet followed, a followed one and one under the mouse), an underline
// always, never or only under the mouse, a hand cursor, a tooltip that shows the
// target, and a click that opens the target (a web address or a "mailto:"
// address) with the desktop's default handler. A failure to open it is reported
// in a message box.
//
// Bind it to a template static with DDX_Control or SubclassDlgItem.
#pragma once

#include <string>

#include "platform/ui/cursor.h"
#include "platform/ui/toolkit.h"

class CLinkLabel : public CStatic {
 public:
  // The window timer that watches for the mouse leaving.
  enum : UINT_PTR { kHoverTimer = 100 };
  enum : UINT { kHoverPeriodMs = 100 };
  // Underline modes.
  enum : int { kUnderlineHover = -1, kUnderlineNever = 0, kUnderlineAlways = 1 };

  CLinkLabel();
  ~CLinkLabel() override;

  // Stores the target; with a window, fits it to its text again and shows the new
  // target in the tooltip.
  void SetTarget(const std::string& target);
  const std::string& GetTarget() const { return m_strTarget; }
  void SetUnderlineMode(int mode);
  int GetUnderlineMode() const { return m_iUnderline; }
  void SetFollowed(BOOL followed);
  BOOL IsFollowed() const { return m_bVisited; }
  BOOL IsHovered() const { return m_bOver; }
  std::string GetTooltipText() const;

  // Opens a target with the desktop's default handler; a result above 32 is success.
  static INT_PTR OpenTarget(const std::string& target, int showCommand);
  // The message box text for a failed opening: "Unable to open hyperlink:\n\n"
  // followed by the message of the result code.
  static std::string OpenErrorText(INT_PTR code);
  // The window rectangle (parent coordinates) that gives a client area of the
  // text's size with the frame kept, anchored by the static's alignment styles.
  static CRect FittedWindowRect(const CRect& window, const CRect& client, CSize text, DWORD style);

  void PreSubclassWindow() override;
  HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;
  void OnMouseMove(UINT flags, CPoint pt) override;
  void OnTimer(UINT_PTR id) override;
  BOOL DestroyWindow() override;

  COLORREF m_crLink = RGB(0, 0, 238);
  COLORREF m_crVisited = RGB(85, 26, 139);
  COLORREF m_crHover = RGB(255, 0, 0);

 private:
  void OnClicked();
  void FitToText();
  void SelectFontForState();

  BOOL m_bOver = FALSE;
  BOOL m_bVisited = FALSE;
  int m_iUnderline = kUnderlineHover;
  BOOL m_bFit = TRUE;
  std::string m_strTarget;
  CFont m_fontNormal;
  CFont m_fontUnderline;
  HCURSOR m_hCursor = nullptr;
  CToolTipCtrl m_tooltip;
};
