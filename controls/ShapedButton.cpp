#include "controls/ShapedButton.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "platform/ui/cursor.h"

namespace {

constexpr COLORREF kTransparent = RGB(255, 255, 255);

// COLORREF keeps red in the low byte and QRgb keeps it in bits 16 to 23, so the two cannot be
// compared as plain numbers. Alpha is dropped.
COLORREF PixelRef(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

// The picture with every pixel whose mask pixel is transparent (white) made
// clear; a pixel outside the mask counts as transparent.
QImage MaskedPicture(const QImage& picture, const QImage& mask) {
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // The size tests come first so that mask.pixel is not asked for a pixel outside the mask
      // when the picture is larger.
      const bool clear = x >= mask.width() || y >= mask.height() || PixelRef(mask.pixel(x, y)) == kTransparent;
      if (clear) row[x] = qRgba(0, 0, 0, 0);
      else row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 255);
    }
  }
  return out;
}

}  // namespace

CShapedButton::CShapedButton() : m_clrText(GetSysColor(COLOR_BTNTEXT)) {}

CShapedButton::~CShapedButton() = default;

std::vector<CRect> CShapedButton::OpaqueRuns(const CBitmap& mask, COLORREF transparent) {
  std::vector<CRect> runs;
  const QImage& img = mask.image();
  for (int y = img.height() - 1; y >= 0; --y) {
    int start = -1;
    for (int x = 0; x < img.width(); ++x) {
      const bool opaque = PixelRef(img.pixel(x, y)) != transparent;
      // Runs are half open. In row 3 with pixels clear, opaque, opaque, clear, opaque, x = 3
      // closes (1,3,3,4) and the check after the loop adds (4,3,5,4).
      if (opaque && start < 0) start = x;
      if (!opaque && start >= 0) {
        runs.emplace_back(start, y, x, y + 1);
        start = -1;
      }
    }
    // A run that reaches the last column includes it.
    if (start >= 0) runs.emplace_back(start, y, img.width(), y + 1);
  }
  return runs;
}

void CShapedButton::SetSkin(UINT normal, UINT down, UINT over, UINT disabled, UINT focus, UINT mask, short drawMode,
                            short border, short margin) {
  for (CBitmap* b : {&m_bmpNormal, &m_bmpDown, &m_bmpDisabled, &m_bmpMask, &m_bmpOver, &m_bmpFocus}) b->DeleteObject();
  if (normal > 0) m_bmpNormal.LoadBitmap(normal);
  if (down > 0) m_bmpDown.LoadBitmap(down);
  if (over > 0) m_bmpOver.LoadBitmap(over);
  const UINT disabledId = disabled > 0 ? disabled : normal;
  if (disabledId > 0) m_bmpDisabled.LoadBitmap(disabledId);
  if (focus > 0) m_bmpFocus.LoadBitmap(focus);
  m_nDrawMode = static_cast<short>(std::clamp<int>(drawMode, kOwnSize, kTiled));
  m_bBorder = border;
  m_nFocusMargin = margin < 0 ? short{0} : margin;

  if (mask > 0 && m_bmpMask.LoadBitmap(mask)) {
    m_hRegion.DeleteObject();
    const std::vector<CRect> runs = OpaqueRuns(m_bmpMask, kTransparent);
    if (!runs.empty()) {
      // CombineRgn reads m_hRegion as well as writing it, so the union has to start from an
      // existing, empty region. A mask without opaque pixels skips this, and IsOver then counts
      // the whole client area.
      m_hRegion.CreateRectRgn(0, 0, 0, 0);
      CRgn row;
      for (const CRect& r : runs) {
        row.CreateRectRgnIndirect(&r);
        m_hRegion.CombineRgn(&m_hRegion, &row, RGN_OR);
      }
      if (GetSafeHwnd()) SetWindowRgn(&m_hRegion, TRUE);
    }
    if (m_nDrawMode == kOwnSize && GetSafeHwnd()) {
      BITMAP bm;
      m_bmpMask.GetBitmap(&bm);
      SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (GetSafeHwnd()) Invalidate();
}

void CShapedButton::PreSubclassWindow() {
  const DWORD low = GetStyle() & 0xFF;
  if ((low & 3) == 3) m_iStyle = kCheckBox;
  else if ((low & 1) && (low & 8)) m_iStyle = kRadioButton;
  else m_iStyle = kPushButton;
  // The owner-drawn style hides the kind from the window; screen readers hear it here.
  SetAccessibleRole(this, m_iStyle == kCheckBox      ? AccessibleRole::CheckBox
                          : m_iStyle == kRadioButton ? AccessibleRole::RadioButton
                                                     : AccessibleRole::PushButton);
  ModifyStyle(0, BS_OWNERDRAW);
  // The hover picture needs the mouse's moves while no button is held.
  SetMouseTracking(this, true);
}

// ---------------------------------------------------------------------------
// Painting

void CShapedButton::DrawPicture(CDC* dc, const CBitmap& picture, const CRect& rc) const {
  QPainter* p = dc->painter();
  if (!p || !picture.valid()) return;
  const QImage& img = picture.image();
  const QRect target(rc.left, rc.top, rc.Width(), rc.Height());
  // Tiling does not use the mask. In a 100 pixel wide rc a 40 pixel tile is drawn at offsets 0, 40
  // and 80, and the clip cuts the last one at 100. The step of at least 1 lets the loops end for
  // an empty image.
  if (m_nDrawMode == kTiled) {
    p->save();
    p->setClipRect(target, Qt::IntersectClip);
    for (int y = rc.top; y < rc.bottom; y += std::max(1, img.height()))
      for (int x = rc.left; x < rc.right; x += std::max(1, img.width())) p->drawImage(x, y, img);
    p->restore();
    return;
  }
  // The mask is applied at the picture's own size, before any stretching, so mask and picture
  // pixels have to line up one to one.
  const QImage shown = m_bmpMask.valid() ? MaskedPicture(img, m_bmpMask.image()) : img;
  if (m_nDrawMode == kStretched) p->drawImage(target, shown);
  else p->drawImage(rc.left, rc.top, shown);
}

void CShapedButton::OnPaint() {
  CPaintDC dc(this);
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
  const UINT state = GetState();
  if (state & BST_PUSHED) dis.itemState |= ODS_SELECTED;
  if (state & BST_FOCUS) dis.itemState |= ODS_FOCUS;
  if (!IsWindowEnabled()) dis.itemState |= ODS_DISABLED;
  dis.hwndItem = m_hWnd;
  dis.pDC = &dc;
  CRect rc;
  GetClientRect(&rc);
  dis.rcItem = rc;
  DrawItem(&dis);
}

void CShapedButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!dis || !dis->pDC) return;
  // While held, the pushed look follows the cursor on and off the button.
  if (m_bPressed && HasCapture()) {
    // itemState was filled before this point, so when the pushed state no longer matches the
    // cursor, the state is corrected and this call draws nothing.
    const bool over = IsOver(m_ptLast);
    const bool pushed = (GetState() & BST_PUSHED) != 0;
    if (over && !pushed) {
      SetState(TRUE);
      return;
    }
    if (!over && pushed) {
      SetState(FALSE);
      return;
    }
  }
  CDC* dc = dis->pDC;
  const CRect rc = dis->rcItem;
  if (m_hRegion.valid() && !m_hRegion.isEmpty()) dc->SelectClipRgn(&m_hRegion);
  const std::string text = GetWindowText();
  CRect textRc = rc;
  textRc.DeflateRect(m_nFocusMargin + 2, 0);
  dc->SetBkMode(TRANSPARENT);
  const bool focused = (dis->itemState & ODS_FOCUS) != 0;
  constexpr UINT kTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

  // The disabled look ends here, so it shows neither the checked picture nor a focus frame. The
  // text is drawn twice, a light copy first and a grey one a pixel up and left, which gives the
  // engraved effect.
  if (dis->itemState & ODS_DISABLED) {
    if (m_bmpDisabled.valid()) DrawPicture(dc, m_bmpDisabled, rc);
    else dc->FillSolidRect(rc, GetSysColor(COLOR_BTNFACE));
    if (m_bBorder) dc->Draw3dRect(rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    dc->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    dc->DrawText(text, &textRc, kTextFormat);
    textRc.OffsetRect(-1, -1);
    dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    dc->DrawText(text, &textRc, kTextFormat);
    return;
  }

  if ((dis->itemState & ODS_SELECTED) || m_bChecked) {
    if (m_bmpDown.valid()) DrawPicture(dc, m_bmpDown, rc);
    else dc->FillSolidRect(rc, GetSysColor(COLOR_BTNFACE));
    textRc.OffsetRect(1, 1);
    if (m_bBorder) dc->Draw3dRect(rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  } else {
    // Hover wins over focus, but both need the normal picture: without it the face is plain even
    // if the others are loaded.
    if (!m_bmpNormal.valid()) dc->FillSolidRect(rc, GetSysColor(COLOR_BTNFACE));
    else if (m_bHover && m_bmpOver.valid()) DrawPicture(dc, m_bmpOver, rc);
    else if (focused && m_bmpFocus.valid()) DrawPicture(dc, m_bmpFocus, rc);
    else DrawPicture(dc, m_bmpNormal, rc);
    if (m_bBorder) dc->Draw3dRect(rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }

  if (focused && m_nFocusMargin > 0) {
    CRect focus = rc;
    focus.DeflateRect(m_nFocusMargin, m_nFocusMargin);
    CPen dotted(PS_DOT, 1, GetSysColor(COLOR_BTNTEXT));
    CPen* oldPen = dc->SelectObject(&dotted);
    CBrush* oldBrush = dc->SelectObject(GetStockBrush(HOLLOW_BRUSH));
    dc->Rectangle(focus.left, focus.top, focus.right, focus.bottom);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }
  dc->SetTextColor(m_clrText);
  dc->DrawText(text, &textRc, kTextFormat);
}

BOOL CShapedButton::OnEraseBkgnd(CDC*) { return TRUE; }

// ---------------------------------------------------------------------------
// Check state

LRESULT CShapedButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_SETCHECK: {
      const BYTE was = m_bChecked;
      m_bChecked = wParam != 0 ? 1 : 0;
      if (m_iStyle == kRadioButton && m_bChecked) UncheckGroup();
      if (GetSafeHwnd()) Invalidate();
      if (was != m_bChecked) NotifyAccessibleCheckChanged(this);
      return 0;
    }
    case BM_GETCHECK:
      return m_bChecked;
    case WM_SHAPED_UNCHECK:
      if (m_bChecked) {
        m_bChecked = 0;
        Invalidate();
        NotifyAccessibleCheckChanged(this);
      }
      return 0;
    default:
      return CButton::WindowProc(msg, wParam, lParam);
  }
}

void CShapedButton::UncheckGroup() {
  CWnd* parent = GetParent();
  if (!parent) return;
  // The group walk wraps round, so it ends on coming back to this button. The messages are posted,
  // so the others handle them only after this call has returned.
  for (CWnd* w = parent->GetNextDlgGroupItem(this); w && w != this; w = parent->GetNextDlgGroupItem(w))
    w->PostMessage(WM_SHAPED_UNCHECK);
}

void CShapedButton::ChangeCheckByUser() {
  if (m_iStyle == kCheckBox) SendMessage(BM_SETCHECK, m_bChecked ? 0 : 1);
  else if (m_iStyle == kRadioButton) SendMessage(BM_SETCHECK, 1);
}

// ---------------------------------------------------------------------------
// Mouse and keyboard

bool CShapedButton::IsOver(CPoint pt) const {
  CRect rc;
  GetClientRect(&rc);
  if (!rc.PtInRect(pt)) return false;
  return !m_hRegion.valid() || m_hRegion.isEmpty() || m_hRegion.PtInRegion(pt.x, pt.y);
}

void CShapedButton::OnLButtonDown(UINT, CPoint pt) {
  m_ptLast = pt;
  if (m_bHover) {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_CANCEL | TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    if (TrackMouseEvent(&tme)) m_bHover = 0;
  }
  Default();
  // A button holds the mouse while it is pressed, as the standard one does.
  SetCapture();
  m_bPressed = 1;
}

void CShapedButton::OnLButtonUp(UINT, CPoint pt) {
  m_ptLast = pt;
  // The check changes before Default, so code run by the standard handling already sees the new
  // state. A release outside the outline leaves the check alone.
  if (IsOver(pt)) ChangeCheckByUser();
  m_bPressed = 0;
  if (HasCapture()) ReleaseCapture();
  Default();
}

void CShapedButton::OnLButtonDblClk(UINT flags, CPoint pt) {
  // A double click acts as a second press.
  SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(pt.x, pt.y));
  Default();
}

void CShapedButton::OnMouseMove(UINT, CPoint pt) {
  m_ptLast = pt;
  if (m_bPressed && HasCapture()) {
    const bool over = IsOver(pt);
    if (over != ((GetState() & BST_PUSHED) != 0)) {
      SetState(over ? TRUE : FALSE);
      Invalidate();
    }
  } else if (!m_bHover) {
    // Leave tracking is a one-shot request. m_bHover doubles as the sign that it is armed, so it
    // is not requested again on each move until OnMouseLeave clears the flag.
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    if (TrackMouseEvent(&tme)) {
      m_bHover = 1;
      Invalidate();
    }
  }
  Default();
}

void CShapedButton::OnMouseLeave() {
  m_bHover = 0;
  Invalidate();
}

void CShapedButton::OnKillFocus(CWnd*) {
  // Losing the focus in mid-press ends the press without changing the check.
  if (HasCapture()) {
    ReleaseCapture();
    m_bPressed = 0;
  }
  Default();
}

void CShapedButton::OnKeyDown(UINT vk, UINT, UINT) {
  if (vk == VK_SPACE) ChangeCheckByUser();
  Default();
}
