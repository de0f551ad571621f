// Card discovery, selection and hot-plug of the main window against the simulated driver.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "driver/Notifier.h"
#include "platform/ndis/recovery.h"
#include "platform/ui/resource.h"
#include "profiles/ConfigurationDlg.h"
#include "res/dialog_136_status.h"
#include "res/resource.h"
#include "tests/shell/cards/LiveShell.h"

using namespace wc::res;

namespace {

class Cards : public LiveShell {};

TEST_F(Cards, StartFindsTheCardAddsTheIconAndHidesOnTheFirstTick) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_NE(d.Adapter(), nullptr);
    EXPECT_EQ(static_cast<int>(d.Selection().family), 2);
    EXPECT_TRUE(d.Radio().on);
    TrayIconState tray = Tray(d);
    EXPECT_TRUE(tray.exists);
    EXPECT_EQ(tray.tip, "velmor WcPanel UI");
    EXPECT_EQ(tray.iconId, IDR_MAINFRAME);
    EXPECT_FALSE(d.Tray().iconRemoved);
    EXPECT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_HIDE));
    loop_.advance(10);
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_HIDE));
    // Without a tray host the window stays where the user can reach it.
    EXPECT_EQ(d.IsWindowVisible() != FALSE, IsNotificationAreaAvailable() == FALSE);
    EXPECT_EQ(d.CardCombo().GetCount(), 1);
    EXPECT_FALSE(d.CardCombo().IsWindowEnabled());
    EXPECT_EQ(d.Selection().guidText.size(), 36u);
    EXPECT_EQ(d.m_pageStatus.m_strAdapterGuid, d.Selection().guidText);
  });
}

TEST_F(Cards, ChipFamilyFromHardwareIdAndModelCode) {
  struct Case {
    int family;
    const char* extra;
    int chip;
    bool not11b, gFamily, dualBand;
  } cases[] = {
      {1, "", 1, false, false, false},
      {2, "", 2, true, true, false},
      {7, "", 7, true, true, true},
      {3, "", 3, true, false, false},
      // The model code at offset 10 of the friendly name wins over the hardware id.
      {2, R"("friendlyName": "KALDARION RW1100B Wireless")", 1, false, false, false},
      {1, R"("friendlyName": "KALDARION RW1300D Dual")", 7, true, true, true},
      // Too short to hold a model code: the hardware id decides.
      {2, R"("friendlyName": "KALDARION RW11")", 2, true, true, false},
  };
  for (const Case& c : cases) {
    // Each family's driver answers the version the program expects of the hardware id's family.
    InstallScenario(Scenario(Card("card0", c.family, R"("RadioOn": "1")", c.extra)));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      ASSERT_NE(d.Adapter(), nullptr) << c.family << " " << c.extra;
      EXPECT_EQ(static_cast<int>(d.Selection().family), c.chip) << c.extra;
      EXPECT_EQ(d.Selection().traits.softwareRadio, c.not11b) << c.extra;
      EXPECT_EQ(d.Selection().traits.radioQosPages, c.gFamily) << c.extra;
      EXPECT_EQ(d.Selection().traits.band5GHz, c.dualBand) << c.extra;
    });
  }
}

TEST_F(Cards, InterfaceVersionMismatchIsReportedAndTheCardLeftOut) {
  struct Case {
    int family;
    int version;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {2, 4, "[Interface Version Mismatched!] UI > driver"},
      {2, 6, "[Interface Version Mismatched!] driver > UI"},
      {1, 5, "[Interface Version Mismatched!] driver > UI"},
      {1, 3, nullptr},
      {3, 0, nullptr},
  };
  for (const Case& c : cases) {
    InstallScenario(
        Scenario(Card("card0", c.family, R"("RadioOn": "1")", R"("interfaceVersion": )" + std::to_string(c.version))));
    MessageBoxRecorder boxes;
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      if (c.message) {
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        EXPECT_EQ(boxes.shown()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
        EXPECT_EQ(d.Adapter(), nullptr);
        EXPECT_FALSE(Tray(d).exists);
        // With no card the hide timer keeps ticking and the window stays as it is.
        loop_.advance(100);
        EXPECT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_HIDE));
      } else {
        EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
        EXPECT_NE(d.Adapter(), nullptr);
      }
    });
  }
}

void Pick(CWcPanelDlg& d, int index);

// The interface check shows its boxes while the loop runs: a device event meanwhile
// may close the card (and the card manager with its records) or select a card
// again. The check must not walk records freed under it, and the selection that
// showed the box must not go on with what it read before.
TEST_F(Cards, DeviceEventsWhileAnInterfaceBoxIsUpLeaveOneWholeState) {
  struct Case {
    const char* name;
    DWORD version;
    bool atStart;         // the box of the start's selection, else of a combo choice
    const char* plug;     // card plugged in while the box is up, or nullptr
    const char* unplug;   // card unplugged while the box is up, or nullptr
    bool openAfter;       // a card is open afterwards
    int boxes;            // mismatch boxes in all
  } cases[] = {
      {"XP: the open card is removed", wc::sys::kVersionXP, false, nullptr, "card0", false, 2},
      {"XP: a card arrives while none is open", wc::sys::kVersionXP, true, "card0", nullptr, true, 2},
      {"98: any device event selects again", wc::sys::kVersion98, false, nullptr, "card2", true, 3},
  };
  for (const Case& c : cases) {
    wc::sys::OverrideVersion(c.version);
    // card1's driver speaks another interface version: its box comes last in the walk.
    InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")", c.plug ? R"("plugged": false)" : "") + "," +
                             Card("card1", 2, R"("RadioOn": "1")", R"("interfaceVersion": 4)") + "," +
                             Card("card2", 2, R"("RadioOn": "1")")));
    MessageBoxRecorder boxes;
    bool armed = c.atStart;
    boxes.WhileOpen([&](const MessageBoxRequest&) {
      if (!armed || boxes.open() != 1) return;
      armed = false;
      if (c.plug) {
        EXPECT_TRUE(sim().plug(c.plug)) << c.name;
      }
      if (c.unplug) {
        EXPECT_TRUE(sim().unplug(c.unplug)) << c.name;
      }
      loop_.runWhileOpen(100);
    });
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.runPending();
      if (!c.atStart) {
        ASSERT_NE(d.Adapter(), nullptr) << c.name;
        armed = true;
        Pick(d, 0);
      }
      EXPECT_FALSE(armed) << c.name << ": the box was shown";
      loop_.runPending();
      EXPECT_EQ(boxes.texts(),
                std::vector<std::string>(static_cast<std::size_t>(c.boxes), "[Interface Version Mismatched!] UI > driver"))
          << c.name;
      EXPECT_EQ(d.Adapter() != nullptr, c.openAfter) << c.name;
      EXPECT_EQ(Tray(d).exists, c.openAfter) << c.name;
      EXPECT_EQ(d.Selection().removed != FALSE, !c.openAfter) << c.name;
      EXPECT_EQ(d.m_pageStatus.Adapter(), d.Adapter()) << c.name;
      EXPECT_EQ(d.m_pageSurvey.Adapter(), d.Adapter()) << c.name;
      if (d.Adapter()) {
        ASSERT_NE(d.m_pageStatus.m_pConfigDlg, nullptr);
        EXPECT_EQ(d.m_pageStatus.m_pConfigDlg->m_pAdapter, d.Adapter()) << c.name;
      }
      EXPECT_FALSE(d.Selection().userPicked) << c.name;
    });
  }
}

TEST_F(Cards, UnplugClosesTheCardAndPlugSelectsItAgain) {
  OverrideNotificationArea(true);
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(20);
    ASSERT_NE(d.Adapter(), nullptr);
    ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_ZERO_CONFIG));
    d.ShowMainWindow();
    std::uint64_t before = loop_.nowMs();

    ASSERT_TRUE(sim().unplug("card0"));
    loop_.runPending();
    EXPECT_GE(loop_.nowMs() - before, 1000u) << "every device event waits a second";
    EXPECT_EQ(d.Adapter(), nullptr);
    EXPECT_TRUE(d.Selection().removed);
    EXPECT_TRUE(d.Selection().removalSeen);
    EXPECT_TRUE(d.Selection().lastEventRemoval);
    EXPECT_FALSE(Tray(d).exists);
    EXPECT_TRUE(d.Tray().iconRemoved);
    EXPECT_FALSE(d.IsWindowVisible());
    for (UINT id : {254u, 255u, 256u, 257u, 258u}) EXPECT_FALSE(MainTimer(d, id)) << id;
    EXPECT_FALSE(uiLoop().hasTimer(d.m_pageStatus.GetSafeHwnd(), CConfig::TIMER_STATUS));
    EXPECT_TRUE(d.m_pageStatus.CardRemoved());
    EXPECT_TRUE(d.m_pageStatistics.CardRemoved());
    EXPECT_TRUE(d.m_pageSurvey.CardRemoved());
    EXPECT_TRUE(d.m_pageRadio.CardRemoved());
    EXPECT_EQ(d.m_pageSurvey.Adapter(), nullptr);
    EXPECT_NE(d.CardManager(), nullptr) << "re-created after the removal";

    ASSERT_TRUE(sim().plug("card0"));
    loop_.runPending();
    ASSERT_NE(d.Adapter(), nullptr);
    EXPECT_FALSE(d.Selection().removed);
    EXPECT_FALSE(d.m_pageStatus.CardRemoved());
    EXPECT_FALSE(d.Selection().lastEventRemoval);
    EXPECT_TRUE(Tray(d).exists);
    EXPECT_EQ(d.m_pageStatus.Adapter(), d.Adapter());
    EXPECT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH)) << "the driver state was restored";
  });
}

TEST_F(Cards, RemovalOfAnotherDeviceOnlyChangesTheEventFlags) {
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")") + "," + Card("card1", 7, R"("RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_EQ(static_cast<int>(d.Selection().family), 2);
    CWlanAdapter* open = d.Adapter();
    ASSERT_TRUE(sim().unplug("card1"));
    loop_.runPending();
    EXPECT_EQ(d.Adapter(), open);
    EXPECT_TRUE(d.Selection().removalSeen);
    EXPECT_TRUE(d.Selection().lastEventRemoval);
    EXPECT_FALSE(d.Selection().removed);
    EXPECT_TRUE(Tray(d).exists);
  });
}

TEST_F(Cards, ACardThatStopsAnsweringIsClosed) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    ASSERT_TRUE(sim().hang("card0"));
    loop_.advance(3000);
    EXPECT_EQ(d.Adapter(), nullptr);
    EXPECT_FALSE(Tray(d).exists);
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    EXPECT_EQ(d.CardManager(), nullptr);
  });
}

// A driver that stops answering closes the card; once it answers again the request
// library reports the device arrived, and the window selects the card by itself:
// the Status page's timers and the notification icon come back with it.
TEST_F(Cards, ACardWhoseDriverAnswersAgainIsFoundByItself) {
  wc::ndis::recovery::forgetAll();
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    const HWND status = d.m_pageStatus.GetSafeHwnd();
    auto pageTimer = [&](UINT id) { return uiLoop().hasTimer(status, id); };
    // The icon shows the link of the Status page's last look at the card.
    auto showsLink = [&] {
      const TrayIconState t = Tray(d);
      return t.exists && t.iconId >= IDI_LINK_BEST && t.iconId <= IDI_LINK_NONE &&
             t.tip.rfind("Connect to: velmor-home", 0) == 0;
    };
    loop_.advance(6000);
    ASSERT_NE(d.Adapter(), nullptr);
    ASSERT_TRUE(pageTimer(CConfig::TIMER_STATUS));
    ASSERT_TRUE(pageTimer(CConfig::TIMER_REFRESH));
    ASSERT_TRUE(showsLink()) << Tray(d).tip;
    const std::string guid = d.Selection().guidText;

    ASSERT_TRUE(sim().hang("card0"));
    loop_.advance(3000);
    ASSERT_EQ(d.Adapter(), nullptr) << "the card that stopped answering is closed";
    for (UINT id : {CConfig::TIMER_STATUS, CConfig::TIMER_REFRESH, CConfig::TIMER_SCAN_STATE})
      EXPECT_FALSE(pageTimer(id)) << id;
    EXPECT_FALSE(Tray(d).exists);
    EXPECT_TRUE(d.Tray().iconRemoved);
    EXPECT_FALSE(d.Selection().removed) << "closed, not removed";
    // Silent for a while: nothing comes back.
    loop_.advance(10000);
    EXPECT_EQ(d.Adapter(), nullptr);
    EXPECT_FALSE(Tray(d).exists);

    ASSERT_TRUE(sim().wake("card0"));
    loop_.advance(3000);
    ASSERT_NE(d.Adapter(), nullptr) << "found again once it answers";
    EXPECT_EQ(d.Selection().guidText, guid);
    EXPECT_EQ(d.m_pageStatus.Adapter(), d.Adapter());
    EXPECT_TRUE(Tray(d).exists);
    EXPECT_FALSE(d.Tray().iconRemoved);
    EXPECT_TRUE(pageTimer(CConfig::TIMER_STATUS));
    EXPECT_TRUE(pageTimer(CConfig::TIMER_REFRESH));
    loop_.advance(3000);
    EXPECT_TRUE(showsLink()) << Tray(d).tip;
    EXPECT_EQ(wc::ndis::recovery::watchedCount(), 0u);
  });
  wc::ndis::recovery::forgetAll();
}

// One failed call while the program looks for its card at start loses nothing:
// the request library asks the driver again once a second, as for a card that
// stopped answering, and the card is found by itself once the driver answers.
TEST_F(Cards, ACardNotFoundAtStartBecauseOfAFailedCallIsFoundOnceTheDriverAnswers) {
  using wc::sim::CallKind;
  using wc::sim::FaultMode;
  struct Case {
    const char* what;
    FaultMode mode;
    CallKind kind;
    std::uint32_t oid;
    bool persist;
    std::uint64_t nth = 1;
  } cases[] = {
      {"a refused open", FaultMode::Fail, CallKind::Open, 0, false},
      {"a cut open", FaultMode::Cut, CallKind::Open, 0, false},
      // The check's open answered, the adapter's own open did not.
      {"the adapter's open refused", FaultMode::Fail, CallKind::Open, 0, false, 2},
      {"an empty device list", FaultMode::Fail, CallKind::Devices, 0, false},
      {"a cut interface-version query", FaultMode::Cut, CallKind::Query, OID_INTERFACE_VERSION, false},
      {"opens refused until the faults stop", FaultMode::Fail, CallKind::Open, 0, true},
      {"device lists empty until the faults stop", FaultMode::Fail, CallKind::Devices, 0, true},
      {"paths empty until the faults stop", FaultMode::Cut, CallKind::NetCardPath, 0, true},
  };
  OverrideNotificationArea(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wc::ndis::recovery::forgetAll();
    InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
    wc::sim::FaultSpec f;
    f.mode = c.mode;
    f.kind = c.kind;
    f.oid = c.oid;
    f.persist = c.persist;
    f.nth = c.nth;
    sim().injectFault(f);
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      ASSERT_EQ(d.Adapter(), nullptr) << "the fault kept the card from being found";
      EXPECT_FALSE(Tray(d).exists);
      if (c.persist) {
        loop_.advance(10000);
        EXPECT_EQ(d.Adapter(), nullptr);
        sim().clearFaults();
      }
      const std::uint64_t start = loop_.nowMs();
      while (!d.Adapter() && loop_.nowMs() - start < 5000) loop_.advance(100);
      ASSERT_NE(d.Adapter(), nullptr) << "found again";
      EXPECT_LE(loop_.nowMs() - start, 2100u) << "one probe and the device event's second";
      EXPECT_EQ(d.m_pageStatus.Adapter(), d.Adapter());
      EXPECT_TRUE(Tray(d).exists);
      EXPECT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH)) << "the driver state was restored";
      loop_.advance(6000);
      EXPECT_EQ(sim().cards()[0].ssid, "velmor-home");
      EXPECT_EQ(wc::ndis::recovery::watchedCount(), 0u);
      EXPECT_FALSE(wc::ndis::recovery::watchingDriver());
    });
  }
  wc::ndis::recovery::forgetAll();
}

// Without a notification area a card that is lost leaves the window where it is,
// saying so; a window hidden while there was one (gone since) comes back with it,
// and with the card.
TEST_F(Cards, WithoutANotificationAreaALostCardLeavesTheWindowShownAndSaysSo) {
  wc::ndis::recovery::forgetAll();
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "RadioOn": "1")")));
  for (bool hiddenFirst : {false, true}) {
    SCOPED_TRACE(hiddenFirst ? "hidden behind an icon first" : "shown all along");
    OverrideNotificationArea(hiddenFirst);
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(3000);
      ASSERT_NE(d.Adapter(), nullptr);
      ASSERT_EQ(d.IsWindowVisible() != FALSE, !hiddenFirst);
      OverrideNotificationArea(false);
      ASSERT_TRUE(sim().hang("card0"));
      loop_.advance(6000);
      ASSERT_EQ(d.Adapter(), nullptr) << "closed";
      EXPECT_TRUE(d.IsWindowVisible()) << "nothing else could bring it back";
      EXPECT_FALSE(d.m_pageStatus.m_bWindowHidden);
      EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK), CWcPanelDlg::kCardGoneText);
      // Nothing of the link that went is left on the page.
      for (int id : {IDC_STATUS_TX_RATE, IDC_STATUS_CHANNEL, IDC_STATUS_IP})
        EXPECT_EQ(d.m_pageStatus.GetDlgItemText(id), "") << id;
      EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_SIGNAL_VALUE), "0");
      ASSERT_TRUE(sim().wake("card0"));
      loop_.advance(3000);
      ASSERT_NE(d.Adapter(), nullptr) << "found again";
      EXPECT_TRUE(d.IsWindowVisible());
      loop_.advance(3000);
      EXPECT_NE(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK), CWcPanelDlg::kCardGoneText);
    });
    ASSERT_TRUE(sim().wake("card0"));
  }
  wc::ndis::recovery::forgetAll();
}

// Picks combo entry index as the user would.
void Pick(CWcPanelDlg& d, int index) {
  d.CardCombo().SetCurSel(index);
  d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CARD_COMBO, CBN_SELCHANGE), static_cast<LPARAM>(d.CardCombo().GetSafeHwnd()));
}

TEST_F(Cards, TwoCardsFillTheComboAndThePickFollowsTheRules) {
  struct Step {
    const char* action;  // "pick1", "unplug0", "plug0", "unplug1", "plug1"
    int chipAfter;       // 0: no card open
    int comboCount;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"the other card comes and goes", {{"pick1", 7, 2}, {"unplug0", 7, 2}, {"plug0", 7, 2}}},
      {"the picked card comes back", {{"pick1", 7, 2}, {"unplug1", 0, 2}, {"plug1", 7, 2}}},
      {"one card left becomes index 0", {{"pick1", 7, 2}, {"unplug1", 0, 2}, {"unplug0", 0, 2}, {"plug0", 2, 1}}},
  };
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")") + "," + Card("card1", 7, R"("RadioOn": "1")")));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      EXPECT_EQ(d.CardCombo().GetCount(), 2);
      EXPECT_TRUE(d.CardCombo().IsWindowEnabled());
      EXPECT_EQ(d.CardCombo().GetCurSel(), 0);
      for (const Step& s : c.steps) {
        std::string a = s.action;
        std::string card = "card" + a.substr(a.size() - 1);
        if (a.rfind("pick", 0) == 0) {
          Pick(d, a.back() - '0');
        } else if (a.rfind("unplug", 0) == 0) {
          ASSERT_TRUE(sim().unplug(card));
        } else {
          ASSERT_TRUE(sim().plug(card));
        }
        loop_.runPending();
        EXPECT_EQ(d.Adapter() ? static_cast<int>(d.Selection().family) : 0, s.chipAfter) << c.name << ": " << a;
        if (d.Adapter()) {
          EXPECT_EQ(d.CardCombo().GetCount(), s.comboCount) << c.name << ": " << a;
        }
      }
      EXPECT_FALSE(d.Selection().userPicked);
    });
  }
}

// Records which dialog each connection of timer 257 is carried out with.
class ConnectRecordingDlg : public CWcPanelDlg {
 public:
  std::vector<CConfigurationDlg*> applied;

 protected:
  void ApplyConnectDialog(CConfigurationDlg* dlg) override { applied.push_back(dlg); }
};

TEST_F(Cards, AConnectionWaitingOnAReleasedDialogIsDropped) {
  struct Case {
    const char* name;
    const char* asker;  // "status", "survey" or "own" (a dialog the window does not replace)
    bool unplug;        // else the card is chosen again in the combo box
  } cases[] = {
      {"Status dialog, card chosen again", "status", false},
      {"Site Survey dialog, card chosen again", "survey", false},
      {"Status dialog, card removed", "status", true},
      {"a dialog of its own, card chosen again", "own", false},
  };
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
    ConnectRecordingDlg dlg;
    CConfigurationDlg own(nullptr, 1, 14);
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(20);
      const std::string asker = c.asker;
      CConfigurationDlg* asked = asker == "status"   ? d.m_pageStatus.m_pConfigDlg.get()
                                 : asker == "survey" ? d.m_pageSurvey.m_pConfigDlg.get()
                                                     : &own;
      ASSERT_NE(asked, nullptr);
      d.SendMessage(WM_CONNECT_PROFILE, 0, reinterpret_cast<LPARAM>(asked));
      ASSERT_EQ(d.Monitor().connectDlg, asked);
      if (c.unplug) {
        ASSERT_TRUE(sim().unplug("card0"));
        loop_.runPending();
        ASSERT_EQ(d.Adapter(), nullptr);
      } else {
        Pick(d, 0);
        ASSERT_NE(d.Adapter(), nullptr);
      }
      const bool kept = asker == "own";
      EXPECT_EQ(d.Monitor().connectDlg, kept ? asked : nullptr) << c.name;
      loop_.advance(5000);
      // Only a dialog that still exists is applied; a released one's connection is dropped.
      std::vector<CConfigurationDlg*> expected;
      if (!c.unplug && kept) expected.push_back(asked);
      EXPECT_EQ(dlg.applied, expected) << c.name;
    });
  }
}

// Selection deletes the old adapter before it makes the new one; the Zero
// Configuration step between them may show a box (the library is missing), during
// which timer 257 may fall due. A connection asked for on a dialog of the old
// adapter must be gone by then, not carried out through that dialog.
TEST_F(Cards, AConnectionWaitingOnTheOldAdapterIsDroppedBeforeTheSelectionShowsABox) {
  setenv("WCPANEL_LIBDIR", "/nonexistent", 1);
  for (const char* asker : {"status", "survey"}) {
    InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
    MessageBoxRecorder boxes;
    bool armed = false;
    int boxesDuringChoice = 0;
    boxes.WhileOpen([&](const MessageBoxRequest&) {
      if (!armed || boxes.open() != 1) return;
      ++boxesDuringChoice;
      loop_.runWhileOpen(100);
    });
    ConnectRecordingDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(20);
      CConfigurationDlg* asked =
          std::string(asker) == "status" ? d.m_pageStatus.m_pConfigDlg : d.m_pageSurvey.m_pConfigDlg;
      ASSERT_NE(asked, nullptr);
      d.SendMessage(WM_CONNECT_PROFILE, 0, reinterpret_cast<LPARAM>(asked));
      // The tick is due 3 s after the request: inside the first box of the choice.
      loop_.advance(CWcPanelDlg::kConnectFromDialogMs - 50);
      armed = true;
      Pick(d, 0);
      armed = false;
      ASSERT_GE(boxesDuringChoice, 1) << asker;
      ASSERT_NE(d.Adapter(), nullptr);
      EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_CONNECT)) << asker << ": the tick came during the box";
      loop_.advance(5000);
      EXPECT_TRUE(dlg.applied.empty()) << asker;
      EXPECT_EQ(d.Monitor().connectDlg, nullptr) << asker;
    });
  }
}

// The Configuration dialog's template, for a modal run, while its real one is not installed.
void EnsureConfigurationTemplate() {
  if (wc::ui::Resources::instance().dialog(CConfigurationDlg::IDD)) return;
  wc::ui::DialogTemplate t;
  t.id = CConfigurationDlg::IDD;
  t.caption = "Configuration";
  t.cx = 200;
  t.cy = 100;
  t.style = WS_POPUP | WS_CAPTION;
  wc::ui::Resources::instance().addDialog(t);
}

TEST_F(Cards, ARunningConfigurationDialogLetsGoOfTheReplacedAdapter) {
  struct Case {
    const char* name;
    DWORD version;
    bool survey;       // else the Status page's dialog runs
    bool deviceEvent;  // else the card is chosen again in the combo box
  } cases[] = {
      {"Windows 98, device event, Status dialog", wc::sys::kVersion98, false, true},
      {"Windows 98, device event, Site Survey dialog", wc::sys::kVersion98, true, true},
      {"Windows XP, card chosen again, Status dialog", wc::sys::kVersionXP, false, false},
  };
  EnsureConfigurationTemplate();
  for (const Case& c : cases) {
    wc::sys::OverrideVersion(c.version);
    InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")") + "," +
                             Card("card1", 2, R"("RadioOn": "1")", R"("plugged": false)")));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      auto slot = [&]() { return c.survey ? d.m_pageSurvey.m_pConfigDlg : d.m_pageStatus.m_pConfigDlg; };
      CConfigurationDlg* running = slot();
      ASSERT_NE(running, nullptr);
      ASSERT_EQ(running->m_pAdapter, d.Adapter());
      bool reached = false;
      CWlanAdapter* during = nullptr;
      CWlanAdapter* openDuring = nullptr;
      loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& cfg) {
        reached = true;
        if (c.deviceEvent) {
          EXPECT_TRUE(sim().plug("card1"));
          loop_.runPending();
        } else {
          Pick(d, 0);
        }
        during = static_cast<CConfigurationDlg&>(cfg).m_pAdapter;
        openDuring = d.Adapter();
        cfg.EndDialog(IDCANCEL);
      });
      running->DoModal();
      ASSERT_TRUE(reached) << c.name;
      ASSERT_NE(openDuring, nullptr) << c.name;
      EXPECT_EQ(during, nullptr) << c.name << ": the adapter it was made for is deleted";
      EXPECT_NE(slot(), running) << c.name;
      EXPECT_EQ(slot()->m_pAdapter, d.Adapter()) << c.name;
    });
  }
}

// The Status page's Configuration button runs its dialog modally; the card chosen
// again meanwhile gets a dialog of its own, and what the old one did (for an
// adapter that is gone) leaves the new card's page as it is.
TEST_F(Cards, AConfigurationDialogThatOutlivedItsCardChangesNothingOnTheNextOne) {
  EnsureConfigurationTemplate();
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    d.m_pageStatus.SetProfileName("office");
    const std::string page1 = d.sheet().GetPage(1)->GetTitle();
    CConfigurationDlg* first = d.m_pageStatus.m_pConfigDlg;
    bool reached = false;
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& cfg) {
      reached = true;
      Pick(d, 0);
      EXPECT_NE(d.m_pageStatus.m_pConfigDlg, first);
      // The old dialog asks for the access-point layout and ends with OK.
      static_cast<CConfigurationDlg&>(cfg).m_iTransition = 2;
      cfg.EndDialog(IDOK);
    });
    d.m_pageStatus.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATUS_CONFIGURATION, BN_CLICKED), 0);
    loop_.runPending();
    ASSERT_TRUE(reached);
    EXPECT_EQ(d.m_pageStatus.ProfileName(), "office");
    EXPECT_EQ(d.sheet().GetPage(1)->GetTitle(), page1);
  });
}

// The Status page's Configuration button edits the open card: off while no card
// is open (as assistive technology is told too), on once one opens, and off again
// when it goes, also when it goes while the button's dialog runs. Without a card
// a click opens nothing, not even the dialog the removal ended.
TEST_F(Cards, TheConfigurationButtonIsOnOnlyWhileACardIsOpen) {
  EnsureConfigurationTemplate();
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")", R"("plugged": false)")));
  MessageBoxRecorder boxes;
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    CWnd* button = d.m_pageStatus.GetDlgItem(IDC_STATUS_CONFIGURATION);
    ASSERT_NE(button, nullptr);
    auto toldDisabled = [&] { return QAccessible::queryAccessibleInterface(button->widget())->state().disabled != 0; };
    auto click = [&] { d.m_pageStatus.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATUS_CONFIGURATION, BN_CLICKED), 0); };
    std::vector<CWlanAdapter*> opened;  // the adapter of each dialog the button ran
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& cfg) {
      opened.push_back(static_cast<CConfigurationDlg&>(cfg).m_pAdapter);
      cfg.EndDialog(IDCANCEL);
    });
    loop_.advance(1000);
    ASSERT_EQ(d.Adapter(), nullptr);
    EXPECT_FALSE(button->IsWindowEnabled());
    EXPECT_TRUE(toldDisabled());
    click();
    EXPECT_TRUE(opened.empty());

    ASSERT_TRUE(sim().plug("card0"));
    loop_.runPending();
    ASSERT_NE(d.Adapter(), nullptr);
    EXPECT_TRUE(button->IsWindowEnabled());
    EXPECT_FALSE(toldDisabled());

    // Pulled while the dialog runs: the removal ends the run.
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& cfg) {
      opened.push_back(static_cast<CConfigurationDlg&>(cfg).m_pAdapter);
      loop_.callAfter(500, [&] { sim().unplug("card0"); });
    });
    click();
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(d.Adapter(), nullptr);
    EXPECT_FALSE(button->IsWindowEnabled());
    EXPECT_TRUE(toldDisabled());
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& cfg) {
      opened.push_back(static_cast<CConfigurationDlg&>(cfg).m_pAdapter);
      cfg.EndDialog(IDCANCEL);
    });
    click();
    EXPECT_EQ(opened.size(), 1u) << "no dialog without a card";

    // Back: on again, with a dialog for the card.
    ASSERT_TRUE(sim().plug("card0"));
    loop_.runPending();
    ASSERT_NE(d.Adapter(), nullptr);
    EXPECT_TRUE(button->IsWindowEnabled());
    EXPECT_FALSE(toldDisabled());
    click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], d.Adapter());
  });
}

// An 802.11b card with the radio off asks before the window opens; the answer is
// about that card, so one chosen while the question is up keeps its radio.
TEST_F(Cards, TheRadioQuestionIsDroppedWhenTheCardChangesWhileItIsUp) {
  InstallScenario(Scenario(Card("card0", 1, R"("RadioOn": "0")") + "," + Card("card1", 1, R"("RadioOn": "0")")));
  MessageBoxRecorder boxes;
  boxes.Answer({IDYES});
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(20);
    ASSERT_FALSE(d.Radio().on);
    boxes.WhileOpen([&](const MessageBoxRequest& r) {
      EXPECT_EQ(r.text, "Radio Off now, would you like to turn it on?");
      Pick(d, 1);
      loop_.runWhileOpen(100);
    });
    ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_LBUTTONDOWN);
    loop_.runPending();
    ASSERT_EQ(boxes.shown().size(), 1u);
    ASSERT_NE(d.Adapter(), nullptr);
    EXPECT_EQ(d.CardCombo().GetCurSel(), 1);
    EXPECT_FALSE(d.Radio().on);
    EXPECT_EQ(DriverParam(d, "RadioOn"), "0");
    EXPECT_FALSE(d.Tray().radioPromptOpen);
  });
}

TEST_F(Cards, WindowsMeDoesNotReselectTheSameSingleCard) {
  for (DWORD version : {wc::sys::kVersionME, wc::sys::kVersion2000}) {
    wc::sys::OverrideVersion(version);
    InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      ASSERT_NE(d.Adapter(), nullptr);
      d.SetChipFamilyForTest(99);  // a selection that runs writes the card's family again
      Pick(d, 0);
      EXPECT_EQ(static_cast<int>(d.Selection().family), version == wc::sys::kVersionME ? 99 : 2) << std::hex << version;
      d.SetChipFamilyForTest(2);
    });
  }
}

TEST_F(Cards, OldSystemsNameTheDeviceByItsInstanceNumber) {
  wc::sys::OverrideVersion(wc::sys::kVersion98);
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")", R"("instance": "0003")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_NE(d.Adapter(), nullptr);
    EXPECT_EQ(d.OsKind(), OS_KIND_98);
    EXPECT_EQ(d.Selection().guidText, "0003");
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_ZERO_CONFIG));
  });
}

// The driver layer reports through the main window: its text becomes a box once
// the driver call has returned, so the box's loop never runs inside an adapter
// operation (a removal meanwhile deletes the adapter).
TEST_F(Cards, DriverMessagesAreShownOnceTheDriverCallHasReturned) {
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
  MessageBoxRecorder boxes;
  bool armed = false;
  boxes.WhileOpen([&](const MessageBoxRequest&) {
    if (!armed) return;
    armed = false;
    EXPECT_TRUE(sim().unplug("card0"));
    loop_.runWhileOpen(100);
  });
  auto dlg = std::make_unique<CWcPanelDlg>();
  Run(*dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    boxes.clear();
    ASSERT_NE(d.Adapter(), nullptr);
    armed = true;
    std::string value = "unchanged";
    EXPECT_FALSE(d.Adapter()->ReadDriverParam("NoSuchParameter", &value, TRUE));
    EXPECT_EQ(value, "unchanged");
    EXPECT_TRUE(boxes.shown().empty()) << "no box inside the driver call";
    loop_.runPending();
    ASSERT_EQ(boxes.texts(), std::vector<std::string>{"registry of the item named 'NoSuchParameter' can't be read"});
    EXPECT_EQ(boxes.shown()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(d.Adapter(), nullptr) << "the card went while the box was up";
  });
  // The main window's notifier goes with it.
  dlg.reset();
  EXPECT_EQ(wc::drv::CurrentNotifier(), nullptr);
}

TEST(CardManager, SelectedCardIsTheIndexOrTheLast) {
  CCardInfo a, b, c;
  std::list<CCardInfo*> cards{&a, &b, &c};
  EXPECT_EQ(CCardManager::GetSelectedCard(cards, 0), &a);
  EXPECT_EQ(CCardManager::GetSelectedCard(cards, 2), &c);
  EXPECT_EQ(CCardManager::GetSelectedCard(cards, 7), &c);
  EXPECT_EQ(CCardManager::GetSelectedCard(std::list<CCardInfo*>{}, 0), nullptr);
}

TEST(CardManager, OsKindAndFamilyTables) {
  EXPECT_EQ(OsKindFromVersion(wc::sys::kVersionXP), OS_KIND_XP);
  EXPECT_EQ(OsKindFromVersion(wc::sys::kVersion2000), OS_KIND_2000);
  EXPECT_EQ(OsKindFromVersion(wc::sys::kVersionME), OS_KIND_ME);
  EXPECT_EQ(OsKindFromVersion(wc::sys::kVersion98), OS_KIND_98);
  EXPECT_EQ(OsKindFromVersion(wc::sys::kVersion95), OS_KIND_98);
  EXPECT_EQ(OsKindFromVersion(0x80000003u), OS_KIND_WIN32S);
  EXPECT_EQ(OsKindFromVersion(wc::sys::kVersionNT4), wc::sys::kVersionNT4);
  EXPECT_EQ(ChipFamilyFromHardwareId("pci\\ven_1d9c&dev_0130"), ChipFamily::DualBand);
  EXPECT_EQ(ChipFamilyFromHardwareId("USB\\VID_3C51&PID_0041"), ChipFamily::DualBandUsb);
  EXPECT_EQ(ChipFamilyFromHardwareId("PCI\\VEN_1D9C&DEV_0140"), ChipFamily::None);
  EXPECT_EQ(ChipFamilyFromModelCode("KALDARION RW1330D USB"), ChipFamily::DualBandUsb);
  EXPECT_EQ(ChipFamilyFromModelCode("KALDARION RW1330"), ChipFamily::None);
}

}  // namespace
