// What the main window and its pages show after the card changes under them: a
// pick in the combo box, a replug, a removal and another card inserted. Each
// page shows the selected card's state, the tab row is the selected card's
// layout, the monitor runs for a card picked after a removal, and a tray profile
// chosen while the card closed is applied when it is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pages/Config.h"
#include "platform/registry/storefaults.h"
#include "profiles/ConfigDialogKeeper.h"
#include "profiles/WlanProfile.h"
#include "res/dialog_107_survey.h"
#include "res/dialog_136_status.h"
#include "res/dialog_155_configuration.h"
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
        ASSERT_EQ(static_cast<int>(d.Selection().family), a.family);
        EXPECT_EQ(Titles(d), a.Layout()) << "replugged and picked";
      });
    }
  }
}

// On the oldest systems every device event selects a card again, and so does the
// re-discovery tick after an arrival. A selection that opens another card than the
// one open before shows that card: the tab row is its layout and the Status page
// shows it. The four families and roles in every ordered pair, through a removal
// of the selected card, its return, an arrival while no card is open, and an
// arrival whose own selection fails (the tick's selection opens the card).
TEST_F(CardChange, OnTheOldestSystemsEveryReselectionShowsTheSelectedCardsLayout) {
  const std::vector<Kind> kinds = {{1, false}, {2, false}, {2, true}, {7, false}};
  auto mac = [](int card) { return "00-1D-9C-41-00-0" + std::to_string(card + 1); };
  for (const Kind& a : kinds) {
    for (const Kind& b : kinds) {
      SCOPED_TRACE(a.Name() + " then " + b.Name());
      wc::sys::OverrideVersion(wc::sys::kVersion98);
      InstallScenario(Scenario(Card("card0", a.family, a.Params(), R"("mac": ")" + mac(0) + R"(")") + "," +
                               Card("card1", b.family, b.Params(), R"("mac": ")" + mac(1) + R"(")")));
      CWcPanelDlg dlg;
      Run(dlg, [&](CWcPanelDlg& d) {
        loop_.advance(100);
        ASSERT_EQ(d.OsKind(), OS_KIND_98);
        ASSERT_EQ(d.CardCombo().GetCount(), 2);
        // (The start is not checked: there these systems' restoration asks for
        // infrastructure mode and leaves the station layout up for an access point.)
        auto expectShows = [&](const Kind& k, int card, const char* after) {
          ASSERT_TRUE(d.CardOpen()) << after;
          ASSERT_EQ(static_cast<int>(d.Selection().family), k.family) << after;
          EXPECT_EQ(Titles(d), k.Layout()) << after;
          EXPECT_EQ(d.m_pageStatus.SignalControlsShown() != FALSE, !k.accessPoint) << after;
          EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_MAC), mac(card)) << after;
        };
        WalkReselections(d, [&](const char* card, const char* what) {
          if (std::string(card) == "card0")
            expectShows(a, 0, what);
          else
            expectShows(b, 1, what);
        });
      });
    }
  }
}

// On the oldest systems a device event that leaves the same card selected leaves
// the tab row, the page the user is on and the Status page as they are.
TEST_F(CardChange, OnTheOldestSystemsAReselectionOfTheSameCardLeavesThePages) {
  const std::vector<Kind> kinds = {{1, false}, {2, false}, {7, false}};
  for (const Kind& a : kinds) {
    SCOPED_TRACE(a.Name());
    wc::sys::OverrideVersion(wc::sys::kVersion98);
    InstallScenario(Scenario(Card("card0", a.family, a.Params()) + "," + Card("card1", 2, Kind{2, true}.Params())));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(6000);
      ASSERT_EQ(Titles(d), a.Layout());
      std::vector<CPropertyPage*> pages;
      for (int i = 0; i < d.sheet().GetPageCount(); ++i) pages.push_back(d.sheet().GetPage(i));
      d.sheet().SetActivePage(&d.m_pageStatistics);
      // The other card goes and comes back: card0 is selected again each time.
      for (const bool plug : {false, true}) {
        SCOPED_TRACE(plug ? "the other card inserted" : "the other card removed");
        driver_->reset();
        ASSERT_TRUE(plug ? sim().plug("card1") : sim().unplug("card1"));
        loop_.runPending();
        ASSERT_EQ(d.CardCombo().GetCount(), plug ? 2 : 1);
        ASSERT_EQ(static_cast<int>(d.Selection().family), a.family);
        std::vector<CPropertyPage*> after;
        for (int i = 0; i < d.sheet().GetPageCount(); ++i) after.push_back(d.sheet().GetPage(i));
        EXPECT_EQ(after, pages) << "the same tab row";
        EXPECT_EQ(d.sheet().GetActivePage(), &d.m_pageStatistics) << "the user's page";
        EXPECT_EQ(driver_->queries(OID_802_3_CURRENT_ADDRESS), 0) << "the Status page was not read again";
      }
    });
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
      ASSERT_EQ(static_cast<int>(d.Selection().family), 7);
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
    CWlanProfile p = StationProfile("Home", "velmor-home");
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
    const std::string before = d.m_pageStatus.ProfileName();
    // The card goes while the menu is open.
    ASSERT_NE(ChooseTrayProfile(d, "Home",
                                [&] {
                                  EXPECT_TRUE(sim().unplug("card0"));
                                  loop_.runPending();
                                }),
              0u);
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

// The keeper's invariant over seeded random sequences of what its users do: pages
// replaced and released, editors leased, kept and released, connections carried
// out through any dialog, the card changing. No dialog is deleted while in use,
// a handle reads a dialog exactly while the keeper holds it, no dialog keeps the
// adapter of a card that went, and after a selection the keeper holds the pages'
// dialogs and the dialogs in use only.
TEST_F(CardChange, TheKeepersInvariantHoldsOverRandomSequences) {
  using K = CConfigDialogKeeper;
  // The keeper never reaches through an adapter: two addresses stand for two cards.
  alignas(std::max_align_t) static unsigned char cards[2][64];
  auto adapterOf = [](int card) { return reinterpret_cast<CWlanAdapter*>(cards[card]); };
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    K keeper;
    int card = 0;
    std::vector<std::unique_ptr<K::Lease>> leases;
    std::vector<std::unique_ptr<K::Use>> uses;
    std::vector<CConfigurationDlg*> used;  // the dialog of each use
    std::vector<CConfigDlgHandle> seen;
    auto inUse = [&](const CConfigurationDlg* dlg) {
      for (const auto& l : leases)
        if (l->get() == dlg) return true;
      return std::find(used.begin(), used.end(), dlg) != used.end();
    };
    for (int step = 0; step < 300; ++step) {
      const std::size_t op = pick(9);
      const K::Page page = pick(2) ? K::kStatusPage : K::kSurveyPage;
      if (op == 0) {
        seen.push_back(keeper.Replace(page, adapterOf(card), 1, 14, nullptr));
      } else if (op == 1) {
        keeper.Release(page, keeper.Owned(page), 4);
      } else if (op == 2 && leases.size() < 3) {
        leases.push_back(std::make_unique<K::Lease>(keeper, pick(2) ? K::Holder::kSiteSurvey : K::Holder::kTray,
                                                    adapterOf(card), 1, 14, nullptr));
        seen.push_back(leases.back()->get());
      } else if (op == 3 && !leases.empty()) {
        if (pick(2)) leases.back()->Keep();
        leases.pop_back();
      } else if (op == 4 && uses.size() < 3) {
        const std::vector<CConfigurationDlg*> kept = keeper.Kept();
        if (kept.empty()) continue;
        used.push_back(kept[pick(kept.size())]);
        uses.push_back(std::make_unique<K::Use>(keeper, used.back()));
      } else if (op == 5 && !uses.empty()) {
        uses.pop_back();
        used.pop_back();
      } else if (op == 6) {
        const std::vector<CConfigurationDlg*> kept = keeper.Kept();
        if (!kept.empty()) keeper.ReleaseEditor(kept[pick(kept.size())]);
      } else if (op == 7 || op == 8) {
        // The card goes; another (or the same one again) is selected.
        keeper.ForgetAdapter(adapterOf(card));
        for (const CConfigurationDlg* d : keeper.Kept()) ASSERT_NE(d->m_pAdapter, adapterOf(card));
        if (op == 8) card = 1 - card;
        keeper.Replace(K::kStatusPage, adapterOf(card), 1, 14, nullptr);
        keeper.Replace(K::kSurveyPage, adapterOf(card), 1, 14, nullptr);
        for (CConfigurationDlg* d : keeper.Kept())
          ASSERT_TRUE(d == keeper.Owned(K::kStatusPage) || d == keeper.Owned(K::kSurveyPage) || inUse(d))
              << "step " << step << ": only the pages' dialogs and those in use stay";
      }
      const std::vector<CConfigurationDlg*> kept = keeper.Kept();
      for (std::size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(std::count(kept.begin(), kept.end(), kept[i]), 1) << "step " << step << ": held once";
      for (const CConfigDlgHandle& h : seen) {
        if (!h) continue;
        ASSERT_NE(std::find(kept.begin(), kept.end(), h.get()), kept.end()) << "step " << step;
      }
      for (const auto& l : leases) ASSERT_NE(l->get(), nullptr) << "step " << step << ": deleted while leased";
      for (CConfigurationDlg* d : used) {
        ASSERT_TRUE(keeper.InUse(d));
        ASSERT_NE(std::find(kept.begin(), kept.end(), d), kept.end()) << "step " << step << ": deleted while used";
      }
      for (const CConfigurationDlg* d : kept)
        ASSERT_TRUE(d->m_pAdapter == nullptr || d->m_pAdapter == adapterOf(card)) << "step " << step;
    }
    uses.clear();
    used.clear();
    leases.clear();
    keeper.Clear();
    for (const CConfigDlgHandle& h : seen) EXPECT_EQ(h.get(), nullptr);
  }
}

// A dialog of the keeper in use while the card changes under it: the Site Survey's
// editor during its modal run and during timer 257's apply of it, the tray's
// dialog during its profile's box and during its apply's box. After every change
// no editor is left, the handles read empty, every dialog kept is the open card's,
// nothing of the card before reaches the card open now, and a tray profile whose
// card came back is applied to it.
TEST_F(CardChange, ADialogInUseWhileTheCardChangesLeavesNothingOfTheOldCard) {
  enum class Where { kEditorRun, kEditorApply, kTrayProfileBox, kTrayApplyBox };
  enum class Change { kPickOther, kUnplug, kReplug };
  struct Case {
    const char* name;
    Where where;
    Change change;
  };
  const Case cases[] = {
      {"editor running, other card picked", Where::kEditorRun, Change::kPickOther},
      {"editor running, card removed", Where::kEditorRun, Change::kUnplug},
      {"editor running, card replugged", Where::kEditorRun, Change::kReplug},
      {"editor being applied, other card picked", Where::kEditorApply, Change::kPickOther},
      {"editor being applied, card removed", Where::kEditorApply, Change::kUnplug},
      {"editor being applied, card replugged", Where::kEditorApply, Change::kReplug},
      {"tray profile's box, other card picked", Where::kTrayProfileBox, Change::kPickOther},
      {"tray profile's box, card removed", Where::kTrayProfileBox, Change::kUnplug},
      {"tray profile's box, card replugged", Where::kTrayProfileBox, Change::kReplug},
      {"tray apply's box, other card picked", Where::kTrayApplyBox, Change::kPickOther},
      {"tray apply's box, card removed", Where::kTrayApplyBox, Change::kUnplug},
      {"tray apply's box, card replugged", Where::kTrayApplyBox, Change::kReplug},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallScenario(Scenario(Card("card0", 2, R"("Ssid": "nowhere", "BssType": "1", "RadioOn": "1")") + "," +
                             Card("card1", 2, R"("Ssid": "nowhere", "BssType": "1", "RadioOn": "1")")));
    const bool tray = c.where == Where::kTrayProfileBox || c.where == Where::kTrayApplyBox;
    MessageBoxRecorder boxes;
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      using K = CConfigDialogKeeper;
      loop_.advance(6000);
      ASSERT_EQ(d.Selection().index, 0);
      const std::string card0Guid = d.Selection().guidText;
      CConfigDlgHandle inUse;
      bool changed = false;
      auto change = [&] {
        if (changed) return;
        changed = true;
        if (c.change == Change::kPickOther) {
          PickCard(d, 1);
        } else {
          EXPECT_TRUE(sim().unplug("card0"));
          loop_.runPending();
          if (c.change == Change::kReplug) {
            EXPECT_TRUE(sim().plug("card0"));
          }
        }
        loop_.runPending();
      };
      // The box the case changes the card in.
      const std::string boxText = c.where == Where::kTrayProfileBox ? "Reg Encryption Mode Value Error"
                                                                    : "registry parameters can't be set";
      boxes.WhileOpen([&](const MessageBoxRequest& r) {
        if (c.where == Where::kEditorRun || r.text.rfind(boxText, 0) != 0) return;
        change();
      });
      // The next commit of the store fails: the apply's batch shows its box.
      auto failNextCommit = [] {
        wc::reg::ReopenHives();
        wc::reg::InjectStoreFault({wc::reg::StoreFault::Kind::Commit, 1, false});
      };

      if (tray) {
        CWlanProfile p = StationProfile("Home", "velmor-home");
        // An encryption code the dialog does not know: SetProfile says so in a box.
        if (c.where == Where::kTrayProfileBox) p.m_iEncryption = 9;
        d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
        if (c.where == Where::kTrayApplyBox) failNextCommit();
        ASSERT_NE(ChooseTrayProfile(d, "Home"), 0u);
      } else {
        ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
        d.m_pageSurvey.RefreshNetworkList();
        CListCtrl& list = d.m_pageSurvey.m_listNetworks;
        int row = -1;
        for (int r = 0; r < list.GetItemCount(); ++r)
          if (list.GetItemText(r, 1) == "velmor-home") row = r;
        ASSERT_GE(row, 0);
        loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& editor) {
          inUse = &static_cast<CConfigurationDlg&>(editor);
          if (c.where == Where::kEditorRun) change();
          // The user presses Apply on what is still open.
          if (editor.IsModal()) editor.PressButton(IDC_CFG_APPLY_BUTTON);
        });
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetSelectionMark(row);
        NMITEMACTIVATE nm{};
        nm.hdr.hwndFrom = list.GetSafeHwnd();
        nm.hdr.idFrom = IDC_SURVEY_NETWORKS;
        nm.hdr.code = NM_DBLCLK;
        nm.iItem = row;
        if (c.where == Where::kEditorApply) {
          d.m_pageSurvey.SendMessage(WM_NOTIFY, IDC_SURVEY_NETWORKS, reinterpret_cast<LPARAM>(&nm));
          ASSERT_NE(inUse.get(), nullptr);
          ASSERT_EQ(d.m_pageSurvey.KeptEditorCount(), 1u) << "kept for timer 257";
          ASSERT_EQ(d.Monitor().connectDlg, inUse.get());
          failNextCommit();
          loop_.advance(CWcPanelDlg::kConnectFromDialogMs + 10);
        } else {
          d.m_pageSurvey.SendMessage(WM_NOTIFY, IDC_SURVEY_NETWORKS, reinterpret_cast<LPARAM>(&nm));
        }
      }
      wc::reg::ClearStoreFaults();
      ASSERT_TRUE(changed) << "the card changed while the dialog was in use";
      loop_.advance(10000);

      // No editor or tray dialog is left, and what the keeper holds is the open card's.
      EXPECT_EQ(inUse.get(), nullptr);
      EXPECT_EQ(d.Dialogs().KeptEditors(K::Holder::kSiteSurvey), 0u);
      EXPECT_EQ(d.Dialogs().KeptEditors(K::Holder::kTray), 0u);
      EXPECT_EQ(d.m_pageSurvey.KeptEditorCount(), 0u);
      for (const CConfigurationDlg* kept : d.Dialogs().Kept()) EXPECT_EQ(kept->m_pAdapter, d.Adapter());
      EXPECT_LE(d.Dialogs().Kept().size(), 2u) << "the pages' own dialogs at most";
      EXPECT_EQ(d.Monitor().connectDlg, nullptr);

      const auto cards = sim().cards();
      if (c.change == Change::kPickOther) {
        ASSERT_EQ(d.Selection().index, 1);
        EXPECT_NE(cards.at(1).ssid, "velmor-home") << "nothing of the other card's dialog reached this one";
        EXPECT_FALSE(d.Monitor().pendingApply.has_value());
        EXPECT_NE(d.m_pageStatus.ProfileName(), tray ? "Home" : "velmor-home");
      } else if (c.change == Change::kUnplug) {
        EXPECT_EQ(d.Adapter(), nullptr);
        if (c.where == Where::kTrayProfileBox) {
          // Nothing was sent: the profile waits for its card.
          ASSERT_TRUE(d.Monitor().pendingApply.has_value());
          EXPECT_EQ(d.Monitor().pendingApply->profileName, "Home");
          EXPECT_EQ(d.Monitor().pendingApply->cardGuid, card0Guid);
        }
      } else {
        ASSERT_NE(d.Adapter(), nullptr);
        EXPECT_EQ(d.Selection().guidText, card0Guid);
        if (c.where == Where::kTrayProfileBox) {
          EXPECT_EQ(cards.at(0).ssid, "velmor-home") << "applied to its card once it was back";
          EXPECT_EQ(d.m_pageStatus.ProfileName(), "Home");
        } else if (c.where == Where::kEditorRun) {
          EXPECT_NE(cards.at(0).ssid, "velmor-home") << "the old adapter's editor is not applied to the new one";
        }
      }
    });
  }
}

}  // namespace
