#include "controls/PercentBar.h"

#include <algorithm>
#include <cstdlib>

#include <QWidget>

#include "platform/base/strutil.h"

CPercentBar::CPercentBar() : m_clrBk(GetSysColor(COLOR_BTNFACE)) {}

void CPercentBar::SetRange(int lower, int upper) {
  // The 32-bit form, so bounds beyond 16 bits arrive as given.
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

int CPercentBar::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }

// The range and position are kept here as given, even where the underlying
// control clamps them: painting has to see a position outside the range.
LRESULT CPercentBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case PBM_SETRANGE:
      m_nLower = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
      m_nUpper = static_cast<short>(HIWORD(static_cast<DWORD>(lParam)));
      m_nPos = m_nLower;
      break;
    case PBM_SETRANGE32:
      m_nLower = static_cast<int>(wParam);
      m_nUpper = static_cast<int>(lParam);
      m_nPos = m_nLower;
      break;
    case PBM_SETPOS: {
      const int previous = m_nPos;
      // Status pages set the position every tick; an unchanged one changes no pixel
      // (nor the underlying control's, which a range change may have left elsewhere).
      if (static_cast<int>(wParam) == previous &&
          CProgressCtrl::WindowProc(PBM_GETPOS, 0, 0) == static_cast<LRESULT>(previous))
        return previous;
      m_nPos = static_cast<int>(wParam);
      // The underlying Qt bar repaints at once on a new value; the bar is painted
      // here, once, at the next paint instead.
      QWidget* w = widget();
      const bool updates = w && w->updatesEnabled();
      if (updates) w->setUpdatesEnabled(false);
      CProgressCtrl::WindowProc(msg, wParam, lParam);
      if (updates) w->setUpdatesEnabled(true);
      // Also where the underlying control's clamped value stays the same.
      Invalidate(FALSE);
      return previous;
    }
    default:
      return CProgressCtrl::WindowProc(msg, wParam, lParam);
  }
  LRESULT r = CProgressCtrl::WindowProc(msg, wParam, lParam);
  Invalidate(FALSE);
  return r;
}

BOOL CPercentBar::OnEraseBkgnd(CDC*) { return TRUE; }

std::string CPercentBar::PercentText(int pos, int upper) {
  if (upper == 0) return "0 %";
  return wc::Format("%.0f %%", pos * 100.0 / upper);
}

void CPercentBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // A bordered bar keeps its frame around the painted area, as the classic
  // non-client border would.
  if (GetStyle() & WS_BORDER) {
    dc.Draw3dRect(client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    client.DeflateRect(1, 1);
  }
  Paint(dc, client);
}

void CPercentBar::Paint(CDC& dc, const CRect& client) const {
  if (m_nPos < m_nLower || m_nPos > m_nUpper) {
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    return;
  }
  const int width = client.Width();
  // The filled width is taken from zero, not from the lower bound.
  double ratio = m_nUpper != 0 ? static_cast<double>(m_nPos) / m_nUpper : 0.0;
  ratio = std::clamp(ratio, -2.0, 2.0);
  const int filled = static_cast<int>(ratio * width);

  CMemDC mem(&dc, client);
  const int r0 = GetRValue(m_clrStart), g0 = GetGValue(m_clrStart), b0 = GetBValue(m_clrStart);
  const int dr = GetRValue(m_clrEnd) - r0, dg = GetGValue(m_clrEnd) - g0, db = GetBValue(m_clrEnd) - b0;
  const int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
  if (steps > 0) {
    const double band = static_cast<double>(width) / steps;
    const double sr = static_cast<double>(dr) / steps, sg = static_cast<double>(dg) / steps,
                 sb = static_cast<double>(db) / steps;
    for (int i = 0; i < steps; ++i) {
      const int left = client.left + static_cast<int>(i * band);
      // The last band ends at the right edge even where i x band rounds just below it.
      const int right = client.left + (i + 1 == steps ? width : static_cast<int>((i + 1) * band));
      const COLORREF c = RGB(static_cast<int>(r0 + i * sr) & 0xFF, static_cast<int>(g0 + i * sg) & 0xFF,
                             static_cast<int>(b0 + i * sb) & 0xFF);
      mem.FillSolidRect(CRect(left, client.top, right, client.bottom + 1), c);
      if (right - client.left > filled) {
        mem.FillSolidRect(CRect(right, client.top, client.right, client.bottom + 1), m_clrBk);
        break;
      }
    }
  }
  if (m_bShowText) {
    CRect rc = client;
    mem.SetTextColor(m_clrText);
    mem.SetBkMode(TRANSPARENT);
    mem.DrawText(PercentText(m_nPos, m_nUpper), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}
