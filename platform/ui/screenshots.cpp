/*
 * Renders registered windows to PNG files without putting them on a screen. Subsystems add named
 * producers to a shared list; RenderAllScreenshots builds each window, has RenderWindowToPng lay
 * it out and grab it, and destroys it before the next. Child widgets are saved as they are, while
 * top-level windows get a drawn frame and caption.
 */
#include "platform/ui/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

#include "platform/ui/app.h"
#include "platform/ui/detail.h"
#include "platform/ui/wnd.h"

namespace wc::ui {

namespace {
std::vector<ScreenshotEntry>& registry() {
  // Created on first use, so registration also works during static initialization in other files.
  static std::vector<ScreenshotEntry> r;
  return r;
}
}  // namespace

void RegisterScreenshot(ScreenshotEntry entry) {
  for (auto& e : registry()) {
    // The name becomes the file name, so a repeated name replaces the earlier entry in place
    // instead of writing the same file twice.
    if (e.name == entry.name) {
      e = std::move(entry);
      return;
    }
  }
  registry().push_back(std::move(entry));
}

const std::vector<ScreenshotEntry>& RegisteredScreenshots() { return registry(); }

bool RenderWindowToPng(CWnd& wnd, const std::string& path) {
  QWidget* w = wnd.widget();
  if (!w) return false;
  // Lay out and polish as a shown window would be, then paint off screen.
  bool wasVisible = w->isVisible();
  if (!wasVisible && w->isWindow()) {
    w->setAttribute(Qt::WA_DontShowOnScreen, true);
    w->show();
  }
  // Delivers queued layout and update events now, so the grab sees the final geometry.
  QCoreApplication::sendPostedEvents();
  QPixmap shot = w->grab();
  if (!wasVisible && w->isWindow()) w->hide();
  if (shot.isNull()) return false;
  if (!w->isWindow()) return shot.save(ToQ(path), "PNG");
  // Off screen there is no window manager: draw a plain frame and caption so the
  // picture reads as the window the user sees.
  const int border = 1, title = 24;
  // A 300 x 200 shot gives a 302 x 225 image: one pixel on the left, right and bottom, and 24
  // above for the caption.
  QImage framed(shot.width() + 2 * border, shot.height() + title + border, QImage::Format_ARGB32);
  framed.fill(QColor(120, 120, 120));
  QPainter p(&framed);
  QLinearGradient g(0, 0, 0, title);
  g.setColorAt(0, QColor(236, 236, 236));
  g.setColorAt(1, QColor(214, 214, 214));
  p.fillRect(QRect(border, border, shot.width(), title - border), g);
  QFont f = w->font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(30, 30, 30));
  // The text area ends 12 pixels short of the close cross.
  p.drawText(QRect(border + 8, border, shot.width() - 40, title - border), Qt::AlignVCenter | Qt::AlignLeft,
             w->windowTitle());
  if (w->windowFlags() & Qt::WindowCloseButtonHint) {
    p.setPen(QPen(QColor(60, 60, 60), 1.6));
    int cx = border + shot.width() - 16, cy = border + (title - border) / 2;
    p.drawLine(cx - 4, cy - 4, cx + 4, cy + 4);
    p.drawLine(cx + 4, cy - 4, cx - 4, cy + 4);
  }
  p.drawPixmap(border, title, shot);
  p.end();
  return framed.save(ToQ(path), "PNG");
}

std::vector<std::string> RenderAllScreenshots(const std::string& dir, int* failures) {
  EnsureQtApplication();
  QDir().mkpath(ToQ(dir));
  std::vector<std::string> written;
  int failed = 0;
  for (const ScreenshotEntry& e : registry()) {
    // An entry without a builder counts as a failure, and the loop goes on with the rest.
    std::unique_ptr<CWnd> wnd = e.build ? e.build() : nullptr;
    std::string path = dir + "/" + e.name + ".png";
    if (!wnd || !RenderWindowToPng(*wnd, path)) {
      std::fprintf(stderr, "screenshots: %s could not be rendered\n", e.name.c_str());
      ++failed;
      continue;
    }
    written.push_back(path);
  }
  if (failures) *failures = failed;
  return written;
}

}  // namespace wc::ui
