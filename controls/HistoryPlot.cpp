/*
 * Draws time series as a line chart and lets the mouse or the arrow keys point at one sample. Free
 * functions in wc::plot do the arithmetic (scale, ticks, layout, pixel positions, nearest sample)
 * without touching the window; CHistoryPlot keeps the chart, the time span and the pointed sample
 * and feeds them in. SetChart replaces the data, the mouse and key handlers pass a Hit to
 * SetHover, and both routes refresh the accessible text and request a repaint. Paint and
 * OnMouseMove share LayoutOf, so hit testing matches the picture. Samples within a line must be in
 * ascending time order.
 */
#include "controls/HistoryPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QWidget>

namespace wc::plot {

namespace {

// Horizontal reach of the mouse in pixels; Nearest sets no such limit on the vertical distance.
constexpr int kNearPx = 40;

QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// a weighted towards b: the grid and frame colours between text and background.
QColor Mix(const QColor& a, const QColor& b, double wa) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * wa + b.redF() * (1 - wa)),
                          static_cast<float>(a.greenF() * wa + b.greenF() * (1 - wa)),
                          static_cast<float>(a.blueF() * wa + b.blueF() * (1 - wa)));
}

QString QS(const std::string& s) { return QString::fromStdString(s); }

// The centre of pixel (x, y): a line drawn through it covers whole pixel rows.
QPointF At(int x, int y) { return QPointF(x + 0.5, y + 0.5); }

// Both ends count as inside, so a sample taken exactly at the end of the span is still drawn and
// summarized.
bool InSpan(std::uint64_t ms, std::uint64_t start, std::uint64_t end) { return ms >= start && ms <= end; }

}  // namespace

// Picks the smallest round step that covers lo to hi in at most six steps, then raises the top to
// a whole step. For 0 to 37 the magnitude is 10; a step of 5 would need 8 steps, so 10 is taken
// and the scale becomes 0 to 40.
Scale NiceScale(double lo, double hi) {
  // Written as a negation so that a NaN bound lands here too, as do equal or reversed bounds; the
  // logarithm below needs a positive range.
  if (!(hi > lo)) return {lo, lo + 1, 0.5};
  const double range = hi - lo;
  const double mag = std::pow(10.0, std::floor(std::log10(range)));
  for (double m : {0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 2.5, 5.0, 10.0}) {
    const double step = m * mag;
    // The small subtraction keeps a rounding error in the quotient from adding a step when the
    // range is already a whole number of steps.
    const double top = lo + std::ceil(range / step - 1e-9) * step;
    const int steps = static_cast<int>(std::lround((top - lo) / step));
    if (steps <= 6) return {lo, top, step};
  }
  return {lo, lo + 10 * mag, 2 * mag};
}

// A fixed chart keeps its own top and takes only the step from NiceScale: -100 to -30 gets step 20
// and a rounded top of -20, which is set back to -30. Otherwise the scale runs from 0 to the
// largest value within the span, so it can change as samples come and go.
Scale ScaleFor(const Chart& chart, std::uint64_t start, std::uint64_t end) {
  if (chart.fixedScale) {
    Scale s = NiceScale(chart.lo, chart.hi);
    s.hi = chart.hi;
    return s;
  }
  double hi = 0;
  for (const Line& l : chart.lines)
    for (const Point& p : l.points)
      if (InSpan(p.ms, start, end)) hi = std::max(hi, p.value);
  // With no positive value in the span the scale is 0 to 1, which still gives the axis a height.
  return NiceScale(0, hi > 0 ? hi : 1);
}

// Ticks are counted back from the end, so "now" sits at the right edge and the labels are ages.
// Ten minutes with room for six ticks: a 1 min step would give 11, a 2 min step gives 6, so the
// labels run from -10 min to now.
std::vector<TimeTick> TimeTicks(std::uint64_t start, std::uint64_t end, int maxTicks) {
  std::vector<TimeTick> out;
  if (end <= start || maxTicks < 1) return out;
  const std::uint64_t span = end - start;
  std::uint64_t step = 0;
  for (std::uint64_t s : {15000ull, 30000ull, 60000ull, 120000ull, 300000ull, 600000ull, 900000ull, 1800000ull}) {
    if (span / s + 1 <= static_cast<std::uint64_t>(maxTicks)) {
      step = s;
      break;
    }
  }
  // The span is too long for even the largest step: one step of the full span leaves a tick at
  // each end. Such a span is at least 30 minutes, so the label below is in minutes.
  if (!step) step = span;
  for (std::uint64_t back = 0; back <= span; back += step) {
    char buf[32];
    if (back == 0) {
      std::snprintf(buf, sizeof buf, "now");
    } else if (step < 60000) {
      std::snprintf(buf, sizeof buf, "-%llu s", static_cast<unsigned long long>(back / 1000));
    } else {
      std::snprintf(buf, sizeof buf, "-%llu min", static_cast<unsigned long long>(back / 60000));
    }
    out.push_back({end - back, buf});
  }
  // Built newest first, handed back oldest first, which is left to right on the plot.
  std::reverse(out.begin(), out.end());
  return out;
}

// Cuts the client area into title, legend and plot from text sizes alone. For 400 by 200 pixels,
// line height 15, labels 50 and legend 80 wide, the padding is 5, the legend spans x 315 to 395,
// and the plot is x 60 to 310, y 27 to 175. Without a legend the plot ends at 380, leaving some
// room for the time label centred on its right edge.
Layout LayoutFor(const CRect& client, int lineHeight, int labelWidth, int legendWidth) {
  Layout l;
  const int pad = std::max(2, lineHeight / 3);
  l.title = CRect(client.left + pad, client.top, client.right - pad, client.top + lineHeight + pad);
  const int legendLeft = legendWidth > 0 ? client.right - pad - legendWidth : client.right - pad;
  l.legend = legendWidth > 0 ? CRect(legendLeft, l.title.bottom, client.right - pad, client.bottom - pad) : CRect();
  const int plotRight = legendWidth > 0 ? legendLeft - pad : client.right - pad - lineHeight;
  l.plot = CRect(client.left + pad + labelWidth + pad, l.title.bottom + lineHeight / 2, plotRight,
                 client.bottom - pad - lineHeight - pad);
  // In a very small window the edges would cross; an empty plot is kept instead of one with
  // negative size.
  if (l.plot.right < l.plot.left) l.plot.right = l.plot.left;
  if (l.plot.bottom < l.plot.top) l.plot.bottom = l.plot.top;
  return l;
}

// Maps start to the first pixel column and end to the last one, right - 1, because CRect's right
// edge lies outside the rectangle.
int XOf(std::uint64_t ms, std::uint64_t start, std::uint64_t end, const CRect& plot) {
  if (end <= start) return plot.left;
  // Each time is converted before subtracting, so a time before start gives a negative fraction
  // instead of wrapping around as unsigned.
  const double f = (static_cast<double>(ms) - static_cast<double>(start)) / static_cast<double>(end - start);
  return plot.left + static_cast<int>(std::lround(f * (plot.Width() - 1)));
}

// The y axis points down, so the lowest value maps to bottom - 1 and the highest to top. Values
// off the scale are held at the edge instead of leaving the plot.
int YOf(double value, const Scale& scale, const CRect& plot) {
  const double span = scale.hi - scale.lo;
  const double f = span > 0 ? (value - scale.lo) / span : 0;
  return plot.bottom - 1 - static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * (plot.Height() - 1)));
}

// Besides the lines and their legend swatches, this sets the radius of the dot drawn for a lone
// sample.
double PenWidth(bool thick) { return thick ? 3.5 : 1.5; }

// Splits a line where readings are missing, so that no stroke bridges the gap. Each pair is the
// first and last index, both inclusive: times 0, 1000, 2000 and 9000 with a gap limit of 3000 give
// (0, 2) and (3, 3).
std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::vector<Point>& points, std::uint64_t gapMs,
                                                      std::uint64_t start, std::uint64_t end) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  bool open = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!InSpan(points[i].ms, start, end)) {
      open = false;
      continue;
    }
    // The subtraction is unsigned and relies on ascending times. While open is set, runs has at
    // least one entry, so back() is valid.
    if (open && points[i].ms - points[runs.back().second].ms <= gapMs) {
      runs.back().second = i;
    } else {
      runs.emplace_back(i, i);
      open = true;
    }
  }
  return runs;
}

// Reduces a run to at most four points per pixel column: first, lowest, highest and last. Values
// 5, 7, 9, 2, 6 in one column become 5, 9, 2, 6, so spikes survive while the path length depends
// on the plot's width rather than on the sample count.
std::vector<CPoint> PixelPath(const std::vector<Point>& points, std::size_t first, std::size_t last,
                              std::uint64_t start, std::uint64_t end, const CRect& plot, const Scale& scale) {
  std::vector<CPoint> out;
  if (first > last || last >= points.size()) return out;
  std::size_t i = first;
  while (i <= last) {
    const int x = XOf(points[i].ms, start, end, plot);
    // The points of this column: [i, j).
    std::size_t j = i, lo = i, hi = i;
    for (; j <= last && XOf(points[j].ms, start, end, plot) == x; ++j) {
      if (points[j].value < points[lo].value) lo = j;
      if (points[j].value > points[hi].value) hi = j;
    }
    // Ordering the two extremes by index keeps the path moving in time order; j - 1 is the
    // column's last sample. The same index may appear more than once, and the comparison with
    // out.back() drops the repeats.
    std::size_t keep[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
    for (std::size_t k : keep) {
      const CPoint q(x, YOf(points[k].value, scale, plot));
      if (out.empty() || out.back() != q) out.push_back(q);
    }
    // The scan above accepts at least point i itself, so j is past i and the loop advances.
    i = j;
  }
  return out;
}

// The mean weighs samples equally, whatever the time between them, and current is the last sample
// within the span. Without samples, any stays false and callers must not show the numbers.
Summary Summarize(const Line& line, std::uint64_t start, std::uint64_t end) {
  Summary s;
  double sum = 0;
  int n = 0;
  for (const Point& p : line.points) {
    if (!InSpan(p.ms, start, end)) continue;
    // The first sample seeds both extremes; starting from zero would give a wrong maximum for
    // purely negative values such as levels.
    if (!s.any) s.min = s.max = p.value;
    s.any = true;
    s.min = std::min(s.min, p.value);
    s.max = std::max(s.max, p.value);
    s.current = p.value;
    sum += p.value;
    ++n;
  }
  if (n) s.mean = sum / n;
  return s;
}

std::string ValueText(double value, const std::string& unit) {
  char buf[64];
  // Percentages and levels are whole numbers; rates keep a tenth.
  if (unit == "kbit/s") {
    std::snprintf(buf, sizeof buf, "%.1f %s", value, unit.c_str());
  } else {
    std::snprintf(buf, sizeof buf, "%.0f %s", value, unit.c_str());
  }
  return buf;
}

std::string SummaryText(const Chart& chart, std::uint64_t start, std::uint64_t end) {
  if (chart.lines.empty()) return chart.empty;
  std::string out;
  for (const Line& l : chart.lines) {
    if (!out.empty()) out += ' ';
    const Summary s = Summarize(l, start, end);
    if (!s.any) {
      out += l.name + ": no readings.";
      continue;
    }
    out += l.name + ": current " + ValueText(s.current, chart.unit) + ", min " + ValueText(s.min, chart.unit) +
           ", max " + ValueText(s.max, chart.unit) + ", mean " + ValueText(s.mean, chart.unit) + ".";
  }
  return out;
}

// Finds the sample closest in pixels rather than in time and value, so the result follows what the
// eye sees. An offset of 3 across and 4 down (25) beats one straight down by 6 (36). Equal
// distances keep the earlier line and sample; with nothing in reach a default Hit comes back,
// which stands for no sample.
Hit Nearest(const Chart& chart, std::uint64_t start, std::uint64_t end, const CRect& plot, const Scale& scale,
            CPoint pt) {
  Hit best;
  long bestD = std::numeric_limits<long>::max();
  for (std::size_t li = 0; li < chart.lines.size(); ++li) {
    const std::vector<Point>& pts = chart.lines[li].points;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (!InSpan(pts[i].ms, start, end)) continue;
      const long dx = XOf(pts[i].ms, start, end, plot) - pt.x;
      if (std::labs(dx) > kNearPx) continue;
      const long dy = YOf(pts[i].value, scale, plot) - pt.y;
      const long d = dx * dx + dy * dy;
      if (d < bestD) {
        bestD = d;
        best = {static_cast<int>(li), i};
      }
    }
  }
  return best;
}

std::string HoverText(const Chart& chart, const Hit& hit, std::int64_t epochOffsetMs) {
  // A Hit that points to no line, or beyond the chart's data, yields an empty text, which
  // UpdateAccessibleText takes as nothing pointed.
  if (hit.line < 0 || static_cast<std::size_t>(hit.line) >= chart.lines.size()) return "";
  const Line& l = chart.lines[static_cast<std::size_t>(hit.line)];
  if (hit.point >= l.points.size()) return "";
  const Point& p = l.points[hit.point];
  // Sample times run on a clock of their own; adding the offset turns them into milliseconds since
  // the epoch, then seconds, shown in local time.
  const std::time_t t = static_cast<std::time_t>((static_cast<std::int64_t>(p.ms) + epochOffsetMs) / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char when[16];
  std::snprintf(when, sizeof when, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return std::string(when) + "  " + l.name + ": " + ValueText(p.value, chart.unit);
}

}  // namespace wc::plot

// ---------------------------------------------------------------------------
// The control

using namespace wc::plot;

void CHistoryPlot::SetChart(Chart chart, std::uint64_t start, std::uint64_t end, std::int64_t epochOffsetMs) {
  // The point under the mouse stays the one of the same line and time.
  std::uint64_t hoverMs = 0;
  // Indexes mean nothing in the new chart, so the line's name and the sample's time are saved
  // before m_chart is replaced.
  std::string hoverLine;
  if (m_hover.line >= 0) {
    // No range check here or in Paint: m_hover must be either empty or a valid index into m_chart.
    // That is why the chart and the hover have to change together.
    const Line& l = m_chart.lines[static_cast<std::size_t>(m_hover.line)];
    hoverMs = l.points[m_hover.point].ms;
    hoverLine = l.name;
  }
  m_chart = std::move(chart);
  m_ullStart = start;
  // Keeps the span at least 1 ms long, so the time axis has a length even when start and end are
  // equal.
  m_ullEnd = std::max(end, start + 1);
  m_llEpochOffsetMs = epochOffsetMs;
  // Cleared first, so a sample that has dropped out of the chart or the span ends up unpointed.
  m_hover = Hit{};
  if (!hoverLine.empty()) {
    for (std::size_t li = 0; li < m_chart.lines.size(); ++li) {
      const Line& l = m_chart.lines[li];
      if (l.name != hoverLine) continue;
      for (std::size_t i = 0; i < l.points.size(); ++i)
        if (l.points[i].ms == hoverMs && InSpan(hoverMs, m_ullStart, m_ullEnd)) m_hover = {static_cast<int>(li), i};
    }
  }
  UpdateAccessibleText();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

std::string CHistoryPlot::HoverText() const { return wc::plot::HoverText(m_chart, m_hover, m_llEpochOffsetMs); }

// Gives screen readers in words what Paint shows in pixels. The pointed sample comes before the
// summary, so it is heard first as the keys move along.
void CHistoryPlot::UpdateAccessibleText() {
  QWidget* w = widget();
  if (!w) return;
  w->setAccessibleName(QS(m_chart.title));
  const std::string hover = HoverText();
  std::string text = SummaryText(m_chart, m_ullStart, m_ullEnd);
  if (!hover.empty()) text = hover + ". " + text;
  w->setAccessibleDescription(QS(text));
}

// Measures with the widget's font, the same one OnPaint sets on the painter. If the two differed,
// the mouse would point beside the drawn samples.
Layout CHistoryPlot::LayoutOf(const CRect& client) const {
  QWidget* w = widget();
  const QFontMetrics fm = w ? w->fontMetrics() : QFontMetrics(QFont());
  int legend = 0;
  if (m_chart.legend) {
    for (const Line& l : m_chart.lines) legend = std::max(legend, fm.horizontalAdvance(QS(l.name)));
    for (const LegendMark& m : m_chart.legendMarks) legend = std::max(legend, fm.horizontalAdvance(QS(m.name)));
    // Two line heights are added for the swatch and its spacing, and the legend never takes more
    // than a third of the width; longer names are elided in Paint.
    legend = std::min(legend + fm.height() * 2, client.Width() / 3);
  }
  const Scale scale = ScaleFor(m_chart, m_ullStart, m_ullEnd);
  char top[48];
  // Only the top value is measured, with one decimal, as the stand-by width for the axis labels.
  std::snprintf(top, sizeof top, "%.1f %s", scale.hi, m_chart.unit.c_str());
  const int label = fm.horizontalAdvance(QS(top));
  return LayoutFor(client, fm.height(), label, legend);
}

// Paints back to front: background, grid, markers, lines, legend, then the pointed sample on top.
void CHistoryPlot::Paint(QPainter& p, const CRect& client) const {
  const QColor bg = Q(GetSysColor(COLOR_WINDOW));
  const QColor fg = Q(GetSysColor(COLOR_WINDOWTEXT));
  // With black text on a white background this is 82 percent white, a faint grey; the frame below
  // comes out darker at 55 percent.
  const QColor grid = Mix(fg, bg, 0.18);
  const QColor frame = Mix(fg, bg, 0.45);
  const QFontMetrics fm = p.fontMetrics();
  const Layout lay = LayoutOf(client);
  const CRect& pl = lay.plot;
  const Scale scale = ScaleFor(m_chart, m_ullStart, m_ullEnd);
  const QRect plotQ(pl.left, pl.top, pl.Width(), pl.Height());

  p.fillRect(QRect(client.left, client.top, client.Width(), client.Height()), bg);
  p.setPen(fg);
  p.drawText(QRect(lay.title.left, lay.title.top, lay.title.Width(), lay.title.Height()),
             Qt::AlignLeft | Qt::AlignVCenter, QS(m_chart.title));

  // Grid and value labels.
  for (double v = scale.lo; v <= scale.hi + scale.step * 1e-6; v += scale.step) {
    // The loop adds the step repeatedly, so the sum may end slightly above the top; its tolerance
    // of a millionth of a step keeps the topmost grid line from being lost.
    const int y = YOf(v, scale, pl);
    p.setPen(QPen(grid, 1));
    p.drawLine(pl.left, y, pl.right - 1, y);
    p.setPen(fg);
    // Whole steps need no decimals on the axis.
    const bool whole = std::fabs(scale.step - std::round(scale.step)) < 1e-9;
    char buf[48];
    std::snprintf(buf, sizeof buf, whole ? "%.0f %s" : "%.1f %s", v, m_chart.unit.c_str());
    const QString t = QS(buf);
    p.drawText(QRect(client.left, y - fm.height() / 2, pl.left - 4 - client.left, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, t);
  }
  // Time ticks.
  const int maxTicks = std::max(2, pl.Width() / std::max(1, fm.horizontalAdvance("-00 min") * 2));
  // maxTicks allots each tick twice the width of a typical label, so labels do not run together:
  // 350 pixels with 50 pixel labels allow 3 ticks.
  for (const TimeTick& t : TimeTicks(m_ullStart, m_ullEnd, maxTicks)) {
    const int x = XOf(t.ms, m_ullStart, m_ullEnd, pl);
    p.setPen(QPen(grid, 1));
    p.drawLine(x, pl.top, x, pl.bottom - 1);
    p.setPen(fg);
    const int w = fm.horizontalAdvance(QS(t.label));
    // Labels at the ends are shifted inwards instead of being cut off by the window's edge.
    const int left = std::clamp(x - w / 2, client.left, client.right - w);
    p.drawText(QRect(left, pl.bottom + 2, w + 1, fm.height()), Qt::AlignCenter, QS(t.label));
  }
  p.setPen(QPen(frame, 1));
  p.setBrush(Qt::NoBrush);
  // A one pixel pen draws a rectangle one pixel wider and taller than its QRect, hence the
  // adjustment.
  p.drawRect(plotQ.adjusted(0, 0, -1, -1));

  // Event markers: a dashed line over the plot and a small triangle on the time axis.
  p.setRenderHint(QPainter::Antialiasing, true);
  // Marks closer together than a triangle's width stack upwards, so each shows.
  int lastX = std::numeric_limits<int>::min() / 2, stack = 0;
  for (const Marker& m : m_chart.markers) {
    if (m.ms < m_ullStart || m.ms > m_ullEnd) continue;
    const int x = XOf(m.ms, m_ullStart, m_ullEnd, pl);
    QPen pen(Q(m.colour), 1.5, Qt::DashLine);
    p.setPen(pen);
    p.drawLine(At(x, pl.top), At(x, pl.bottom - 1));
    const double s = fm.height() / 3.0;
    // Compared with the previous mark, so a dense series keeps climbing. With a font height of 15,
    // s is 5 and the limit 10 pixels: marks at x 100, 106 and 130 get stack 0, 1 and 0, and the
    // second triangle, 8 pixels high, is raised by 9. Markers are expected in time order. lastX
    // starts at half the minimum so that this subtraction cannot overflow.
    stack = x - lastX < 2 * s ? stack + 1 : 0;
    lastX = x;
    const double base = pl.bottom - 1 - stack * s * 1.8;
    QPainterPath tri;
    tri.moveTo(x, base - s * 1.6);
    tri.lineTo(x - s, base);
    tri.lineTo(x + s, base);
    tri.closeSubpath();
    p.fillPath(tri, Q(m.colour));
  }

  // Lines: thin ones first, so the thick one is on top.
  p.save();
  // Thick pens and dots on the plot's edge would otherwise spill over the frame and labels.
  p.setClipRect(plotQ);
  for (int pass = 0; pass < 2; ++pass) {
    for (const Line& l : m_chart.lines) {
      if (l.thick != (pass == 1)) continue;
      QPen pen(Q(l.colour), PenWidth(l.thick));
      // Bevelled joins: round ones cost the stroker an arc at each of thousands of vertices.
      pen.setCapStyle(Qt::FlatCap);
      pen.setJoinStyle(Qt::BevelJoin);
      p.setPen(pen);
      for (const auto& [first, last] : Runs(l.points, m_chart.gapMs, m_ullStart, m_ullEnd)) {
        // A polyline with one point draws nothing, so a reading with gaps on both sides is shown
        // as a dot.
        if (first == last) {
          const Point& pt = l.points[first];
          p.setBrush(Q(l.colour));
          const double r = PenWidth(l.thick);
          p.drawEllipse(At(XOf(pt.ms, m_ullStart, m_ullEnd, pl), YOf(pt.value, scale, pl)), r, r);
          p.setBrush(Qt::NoBrush);
          continue;
        }
        const std::vector<CPoint> px = PixelPath(l.points, first, last, m_ullStart, m_ullEnd, pl, scale);
        QPolygonF poly;
        poly.reserve(static_cast<int>(px.size()));
        for (const CPoint& q : px) poly << At(q.x, q.y);
        p.drawPolyline(poly);
      }
    }
  }
  // Removes the clip before the legend and hover box are drawn. Antialiasing was switched on
  // before save(), so it stays on.
  p.restore();

  // Checking the first line alone settles the usual case; the other lines are scanned only when it
  // has nothing in the span. The text appears only if no line has a sample there.
  if (m_chart.lines.empty() || Runs(m_chart.lines.front().points, m_chart.gapMs, m_ullStart, m_ullEnd).empty()) {
    bool any = false;
    for (const Line& l : m_chart.lines) any = any || !Runs(l.points, m_chart.gapMs, m_ullStart, m_ullEnd).empty();
    if (!any && !m_chart.empty.empty()) {
      p.setPen(frame);
      p.drawText(plotQ, Qt::AlignCenter | Qt::TextWordWrap, QS(m_chart.empty));
    }
  }

  // Legend: a swatch as thick as the line, then the name.
  if (m_chart.legend && !lay.legend.IsRectEmpty()) {
    int y = lay.legend.top + fm.height() / 2;
    for (const Line& l : m_chart.lines) {
      // An entry that would not fit at full height is left out, along with those after it.
      if (y + fm.height() > lay.legend.bottom) break;
      const int cy = y + fm.height() / 2;
      p.setPen(QPen(Q(l.colour), PenWidth(l.thick), Qt::SolidLine, Qt::RoundCap));
      p.drawLine(At(lay.legend.left, cy), At(lay.legend.left + fm.height(), cy));
      p.setPen(fg);
      QFont f = p.font();
      f.setBold(l.thick);
      p.setFont(f);
      p.drawText(QRect(lay.legend.left + fm.height() + 4, y, lay.legend.Width() - fm.height() - 4, fm.height()),
                 Qt::AlignLeft | Qt::AlignVCenter,
                 fm.elidedText(QS(l.name), Qt::ElideRight, lay.legend.Width() - fm.height() - 4));
      // Back to the normal weight, because the painter's font carries over to the following
      // entries and to the hover box.
      f.setBold(false);
      p.setFont(f);
      y += fm.height() + 2;
    }
    for (const LegendMark& m : m_chart.legendMarks) {
      if (y + fm.height() > lay.legend.bottom) break;
      const double sz = fm.height() / 3.0;
      // Centred under the line swatches and shaped like the event marker, with names starting at
      // the same x as the line names.
      const double cx = lay.legend.left + fm.height() / 2.0, by = y + fm.height() * 0.8;
      QPainterPath tri;
      tri.moveTo(cx, by - sz * 1.6);
      tri.lineTo(cx - sz, by);
      tri.lineTo(cx + sz, by);
      tri.closeSubpath();
      p.fillPath(tri, Q(m.colour));
      p.setPen(fg);
      p.drawText(QRect(lay.legend.left + fm.height() + 4, y, lay.legend.Width() - fm.height() - 4, fm.height()),
                 Qt::AlignLeft | Qt::AlignVCenter,
                 fm.elidedText(QS(m.name), Qt::ElideRight, lay.legend.Width() - fm.height() - 4));
      y += fm.height() + 2;
    }
  }

  // The pointed sample: a ring on it, a cursor line, and its time and value.
  if (m_hover.line >= 0) {
    const Line& l = m_chart.lines[static_cast<std::size_t>(m_hover.line)];
    const Point& pt = l.points[m_hover.point];
    const int x = XOf(pt.ms, m_ullStart, m_ullEnd, pl), y = YOf(pt.value, scale, pl);
    p.setPen(QPen(frame, 1, Qt::DotLine));
    p.drawLine(x, pl.top, x, pl.bottom - 1);
    p.setPen(QPen(fg, 1.5));
    p.setBrush(Q(l.colour));
    p.drawEllipse(At(x, y), 4, 4);
    const QString text = QS(HoverText());
    const int w = fm.horizontalAdvance(text) + 8, h = fm.height() + 4;
    // The box goes to the right of the sample unless it would pass the plot's edge. With x 280, a
    // width of 60 and the edge at 310, the right side would reach 348, so the box starts at 212
    // instead.
    int bx = x + 8 + w <= pl.right ? x + 8 : x - 8 - w;
    bx = std::max(bx, client.left);
    // The inner max keeps the upper bound from falling below the lower one in a low plot, as
    // std::clamp requires.
    const int by = std::clamp(y - h - 6, pl.top, std::max(pl.top, pl.bottom - h));
    p.setPen(QPen(frame, 1));
    p.setBrush(bg);
    p.drawRect(QRect(bx, by, w, h));
    p.setPen(fg);
    p.drawText(QRect(bx, by, w, h), Qt::AlignCenter, text);
  }
}

void CHistoryPlot::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (QPainter* p = dc.painter()) {
    p->save();
    // Must come before Paint, whose text sizes have to agree with LayoutOf.
    if (QWidget* w = widget()) p->setFont(w->font());
    Paint(*p, client);
    // The keyboard focus shows as a dotted frame, as on the classic controls.
    if (QWidget* w = widget(); w && w->hasFocus()) {
      p->setRenderHint(QPainter::Antialiasing, false);
      p->setPen(QPen(Q(GetSysColor(COLOR_WINDOWTEXT)), 1, Qt::DotLine));
      p->setBrush(Qt::NoBrush);
      p->drawRect(QRect(client.left, client.top, client.Width() - 1, client.Height() - 1));
    }
    p->restore();
  }
}

// Reports the background as done: Paint fills the whole client area itself, and erasing first
// would flicker.
BOOL CHistoryPlot::OnEraseBkgnd(CDC*) { return TRUE; }

// The focus frame is part of OnPaint, so gaining or losing the focus needs a repaint.
void CHistoryPlot::OnSetFocus(CWnd*) { Invalidate(FALSE); }
void CHistoryPlot::OnKillFocus(CWnd*) { Invalidate(FALSE); }

void CHistoryPlot::SetHover(const Hit& hit) {
  // Mouse moves mostly stay near the same sample; returning here spares a repaint and a rewrite of
  // the accessible text.
  if (hit.line == m_hover.line && hit.point == m_hover.point) return;
  m_hover = hit;
  UpdateAccessibleText();
  Invalidate(FALSE);
}

void CHistoryPlot::OnMouseMove(UINT, CPoint pt) {
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    // Leave tracking is spent once the mouse has left, so OnMouseLeave clears the flag and the
    // next move arms it again. If arming fails, the flag stays false and the next move retries.
    m_bTracking = TrackMouseEvent(&tme) != FALSE;
  }
  CRect client;
  GetClientRect(&client);
  const Layout lay = LayoutOf(client);
  SetHover(Nearest(m_chart, m_ullStart, m_ullEnd, lay.plot, ScaleFor(m_chart, m_ullStart, m_ullEnd), pt));
}

void CHistoryPlot::OnMouseLeave() {
  m_bTracking = false;
  SetHover(Hit{});
}

// Without this a dialog would use the arrow keys to move between its controls and OnKeyDown would
// not see them.
UINT CHistoryPlot::OnGetDlgCode() { return DLGC_WANTARROWS; }

LRESULT CHistoryPlot::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Escape lets go of a pointed sample first; with none, it is the window's.
  if (msg == WM_GETDLGCODE && wParam == VK_ESCAPE && m_hover.line >= 0) return DLGC_WANTALLKEYS;
  return CWnd::WindowProc(msg, wParam, lParam);
}

namespace {
// The indexes of a line's points within [start, end].
std::vector<std::size_t> PointsIn(const Line& line, std::uint64_t start, std::uint64_t end) {
  // Indexes come out ascending, so the first and last entries are the oldest and newest readings
  // in the span.
  std::vector<std::size_t> in;
  for (std::size_t i = 0; i < line.points.size(); ++i)
    if (line.points[i].ms >= start && line.points[i].ms <= end) in.push_back(i);
  return in;
}
}  // namespace

// Left, Right, Home and End move along one line, Up and Down change lines, and Escape lets go. The
// moves go through SetHover, so keyboard and mouse share one pointed sample.
void CHistoryPlot::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  // The line the keys walk: the pointed one, else the thick one, else the first.
  int li = m_hover.line;
  // The loop does not stop at a match, so with several thick lines the last one is taken.
  if (li < 0) {
    for (std::size_t i = 0; i < m_chart.lines.size(); ++i)
      if (m_chart.lines[i].thick) li = static_cast<int>(i);
    if (li < 0 && !m_chart.lines.empty()) li = 0;
  }
  if (li < 0) {
    CWnd::OnKeyDown(vk, repeat, flags);
    return;
  }
  if (vk == VK_UP || vk == VK_DOWN) {
    // The line above or below in the legend's order that has readings in the span,
    // at its reading nearest in time to the pointed one (or its last).
    const int step = vk == VK_UP ? -1 : 1;
    const bool pointed = m_hover.line >= 0;
    // With nothing pointed the reference time is the end of the span, which makes the nearest
    // reading the last one.
    const std::uint64_t at = pointed ? m_chart.lines[static_cast<std::size_t>(li)].points[m_hover.point].ms : m_ullEnd;
    const auto dist = [at](std::uint64_t ms) { return ms > at ? ms - at : at - ms; };
    // With nothing pointed the search starts at the default line itself, not beside it. It skips
    // lines without readings and stops at either end without wrapping round, leaving the pointed
    // sample as it was.
    for (int next = pointed ? li + step : li; next >= 0 && next < static_cast<int>(m_chart.lines.size());
         next += step) {
      const Line& l = m_chart.lines[static_cast<std::size_t>(next)];
      const std::vector<std::size_t> in = PointsIn(l, m_ullStart, m_ullEnd);
      if (in.empty()) continue;
      std::size_t best = in.back();
      for (std::size_t i : in)
        if (dist(l.points[i].ms) < dist(l.points[best].ms)) best = i;
      SetHover({next, best});
      return;
    }
    return;
  }
  const std::vector<std::size_t> in = PointsIn(m_chart.lines[static_cast<std::size_t>(li)], m_ullStart, m_ullEnd);
  if (in.empty()) return;
  auto at = std::find(in.begin(), in.end(), m_hover.point);
  // The line has to match as well, because an empty Hit still carries a point index that could
  // occur in the list.
  const bool pointed = m_hover.line == li && at != in.end();
  // With nothing pointed yet, Left or Right only selects the newest reading; moving starts with
  // the next press.
  std::size_t pos = pointed ? static_cast<std::size_t>(at - in.begin()) : in.size() - 1;
  switch (vk) {
    case VK_LEFT: if (pointed && pos > 0) --pos; break;
    case VK_RIGHT: if (pointed && pos + 1 < in.size()) ++pos; break;
    case VK_HOME: pos = 0; break;
    case VK_END: pos = in.size() - 1; break;
    case VK_ESCAPE: SetHover(Hit{}); return;
    default: CWnd::OnKeyDown(vk, repeat, flags); return;
  }
  // pos counts within the readings in the span; in[pos] turns it back into an index into the
  // line's full list, which is what a Hit holds.
  SetHover({li, in[pos]});
}
