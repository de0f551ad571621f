/*
 * Turns CButton calls into classic button messages and answers those messages from the Qt widget
 * behind the window. The getters and setters for check and push state send a BM_ message to their
 * own window, and DefWindowProc then reads or changes the QAbstractButton. Painting runs
 * separately: ButtonHost passes an owner-drawn button to PaintOwnerDrawn and leaves the others to
 * Qt.
 */
#include "platform/ui/button.h"

#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

namespace {

QAbstractButton* buttonOf(const CWnd* w) { return qobject_cast<QAbstractButton*>(w->widget()); }

}  // namespace

void ButtonHost::paintEvent(QPaintEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  // The button type is a number in the low bits, not a set of flags, so it is masked and compared
  // whole.
  if (d && (d->style & BS_TYPEMASK) == BS_OWNERDRAW) {
    UINT state = 0;
    if (isDown()) state |= ODS_SELECTED;
    if (hasFocus()) state |= ODS_FOCUS;
    if (!isEnabled()) state |= ODS_DISABLED;
    if (isChecked()) state |= ODS_CHECKED;
    // The lambda runs only for a button without a parent window; otherwise the parent gets
    // WM_DRAWITEM.
    PaintOwnerDrawn(this, d, ODT_BUTTON, state, [d](DRAWITEMSTRUCT* dis) {
      if (auto* b = dynamic_cast<CButton*>(d->object)) b->DrawItem(dis);
    });
    return;
  }
  QPushButton::paintEvent(e);
}

BOOL CButton::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::Button, text, style, rect, parent, id);
}

int CButton::GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
void CButton::Click() { SendMessage(BM_CLICK); }

LRESULT CButton::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowData* d = data();
  QAbstractButton* b = buttonOf(this);
  switch (msg) {
    case BM_GETCHECK:
      if (auto* cb = qobject_cast<QCheckBox*>(b)) {
        return cb->checkState() == Qt::Checked ? BST_CHECKED
               : cb->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                          : BST_UNCHECKED;
      }
      if (qobject_cast<QRadioButton*>(b)) return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
      if (b && b->isCheckable()) return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
      return BST_UNCHECKED;
    case BM_SETCHECK:
      if (auto* cb = qobject_cast<QCheckBox*>(b)) {
        // Qt would switch tristate on when given PartiallyChecked, so a two-state box asked for
        // the indeterminate state becomes unchecked.
        cb->setCheckState(wParam == BST_CHECKED ? Qt::Checked
                          : wParam == BST_INDETERMINATE && cb->isTristate() ? Qt::PartiallyChecked
                                                                           : Qt::Unchecked);
      } else if (qobject_cast<QRadioButton*>(b)) {
        b->setChecked(wParam == BST_CHECKED);
      } else if (b && b->isCheckable()) {
        b->setChecked(wParam == BST_CHECKED);
      }
      return 0;
    case BM_GETSTATE: {
      // The check state fills the lowest bits and the flags are added above it: checked (1) with
      // focus (8) gives 9.
      LRESULT s = DefWindowProc(BM_GETCHECK, 0, 0);
      if (b && b->isDown()) s |= BST_PUSHED;
      if (b && b->hasFocus()) s |= BST_FOCUS;
      return s;
    }
    case BM_SETSTATE:
      if (b) b->setDown(wParam != 0);
      return 0;
    case BM_SETSTYLE:
      if (d) {
        // Only the low 16 bits are button styles; the window styles above them stay, so 0x50010000
        // with style 9 becomes 0x50010009.
        d->style = (d->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
        ApplyControlStyle(d);
        if (b && lParam) b->update();
      }
      return 0;
    case BM_CLICK:
      // click() emits clicked, and the handler from connectSignals sends BN_CLICKED from there; a
      // disabled button does nothing.
      if (b && b->isEnabled()) b->click();
      return 0;
    default:
      return CWnd::DefWindowProc(msg, wParam, lParam);
  }
}

}  // namespace wc::ui
