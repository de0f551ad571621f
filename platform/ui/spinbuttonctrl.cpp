/*
 * Implements up-down arrows whose range, position, base and buddy live in the window's WindowData
 * record. A click on an arrow runs UpDownHost::step, which asks the parent, stores the new
 * position through CSpinButtonCtrl and then sends the parent WM_VSCROLL. With UDS_SETBUDDYINT the
 * buddy's text mirrors the position: SetPos writes it, and GetPos reads it back so that typed
 * values count.
 */
#include "platform/ui/spinbuttonctrl.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "platform/base/strutil.h"
#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

UpDownHost::UpDownHost(QWidget* parent) : Host<QWidget>(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* up = new QToolButton(this);
  auto* down = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  up->setAccessibleName(QStringLiteral("Up"));
  down->setAccessibleName(QStringLiteral("Down"));
  for (QToolButton* b : {up, down}) {
    // Holding an arrow repeats its clicked signal, and so step.
    b->setAutoRepeat(true);
    // Clicking an arrow leaves the keyboard focus where it was, for instance in the buddy edit.
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    lay->addWidget(b);
  }
  QObject::connect(up, &QToolButton::clicked, this, [this] { step(+1); });
  QObject::connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDownHost::step(int direction) {
  WindowData* d = FindWindowData(hwnd);
  if (!d) return;
  auto* spin = dynamic_cast<CSpinButtonCtrl*>(d->object);
  int lo = d->udLower, hi = d->udUpper;
  // The up arrow moves toward the upper value, whichever way the range runs.
  int delta = hi >= lo ? direction : -direction;
  // GetPos picks up a number typed into the buddy, so the step starts from what the user sees.
  int cur = spin ? spin->GetPos() : d->udPos;
  NMUPDOWN nm;
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = cur;
  nm.iDelta = delta;
  if (NotifyParent(hwnd, &nm.hdr) != 0) return;  // the parent refused the change
  int mn = std::min(lo, hi), mx = std::max(lo, hi);
  int next = cur + delta;
  if (next < mn || next > mx) {
    // With range 0 to 10 at 10, the up arrow wraps to 0 under UDS_WRAP; otherwise it ends here and
    // no WM_VSCROLL is sent.
    if (!(d->style & UDS_WRAP)) return;
    next = next < mn ? mx : mn;
  }
  if (spin) spin->SetPos(next); else d->udPos = next;
  // Sent after the position is stored, so a handler can read it. The message carries just 16 bits
  // of it; GetPos gives the full value.
  if (WindowData* pd = FindWindowData(d->parent)) {
    CWnd::Dispatch(pd->hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<unsigned>(next)),
                   static_cast<LPARAM>(hwnd));
  }
}

void PlaceUpDown(WindowData* ud) {
  WindowData* b = FindWindowData(ud->buddy);
  if (!b || !b->widget || !ud->widget) return;
  if (!(ud->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  QRect g = b->widget->geometry();
  // A widget with no width yet gets 16 pixels.
  int w = ud->widget->width() > 0 ? ud->widget->width() : 16;
  if (ud->style & UDS_ALIGNRIGHT) {
    b->widget->setGeometry(g.left(), g.top(), std::max(1, g.width() - w), g.height());
    // QRect::right() is the last pixel inside, hence the + 1: a buddy at 10, 60 wide, shrinks to
    // 44, and the arrows start at 69 - 16 + 1 = 54.
    ud->widget->setGeometry(g.right() - w + 1, g.top(), w, g.height());
  } else {
    b->widget->setGeometry(g.left() + w, g.top(), std::max(1, g.width() - w), g.height());
    ud->widget->setGeometry(g.left(), g.top(), w, g.height());
  }
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::UpDown, "", style, rect, parent, id);
}

void CSpinButtonCtrl::SetRange(int lower, int upper) {
  WindowData* d = data();
  if (!d) return;
  d->udLower = lower;
  d->udUpper = upper;
  // The lower value may exceed the upper one, which reverses the arrows, so the bounds are sorted
  // before clamping.
  int mn = std::min(lower, upper), mx = std::max(lower, upper);
  d->udPos = ClampInt(d->udPos, mn, mx);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  WindowData* d = data();
  lower = d ? d->udLower : 0;
  upper = d ? d->udUpper : 0;
}

DWORD CSpinButtonCtrl::GetRange() const {
  int lo, hi;
  GetRange(lo, hi);
  // The upper value goes in the low word and the lower in the high word, each cut to 16 bits: 0 to
  // 100 gives 0x64.
  return static_cast<DWORD>(MAKELPARAM(hi, lo));
}

int CSpinButtonCtrl::SetPos(int pos) {
  WindowData* d = data();
  if (!d) return 0;
  // This is the stored position; text typed since the last GetPos is not read.
  int prev = d->udPos;
  int mn = std::min(d->udLower, d->udUpper), mx = std::max(d->udLower, d->udUpper);
  d->udPos = ClampInt(pos, mn, mx);
  if ((d->style & UDS_SETBUDDYINT) && d->buddy) {
    if (CWnd* b = CWnd::FromHandle(d->buddy)) {
      // In base 16, 255 is written as "0xFF", a form strtol accepts in GetPos.
      b->SetWindowText(d->udBase == 16 ? wc::Format("0x%X", static_cast<unsigned>(d->udPos)) : std::to_string(d->udPos));
    }
  }
  return prev;
}

int CSpinButtonCtrl::GetPos() const {
  WindowData* d = data();
  if (!d) return 0;
  if ((d->style & UDS_SETBUDDYINT) && d->buddy) {
    if (CWnd* b = CWnd::FromHandle(d->buddy)) {
      std::string t = b->GetWindowText();
      char* end = nullptr;
      long v = std::strtol(t.c_str(), &end, d->udBase == 16 ? 16 : 10);
      // Text without a leading number keeps the last stored position, while "12abc" counts as 12.
      if (end && end != t.c_str()) {
        int mn = std::min(d->udLower, d->udUpper), mx = std::max(d->udLower, d->udUpper);
        d->udPos = ClampInt(static_cast<int>(v), mn, mx);
      }
    }
  }
  return d->udPos;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  WindowData* d = data();
  if (!d) return nullptr;
  CWnd* prev = CWnd::FromHandle(d->buddy);
  d->buddy = buddy ? buddy->m_hWnd : 0;
  PlaceUpDown(d);
  return prev;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
  WindowData* d = data();
  return d ? CWnd::FromHandle(d->buddy) : nullptr;
}

int CSpinButtonCtrl::SetBase(int base) {
  WindowData* d = data();
  if (!d || (base != 10 && base != 16)) return 0;
  int prev = d->udBase;
  // The buddy's text is not rewritten here; the next SetPos uses the new base.
  d->udBase = base;
  return prev;
}

}  // namespace wc::ui
