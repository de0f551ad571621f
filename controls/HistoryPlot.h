// A painted time plot: lines of values over a span of time, event markers on the
// time axis, a legend, and the value under the mouse (or the arrow keys). What it
// shows is handed over whole as a Chart; the geometry (scales, ticks, where a
// point lands, which runs of points are joined, which line is thick) is in pure
// functions below, apart from the painting.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/toolkit.h"

class QPainter;

namespace wc::plot {

struct Point {
  std::uint64_t ms = 0;
  double value = 0;
};

struct Line {
  std::string name;
  COLORREF colour = 0;
  bool thick = false;  // the line to follow (the connected access point)
  std::vector<Point> points;  // in time order
};

struct Marker {
  std::uint64_t ms = 0;
  COLORREF colour = 0;
  std::string label;  // "connect", shown in the hover text
};

// A kind of marker as the legend names it.
struct LegendMark {
  std::string name;
  COLORREF colour = 0;
};

struct Chart {
  std::string title;  // also the control's accessible name
  std::string unit;   // "%", "kbit/s"
  bool fixedScale = false;  // lo-hi as given; otherwise 0 to a round value above the data
  double lo = 0, hi = 100;
  std::uint64_t gapMs = 5000;  // points further apart than this are not joined
  std::vector<Line> lines;
  std::vector<Marker> markers;
  bool legend = false;  // names of the lines (and the marks below) at the right
  std::vector<LegendMark> legendMarks;
  std::string empty;    // what the plot says when it has nothing in the span
};

struct Scale {
  double lo = 0, hi = 1, step = 1;
};
// From lo to the first round value at or above hi, in 2-6 steps of 1, 2, 2.5 or
// 5 x 10^n; hi at or below lo gives the scale 0-1.
Scale NiceScale(double lo, double hi);
// The chart's scale over the points within [start, end].
Scale ScaleFor(const Chart& chart, std::uint64_t start, std::uint64_t end);

struct TimeTick {
  std::uint64_t ms = 0;
  std::string label;  // "now", "-30 s", "-5 min"
};
// Ticks back from end at the smallest round step (15 s ... 15 min) that gives at
// most maxTicks of them within [start, end].
std::vector<TimeTick> TimeTicks(std::uint64_t start, std::uint64_t end, int maxTicks);

struct Layout {
  CRect title, plot, legend;
};
// The parts of a client: a title row, the plot with room for the value labels at
// its left and the time labels under it, the legend column at the right (none
// when legendWidth is 0).
Layout LayoutFor(const CRect& client, int lineHeight, int labelWidth, int legendWidth);

int XOf(std::uint64_t ms, std::uint64_t start, std::uint64_t end, const CRect& plot);
int YOf(double value, const Scale& scale, const CRect& plot);
// Pen width in logical pixels (the painter scales them for the screen).
double PenWidth(bool thick);

// Runs of points to join, as [first, last] indexes: only points within [start,
// end], split where two neighbours lie more than gapMs apart.
std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::vector<Point>& points, std::uint64_t gapMs,
                                                      std::uint64_t start, std::uint64_t end);

// The pixels of points[first..last] to draw: per pixel column only the first, the
// lowest, the highest and the last of the points that fall into it, in time order
// (the line looks the same, with a few points per column however many readings).
std::vector<CPoint> PixelPath(const std::vector<Point>& points, std::size_t first, std::size_t last,
                              std::uint64_t start, std::uint64_t end, const CRect& plot, const Scale& scale);

struct Summary {
  bool any = false;
  double current = 0, min = 0, max = 0, mean = 0;
};
Summary Summarize(const Line& line, std::uint64_t start, std::uint64_t end);
// "62 %", "1234.5 kbit/s".
std::string ValueText(double value, const std::string& unit);
// One sentence per line: "Signal: current 62 %, min 40 %, max 80 %, mean 61 %.";
// "Signal: no readings." for a line without points in the span; the chart's
// empty text when it has no lines.
std::string SummaryText(const Chart& chart, std::uint64_t start, std::uint64_t end);

struct Hit {
  int line = -1;  // -1: nothing near
  std::size_t point = 0;
};
// The point within the span nearest to pt (by its distance on screen), among those
// at most 40 pixels away in time.
Hit Nearest(const Chart& chart, std::uint64_t start, std::uint64_t end, const CRect& plot, const Scale& scale,
            CPoint pt);
// "10:42:31  Signal: 62 %" in local time (the loop's ms plus epochOffsetMs).
std::string HoverText(const Chart& chart, const Hit& hit, std::int64_t epochOffsetMs);

}  // namespace wc::plot

class CHistoryPlot : public CWnd {
 public:
  void SetChart(wc::plot::Chart chart, std::uint64_t start, std::uint64_t end, std::int64_t epochOffsetMs);
  const wc::plot::Chart& GetChart() const { return m_chart; }
  // What the hover box shows now; empty when nothing is pointed at.
  std::string HoverText() const;

  // Paints the whole control into a painter over a client of that size.
  void Paint(QPainter& p, const CRect& client) const;

  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnMouseMove(UINT flags, CPoint pt) override;
  void OnMouseLeave() override;
  // Left and right step the pointed sample along the pointed (else the thick, else
  // the first) line; Home and End go to its first and last one; Up and Down move to
  // the line above or below in the legend, at the reading nearest in time; Escape
  // lets go (and only then is the window's again).
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  UINT OnGetDlgCode() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;

 private:
  wc::plot::Layout LayoutOf(const CRect& client) const;
  void SetHover(const wc::plot::Hit& hit);
  void UpdateAccessibleText();

  wc::plot::Chart m_chart;
  std::uint64_t m_ullStart = 0, m_ullEnd = 1;
  std::int64_t m_llEpochOffsetMs = 0;
  wc::plot::Hit m_hover;
  bool m_bTracking = false;
};
