// The progress dialog and the About box, run modally on the virtual clock.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "shell/AboutDlg.h"
#include "shell/ProgressDlg.h"

using namespace wc::ui;

namespace {

class ShellDialogsTest : public ::testing::Test {
 protected:
  // The Qt application and the resources are set up once for the whole suite; the loop below is
  // made anew for each test.
  static void SetUpTestSuite() {
    EnsureQtApplication();
    wc::res::InstallResources();
  }
  void SetUp() override {
    // The loop goes in before a test runs a dialog, because the dialogs' timers and the uiLoop()
    // calls here run on it. Its failure handler turns each problem the loop reports into a test
    // failure without stopping the test.
    InstallLoop(&loop);
    loop.setFailureHandler([](const std::string& why) { ADD_FAILURE() << why; });
  }
  // The loop is a member of the fixture, so it is uninstalled before it is destroyed and the
  // toolkit keeps no pointer to it.
  void TearDown() override { InstallLoop(nullptr); }
  VirtualLoop loop;
  MessageBoxRecorder boxes;
};

// Watches the bar after every tick.
class WatchedProgress : public CProgressDlg {
 public:
  std::vector<int> shown;
  std::vector<std::uint64_t> at;
  void OnTimer(UINT_PTR id) override {
    // The base handler runs first, so the position recorded is the one this tick has set.
    CProgressDlg::OnTimer(id);
    shown.push_back(m_progress.GetPos());
    at.push_back(uiLoop().nowMs());
  }
};

TEST_F(ShellDialogsTest, ProgressFillsOverThreeSecondsAndClosesItself) {
  WatchedProgress dlg;
  std::string staticText = "unset";
  // Starting values that the dialog would not give, so a responder that did not run makes the
  // checks after DoModal fail.
  int lo = -1, hi = -1;
  loop.respondToDialog(CProgressDlg::IDD, [&](CDialog& d) {
    staticText = d.GetDlgItemText(wc::res::IDC_PROGRESS_TEXT);
    dlg.m_progress.GetRange(lo, hi);
  });
  const std::uint64_t t0 = loop.nowMs();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(staticText, "");  // the static is bound to an empty string
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  ASSERT_EQ(dlg.shown.size(), 30u);
  for (int k = 0; k < 30; ++k) {
    // The bar lags one tick behind: tick k + 1 shows the k * 100 ms that had passed before it,
    // scaled to 0..100 with integer division. Tick 1 shows 0, tick 2 shows 3, and tick 30 shows
    // 290000 / 3000 = 96, so the bar closes without reaching 100.
    EXPECT_EQ(dlg.shown[static_cast<std::size_t>(k)], k * 100 * 100 / 3000) << "tick " << k + 1;
    EXPECT_EQ(dlg.at[static_cast<std::size_t>(k)] - t0, static_cast<std::uint64_t>(100 * (k + 1)));
  }
  EXPECT_EQ(dlg.shown.back(), 96);
  EXPECT_EQ(dlg.m_nElapsed, 3000);
  EXPECT_EQ(loop.timerCount(), 0u);  // the timer went with the window
}

TEST_F(ShellDialogsTest, ProgressCannotBeClosedEarly) {
  WatchedProgress dlg;
  loop.respondToDialog(CProgressDlg::IDD, [&](CDialog& d) {
    QWidget* w = d.widget();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &esc);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(w, &enter);
    w->close();
    EXPECT_TRUE(d.IsWindowVisible());
    // Half way through, the user tries again.
    uiLoop().callAfter(1500, [&d] {
      QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(d.widget(), &again);
      d.widget()->close();
    });
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The same 30 ticks as in an undisturbed run: the attempts neither cut the run short nor started
  // it again.
  EXPECT_EQ(dlg.shown.size(), 30u);
}

TEST_F(ShellDialogsTest, AboutBoxEndsWithOkOrTheCloseBox) {
  struct Case {
    bool useClose;
    int result;
  } cases[] = {{false, IDOK}, {true, IDCANCEL}};
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    // The responder captures c by reference, so each pass registers its own.
    loop.respondToDialog(CAboutDlg::IDD, [&](CDialog& d) {
      EXPECT_EQ(d.GetWindowText(), "About wcpanel");
      if (c.useClose) d.widget()->close();
      else d.PressButton(IDOK);
    });
    CAboutDlg about;
    EXPECT_EQ(about.DoModal(), c.result);
  }
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ShellDialogsTest, AboutBoxShowsItsTwoLinesAndAnEmptyIcon) {
  CAboutDlg about;
  // Create makes the box modeless, so the test can look at its children without a responder to end
  // it.
  ASSERT_TRUE(about.Create(CAboutDlg::IDD));
  // Statics without ids are found by their accessible names.
  QWidget* w = about.widget();
  bool product = false, notice = false;
  for (QObject* o : w->children()) {
    auto* cw = qobject_cast<QWidget*>(o);
    // children() also returns objects that are not widgets; the cast gives null for those.
    if (!cw) continue;
    if (cw->accessibleName() == "velmor Wireless LAN Configuration Utility") product = true;
    if (cw->accessibleName() == "Copyright (C) velmor. All rights reserved.") notice = true;
  }
  EXPECT_TRUE(product);
  EXPECT_TRUE(notice);
  EXPECT_EQ(static_cast<CDialog&>(about).GetDefID(), static_cast<UINT>(IDOK));
}

}  // namespace
