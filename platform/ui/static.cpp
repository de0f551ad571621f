#include "platform/ui/static.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"

namespace wc::ui {

void StaticHost::paintEvent(QPaintEvent* e) {
  const qint64 appPalette = QGuiApplication::palette().cacheKey();
  if (const ImageResource* img = pendingImage_) {
    pendingImage_ = nullptr;
    shownImage_ = img;
    shownPalette_ = appPalette;
    setPixmap(QPixmap::fromImage(ImageOf(img)));
  } else if (shownImage_ && shownPalette_ != appPalette) {
    // Painted again in the colours of a new palette (a dark theme chosen meanwhile).
    shownPalette_ = appPalette;
    setPixmap(QPixmap::fromImage(ImageOf(shownImage_)));
  }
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
    PaintOwnerDrawn(this, d, ODT_STATIC, 0);
    return;
  }
  QLabel::paintEvent(e);
}

void StaticHost::mouseReleaseEvent(QMouseEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  // A release outside the control cancels the click.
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

namespace {
// Puts img in the record's slot (its bitmap or its icon) and shows it, or nothing
// when img is null; returns what the slot held.
const ImageResource* replaceImage(WindowData* d, const ImageResource* WindowData::*slot, const ImageResource* img) {
  if (!d) return nullptr;
  const ImageResource* prev = d->*slot;
  d->*slot = img;
  if (auto* host = dynamic_cast<StaticHost*>(d->widget.data())) host->forgetPendingImage();
  if (auto* l = qobject_cast<QLabel*>(d->widget.data())) {
    if (img) l->setPixmap(QPixmap::fromImage(ImageOf(img)));
    else l->clear();
  }
  return prev;
}
}  // namespace

HBITMAP CStatic::SetBitmap(HBITMAP bmp) { return replaceImage(data(), &WindowData::bitmap, bmp); }

HBITMAP CStatic::GetBitmap() const {
  WindowData* d = data();
  return d ? d->bitmap : nullptr;
}

// The bitmap slot is left alone, but both share one label, so a null icon also clears a bitmap
// being shown.
HICON CStatic::SetIcon(HICON icon) { return replaceImage(data(), &WindowData::icon, icon); }

HICON CStatic::GetIcon() const {
  WindowData* d = data();
  return d ? d->icon : nullptr;
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

}  // namespace wc::ui
