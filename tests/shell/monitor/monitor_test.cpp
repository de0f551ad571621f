// The main window's timers and private messages on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/system/zeroconf.h"
#include "profiles/ConfigurationDlg.h"
#include "res/dialog_136_status.h"
#include "res/resource.h"
#include "tests/shell/cards/LiveShell.h"

using namespace wc::res;

namespace {

// Shares the LiveShell fixture unchanged. The tests here install a card scenario, open the panel
// with Run, and step loop_ by hand, so a timer fires exactly when the sum of the advances reaches
// its due time. What the panel then did is read from driver_ counts, from recording subclasses, or
// from the set of running timers.
class Monitor : public LiveShell {};

TEST_F(Monitor, LinkWatchReappliesAt3_6_9SecondsThenEvery30WhileTheLinkIsDown) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    EXPECT_EQ(driver_->lastSsid(), "RADIO_ON") << "restoration resumes the stored network";
    driver_->reset();
    // The advances add up to 2999, 3000, 6000, 9000, 12000, 38999, 39000 and 69000 ms. Ticks are
    // therefore due at 3, 6 and 9 s, then 30 s apart at 39 and 69 s. The steps of 2999 and 26999
    // stop one millisecond short of a tick, so an early one fails the test, and the second step of
    // 1 ms proves the switch to the long period.
    struct Step {
      std::uint64_t advanceMs;
      int reapplied;  // stored SSID set again, in total
      int ticks;
    } steps[] = {{2999, 0, 0}, {1, 1, 1}, {3000, 2, 2}, {3000, 3, 3}, {3000, 3, 3},
                 {26999, 3, 3}, {1, 4, 4}, {30000, 5, 5}};
    for (const Step& s : steps) {
      loop_.advance(s.advanceMs);
      EXPECT_EQ(driver_->sets(OID_WLAN_SSID), s.reapplied) << "after +" << s.advanceMs;
      EXPECT_EQ(d.Monitor().linkWatchTicks, s.ticks);
    }
    EXPECT_EQ(driver_->lastSsid(), "nowhere");
    EXPECT_FALSE(d.Monitor().reapplying);
  });
}

TEST_F(Monitor, LinkWatchStopsAtTheFirstTickThatFindsTheLinkUp) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    // Clears what start-up sent, so that the zero expected below speaks for the tick alone.
    driver_->reset();
    loop_.advance(3000);
    ASSERT_TRUE(sim().cards()[0].associated);
    // The tick that finds the card associated removes its own timer and leaves the tick count at
    // 0, where a tick with the link down would have left 1.
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    EXPECT_EQ(d.Monitor().linkWatchTicks, 0);
    EXPECT_EQ(driver_->sets(OID_WLAN_SSID), 0) << "nothing re-applied";
  });
}

// Records the link watch's re-applies of the driver parameters; onReapply runs
// inside each one (a re-apply that shows a message box keeps the loop running).
class ReapplyRecordingDlg : public CWcPanelDlg {
 public:
  // May stay empty; the re-apply is then counted and returns at once.
  std::function<void()> onReapply;
  int calls = 0;
  int running = 0;
  int mostAtOnce = 0;

 protected:
  // The base version is not called, so the stored SSID sets that the tests count come from the
  // link watch itself and not from the parameters.
  void ReapplyDriverParameters() override {
    ++calls;
    // running goes up before the callback and down after it, so a second re-apply started from
    // inside the callback would raise mostAtOnce to 2.
    mostAtOnce = std::max(mostAtOnce, ++running);
    if (onReapply) onReapply();
    --running;
  }
};

TEST_F(Monitor, LinkWatchReappliesTheDriverParametersBeforeItSendsTheStoredSsid) {
  // Family 1 gets its parameters again but no separate SSID; families 2 and 7 get one SSID per
  // tick.
  struct Case {
    int family;
    int ssidPerTick;  // the stored SSID is set again after each re-apply
  } cases[] = {{1, 0}, {2, 1}, {7, 1}};
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", c.family, R"("Ssid": "nowhere", "RadioOn": "1")")));
    ReapplyRecordingDlg dlg;
    std::vector<int> ssidSetsAtReapply;
    // Notes how many SSID sets the driver had seen when each re-apply began, which is what reveals
    // the order of the two steps.
    dlg.onReapply = [&] { ssidSetsAtReapply.push_back(driver_->sets(OID_WLAN_SSID)); };
    Run(dlg, [&](CWcPanelDlg& d) {
      ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH)) << c.family;
      driver_->reset();
      loop_.advance(9000);
      const int n = c.ssidPerTick;
      // With n = 1 the three re-applies see 0, 1 and 2 earlier sets, while the total is 3
      // afterwards: each tick's own set follows its re-apply. Sending the SSID first would give 1,
      // 2 and 3.
      EXPECT_EQ(ssidSetsAtReapply, (std::vector<int>{0, n, 2 * n})) << "family " << c.family;
      EXPECT_EQ(driver_->sets(OID_WLAN_SSID), 3 * n) << "family " << c.family;
      EXPECT_EQ(d.Monitor().linkWatchTicks, 3);
    });
  }
}

// Once the Zero Configuration service manages the card (the poll finds it), the
// link watch stops: nothing of this program's settings is sent under the service.
TEST_F(Monitor, LinkWatchLeavesACardTheZeroConfigurationServiceTookAlone) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "RadioOn": "1")"),
                           R"("zeroConfig": {"active": true, "managed": []})"));
  ReapplyRecordingDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    ASSERT_FALSE(d.ZeroConfig().ownsCard);
    loop_.advance(3000);
    ASSERT_EQ(dlg.calls, 1);
    ASSERT_TRUE(sim().setZeroConfigManaged("card0", true));
    loop_.advance(CWcPanelDlg::kZeroConfigPollMs);
    ASSERT_TRUE(d.ZeroConfig().ownsCard);
    driver_->reset();
    const int calls = dlg.calls;
    loop_.advance(60000);
    EXPECT_EQ(dlg.calls, calls) << "no re-apply under the service";
    EXPECT_EQ(driver_->sets(OID_WLAN_SSID), 0);
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
  });
}

TEST_F(Monitor, ReapplyThatKeepsTheLoopRunningIsNotStartedAgainByTheTicksMeanwhile) {
  // A tick that arrives during a re-apply starts nothing, yet still counts toward the schedule.
  // That is why the 7000 row goes straight to the 30 s period: its ticks at 6 s and 9 s are used
  // up while the first re-apply runs.
  struct Case {
    std::uint64_t pumpMs;  // how long the first re-apply keeps the loop running
    int callsAfter36s;     // re-applies once 36 s more have passed
  } cases[] = {
      {1000, 4},   // no tick meanwhile: ticks at 6 s, 9 s and 39 s follow as usual
      {7000, 2},   // ticks at 6 s and 9 s come during it; the next one (39 s) re-applies
      {40000, 2},  // ticks at 6 s, 9 s and 39 s come during it; the one at 69 s re-applies
  };
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "RadioOn": "1")")));
    ReapplyRecordingDlg dlg;
    dlg.onReapply = [&] {
      // Only the first re-apply holds the loop; later ones return at once, so the tick times in
      // the table stay valid.
      if (dlg.calls == 1) loop_.advance(c.pumpMs);
    };
    Run(dlg, [&](CWcPanelDlg& d) {
      ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
      // The time pumped inside the callback is part of this advance. For 7000 the clock ends at
      // 10001 ms, just after the first re-apply returned, and the next 36000 ms bring it to 46001,
      // past the tick at 39 s. For 40000 the two ends are 43001 and 79001, with the tick at 69 s
      // between them.
      loop_.advance(3000 + c.pumpMs + 1);
      EXPECT_EQ(dlg.calls, 1) << "pump " << c.pumpMs;
      EXPECT_FALSE(d.Monitor().reapplying) << "pump " << c.pumpMs;
      loop_.advance(36000);
      EXPECT_EQ(dlg.calls, c.callsAfter36s) << "pump " << c.pumpMs;
      EXPECT_EQ(dlg.mostAtOnce, 1) << "pump " << c.pumpMs;
      // Skipped ticks do not cancel the watch; its timer is still running.
      EXPECT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    });
  }
}

// A re-apply that runs the loop may see the card chosen again meanwhile; the
// stored SSID it would send next belongs to the card it started on.
TEST_F(Monitor, LinkWatchSendsNothingMoreWhenTheCardChangedDuringItsReapply) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "RadioOn": "1")")));
  ReapplyRecordingDlg dlg;
  dlg.onReapply = [&] {
    // Later re-applies do nothing, so the card is chosen again just once.
    if (dlg.calls != 1) return;
    dlg.CardCombo().SetCurSel(0);
    // SetCurSel changes the combo box without sending a notification, so the selection message is
    // sent by hand. Choosing the same index still counts as a new selection.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CARD_COMBO, CBN_SELCHANGE), 0);
    // Drops whatever the new selection itself sent. An SSID set counted after this point could
    // come only from the interrupted tick going on with its old card.
    driver_->reset();
  };
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    // Ends exactly on the first tick, so the new selection's own later ticks cannot add to the
    // count.
    loop_.advance(CWcPanelDlg::kLinkWatchFirstMs);
    ASSERT_EQ(dlg.calls, 1);
    EXPECT_EQ(driver_->sets(OID_WLAN_SSID), 0);
    EXPECT_FALSE(d.Monitor().reapplying);
  });
}

// Records the connections the monitor carries out.
class RecordingDlg : public CWcPanelDlg {
 public:
  std::vector<std::string> done;

 protected:
  // Both overrides replace the real connection with a line of text, so a test can compare what
  // ran, how often and in what order.
  void ConnectFromSurveyList(int index) override { done.push_back("survey " + std::to_string(index)); }
  void ApplyConnectDialog(CConfigurationDlg* dlg) override {
    done.push_back(std::string("dialog ") + (dlg ? std::to_string(dlg->m_iMode) : "none"));
  }
};

TEST_F(Monitor, ConnectRequestsRunOnceOnTheirTick) {
  struct Request {
    std::uint64_t atMs;
    bool fromSurvey;
  };
  // Times count from start, not from the opening of the panel. In the last row the dialog request
  // would be due at 3000 ms and the survey request, made at 100, at 110. The expected list holds
  // just the survey entry, so the second request replaces the first instead of queueing behind it.
  struct Case {
    const char* name;
    std::vector<Request> requests;
    std::uint64_t notBeforeMs;  // no connection yet at this time
    std::vector<std::string> done;
  } cases[] = {
      {"from a dialog, 3 s later", {{0, false}}, 2999, {"dialog 6"}},
      {"from the survey list, 10 ms later", {{0, true}}, 9, {"survey 4"}},
      {"the later request wins", {{0, false}, {100, true}}, 100, {"survey 4"}},
  };
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
    RecordingDlg dlg;
    // Declared outside Run because the request carries a bare pointer to it, which is used when
    // the tick comes up to 3 s later.
    CConfigurationDlg editor(nullptr, 1, 11);
    // The mode ends up in the recorded text, so the first row's "dialog 6" depends on the value of
    // this constant.
    editor.m_iMode = CFG_MODE_CURRENT;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(20);
      std::uint64_t start = loop_.nowMs();
      for (const Request& r : c.requests) {
        // The subtraction is unsigned, so the requests of a case must be listed in rising time
        // order and notBeforeMs must not lie before the last of them. Otherwise the result wraps
        // to a huge advance.
        loop_.advance(start + r.atMs - loop_.nowMs());
        // WPARAM selects how LPARAM is read: with 1 it is an index in the survey list, with 0 a
        // pointer to the dialog.
        d.SendMessage(WM_CONNECT_PROFILE, r.fromSurvey ? 1 : 0,
                      r.fromSurvey ? 4 : reinterpret_cast<LPARAM>(&editor));
        // While a connection is pending the button is disabled and the Status page's timer is
        // stopped; both must be back once the connection has run.
        EXPECT_FALSE(d.m_pageStatus.GetDlgItem(1330)->IsWindowEnabled()) << c.name;
        EXPECT_EQ(d.m_pageStatus.GetDlgItemText(1225), "Connecting......");
        EXPECT_FALSE(uiLoop().hasTimer(d.m_pageStatus.GetSafeHwnd(), CConfig::TIMER_STATUS));
      }
      loop_.advance(start + c.notBeforeMs - loop_.nowMs());
      EXPECT_TRUE(dlg.done.empty()) << c.name;
      // Runs far past both delays, so a replaced request or a repeated tick would show up as an
      // extra entry.
      loop_.advance(10000);
      EXPECT_EQ(dlg.done, c.done) << c.name;
      EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_CONNECT));
      EXPECT_TRUE(d.m_pageStatus.GetDlgItem(1330)->IsWindowEnabled());
      EXPECT_TRUE(uiLoop().hasTimer(d.m_pageStatus.GetSafeHwnd(), CConfig::TIMER_STATUS));
    });
  }
}

// A connection through a dialog that shows a box runs the loop; the card may be
// removed or chosen again meanwhile. The dialog lives until the connection is done,
// and the restart of the Status page's timers is for the card that was open.
class BoxingConnectDlg : public CWcPanelDlg {
 public:
  // Stays at -1 if the connection is not carried out or does not get past its box.
  int modeAfterBox = -1;

 protected:
  void ApplyConnectDialog(CConfigurationDlg* dlg) override {
    AfxMessageBox("Applying");
    // Reads the dialog after the box has closed, by which time the card may be gone. This works
    // only if the panel keeps the dialog alive until this call returns.
    modeAfterBox = dlg->m_iMode;
  }
};

TEST_F(Monitor, AConnectionWhoseBoxRunsTheLoopLeavesTheCardAsTheChangeMeanwhileMadeIt) {
  // The two runs differ just in what happens behind the open box: the card is removed, or the same
  // card is chosen again.
  for (bool unplug : {true, false}) {
    InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
    MessageBoxRecorder boxes;
    BoxingConnectDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(20);
      // This is the Status page's own dialog, which a change of card replaces, unlike an editor
      // owned by the test.
      CConfigurationDlg* asked = d.m_pageStatus.m_pConfigDlg;
      ASSERT_NE(asked, nullptr);
      asked->m_iMode = CFG_MODE_CURRENT;
      boxes.WhileOpen([&](const MessageBoxRequest&) {
        if (unplug) {
          EXPECT_TRUE(sim().unplug("card0"));
        } else {
          d.CardCombo().SetCurSel(0);
          d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CARD_COMBO, CBN_SELCHANGE), 0);
        }
        // Keeps the loop running while the box is still up, so that the change is handled before
        // the connection code continues.
        loop_.runWhileOpen(100);
      });
      d.SendMessage(WM_CONNECT_PROFILE, 0, reinterpret_cast<LPARAM>(asked));
      loop_.advance(CWcPanelDlg::kConnectFromDialogMs + 10);
      ASSERT_EQ(boxes.texts(), std::vector<std::string>{"Applying"}) << unplug;
      EXPECT_EQ(dlg.modeAfterBox, CFG_MODE_CURRENT) << unplug << ": the dialog outlived its replacement";
      // Compares addresses only. The old dialog is kept just until the connection is done, so
      // asked must not be dereferenced here.
      EXPECT_NE(d.m_pageStatus.m_pConfigDlg, asked) << unplug;
      if (unplug) {
        EXPECT_EQ(d.Adapter(), nullptr);
        EXPECT_FALSE(uiLoop().hasTimer(d.m_pageStatus.GetSafeHwnd(), CConfig::TIMER_STATUS))
            << "a closed card's page stays stopped";
        EXPECT_FALSE(uiLoop().hasTimer(d.m_pageStatus.GetSafeHwnd(), CConfig::TIMER_SCAN_STATE));
      } else {
        EXPECT_NE(d.Adapter(), nullptr);
        // The card chosen again is open, so its page has to be polling; the restart is withheld
        // only when no card is left.
        EXPECT_TRUE(uiLoop().hasTimer(d.m_pageStatus.GetSafeHwnd(), CConfig::TIMER_STATUS));
      }
    });
  }
}

TEST_F(Monitor, ConnectTickIsIgnoredOnceTheCardIsUnplugged) {
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
  RecordingDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    // A request from the survey list would be due after 10 ms. The card is removed before the
    // clock moves, so the tick can come only after the removal.
    d.SendMessage(WM_CONNECT_PROFILE, 1, 2);
    ASSERT_TRUE(sim().unplug("card0"));
    loop_.runPending();
    loop_.advance(5000);
    EXPECT_TRUE(dlg.done.empty());
  });
}

TEST_F(Monitor, TrayStatusLevelsChooseTheStateIcons) {
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    // The order of the rows matters. Levels 1 to 4 each set an icon and a tip; 0 and 5 are out of
    // range and must change neither, so their rows expect what level 4 left behind.
    struct Case {
      LPARAM level;
      const char* tip;
      UINT icon;  // expected afterwards
      const char* tipAfter;
    } cases[] = {
        {1, "Connect to: a", IDI_LINK_BEST, "Connect to: a"}, {2, "b", IDI_LINK_GOOD, "b"},
        {3, "c", IDI_LINK_WEAK, "c"},                       {4, "Disconnected", IDI_LINK_NONE, "Disconnected"},
        {0, "zero", IDI_LINK_NONE, "Disconnected"},          {5, "five", IDI_LINK_NONE, "Disconnected"},
    };
    for (const Case& c : cases) {
      // The message is posted with the address of this local string, so it must stay alive until
      // runPending has delivered it.
      std::string tip = c.tip;
      d.PostMessage(WM_TRAY_STATUS, reinterpret_cast<WPARAM>(&tip), c.level);
      loop_.runPending();
      EXPECT_EQ(Tray(d).iconId, c.icon) << c.level;
      EXPECT_EQ(Tray(d).tip, c.tipAfter) << c.level;
    }
    // The shell's tip field holds 128 characters including the terminator, so 200 characters are
    // cut to 127.
    std::string longTip(200, 'x');
    d.SendMessage(WM_TRAY_STATUS, reinterpret_cast<WPARAM>(&longTip), 1);
    EXPECT_EQ(Tray(d).tip, std::string(127, 'x'));
  });
}

TEST_F(Monitor, TooltipFollowsTheLinkEndToEnd) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    ASSERT_TRUE(sim().cards()[0].associated);
    TrayIconState tray = Tray(d);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // measured speed open.
    EXPECT_EQ(tray.tip.rfind("Connect to: velmor-home\r\nTx Link Speed: ", 0), 0u) << tray.tip;
    // Accepts any icon in the range from best to weak, so the test does not depend on the
    // simulated signal strength.
    EXPECT_GE(tray.iconId, IDI_LINK_BEST);
    EXPECT_LE(tray.iconId, IDI_LINK_WEAK);
    ASSERT_TRUE(sim().setHardwareRadio("card0", false));
    // Gives the panel time to notice the lost link by itself; no message is sent by hand.
    loop_.advance(3000);
    EXPECT_EQ(Tray(d).iconId, IDI_LINK_NONE);
    EXPECT_EQ(Tray(d).tip.rfind("Disconnected", 0), 0u) << Tray(d).tip;
  });
}

TEST_F(Monitor, MediaChangedFollowsTheLink) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(4000);
    ASSERT_TRUE(sim().cards()[0].associated);
    // Puts the page into the link-down state by hand although the card is associated, so that the
    // message has something to correct.
    d.m_pageStatus.m_bLinkDown = TRUE;
    d.m_pageStatus.StopTimer(CConfig::TIMER_STATUS);
    d.SendMessage(WM_MEDIA_CHANGED, 1);
    EXPECT_FALSE(d.m_pageStatus.m_bLinkDown);
    EXPECT_TRUE(uiLoop().hasTimer(d.m_pageStatus.GetSafeHwnd(), CConfig::TIMER_STATUS));
    EXPECT_FALSE(uiLoop().hasTimer(d.m_pageStatus.GetSafeHwnd(), CConfig::TIMER_SCAN_STATE));
    ASSERT_TRUE(sim().setHardwareRadio("card0", false));
    // The same WPARAM as before now has the opposite effect, so the handler must go by the card's
    // actual state and not by the argument.
    d.SendMessage(WM_MEDIA_CHANGED, 1);
    EXPECT_TRUE(d.m_pageStatus.m_bLinkDown);
    EXPECT_TRUE(d.m_pageStatus.m_bDisconnectedShown);
  });
}

// The main window marks the link down when the scan state says it just went
// down, and up again when it says it just came up. While a scan runs the card
// reports "scanning" instead, so a link that comes back while scans are asked for
// one after the other (a script running `wcctl rescan` in a loop) is never
// reported "just connected". The Status tick, which returns early while the link
// is marked down, must still find it, or the page says "Disconnected" for as long
// as the link lasts.
TEST_F(Monitor, ALinkThatComesBackDuringScansIsShownConnected) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    // Every step is a whole step of the air (250 ms), so that a scan asked for
    // starts when the card's own search would, and ends when the next is asked.
    loop_.advance(6000);
    ASSERT_TRUE(sim().cards()[0].associated);
    wc::sim::NetworkSpec home;
    ASSERT_TRUE(wc::sim::ParseMac("00-0F-66-A1-10-01", &home.bssid));
    home.ssid = "velmor-home";
    home.channel = 6;
    home.signal = -50;
    auto untilAssociated = [&] {
      for (int i = 0; i < 80 && !sim().cards()[0].associated; ++i) loop_.advance(250);
      return sim().cards()[0].associated;
    };
    // The access point goes; while the page shows the link down it comes back and
    // goes again at once: the scan state's "just went down" marks the link down.
    ASSERT_TRUE(sim().removeNetwork(home.bssid));
    loop_.advance(6000);
    for (int attempt = 0; attempt < 10 && !d.m_pageStatus.m_bLinkDown; ++attempt) {
      ASSERT_TRUE(sim().addNetwork(home));
      ASSERT_TRUE(untilAssociated());
      ASSERT_TRUE(sim().removeNetwork(home.bssid));
      loop_.advance(1500);
    }
    ASSERT_TRUE(d.m_pageStatus.m_bLinkDown);
    loop_.advance(6000);
    ASSERT_TRUE(d.m_pageStatus.m_bLinkDown);

    // From here a scan is asked for each time the last one has ended, half a
    // step off the air's steps (where the page's ticks fall): none of its ticks
    // reads the card at the end of a scan, when the link comes back. The access
    // point comes back once these scans run.
    loop_.advance(125);
    for (int step = 0; step < 60; ++step) {
      if (step == 12) {
        ASSERT_TRUE(sim().addNetwork(home));
      }
      std::string text;
      int state = -1;
      ASSERT_TRUE(d.Adapter()->GetScanState(&text, &state));
      if (state != 1) {
        ASSERT_TRUE(d.Adapter()->StartScan());
      }
      loop_.advance(250);
    }
    ASSERT_TRUE(sim().cards()[0].associated);
    EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK), "Connected: 00-0F-66-A1-10-01");
    loop_.advance(10000);
    ASSERT_TRUE(sim().cards()[0].associated);
    EXPECT_FALSE(d.m_pageStatus.m_bLinkDown);
    EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK), "Connected: 00-0F-66-A1-10-01");
    EXPECT_EQ(Tray(d).tip.rfind("Connect to: velmor-home", 0), 0u) << Tray(d).tip;
  });
}

// Drives the access list storage through WM_ACL_STORE. The operation travels in LPARAM: 1 saves
// the buffer, 2 loads into it and 3 deletes one named entry. The other inputs pass through the
// panel's shared exchange record.
class AclStore : public LiveShell {
 protected:
  static WLAN_ACCESS_LIST List(int n) {
    WLAN_ACCESS_LIST l;
    l.Count = static_cast<DWORD>(n);
    // The entries differ only in their last byte, which equals the index, so position and address
    // can be checked against each other.
    for (int i = 0; i < n; ++i) l.Entry[i] = {0x00, 0x0C, 0xF1, 0xAB, 0x10, static_cast<BYTE>(i)};
    return l;
  }
  // Sets the list, the buffer and the trim flag for one call. The applying flag and the entry name
  // are not touched and keep their values from earlier calls, so a test has to set them itself
  // where they matter.
  static LRESULT Store(CWcPanelDlg& d, const std::string& listName, WLAN_ACCESS_LIST* buf, int op, BOOL trim = FALSE) {
    d.AclExchangeForTest().list = listName;
    d.AclExchangeForTest().buffer = buf;
    d.AclExchangeForTest().trim = trim;
    LRESULT r = d.SendMessage(WM_ACL_STORE, 0, op);
    // The buffer is usually a local of the test, so its address is not left in the shared record.
    d.AclExchangeForTest().buffer = nullptr;
    return r;
  }
  static std::string Stored(const std::string& section, const std::string& value) {
    std::string v;
    wc::reg::ReadString(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl\\" + section, value, &v);
    return v;
  }
};

TEST_F(AclStore, SaveTrimLoadAndDelete) {
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    WLAN_ACCESS_LIST twelve = List(12);
    Store(d, "Accept", &twelve, 1);
    for (int i = 0; i < 12; ++i) {
      char section[32];
      // Each entry has its own key, named after its index with four digits: the twelve entries
      // give 0000 to 0011.
      std::snprintf(section, sizeof section, "Accept\\%04d", i);
      EXPECT_TRUE(UserKeyExists(std::string("AccessControl\\") + section)) << section;
    }
    // Index 11 is 0x0b, so the address is stored as twelve lower-case hex digits ending in 0b,
    // without separators.
    EXPECT_EQ(Stored("Accept\\0011", "Mac Address"), "000cf1ab100b");
    // Starts at a value the save cannot have written, so a failed read does not pass as a match.
    DWORD index = 99;
    wc::reg::ReadDword(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl\\Accept\\0011", "Index",
                       &index);
    EXPECT_EQ(index, 11u);

    // One entry removed: saving again with the trim drops the key left over.
    WLAN_ACCESS_LIST eleven = List(11);
    Store(d, "Accept", &eleven, 1, TRUE);
    EXPECT_TRUE(UserKeyExists("AccessControl\\Accept\\0010"));
    EXPECT_FALSE(UserKeyExists("AccessControl\\Accept\\0011"));

    // Starts with three entries, so the load has to replace the count as well as the contents to
    // reach 11.
    WLAN_ACCESS_LIST loaded = List(3);
    d.AclExchangeForTest().applying = FALSE;
    Store(d, "Accept", &loaded, 2);
    ASSERT_EQ(loaded.Count, 11u);
    EXPECT_EQ(loaded.Entry[10], (wc::drv::MacAddress{0x00, 0x0C, 0xF1, 0xAB, 0x10, 0x0A}));
    EXPECT_EQ(d.AccessControl()->m_nEntryCount, 11);

    // While the lists are applied to the driver the page's count stays.
    WLAN_ACCESS_LIST empty;
    d.AclExchangeForTest().applying = TRUE;
    Store(d, "Deny", &empty, 2);
    EXPECT_EQ(empty.Count, 0u);
    EXPECT_EQ(d.AccessControl()->m_nEntryCount, 11);

    d.AclExchangeForTest().entry = "0003";
    // Deleting goes by the entry name alone, so no buffer is needed. The neighbouring key 0004
    // must survive.
    Store(d, "Accept", nullptr, 3);
    EXPECT_FALSE(UserKeyExists("AccessControl\\Accept\\0003"));
    EXPECT_TRUE(UserKeyExists("AccessControl\\Accept\\0004"));
  });
}

TEST_F(AclStore, NamesThatWouldReachOtherKeysAreRefused) {
  // Lies outside the access lists, so its survival shows that a delete cannot climb out of them.
  CreateUserKey("Profile\\office\\General");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    WLAN_ACCESS_LIST two = List(2);
    Store(d, "Accept", &two, 1);
    // An empty entry would name the whole list, and an empty list with the entry "Accept" comes to
    // the same. The second row steps from one entry to another, and the third leaves the access
    // lists for a profile. All the keys checked below must survive.
    struct Case {
      const char* list;
      const char* entry;
    } cases[] = {{"Accept", ""}, {"Accept", "0000\\..\\0001"}, {"..\\..\\Profile", "office"}, {"", "Accept"}};
    for (const Case& c : cases) {
      d.AclExchangeForTest().entry = c.entry;
      Store(d, c.list, nullptr, 3);
    }
    EXPECT_TRUE(UserKeyExists("AccessControl\\Accept\\0000"));
    EXPECT_TRUE(UserKeyExists("AccessControl\\Accept\\0001"));
    EXPECT_TRUE(UserKeyExists("Profile\\office\\General"));
  });
}

TEST_F(Monitor, AddStationGoesToTheAccessControlPageWithACopyOfTheText) {
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    AddStation(d, "00-0c-f1-10-20-01");
    EXPECT_EQ(d.AccessControl()->m_strStationToAdd, "00-0c-f1-10-20-01");
    EXPECT_TRUE(d.AccessControl()->m_bAddPending);
    // The page receives the text and a pending flag without being shown, so the first tab stays
    // active.
    EXPECT_EQ(d.sheet().GetActiveIndex(), 0) << "the page is not in the sheet";
  });
}

// Uses the same fixture for the zero configuration service. A scenario's zeroConfig block sets
// whether the service is active and which cards it manages.
class ZeroConfig : public LiveShell {};

TEST_F(ZeroConfig, ManagedCardIsLeftAloneAndTheConfigurationButtonFollowsThePoll) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "RadioOn": "1")"),
                           R"("zeroConfig": {"active": true, "managed": ["card0"]})"));
  MessageBoxRecorder boxes;
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_NE(d.Adapter(), nullptr);
    // The message indexes the list only when the assertion fails, and then there is at least one
    // box in it.
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    EXPECT_TRUE(d.ZeroConfig().active);
    EXPECT_TRUE(d.ZeroConfig().ownsCard);
    EXPECT_EQ(driver_->sets(OID_WLAN_SSID), 0) << "the driver state is not touched";
    // A card that the service owns gets no link watch, since re-applying the stored network would
    // interfere with the service.
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    CWnd* button = d.m_pageStatus.GetDlgItem(1330);
    ASSERT_NE(button, nullptr);
    // Ownership is known right after the selection, but the button and the survey page are locked
    // by the poll, which comes after 3 s.
    loop_.advance(3000);
    EXPECT_FALSE(button->IsWindowEnabled());
    EXPECT_TRUE(d.m_pageSurvey.m_bReadOnly);
    EXPECT_TRUE(d.ZeroConfig().locked);

    // The release also takes effect only at the next poll.
    ASSERT_TRUE(sim().setZeroConfigManaged("card0", false));
    d.SetChipFamilyForTest(2);
    loop_.advance(3000);
    EXPECT_TRUE(button->IsWindowEnabled());
    EXPECT_FALSE(d.m_pageSurvey.m_bReadOnly);
    EXPECT_FALSE(d.ZeroConfig().locked);
    EXPECT_FALSE(d.ZeroConfig().ownsCard);
  });
}

// When the service lets go of a card it had locked, the page layout is rebuilt
// at once from the network type the Status page shows.
TEST_F(ZeroConfig, ReleasedCardGetsTheLayoutOfItsNetworkType) {
  // A type of 2 puts the Station List at position 1, types 0 and 1 the Site Survey. The last two
  // rows switch to layout 2 while locked, because otherwise the tab might already have the
  // expected title and the rebuild would go unseen.
  struct Case {
    const char* params;
    WPARAM layoutWhileLocked;  // 0: leave the start-up layout
    int networkType;           // as the Status page reads it
    const char* page1;         // tab at position 1 after the release
  } cases[] = {
      {R"("Ssid": "ap", "BssType": "3", "DeviceType": "2", "RadioOn": "1")", 0, 2, "Station List"},
      {R"("Ssid": "nowhere", "RadioOn": "1")", 2, 0, "Site Survey"},
      {R"("Ssid": "nowhere", "BssType": "2", "RadioOn": "1")", 2, 1, "Site Survey"},
  };
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", 2, c.params), R"("zeroConfig": {"active": true, "managed": ["card0"]})"));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(3000);
      ASSERT_TRUE(d.ZeroConfig().locked);
      if (c.layoutWhileLocked) {
        ASSERT_EQ(d.SendMessage(WM_SET_PAGE_LAYOUT, c.layoutWhileLocked), 0);
      }
      const std::string before = d.sheet().GetPage(1)->GetTitle();
      ASSERT_NE(before, c.page1) << "the release must change the layout to be seen";
      ASSERT_TRUE(sim().setZeroConfigManaged("card0", false));
      loop_.advance(3000);
      EXPECT_EQ(d.m_pageStatus.m_iNetworkType, c.networkType);
      EXPECT_EQ(d.sheet().GetPage(1)->GetTitle(), c.page1) << c.params;
      EXPECT_FALSE(d.ZeroConfig().locked);
      // Once unlocked, later polls leave the layout alone.
      d.SendMessage(WM_SET_PAGE_LAYOUT, c.networkType >= 2 ? 1 : 2);
      // The layout just sent is the one that does not fit the network type: 1 for type 2, and 2
      // for types 0 and 1. A poll that rebuilt the pages again would change this title back.
      const std::string switched = d.sheet().GetPage(1)->GetTitle();
      loop_.advance(3000);
      EXPECT_EQ(d.sheet().GetPage(1)->GetTitle(), switched);
    });
  }
}

TEST_F(ZeroConfig, StoredOffIsReappliedAtEverySelection) {
  InstallScenario(Scenario(Card("card0", 2, R"("WZCOn": "0", "RadioOn": "1")"), R"("zeroConfig": {"active": true})"));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    // The scenario starts with the service active, so it is the stored "WZCOn" of 0 that has
    // turned it off during the selection.
    EXPECT_FALSE(wc::sys::ZeroConfigActive());
    EXPECT_FALSE(d.ZeroConfig().active);
  });
}

TEST_F(ZeroConfig, MissingLibraryIsReportedAndThePollStops) {
  // Set before the panel opens, because the selection of the card already looks for the library.
  setenv("WCPANEL_LIBDIR", "/nonexistent", 1);
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
  MessageBoxRecorder boxes;
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    // The selection reports the missing library twice; the first poll adds the third box.
    ASSERT_EQ(boxes.texts(), std::vector<std::string>(2, "KldCstm.dll is not found and is not loaded!"));
    EXPECT_EQ(boxes.shown()[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_ZERO_CONFIG));
    loop_.advance(3000);
    EXPECT_EQ(boxes.shown().size(), 3u);
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_ZERO_CONFIG));
    // Covers three more poll periods, in which a poll still running would have added boxes.
    loop_.advance(9000);
    EXPECT_EQ(boxes.shown().size(), 3u);
  });
}

// The poll's box runs the loop until the user answers: the poll stops before it
// shows the box, so no further poll can open another one on top meanwhile.
TEST_F(ZeroConfig, MissingLibraryBoxOfThePollStaysTheOnlyOneWhileItIsUp) {
  setenv("WCPANEL_LIBDIR", "/nonexistent", 1);
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
  MessageBoxRecorder boxes;
  // Stays false while the panel opens, so the two boxes of the selection close at once and only
  // the poll's box is held open.
  bool armed = false;
  boxes.WhileOpen([&](const MessageBoxRequest&) {
    // The user leaves the first box of the poll up for ten seconds.
    if (armed && boxes.open() == 1) loop_.runWhileOpen(10000);
  });
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_EQ(boxes.shown().size(), 2u) << "the two of the selection";
    armed = true;
    // One poll period on the outside, but the held box runs the loop for another ten seconds, long
    // enough for several polls if the timer were still set.
    loop_.advance(CWcPanelDlg::kZeroConfigPollMs);
    EXPECT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.mostOpenAtOnce(), 1);
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_ZERO_CONFIG));
  });
}

TEST_F(ZeroConfig, OtherSystemsNeverLoadTheLibrary) {
  setenv("WCPANEL_LIBDIR", "/nonexistent", 1);
  // Must come before the panel opens. The library is missing and the scenario has the card
  // managed, so silence and a free card can come only from the system version.
  wc::sys::OverrideVersion(wc::sys::kVersion2000);
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")"), R"("zeroConfig": {"active": true, "managed": ["card0"]})"));
  MessageBoxRecorder boxes;
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    // Two poll periods, so a poll that had been started would have reported the library by now.
    loop_.advance(6000);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_ZERO_CONFIG));
    EXPECT_FALSE(d.ZeroConfig().ownsCard);
    EXPECT_TRUE(d.m_pageStatus.GetDlgItem(1330)->IsWindowEnabled());
  });
}

}  // namespace
