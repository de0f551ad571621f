// The application icon as drawing commands, so it can be rendered at any size:
// the program's 32-pixel icon, and the icon theme's bitmaps and scalable picture.
#pragma once

class QPainter;

namespace wc::res {

// The icon is drawn on a square of this many units; scale the painter to fit.
inline constexpr int kAppIconUnits = 32;
void PaintAppIcon(QPainter& p);

// The program's icons that the icon theme carries too (the application icon and the
// four link-state icons of the notification area), each with its theme name, drawn
// on a square of kAppIconUnits.
struct ThemeIcon {
  unsigned id;
  const char* themeName;
  void (*draw)(QPainter&);
};
inline constexpr int kThemeIconCount = 5;
const ThemeIcon* ThemeIcons();  // kThemeIconCount entries

}  // namespace wc::res
