// The ways a denied station used to get into the access point, each as the user
// or an intruder took it, against the simulated access point: after each one
// the stations admitted are those the applied state allows, and the page shows
// what is stored.
#include <sqlite3.h>

#include "res/resource.h"
#include "tests/pages/AccessControlFixture.h"
#include "tests/profiles/RefusingStore.h"

namespace {

class AccessControlPath : public AccessControlPage {
 protected:
  // Two access points, each with its own stations and access-control parameters.
  void InstallTwoAccessPoints(const std::string& params0, const std::string& params1) {
    std::ifstream in(std::string(WC_SCENARIO_DIR) + "/two-ap.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const std::string anchor = R"("RadioOn": "1")";
    const auto first = s.find(anchor);
    const auto second = s.find(anchor, first + anchor.size());
    if (second != std::string::npos && !params1.empty()) s.insert(second + anchor.size(), ", " + params1);
    if (first != std::string::npos && !params0.empty()) s.insert(first + anchor.size(), ", " + params0);
    InstallScenario(s);
    recorder_ = std::make_shared<AclRecorder>(driver_);
    wc::ndis::installDriver(recorder_);
  }
  static void PickCard(CWcPanelDlg& d, int index) {
    d.CardCombo().SetCurSel(index);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(wc::res::IDC_CARD_COMBO, CBN_SELCHANGE),
                  static_cast<LPARAM>(d.CardCombo().GetSafeHwnd()));
  }
  static void RadioOffAndOn(CWcPanelDlg& d) {
    d.SendMessage(WM_SET_RADIO, 0);
    d.SendMessage(WM_SET_RADIO, 1);
  }
};

// A choice made on the page without Apply never reaches the driver: Disable, or
// the other default, then anything that makes the page apply again (here Radio
// Off and On, which re-applies the stored lists) and the tab shown again.
TEST_F(AccessControlPath, AChoiceNotAppliedNeverReachesTheDriver) {
  struct Case {
    const char* name;
    int click;
    bool pageOnScreen;  // the radio is switched while the page shows (tray menu)
  } cases[] = {
      {"Disable, tab left", IDC_ACL_DISABLE, false},
      {"Disable, page on screen", IDC_ACL_DISABLE, true},
      {"the default Accept, tab left", IDC_ACL_ACCEPT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(R"("AccEnable": "1", "AccDeny": "1")");  // default Deny, empty Accept list: nobody
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      Show(d);
      EXPECT_EQ(Associated(d), (std::set<std::string>{}));
      CAccessControl& p = Page(d);
      p.PressButton(c.click);
      if (!c.pageOnScreen) d.sheet().SetActivePage(0);
      RadioOffAndOn(d);
      loop_.runPending();
      d.sheet().SetActivePage(d.AccessControl());
      loop_.runPending();
      EXPECT_EQ(Associated(d), (std::set<std::string>{})) << "every station stays out";
      EXPECT_EQ(DriverParam(d, "AccEnable"), "1");
      EXPECT_EQ(DriverParam(d, "AccDeny"), "1");
      EXPECT_EQ(p.IsDlgButtonChecked(IDC_ACL_ENABLE), BST_CHECKED) << "the page shows what is stored";
      EXPECT_EQ(p.IsDlgButtonChecked(IDC_ACL_DENY), BST_CHECKED);
      EXPECT_EQ(p.m_list.GetItemText(0, 2), "Accept");
    });
  }
}

// Delete addresses the stored entry the row shows, not "row number - 1": with the
// entries 0000 and 0005 stored, deleting row 2 removes 0005, its row goes, and
// once applied its station is refused (the default Deny: the Accept list admits).
// The store has its gaps when the page shows it (no apply renumbered it: access
// control was off when the page was first shown).
TEST_F(AccessControlPath, DeleteRemovesTheEntryTheRowShowsInAStoreWithGaps) {
  Install(R"("AccEnable": "0", "AccDeny": "1")");
  StoreEntry("Accept", "0000", Plain(kFar));
  StoreEntry("Accept", "0005", Plain(kOld));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    Show(d);
    CAccessControl& p = Page(d);
    p.PressButton(IDC_ACL_ENABLE);
    ASSERT_EQ(Column(p, 1, 2), (std::vector<std::string>{kFar, kOld}));
    p.m_list.SetSelectionMark(1);
    p.PressButton(IDC_ACL_DELETE);
    EXPECT_EQ(Stored("Accept"), (std::vector<std::pair<std::string, std::string>>{{"0000", Plain(kFar)}}));
    EXPECT_EQ(Column(p, 1, 2), (std::vector<std::string>{kFar, ""})) << "its row goes";
    p.PressButton(IDC_ACL_APPLY);
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar})) << "the deleted station is no longer accepted";
  });
}

// An address written by hand in the page's own dashed form is read and enforced
// from the card's opening on; neither it nor an entry that is no address is
// erased by the automatic apply.
TEST_F(AccessControlPath, AHandWrittenDashedAddressIsEnforcedAndNothingIsErasedBehindTheUser) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  StoreEntry("Deny", "0000", kNear);  // "00-0c-f1-10-20-01", as the page shows it
  StoreEntry("Deny", "0001", "not-a-mac");
  const auto before = Stored("Deny");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld})) << "refused from the card's opening";
    boxes_.clear();
    Show(d);
    CAccessControl& p = Page(d);
    EXPECT_EQ(Column(p, 1, 3), (std::vector<std::string>{kNear, "not-a-mac", ""}));
    ASSERT_EQ(boxes_.texts().size(), 1u);
    EXPECT_NE(boxes_.texts()[0].find("Row 2 (entry 0001): \"not-a-mac\""), std::string::npos) << boxes_.texts()[0];
    EXPECT_EQ(Stored("Deny"), before) << "the automatic apply stores nothing";
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld}));
  });
}

// "AccDeny" missing or empty with access control on and an Accept list stored:
// read as the default Deny, so only the accepted station gets in (not mode 2 with
// an empty Deny list, which admitted every one).
TEST_F(AccessControlPath, AMissingOrEmptyAccDenyKeepsTheAccessPointClosed) {
  for (const char* params : {R"("AccEnable": "1")", R"("AccEnable": "1", "AccDeny": "")"}) {
    SCOPED_TRACE(params);
    Install(params);
    StoreList("Accept", {kFar});
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.runPending();
      EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Accept({kFar}), Mode(1)}));
      EXPECT_EQ(Associated(d), (std::set<std::string>{kFar}));
      Show(d);
      CAccessControl& p = Page(d);
      EXPECT_EQ(p.m_iDeny, 1);
      EXPECT_EQ(p.IsDlgButtonChecked(IDC_ACL_DENY), BST_CHECKED);
      EXPECT_EQ(p.m_list.GetItemText(0, 1), kFar);
      EXPECT_EQ(Associated(d), (std::set<std::string>{kFar}));
    });
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl");
  }
}

// The list goes to the driver before the mode, at the card's opening, at the
// page's first activation and on Apply: the driver never enforces the new mode
// with the list it had before (after a start: none).
TEST_F(AccessControlPath, TheListGoesBeforeTheMode) {
  Install(R"("AccEnable": "1", "AccDeny": "1")");
  StoreList("Accept", {kFar});
  StoreList("Deny", {kNear});
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Accept({kFar}), Mode(1)})) << "at the card's opening";
    recorder_->requests.clear();
    Show(d);
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Accept({kFar}), Mode(1)})) << "the first activation";
    CAccessControl& p = Page(d);
    p.PressButton(IDC_ACL_ACCEPT);
    recorder_->requests.clear();
    p.PressButton(IDC_ACL_APPLY);
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Deny({kNear}), Mode(2)})) << "Apply";
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld}));
  });
}

// Two access points: after a switch in the card combo box the page shows the
// chosen card's flags and the stored list for them, and that card enforces them.
TEST_F(AccessControlPath, TheChosenAccessPointEnforcesItsStoredStateAndThePageShowsIt) {
  InstallTwoAccessPoints(R"("AccEnable": "1", "AccDeny": "0")", R"("AccEnable": "1", "AccDeny": "1")");
  StoreList("Deny", {kNear, kS2});
  StoreList("Accept", {kS1});
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    ASSERT_EQ(d.CardCombo().GetCount(), 2);
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar})) << "card0: the Deny list";
    Show(d);
    CAccessControl& p = Page(d);
    EXPECT_EQ(p.IsDlgButtonChecked(IDC_ACL_ACCEPT), BST_CHECKED);
    EXPECT_EQ(p.m_list.GetItemText(0, 1), kNear);

    PickCard(d, 1);
    loop_.runPending();
    EXPECT_EQ(Associated(d), (std::set<std::string>{kS1})) << "card1: only its Accept list";
    if (d.sheet().GetActivePage() != d.AccessControl()) d.sheet().SetActivePage(d.AccessControl());
    EXPECT_EQ(p.IsDlgButtonChecked(IDC_ACL_DENY), BST_CHECKED) << "card1's default";
    EXPECT_EQ(Column(p, 1, 2), (std::vector<std::string>{kS1, ""}));
    EXPECT_EQ(p.m_list.GetItemText(0, 2), "Accept");

    PickCard(d, 0);
    loop_.runPending();
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar}));
    if (d.sheet().GetActivePage() != d.AccessControl()) d.sheet().SetActivePage(d.AccessControl());
    EXPECT_EQ(p.IsDlgButtonChecked(IDC_ACL_ACCEPT), BST_CHECKED);
    EXPECT_EQ(Column(p, 1, 3), (std::vector<std::string>{kNear, kS2, ""}));
  });
}

// On the oldest systems every device event selects a card again, and so does the
// re-discovery tick after an arrival. An access point that such a selection opens
// enforces its stored state as one chosen in the combo box does: the selected card
// removed (the other one is selected), the first card back, an arrival while no
// card is open, and an arrival whose own selection fails (the tick's opens the
// card). card0 refuses its Deny list's station, card1 admits only its Accept list's.
// So does the card opened at start, whose restoration asks the driver for
// infrastructure mode at its next start (until then it is an access point).
TEST_F(AccessControlPath, OnTheOldestSystemsAnAccessPointSelectedAgainEnforcesItsStoredState) {
  wc::sys::OverrideVersion(wc::sys::kVersion98);
  InstallTwoAccessPoints(R"("AccEnable": "1", "AccDeny": "0")", R"("AccEnable": "1", "AccDeny": "1")");
  StoreList("Deny", {kNear});
  StoreList("Accept", {kS1});
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    ASSERT_EQ(d.OsKind(), OS_KIND_98);
    ASSERT_EQ(d.CardCombo().GetCount(), 2);
    auto selectedCard = [&] { return d.Selection().driverKey == sim().cards()[0].driverKey ? "card0" : "card1"; };
    // The card selected enforces what is stored for it, the list before the mode.
    auto expectEnforced = [&](const std::string& card, const char* after) {
      ASSERT_TRUE(d.CardOpen()) << after;
      ASSERT_EQ(selectedCard(), card) << after;
      if (card == "card0") {
        EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Deny({kNear}), Mode(2)})) << after;
        EXPECT_EQ(Associated(d), (std::set<std::string>{kFar})) << after;
      } else {
        EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Accept({kS1}), Mode(1)})) << after;
        EXPECT_EQ(Associated(d), (std::set<std::string>{kS1})) << after;
      }
      recorder_->requests.clear();
    };
    expectEnforced("card0", "at start");

    WalkReselections(
        d, [&](const char* card, const char* what) { expectEnforced(card, what); },
        [&] { recorder_->requests.clear(); });

    // The other card comes and goes: card0 stays selected, and nothing more is sent.
    for (const bool plug : {true, false}) {
      ASSERT_TRUE(plug ? sim().plug("card1") : sim().unplug("card1"));
      loop_.runPending();
      loop_.advance(CWcPanelDlg::kRediscoverMs + 100);
      ASSERT_EQ(selectedCard(), std::string("card0"));
      EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{})) << (plug ? "card1 inserted" : "card1 removed");
      EXPECT_EQ(Associated(d), (std::set<std::string>{kFar}));
    }
  });
}

// A store that refuses the write during Apply: the user is told the file and
// why, and the driver is not left enforcing what the store does not hold (the
// driver gets what the store holds after the apply: neither, when the list could
// not be stored).
TEST_F(AccessControlPath, AFailingStoreWriteIsToldAndTheDriverKeepsWhatIsStored) {
  struct Case {
    const char* name;
    bool machineHive;  // the driver parameters' store refuses, not the lists'
  } cases[] = {{"the lists' store refuses writes", false}, {"the parameters' store refuses writes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(R"("AccEnable": "0", "AccDeny": "0")");
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      Show(d);
      CAccessControl& p = Page(d);
      p.PressButton(IDC_ACL_ENABLE);
      p.m_list.SetItemText(0, 1, kNear);
      boxes_.clear();
      {
        RefusingStore refusing(c.machineHive ? wc::reg::HKEY_LOCAL_MACHINE : wc::reg::HKEY_CURRENT_USER);
        p.PressButton(IDC_ACL_APPLY);
        loop_.runPending();
        std::string told;
        for (const std::string& t : boxes_.texts())
          if (t.rfind("Apply could not store", 0) == 0) told = t;
        ASSERT_FALSE(told.empty()) << "told";
        EXPECT_NE(told.find(refusing.file() + ": store file cannot be written"), std::string::npos) << told;
      }
      EXPECT_EQ(Associated(d), (std::set<std::string>{kNear, kFar, kOld})) << "access control stays off as stored";
      EXPECT_EQ(DriverParam(d, "AccEnable"), "0");
      EXPECT_EQ(p.IsDlgButtonChecked(IDC_ACL_DISABLE), BST_CHECKED) << "the page shows the store again";
      // After a replug the card gets what is stored: the same.
      ASSERT_TRUE(sim().unplug("card0"));
      loop_.runPending();
      ASSERT_TRUE(sim().plug("card0"));
      loop_.runPending();
      EXPECT_EQ(Associated(d), (std::set<std::string>{kNear, kFar, kOld}));
    });
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl");
    boxes_.clear();
  }
}

// The same with the store held locked by another writer past its busy timeout
// (the store waits five seconds of real time before it gives up).
TEST_F(AccessControlPath, AStoreLockedPastItsBusyTimeoutIsTold) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  StoreList("Deny", {kFar});
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    Show(d);
    EXPECT_EQ(Associated(d), (std::set<std::string>{kNear, kOld}));
    CAccessControl& p = Page(d);
    p.m_list.SetItemText(1, 1, kNear);
    boxes_.clear();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "hkcu.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    p.PressButton(IDC_ACL_APPLY);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    loop_.runPending();
    ASSERT_FALSE(boxes_.texts().empty());
    EXPECT_NE(boxes_.texts()[0].find((dir_ / "hkcu.db").string() + ": store busy"), std::string::npos)
        << boxes_.texts()[0];
    EXPECT_EQ(Stored("Deny"), Numbered({kFar}));
    EXPECT_EQ(Associated(d), (std::set<std::string>{kNear, kOld})) << "kNear was never stored: not refused either";
    EXPECT_EQ(Column(p, 1, 2), (std::vector<std::string>{kFar, ""}));
  });
}

// A row moved into a full list does not fit: it stays in the list it was in (the
// station stays refused) and the message says so.
TEST_F(AccessControlPath, AMoveIntoAFullListLeavesTheStationWhereItWas) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  std::vector<std::string> full;
  for (int i = 0; i < 128; ++i) full.push_back(wc::Format("00-90-4c-00-01-%02x", i));
  StoreList("Accept", full);
  StoreList("Deny", {kNear});
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    Show(d);
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld}));
    CAccessControl& p = Page(d);
    p.m_list.SetItemText(0, 2, "Accept");
    boxes_.clear();
    p.PressButton(IDC_ACL_APPLY);
    loop_.runPending();
    ASSERT_EQ(boxes_.texts().size(), 1u);
    EXPECT_NE(boxes_.texts()[0].find("Row 1: 00-0c-f1-10-20-01 does not fit"), std::string::npos) << boxes_.texts()[0];
    EXPECT_NE(boxes_.texts()[0].find("It stays where it was."), std::string::npos);
    EXPECT_EQ(Stored("Deny"), Numbered({kNear}));
    EXPECT_EQ(Stored("Accept"), Numbered(full));
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld})) << "still refused";
  });
}

}  // namespace
