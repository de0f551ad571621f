// The Radio page inside the main window against the simulated driver: the
// software radio and the hardware switch end to end, the country change with
// what follows it (the card's channels, the main window's range, the About page
// on a card change).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include <string>

#include "pages/RegDomainDlg.h"
#include "profiles/ConfigurationDlg.h"
#include "res/dialog_131_about.h"
#include "res/dialog_136_status.h"
#include "res/dialog_191_regdomain.h"
#include "res/dialog_196_radio.h"
#include "res/resource.h"
#include "tests/shell/cards/LiveShell.h"

namespace {

using namespace wc::res;

constexpr const char* kHomeParams = R"("Ssid": "velmor-home", "RadioOn": "1")";

class RadioIntegration : public LiveShell {
 protected:
  static CRadio& Page(CWcPanelDlg& d) { return d.m_pageRadio; }
  static void ShowRadioPage(CWcPanelDlg& d) {
    d.ShowMainWindow();
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageRadio));
  }
  static bool Shown(CWnd& page, int id) {
    CWnd* c = page.GetDlgItem(id);
    return c && (c->GetStyle() & WS_VISIBLE) != 0;
  }
  static void Click(CWnd& page, int id) { static_cast<CButton*>(page.GetDlgItem(id))->Click(); }
  wc::sim::CardStatus Card0() { return sim().cards().at(0); }
  // Picks name in the domain dialog opened by Change and presses OK.
  void ChangeCountry(CWcPanelDlg& d, const char* name) {
    loop_.respondToDialog(IDD_REG_DOMAIN, [name](CDialog& dlg) {
      auto& r = static_cast<CRegDomainDlg&>(dlg);
      r.m_list.SetCurSel(r.m_list.FindStringExact(-1, name));
      dlg.PressButton(IDOK);
    });
    Click(Page(d), IDC_RADIO_CHANGE);
    loop_.runPending();
  }
};

TEST_F(RadioIntegration, SoftwareRadioOffDisassociatesAndOnRejoins) {
  InstallScenario(Scenario(Card("card0", 2, kHomeParams)));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ShowRadioPage(d);
    loop_.advance(6000);
    ASSERT_TRUE(Card0().associated);
    EXPECT_TRUE(Shown(Page(d), IDC_RADIO_LAMP_ON));
    EXPECT_EQ(Tray(d).iconId, UINT(IDI_LINK_BEST));

    Click(Page(d), IDC_RADIO_OFF);
    EXPECT_FALSE(Card0().softwareRadio);
    EXPECT_FALSE(Card0().associated);
    EXPECT_FALSE(d.Radio().on);
    EXPECT_EQ(DriverParam(d, "RadioOn"), "0");
    EXPECT_EQ(Page(d).m_iRadioFlag, 0);
    loop_.advance(3000);
    EXPECT_TRUE(Shown(Page(d), IDC_RADIO_LAMP_OFF));
    EXPECT_FALSE(Shown(Page(d), IDC_RADIO_LAMP_ON));
    EXPECT_TRUE(d.IsWindowVisible()) << "an 802.11g card keeps the window";
    // The Status page and the icon follow the lost link.
    EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK).rfind("Connected", 0), std::string::npos);
    EXPECT_EQ(Tray(d).iconId, UINT(IDI_LINK_NONE));

    Click(Page(d), IDC_RADIO_ON);
    EXPECT_TRUE(Card0().softwareRadio);
    EXPECT_TRUE(d.Radio().on);
    EXPECT_EQ(DriverParam(d, "RadioOn"), "1");
    loop_.advance(8000);
    EXPECT_TRUE(Card0().associated);
    EXPECT_TRUE(Shown(Page(d), IDC_RADIO_LAMP_ON));
    EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK).rfind("Connected: ", 0), 0u);
    EXPECT_EQ(Tray(d).iconId, UINT(IDI_LINK_BEST));
  });
}

// A screen reader's toggle action on "Off" and "On" switches the radio as a click
// does, and the lamp is read with the state it shows.
TEST_F(RadioIntegration, ScreenReaderActionsSwitchTheRadio) {
  InstallScenario(Scenario(Card("card0", 2, kHomeParams)));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ShowRadioPage(d);
    loop_.advance(6000);
    auto toggle = [&](int id) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Page(d).GetDlgItem(id)->widget());
      ASSERT_EQ(a->role(), QAccessible::RadioButton);
      a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
      loop_.runPending();
    };
    auto lamp = [&](int id) {
      return QAccessible::queryAccessibleInterface(Page(d).GetDlgItem(id)->widget())->text(QAccessible::Name);
    };
    EXPECT_EQ(lamp(IDC_RADIO_LAMP_ON), "Radio Status: On");
    toggle(IDC_RADIO_OFF);
    EXPECT_FALSE(Card0().softwareRadio);
    EXPECT_FALSE(d.Radio().on);
    EXPECT_EQ(Page(d).IsDlgButtonChecked(IDC_RADIO_OFF), 1u);
    EXPECT_EQ(Page(d).IsDlgButtonChecked(IDC_RADIO_ON), 0u);
    loop_.advance(3000);
    EXPECT_TRUE(Shown(Page(d), IDC_RADIO_LAMP_OFF));
    EXPECT_EQ(lamp(IDC_RADIO_LAMP_OFF), "Radio Status: Off");
    toggle(IDC_RADIO_ON);
    EXPECT_TRUE(Card0().softwareRadio);
    EXPECT_TRUE(d.Radio().on);
  });
}

TEST_F(RadioIntegration, HardwareSwitchTurnsTheLampOffWhileTheSoftwareSettingStaysOn) {
  InstallScenario(Scenario(Card("card0", 2, kHomeParams)));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ShowRadioPage(d);
    loop_.advance(6000);
    ASSERT_TRUE(Card0().associated);
    ASSERT_TRUE(sim().setHardwareRadio("card0", false));
    loop_.advance(1000);
    EXPECT_TRUE(Shown(Page(d), IDC_RADIO_LAMP_OFF));
    EXPECT_FALSE(Card0().associated);
    EXPECT_TRUE(d.Radio().on);
    EXPECT_EQ(Page(d).m_iRadioFlag, 1);
    EXPECT_EQ(static_cast<CButton*>(Page(d).GetDlgItem(IDC_RADIO_ON))->GetCheck(), 1);

    driver_->reset();
    ASSERT_TRUE(sim().setHardwareRadio("card0", true));
    loop_.advance(1000);
    EXPECT_TRUE(Shown(Page(d), IDC_RADIO_LAMP_ON));
    // The page had the main window apply the software setting again.
    EXPECT_GE(driver_->sets(OID_WLAN_SW_RADIO), 1);
    EXPECT_EQ(driver_->lastSsid(), "RADIO_ON");
    loop_.advance(8000);
    EXPECT_TRUE(Card0().associated);
  });
}

TEST_F(RadioIntegration, CountryChangeFromTheUnitedStatesToJapan) {
  struct Case {
    int family;
    const char* band24Before;
    const char* band24After;
    bool band5;
  } cases[] = {{2, "1 - 11", "1 - 14", false}, {7, "1 - 11", "1 - 14", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    InstallScenario(Scenario(Card("card0", c.family, kHomeParams, R"("regDomain": 16)")));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      ShowRadioPage(d);
      CRadio& page = Page(d);
      EXPECT_EQ(page.GetDlgItemText(IDC_RADIO_DOMAIN), "United States");
      EXPECT_EQ(page.GetDlgItemText(IDC_RADIO_CHANNELS_24), c.band24Before);
      EXPECT_EQ(!page.m_str5GHz.empty(), c.band5);
      const int eepromReads = driver_->queries(OID_WLAN_EEPROM_READ);

      ChangeCountry(d, "Japan");
      EXPECT_EQ(page.GetDlgItemText(IDC_RADIO_DOMAIN), "Japan");
      EXPECT_EQ(page.GetDlgItemText(IDC_RADIO_CHANNELS_24), c.band24After);
      if (c.band5) EXPECT_EQ(page.m_str5GHz, "34, 38, 42, 46, \r\n52, 56, 60, 64, 240, 244, 248, 252");
      else EXPECT_EQ(page.m_str5GHz, "");
      EXPECT_EQ(DriverParam(d, "COUNTRY"), "JP  ");

      // The main window read the card's range again and gave it to the
      // Configuration dialogs (the EEPROM domain of this card stays 0x10).
      EXPECT_GT(driver_->queries(OID_WLAN_EEPROM_READ), eepromReads);
      EXPECT_EQ(d.Radio().regDomain, 0x10);
      for (CConfigurationDlg* cfg : {d.m_pageStatus.m_pConfigDlg, d.m_pageSurvey.m_pConfigDlg}) {
        ASSERT_NE(cfg, nullptr);
        EXPECT_EQ(cfg->m_iFirstChannel, d.m_pageStatus.m_iFirstChannel);
        EXPECT_EQ(cfg->m_iLastChannel, d.m_pageStatus.m_iLastChannel);
      }

      // And back: channel 14 goes again.
      ChangeCountry(d, "United States");
      EXPECT_EQ(page.GetDlgItemText(IDC_RADIO_CHANNELS_24), "1 - 11");
      EXPECT_EQ(page.GetDlgItemText(IDC_RADIO_DOMAIN), "United States");
    });
  }
}

TEST_F(RadioIntegration, DriverThatStopsAnsweringWhileTheDomainDialogIsOpen) {
  InstallScenario(Scenario(Card("card0", 2, kHomeParams)));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ShowRadioPage(d);
    loop_.advance(6000);
    bool sawCardClosed = false;
    loop_.respondToDialog(IDD_REG_DOMAIN, [&](CDialog& r) {
      static_cast<CRegDomainDlg&>(r).m_list.SetCurSel(0);
      sim().hang("card0");
      // The Status page notices within its 1.5 s tick and the main window closes
      // the card; the dialog must not outlive the adapter it lists.
      loop_.advance(4000);
      sawCardClosed = !d.CardOpen();
    });
    driver_->reset();
    Click(Page(d), IDC_RADIO_CHANGE);
    loop_.runPending();
    EXPECT_TRUE(sawCardClosed);
    EXPECT_FALSE(d.CardOpen());
    EXPECT_EQ(Page(d).Adapter(), nullptr);
    EXPECT_EQ(driver_->sets(OID_WLAN_COUNTRY), 0);
    EXPECT_FALSE(Page(d).m_pDomainDlg->IsModal());
    loop_.advance(3000);
  });
}

TEST_F(RadioIntegration, AboutPageShowsTheDriverOfTheCardPickedInTheList) {
  InstallScenario(Scenario(Card("card0", 2, kHomeParams, R"("driverVersion": "5.16")") + ", " +
                           Card("card1", 7, kHomeParams, R"("driverVersion": "6.2")")));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    d.ShowMainWindow();
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageAbout));
    const std::string first = d.m_pageAbout.GetDlgItemText(IDC_ABOUT_DRIVER);
    EXPECT_EQ(first, "5.16.00.0000");
    // Twice through the card list: each pick shows that card's driver.
    for (int pick : {1, 0, 1}) {
      d.CardCombo().SetCurSel(pick);
      d.OnCardComboChange();
      EXPECT_EQ(d.m_pageAbout.GetDlgItemText(IDC_ABOUT_DRIVER), pick == 1 ? "6.02.00.0000" : "5.16.00.0000") << pick;
    }
  });
}

// The Radio page's window is built once while it stays in the tab row and shows
// every card selected meanwhile. Its software radio controls follow the card:
// gone for an 802.11b card, back (with the lamp that follows the hardware switch)
// for a card of another family, also when the page was built for an 802.11b card
// or for none. Each case ends on the 802.11g card card0 with the page built before.
TEST_F(RadioIntegration, TheSoftwareRadioControlsFollowTheCardThePageShows) {
  struct Case {
    const char* name;
    DWORD version;
    bool secondCard;  // an 802.11b card1 beside card0, else card0 alone
  } cases[] = {
      // An 802.11b card whose radio is off at start keeps the start's tab row (no
      // layout switch comes) with the Radio page; Windows 98 selects card0 when it
      // arrives, whose layout keeps that page.
      {"built for an 802.11b card", wc::sys::kVersion98, true},
      // No card at start: the page is built for none, then card0 arrives.
      {"built without a card", wc::sys::kVersionXP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wc::sys::OverrideVersion(c.version);
    InstallScenario(Scenario(Card("card0", 2, kHomeParams, R"("plugged": false)") +
                             (c.secondCard ? "," + Card("card1", 1, R"("Ssid": "velmor-home", "RadioOn": "0")") : "")));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(3000);
      if (c.secondCard) {
        ASSERT_NE(d.Adapter(), nullptr);
        ASSERT_EQ(d.Selection().family, ChipFamily::Wlan11b);
      } else {
        ASSERT_EQ(d.Adapter(), nullptr);
      }
      ASSERT_GE(d.sheet().GetPageIndex(&d.m_pageRadio), 0);
      ASSERT_NO_FATAL_FAILURE(ShowRadioPage(d));
      if (c.secondCard) {
        for (int id : {IDC_RADIO_ON, IDC_RADIO_OFF, IDC_RADIO_LAMP_ON, IDC_RADIO_LAMP_OFF})
          EXPECT_FALSE(Shown(Page(d), id)) << id << ": an 802.11b card has no software radio";
      }
      ASSERT_TRUE(d.sheet().SetActivePage(0));
      ASSERT_TRUE(sim().plug("card0"));
      loop_.runPending();
      loop_.advance(6000);
      ASSERT_EQ(d.Selection().family, ChipFamily::Wlan11g);
      ASSERT_TRUE(Page(d).GetSafeHwnd()) << "the page built before";
      ASSERT_NO_FATAL_FAILURE(ShowRadioPage(d));
      for (int id : {IDC_RADIO_ON, IDC_RADIO_OFF, IDC_RADIO_SW_LABEL, IDC_RADIO_STATUS_LABEL})
        EXPECT_TRUE(Shown(Page(d), id)) << id;
      EXPECT_TRUE(Shown(Page(d), IDC_RADIO_LAMP_ON));
      EXPECT_FALSE(Shown(Page(d), IDC_RADIO_LAMP_OFF));
      // The lamp follows the hardware switch.
      ASSERT_TRUE(sim().setHardwareRadio("card0", false));
      loop_.advance(1000);
      EXPECT_TRUE(Shown(Page(d), IDC_RADIO_LAMP_OFF));
      EXPECT_FALSE(Shown(Page(d), IDC_RADIO_LAMP_ON));
    });
  }
}

}  // namespace

