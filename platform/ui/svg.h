// A scalable icon written as an SVG document, for what installs or checks the icon
// theme's pictures. Kept apart from the toolkit so the program, which draws its
// icons directly, does not load the SVG library.
#pragma once

#include <QByteArray>

namespace wc::ui {

struct ImageResource;

// The icon's vector picture as an SVG document (empty for any other image).
QByteArray SvgOf(const ImageResource* handle);

}  // namespace wc::ui
