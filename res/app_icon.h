// The application icon as drawing commands, so it can be rendered at any size:
// the program's 32-pixel icon, and the icon theme's bitmaps and scalable picture.
#pragma once

class QPainter;

namespace wc::res {

// The icon is drawn on a square of this many units; scale the painter to fit.
inline constexpr int kAppIconUnits = 32;
void PaintAppIcon(QPainter& p);

}  // namespace wc::res
