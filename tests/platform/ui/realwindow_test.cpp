// The real Qt-driven loop on the offscreen platform: windows, posted messages,
// timers, a modal dialog and a real message box.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

// Runs the same window classes on a loop driven by Qt and real time, with modal dialogs and
// message boxes that really open. Each test installs its loop first and uninstalls it before the
// loop object is destroyed. Because modal calls block, whatever must happen during them is
// arranged beforehand through timers, posted messages or a single-shot callback. The last test
// runs one scenario on both the virtual and the Qt loop and expects identical logs.
constexpr UINT kReal = 9700;

class RealLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    InstallLoop(&loop);
    DialogTemplate t = MakeTemplate(kReal, {{ControlKind::Button, IDOK, "OK", 5, 5, 50, 14, BS_DEFPUSHBUTTON}});
    Resources::instance().addDialog(t);
  }
  // The installed pointer refers to the fixture's member, so it is cleared while that member still
  // exists.
  void TearDown() override { InstallLoop(nullptr); }
  QtLoop loop;
};

TEST_F(RealLoopTest, PostedMessagesAndTimersRunInsideAModalDialog) {
  struct Dlg : CDialog {
    Dlg() : CDialog(kReal) {}
    std::vector<std::string> log;
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      SetTimer(1, 10);
      PostMessage(WM_USER + 1);
      // The message is already posted, but it is delivered only when the modal loop runs, after
      // OnInitDialog has returned. Adding the handler here is therefore early enough.
      ON_MESSAGE(WM_USER + 1, [this](WPARAM, LPARAM) -> LRESULT {
        log.push_back("posted");
        return 0;
      });
      return TRUE;
    }
    void OnTimer(UINT_PTR id) override {
      log.push_back("timer " + std::to_string(id));
      // The log also counts "posted", so the third entry is the second timer tick, and that one
      // closes the dialog.
      if (log.size() == 3) EndDialog(IDOK);
    }
  } dlg;
  const std::uint64_t t0 = loop.nowMs();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"posted", "timer 1", "timer 1"}));
  // Two periods of 10 ms give the lower bound. The upper one is wide because real time also
  // includes delays from a busy machine.
  EXPECT_GE(loop.nowMs() - t0, 20u);
  EXPECT_LT(loop.nowMs() - t0, 2000u);
  EXPECT_EQ(wc::currentLoop().nowMs() / 100, loop.nowMs() / 100);
}

TEST_F(RealLoopTest, QtMessageBoxShowsTheTextAndReturnsTheButton) {
  // The previous handler is kept and put back right after the box closes, so later tests do not
  // open real boxes.
  MessageBoxHandler previous = SetMessageBoxHandler(nullptr);
  InstallQtMessageBoxes();
  QString seenText, seenTitle;
  QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
  // AfxMessageBox blocks until the box is closed, so the click has to be queued first. The
  // zero-delay timer fires inside the box's own event loop, when the box is the active modal
  // widget.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seenText = box->text();
    seenTitle = box->windowTitle();
    seenIcon = box->icon();
    box->button(QMessageBox::No)->click();
  });
  int r = AfxMessageBox("Radio Off now, would you like to turn it on?", MB_YESNO | MB_ICONQUESTION);
  SetMessageBoxHandler(std::move(previous));
  EXPECT_EQ(r, IDNO);
  EXPECT_EQ(seenText, "Radio Off now, would you like to turn it on?");
  EXPECT_EQ(seenTitle, "wcpanel");
  EXPECT_EQ(seenIcon, QMessageBox::Question);
}

TEST_F(RealLoopTest, RealWindowCanBePhotographed) {
  CDialog dlg(kReal);
  ASSERT_TRUE(dlg.Create(kReal));
  QImage img = dlg.widget()->grab().toImage();
  EXPECT_EQ(img.size(), dlg.widget()->size());
  EXPECT_FALSE(img.isNull());
}

// EndDialog ends the modal run after the handler that called it: what is still
// waiting (posted before or after the call) runs once DoModal has returned, in
// the loop around it, with the real loop as with the virtual one.
TEST(ModalLoop, WaitingWorkRunsAfterDoModalReturnsInBothLoops) {
  EnsureQtApplication();
  constexpr UINT kEnding = 9710;
  Resources::instance().addDialog(MakeTemplate(kEnding, {}));
  struct Dlg : CDialog {
    Dlg() : CDialog(kEnding) {}
    // Must be set before DoModal, since the message handler dereferences it. The posted callbacks
    // copy this pointer and not the dialog's, so they need only the log to be alive.
    std::vector<std::string>* log = nullptr;
    BOOL OnInitDialog() override {
      ON_MESSAGE(WM_USER + 1, [this](WPARAM, LPARAM) -> LRESULT {
        log->push_back("message");
        uiLoop().post([l = log] { l->push_back("posted before the end"); });
        EndDialog(IDOK);
        uiLoop().post([l = log] { l->push_back("posted after the end"); });
        return 0;
      });
      PostMessage(WM_USER + 1);
      return TRUE;
    }
  };
  const std::vector<std::string> expected = {"message", "returned", "posted before the end", "posted after the end"};
  for (bool real : {false, true}) {
    VirtualLoop virtualClock;
    QtLoop qt;
    // The cast gives both branches of the conditional a common pointer type.
    InstallLoop(real ? static_cast<UiLoop*>(&qt) : &virtualClock);
    std::vector<std::string> log;
    Dlg dlg;
    dlg.log = &log;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Written before the queue is drained, so this entry separates what ran inside DoModal from
    // what was left for the loop around it.
    log.push_back("returned");
    if (real) {
      qt.processReady();
    } else {
      virtualClock.runPending();
    }
    // Both loops are local to this pass, so the pointer is cleared before they are destroyed.
    InstallLoop(nullptr);
    EXPECT_EQ(log, expected) << (real ? "real loop" : "virtual loop");
  }
}

}  // namespace
