// Every page of the main window and the Configuration dialogs it keeps, after
// each kind of card change: a pick in the combo box, a replug of the card, and
// the card removed and another inserted. Each shows the selected card's state
// and holds nothing of the card before. The two cards of each scenario differ in
// what every page shows: network, address, driver version, band, traffic,
// stations and access-control flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pages/Config.h"
#include "res/dialog_131_about.h"
#include "res/dialog_136_status.h"
#include "res/dialog_146_statistics.h"
#include "res/dialog_195_access_control.h"
#include "res/dialog_196_radio.h"
#include "res/dialog_198_qos.h"
#include "res/messages.h"
#include "res/resource.h"
#include "profiles/ConfigDialogKeeper.h"
#include "profiles/WlanProfile.h"
#include "tests/shell/cards/LiveShell.h"

using namespace wc::res;

namespace {

// What a card of the scenarios below shows on the pages.
struct CardFacts {
  std::string id;
  int family;
  std::string ssid;
  std::string mac;
  std::string driverVersion;  // as the About page shows it
  int txFramesPerSec;
  std::string station;  // the station that joins it (access points)
  bool aclEnabled;
};

// Stations: an 802.11g card on the home network and a busy one, a quiet dual-band
// card on the 5 GHz network.
const CardFacts kStation0{"card0", 2, "velmor-home", "00-1D-9C-31-00-01", "5.16.00.0000", 400, "", false};
const CardFacts kStation1{"card1", 7, "velmor-5g", "00-1D-9C-31-00-02", "6.02.00.0000", 1, "", false};
// Access points (both 802.11g, so both have Access Control): each with a station
// of its own; the first enforces its lists.
const CardFacts kAp0{"card0", 2, "ap-one", "00-1D-9C-32-00-01", "5.16.00.0000", 400, "00-0c-f1-00-00-0a", true};
const CardFacts kAp1{"card1", 2, "ap-two", "00-1D-9C-32-00-02", "6.02.00.0000", 1, "00-0c-f1-00-00-0b", false};

std::string CardJson(const CardFacts& c, bool accessPoint, bool plugged, bool radioOn = true) {
  std::string params = accessPoint ? R"("Ssid": ")" + c.ssid + R"(", "BssType": "3", "DeviceType": "2", "Channel": "6")"
                                   : R"("Ssid": ")" + c.ssid + R"(", "BssType": "1")";
  params += radioOn ? R"(, "RadioOn": "1")" : R"(, "RadioOn": "0")";
  if (c.aclEnabled) params += R"(, "AccEnable": "1", "AccDeny": "0")";
  const std::string version = c.driverVersion.substr(0, 1) + "." + std::to_string(std::stoi(c.driverVersion.substr(2, 2)));
  return Card(c.id, c.family, params,
              R"("mac": ")" + c.mac + R"(", "driverVersion": ")" + version + R"(", "plugged": )" +
                  (plugged ? "true" : "false") + R"(, "traffic": {"txFramesPerSec": )" + std::to_string(c.txFramesPerSec) +
                  R"(, "rxFramesPerSec": )" + std::to_string(c.txFramesPerSec) + "}");
}

// The two cards of a scenario form, the first one first (or, reversed, the
// other way round).
std::pair<CardFacts, CardFacts> CardsOf(bool accessPoint, bool reversed) {
  CardFacts a = accessPoint ? kAp0 : kStation0;
  CardFacts b = accessPoint ? kAp1 : kStation1;
  if (reversed) {
    std::swap(a, b);
    std::swap(a.id, b.id);
  }
  return {a, b};
}

std::string ScenarioOf(bool accessPoint, bool secondPlugged, bool reversed, bool secondRadioOn = true) {
  const auto [a, b] = CardsOf(accessPoint, reversed);
  std::string json = R"({"seed": 31, "cards": [)" + CardJson(a, accessPoint, true) + "," +
                     CardJson(b, accessPoint, secondPlugged, secondRadioOn) +
                     R"(], "networks": [{"bssid": "00-0F-66-31-10-01", "ssid": "velmor-home", "channel": 6, "distance": 6},)"
                     R"({"bssid": "00-0F-66-31-50-01", "ssid": "velmor-5g", "channel": 52, "distance": 6}])";
  if (accessPoint)
    json += R"(, "stations": [{"mac": ")" + a.station + R"(", "type": "g", "card": "card0", "distance": 5},)"
            R"({"mac": ")" + b.station + R"(", "type": "g", "card": "card1", "distance": 5}])";
  return json + "}";
}

class PagesFollowTheCard : public LiveShell {
 protected:
  static void PickCard(CWcPanelDlg& d, int index) {
    d.CardCombo().SetCurSel(index);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CARD_COMBO, CBN_SELCHANGE), static_cast<LPARAM>(d.CardCombo().GetSafeHwnd()));
  }
  // What the user sees of a page: the page itself when it is the visible one,
  // else after switching to it.
  static void View(CWcPanelDlg& d, CPropertyPage& page) {
    if (d.sheet().GetActivePage() != &page) d.sheet().SetActivePage(&page);
  }
  static std::string Text(CWnd& page, int id) { return page.GetDlgItemText(id); }
  static std::vector<std::string> Column0(CListCtrl& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, 0));
    return out;
  }
  static bool Lists(const std::vector<std::string>& rows, const std::string& text) {
    return std::find(rows.begin(), rows.end(), text) != rows.end();
  }
  // Stores a profile that joins the card's own network and connects it from the
  // tray menu.
  void TakeProfileFromTray(CWcPanelDlg& d, const std::string& name, const std::string& ssid) {
    CWlanProfile p = StationProfile(name, ssid);
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), PROFILE_STORE_SAVE);
    ASSERT_NE(ChooseTrayProfile(d, name), 0u) << "the tray menu lists " << name;
  }
};

// One kind of card change: which scenario form it needs, its steps, and the card
// selected after it.
struct Change {
  const char* name;
  bool secondPluggedAtStart;
  std::vector<std::string> steps;  // "pick1", "unplug0", "plug1", ...
  bool toSecond;                   // the second card is selected after it (else the first, replugged)
};

// One page (or the dialogs): what it is made to show of the first card, and what it
// must show after the change. `before` runs on the first card with the page set up
// as the user left it; `after` gets the facts of the card selected after the change
// and of the card before.
struct PageRow {
  const char* name;
  bool accessPoint;
  std::function<void(CWcPanelDlg&, const CardFacts& old)> before;
  std::function<void(CWcPanelDlg&, const CardFacts& now, const CardFacts& old, std::uint64_t sinceMs)> after;
};

TEST_F(PagesFollowTheCard, EveryPageAndDialogShowsTheSelectedCardAfterEveryKindOfChange) {
  const std::vector<Change> changes = {
      {"picked in the combo box", true, {"pick1"}, true},
      {"replugged", false, {"unplug0", "plug0"}, false},
      {"removed and another inserted", false, {"unplug0", "plug1"}, true},
  };
  const std::vector<PageRow> rows = {
      {"Status", false, [](CWcPanelDlg& d, const CardFacts& old) {
         View(d, d.m_pageStatus);
         ASSERT_EQ(Text(d.m_pageStatus, IDC_STATUS_SSID), old.ssid);
       },
       [](CWcPanelDlg& d, const CardFacts& now, const CardFacts&, std::uint64_t) {
         View(d, d.m_pageStatus);
         EXPECT_EQ(Text(d.m_pageStatus, IDC_STATUS_SSID), now.ssid);
         EXPECT_EQ(Text(d.m_pageStatus, IDC_STATUS_MAC), now.mac);
       }},
      // The first card took a profile from the tray menu, the second none: the
      // "Profile:" field names what the selected card took.
      {"Status page's profile", false, [this](CWcPanelDlg& d, const CardFacts& old) {
         TakeProfileFromTray(d, "home", old.ssid);
         if (::testing::Test::HasFatalFailure()) return;
         View(d, d.m_pageStatus);
         ASSERT_EQ(Text(d.m_pageStatus, IDC_STATUS_PROFILE), "home");
       },
       [](CWcPanelDlg& d, const CardFacts& now, const CardFacts& old, std::uint64_t) {
         View(d, d.m_pageStatus);
         const std::string took = now.id == old.id ? "home" : CConfig::kDefaultProfileName;
         EXPECT_EQ(d.m_pageStatus.ProfileName(), took);
         EXPECT_EQ(Text(d.m_pageStatus, IDC_STATUS_PROFILE), took);
       }},
      {"Site Survey", false, [](CWcPanelDlg& d, const CardFacts&) {
         View(d, d.m_pageSurvey);
         d.m_pageSurvey.RefreshNetworkList();
         ASSERT_GT(d.m_pageSurvey.m_listNetworks.GetItemCount(), 0);
       },
       [](CWcPanelDlg& d, const CardFacts& now, const CardFacts& old, std::uint64_t) {
         if (now.id != old.id) {
           EXPECT_EQ(d.m_pageSurvey.ScanCopy().empty(), true) << "a network of the other card";
           EXPECT_EQ(d.m_pageSurvey.m_listNetworks.GetItemCount(), 0);
         }
         View(d, d.m_pageSurvey);
         d.m_pageSurvey.RefreshNetworkList();
         const auto& scan = d.m_pageSurvey.ScanCopy();
         EXPECT_TRUE(std::any_of(scan.begin(), scan.end(), [&](const WLAN_BSSID_ENTRY& e) { return e.Ssid == now.ssid; }))
             << "its own network";
         EXPECT_EQ(d.m_pageSurvey.m_listNetworks.GetItemCount(), static_cast<int>(scan.size()));
       }},
      {"Station List", true, [](CWcPanelDlg& d, const CardFacts& old) {
         View(d, d.m_pageStations);
         ASSERT_TRUE(Lists(Column0(d.m_pageStations.m_list), old.station));
       },
       [](CWcPanelDlg& d, const CardFacts& now, const CardFacts& old, std::uint64_t) {
         View(d, d.m_pageStations);
         const auto rows = Column0(d.m_pageStations.m_list);
         EXPECT_TRUE(Lists(rows, now.station)) << "its own station";
         if (now.id != old.id) {
           EXPECT_FALSE(Lists(rows, old.station)) << "the other card's station";
         }
       }},
      {"Statistics", false, [&loop = loop_](CWcPanelDlg& d, const CardFacts& old) {
         View(d, d.m_pageStatistics);
         loop.advance(3000);
         ASSERT_GE(d.m_pageStatistics.m_uFramesSent, static_cast<DWORD>(old.txFramesPerSec)) << "the card's counters";
       },
       [](CWcPanelDlg& d, const CardFacts& now, const CardFacts&, std::uint64_t sinceMs) {
         View(d, d.m_pageStatistics);
         // At most what the selected card sent since the change (one second of slack).
         const unsigned bound = static_cast<unsigned>(now.txFramesPerSec * (sinceMs / 1000 + 1));
         EXPECT_LE(std::stoul(Text(d.m_pageStatistics, IDC_STAT_TX_SUCCESS)), bound);
         EXPECT_LE(std::stoul(Text(d.m_pageStatistics, IDC_STAT_RX_SUCCESS)), bound);
       }},
      {"Radio", false, [](CWcPanelDlg& d, const CardFacts&) { View(d, d.m_pageRadio); },
       [](CWcPanelDlg& d, const CardFacts& now, const CardFacts&, std::uint64_t) {
         View(d, d.m_pageRadio);
         CWnd* five = d.m_pageRadio.GetDlgItem(IDC_RADIO_CHANNELS_5);
         ASSERT_NE(five, nullptr);
         EXPECT_EQ(five->IsWindowVisible() != FALSE, now.family == 7) << "the 5 GHz list of a dual-band card only";
         EXPECT_EQ(Text(d.m_pageRadio, IDC_RADIO_CHANNELS_5).empty(), now.family != 7);
       }},
      {"QoS", false, [](CWcPanelDlg& d, const CardFacts&) {
         View(d, d.m_pageQos);
         static_cast<CButton*>(d.m_pageQos.GetDlgItem(IDC_QOS_ENABLED))->Click();
         ASSERT_EQ(d.m_pageQos.m_iCfb, 1);
       },
       [](CWcPanelDlg& d, const CardFacts&, const CardFacts&, std::uint64_t) {
         View(d, d.m_pageQos);
         EXPECT_EQ(d.m_pageQos.m_iCfb, 0) << "the card was sent CFB off";
         EXPECT_EQ(static_cast<CButton*>(d.m_pageQos.GetDlgItem(IDC_QOS_DISABLED))->GetCheck(), BST_CHECKED);
       }},
      {"Access Control", true, [](CWcPanelDlg& d, const CardFacts& old) {
         CPropertyPage* acl = d.sheet().GetPage(2);
         ASSERT_EQ(acl->GetTitle(), "Access Control");
         d.sheet().SetActivePage(acl);
         ASSERT_EQ(static_cast<CButton*>(acl->GetDlgItem(IDC_ACL_ENABLE))->GetCheck() == BST_CHECKED, old.aclEnabled);
       },
       [](CWcPanelDlg& d, const CardFacts& now, const CardFacts&, std::uint64_t) {
         CPropertyPage* acl = d.sheet().GetPage(2);
         ASSERT_EQ(acl->GetTitle(), "Access Control");
         View(d, *acl);
         EXPECT_EQ(static_cast<CButton*>(acl->GetDlgItem(IDC_ACL_ENABLE))->GetCheck() == BST_CHECKED, now.aclEnabled);
       }},
      {"About", false, [](CWcPanelDlg& d, const CardFacts& old) {
         View(d, d.m_pageAbout);
         ASSERT_EQ(Text(d.m_pageAbout, IDC_ABOUT_DRIVER), old.driverVersion);
       },
       [](CWcPanelDlg& d, const CardFacts& now, const CardFacts&, std::uint64_t) {
         View(d, d.m_pageAbout);
         EXPECT_EQ(Text(d.m_pageAbout, IDC_ABOUT_DRIVER), now.driverVersion);
       }},
      {"Configuration dialogs", false, [](CWcPanelDlg& d, const CardFacts&) {
         ASSERT_NE(d.m_pageStatus.m_pConfigDlg.get(), nullptr);
       },
       [](CWcPanelDlg& d, const CardFacts& now, const CardFacts&, std::uint64_t) {
         for (CConfigurationDlg* dlg : {d.m_pageStatus.m_pConfigDlg.get(), d.m_pageSurvey.m_pConfigDlg.get()}) {
           ASSERT_NE(dlg, nullptr);
           EXPECT_EQ(dlg->m_pAdapter, d.Adapter()) << "made for the selected card";
           EXPECT_EQ(dlg->m_bandCaps == 7, now.family == 7) << "the selected card's bands";
         }
         for (CConfigurationDlg* dlg : d.Dialogs().Kept())
           EXPECT_TRUE(dlg->m_pAdapter == nullptr || dlg->m_pAdapter == d.Adapter()) << "a dialog that reaches the card before";
       }},
  };
  for (const PageRow& row : rows) {
    for (const Change& change : changes) {
      for (const bool reversed : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + ", " + change.name + (reversed ? ", cards the other way round" : ""));
        const auto [first, second] = CardsOf(row.accessPoint, reversed);
        const CardFacts& now = change.toSecond ? second : first;
        InstallScenario(ScenarioOf(row.accessPoint, change.secondPluggedAtStart, reversed));
        CWcPanelDlg dlg;
        Run(dlg, [&](CWcPanelDlg& d) {
          loop_.advance(6000);
          ASSERT_EQ(d.Selection().index, 0);
          row.before(d, first);
          if (::testing::Test::HasFatalFailure()) return;
          for (const std::string& step : change.steps) {
            const std::string card = "card" + step.substr(step.size() - 1);
            if (step.rfind("pick", 0) == 0) PickCard(d, step.back() - '0');
            else if (step.rfind("unplug", 0) == 0) ASSERT_TRUE(sim().unplug(card));
            else ASSERT_TRUE(sim().plug(card));
            loop_.runPending();
          }
          ASSERT_NE(d.Adapter(), nullptr);
          ASSERT_EQ(static_cast<int>(d.Selection().family), now.family);
          const std::uint64_t changed = loop_.nowMs();
          loop_.advance(4000);
          row.after(d, now, first, loop_.nowMs() - changed);
        });
      }
    }
  }
}

// Each card is named by the profile it last took, both ways round across combo
// picks; a deleted profile names no card afterwards.
TEST_F(PagesFollowTheCard, TheStatusPageNamesTheProfileTheSelectedCardTook) {
  const auto [first, second] = CardsOf(false, false);
  InstallScenario(ScenarioOf(false, true, false));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    auto named = [&] { return Text(d.m_pageStatus, IDC_STATUS_PROFILE); };
    auto pick = [&](int index) {
      PickCard(d, index);
      loop_.advance(4000);
      View(d, d.m_pageStatus);
    };
    TakeProfileFromTray(d, "home", first.ssid);
    ASSERT_EQ(named(), "home");
    pick(1);
    EXPECT_EQ(named(), "(default)");
    TakeProfileFromTray(d, "office", second.ssid);
    ASSERT_EQ(named(), "office");
    pick(0);
    EXPECT_EQ(named(), "home");
    pick(1);
    EXPECT_EQ(named(), "office");

    CWlanProfile office("office");
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&office), PROFILE_STORE_DELETE);
    EXPECT_EQ(named(), "");
    pick(0);
    EXPECT_EQ(named(), "home");
    pick(1);
    EXPECT_EQ(named(), "(default)") << "the deleted profile";
  });
}

// A card inserted with its software radio off, after another card was removed:
// nothing is restored or configured on it, but the Status page and the tab row
// are its own.
TEST_F(PagesFollowTheCard, ACardInsertedWithItsRadioOffIsTheOneTheStatusPageShows) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "dual-band card inserted" : "802.11g card inserted");
    const auto [first, second] = CardsOf(false, reversed);
    InstallScenario(ScenarioOf(false, false, reversed, false));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(6000);
      ASSERT_EQ(Text(d.m_pageStatus, IDC_STATUS_MAC), first.mac);
      ASSERT_TRUE(sim().unplug("card0"));
      loop_.runPending();
      ASSERT_TRUE(sim().plug("card1"));
      loop_.runPending();
      ASSERT_NE(d.Adapter(), nullptr);
      ASSERT_EQ(static_cast<int>(d.Selection().family), second.family);
      loop_.advance(4000);
      EXPECT_EQ(Text(d.m_pageStatus, IDC_STATUS_MAC), second.mac);
      EXPECT_EQ(Text(d.m_pageStatus, IDC_STATUS_SSID), second.ssid);
    });
  }
}

}  // namespace
