#include "controls/LinkLabel.h"

#include "platform/base/strutil.h"
#include "platform/ui/desktop.h"

CLinkLabel::CLinkLabel() { ON_CONTROL_REFLECT(STN_CLICKED, &CLinkLabel::OnClicked); }

CLinkLabel::~CLinkLabel() = default;

// ---------------------------------------------------------------------------
// Texts and geometry

std::string CLinkLabel::OpenErrorText(INT_PTR code) {
  const char* message = nullptr;
  switch (code) {
    case 0: message = "The operating system is out\nof memory or resources."; break;
    case 2: message = "The specified file was not found."; break;
    case 3: message = "The specified path was not found."; break;
    case 5: message = "The operating system denied\naccess to the specified file."; break;
    case 8: message = "There was not enough memory to complete the operation."; break;
    case 11: message = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case 26: message = "A sharing violation occurred. "; break;
    case 27: message = "The filename association is\nincomplete or invalid."; break;
    case 28: message = "The DDE transaction could not\nbe completed because the request timed out."; break;
    case 29: message = "The DDE transaction failed."; break;
    case 30:
      message = "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
      break;
    case 31: message = "There is no application associated\nwith the given filename extension."; break;
    case 32: message = "The specified dynamic-link library was not found."; break;
    default: break;
  }
  // A code without its own message is shown by number: 7 gives "Unknown Error (7) occurred."
  const std::string text = message ? message : wc::Format("Unknown Error (%d) occurred.", static_cast<int>(code));
  return "Unable to open hyperlink:\n\n" + text;
}

// The frame is the difference between window and client size. A window from x = 100 to 200 with a
// client width of 96 has a frame of 4, so a text 50 wide needs 54: the left edge becomes 123 when
// centred, 146 when right-aligned, and stays 100 otherwise.
CRect CLinkLabel::FittedWindowRect(const CRect& window, const CRect& client, CSize text, DWORD style) {
  const int width = text.cx + (window.Width() - client.Width());
  const int height = text.cy + (window.Height() - client.Height());
  int top = window.top;
  if (style & SS_CENTERIMAGE) top = window.top + (window.Height() - height) / 2;
  int left = window.left;
  // The type is a value in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  const DWORD type = style & SS_TYPEMASK;
  if (type == SS_CENTER) left = window.left + (window.Width() - width) / 2;
  else if (type == SS_RIGHT) left = window.right - width;
  return CRect(left, top, left + width, top + height);
}

INT_PTR CLinkLabel::OpenTarget(const std::string& target, int showCommand) {
  return ShellExecute(0, "open", target, "", "", showCommand);
}

// ---------------------------------------------------------------------------
// Window

void CLinkLabel::PreSubclassWindow() {
  ModifyStyle(0, SS_NOTIFY);
  SetAccessibleRole(this, AccessibleRole::Link);
  const std::string text = GetWindowText();
  if (m_strTarget.empty()) m_strTarget = text;
  if (text.empty()) SetWindowText(m_strTarget);

  m_fontNormal = *GetFont();
  LOGFONT lf;
  m_fontNormal.GetLogFont(&lf);
  lf.lfUnderline = 1;
  m_fontUnderline.CreateFontIndirect(&lf);
  SelectFontForState();

  FitToText();
  m_hCursor = LoadHandCursor();
  if (m_hCursor) SetWindowCursor(this, m_hCursor);

  m_tooltip.Create(this);
  CRect rc;
  GetClientRect(&rc);
  m_tooltip.AddTool(this, m_strTarget, &rc, 1);
}

void CLinkLabel::SelectFontForState() {
  if (!GetSafeHwnd()) return;
  const bool underline = m_iUnderline == kUnderlineAlways || (m_iUnderline == kUnderlineHover && m_bOver);
  SetFont(underline ? &m_fontUnderline : &m_fontNormal);
}

void CLinkLabel::FitToText() {
  if (!m_bFit || !GetSafeHwnd() || !m_fontUnderline.valid()) return;
  CClientDC dc(this);
  // Measuring with the underlined font gives one size for both states, so hovering does not resize
  // the control. The old font goes back in before the device context is released.
  CFont* old = dc.SelectObject(&m_fontUnderline);
  const CSize text = dc.GetTextExtent(GetWindowText());
  dc.SelectObject(old);
  CRect window, client;
  GetWindowRect(&window);
  // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its
  // parent's.
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&window);
  GetClientRect(&client);
  const CRect fitted = FittedWindowRect(window, client, text, GetStyle());
  SetWindowPos(nullptr, fitted.left, fitted.top, fitted.Width(), fitted.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string CLinkLabel::GetTooltipText() const { return m_tooltip.GetText(const_cast<CLinkLabel*>(this), 1); }

void CLinkLabel::SetTarget(const std::string& target) {
  m_strTarget = target;
  if (!GetSafeHwnd()) return;
  FitToText();
  m_tooltip.UpdateTipText(m_strTarget, this, 1);
}

void CLinkLabel::SetUnderlineMode(int mode) {
  if (mode != m_iUnderline && GetSafeHwnd()) {
    SetFont(mode == kUnderlineAlways ? &m_fontUnderline : &m_fontNormal);
    Invalidate();
  }
  // Stored last, since the test above compares with the old mode; without a window this is all
  // that happens, and PreSubclassWindow chooses the font from it.
  m_iUnderline = mode;
}

void CLinkLabel::SetFollowed(BOOL followed) {
  m_bVisited = followed;
  if (GetSafeHwnd()) Invalidate();
}

HBRUSH CLinkLabel::CtlColor(CDC* dc, UINT) {
  // Hover wins over followed, and followed over the plain link colour.
  dc->SetTextColor(m_bOver ? m_crHover : m_bVisited ? m_crVisited : m_crLink);
  dc->SetBkMode(TRANSPARENT);
  return GetStockBrush(HOLLOW_BRUSH);
}

void CLinkLabel::OnMouseMove(UINT, CPoint) {
  // Only the first move over the link changes the font and starts the timer; later moves find the
  // flag set.
  if (!m_bOver) {
    m_bOver = TRUE;
    if (m_iUnderline == kUnderlineHover) SetFont(&m_fontUnderline);
    Invalidate();
    SetTimer(kHoverTimer, kHoverPeriodMs);
  }
  Default();
}

void CLinkLabel::OnTimer(UINT_PTR id) {
  if (id != kHoverTimer) {
    CStatic::OnTimer(id);
    return;
  }
  CPoint pt;
  GetCursorPos(&pt);
  ScreenToClient(&pt);
  CRect rc;
  GetClientRect(&rc);
  // While the pointer is inside, the timer keeps running and checks again at its next tick.
  if (rc.PtInRect(pt)) return;
  m_bOver = FALSE;
  KillTimer(kHoverTimer);
  if (m_iUnderline != kUnderlineAlways) SetFont(&m_fontNormal);
  rc.bottom += 10;
  InvalidateRect(&rc);
}

void CLinkLabel::OnClicked() {
  // The timer is not stopped here, so its first tick with the pointer outside still restores the
  // font.
  m_bOver = FALSE;
  const INT_PTR result = OpenTarget(m_strTarget, SW_SHOW);
  if (result > SE_ERR_LAST) {
    m_bVisited = TRUE;
    Invalidate();
    return;
  }
  MessageBeep(MB_ICONEXCLAMATION);
  AfxMessageBox(OpenErrorText(result), MB_OK | MB_ICONEXCLAMATION);
}

BOOL CLinkLabel::DestroyWindow() {
  // The timer belongs to the window, so it is stopped while the handle is still valid.
  if (GetSafeHwnd()) KillTimer(kHoverTimer);
  return CStatic::DestroyWindow();
}
