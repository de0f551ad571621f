#include "platform/ui/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

#include "platform/ui/app.h"
#include "platform/ui/detail.h"
#include "platform/ui/wnd.h"

namespace wc::ui {

namespace {
std::vector<ScreenshotEntry>& registry() {
  static std::vector<ScreenshotEntry> r;
  return r;
}
}  // namespace

void RegisterScreenshot(ScreenshotEntry entry) {
  for (auto& e : registry()) {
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
  QCoreApplication::sendPostedEvents();
  QPixmap shot = w->grab();
  if (!wasVisible && w->isWindow()) w->hide();
  return !shot.isNull() && shot.save(ToQ(path), "PNG");
}

std::vector<std::string> RenderAllScreenshots(const std::string& dir, int* failures) {
  EnsureQtApplication();
  QDir().mkpath(ToQ(dir));
  std::vector<std::string> written;
  int failed = 0;
  for (const ScreenshotEntry& e : registry()) {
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
