// The windows under the common desktop looks: Fusion with a light and a dark
// palette, and Adwaita-Dark (the adwaita-qt6 style, when it is installed). The
// logo reads on the window's colour, and every tab row of the main window and the
// Configuration dialog fits its window: no scroll arrows, no tab cut off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "res/resource.h"
#include "tests/pages/SceneSuite.h"

namespace {

// Relative luminance and contrast ratio (as the web's accessibility guidelines
// measure them).
double Luminance(QColor c) {
  // Undoes the sRGB curve: the low end is linear, the rest a power curve. A grey of 45 is 45 / 255
  // = 0.176, above the 0.03928 limit, and comes out near 0.026.
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The order of the two colours does not matter, since the lighter one goes on top. The result runs
// from 1 (equal luminance) to 21 (white on black, 1.05 / 0.05), and the 0.05 keeps black from
// dividing by zero.
double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// setColor without a colour group sets active, inactive and disabled alike, so the window looks
// the same whether or not it has the focus. Roles not set here keep the default palette's colours.
QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 45));
  p.setColor(QPalette::WindowText, QColor(238, 238, 236));
  p.setColor(QPalette::Base, QColor(30, 30, 30));
  p.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
  p.setColor(QPalette::Text, QColor(238, 238, 236));
  p.setColor(QPalette::Button, QColor(53, 53, 53));
  p.setColor(QPalette::ButtonText, QColor(238, 238, 236));
  p.setColor(QPalette::Highlight, QColor(53, 132, 228));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

struct Look {
  const char* name;
  // Key for QStyleFactory, matched without regard to case.
  const char* style;
  // Matters for Fusion only: any other style gets its own standard palette either way.
  bool dark;
};
// googletest finds this by argument lookup and prints the look's name in messages about the
// parameter.
void PrintTo(const Look& l, std::ostream* os) { *os << l.name; }

class DesktopStyles : public ::testing::TestWithParam<Look> {
 protected:
  static void SetUpTestSuite() { wc::test::StartSceneSuite("wcpanel-styles"); }
  static void TearDownTestSuite() { wc::test::EndSceneSuite(); }
  void SetUp() override {
    const Look& look = GetParam();
    // The skip returns from SetUp before any style is changed, and the test body does not run.
    if (!QStyleFactory::keys().contains(QString::fromLatin1(look.style), Qt::CaseInsensitive))
      GTEST_SKIP() << look.style << " is not installed (scripts/deps.sh installs it)";
    before_ = QApplication::palette();
    // QApplication takes ownership of the style and deletes the one it replaces.
    QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(look.style)));
    // Must follow setStyle, because standardPalette() is asked of the style just installed.
    QApplication::setPalette(look.dark ? (std::string(look.style) == "Fusion" ? DarkPalette()
                                                                              : QApplication::style()->standardPalette())
                                       : QApplication::style()->standardPalette());
    InstallLoop(&loop_);
  }
  void TearDown() override {
    // Taken out first, as loop_ dies with the fixture.
    InstallLoop(nullptr);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(before_);
  }
  // Gives null for a name that is not registered, so callers assert on the result before using it.
  static std::unique_ptr<CWnd> Build(const std::string& name) {
    for (const auto& e : wc::ui::RegisteredScreenshots())
      if (e.name == name) {
        std::unique_ptr<CWnd> wnd = wc::test::ShowScene(e);
        // Delivers what showing the scene has posted, such as layout requests, so that sizes are
        // settled before a test measures them.
        QCoreApplication::sendPostedEvents();
        return wnd;
      }
    return nullptr;
  }

  VirtualLoop loop_;
  QPalette before_;
};

TEST_P(DesktopStyles, TheLogoReadsOnTheWindowColour) {
  std::unique_ptr<CWnd> main = Build("dialog_102_main");
  ASSERT_TRUE(main);
  QWidget* logo = main->GetDlgItem(wc::res::IDC_LOGO)->widget();
  const QImage shot = logo->grab().toImage();
  const QColor window = QApplication::palette().color(QPalette::Window);
  // The contrasts below are taken against the application palette, so they mean something only if
  // the window really uses that colour.
  ASSERT_EQ(main->widget()->palette().color(QPalette::Window), window);
  // The wordmark's strongest pixels against the window behind them.
  double best = 1;
  // One strong pixel is enough: blended edge pixels score low and must not count against the logo.
  // On the dark Fusion window (grey 45, luminance 0.026) a ratio of 7 needs a pixel of luminance
  // about 0.48 or more.
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) best = std::max(best, Contrast(shot.pixelColor(x, y), window));
  EXPECT_GE(best, 7.0) << "the logo is hard to read on this window colour";
  // The wave mark too: its colour is chosen for the window's lightness.
  const QImage mark = ImageOf(LoadBitmap(wc::res::IDB_LOGO)).copy(0, 8, 22, 22);
  double markBest = 1;
  // Only fully opaque pixels count, because a translucent one is seen mixed with the window. With
  // no opaque pixel markBest stays 1 and the check fails.
  for (int y = 0; y < mark.height(); ++y)
    for (int x = 0; x < mark.width(); ++x)
      if (mark.pixelColor(x, y).alpha() == 255) markBest = std::max(markBest, Contrast(mark.pixelColor(x, y), window));
  EXPECT_GE(markBest, 3.0);
}

TEST_P(DesktopStyles, EveryTabRowFitsWithoutScrollArrows) {
  for (const char* scene : {"dialog_102_main", "dialog_155_configuration"}) {
    SCOPED_TRACE(scene);
    std::unique_ptr<CWnd> wnd = Build(scene);
    ASSERT_TRUE(wnd);
    int rows = 0;
    for (QTabBar* bar : wnd->widget()->findChildren<QTabBar*>()) {
      // Bars on pages not in front are left out, and so are bars with a single tab.
      if (!bar->isVisibleTo(wnd->widget()) || bar->count() < 2) continue;
      ++rows;
      // The bar's arrow buttons can exist while hidden, so their visibility is tested and not
      // their presence.
      for (QToolButton* arrow : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisibleTo(bar)) << "a scroll arrow is shown";
      for (int i = 0; i < bar->count(); ++i) {
        SCOPED_TRACE(bar->tabText(i).toStdString());
        const QRect r = bar->tabRect(i);
        EXPECT_GE(r.left(), 0);
        // QRect::right() is the last pixel inside, so in a bar 300 wide a tab may end at 299.
        EXPECT_LE(r.right(), bar->width() - 1) << "cut off at the right";
        EXPECT_GE(r.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << "its text does not fit";
      }
    }
    // Keeps the loop from passing without having checked a row.
    EXPECT_EQ(rows, 1);
  }
}

// The generator's names end the test names, as in FusionDark, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Looks, DesktopStyles,
                         ::testing::Values(Look{"FusionLight", "Fusion", false}, Look{"FusionDark", "Fusion", true},
                                           Look{"AdwaitaDark", "Adwaita-Dark", true}),
                         [](const ::testing::TestParamInfo<Look>& i) { return std::string(i.param.name); });

}  // namespace
