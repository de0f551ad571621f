// The program's icons and bitmaps, drawn here so that every picture is our own:
// the application icon (143), the four link-state icons (144-147, signal bars
// from the best link to no link), scalable and named in the icon theme, and the
// wordmark logo (137).
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "platform/ui/resource.h"
#include "res/app_icon.h"
#include "res/resource.h"
#include "res/resources.h"

namespace wc::res {

// Draws in the painter's own units, so a caller that wants another size scales the painter first.
// appIcon() passes an unscaled 32-pixel image.
void PaintAppIcon(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, kAppIconUnits);
  g.setColorAt(0, QColor(58, 124, 214));
  g.setColorAt(1, QColor(22, 70, 150));
  p.setPen(QPen(QColor(14, 44, 100), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
  // Radio waves over a small antenna.
  p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const QPointF c(16, 20);
  for (int i = 1; i <= 3; ++i) {
    double r = 4.0 * i;
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. These arcs
    // run from 45 to 135 degrees, opening upwards, with radii 4, 8 and 12.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
  }
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawEllipse(c, 2.4, 2.4);
  p.drawRect(QRectF(15, 21, 2, 7));
}

namespace {

// Four rising bars; the first `lit` of them in colour, the others grey.
void PaintSignalBars(QPainter& p, int lit, QColor colour, bool cross) {
  p.setRenderHint(QPainter::Antialiasing);
  const int barW = 5, gap = 2, base = 28;
  for (int i = 0; i < 4; ++i) {
    int h = 7 + i * 6;
    QRectF r(3 + i * (barW + gap), base - h, barW, h);
    p.setPen(QPen(QColor(40, 40, 40, 200), 1));
    p.setBrush(i < lit ? colour : QColor(190, 190, 190));
    p.drawRoundedRect(r, 1.2, 1.2);
  }
  if (cross) {
    p.setPen(QPen(QColor(200, 30, 30), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 4), QPointF(29, 14));
    p.drawLine(QPointF(29, 4), QPointF(19, 14));
  }
}

void PaintLinkBest(QPainter& p) { PaintSignalBars(p, 4, QColor(46, 170, 70), false); }
void PaintLinkGood(QPainter& p) { PaintSignalBars(p, 3, QColor(120, 180, 40), false); }
void PaintLinkWeak(QPainter& p) { PaintSignalBars(p, 2, QColor(230, 160, 20), false); }
void PaintLinkNone(QPainter& p) { PaintSignalBars(p, 0, QColor(190, 190, 190), true); }

constexpr ThemeIcon kThemeIcons[kThemeIconCount] = {
    {IDR_MAINFRAME, "wcpanel", PaintAppIcon},
    {IDI_LINK_BEST, "wcpanel-link-best", PaintLinkBest},
    {IDI_LINK_GOOD, "wcpanel-link-good", PaintLinkGood},
    {IDI_LINK_WEAK, "wcpanel-link-weak", PaintLinkWeak},
    {IDI_LINK_NONE, "wcpanel-link-none", PaintLinkNone},
};

// The wordmark in the palette's text colour, the wave mark in a blue that reads on
// the palette's window colour (a lighter one on a dark theme).
QImage logo() {
  const QPalette pal = QGuiApplication::palette();
  const bool dark = pal.color(QPalette::Window).lightnessF() < 0.5;
  const QColor mark = dark ? QColor(110, 170, 255) : QColor(34, 92, 180);
  QImage img(114, 36, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // A small wave mark, then the wordmark.
  p.setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::RoundCap));
  const QPointF c(9, 24);
  for (int i = 1; i <= 3; ++i) {
    double r = 4.0 * i;
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 30 * 16, 90 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(mark);
  p.drawEllipse(c, 2.0, 2.0);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(18);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  p.setFont(f);
  p.setPen(pal.color(QPalette::WindowText));
  p.drawText(QRectF(24, 0, 90, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("wcpanel"));
  return img;
}

}  // namespace

const ThemeIcon* ThemeIcons() { return kThemeIcons; }

void InstallImages() {
  wc::ui::Resources& r = wc::ui::Resources::instance();
  for (const ThemeIcon& icon : kThemeIcons)
    r.addScalableIcon(icon.id, kAppIconUnits, icon.draw, icon.themeName, icon.id == IDR_MAINFRAME ? "wcpanel" : "");
  r.addBitmap(IDB_LOGO, logo, "wcpanel");
}

}  // namespace wc::res
