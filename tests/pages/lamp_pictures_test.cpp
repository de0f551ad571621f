// The Radio page's lamp pictures: a round outline that shows on a light and on a
// dark window face, a mask that matches the picture, and two lamps told apart by
// colour.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/ui/toolkit.h"
#include "res/dialog_196_radio.h"
#include "res/resources.h"

namespace {

using namespace wc::res;

QImage Picture(UINT id) {
  CBitmap b;
  EXPECT_TRUE(b.LoadBitmap(id)) << id;
  return b.image();
}
double Luma(QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); }
bool Opaque(const QImage& mask, int x, int y) { return (mask.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; }

// The lamp as it shows over a window face of that colour.
QImage Over(const QImage& lamp, const QImage& mask, QColor face) {
  QImage out(lamp.size(), QImage::Format_RGB32);
  for (int y = 0; y < lamp.height(); ++y)
    for (int x = 0; x < lamp.width(); ++x) out.setPixel(x, y, Opaque(mask, x, y) ? lamp.pixel(x, y) : face.rgb());
  return out;
}

TEST(LampPictures, RoundMaskedPicturesOfOneSize) {
  EnsureQtApplication();
  InstallRadioPageResources();
  for (auto [lampId, maskId] : {std::pair{IDB_LAMP_ON, IDB_LAMP_ON_MASK}, {IDB_LAMP_OFF, IDB_LAMP_OFF_MASK}}) {
    const QImage lamp = Picture(lampId), mask = Picture(maskId);
    ASSERT_EQ(lamp.size(), QSize(kLampSize, kLampSize));
    ASSERT_EQ(mask.size(), lamp.size());
    int opaque = 0;
    for (int y = 0; y < kLampSize; ++y)
      for (int x = 0; x < kLampSize; ++x) {
        const QRgb m = mask.pixel(x, y) & 0xFFFFFF;
        EXPECT_TRUE(m == 0 || m == 0xFFFFFF) << "the mask is black and white only";
        opaque += m == 0;
        // Outside the lamp the picture is white, as the mask drawing expects.
        if (m == 0xFFFFFF) {
          EXPECT_EQ(lamp.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
        }
      }
    // A disc: corners cut, the middle row and column nearly full width.
    EXPECT_FALSE(Opaque(mask, 0, 0));
    EXPECT_FALSE(Opaque(mask, kLampSize - 1, kLampSize - 1));
    EXPECT_TRUE(Opaque(mask, 1, kLampSize / 2));
    EXPECT_TRUE(Opaque(mask, kLampSize / 2, kLampSize - 2));
    EXPECT_NEAR(opaque, M_PI * kLampSize * kLampSize / 4, kLampSize * 2);
  }
}

TEST(LampPictures, OutlineShowsOnALightAndOnADarkFace) {
  EnsureQtApplication();
  InstallRadioPageResources();
  const char* keep = std::getenv("WCPANEL_SHOT_DIR");
  for (auto [lampId, maskId] : {std::pair{IDB_LAMP_ON, IDB_LAMP_ON_MASK}, {IDB_LAMP_OFF, IDB_LAMP_OFF_MASK}}) {
    const QImage lamp = Picture(lampId), mask = Picture(maskId);
    for (QColor face : {QColor(240, 240, 240), QColor(255, 255, 255), QColor(49, 54, 59), QColor(0, 0, 0)}) {
      SCOPED_TRACE(testing::Message() << lampId << " over " << face.name().toStdString());
      const QImage shown = Over(lamp, mask, face);
      // Along every ray from the centre, some pixel of the lamp's edge stands out
      // clearly from the face before the ray leaves the lamp.
      const double c = (kLampSize - 1) / 2.0;
      for (int ray = 0; ray < 32; ++ray) {
        const double a = ray * 2 * M_PI / 32;
        double best = 0;
        for (double r = c - 4; r <= c + 1; r += 0.25) {
          const int x = static_cast<int>(std::lround(c + r * std::cos(a))), y = static_cast<int>(std::lround(c + r * std::sin(a)));
          if (x < 0 || y < 0 || x >= kLampSize || y >= kLampSize || !Opaque(mask, x, y)) continue;
          best = std::max(best, std::abs(Luma(shown.pixel(x, y)) - Luma(face.rgb())));
        }
        EXPECT_GE(best, 100) << "ray " << ray;
      }
      if (keep) {
        const std::string path = std::string(keep) + "/lamp_" + std::to_string(lampId) + "_" +
                                 face.name().mid(1).toStdString() + ".png";
        shown.scaled(kLampSize * 10, kLampSize * 10).save(QString::fromStdString(path));
      }
    }
  }
  // The two lamps differ by colour at their middle: green for on, red for off.
  const QRgb on = Picture(IDB_LAMP_ON).pixel(kLampSize / 2, kLampSize / 2 + 3);
  const QRgb off = Picture(IDB_LAMP_OFF).pixel(kLampSize / 2, kLampSize / 2 + 3);
  EXPECT_GT(qGreen(on), qRed(on) + 60);
  EXPECT_GT(qRed(off), qGreen(off) + 60);
}

}  // namespace
