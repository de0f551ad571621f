// The whole program on the NetworkManager driver, against the stand-in
// NetworkManager: the Status page, the survey and a connection made from it, the
// radio, hot-plug, the controls of what NetworkManager cannot do, and the driver
// named where the user looks.
#include <gtest/gtest.h>

#include "nmdriver/NmDriver.h"
#include "pages/About.h"
#include "profiles/ConfigurationDlg.h"
#include "res/dialog_107_survey.h"
#include "res/dialog_131_about.h"
#include "res/dialog_132_encryption.h"
#include "res/dialog_136_status.h"
#include "res/dialog_155_configuration.h"
#include "res/dialog_196_radio.h"
#include "res/dialog_199_misc.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"
#include "tests/nmdriver/NmStandIn.h"
#include "tests/platform/ui/ListGestures.h"
#include "tests/shell/cards/LiveShell.h"

namespace {

using namespace wc::res;
using wc::test::DoubleClickRow;
using wc::test::NmStandIn;
using wc::test::RowWith;
using wc::test::WaitFor;

constexpr const char* kDeviceIface = "org.freedesktop.NetworkManager.Device";
constexpr const char* kWifiIface = "org.freedesktop.NetworkManager.Device.Wireless";

class NmProgram : public LiveShell {
 protected:
  void SetUp() override {
    LiveShell::SetUp();
    std::string why;
    ASSERT_TRUE(nm_.start(&why)) << why;
  }
  // Reverse order of the set-up: the program lets go of the driver, the fixture drops its own
  // reference, and only then does the bus the driver talks to stop.
  void TearDown() override {
    wc::ndis::installDriver(nullptr);
    nmDriver_.reset();
    nm_.stop();
    LiveShell::TearDown();
  }
  void InstallNm() {
    wc::nm::NmOptions o;
    o.busAddress = nm_.address();
    nmDriver_ = wc::nm::NmDriver::Connect(o);
    ASSERT_TRUE(nmDriver_);
    wc::ndis::installDriver(nmDriver_);
  }
  // Runs Qt's events (the bus) and the program's loop for ms of its clock,
  // until pred holds.
  bool Until(const std::function<bool()>& pred, std::uint64_t stepMs = 100) {
    // Every poll moves the program's clock by stepMs before it asks pred, so a three-second timer
    // takes about 30 polls at the default 100 ms, whatever the real time spent.
    return WaitFor([&] {
      loop_.advance(stepMs);
      return pred();
    });
  }
  // Given as text so that a failed wait can print the state it stopped in.
  QString State(const QString& dev) { return QString::number(nm_.property(dev, kDeviceIface, "State").toUInt()); }

  // Declared before the driver, hence destroyed after it.
  NmStandIn nm_;
  std::shared_ptr<wc::nm::NmDriver> nmDriver_;
};

TEST_F(NmProgram, StatusPageShowsTheActiveConnectionAndNamesTheDriver) {
  const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kActivated);
  nm_.setProperty(dev, kWifiIface, "Bitrate", 54000u);
  // The page's values follow from these numbers: 2437 MHz is channel 6, since (2437 - 2407) / 5 =
  // 6, and strength 70 is 70 / 2 - 90 = -55 dBm.
  const QString ap =
      nm_.addAccessPoint(dev, "home", "velmor-home", "00:0F:66:A1:10:01", 2, 2437, 54000, 70, NmStandIn::kSecNone);
  nm_.addActiveConnection(dev, nm_.addWifiConnection(dev, "homeconn", "velmor-home"), ap, "0");
  nm_.addIp4Config(dev, "192.168.1.23", 24, "192.168.1.1", "192.168.1.53", true);
  InstallNm();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_NE(d.Adapter(), nullptr);
    EXPECT_EQ(static_cast<int>(d.Selection().family), 2);
    CConfig& status = d.m_pageStatus;
    // The link line and the tray tip are waited for first; the fields after them are read once,
    // without a wait of their own.
    ASSERT_TRUE(Until([&] { return status.GetDlgItemText(IDC_STATUS_LINK) == "Connected: 00-0F-66-A1-10-01"; }));
    ASSERT_TRUE(Until([&] { return Tray(d).tip.rfind("Connect to: ", 0) == 0; })) << Tray(d).tip;
    EXPECT_EQ(status.GetDlgItemText(IDC_STATUS_SSID), "velmor-home");
    EXPECT_EQ(status.GetDlgItemText(IDC_STATUS_CHANNEL), "6");
    EXPECT_EQ(status.GetDlgItemText(IDC_STATUS_TX_RATE), "54 Mbps");
    EXPECT_EQ(status.GetDlgItemText(IDC_STATUS_DBM), "-55 dBm");
    EXPECT_EQ(status.GetDlgItemText(IDC_STATUS_MAC), "11-22-33-44-55-66");
    // The address gets its own wait; mask, gateway and DNS are expected to be there as soon as it
    // is.
    EXPECT_TRUE(Until([&] { return status.GetDlgItemText(IDC_STATUS_IP) == "192.168.1.23"; }));
    EXPECT_EQ(status.GetDlgItemText(IDC_STATUS_MASK), "255.255.255.0");
    EXPECT_EQ(status.GetDlgItemText(IDC_STATUS_GATEWAY), "192.168.1.1");
    EXPECT_EQ(status.GetDlgItemText(IDC_STATUS_DNS), "192.168.1.53");
    const TrayIconState tray = Tray(d);
    EXPECT_EQ(tray.tip.rfind("Connect to: velmor-home\r\nTx Link Speed: 54 Mbps", 0), 0u) << tray.tip;
    // Takes the tip's last line: the text after the last line break, with 2 added to step over
    // "\r\n".
    EXPECT_EQ(tray.tip.substr(tray.tip.rfind("\r\n") + 2), "Driver: NetworkManager") << tray.tip;
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageAbout));
    EXPECT_EQ(d.m_pageAbout.GetDlgItemText(IDC_ABOUT_DRIVER_IN_USE), "NetworkManager (this computer's wireless cards)");
    EXPECT_EQ(d.m_pageAbout.GetDlgItemText(IDC_ABOUT_DRIVER), "0.9");  // the stand-in's version
  });
}

TEST_F(NmProgram, SurveyListsTheAccessPointsAndADoubleClickJoinsWithTheWepKey) {
  const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  nm_.addAccessPoint(dev, "cafe", "cafe", "00:0F:66:00:00:01", 2, 2412, 11000, 90, NmStandIn::kSecNone);
  nm_.addAccessPoint(dev, "lab", "old-lab", "00:0F:66:00:00:02", 2, 2462, 54000, 40, NmStandIn::kSecWep40);
  nm_.addAccessPoint(dev, "office", "office", "00:0F:66:00:00:03", 2, 2437, 54000, 100, NmStandIn::kSecWpa2Psk);
  InstallNm();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    CScanResult& survey = d.m_pageSurvey;
    // Waits for all three rows, so that the lookups below do not meet a half-filled list.
    ASSERT_TRUE(Until([&] { return survey.m_listNetworks.GetItemCount() == 3; }));
    struct Row {
      const char* bssid;
      const char* ssid;
      const char* wep;
      const char* channel;
      const char* signal;
    } rows[] = {
        {"00-0f-66-00-00-01", "cafe", "Off", "1", "90 % (-45 dBm)"},
        {"00-0f-66-00-00-02", "old-lab", "On", "11", "40 % (-70 dBm)"},
        {"00-0f-66-00-00-03", "office", "On", "6", "100 % (-40 dBm)"},
    };
    // Rows are found by BSSID, so the list's sort order does not matter. The WEP column tells only
    // whether the network is encrypted: the WPA2 network "office" reads "On" too. Signal shows the
    // percentage with its dBm value, as in 40 / 2 - 90 = -70.
    for (const Row& r : rows) {
      const int row = RowWith(survey.m_listNetworks, wc::pages::kColBssid, r.bssid);
      ASSERT_GE(row, 0) << r.bssid;
      EXPECT_EQ(survey.m_listNetworks.GetItemText(row, wc::pages::kColSsid), r.ssid);
      EXPECT_EQ(survey.m_listNetworks.GetItemText(row, wc::pages::kColWep), r.wep) << r.ssid;
      EXPECT_EQ(survey.m_listNetworks.GetItemText(row, wc::pages::kColChannel), r.channel) << r.ssid;
      EXPECT_EQ(survey.m_listNetworks.GetItemText(row, wc::pages::kColSignal), r.signal) << r.ssid;
    }

    const int row = RowWith(survey.m_listNetworks, wc::pages::kColSsid, "old-lab");
    // The answer must be registered before the double click, which is what opens the editor.
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& base) {
      auto& e = static_cast<CConfigurationDlg&>(base);
      // Checked before anything is typed: the editor already took the encryption from the surveyed
      // network.
      EXPECT_EQ(e.m_pPageWep->m_iEncryptMode, 1);
      // Ten hex digits make the five bytes of a 40-bit WEP key. They are typed in upper case and
      // reach NetworkManager in lower case.
      e.m_pPageWep->SetDlgItemText(IDC_WEP_KEY1, "0A1B2C3D4E");
      base.PressButton(IDC_CFG_APPLY_BUTTON);
    });
    DoubleClickRow(survey, survey.m_listNetworks, IDC_SURVEY_NETWORKS, row);
    // Timer 257 applies the editor three seconds later.
    ASSERT_TRUE(Until([&] { return State(dev) == QString::number(NmStandIn::kActivated); }))
        << State(dev).toStdString();
    const QStringList conns = nm_.connections();
    // The test stored no connection itself, so the single one here was made by the join.
    ASSERT_EQ(conns.size(), 1);
    const QVariantMap s = nm_.settings(conns.front());
    EXPECT_EQ(s.value("connection").toMap().value("id").toString(), "WcPanel: old-lab");
    EXPECT_EQ(s.value("connection").toMap().value("interface-name").toString(), "wlan0");
    const QVariantMap wifi = s.value("802-11-wireless").toMap();
    EXPECT_EQ(wifi.value("ssid").toByteArray(), QByteArray("old-lab"));
    // The length is given because the address starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(wifi.value("bssid").toByteArray(), QByteArray("\x00\x0F\x66\x00\x00\x02", 6));
    EXPECT_EQ(wifi.value("mode").toString(), "infrastructure");
    const QVariantMap sec = s.value("802-11-wireless-security").toMap();
    EXPECT_EQ(sec.value("key-mgmt").toString(), "none");
    EXPECT_EQ(sec.value("auth-alg").toString(), "open");
    // The dialog counts keys from 1 and NetworkManager from 0, so the dialog's key 1 arrives as
    // wep-key0 with index 0. The key fields left empty are not sent at all.
    EXPECT_EQ(sec.value("wep-tx-keyidx").toUInt(), 0u);
    EXPECT_EQ(sec.value("wep-key0").toString(), "0a1b2c3d4e");
    EXPECT_FALSE(sec.contains("wep-key1"));
    // Follows the device to its active connection and from there to the access point it was
    // activated for; the path ends in the "lab" id given above. This shows that the chosen access
    // point was passed on, not just a matching SSID.
    const QString active = nm_.property(dev, kDeviceIface, "ActiveConnection").toString();
    EXPECT_EQ(nm_.property(active, "org.freedesktop.NetworkManager.Connection.Active", "SpecificObject").toString(),
              "/org/freedesktop/NetworkManager/AccessPoint/lab");
    EXPECT_TRUE(
        Until([&] { return d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK) == "Connected: 00-0F-66-00-00-02"; }));
  });
}

TEST_F(NmProgram, RadioOffSwitchesNetworkManagersWireless) {
  nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  InstallNm();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_NE(d.Adapter(), nullptr);
    EXPECT_TRUE(d.Radio().on);
    // The first parameter is the wanted state, 0 for off and 1 for on. The properties are read
    // straight after the message without a wait, so the switch must have reached NetworkManager by
    // the time SendMessage returns.
    d.SendMessage(WM_SET_RADIO, 0, 0);
    EXPECT_FALSE(d.Radio().on);
    EXPECT_FALSE(nm_.property(NmStandIn::kManager, "org.freedesktop.NetworkManager", "WirelessEnabled").toBool());
    d.SendMessage(WM_SET_RADIO, 1, 0);
    EXPECT_TRUE(nm_.property(NmStandIn::kManager, "org.freedesktop.NetworkManager", "WirelessEnabled").toBool());
  });
}

TEST_F(NmProgram, RemovingTheDeviceClosesTheCardAndAddingOneFindsIt) {
  const QString dev = nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  InstallNm();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_NE(d.Adapter(), nullptr);
    nm_.removeDevice(dev);
    // Nobody touches the window here: the removal has to reach it through the driver, and the tray
    // icon goes with the card.
    ASSERT_TRUE(Until([&] { return d.Adapter() == nullptr; }));
    EXPECT_FALSE(Tray(d).exists);
    nm_.addWifiDevice("wlan1", "wlan1", NmStandIn::kDisconnected);
    ASSERT_TRUE(Until([&] { return d.Adapter() != nullptr; }));
    EXPECT_TRUE(Tray(d).exists);
    // One entry, not two: the removed wlan0 must not linger in the list beside wlan1.
    EXPECT_EQ(d.CardCombo().GetCount(), 1);
  });
}

TEST_F(NmProgram, ControlsOfWhatNetworkManagerCannotDoAreLeftDisabled) {
  nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  InstallNm();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_NE(d.Adapter(), nullptr);
    // No regulatory domain: the Radio page hides its country and "Change".
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageRadio));
    loop_.advance(100);
    EXPECT_FALSE(d.m_pageRadio.GetDlgItem(IDC_RADIO_CHANGE)->IsWindowVisible());
    EXPECT_FALSE(d.m_pageRadio.GetDlgItem(IDC_RADIO_DOMAIN)->IsWindowVisible());
    // No Cisco-compatible settings: the Misc. page of the Configuration dialog disables them.
    bool checked = false;
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& base) {
      auto& e = static_cast<CConfigurationDlg&>(base);
      // The Misc. page is brought to the front before its control is looked up.
      e.Sheet()->SetActivePage(e.m_pPageMisc);
      CWnd* roamingOff = e.m_pPageMisc->GetDlgItem(IDC_MISC_ROAMING_OFF);
      ASSERT_NE(roamingOff, nullptr);
      EXPECT_FALSE(roamingOff->IsWindowEnabled());
      // Set inside the answer to the dialog, so the check after the button press fails if the
      // dialog never opened or its control was not found.
      checked = true;
      // Cancel closes the editor without applying a profile, which keeps the card disconnected for
      // the last check.
      base.PressButton(IDC_CFG_CANCEL);
    });
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageStatus));
    d.m_pageStatus.PressButton(IDC_STATUS_CONFIGURATION);
    EXPECT_TRUE(checked);
    // The program goes on: the Status page still refreshes.
    loop_.advance(3000);
    // Compares only the start of the text; whatever follows "Disconnected" is left open.
    EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK).rfind("Disconnected", 0), 0u);
  });
}

}  // namespace
