// The monitoring pages inside the real main window, against the simulated air:
// connecting from the survey (the chosen access point, a WEP key), a stored
// profile connected by its double-click, Rescan, the link watch's refresh, the
// profile buttons as the store then holds them, the card going while an editor
// runs, and a station handed from the Station List to access control.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pages/AccessControl.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileStore.h"
#include "res/dialog_136_status.h"
#include "res/dialog_107_survey.h"
#include "res/dialog_132_encryption.h"
#include "res/dialog_155_configuration.h"
#include "res/dialog_156_general.h"
#include "res/dialog_157_stations.h"
#include "shell/ProgressDlg.h"
#include "tests/platform/ui/ListGestures.h"
#include "tests/shell/cards/LiveShell.h"

namespace {

using namespace wc::res;
using wc::test::DoubleClickRow;
using wc::test::ListItems;
using wc::test::RowWith;

class MonitoringInMainWindow : public LiveShell {
 protected:
  // The next Configuration dialog to run is `running`; while it runs the card is
  // chosen again (after 0.5 s), then the dialog is cancelled (after 1 s).
  void ReselectCardWhileEditorRuns(CWcPanelDlg& d, CConfigurationDlg*& running) {
    loop_.respondToDialog(CConfigurationDlg::IDD, [this, &d, &running](CDialog& base) {
      running = &static_cast<CConfigurationDlg&>(base);
      loop_.callAfter(500, [&d] { d.OnCardComboChange(); });
      loop_.callAfter(1000, [&running] { running->PressButton(IDC_CFG_CANCEL); });
    });
  }

  // The profile store as `wcreg export` shows it.
  std::string Export() {
    const std::string cmd = std::string(WC_WCREG) + " --hkcu " + (dir_ / "hkcu.db").string() +
                            " export HKCU\\\\Software\\\\velmor\\\\wcpanel\\\\Profile 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  // The tray menu's connect submenu as it would show now.
  std::vector<std::string> TrayProfiles(CWcPanelDlg& d) {
    std::vector<std::string> seen;
    loop_.answerMenu([&](const CMenu& m) {
      if (const CMenu* connect = m.items()[0].popup.get())
        for (const auto& item : connect->items()) seen.push_back(item.text);
      return 0u;
    });
    ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
    loop_.runPending();
    return seen;
  }
};

TEST_F(MonitoringInMainWindow, ConnectingFromTheSurveyJoinsTheChosenAccessPoint) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    ASSERT_EQ(sim().cards().at(0).bssid, "00-0F-66-A1-10-01") << "the card starts on the strongest home AP";
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    CScanResult& survey = d.m_pageSurvey;
    // The weaker access point of the same network.
    const int row = RowWith(survey.m_listNetworks, 0, "00-0f-66-a1-10-02");
    ASSERT_GE(row, 0);
    CConfigurationDlg* editor = nullptr;
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& base) {
      editor = &static_cast<CConfigurationDlg&>(base);
      EXPECT_EQ(editor->m_iMode, CFG_MODE_CONNECT);
      EXPECT_EQ(editor->m_pPageGeneral->m_strSsid, "velmor-home");
      base.PressButton(IDC_CFG_APPLY_BUTTON);
    });
    DoubleClickRow(survey, survey.m_listNetworks, IDC_SURVEY_NETWORKS, row);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(d.Monitor().connectDlg, editor);
    EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK), "Connecting......");
    EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_SSID), "velmor-home");
    EXPECT_EQ(d.sheet().GetActiveIndex(), 0) << "WM_SHOW_PROFILE shows the Status page";
    EXPECT_EQ(d.m_pageStatus.ProfileName(), "velmor-home");
    EXPECT_EQ(survey.KeptEditorCount(), 1u);

    // Timer 257 applies the editor three seconds later; then it is released.
    loop_.advance(2990);
    EXPECT_EQ(survey.KeptEditorCount(), 1u);
    loop_.advance(20);
    EXPECT_EQ(survey.KeptEditorCount(), 0u);
    EXPECT_EQ(d.Monitor().connectDlg, nullptr);
    loop_.advance(6000);
    const wc::sim::CardStatus card = sim().cards().at(0);
    EXPECT_TRUE(card.associated);
    EXPECT_EQ(card.bssid, "00-0F-66-A1-10-02") << "the chosen BSSID, not the stronger one of the same SSID";

    // The profile is listed on the page and in the tray menu.
    EXPECT_EQ(ListItems(survey.m_listProfiles), (std::vector<std::string>{"velmor-home"}));
    const auto tray = TrayProfiles(d);
    EXPECT_NE(std::find(tray.begin(), tray.end(), "velmor-home"), tray.end());
  });
}

TEST_F(MonitoringInMainWindow, ConnectingToTheWepNetworkWithItsKey) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    CScanResult& survey = d.m_pageSurvey;
    const int row = RowWith(survey.m_listNetworks, 1, "kestrel-office");
    ASSERT_GE(row, 0);
    struct {
      int wep = -1, channel = 0;
      std::array<BYTE, 6> bssid{};
      bool onEncryption = false;
    } seen;
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& base) {
      auto& e = static_cast<CConfigurationDlg&>(base);
      seen.wep = e.m_pPageWep->m_iEncryptMode;
      seen.channel = e.m_pPageGeneral->m_iChannel;
      std::copy(std::begin(e.m_abBssid), std::end(e.m_abBssid), seen.bssid.begin());
      seen.onEncryption = e.Sheet()->GetActivePage() == e.m_pPageWep;
      e.m_pPageWep->SetDlgItemText(IDC_WEP_KEY1, "0A1B2C3D4E");
      base.PressButton(IDC_CFG_APPLY_BUTTON);
    });
    DoubleClickRow(survey, survey.m_listNetworks, IDC_SURVEY_NETWORKS, row);
    EXPECT_EQ(seen.wep, 1);
    EXPECT_EQ(seen.channel, 11);
    EXPECT_EQ(seen.bssid, (std::array<BYTE, 6>{0x00, 0x90, 0x4C, 0x0E, 0x55, 0x31}));
    EXPECT_TRUE(seen.onEncryption);
    loop_.advance(10000);
    const wc::sim::CardStatus card = sim().cards().at(0);
    EXPECT_TRUE(card.associated);
    EXPECT_EQ(card.bssid, "00-90-4C-0E-55-31");
    EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_LINK), "Connected: 00-90-4C-0E-55-31");
    // The key is stored only in the driver's encoded form.
    const std::string exported = Export();
    EXPECT_NE(exported.find("[HKEY_CURRENT_USER\\Software\\velmor\\wcpanel\\Profile\\kestrel-office\\Encryption]"),
              std::string::npos)
        << exported;
    EXPECT_EQ(exported.find("0A1B2C3D4E"), std::string::npos);
    EXPECT_EQ(exported.find("0a1b2c3d4e"), std::string::npos);
  });
}

TEST_F(MonitoringInMainWindow, AStoredProfileConnectsByItsDoubleClick) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    CWlanProfile cafe("Cafe");
    cafe.m_strSsid = "cafe-corner";
    cafe.m_iChannel = 1;
    ASSERT_TRUE(wc::profiles::SaveProfile(cafe, ChipFamily::Wlan11g));
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    CScanResult& survey = d.m_pageSurvey;
    const int row = RowWith(survey.m_listProfiles, 0, "Cafe");
    ASSERT_GE(row, 0) << "the page lists the store when it opens";
    DoubleClickRow(survey, survey.m_listProfiles, IDC_SURVEY_PROFILES, row);
    EXPECT_EQ(d.m_pageStatus.GetDlgItemText(IDC_STATUS_SSID), "cafe-corner");
    EXPECT_EQ(d.m_pageStatus.ProfileName(), "Cafe");
    loop_.advance(8000);
    const wc::sim::CardStatus card = sim().cards().at(0);
    EXPECT_TRUE(card.associated);
    EXPECT_EQ(card.ssid, "cafe-corner");
  });
}

TEST_F(MonitoringInMainWindow, RescanWaitsThreeSecondsInTheProgressDialog) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    wc::sim::NetworkSpec n;
    ASSERT_TRUE(wc::sim::ParseMac("00-13-10-99-99-01", &n.bssid));
    n.ssid = "just-arrived";
    n.channel = 4;
    n.signal = -50;
    ASSERT_TRUE(sim().addNetwork(n));
    int progress = 0;
    loop_.respondToDialog(CProgressDlg::IDD, [&](CDialog&) { ++progress; });
    const std::uint64_t t0 = loop_.nowMs();
    d.m_pageSurvey.PressButton(IDC_SURVEY_RESCAN);
    EXPECT_EQ(progress, 1);
    EXPECT_GE(loop_.nowMs() - t0, 3000u);
    EXPECT_LT(loop_.nowMs() - t0, 3200u);
    EXPECT_GE(RowWith(d.m_pageSurvey.m_listNetworks, 1, "just-arrived"), 0);
  });
}

TEST_F(MonitoringInMainWindow, TheLinkWatchRefreshesTheSurvey) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    const int before = d.m_pageSurvey.m_listNetworks.GetItemCount();
    // Both access points of the home network go: the link stays down, and each
    // attempt of the watch re-reads the list the card's search scans left.
    for (const char* text : {"00-0F-66-A1-10-01", "00-0F-66-A1-10-02"}) {
      wc::sim::Mac home{};
      ASSERT_TRUE(wc::sim::ParseMac(text, &home));
      ASSERT_TRUE(sim().removeNetwork(home));
    }
    d.SendMessage(WM_START_LINK_WATCH);
    loop_.advance(10000);
    EXPECT_FALSE(sim().cards().at(0).associated);
    EXPECT_EQ(RowWith(d.m_pageSurvey.m_listNetworks, 1, "velmor-home"), -1);
    EXPECT_EQ(d.m_pageSurvey.m_listNetworks.GetItemCount(), before - 2);
  });
}

TEST_F(MonitoringInMainWindow, ProfileButtonsChangeTheStoreAsWcregShowsItAndStopAtThirtyTwo) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    CScanResult& survey = d.m_pageSurvey;
    auto answer = [&](const std::string& name, const std::string& ssid) {
      loop_.respondToDialog(CConfigurationDlg::IDD, [name, ssid](CDialog& base) {
        auto& e = static_cast<CConfigurationDlg&>(base);
        e.m_pPageGeneral->SetDlgItemText(IDC_GEN_PROFILE_NAME, name);
        if (!ssid.empty()) e.m_pPageGeneral->SetDlgItemText(IDC_GEN_SSID, ssid);
        base.PressButton(IDC_CFG_APPLY_BUTTON);
      });
    };
    answer("Lab", "lab-net");
    survey.PressButton(IDC_SURVEY_NEW);
    std::string exported = Export();
    EXPECT_NE(exported.find("[HKEY_CURRENT_USER\\Software\\velmor\\wcpanel\\Profile\\Lab\\General]"), std::string::npos)
        << exported;
    EXPECT_NE(exported.find("\"SSID\"=\"lab-net\""), std::string::npos) << exported;

    survey.m_listProfiles.SetSelectionMark(0);
    answer("Lab", "lab-5g");
    survey.PressButton(IDC_SURVEY_EDIT);
    exported = Export();
    EXPECT_NE(exported.find("\"SSID\"=\"lab-5g\""), std::string::npos) << exported;
    EXPECT_EQ(exported.find("lab-net"), std::string::npos) << exported;

    survey.m_listProfiles.SetSelectionMark(0);
    survey.PressButton(IDC_SURVEY_DELETE);
    exported = Export();
    EXPECT_EQ(exported.find("Profile\\Lab"), std::string::npos) << exported;
    EXPECT_TRUE(d.m_pageSurvey.m_profileNames.empty()) << "the store's delete takes the name off the tray's list";

    // Thirty-two profiles: New is off, and the store keeps its thirty-two.
    for (int i = 0; i < 32; ++i) {
      answer("p" + std::to_string(i), "net");
      survey.PressButton(IDC_SURVEY_NEW);
    }
    EXPECT_EQ(survey.m_listProfiles.GetItemCount(), 32);
    EXPECT_FALSE(survey.GetDlgItem(IDC_SURVEY_NEW)->IsWindowEnabled());
    answer("p32", "net");
    survey.PressButton(IDC_SURVEY_NEW);
    loop_.advance(5000);  // tab activations and timer ticks keep New off
    survey.PressButton(IDC_SURVEY_NEW);
    std::vector<std::string> names;
    wc::profiles::EnumerateProfileNames(&names);
    EXPECT_EQ(names.size(), 32u);
    EXPECT_EQ(Export().find("Profile\\p32"), std::string::npos);
  });
}

// Records the connections timer 257 would carry out through a dialog, without using it.
class ConnectRecordingWindow : public CWcPanelDlg {
 public:
  std::vector<CConfigurationDlg*> applied;

 protected:
  void ApplyConnectDialog(CConfigurationDlg* dlg) override { applied.push_back(dlg); }
};

// A connection waits on the Site Survey page's own dialog while an editor runs in
// its place, and the card is chosen again meanwhile: the window's dialog, made for
// the adapter just deleted, is released with the selection, and the waiting
// connection is dropped rather than carried out through it.
TEST_F(MonitoringInMainWindow, AConnectionWaitingOnTheDialogAnEditorStoodInForIsDropped) {
  DefaultAir();
  ConnectRecordingWindow dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    CScanResult& survey = d.m_pageSurvey;
    CConfigurationDlg* own = survey.m_pConfigDlg;
    ASSERT_NE(own, nullptr);
    d.SendMessage(WM_CONNECT_PROFILE, 0, reinterpret_cast<LPARAM>(own));
    ASSERT_EQ(d.Monitor().connectDlg, own);
    CConfigurationDlg* running = nullptr;
    ReselectCardWhileEditorRuns(d, running);
    DoubleClickRow(survey, survey.m_listNetworks, IDC_SURVEY_NETWORKS, 0);
    ASSERT_NE(running, nullptr);
    ASSERT_NE(d.Adapter(), nullptr);
    EXPECT_EQ(d.Monitor().connectDlg, nullptr);
    loop_.advance(CWcPanelDlg::kConnectFromDialogMs + 1000);
    EXPECT_TRUE(dlg.applied.empty()) << "nothing is carried out through the released dialog";
    EXPECT_EQ(survey.m_pConfigDlg->m_pAdapter, d.Adapter());
  });
}

TEST_F(MonitoringInMainWindow, TheCardGoingWhileAnEditorRunsEndsItAndLeaksNothing) {
  DefaultAir();
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageSurvey));
    CScanResult& survey = d.m_pageSurvey;
    const std::string cardId = sim().cards().at(0).id;
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog&) {
      // Left open: the card is pulled and comes back while it runs.
      loop_.callAfter(500, [&] { sim().unplug(cardId); });
      loop_.callAfter(2500, [&] { sim().plug(cardId); });
    });
    DoubleClickRow(survey, survey.m_listNetworks, IDC_SURVEY_NETWORKS, 0);
    // The removal ended the run; the page kept no editor and has a dialog again.
    EXPECT_EQ(survey.KeptEditorCount(), 0u);
    EXPECT_NE(survey.m_pConfigDlg, nullptr);
    loop_.advance(5000);
    ASSERT_NE(d.Adapter(), nullptr) << "the card came back";
    EXPECT_EQ(survey.Adapter(), d.Adapter());
    EXPECT_EQ(survey.m_pConfigDlg->m_pAdapter, d.Adapter());

    // The card is selected anew while an editor runs: the main window takes the
    // running editor into its keeping; the page's dialog is the new one after it.
    CConfigurationDlg* running = nullptr;
    ReselectCardWhileEditorRuns(d, running);
    DoubleClickRow(survey, survey.m_listNetworks, IDC_SURVEY_NETWORKS, 0);
    ASSERT_NE(running, nullptr);
    EXPECT_NE(survey.m_pConfigDlg, running);
    EXPECT_EQ(survey.m_pConfigDlg->m_pAdapter, d.Adapter());
    EXPECT_EQ(survey.KeptEditorCount(), 0u);
    // A further editor still works.
    loop_.respondToDialog(CConfigurationDlg::IDD, [](CDialog& base) { base.PressButton(IDC_CFG_CANCEL); });
    DoubleClickRow(survey, survey.m_listNetworks, IDC_SURVEY_NETWORKS, 0);
  });
}

TEST_F(MonitoringInMainWindow, TheStationListHandsAStationToAccessControl) {
  InstallScenario(R"({
    "seed": 4242,
    "cards": [{"family": 2, "ip": {"address": "192.168.50.1", "mask": "255.255.255.0"},
               "parameters": {"Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6",
                              "ApMode": "1", "RadioOn": "1"}}],
    "stations": [{"mac": "00-0C-F1-10-20-01", "type": "g", "distance": 4},
                 {"mac": "00-40-96-10-20-03", "type": "b", "distance": 20}]
  })");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(3000);
    // The access-point layout (the Status page asks for it once it sees the access point).
    d.SendMessage(WM_SET_PAGE_LAYOUT, 2);
    ASSERT_EQ(d.sheet().GetPageIndex(&d.m_pageStations), 1);
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageStations));
    CScanResultApList& stations = d.m_pageStations;
    EXPECT_EQ(ListItems(stations.m_list), (std::vector<std::string>{"00-0c-f1-10-20-01", "00-40-96-10-20-03"}));
    ASSERT_NE(d.AccessControl(), nullptr);
    stations.m_list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    stations.m_list.SetSelectionMark(1);
    stations.PressButton(IDC_STATIONS_ADD_TO);
    EXPECT_EQ(d.AccessControl()->m_strStationToAdd, "00-40-96-10-20-03");
    EXPECT_TRUE(d.AccessControl()->m_bAddPending);
    EXPECT_EQ(d.sheet().GetActivePage(), d.AccessControl());

    // Back in the station layout and out again: the list reads the air anew.
    wc::sim::StationSpec s;
    ASSERT_TRUE(wc::sim::ParseMac("00-0C-F1-10-20-09", &s.mac));
    s.signal = -50;
    ASSERT_TRUE(sim().addStation(s));
    loop_.advance(1000);
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageStations));
    EXPECT_EQ(stations.m_list.GetItemCount(), 3);
  });
}

}  // namespace
