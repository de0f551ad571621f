/*
 * Keeps a window's pointer shape and tracking flag in its Qt widget alone; reading the shape back
 * maps it to one of two static handles, so handles compare by address.
 */
#include "platform/ui/cursor.h"

#include <QCursor>
#include <QWidget>

#include "platform/ui/wnd.h"

namespace wc::ui {

namespace {
const CursorHandle kHand{CursorShape::Hand};
const CursorHandle kArrow{CursorShape::Arrow};
}  // namespace

HCURSOR LoadHandCursor() { return &kHand; }
HCURSOR LoadArrowCursor() { return &kArrow; }

HCURSOR GetWindowCursor(const CWnd* wnd) {
  QWidget* w = wnd ? wnd->widget() : nullptr;
  // Without WA_SetCursor, cursor() would give an inherited or default shape, not one set on this
  // window.
  if (!w || !w->testAttribute(Qt::WA_SetCursor)) return nullptr;
  return w->cursor().shape() == Qt::PointingHandCursor ? &kHand : &kArrow;
}

HCURSOR SetWindowCursor(CWnd* wnd, HCURSOR cursor) {
  QWidget* w = wnd ? wnd->widget() : nullptr;
  if (!w) return nullptr;
  // Must be read before the change, which overwrites the only record.
  HCURSOR previous = GetWindowCursor(wnd);
  if (!cursor) {
    w->unsetCursor();
  } else {
    w->setCursor(cursor->shape == CursorShape::Hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  return previous;
}

void SetMouseTracking(CWnd* wnd, bool on) {
  if (QWidget* w = wnd ? wnd->widget() : nullptr) w->setMouseTracking(on);
}

bool HasMouseTracking(const CWnd* wnd) {
  QWidget* w = wnd ? wnd->widget() : nullptr;
  return w && w->hasMouseTracking();
}

}  // namespace wc::ui
