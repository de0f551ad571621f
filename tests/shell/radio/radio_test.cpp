// The radio switch, driver-state restoration, the notification icon's clicks and
// the tray menu.
#include <gtest/gtest.h>

#include <climits>

#include "platform/system/zeroconf.h"
#include "platform/ui/msgbox.h"
#include "res/resource.h"
#include "shell/PanelService.h"
#include "tests/shell/cards/LiveShell.h"

using namespace wc::res;

namespace {

// Drives the panel dialog against a simulated card and checks its visible state, the stored driver
// parameters and the requests that reached the driver. A test first puts registry keys, version
// overrides and a scenario in place, because the dialog works from them once it runs, and then
// does its checks in a lambda handed to Run or to the loop's dialog responder. Menu answers are
// registered before the icon click, since the menu comes up while pending messages run and the
// answer callback is where its contents can be seen. Table-driven tests build a new dialog per
// row, with the number conversion test as the exception. Registry keys created for one row must
// not reach the next, so some tests delete them at the end of the loop body.
class Radio : public LiveShell {};

// Crosses three card families with the presence of a notification area. Family 1 is switched off
// by disassociating, families 2 and 7 by the software radio request, and the other request must
// not be sent at all. With a notification area the family 1 window disappears while the other two
// stay; without one all three stay.
TEST_F(Radio, SwitchingOffDependsOnTheFamily) {
  struct Case {
    int family;
    bool disassociates;  // else the software radio OID
    bool windowStays;
  } cases[] = {{1, true, false}, {2, false, true}, {7, false, true}};
  // Without a notification area nothing could bring a hidden window back: it stays.
  for (bool tray : {true, false}) {
    OverrideNotificationArea(tray);
    for (const Case& c : cases) {
      InstallScenario(Scenario(Card("card0", c.family, R"("Ssid": "velmor-home", "RadioOn": "1")")));
      CWcPanelDlg dlg;
      Run(dlg, [&](CWcPanelDlg& d) {
        loop_.advance(20);
        d.ShowMainWindow();
        // Forgets the requests made during start-up and showing, so the exact counts below belong
        // to the switch alone.
        driver_->reset();
        EXPECT_EQ(d.SendMessage(WM_SET_RADIO, 0), 1);
        EXPECT_EQ(driver_->sets(OID_WLAN_DISASSOCIATE), c.disassociates ? 1 : 0) << c.family;
        EXPECT_EQ(driver_->sets(OID_WLAN_SW_RADIO), c.disassociates ? 0 : 1) << c.family;
        EXPECT_EQ(DriverParam(d, "RadioOn"), "0");
        EXPECT_FALSE(d.Radio().on);
        EXPECT_EQ(d.m_pageRadio.m_iRadioFlag, 0);
        EXPECT_EQ(d.m_pageRadio.m_iRadioIndex, 0);
        // The flag follows the notification area and not the family: for family 2 with a tray it
        // is set although the window is still visible. It must not be read as the window's actual
        // visibility, which is checked separately.
        EXPECT_EQ(d.m_pageStatus.m_bWindowHidden != FALSE, tray) << c.family << " tray " << tray;
        EXPECT_EQ(d.IsWindowVisible() != FALSE, c.windowStays || !tray) << c.family << " tray " << tray;
      });
    }
  }
}

// A switch the card does not answer is told; the card keeps its radio, and the
// program's flag, the Radio page and the stored RadioOn say so. The bus caller
// gets an error instead of a box.
TEST_F(Radio, ASwitchTheCardDoesNotTakeIsToldAndNothingFollowsIt) {
  struct Case {
    const char* name;
    int family;
    bool startOn;
    DWORD oid;  // the request that fails
    bool fromBus;
  } cases[] = {
      {"off, software radio", 2, true, OID_WLAN_SW_RADIO, false},
      {"on, software radio", 2, false, OID_WLAN_SW_RADIO, false},
      {"off, 802.11b", 1, true, OID_WLAN_DISASSOCIATE, false},
      {"off, from the bus", 7, true, OID_WLAN_SW_RADIO, true},
      {"on, from the bus", 7, false, OID_WLAN_SW_RADIO, true},
  };
  // One recorder serves all rows, so each row has to leave it empty. The direct path clears its
  // expected box, and the check at the end of the row catches a box raised by the repeated switch
  // or by closing the dialog.
  MessageBoxRecorder boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The raw string stops inside the value's opening quote; the digit and the closing quote are
    // appended, giving for example "RadioOn": "1".
    InstallScenario(Scenario(Card("card0", c.family,
                                  std::string(R"("Ssid": "velmor-home", "RadioOn": ")") + (c.startOn ? "1" : "0") + "\"")));
    CWcPanelDlg dlg;
    CPanelService service(dlg);
    Run(dlg, [&](CWcPanelDlg& d) {
      // Time passes before the card's state is recorded, so that an association made during
      // start-up is not taken for an effect of the failed switch.
      loop_.advance(8000);
      // A failed ASSERT leaves only this lambda, so the remaining rows still run.
      ASSERT_EQ(d.Radio().on != FALSE, c.startOn);
      const bool cardRadio = sim().cards().at(0).softwareRadio;
      const bool associated = sim().cards().at(0).associated;
      // The fault matches a Set request for this row's OID. One hit uses it up: the hit count
      // below must be exactly 1, and the same switch sent again later has to succeed.
      wc::sim::FaultSpec f;
      f.kind = wc::sim::CallKind::Set;
      f.oid = c.oid;
      sim().injectFault(f);
      const bool on = !c.startOn;
      // Both ways in share the state checks below and differ only in how the failure is reported:
      // the service returns an error name and shows nothing, the window message shows one box
      // whose text names the wanted setting and the state that remains.
      if (c.fromBus) {
        EXPECT_EQ(service.SetRadio(on).name, wc::ipc::kErrorNotTaken);
        EXPECT_TRUE(boxes.texts().empty());
      } else {
        d.SendMessage(WM_SET_RADIO, on ? 1 : 0);
        const char* told = on ? "The card did not take the radio setting \"On\". Its radio stays off."
                              : "The card did not take the radio setting \"Off\". Its radio stays on.";
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{told});
        boxes.clear();
      }
      EXPECT_EQ(sim().faultPlan().hits(), 1u);
      EXPECT_EQ(d.Radio().on != FALSE, c.startOn);
      EXPECT_EQ(d.m_pageRadio.m_iRadioFlag, c.startOn ? 1 : 0);
      EXPECT_EQ(d.m_pageRadio.m_iRadioIndex, c.startOn ? 1 : 0);
      EXPECT_EQ(DriverParam(d, "RadioOn"), c.startOn ? "1" : "0");
      // Lets delayed work run before looking at the card again, so a switch that is taken back or
      // completed late would show up as a difference from the recorded values.
      loop_.advance(3000);
      EXPECT_EQ(sim().cards().at(0).softwareRadio, cardRadio);
      EXPECT_EQ(sim().cards().at(0).associated, associated);
      EXPECT_EQ(service.State().radio, c.startOn);
      // The driver answers again: the same switch takes.
      if (c.fromBus) {
        EXPECT_TRUE(service.SetRadio(on).ok());
      } else {
        d.SendMessage(WM_SET_RADIO, on ? 1 : 0);
      }
      EXPECT_EQ(d.Radio().on != FALSE, on);
      EXPECT_EQ(d.m_pageRadio.m_iRadioFlag, on ? 1 : 0);
      EXPECT_EQ(DriverParam(d, "RadioOn"), on ? "1" : "0");
    });
    EXPECT_TRUE(boxes.texts().empty());
  }
}

// Starts with a stored "0" so that the link watch is absent first and appears through the switch.
// Both timers are checked because they hang on different windows: the link watch on the main
// dialog, the status timer on the Status page.
TEST_F(Radio, SwitchingOnRestoresTheDriverStateAndWatchesTheLink) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "RadioOn": "0")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_FALSE(d.Radio().on);
    EXPECT_FALSE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH)) << "no link watch with the radio off";
    driver_->reset();
    d.SendMessage(WM_SET_RADIO, 1);
    EXPECT_TRUE(d.Radio().on);
    EXPECT_EQ(DriverParam(d, "RadioOn"), "1");
    // A lower bound, unlike the exact counts for switching off: more than one software radio
    // request is accepted here.
    EXPECT_GE(driver_->sets(OID_WLAN_SW_RADIO), 1);
    // The last SSID the driver received must be this literal and not the stored "nowhere".
    EXPECT_EQ(driver_->lastSsid(), "RADIO_ON");
    EXPECT_EQ(d.m_pageRadio.m_iRadioFlag, 1);
    EXPECT_TRUE(MainTimer(d, CWcPanelDlg::TIMER_LINK_WATCH));
    EXPECT_TRUE(uiLoop().hasTimer(d.m_pageStatus.GetSafeHwnd(), CConfig::TIMER_STATUS));
  });
}

// Only "0" counts as off when a value is present, so "x" and "yes" both mean on. The families
// differ when the value is empty or missing: family 2 then starts with the radio on, family 1 with
// it off.
TEST_F(Radio, StoredRadioStateAtSelection) {
  struct Case {
    int family;
    const char* stored;  // nullptr: no value
    bool on;
  } cases[] = {{2, "1", true},  {2, "0", false}, {2, "", true},  {2, nullptr, true}, {2, "x", true},
               {1, "1", true},  {1, "0", false}, {1, "", false}, {1, nullptr, false}, {1, "yes", true}};
  for (const Case& c : cases) {
    // A null entry leaves the parameter out of the scenario altogether, which is a different case
    // from storing an empty string.
    std::string params = c.stored ? std::string(R"("RadioOn": ")") + c.stored + "\"" : "";
    InstallScenario(Scenario(Card("card0", c.family, params)));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      EXPECT_EQ(d.Radio().on != FALSE, c.on) << c.family << " '" << (c.stored ? c.stored : "(none)") << "'";
    });
  }
}

// The Status and Survey pages keep their own copies of the range, so both are checked; a change
// that updates one page only fails here. The first channel is not always 1: domain 0x31 gives 10
// to 11 and 0x32 gives 10 to 13.
TEST_F(Radio, ChannelRangeFollowsTheRegulatoryDomain) {
  struct Case {
    int domain;
    int first, last;
  } cases[] = {{0x10, 1, 11}, {0x20, 1, 11}, {0x30, 1, 13}, {0x31, 10, 11}, {0x32, 10, 13}, {0x40, 1, 14}, {0x41, 1, 14}};
  for (const Case& c : cases) {
    // The domain goes into the scenario as a decimal number, 0x31 as 49, because JSON has no
    // hexadecimal form.
    InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")", R"("regDomain": )" + std::to_string(c.domain))));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      EXPECT_EQ(d.Radio().regDomain, c.domain);
      EXPECT_EQ(d.m_pageStatus.m_iFirstChannel, c.first) << std::hex << c.domain;
      EXPECT_EQ(d.m_pageStatus.m_iLastChannel, c.last) << std::hex << c.domain;
      EXPECT_EQ(d.m_pageSurvey.m_iFirstChannel, c.first);
      EXPECT_EQ(d.m_pageSurvey.m_iLastChannel, c.last);
    });
  }
}

// The scenario stores BssType "3" for both systems. On the older one the stored value itself
// becomes "1" and the second tab is the Site Survey; on XP the "3" survives and the Station List
// takes that place.
TEST_F(Radio, AccessPointModeOnOlderSystemsIsRewrittenToInfrastructure) {
  struct Case {
    DWORD version;
    const char* bssType;  // stored afterwards
    const char* page1;    // tab at position 1 once the posted layout ran
  } cases[] = {{wc::sys::kVersionME, "1", "Site Survey"}, {wc::sys::kVersionXP, "3", "Station List"}};
  for (const Case& c : cases) {
    wc::sys::OverrideVersion(c.version);
    InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "ap", "BssType": "3", "DeviceType": "2", "RadioOn": "1")")));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      // Runs the posted layout; without it the title check could still see the earlier arrangement
      // of the tabs.
      loop_.runPending();
      EXPECT_EQ(DriverParam(d, "BssType"), c.bssType) << std::hex << c.version;
      EXPECT_EQ(d.sheet().GetPage(1)->GetTitle(), c.page1) << std::hex << c.version;
    });
  }
}

// AccEnable "0" gives mode 0 and sends neither list, however many entries exist. When enabled,
// AccDeny picks the mode and the one list that is sent: "1" gives mode 1 with the Accept list, "0"
// gives mode 2 with the Deny list. For example, enable "1", deny "1" with no Accept and two Deny
// entries still sends one Accept list and no Deny list.
TEST_F(Radio, AccessControlListsGoToTheDriver) {
  struct Case {
    const char* enable;
    const char* deny;
    int acceptEntries, denyEntries;
    int mode;
    int acceptSets, denySets;
  } cases[] = {
      // The list in force for the default is sent even when empty: an empty Accept
      // list under the default Deny lets no station in, an empty Deny list under
      // the default Accept lets every one in.
      {"0", "1", 2, 2, 0, 0, 0}, {"1", "1", 0, 2, 1, 1, 0}, {"1", "1", 3, 0, 1, 1, 0},
      {"1", "0", 3, 0, 2, 0, 1}, {"1", "0", 0, 2, 2, 0, 1},
  };
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
    // The index is appended as a single digit, both to the key name and to the address, so counts
    // must stay at ten or below to keep four-digit keys and twelve-digit addresses. Accept and
    // Deny entries use different address ranges and never coincide.
    for (int i = 0; i < c.acceptEntries; ++i)
      wc::reg::WriteString(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl\\Accept\\000" + std::to_string(i),
                           "Mac Address", "000cf1ab100" + std::to_string(i));
    for (int i = 0; i < c.denyEntries; ++i)
      wc::reg::WriteString(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl\\Deny\\000" + std::to_string(i),
                           "Mac Address", "000cf1ab200" + std::to_string(i));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      d.Adapter()->WriteDriverParam("AccEnable", c.enable, FALSE);
      d.Adapter()->WriteDriverParam("AccDeny", c.deny, FALSE);
      // Placed after the parameter writes and directly before the call, so that only the lists
      // sent by ApplyAccessControl are counted.
      driver_->reset();
      d.ApplyAccessControl();
      EXPECT_EQ(DriverParam(d, "ApAcMode"), std::to_string(c.mode)) << c.enable << c.deny << c.acceptEntries;
      EXPECT_EQ(driver_->sets(OID_WLAN_ACCEPT_LIST), c.acceptSets);
      EXPECT_EQ(driver_->sets(OID_WLAN_DENY_LIST), c.denySets);
      // When the call returns, the change is still marked as being applied and pending, while the
      // buffer pointer is already null.
      EXPECT_TRUE(d.Acl().applying);
      EXPECT_TRUE(d.AccessControl()->m_bApplyPending);
      EXPECT_EQ(d.Acl().buffer, nullptr);
    });
    // Removes this row's entries; otherwise the two Accept entries of the first row would still be
    // there for the second, which needs an empty Accept list.
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl");
  }
}

// Conversion takes leading blanks and stops at the first character that is no digit, so " 12abc"
// gives 12. Text without a number, an empty value and a missing value all give 0, and the call
// still reports success, so a caller cannot tell them from a stored "0".
TEST_F(Radio, DriverParameterReadAsNumber) {
  struct Case {
    const char* stored;  // nullptr: no value
    int expected;
  } cases[] = {
      {"42", 42},
      {"-7", -7},
      {" 12abc", 12},
      {"abc", 0},
      {"", 0},
      {nullptr, 0},
      {"2147483647", INT_MAX},
      // Beyond the range of int the value saturates; it never wraps around.
      {"3000000000", INT_MAX},
      {"4294967296", INT_MAX},
      {"-3000000000", INT_MIN},
      {"99999999999999999999999", INT_MAX},
  };
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    for (const Case& c : cases) {
      // All rows share one dialog, and "Number" keeps the value of the row before. The
      // missing-value row therefore needs a name that is never written.
      const std::string name = c.stored ? "Number" : "NoSuchNumber";
      if (c.stored) d.Adapter()->WriteDriverParam(name, c.stored, FALSE);
      // A starting value that no row expects, so a call that returns TRUE without writing its
      // output is caught.
      int value = 12345;
      EXPECT_TRUE(d.ReadDriverParamInt(name, &value));
      EXPECT_EQ(value, c.expected) << (c.stored ? c.stored : "(none)");
    }
  });
}

// Yes turns the radio on and shows the window; No leaves the stored value at "0" and the window
// hidden.
TEST_F(Radio, LeftClickOnAn11bCardWithTheRadioOffAsksOnce) {
  struct Case {
    int answer;
    bool on, shown;
  } cases[] = {{IDYES, true, true}, {IDNO, false, false}};
  OverrideNotificationArea(true);
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", 1, R"("Ssid": "velmor-home", "RadioOn": "0")")));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(20);
      ASSERT_FALSE(d.Radio().on);
      std::vector<std::string> asked;
      // The handler stands in for the user and runs while the click is being processed. It sends
      // another click from inside the open question, so a missing guard against re-entry would add
      // a second text to the list compared below.
      auto previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        asked.push_back(r.text);
        EXPECT_EQ(r.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        // A second click while the question is open asks nothing more.
        d.SendMessage(WM_LBUTTONDOWN, 0, 0);
        return c.answer;
      });
      ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_LBUTTONDOWN);
      loop_.runPending();
      // Must be put back before this lambda ends, because the handler refers to local variables of
      // it.
      SetMessageBoxHandler(previous);
      EXPECT_EQ(asked, std::vector<std::string>{"Radio Off now, would you like to turn it on?"});
      EXPECT_EQ(d.Radio().on != FALSE, c.on);
      // No switches the radio off, which hides an 802.11b card's window.
      EXPECT_EQ(d.IsWindowVisible() != FALSE, c.shown);
      EXPECT_EQ(DriverParam(d, "RadioOn"), c.on ? "1" : "0");
    });
  }
}

// The texts of a menu's items, "-" for separators.
std::vector<std::string> Texts(const CMenu& m) {
  std::vector<std::string> out;
  // Reads one level only: an item that opens a submenu contributes its own text, and the submenu's
  // items are left out.
  for (const auto& it : m.items()) out.push_back(it.flags & MF_SEPARATOR ? "-" : it.text);
  return out;
}

// Stops a chosen profile at the point where it would be applied and notes its name instead, so
// menu tests can see which profile was picked, how often and in what order.
class RecordingDlg : public CWcPanelDlg {
 public:
  std::vector<std::string> applied;

 protected:
  void ApplyTrayProfile(CConfigurationDlg&, const std::string& name) override { applied.push_back(name); }
};

// Two independent conditions shape the menu: the Radio entry appears for family 1 and the WZC
// entry on XP. Comparing the whole list also fixes the order, with Radio before WZC and both
// directly after the separator.
TEST_F(Radio, TrayMenuByFamilyAndSystem) {
  struct Case {
    DWORD version;
    int family;
    std::vector<std::string> items;
  } cases[] = {
      {wc::sys::kVersion2000, 2, {"&Connect", "-", "Open", "Link &History", "Minimize", "&Exit"}},
      {wc::sys::kVersion2000, 1, {"&Connect", "-", "Radio", "Open", "Link &History", "Minimize", "&Exit"}},
      {wc::sys::kVersionXP, 2, {"&Connect", "-", "WZC", "Open", "Link &History", "Minimize", "&Exit"}},
      {wc::sys::kVersionXP, 1, {"&Connect", "-", "Radio", "WZC", "Open", "Link &History", "Minimize", "&Exit"}},
  };
  for (const Case& c : cases) {
    wc::sys::OverrideVersion(c.version);
    InstallScenario(Scenario(Card("card0", c.family, R"("RadioOn": "1")")));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      std::vector<std::string> seen;
      loop_.answerMenu([&](const CMenu& m) {
        seen = Texts(m);
        // Zero means that no item was chosen, so the menu closes without running a command.
        return 0u;
      });
      ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
      loop_.runPending();
      EXPECT_EQ(seen, c.items) << std::hex << c.version << " family " << c.family;
      EXPECT_FALSE(d.Tray().click);
    });
  }
}

// On Windows XP an 802.11b card with the radio off offers no profile to connect
// (a grayed item cannot be chosen).
TEST_F(Radio, TrayMenuProfilesGrayedAndConnected) {
  // More profiles than the menu can offer, so that the upper limit is exercised. The names are
  // padded to two digits, which makes alphabetical and numeric order agree.
  for (int i = 0; i < 45; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d", i);
    CreateUserKey(std::string("Profile\\") + name);
  }
  // Profile commands count up from 10010 in list order, so 10010 is "p00" and 10050, forty places
  // on, is "p40". 10051 would be "p41" but lies past the last profile command, so choosing it must
  // apply nothing.
  struct Case {
    const char* radio;
    UINT command;
    bool grayed;
    std::vector<std::string> applied;
  } cases[] = {
      {"1", 10010, false, {"p00"}}, {"1", 10050, false, {"p40"}}, {"1", 10051, false, {}}, {"0", 10010, true, {}},
  };
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", 1, std::string(R"("RadioOn": ")") + c.radio + "\"")));
    RecordingDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      bool grayed = false;
      std::size_t items = 0;
      UINT state = 0;
      loop_.answerMenu([&](const CMenu& m) {
        const CMenu* connect = m.items()[0].popup.get();
        items = connect->items().size();
        // For a command that is not in the menu the state is -1, which has every bit set, so the
        // gray test on the next line would come out true. That is why a command past the range is
        // checked by the raw state and not by the flag.
        state = connect->GetMenuState(c.command, MF_BYCOMMAND);
        grayed = (state & MF_GRAYED) != 0;
        // The command is returned even when its item is grayed; the row with the radio off then
        // requires that no profile is applied.
        return c.command;
      });
      ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
      loop_.runPending();
      // Only the 41 profiles the command range reaches are listed: an item past it
      // could be chosen and would do nothing.
      EXPECT_EQ(items, 2u + 41u);
      if (c.command <= CWcPanelDlg::kLastProfileCommand) {
        EXPECT_EQ(grayed, c.grayed) << c.command;
      } else {
        EXPECT_EQ(state, 0xFFFFFFFFu) << c.command << " is not in the menu";
      }
      EXPECT_EQ(dlg.applied, c.applied) << c.command;
      if (!c.applied.empty()) {
        ASSERT_NE(d.TrayProfileName(), nullptr);
        EXPECT_EQ(*d.TrayProfileName(), c.applied[0]);
        EXPECT_EQ(d.m_pageStatus.ProfileName(), c.applied[0]);
      }
    });
  }
}

// The menu runs the loop while it is up; the Site Survey page may read the
// profile names again meanwhile. The chosen item is the profile the menu showed.
TEST_F(Radio, TrayMenuConnectsTheProfileItShowedWhenTheListIsReadAgainMeanwhile) {
  // The reload happens inside the menu callback, after the menu was built and before its answer is
  // returned. A choice looked up by position in the new list would give the wrong profile.
  CreateUserKey("Profile\\p00");
  CreateUserKey("Profile\\p01");
  InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")")));
  RecordingDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    std::string shown;
    loop_.answerMenu([&](const CMenu& m) {
      // Two items precede the profiles in the Connect submenu, so index 2 is the first profile and
      // belongs to the first profile command.
      shown = m.items()[0].popup->items()[2].text;
      // Sorts before "p00", so that in a freshly read list the first position would belong to
      // another name.
      CreateUserKey("Profile\\a00");
      d.m_pageSurvey.m_profileNames.clear();
      d.SendMessage(WM_RELOAD_PROFILES);
      return static_cast<UINT>(CWcPanelDlg::kFirstProfileCommand);
    });
    ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
    loop_.runPending();
    ASSERT_EQ(shown, "p00");
    EXPECT_EQ(dlg.applied, std::vector<std::string>{"p00"});
  });
}

// The commands form one session and depend on their order: the radio has to be on before it is
// switched off, Zero Configuration has to be on before its Off item, and Exit comes last because
// it ends the dialog.
TEST_F(Radio, TrayMenuCommands) {
  InstallScenario(Scenario(Card("card0", 1, R"("Ssid": "velmor-home", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  int result = 0;
  // The dialog is run through DoModal itself so that its return value after the Exit command can
  // be checked.
  loop_.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& base) {
    auto& d = static_cast<CWcPanelDlg&>(base);
    // Queues the answer, clicks the icon, then runs the loop. Without the queued answer the menu
    // would have no choice to return when it comes up.
    auto choose = [&](UINT cmd) {
      loop_.answerMenu(cmd);
      ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
      loop_.runPending();
    };
    choose(ID_TRAY_OPEN);
    EXPECT_TRUE(d.IsWindowVisible());
    choose(ID_TRAY_MINIMIZE);
    EXPECT_FALSE(d.IsWindowVisible());
    EXPECT_TRUE(d.m_pageStatus.m_bWindowHidden);
    choose(ID_RADIO_OFF);
    EXPECT_FALSE(d.Radio().on);
    choose(ID_RADIO_ON);
    EXPECT_TRUE(d.Radio().on);
    // Zero Configuration on: the library switches the service and the choice is stored.
    choose(ID_WZC_ON);
    EXPECT_TRUE(d.ZeroConfig().ownsCard);
    EXPECT_EQ(DriverParam(d, "WZCOn"), "1");
    choose(ID_WZC_OFF);
    EXPECT_FALSE(d.ZeroConfig().ownsCard);
    EXPECT_EQ(DriverParam(d, "WZCOn"), "0");
    choose(ID_TRAY_EXIT);
  });
  result = static_cast<int>(dlg.DoModal());
  EXPECT_EQ(result, 0);
}

// The zero-configuration part of a scenario.
std::string ZeroConfigState(bool active, bool managed) {
  // Builds one JSON member to be placed in the scenario. With both flags set it reads
  // "zeroConfig": {"active": true, "managed": ["card0"]}; without the second flag the list is left
  // out.
  return std::string(R"("zeroConfig": {"active": )") + (active ? "true" : "false") +
         (managed ? R"(, "managed": ["card0"])" : "") + "}";
}

// Which of a pair of radio items carries the mark: "On", "Off", "" for neither, "-" when absent.
std::string Marked(const CMenu& m, UINT on, UINT off) {
  // A missing item yields -1, in which the check bit is set too, so presence has to be tested
  // before the mark. Both items marked also gives "", so a broken pair cannot pass as "On" or
  // "Off".
  UINT a = m.GetMenuState(on, MF_BYCOMMAND), b = m.GetMenuState(off, MF_BYCOMMAND);
  if (a == static_cast<UINT>(-1) && b == static_cast<UINT>(-1)) return "-";
  bool onMarked = a != static_cast<UINT>(-1) && (a & MF_CHECKED);
  bool offMarked = b != static_cast<UINT>(-1) && (b & MF_CHECKED);
  return onMarked && !offMarked ? "On" : offMarked && !onMarked ? "Off" : "";
}

// The radio mark follows the stored radio value and the WZC mark follows the service being active.
// Graying is separate from both: on XP the profiles are grayed when the radio is off or the
// service manages the card, and an active service that does not manage it leaves them usable. On
// Windows 2000 they stay usable even with the radio off and the card managed.
TEST_F(Radio, TrayMenuMarksAndGrayedProfiles) {
  struct Case {
    DWORD version;
    int family;
    const char* radio;
    bool active, managed;
    const char* radioMark;  // "-": no Radio submenu
    const char* wzcMark;    // "-": no WZC submenu
    bool grayed;            // every profile item
  } cases[] = {
      {wc::sys::kVersionXP, 1, "1", false, false, "On", "Off", false},
      {wc::sys::kVersionXP, 1, "0", false, false, "Off", "Off", true},
      {wc::sys::kVersionXP, 1, "1", true, false, "On", "On", false},
      {wc::sys::kVersionXP, 1, "1", true, true, "On", "On", true},
      {wc::sys::kVersionXP, 2, "1", true, true, "-", "On", true},
      {wc::sys::kVersionXP, 2, "0", false, false, "-", "Off", true},
      {wc::sys::kVersion2000, 1, "0", true, true, "Off", "-", false},
      {wc::sys::kVersion2000, 2, "1", false, false, "-", "-", false},
  };
  for (const Case& c : cases) {
    wc::sys::OverrideVersion(c.version);
    for (int i = 0; i < 3; ++i) CreateUserKey("Profile\\p" + std::to_string(i));
    InstallScenario(Scenario(Card("card0", c.family, std::string(R"("RadioOn": ")") + c.radio + "\""),
                             ZeroConfigState(c.active, c.managed)));
    MessageBoxRecorder boxes;
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      std::string radioMark, wzcMark;
      std::vector<bool> grayed;
      loop_.answerMenu([&](const CMenu& m) {
        // The Radio submenu holds the only items of the range, so a missing submenu shows as "-".
        radioMark = Marked(m, ID_RADIO_ON, ID_RADIO_OFF);
        wzcMark = Marked(m, ID_WZC_ON, ID_WZC_OFF);
        // Covers the three profiles created above. A missing item would read as grayed, because
        // its state of -1 has all bits set, so the rows that expect usable profiles also prove
        // that the items exist.
        for (UINT id = 10010; id < 10013; ++id) grayed.push_back((m.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0);
        return 0u;
      });
      ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
      loop_.runPending();
      SCOPED_TRACE(testing::Message() << std::hex << c.version << std::dec << " family " << c.family << " radio "
                                      << c.radio << " service " << c.active << c.managed);
      EXPECT_EQ(radioMark, c.radioMark);
      EXPECT_EQ(wzcMark, c.wzcMark);
      EXPECT_EQ(grayed, std::vector<bool>(3, c.grayed));
      EXPECT_TRUE(boxes.shown().empty());
    });
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Profile");
  }
}

// The WZC items switch the service only against its state as the menu found it,
// and only through a loaded library; a missing library is reported once per menu.
TEST_F(Radio, TrayMenuZeroConfigCommands) {
  // A command has an effect only when it differs from the state the menu found. Choosing On while
  // the service is already active stores nothing and leaves the card unowned, whereas On from the
  // inactive state starts the service, stores "1" and takes the card.
  struct Case {
    bool library;
    bool active, managed;  // the service at start
    UINT command;
    bool activeAfter;      // the service after the command
    const char* stored;    // "WZCOn" afterwards ("" not written)
    bool ownsAfter;
    const char* mark;      // WZC item marked while the menu was up
  } cases[] = {
      {true, false, false, ID_WZC_ON, true, "1", true, "Off"},
      {true, true, false, ID_WZC_ON, true, "", false, "On"},
      {true, true, true, ID_WZC_OFF, false, "0", false, "On"},
      {true, false, false, ID_WZC_OFF, false, "", false, "Off"},
      // Without the library the items act on the previous state only: nothing is switched.
      {false, true, true, ID_WZC_OFF, true, "", true, "On"},
      {false, false, false, ID_WZC_ON, false, "", false, "Off"},
  };
  for (const Case& c : cases) {
    InstallScenario(Scenario(Card("card0", 2, R"("RadioOn": "1")"), ZeroConfigState(c.active, c.managed)));
    // Set again for each row, because a row without the library leaves the variable pointing to a
    // directory that does not exist.
    setenv("WCPANEL_LIBDIR", WC_TEST_PLUGIN_DIR, 1);
    MessageBoxRecorder boxes;
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      ASSERT_EQ(d.ZeroConfig().active != FALSE, c.active);
      ASSERT_EQ(d.ZeroConfig().ownsCard != FALSE, c.managed);
      // The library is taken away only after the dialog has started, so the state checked just
      // above was read while it could still be loaded. The menu then has to rely on those kept
      // values.
      if (!c.library) setenv("WCPANEL_LIBDIR", "/nonexistent", 1);
      std::string mark;
      loop_.answerMenu([&](const CMenu& m) {
        mark = Marked(m, ID_WZC_ON, ID_WZC_OFF);
        return c.command;
      });
      ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
      loop_.runPending();
      SCOPED_TRACE(testing::Message() << "library " << c.library << " service " << c.active << c.managed
                                      << " command " << c.command);
      EXPECT_EQ(mark, c.mark);
      // Asks the system and not the dialog, whose own active flag still holds the state from
      // before the command. In the first row the service is on afterwards while that flag remains
      // false.
      EXPECT_EQ(wc::sys::ZeroConfigActive(), c.activeAfter);
      EXPECT_EQ(DriverParam(d, "WZCOn"), c.stored);
      EXPECT_EQ(d.ZeroConfig().ownsCard != FALSE, c.ownsAfter);
      // The menu's query, or the value kept when the library is missing.
      EXPECT_EQ(d.ZeroConfig().active != FALSE, c.active);
      if (c.library) {
        EXPECT_TRUE(boxes.shown().empty());
      } else {
        // Comparing the whole list proves that the box came up once, although both the menu and
        // the chosen command concern the library. It is an ASSERT because the next check reads the
        // first recorded box.
        ASSERT_EQ(boxes.texts(), std::vector<std::string>{"KldCstm.dll is not found and is not loaded!"});
        EXPECT_EQ(boxes.shown()[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
      }
    });
  }
}

}  // namespace
