// The Radio page's lamps: a lit green lamp (183) for a transmitting radio and a
// red one (184) for a radio that is off, with their masks (186, 187: black where
// the lamp is, white around it). Each lamp has a dark rim inside a light ring, so
// its outline shows on light and on dark themes alike. Drawn pixel by pixel so
// the lamp's edge is exactly the mask's.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "platform/ui/resource.h"
#include "res/dialog_196_radio.h"
#include "res/resources.h"

namespace wc::res {

namespace {

constexpr double kCentre = (kLampSize - 1) / 2.0;
constexpr double kOuter = kLampSize / 2.0;  // the mask's edge
constexpr double kRing = kOuter - 1.2;      // light ring outside this
constexpr double kRim = kOuter - 2.6;       // dark rim outside this

double DistanceOf(int x, int y) { return std::hypot(x - kCentre, y - kCentre); }
bool Inside(int x, int y) { return DistanceOf(x, y) <= kOuter - 0.25; }

QColor Mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

struct LampColours {
  QColor centre, edge, rim;
};

QImage Lamp(const LampColours& c) {
  QImage img(kLampSize, kLampSize, QImage::Format_RGB32);
  img.fill(Qt::white);
  const QColor ring(236, 236, 236);
  const QColor highlight(255, 255, 255);
  for (int y = 0; y < kLampSize; ++y) {
    for (int x = 0; x < kLampSize; ++x) {
      if (!Inside(x, y)) continue;
      const double d = DistanceOf(x, y);
      QColor px;
      if (d > kRing) {
        px = ring;
      } else if (d > kRim) {
        px = c.rim;
      } else {
        px = Mix(c.centre, c.edge, d / kRim);
        // A soft reflection towards the upper left.
        const double h = std::hypot(x - (kCentre - 2.5), y - (kCentre - 2.8));
        px = Mix(px, highlight, 0.75 * (1.0 - h / 3.2));
      }
      img.setPixelColor(x, y, px);
    }
  }
  return img;
}

QImage LampMask() {
  QImage img(kLampSize, kLampSize, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < kLampSize; ++y)
    for (int x = 0; x < kLampSize; ++x)
      if (Inside(x, y)) img.setPixelColor(x, y, Qt::black);
  return img;
}

}  // namespace

void InstallRadioImages() {
  wc::ui::Resources& r = wc::ui::Resources::instance();
  r.addBitmap(IDB_LAMP_ON, [] { return Lamp({QColor(150, 255, 120), QColor(24, 150, 40), QColor(12, 70, 20)}); });
  r.addBitmap(IDB_LAMP_OFF, [] { return Lamp({QColor(240, 110, 100), QColor(160, 24, 24), QColor(80, 10, 10)}); });
  r.addBitmap(IDB_LAMP_ON_MASK, LampMask);
  r.addBitmap(IDB_LAMP_OFF_MASK, LampMask);
}

}  // namespace wc::res
