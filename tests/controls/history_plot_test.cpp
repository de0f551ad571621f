// The time plot: its geometry as tables of named cases, then a fixed chart
// rendered off screen and read back: the lines where the geometry puts them, the
// connected line thicker, the event marker on its time, on a light and a dark
// palette and at twice the pixel density.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "controls/HistoryPlot.h"

namespace {

using namespace wc::plot;

// ---------------------------------------------------------------------------
// Geometry

TEST(HistoryPlotGeometry, NiceScale) {
  // Pairs a value range with the top and step expected from it. The top is the first multiple of
  // the step that reaches hi: 101 with step 20 needs 5.05 steps, so 6 are taken and the top is
  // 120. An empty range, 0 to 0, still yields a usable scale of 0 to 1, which keeps the division
  // by the step below meaningful.
  struct Case {
    const char* name;
    double lo, hi;
    double wantHi, wantStep;
  } cases[] = {
      {"percent", 0, 100, 100, 20},
      {"a little over a round value", 0, 101, 120, 20},
      {"throughput", 0, 730, 800, 200},
      {"small rates", 0, 3.2, 4, 1},
      {"fractions", 0, 0.07, 0.08, 0.02},
      {"one", 0, 1, 1, 0.2},
      {"nothing", 0, 0, 1, 0.5},
  };
  for (const Case& c : cases) {
    const Scale s = NiceScale(c.lo, c.hi);
    EXPECT_DOUBLE_EQ(s.lo, c.lo) << c.name;
    EXPECT_NEAR(s.hi, c.wantHi, 1e-9) << c.name;
    EXPECT_NEAR(s.step, c.wantStep, 1e-9) << c.name;
    // Caps the grid at six steps. The 101 case sits exactly on the limit, 120 / 20, so the small
    // allowance keeps rounding in the division from failing it.
    EXPECT_LE((s.hi - s.lo) / s.step, 6.0 + 1e-9) << c.name;
  }
}

// Labels count back from the end of the span, and the step settles their unit: two minutes in 60 s
// steps reads in minutes, in 30 s steps in seconds. maxTicks is a ceiling, not a target: an hour
// with room for 8 gets 7 ticks, ten minutes apart.
TEST(HistoryPlotGeometry, TimeTicks) {
  struct Case {
    const char* name;
    std::uint64_t span;
    int maxTicks;
    std::vector<std::string> labels;
  } cases[] = {
      {"two minutes", 120000, 3, {"-2 min", "-1 min", "now"}},
      {"two minutes, room for more", 120000, 6, {"-120 s", "-90 s", "-60 s", "-30 s", "now"}},
      {"ten minutes", 600000, 6, {"-10 min", "-8 min", "-6 min", "-4 min", "-2 min", "now"}},
      {"an hour", 3600000, 8, {"-60 min", "-50 min", "-40 min", "-30 min", "-20 min", "-10 min", "now"}},
      {"an hour, little room", 3600000, 3, {"-60 min", "-30 min", "now"}},
  };
  // Must be at least the longest span, 3600000, or the unsigned end - c.span would wrap. It is no
  // whole minute (166 min 40 s), so ticks placed on round clock times instead of counted from the
  // end would fail.
  const std::uint64_t end = 10'000'000;
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const TimeTick& t : TimeTicks(end - c.span, end, c.maxTicks)) got.push_back(t.label);
    EXPECT_EQ(got, c.labels) << c.name;
    const auto ticks = TimeTicks(end - c.span, end, c.maxTicks);
    // Both edges of the span carry a tick, which works out here because every span in the table is
    // a whole multiple of its step.
    EXPECT_EQ(ticks.back().ms, end) << c.name;
    EXPECT_EQ(ticks.front().ms, end - c.span) << c.name;
  }
}

TEST(HistoryPlotGeometry, PointsOnThePlot) {
  // The right and bottom edges are exclusive, so the last pixels are column 240 and row 120. That
  // leaves 200 intervals across and 100 down: time 2000 is halfway, 40 + 100 = 140, and value 50
  // lands on row 120 - 50 = 70.
  const CRect plot(40, 20, 241, 121);  // 201 x 101 pixels
  const Scale pct{0, 100, 20};
  struct Case {
    const char* name;
    std::uint64_t ms;
    double value;
    int x, y;
  } cases[] = {
      {"start, bottom", 1000, 0, 40, 120},
      {"end, top", 3000, 100, 240, 20},
      {"middle", 2000, 50, 140, 70},
      {"above the scale is kept on the plot", 2000, 150, 140, 20},
      {"below the scale too", 2000, -5, 140, 120},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XOf(c.ms, 1000, 3000, plot), c.x) << c.name;
    EXPECT_EQ(YOf(c.value, pct, plot), c.y) << c.name;
  }
  // The thick pen is at least twice the thin one; the subtracted epsilon lets exactly twice pass a
  // strict comparison.
  EXPECT_GT(PenWidth(true), 2 * PenWidth(false) - 1e-9) << "the connected line stands out";
}

TEST(HistoryPlotGeometry, Layout) {
  // The numbers after the client area are the text height, the width of the value labels and the
  // legend width, in the order LayoutNow passes them further down.
  const Layout l = LayoutFor(CRect(0, 0, 400, 200), 12, 30, 100);
  EXPECT_LT(l.title.bottom, l.plot.top);
  EXPECT_GE(l.plot.left, 30) << "room for the value labels";
  EXPECT_LE(l.plot.bottom + 12, 200) << "room for the time labels";
  EXPECT_LT(l.plot.right, l.legend.left);
  EXPECT_LE(l.legend.right, 400);
  // A legend width of 0 means no legend: its rectangle is empty and the plot widens into the freed
  // room.
  const Layout none = LayoutFor(CRect(0, 0, 400, 200), 12, 30, 0);
  EXPECT_TRUE(none.legend.IsRectEmpty());
  EXPECT_GT(none.plot.right, l.plot.right);
}

// Each run is a pair of first and last index, both inclusive, so a lone reading is {5, 5}. The
// spacings here are 1500, 1500, 16000, 1500 and 18500 ms: a gap of 5000 splits at the two large
// ones, a gap of 20000 at none. The last case has a span that falls wholly between the readings at
// 4000 and 20000.
TEST(HistoryPlotGeometry, RunsBreakAtGapsAndTheSpan) {
  const std::vector<Point> pts = {{1000, 1}, {2500, 1}, {4000, 1}, {20000, 1}, {21500, 1}, {40000, 1}};
  struct Case {
    const char* name;
    std::uint64_t gap, start, end;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
  } cases[] = {
      {"a gap splits", 5000, 0, 50000, {{0, 2}, {3, 4}, {5, 5}}},
      {"a wide gap joins", 20000, 0, 50000, {{0, 5}}},
      {"the span cuts", 5000, 2000, 30000, {{1, 2}, {3, 4}}},
      {"nothing in the span", 5000, 5000, 19000, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Runs(pts, c.gap, c.start, c.end), c.runs) << c.name;
}

TEST(HistoryPlotGeometry, PixelPathKeepsEachColumnsExtremes) {
  // 11 pixels for 10 s: one column per second.
  const CRect plot(0, 0, 11, 101);
  const Scale pct{0, 100, 20};
  // Rows are 100 minus the value. In column 3 the values 50, 90, 10, 60, 40 keep first 50, highest
  // 90, lowest 10 and last 40, giving rows 50, 10, 90, 60; the 60 at 3300 is dropped. A reading
  // that fills two roles appears once, so the last case, where the highest is also the last, has
  // three pixels.
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::vector<std::pair<int, int>> pixels;  // (x, y)
  } cases[] = {
      {"one point per column is kept as it is", {{0, 0}, {1000, 50}, {2000, 100}}, {{0, 100}, {1, 50}, {2, 0}}},
      {"first, lowest, highest, last of a column, in time order",
       {{3000, 50}, {3100, 90}, {3200, 10}, {3300, 60}, {3400, 40}, {4000, 50}},
       {{3, 50}, {3, 10}, {3, 90}, {3, 60}, {4, 50}}},
      {"a column of equal values is one pixel", {{5000, 20}, {5100, 20}, {5200, 20}}, {{5, 80}}},
      {"the lowest first when it came first", {{6000, 50}, {6100, 10}, {6200, 90}}, {{6, 50}, {6, 90}, {6, 10}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> got;
    // The two indexes are the first and last point, inclusive, as Runs returns them. size() - 1
    // needs a list that isn't empty, which holds for each case above.
    for (const CPoint& p : PixelPath(c.points, 0, c.points.size() - 1, 0, 10000, plot, pct)) got.emplace_back(p.x, p.y);
    EXPECT_EQ(got, c.pixels) << c.name;
  }
}

TEST(HistoryPlotGeometry, SummaryText) {
  Chart chart;
  chart.unit = "%";
  chart.empty = "No readings yet.";
  EXPECT_EQ(SummaryText(chart, 0, 10000), "No readings yet.");
  // The reading at 90000 lies outside the span 0 to 10000 and must not count. With it, the current
  // value and the minimum would both be 10; without it, the mean is (40 + 80 + 60) / 3 = 60.
  chart.lines = {{"Signal", 0, true, {{1000, 40}, {2000, 80}, {3000, 60}, {90000, 10}}},
                 {"Link quality", 0, false, {}}};
  EXPECT_EQ(SummaryText(chart, 0, 10000),
            "Signal: current 60 %, min 40 %, max 80 %, mean 60 %. Link quality: no readings.");
  chart.unit = "kbit/s";
  // Values are shown with at most one decimal. 12.25 is exact in binary, a true tie, and is
  // expected as 12.2; the mean, 6.375, becomes 6.4. Current is the latest reading, not the
  // largest.
  chart.lines = {{"Receive", 0, false, {{1000, 12.25}, {2000, 0.5}}}};
  EXPECT_EQ(SummaryText(chart, 0, 10000),
            "Receive: current 0.5 kbit/s, min 0.5 kbit/s, max 12.2 kbit/s, mean 6.4 kbit/s.");
}

TEST(HistoryPlotGeometry, NearestAndHoverText) {
  // The readout shows a clock time, so the zone is pinned to UTC, and tzset makes the C library
  // take up the change. Otherwise the expected texts would depend on the machine.
  setenv("TZ", "UTC", 1);
  tzset();
  const CRect plot(0, 0, 201, 101);
  const Scale pct{0, 100, 20};
  Chart chart;
  chart.unit = "%";
  chart.lines = {{"home", 0, true, {{0, 80}, {1000, 80}, {2000, 80}}}, {"cafe", 0, false, {{1000, 20}}}};
  // One pixel is 10 ms across and one percent down, so home lies on row 20 and cafe on row 80.
  // Column 104 is 1040 ms, nearest to the reading at 1000, and row 75 is closer to cafe; column
  // 199 is 1990 ms and takes the reading at 2000.
  struct Case {
    const char* name;
    CPoint pt;
    int line;
    std::size_t point;
    const char* text;
  } cases[] = {
      {"on the upper line", CPoint(100, 22), 0, 1, "00:00:01  home: 80 %"},
      {"near the lower one", CPoint(104, 75), 1, 0, "00:00:01  cafe: 20 %"},
      {"at the end", CPoint(199, 30), 0, 2, "00:00:02  home: 80 %"},
  };
  for (const Case& c : cases) {
    const Hit h = Nearest(chart, 0, 2000, plot, pct, c.pt);
    EXPECT_EQ(h.line, c.line) << c.name;
    EXPECT_EQ(h.point, c.point) << c.name;
    EXPECT_EQ(HoverText(chart, h, 0), c.text) << c.name;
  }
  // Leaves a single reading in column 0 while the pointer is at column 150. A hit must be near in
  // time as well, so the line is -1 rather than the only reading there is.
  chart.lines.pop_back();
  chart.lines[0].points = {{0, 50}};
  EXPECT_EQ(Nearest(chart, 0, 2000, plot, pct, CPoint(150, 50)).line, -1) << "nothing within reach in time";
  EXPECT_EQ(HoverText(chart, Hit{}, 0), "");
}

// ---------------------------------------------------------------------------
// The rendered plot

constexpr UINT kTemplate = 9201;
constexpr int kPlotId = 100;
// The three colours must stay far apart for the pixel checks. The closest pair, thick and marker,
// differ by 15 + 64 + 161 = 240 summed over the channels, against a tolerance of 40 in Near.
constexpr COLORREF kThick = RGB(0x25, 0x63, 0xEB);
constexpr COLORREF kThin = RGB(0xEA, 0x58, 0x0C);
constexpr COLORREF kMarker = RGB(0x16, 0xA3, 0x4A);

// Compares the sum of the channel differences. A thin-line pixel blended half with white is about
// 215 away and doesn't match, so the runs measured below count the solid part of a line, not its
// soft edges.
bool Near(QRgb p, COLORREF c, int tolerance = 40) {
  return std::abs(qRed(p) - GetRValue(c)) + std::abs(qGreen(p) - GetGValue(c)) + std::abs(qBlue(p) - GetBValue(c)) <=
         tolerance;
}

// The longest vertical run of colour c in column x.
int RunAt(const QImage& img, int x, COLORREF c) {
  int best = 0, run = 0;
  // height() and pixel() work in device pixels, so a caller with a high density image must scale
  // the column it passes in.
  for (int y = 0; y < img.height(); ++y) {
    run = Near(img.pixel(x, y), c) ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// The middle row of the longest run of colour c in column x, -1 when none.
int RunMiddle(const QImage& img, int x, COLORREF c) {
  int best = 0, run = 0, mid = -1;
  for (int y = 0; y < img.height(); ++y) {
    run = Near(img.pixel(x, y), c) ? run + 1 : 0;
    // Strictly greater, so the first of several equally long runs wins.
    if (run > best) {
      best = run;
      // Recomputed as the run grows. A run of 3 ending at row 51 gives 50; a run of 2 ending there
      // gives 51, the lower of its rows, which is one reason the callers allow a pixel of
      // difference.
      mid = y - (run - 1) / 2;
    }
  }
  return mid;
}

// Hosts the real control in a dialog with a known chart, so tests can compare grabbed pixels and
// readouts with what the geometry functions predict. SetUp and TearDown also handle two pieces of
// application-wide state, the message loop and the palette.
class HistoryPlotRender : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    InstallLoop(&loop_);
    // Kept because the dark palette test replaces the palette of the whole application; TearDown
    // puts it back for later tests.
    palette_ = QApplication::palette();
    DialogTemplate t;
    t.id = kTemplate;
    t.cx = 300;
    t.cy = 150;
    t.style = WS_POPUP;
    // A placeholder of the custom kind; plot_ takes it over by its id in SubclassDlgItem, so the
    // ids must agree.
    t.controls = {{ControlKind::Custom, kPlotId, "", 5, 5, 250, 120, WS_TABSTOP}};
    Resources::instance().addDialog(t);
    ASSERT_TRUE(dlg_.Create(kTemplate));
    ASSERT_TRUE(plot_.SubclassDlgItem(kPlotId, &dlg_));
    // Has to be set before show(): the widget then counts as shown and can be rendered, but no
    // window appears.
    dlg_.widget()->setAttribute(Qt::WA_DontShowOnScreen, true);
    dlg_.widget()->show();
    plot_.MoveWindow(0, 0, 400, 200);
    // Ten minutes of two steady lines, an event at the sixth minute.
    chart_.title = "Signal";
    chart_.unit = "%";
    // Fixes the axis at 0 to 100, because the tests work out rows with Scale{0, 100, 20}; a scale
    // fitted to the data would move the lines.
    chart_.fixedScale = true;
    chart_.lo = 0;
    chart_.hi = 100;
    chart_.gapMs = 10000;
    Line thick{"home", kThick, true, {}}, thin{"cafe", kThin, false, {}};
    // Gives 401 readings across fewer than 400 columns, so columns share readings, and their 1500
    // ms spacing stays well below gapMs, so the lines don't break.
    for (std::uint64_t t = 0; t <= kEnd; t += 1500) {
      thick.points.push_back({t, 75});
      thin.points.push_back({t, 25});
    }
    chart_.lines = {thin, thick};
    chart_.markers = {{kEvent, kMarker, "disconnect"}};
    chart_.legend = true;
    plot_.SetChart(chart_, 0, kEnd, 0);
  }
  void TearDown() override {
    QApplication::setPalette(palette_);
    dlg_.DestroyWindow();
    // The loop was installed by address, so it is taken out before the fixture destroys loop_.
    InstallLoop(nullptr);
  }
  // A reading every half minute, so each has pixels of its own.
  void ReadingsEveryHalfMinute() {
    for (Line& l : chart_.lines) {
      l.points.clear();
      // The 30 s spacing is wider than gapMs, so this data suits checks of the readout, not of
      // connected lines.
      for (std::uint64_t t = 0; t <= kEnd; t += 30000) l.points.push_back({t, l.thick ? 75.0 : 25.0});
    }
    plot_.SetChart(chart_, 0, kEnd, 0);
  }
  QImage Grab() {
    // Delivers events still queued, such as posted updates, so the picture shows the current
    // state.
    QCoreApplication::sendPostedEvents();
    return plot_.widget()->grab().toImage();
  }
  Layout LayoutNow() {
    // The layout the control used: its plot frame is where the frame colour is.
    CRect client;
    plot_.GetClientRect(&client);
    const QFontMetrics fm = plot_.widget()->fontMetrics();
    int legend = std::max(fm.horizontalAdvance("home"), fm.horizontalAdvance("cafe"));
    // The legend gets its longest name plus two text heights, but at most a third of the client
    // width, 133 of 400. These widths have to follow the control's own; otherwise every column and
    // row the tests expect would shift.
    legend = std::min(legend + fm.height() * 2, client.Width() / 3);
    return LayoutFor(client, fm.height(), fm.horizontalAdvance("100.0 %"), legend);
  }

  static constexpr std::uint64_t kEnd = 600000;
  static constexpr std::uint64_t kEvent = 360000;
  // Declared ahead of dlg_ and plot_, so it is destroyed after them.
  VirtualLoop loop_;
  QPalette palette_;
  CDialog dlg_;
  CHistoryPlot plot_;
  Chart chart_;
};

TEST_F(HistoryPlotRender, LinesWhereTheGeometrySaysAndTheConnectedOneThick) {
  const QImage img = Grab();
  ASSERT_EQ(img.width(), 400);
  const Layout lay = LayoutNow();
  const Scale s{0, 100, 20};
  // A quarter of the way along, clear of the event at 360000, so the marker's colour must be
  // absent from this column.
  const int x = XOf(150000, 0, kEnd, lay.plot);
  EXPECT_NEAR(RunMiddle(img, x, kThick), YOf(75, s, lay.plot), 1);
  EXPECT_NEAR(RunMiddle(img, x, kThin), YOf(25, s, lay.plot), 1);
  EXPECT_GE(RunAt(img, x, kThick), 3) << "the connected line is thick";
  EXPECT_LE(RunAt(img, x, kThin), 2) << "the others are thin";
  EXPECT_GE(RunAt(img, x, kThin), 1);
  // The event's dashed line crosses the plot at its time; nowhere else has its colour.
  const int ex = XOf(kEvent, 0, kEnd, lay.plot);
  // The marker is dashed, so a run of any length is enough; a full height run can't be expected.
  EXPECT_GT(RunAt(img, ex, kMarker), 0);
  EXPECT_EQ(RunAt(img, x, kMarker), 0);
  // Nothing is drawn right of the span's end but the legend.
  EXPECT_EQ(RunAt(img, lay.plot.right + 1, kThin), 0);
  // The legend's swatch for the thick line is thick as well.
  EXPECT_GE(RunAt(img, lay.legend.left + 3, kThick), 3);
}

TEST_F(HistoryPlotRender, ReadableOnADarkPalette) {
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  dark.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x2D));
  dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
  dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
  QApplication::setPalette(dark);
  plot_.Invalidate(FALSE);
  const QImage img = Grab();
  const COLORREF bg = GetSysColor(COLOR_WINDOW);
  // Guards the checks that follow from passing on a light ground. The limit is 288; the two dark
  // grounds sum to 90 and 135.
  ASSERT_LT(GetRValue(bg) + GetGValue(bg) + GetBValue(bg), 3 * 0x60) << "the dark palette is in use";
  // Samples the bottom left corner. The tight tolerance of 10 also tells the two dark grounds
  // apart, as they differ by 45.
  EXPECT_TRUE(Near(img.pixel(2, img.height() - 2), bg, 10)) << "the plot's ground follows the palette";
  const Layout lay = LayoutNow();
  const int x = XOf(150000, 0, kEnd, lay.plot);
  EXPECT_GE(RunAt(img, x, kThick), 3);
  EXPECT_GE(RunAt(img, x, kThin), 1);
  // The title is drawn in the palette's text colour: light pixels in the title row.
  bool light = false;
  // One bright pixel is enough, since thin glyph strokes may be mostly blended. The text colour
  // has a grey level of 238, the ground 30, and the threshold is 176.
  for (int y = lay.title.top; y < lay.title.bottom && !light; ++y)
    for (int xx = lay.title.left; xx < lay.title.left + 40 && !light; ++xx)
      light = qGray(img.pixel(xx, y)) > 0xB0;
  EXPECT_TRUE(light);
}

TEST_F(HistoryPlotRender, TwiceThePixelDensity) {
  // The control paints in logical pixels; on a screen of twice the density every
  // line is twice as many device pixels wide.
  QImage img(800, 400, QImage::Format_ARGB32);
  img.setDevicePixelRatio(2.0);
  {
    // The inner block ends the painter before the image is read.
    QPainter p(&img);
    // A painter on an image doesn't start with the widget's font. LayoutNow measures with that
    // font, so both must use it for the positions to agree.
    p.setFont(plot_.widget()->font());
    plot_.Paint(p, CRect(0, 0, 400, 200));
  }
  const Layout lay = LayoutNow();
  // The layout is in logical pixels and the image is read in device pixels, hence the factor 2
  // here, in the widths and in the row tolerance.
  const int x = 2 * XOf(150000, 0, kEnd, lay.plot);
  EXPECT_GE(RunAt(img, x, kThick), 6);
  EXPECT_LE(RunAt(img, x, kThin), 4);
  EXPECT_GE(RunAt(img, x, kThin), 2);
  EXPECT_NEAR(RunMiddle(img, x, kThick), 2 * YOf(75, Scale{0, 100, 20}, lay.plot), 2);
}

TEST_F(HistoryPlotRender, HoverAndKeysNameTimeAndValue) {
  setenv("TZ", "UTC", 1);
  tzset();
  ReadingsEveryHalfMinute();
  const Layout lay = LayoutNow();
  const Scale s{0, 100, 20};
  // Points slightly off the reading, 2 pixels across and 3 up, to show that the readout snaps. On
  // a plot 300 pixels wide the 20 intervals would be 15 pixels each, so 2 pixels still belong to
  // the same reading.
  plot_.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(XOf(150000, 0, kEnd, lay.plot) + 2, YOf(75, s, lay.plot) - 3));
  EXPECT_EQ(plot_.HoverText(), "00:02:30  home: 75 %");
  plot_.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(XOf(150000, 0, kEnd, lay.plot) + 2, YOf(25, s, lay.plot) + 3));
  EXPECT_EQ(plot_.HoverText(), "00:02:30  cafe: 25 %");
  // Puts the readout back on home, as the previous move left it on cafe and the keys continue from
  // whatever is pointed at.
  plot_.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(XOf(150000, 0, kEnd, lay.plot), YOf(75, s, lay.plot)));
  plot_.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(plot_.HoverText(), "00:03:00  home: 75 %");
  plot_.SendMessage(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(plot_.HoverText(), "00:10:00  home: 75 %");
  plot_.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(plot_.HoverText(), "");
  plot_.SendMessage(WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(plot_.HoverText(), "00:00:00  home: 75 %") << "the keys walk the thick line";
  const std::string desc = plot_.widget()->accessibleDescription().toStdString();
  EXPECT_EQ(plot_.widget()->accessibleName().toStdString(), "Signal");
  EXPECT_NE(desc.find("00:00:00  home: 75 %"), std::string::npos) << desc;
  EXPECT_NE(desc.find("home: current 75 %, min 75 %, max 75 %, mean 75 %."), std::string::npos) << desc;
}

// The keyboard reaches every line the mouse can point at: Up and Down go to the
// line above or below in the legend at the nearest reading, the arrows walk it;
// a real Escape lets go of the readout before it is the window's.
TEST_F(HistoryPlotRender, UpAndDownChangeTheLineAndEscapeLetsGoFirst) {
  setenv("TZ", "UTC", 1);
  tzset();
  ReadingsEveryHalfMinute();
  // The steps form one sequence, each starting from the readout the one before left, so they can't
  // be reordered. At the first or last line, Up and Down leave the readout unchanged.
  struct Step {
    UINT vk;
    const char* readout;
  } steps[] = {
      {VK_DOWN, "00:10:00  home: 75 %"},  // nothing pointed: the thick line's last reading
      {VK_DOWN, "00:10:00  home: 75 %"},  // no line below it
      {VK_LEFT, "00:09:30  home: 75 %"},
      {VK_UP, "00:09:30  cafe: 25 %"},
      {VK_UP, "00:09:30  cafe: 25 %"},    // no line above it
      {VK_LEFT, "00:09:00  cafe: 25 %"},  // the arrows walk the pointed line
      {VK_HOME, "00:00:00  cafe: 25 %"},
      {VK_DOWN, "00:00:00  home: 75 %"},
  };
  for (const Step& s : steps) {
    plot_.SendMessage(WM_KEYDOWN, s.vk, 0);
    EXPECT_EQ(plot_.HoverText(), s.readout) << s.vk;
  }
  EXPECT_NE(plot_.widget()->accessibleDescription().toStdString().find("00:00:00  home: 75 %"), std::string::npos);

  // Escape through the dialog manager, as the keyboard gives it.
  int cancels = 0;
  // Counts the cancel clicks that reach the dialog, which is how an Escape not used by the plot
  // shows up.
  dlg_.ON_CONTROL(BN_CLICKED, IDCANCEL, std::function<void()>([&cancels] { ++cancels; }));
  plot_.SetFocus();
  auto escape = [this] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(plot_.widget(), &press);
  };
  // A readout is still shown from the last step, so this press clears it and goes no further; the
  // second press finds none and reaches the dialog.
  escape();
  EXPECT_EQ(plot_.HoverText(), "");
  EXPECT_EQ(cancels, 0) << "the window stays while a readout was shown";
  escape();
  EXPECT_EQ(cancels, 1) << "with none, Escape is the window's";
}

}  // namespace
