/*
 * Maps the classic progress bar messages onto a QProgressBar. Most methods only pack their
 * arguments into a message, and DefWindowProc does the work, so a direct call and a sent message
 * behave alike. Range and position live in the Qt widget; the step is kept in step_.
 */
#include "platform/ui/progressctrl.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

namespace {

// Null when there is no widget or it is not a progress bar.
QProgressBar* progressOf(const CWnd* w) { return qobject_cast<QProgressBar*>(w->widget()); }

}  // namespace

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::Progress, "", style, rect, parent, id);
}

void CProgressCtrl::SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
void CProgressCtrl::SetRange32(int lower, int upper) {
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}
// Read straight from the widget, since a PBM_SETRANGE style result would hold only 16 bits per
// limit.
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  QProgressBar* pb = progressOf(this);
  lower = pb ? pb->minimum() : 0;
  upper = pb ? pb->maximum() : 0;
}
int CProgressCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
int CProgressCtrl::GetPos() const { return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS)); }
// A negative delta survives the trip through WPARAM, because the handler casts it back to int.
int CProgressCtrl::OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
int CProgressCtrl::SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

LRESULT CProgressCtrl::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  QProgressBar* pb = progressOf(this);
  if (!pb) return CWnd::DefWindowProc(msg, wParam, lParam);
  auto setPos = [pb](int v) {
    int prev = pb->value();
    // Qt ignores a value outside the range, so it is clamped first: 120 in 0 to 100 gives 100.
    pb->setValue(ClampInt(v, pb->minimum(), pb->maximum()));
    return prev;
  };
  // The position stays where it was, brought into the new range (Qt would reset it
  // to the start when it falls outside).
  auto setRange = [pb](int lo, int hi) {
    int pos = pb->value();
    // An upper limit below the lower one is raised to it: 100 and 50 give the range 100 to 100.
    pb->setRange(lo, std::max(lo, hi));
    pb->setValue(ClampInt(pos, pb->minimum(), pb->maximum()));
  };
  switch (msg) {
    case PBM_SETRANGE: {
      int prevLo = pb->minimum(), prevHi = pb->maximum();
      // The cast to short restores the sign: 0xFFF6 is read as -10, not 65526.
      int lo = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
      int hi = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
      setRange(lo, hi);
      return MAKELPARAM(prevLo, prevHi);
    }
    case PBM_SETRANGE32:
      setRange(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case PBM_SETPOS: return setPos(static_cast<int>(wParam));
    case PBM_DELTAPOS: return setPos(pb->value() + static_cast<int>(wParam));
    case PBM_GETPOS: return pb->value();
    case PBM_SETSTEP: {
      int prev = step_;
      step_ = static_cast<int>(wParam);
      return prev;
    }
    // With range 0 to 100 and step 10, position 95 gives 105 and wraps to 5. The clamp catches
    // negative steps below the minimum and overshoots longer than the range.
    case PBM_STEPIT: {
      int prev = pb->value();
      int next = prev + step_;
      // Stepping past the end starts again from the beginning, as the classic bar does.
      if (next > pb->maximum()) next = pb->minimum() + (next - pb->maximum());
      pb->setValue(ClampInt(next, pb->minimum(), pb->maximum()));
      return prev;
    }
    // A nonzero wParam asks for the lower limit, zero for the upper.
    case PBM_GETRANGE: return wParam ? pb->minimum() : pb->maximum();
    default: return CWnd::DefWindowProc(msg, wParam, lParam);
  }
}

}  // namespace wc::ui
