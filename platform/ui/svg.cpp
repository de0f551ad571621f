#include "platform/ui/svg.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include "platform/ui/detail.h"
#include "platform/ui/resource.h"

namespace wc::ui {

QByteArray SvgOf(const ImageResource* handle) {
  int units = 0;
  std::string themeName;
  const VectorPainter* draw = VectorDrawingOf(handle, &units, &themeName);
  if (!draw) return {};
  QByteArray out;
  QBuffer buffer(&out);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(units, units));
  svg.setViewBox(QRect(0, 0, units, units));
  svg.setTitle(ToQ(themeName));
  QPainter p;
  if (p.begin(&svg)) {
    (*draw)(p);
    p.end();
  }
  return out;
}

}  // namespace wc::ui
