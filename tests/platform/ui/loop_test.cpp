// Ordering guarantees of the message loop on the virtual clock.
#include <unistd.h>

#include <map>

#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

// Checks in which order sent messages, posted messages and timers reach a window, using a clock
// that moves only when told to. The fixture's window appends what it receives to a log, and the
// tests compare that log with an exact sequence. Three loop calls matter: sleepMs moves the clock
// without dispatching, runPending dispatches what is waiting, and advance moves the clock and runs
// what falls due on the way. Later tests cover registered message numbers, window handles and
// broadcasts.
constexpr UINT kWin = 9100;
constexpr UINT MSG_A = WM_USER + 1, MSG_B = WM_USER + 2, MSG_C = WM_USER + 3;

class LoopTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    AddTemplate(MakeTemplate(kWin, {}));
    ASSERT_TRUE(wnd.Create(kWin));
    // The handler posts B before it sends C, so the log shows which of the two mechanisms waits
    // for the handler to return.
    wnd.ON_MESSAGE(MSG_A, [this](WPARAM, LPARAM) -> LRESULT {
      wnd.log.push_back("A begin");
      wnd.PostMessage(MSG_B);
      wnd.log.push_back("A sent C=" + std::to_string(wnd.SendMessage(MSG_C)));
      wnd.log.push_back("A end");
      return 0;
    });
    wnd.ON_MESSAGE(MSG_B, [this](WPARAM, LPARAM) -> LRESULT {
      wnd.log.push_back("B");
      return 0;
    });
    wnd.ON_MESSAGE(MSG_C, [this](WPARAM, LPARAM) -> LRESULT {
      wnd.log.push_back("C");
      return 42;
    });
  }
  RecordingWnd wnd{kWin};
};

// SendMessage calls the handler in place and hands back its result, hence 42 inside A's own log
// line. B stays queued until runPending, although it was posted before C was sent.
TEST_F(LoopTest, SendRunsAtOncePostRunsAfterTheHandler) {
  wnd.SendMessage(MSG_A);
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"A begin", "C", "A sent C=42", "A end"}));
  loop.runPending();
  EXPECT_EQ(wnd.log.back(), "B");
}

TEST_F(LoopTest, PostedMessagesGoBeforeADueTimer) {
  wnd.SetTimer(1, 100);
  loop.advance(99);
  wnd.PostMessage(MSG_B);  // waiting when the timer becomes due
  // The clock goes from 99 to 104, past the due time of 100, without running the timer. Both items
  // are therefore waiting when runPending starts, and the order comes from the loop's priorities.
  loop.sleepMs(5);         // the timer is overdue now
  loop.runPending();
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"B", "timer 1"}));
}

TEST_F(LoopTest, SecondSetTimerWithSameIdReplacesThePeriod) {
  std::vector<std::uint64_t> at;
  const std::uint64_t t0 = loop.nowMs();
  wnd.ON_MESSAGE(WM_TIMER, [&](WPARAM, LPARAM) -> LRESULT {
    // Times are stored relative to t0, so the test does not depend on where the clock starts.
    at.push_back(loop.nowMs() - t0);
    return 0;
  });
  wnd.SetTimer(7, 100);
  loop.advance(50);
  wnd.SetTimer(7, 300);
  loop.advance(1000);
  // The second call at 50 drops the first period and starts counting anew: 50 + 300 = 350, then
  // 650 and 950. The clock stops at 1050, before the next tick at 1250.
  EXPECT_EQ(at, (std::vector<std::uint64_t>{350, 650, 950}));
  EXPECT_EQ(loop.timerCount(), 1u);
}

TEST_F(LoopTest, TimersDueTogetherFireInStartOrder) {
  wnd.SetTimer(2, 100);
  wnd.SetTimer(1, 100);
  wnd.SetTimer(3, 200);
  loop.advance(200);
  // Timer 2 was started before timer 1, so it goes first at 100 and again at 200. Timer 3, started
  // last, follows them at 200; the numeric ids play no part.
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"timer 2", "timer 1", "timer 2", "timer 1", "timer 3"}));
}

// A loop on the real clock: sleeps msUntilNextWake, then runs what is due. Returns
// the wake-ups over `ms` of time.
int WakeUpsOver(VirtualLoop& loop, std::uint64_t ms) {
  const std::uint64_t end = loop.nowMs() + ms;
  int wakes = 0;
  for (;;) {
    const std::uint64_t next = loop.msUntilNextWake();
    if (next == UINT64_MAX || loop.nowMs() + next > end) break;
    loop.sleepMs(static_cast<std::uint32_t>(next));
    loop.runPending();
    ++wakes;
  }
  return wakes;
}

TEST_F(LoopTest, PeriodicTimersStartedAFewMillisecondsApartShareTheirWakeUps) {
  // The main window's idle timers (Status 1.5 s, Zero Configuration 3 s, addresses
  // 8 s), started a few milliseconds apart as a start-up does.
  std::map<UINT_PTR, int> ticks;
  wnd.ON_MESSAGE(WM_TIMER, [&](WPARAM id, LPARAM) -> LRESULT {
    ++ticks[id];
    return 0;
  });
  wnd.SetTimer(1, 1500);
  loop.advance(2);
  wnd.SetTimer(2, 8000);
  loop.advance(2);
  wnd.SetTimer(3, 3000);
  const int wakes = WakeUpsOver(loop, 60000);
  // Each on its own due time these would be 40 + 20 + 7 = 67 wake-ups. The 3 s
  // timer waits for the Status tick 4 ms after it, then stays with it; the 8 s one
  // shares a tick only when one falls within its slack (400 ms).
  EXPECT_GE(ticks[1], 39);
  EXPECT_GE(ticks[3], 19);
  EXPECT_GE(ticks[2], 7);
  EXPECT_LE(wakes, ticks[1] + ticks[2]);
  EXPECT_LT(wakes, ticks[1] + ticks[2] + ticks[3] - 19);
}

TEST_F(LoopTest, ATimerWaitsForAnotherAtMostATwentiethOfItsPeriod) {
  struct Case {
    const char* name;
    UINT firstPeriod;
    std::uint64_t gap;  // the second timer is due this much later
    std::uint64_t expectedWake;
  };
  const Case cases[] = {
      {"within the slack: wakes with the second", 1000, 40, 1040},
      {"at the slack's edge", 1000, 50, 1050},
      {"beyond the slack: wakes for the first alone", 1000, 51, 1000},
      {"a timer under 20 ms has no slack", 19, 1, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wnd.SetTimer(1, c.firstPeriod);
    wnd.SetTimer(2, static_cast<UINT>(c.firstPeriod + c.gap));
    EXPECT_EQ(loop.msUntilNextWake(), c.expectedWake);
    wnd.KillTimer(1);
    wnd.KillTimer(2);
  }
}

TEST_F(LoopTest, ADelayedCallIsNotDelayedForATimerAfterIt) {
  bool called = false;
  const int id = loop.callAfter(1000, [&] { called = true; });
  wnd.SetTimer(1, 1010);
  EXPECT_EQ(loop.msUntilNextWake(), 1000u);
  loop.cancel(id);
  // A timer due first waits for one shortly after it, not past a call due between.
  wnd.SetTimer(1, 1000);
  loop.callAfter(1020, [&] { called = true; });
  wnd.SetTimer(2, 1040);
  EXPECT_EQ(loop.msUntilNextWake(), 1020u);
  EXPECT_FALSE(called);
}

TEST_F(LoopTest, SleepMovesTheClockAndALateTimerFiresOnce) {
  int ticks = 0;
  wnd.ON_MESSAGE(MSG_A, [&](WPARAM, LPARAM) -> LRESULT {
    Sleep(1000);  // blocks the thread: nothing runs meanwhile
    // The timer has been due since 100, but Sleep only moves the clock, so the tick has to wait
    // until this handler returns.
    EXPECT_EQ(ticks, 0);
    return 0;
  });
  wnd.ON_MESSAGE(WM_TIMER, [&](WPARAM, LPARAM) -> LRESULT {
    ++ticks;
    return 0;
  });
  const std::uint64_t t0 = loop.nowMs();
  wnd.SetTimer(5, 100);
  wnd.PostMessage(MSG_A);
  loop.runPending();
  EXPECT_EQ(loop.nowMs() - t0, 1000u);
  EXPECT_EQ(ticks, 1);  // ten periods were missed; one WM_TIMER is generated
  // The next period counts from the late tick at 1000, not from the missed ones. At 1099 nothing
  // is due yet, and one more millisecond brings the second tick.
  loop.advance(99);
  EXPECT_EQ(ticks, 1);
  loop.advance(1);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(wc::currentLoop().nowMs(), loop.nowMs());
}

TEST_F(LoopTest, KillTimerAndDestroyedWindowsStopTicks) {
  wnd.SetTimer(1, 10);
  wnd.SetTimer(2, 10);
  EXPECT_TRUE(wnd.KillTimer(1));
  // The first call already removed the timer, so there is nothing left to kill and the result is
  // FALSE.
  EXPECT_FALSE(wnd.KillTimer(1));
  loop.advance(10);
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"timer 2"}));
  wnd.PostMessage(MSG_B);
  wnd.DestroyWindow();
  EXPECT_EQ(loop.timerCount(), 0u);
  loop.advance(100);  // neither the posted message nor a tick reaches the dead window
  // The single entry is the earlier "timer 2". Destroying the window removed its timer and dropped
  // B, which was still queued.
  EXPECT_EQ(wnd.log.size(), 1u);
}

TEST_F(LoopTest, PeekMessageRemovesOnePendingTimerTick) {
  wnd.SetTimer(1, 100);
  loop.sleepMs(100);
  MSG m;
  // PM_REMOVE takes the tick out without dispatching it, so the log stays empty. A second peek
  // finds nothing because the next period ends at 200.
  ASSERT_TRUE(PeekMessage(&m, wnd.m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_FALSE(PeekMessage(&m, wnd.m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
  loop.advance(99);
  EXPECT_TRUE(wnd.log.empty());
  loop.advance(1);
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"timer 1"}));
}

TEST_F(LoopTest, LowerLayersShareTheQueueAndTheClock) {
  std::vector<std::string> order;
  wc::currentLoop().callAfter(100, [&] { order.push_back("call"); });
  wnd.ON_MESSAGE(WM_TIMER, [&](WPARAM, LPARAM) -> LRESULT {
    order.push_back("tick");
    return 0;
  });
  wnd.SetTimer(1, 100);  // due at the same moment, started later
  wc::currentLoop().post([&] { order.push_back("posted"); });
  // If cancel failed, this entry would appear at 50, between "posted" and "call".
  int cancelled = wc::currentLoop().callAfter(50, [&] { order.push_back("cancelled"); });
  wc::currentLoop().cancel(cancelled);
  loop.advance(100);
  EXPECT_EQ(order, (std::vector<std::string>{"posted", "call", "tick"}));
}

// The same text gives the same number whatever its letter case, within 0xC000 to 0xFFFF. A number
// that was never registered has an empty name.
TEST_F(LoopTest, RegisteredMessagesKeepTheirNumber) {
  UINT a = RegisterWindowMessage("MSG to Notify Specific Card was Selected");
  UINT b = RegisterWindowMessage("TBarDlgMessage");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, RegisterWindowMessage("msg to notify specific card was selected"));
  EXPECT_EQ(RegisteredMessageName(b), "TBarDlgMessage");
  EXPECT_EQ(RegisteredMessageName(WM_USER + 2), "");
}

TEST_F(LoopTest, WindowProcSeesRegisteredMessagesBeforeTheMessageMap) {
  struct ProcWnd : CDialog {
    ProcWnd() : CDialog(kWin) {}
    std::vector<std::string> seen;
    UINT shutdown = RegisterWindowMessage("Shutdown WcPanel.exe Message");
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == shutdown) {
        seen.push_back("proc");
        // Returning here without calling the base class keeps the message from the handler map, so
        // the sender gets 7 and "map" is not logged.
        return 7;
      }
      return CDialog::WindowProc(msg, w, l);
    }
  } w;
  ASSERT_TRUE(w.Create(kWin));
  w.ON_MESSAGE(w.shutdown, [&](WPARAM, LPARAM) -> LRESULT {
    w.seen.push_back("map");
    return 0;
  });
  EXPECT_EQ(w.SendMessage(w.shutdown), 7);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"proc"}));
}

TEST_F(LoopTest, HandlesCarryTheProcessAndAreUnique) {
  RecordingWnd other(kWin);
  ASSERT_TRUE(other.Create(kWin));
  EXPECT_NE(wnd.m_hWnd, other.m_hWnd);
  // The process id sits above the low 20 bits, so shifting them out must give getpid().
  EXPECT_EQ(wnd.m_hWnd >> 20, static_cast<HWND>(::getpid()));
  EXPECT_EQ(CWnd::FromHandle(other.m_hWnd), &other);
}

TEST_F(LoopTest, BroadcastReachesTopLevelWindowsOrTheHook) {
  UINT selected = RegisterWindowMessage("MSG to Notify Specific Card was Selected");
  RecordingWnd second(kWin);
  ASSERT_TRUE(second.Create(kWin));
  std::vector<HWND> got;
  for (RecordingWnd* w : {&wnd, &second}) {
    // The window pointer is captured by value because the loop variable changes, while the result
    // list is shared by reference.
    w->ON_MESSAGE(selected, [w, &got](WPARAM wp, LPARAM) -> LRESULT {
      got.push_back(w->m_hWnd);
      EXPECT_EQ(wp, 77u);
      return 0;
    });
  }
  PostMessage(HWND_BROADCAST, selected, 77, 0);
  loop.runPending();
  EXPECT_EQ(got.size(), 2u);

  // With a bus, the message leaves only through the hook; the bus hands it back.
  got.clear();
  std::vector<std::string> sent;
  SetBroadcastHook([&](const std::string& name, WPARAM wp, LPARAM) {
    sent.push_back(name);
    EXPECT_EQ(wp, 77u);
  });
  PostMessage(HWND_BROADCAST, selected, 77, 0);
  loop.runPending();
  EXPECT_EQ(sent, (std::vector<std::string>{"MSG to Notify Specific Card was Selected"}));
  // With a hook set, the broadcast is not delivered locally as well; otherwise each window would
  // see it twice once the bus hands it back.
  EXPECT_TRUE(got.empty());
  DeliverBroadcast("MSG to Notify Specific Card was Selected", 77, 0);
  loop.runPending();
  EXPECT_EQ(got.size(), 2u);
  // The hook refers to local variables of this test, so it is removed before they go out of scope.
  SetBroadcastHook(nullptr);
}

}  // namespace
