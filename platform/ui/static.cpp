#include "platform/ui/static.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

void StaticHost::paintEvent(QPaintEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  if (d && d->parent) {
    PainterDC probe(nullptr);
    probe.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    auto brush = reinterpret_cast<HBRUSH>(
        CWnd::Dispatch(d->parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&probe), static_cast<LPARAM>(hwnd)));
    if (brush) {
      COLORREF c = probe.GetTextColor();
      QColor want(GetRValue(c), GetGValue(c), GetBValue(c));
      if (palette().color(QPalette::WindowText) != want) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, want);
        setPalette(pal);
      }
      bool fill = !brush->hollow() && probe.GetBkMode() != TRANSPARENT;
      if (fill) {
        QPainter p(this);
        COLORREF b = brush->color();
        p.fillRect(rect(), QColor(GetRValue(b), GetGValue(b), GetBValue(b)));
      }
    }
  }
  if (d && (d->style & SS_TYPEMASK) == SS_OWNERDRAW) {
    QPainter p(this);
    PainterDC dc(&p);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_STATIC;
    dis.CtlID = d->id;
    dis.hwndItem = hwnd;
    dis.pDC = &dc;
    dis.rcItem = RECT{0, 0, width(), height()};
    if (d->parent) CWnd::Dispatch(d->parent, WM_DRAWITEM, d->id, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  QLabel::paintEvent(e);
}

void StaticHost::mouseReleaseEvent(QMouseEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  if (d && (d->style & SS_NOTIFY) && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    NotifyParentCommand(hwnd, STN_CLICKED);
    return;
  }
  QLabel::mouseReleaseEvent(e);
}

void StaticHost::mouseDoubleClickEvent(QMouseEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  if (d && (d->style & SS_NOTIFY) && e->button() == Qt::LeftButton) {
    NotifyParentCommand(hwnd, STN_DBLCLK);
    return;
  }
  QLabel::mouseDoubleClickEvent(e);
}

BOOL CStatic::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::Static, text, style, rect, parent, id);
}

HBITMAP CStatic::SetBitmap(HBITMAP bmp) {
  WindowData* d = data();
  if (!d) return nullptr;
  HBITMAP prev = d->bitmap;
  d->bitmap = bmp;
  if (auto* l = qobject_cast<QLabel*>(d->widget.data())) {
    if (bmp) l->setPixmap(QPixmap::fromImage(ImageOf(bmp)));
    else l->clear();
  }
  return prev;
}

HBITMAP CStatic::GetBitmap() const {
  WindowData* d = data();
  return d ? d->bitmap : nullptr;
}

HICON CStatic::SetIcon(HICON icon) {
  WindowData* d = data();
  if (!d) return nullptr;
  HICON prev = d->icon;
  d->icon = icon;
  if (auto* l = qobject_cast<QLabel*>(d->widget.data())) {
    if (icon) l->setPixmap(QPixmap::fromImage(ImageOf(icon)));
    else l->clear();
  }
  return prev;
}

HICON CStatic::GetIcon() const {
  WindowData* d = data();
  return d ? d->icon : nullptr;
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

}  // namespace wc::ui
