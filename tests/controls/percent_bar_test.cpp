// The painted percentage bar, judged on the pixels it paints: a small dialog holds
// one bar of a known pixel size, the bar is rendered off screen and the image is
// read back column by column.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

#include "controls/PercentBar.h"

namespace {

constexpr UINT kTemplate = 9136;
constexpr int kBarId = 100;
constexpr int kHeight = 14;

COLORREF Ref(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

class PercentBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    InstallLoop(&loop_);
    DialogTemplate t;
    t.id = kTemplate;
    t.cx = 200;
    t.cy = 40;
    t.style = WS_POPUP;
    t.controls = {{ControlKind::Progress, kBarId, "", 5, 5, 150, 10}};
    Resources::instance().addDialog(t);
    ASSERT_TRUE(dlg_.Create(kTemplate));
    ASSERT_TRUE(bar_.SubclassDlgItem(kBarId, &dlg_));
    dlg_.widget()->setAttribute(Qt::WA_DontShowOnScreen, true);
    dlg_.widget()->show();
  }
  void TearDown() override {
    dlg_.DestroyWindow();
    InstallLoop(nullptr);
  }

  // Sizes the bar in pixels, sets the position and renders it.
  QImage Render(int width, int pos) {
    bar_.MoveWindow(10, 10, width, kHeight);
    bar_.SetPos(pos);
    QCoreApplication::sendPostedEvents();
    return bar_.widget()->grab().toImage();
  }
  // Colour of each column along the bar's middle row.
  static std::vector<COLORREF> Row(const QImage& img, int y) {
    std::vector<COLORREF> out;
    for (int x = 0; x < img.width(); ++x) out.push_back(Ref(img.pixel(x, y)));
    return out;
  }
  static int CountColour(const QImage& img, COLORREF c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += Ref(img.pixel(x, y)) == c;
    return n;
  }

  VirtualLoop loop_;
  CDialog dlg_{kTemplate};
  CPercentBar bar_;
};

// A gradient from black to RGB(100,0,0) has 100 bands; the band number is then
// the red value of its pixels, so every column names the band that painted it.
TEST_F(PercentBarTest, BandsStopAtTheFirstBandPastTheFilledWidthThenBackground) {
  bar_.m_clrStart = RGB(0, 0, 0);
  bar_.m_clrEnd = RGB(100, 0, 0);
  bar_.m_clrBk = RGB(0, 200, 0);
  struct Case {
    int width, pos;
    int lastBandColumn;  // last column painted by a band; background after it
  } cases[] = {
      // 2 px bands: w = 2 x pos; the band that starts at w still gets drawn.
      {200, 37, 75},
      {200, 0, 1},
      {200, 1, 3},
      {200, 99, 199},
      {200, 100, 199},
      // 1.5 px bands (edges trunc(i x 1.5)): w = trunc(0.37 x 150) = 55; band 36
      // spans column 54 and ends at 55, not past w, so band 37 (55..56) ends it.
      {150, 37, 56},
      {150, 0, 0},
      // Bands narrower than a pixel: band 0 is empty, band 1 covers column 0.
      {50, 0, 0},
      // 58 / 100 x 100 comes out just below 58: the last band still reaches the
      // right edge, so the last column is not left unpainted.
      {58, 100, 57},
      {58, 99, 57},
  };
  for (const Case& c : cases) {
    QImage img = Render(c.width, c.pos);
    ASSERT_EQ(img.width(), c.width);
    std::vector<COLORREF> row = Row(img, kHeight / 2);
    const double band = c.width / 100.0;
    for (int x = 0; x < c.width; ++x) {
      if (x <= c.lastBandColumn) {
        // The band that covers column x: the largest i with trunc(i x band) <= x.
        int i = 0;
        while (i + 1 < 100 && static_cast<int>((i + 1) * band) <= x) ++i;
        EXPECT_EQ(row[x], RGB(i, 0, 0)) << "width " << c.width << " pos " << c.pos << " x " << x;
      } else {
        EXPECT_EQ(row[x], RGB(0, 200, 0)) << "width " << c.width << " pos " << c.pos << " x " << x;
      }
    }
    // The bands fill the full height.
    EXPECT_EQ(Ref(img.pixel(0, 0)), row[0]);
    EXPECT_EQ(Ref(img.pixel(0, kHeight - 1)), row[0]);
  }
}

TEST_F(PercentBarTest, StatusPageColoursAreTruncatedPerBand) {
  // 238 bands of 2 px from RGB(175,238,238) to RGB(0,0,255).
  bar_.m_clrStart = RGB(175, 238, 238);
  bar_.m_clrEnd = RGB(0, 0, 255);
  QImage img = Render(476, 100);
  struct Case {
    int band;
    COLORREF colour;
  } cases[] = {
      {0, RGB(175, 238, 238)},
      {3, RGB(172, 235, 238)},    // 175 - 3 x 0.735 = 172.79 -> 172 (not rounded)
      {100, RGB(101, 138, 245)},  // 245.14 -> 245
      {237, RGB(0, 1, 254)},      // the last band stops one step short of the end colour
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ref(img.pixel(2 * c.band, 3)), c.colour) << "band " << c.band;
    EXPECT_EQ(Ref(img.pixel(2 * c.band + 1, 3)), c.colour) << "band " << c.band;
  }
}

TEST_F(PercentBarTest, PositionOutsideTheRangeShowsOnlyButtonFace) {
  bar_.m_clrStart = RGB(0, 0, 0);
  bar_.m_clrEnd = RGB(100, 0, 0);
  bar_.m_clrBk = RGB(0, 200, 0);
  bar_.m_bShowText = TRUE;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int pos : {101, 150, -1}) {
    QImage img = Render(120, pos);
    EXPECT_EQ(CountColour(img, face), img.width() * img.height()) << pos;
  }
  // The stored position is the one given, not the underlying control's clamped one.
  EXPECT_EQ(bar_.GetPos(), -1);
}

TEST_F(PercentBarTest, RangeResetsPositionAndScalesFromZero) {
  bar_.m_clrStart = RGB(0, 0, 0);
  bar_.m_clrEnd = RGB(100, 0, 0);
  bar_.m_clrBk = RGB(0, 200, 0);
  bar_.SetPos(70);
  bar_.SetRange(50, 200);
  EXPECT_EQ(bar_.GetPos(), 50);
  // Position 100 of 50-200: w = 100 / 200 x 200 = 100 (the lower bound is not
  // subtracted), so band 50 (columns 100-101) is the last one.
  std::vector<COLORREF> row = Row(Render(200, 100), 5);
  EXPECT_EQ(row[101], RGB(50, 0, 0));
  EXPECT_EQ(row[102], RGB(0, 200, 0));
  // 40 lies below the lower bound.
  EXPECT_EQ(CountColour(Render(200, 40), GetSysColor(COLOR_BTNFACE)), 200 * kHeight);
}

TEST(PercentBarText, FormatsThePositionAsAWholePercentOfTheUpperBound) {
  struct Case {
    int pos, upper;
    const char* text;
  } cases[] = {{0, 100, "0 %"}, {37, 100, "37 %"}, {100, 100, "100 %"}, {99, 200, "50 %"},
               {98, 200, "49 %"}, {1, 3, "33 %"}, {2, 3, "67 %"}};
  for (const Case& c : cases) EXPECT_EQ(CPercentBar::PercentText(c.pos, c.upper), c.text) << c.pos << "/" << c.upper;
}

TEST_F(PercentBarTest, TextIsDrawnInTheTextColourOverTheCentre) {
  // Equal colours: no bands, the off-screen buffer keeps the button face, so the
  // only other pixels are the text's.
  bar_.m_clrStart = bar_.m_clrEnd = RGB(10, 20, 30);
  bar_.m_clrText = RGB(255, 0, 0);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  ASSERT_LT(GetRValue(face) - GetGValue(face), 40);

  bar_.m_bShowText = FALSE;
  QImage plain = Render(160, 37);
  EXPECT_EQ(CountColour(plain, face), 160 * kHeight);

  bar_.m_bShowText = TRUE;
  QImage withText = Render(160, 37);
  // Antialiased glyphs: count the pixels the red pen clearly tinted.
  int tinted = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < 160; ++x) {
      QRgb p = withText.pixel(x, y);
      tinted += qRed(p) - qGreen(p) > 80;
    }
  EXPECT_GT(tinted, 10);
  // Text pixels lie in the middle: the outer quarters stay button face.
  for (int y = 0; y < kHeight; ++y)
    for (int x : {0, 10, 30, 130, 150, 159}) EXPECT_EQ(Ref(withText.pixel(x, y)), face) << x << "," << y;

  // The same text gives the same picture; another one does not.
  bar_.SetRange(0, 200);
  QImage fifty1 = Render(160, 99);
  QImage fifty2 = Render(160, 100);
  QImage fortyNine = Render(160, 98);
  EXPECT_EQ(fifty1, fifty2);
  EXPECT_NE(fifty1, fortyNine);
}

}  // namespace

namespace {

TEST_F(PercentBarTest, BorderedBarPaintsInsideItsFrame) {
  bar_.m_clrStart = RGB(0, 0, 0);
  bar_.m_clrEnd = RGB(100, 0, 0);
  bar_.m_clrBk = RGB(0, 200, 0);
  bar_.ModifyStyle(0, WS_BORDER);
  // 202 px with the frame: 200 px inside, bands of 2 px from x = 1.
  QImage img = Render(202, 50);
  const COLORREF frame = GetSysColor(COLOR_BTNSHADOW);
  for (int x : {0, 100, 201}) {
    EXPECT_EQ(Ref(img.pixel(x, 0)), frame) << x;
    EXPECT_EQ(Ref(img.pixel(x, kHeight - 1)), frame) << x;
  }
  EXPECT_EQ(Ref(img.pixel(0, 5)), frame);
  EXPECT_EQ(Ref(img.pixel(201, 5)), frame);
  std::vector<COLORREF> row = Row(img, 5);
  EXPECT_EQ(row[1], RGB(0, 0, 0));
  EXPECT_EQ(row[2], RGB(0, 0, 0));
  EXPECT_EQ(row[3], RGB(1, 0, 0));
  EXPECT_EQ(row[102], RGB(50, 0, 0));  // w = 100 inside: band 50 is the last
  EXPECT_EQ(row[103], RGB(0, 200, 0));
  EXPECT_EQ(row[200], RGB(0, 200, 0));
}

}  // namespace

namespace {

// Counts the paints the toolkit delivers to the bar.
class CountingBar : public CPercentBar {
 public:
  void OnPaint() override {
    ++paints;
    CPercentBar::OnPaint();
  }
  int paints = 0;
};

class PercentBarRepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    InstallLoop(&loop_);
    DialogTemplate t;
    t.id = kTemplate + 1;
    t.cx = 200;
    t.cy = 40;
    t.style = WS_POPUP;
    t.controls = {{ControlKind::Progress, kBarId, "", 5, 5, 150, 10}};
    Resources::instance().addDialog(t);
    ASSERT_TRUE(dlg_.Create(kTemplate + 1));
    ASSERT_TRUE(bar_.SubclassDlgItem(kBarId, &dlg_));
    dlg_.widget()->show();
    Flush();
  }
  void TearDown() override {
    dlg_.DestroyWindow();
    InstallLoop(nullptr);
  }
  static void Flush() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  VirtualLoop loop_;
  CDialog dlg_{kTemplate + 1};
  CountingBar bar_;
};

TEST_F(PercentBarRepaintTest, NewPositionPaintsOnceAtTheNextPaintAndTheSameOneNotAtAll) {
  bar_.SetPos(40);
  Flush();
  bar_.paints = 0;

  // A new position: nothing painted during the call, one paint when the loop runs.
  EXPECT_EQ(bar_.SetPos(41), 40);
  EXPECT_EQ(bar_.paints, 0);
  Flush();
  EXPECT_EQ(bar_.paints, 1);

  // The same position again: no repaint requested.
  bar_.paints = 0;
  EXPECT_EQ(bar_.SetPos(41), 41);
  Flush();
  EXPECT_EQ(bar_.paints, 0);
  EXPECT_EQ(bar_.GetPos(), 41);
}

TEST_F(PercentBarRepaintTest, SamePositionAfterARangeChangeStillReachesTheUnderlyingControl) {
  bar_.SetPos(70);
  bar_.SetRange(50, 200);
  ASSERT_EQ(bar_.GetPos(), 50);
  bar_.SetPos(50);
  EXPECT_EQ(static_cast<CProgressCtrl&>(bar_).GetPos(), 50);
}

}  // namespace
