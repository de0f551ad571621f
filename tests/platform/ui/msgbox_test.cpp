// The message-box double: recording, scripted answers, and a loop that runs while
// a box is up, as the real box's does.
#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

// Checks how the message-box double behaves around AfxMessageBox. A test queues answers with
// Answer before the box opens and may install a WhileOpen callback, which runs while the box
// counts as open. Inside that callback, runWhileOpen lets virtual time pass so that posted
// messages and timers reach the window. Without it, the box is answered with no dispatching.
constexpr UINT kWin = 9300;
constexpr UINT MSG_POSTED = WM_USER + 7;

class BoxDouble : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    AddTemplate(MakeTemplate(kWin, {}));
    ASSERT_TRUE(wnd.Create(kWin));
    wnd.ON_MESSAGE(MSG_POSTED, [this](WPARAM, LPARAM) -> LRESULT {
      wnd.log.push_back("posted");
      return 0;
    });
  }
  RecordingWnd wnd{kWin};
};

TEST_F(BoxDouble, WithoutWhileOpenABoxIsAnsweredAtOnceAndNothingRuns) {
  wnd.SetTimer(1, 10);
  wnd.PostMessage(MSG_POSTED);
  // The timer is overdue and a message is queued, so an empty log afterwards means that the box
  // did not dispatch, not that nothing was waiting.
  loop.sleepMs(50);
  const std::uint64_t before = loop.nowMs();
  boxes.Answer({IDNO});
  EXPECT_EQ(AfxMessageBox("Continue?", MB_YESNO), IDNO);
  EXPECT_TRUE(wnd.log.empty());
  EXPECT_EQ(loop.nowMs(), before);
  EXPECT_EQ(boxes.mostOpenAtOnce(), 1);
  EXPECT_EQ(boxes.open(), 0);
}

TEST_F(BoxDouble, WhileABoxIsUpPostedMessagesAndDueTimersRunInAModalLoop) {
  wnd.SetTimer(1, 100);
  wnd.PostMessage(MSG_POSTED);
  std::vector<bool> modalAtTick;
  wnd.ON_MESSAGE(WM_TIMER, [&](WPARAM id, LPARAM) -> LRESULT {
    wnd.log.push_back("timer " + std::to_string(id));
    modalAtTick.push_back(loop.inModalLoop());
    return 0;
  });
  const std::uint64_t before = loop.nowMs();
  std::vector<std::string> logWhenAnswered;
  boxes.WhileOpen([&](const MessageBoxRequest& r) {
    EXPECT_EQ(r.text, "Continue?");
    EXPECT_EQ(boxes.open(), 1);
    loop.runWhileOpen(250);
    // The log is copied while the box is still up, so entries added after the answer could not
    // satisfy the check.
    logWhenAnswered = wnd.log;
  });
  boxes.Answer({IDNO});
  EXPECT_EQ(AfxMessageBox("Continue?", MB_YESNO), IDNO);
  // In 250 ms a 100 ms timer ticks at 100 and 200; the message was already queued and goes first.
  EXPECT_EQ(logWhenAnswered, (std::vector<std::string>{"posted", "timer 1", "timer 1"}));
  EXPECT_EQ(modalAtTick, (std::vector<bool>{true, true}));
  EXPECT_FALSE(loop.inModalLoop());
  EXPECT_EQ(loop.nowMs() - before, 250u);
  EXPECT_EQ(boxes.open(), 0);
}

TEST_F(BoxDouble, BoxesThatOpenMeanwhileAreRecordedAndAnsweredInTheOrderTheyOpened) {
  // A timer whose every tick reports through a box, as a careless poll would.
  std::vector<int> innerAnswers;
  wnd.ON_MESSAGE(WM_TIMER, [&](WPARAM, LPARAM) -> LRESULT {
    innerAnswers.push_back(AfxMessageBox("tick", MB_OKCANCEL));
    return 0;
  });
  wnd.SetTimer(1, 100);
  // Only the outer box keeps the loop running; the inner ones are answered at once.
  boxes.WhileOpen([&](const MessageBoxRequest&) {
    // An inner box raises open() to 2 and skips the wait. Without this test each tick would start
    // another nested run.
    if (boxes.open() == 1) loop.runWhileOpen(250);
  });
  boxes.Answer({IDNO, IDCANCEL});
  EXPECT_EQ(AfxMessageBox("outer", MB_YESNO), IDNO);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"outer", "tick", "tick"}));
  // Answers are taken when a box opens. The outer box takes IDNO although it closes last, the
  // first tick takes IDCANCEL, and the second finds the script empty and gets OK.
  EXPECT_EQ(innerAnswers, (std::vector<int>{IDCANCEL, IDOK})) << "the script, then the default button";
  EXPECT_EQ(boxes.mostOpenAtOnce(), 2);
}

TEST_F(BoxDouble, ADialogResponderLetsTimeRunBeforeItAnswers) {
  constexpr UINT kModal = 9301;
  AddTemplate(MakeTemplate(kModal, {}));
  wnd.SetTimer(2, 100);
  // The value -1 would show that the responder never ran.
  int ticksWhenEnded = -1;
  loop.respondToDialog(kModal, [&](CDialog& d) {
    loop.runWhileOpen(350);
    ticksWhenEnded = static_cast<int>(wnd.log.size());
    d.EndDialog(IDOK);
  });
  CDialog dlg(kModal);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Ticks at 100, 200 and 300 fit into the 350 ms.
  EXPECT_EQ(ticksWhenEnded, 3);
  EXPECT_FALSE(loop.inModalLoop());
}

}  // namespace
