// What the main window and its pages show after the card changes under them: a
// pick in the combo box, a replug, a removal and another card inserted. Each
// page shows the selected card's state, the tab row is the selected card's
// layout, the monitor runs for a card picked after a removal, and a tray profile
// chosen while the card closed is applied when it is back.
#include <gtest/gtest.h>

#include "pages/Config.h"
#include "profiles/ConfigDialogKeeper.h"
#include "profiles/WlanProfile.h"
#include "res/dialog_136_status.h"
#include "res/dialog_198_qos.h"
#include "res/messages.h"
#include "res/resource.h"
#include "tests/shell/cards/LiveShell.h"

using namespace wc::res;

namespace {

class CardChange : public LiveShell {
 protected:
  static void PickCard(CWcPanelDlg& d, int index) {
    d.CardCombo().SetCurSel(index);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CARD_COMBO, CBN_SELCHANGE), static_cast<LPARAM>(d.CardCombo().GetSafeHwnd()));
  }
  static std::vector<std::string> Titles(CWcPanelDlg& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.sheet().GetPageCount(); ++i) out.push_back(d.sheet().GetPage(i)->GetTitle());
    return out;
  }
};

// A card of a family in a role.
struct Kind {
  int family;
  bool accessPoint;
  std::string Name() const { return std::to_string(family) + (accessPoint ? " access point" : " station"); }
  std::string Params() const {
    return accessPoint ? R"("Ssid": "my-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "RadioOn": "1")"
                       : R"("Ssid": "velmor-home", "BssType": "1", "RadioOn": "1")";
  }
  // The tab row of such a card.
  std::vector<std::string> Layout() const {
    const bool g = family != 1;
    std::vector<std::string> t{"Status"};
    if (accessPoint) {
      t.push_back("Station List");
      if (family == 2) t.push_back("Access Control");
    } else {
      t.push_back("Site Survey");
    }
    if (g) {
      t.push_back("Radio");
      t.push_back("QoS");
    }
    t.push_back("Statistics");
    t.push_back("About");
    return t;
  }
};

TEST_F(CardChange, TheTabRowIsTheSelectedCardsLayoutForEveryPairOfFamiliesAndRoles) {
  const std::vector<Kind> kinds = {{1, false}, {1, true}, {2, false}, {2, true}, {7, false}, {7, true}};
  for (const Kind& a : kinds) {
    for (const Kind& b : kinds) {
      SCOPED_TRACE(a.Name() + " then " + b.Name());
      InstallScenario(Scenario(Card("card0", a.family, a.Params()) + "," + Card("card1", b.family, b.Params())));
      CWcPanelDlg dlg;
      Run(dlg, [&](CWcPanelDlg& d) {
        loop_.advance(100);
        ASSERT_EQ(d.CardCombo().GetCount(), 2);
        PickCard(d, 1);
        loop_.runPending();
        EXPECT_EQ(Titles(d), b.Layout()) << "picked in the combo box";
        EXPECT_EQ(d.m_pageStatus.SignalControlsShown() != FALSE, !b.accessPoint);
        PickCard(d, 0);
        loop_.runPending();
        EXPECT_EQ(Titles(d), a.Layout()) << "picked back";
        EXPECT_EQ(d.m_pageStatus.SignalControlsShown() != FALSE, !a.accessPoint);

        // Both cards go, and the second comes back alone: its layout.
        ASSERT_TRUE(sim().unplug("card0"));
        loop_.runPending();
        ASSERT_TRUE(sim().unplug("card1"));
        loop_.runPending();
        ASSERT_TRUE(sim().plug("card1"));
        loop_.runPending();
        ASSERT_NE(d.Adapter(), nullptr);
        EXPECT_EQ(Titles(d), b.Layout()) << "another card inserted";
        // The first one comes back too and is picked.
        ASSERT_TRUE(sim().plug("card0"));
        loop_.runPending();
        PickCard(d, 1);
        loop_.runPending();
        ASSERT_EQ(d.Selection().chipFamily, a.family);
        EXPECT_EQ(Titles(d), a.Layout()) << "replugged and picked";
      });
    }
  }
}

// The QoS page and the Site Survey page after each kind of card change: they hold
// nothing of the card before.
TEST_F(CardChange, PagesHoldNothingOfThePreviousCard) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "pick1", "unplug0", "plug1", ...
  } cases[] = {
      {"picked in the combo box", {"pick1"}},
      {"removed and another inserted", {"unplug0", "unplug1", "plug1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second card's radio is off: it has no networks to list.
    InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "BssType": "1", "RadioOn": "1")") + "," +
                             Card("card1", 7, R"("Ssid": "velmor-home", "BssType": "1", "RadioOn": "0")", R"("hardwareRadio": false)")));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(6000);
      d.sheet().SetActivePage(&d.m_pageQos);
      static_cast<CButton*>(d.m_pageQos.GetDlgItem(IDC_QOS_ENABLED))->Click();
      ASSERT_EQ(d.m_pageQos.m_iCfb, 1);
      d.sheet().SetActivePage(&d.m_pageSurvey);
      d.m_pageSurvey.RefreshNetworkList();
      ASSERT_FALSE(d.m_pageSurvey.ScanCopy().empty()) << "the first card lists its networks";
      for (const std::string& step : c.steps) {
        const std::string card = "card" + step.substr(step.size() - 1);
        if (step.rfind("pick", 0) == 0) PickCard(d, step.back() - '0');
        else if (step.rfind("unplug", 0) == 0) ASSERT_TRUE(sim().unplug(card));
        else ASSERT_TRUE(sim().plug(card));
        loop_.runPending();
      }
      ASSERT_EQ(d.Selection().chipFamily, 7);
      EXPECT_EQ(d.m_pageQos.m_iCfb, 0) << "the new card was sent CFB off";
      ASSERT_NE(d.m_pageQos.GetSafeHwnd(), HWND(0));
      EXPECT_EQ(static_cast<CButton*>(d.m_pageQos.GetDlgItem(IDC_QOS_DISABLED))->GetCheck(), BST_CHECKED);
      EXPECT_EQ(static_cast<CButton*>(d.m_pageQos.GetDlgItem(IDC_QOS_ENABLED))->GetCheck(), BST_UNCHECKED);
      EXPECT_TRUE(d.m_pageSurvey.ScanCopy().empty()) << "no network of the other card";
      EXPECT_EQ(d.m_pageSurvey.m_listNetworks.GetItemCount(), 0);
    });
  }
}

// After a removal, a card chosen in the combo box is monitored: a connection
// asked for on it is carried out.
TEST_F(CardChange, ACardPickedAfterARemovalIsMonitored) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "velmor-home", "BssType": "1", "RadioOn": "1")") + "," +
                           Card("card1", 2, R"("Ssid": "nowhere", "BssType": "1", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    PickCard(d, 1);
    loop_.runPending();
    ASSERT_TRUE(sim().unplug("card1"));
    loop_.runPending();
    ASSERT_TRUE(d.Selection().removed);
    PickCard(d, 0);
    loop_.runPending();
    EXPECT_FALSE(d.Selection().removed);
    EXPECT_FALSE(d.m_pageStatus.CardRemoved());
    // A connection through the Status page's dialog is carried out on its tick.
    d.SendMessage(WM_CONNECT_PROFILE, 0, reinterpret_cast<LPARAM>(d.m_pageStatus.m_pConfigDlg.get()));
    loop_.advance(CWcPanelDlg::kConnectFromDialogMs + 100);
    EXPECT_TRUE(d.Monitor().connectDone) << "timer 257 ran for the card";
    loop_.advance(3000);  // the Status page's own ticks run again
    EXPECT_NE(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK), "Connecting......");
  });
}

// A profile chosen from the tray menu while the card closed under the open menu is
// applied once the card is back, and named then.
TEST_F(CardChange, ATrayProfileChosenWhileTheCardClosedIsAppliedWhenItIsBack) {
  InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "BssType": "1", "RadioOn": "1")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    CWlanProfile p("Home");
    p.m_strSsid = "velmor-home";
    p.m_iFragThreshold = 2346;
    p.m_iRtsThreshold = 2347;
    p.m_iPowerLimit = 4;
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
    const std::string before = d.m_pageStatus.ProfileName();
    UINT chosen = 0;
    loop_.answerMenu([&](const CMenu& m) {
      // The card goes while the menu is open.
      EXPECT_TRUE(sim().unplug("card0"));
      loop_.runPending();
      for (const auto& item : m.items()[0].popup->items())
        if (item.text == "Home") chosen = item.id;
      return chosen;
    });
    ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
    loop_.runPending();
    ASSERT_NE(chosen, 0u);
    ASSERT_FALSE(d.CardOpen());
    EXPECT_EQ(d.m_pageStatus.ProfileName(), before) << "not named while it is not applied";
    ASSERT_TRUE(sim().plug("card0"));
    loop_.runPending();
    loop_.advance(10000);
    ASSERT_TRUE(d.CardOpen());
    EXPECT_EQ(sim().cards().at(0).ssid, "velmor-home");
    EXPECT_TRUE(sim().cards().at(0).associated);
    EXPECT_EQ(d.m_pageStatus.ProfileName(), "Home");
  });
}

// The keeper owns the dialogs it makes; a dialog in use when it is replaced is
// retired and deleted once it no longer is; handles read empty once it is gone.
TEST_F(CardChange, TheKeeperOwnsTheDialogsAndHandlesReadEmptyOnceTheyAreGone) {
  using K = CConfigDialogKeeper;
  K keeper;
  CConfigurationDlg* first = keeper.Replace(K::kStatusPage, nullptr, 1, 14, nullptr);
  ASSERT_NE(first, nullptr);
  CConfigDlgHandle handle = first;
  EXPECT_EQ(handle.get(), first);
  {
    const K::Use inUse(keeper, first);
    EXPECT_TRUE(keeper.InUse(first));
    CConfigurationDlg* second = keeper.Replace(K::kStatusPage, nullptr, 1, 14, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(keeper.Owned(K::kStatusPage), second);
    EXPECT_EQ(handle.get(), first) << "retired, not deleted, while in use";
    EXPECT_EQ(keeper.Kept().size(), 2u);
  }
  EXPECT_FALSE(keeper.InUse(first));
  keeper.Replace(K::kStatusPage, nullptr, 1, 14, nullptr);
  EXPECT_EQ(handle.get(), nullptr) << "deleted once no longer in use";
  EXPECT_EQ(keeper.Kept().size(), 1u);
  CConfigDlgHandle last = keeper.Owned(K::kStatusPage);
  EXPECT_EQ(keeper.Release(K::kStatusPage, last, 5), nullptr);
  EXPECT_EQ(last.get(), nullptr) << "released with the card";
  EXPECT_TRUE(keeper.Kept().empty());
}

}  // namespace
