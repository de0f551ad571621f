// The bus interface's handler over a real main window on the simulated card,
// called as Qt D-Bus would call it: what it reads is what the pages show, what it
// does goes through the tray menu's procedures, and nothing acts while a box waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/msgbox.h"
#include "profiles/WlanProfile.h"
#include "shell/PanelService.h"
#include "tests/shell/cards/LiveShell.h"

namespace {

constexpr char kScenario[] = R"({"seed": 99, "cards": [{"id": "card0", "family": 2, "regDomain": 16,
  "ip": {"dhcp": true}, "parameters": {"Ssid": "velmor-home", "BssType": "1", "RadioOn": "1"}}],
  "networks": [
    {"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "distance": 6},
    {"bssid": "00-13-10-77-42-09", "ssid": "linksys", "channel": 1, "distance": 20}]})";

class PanelService : public LiveShell {
 protected:
  void SetUp() override {
    LiveShell::SetUp();
    boxes_ = std::make_unique<MessageBoxRecorder>();
    InstallScenario(kScenario);
  }
  void TearDown() override {
    boxes_.reset();
    LiveShell::TearDown();
  }
  static void StoreOpen(CWcPanelDlg& d, const std::string& name, const std::string& ssid) {
    CWlanProfile p(name);
    p.m_strSsid = ssid;
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
  }
  std::unique_ptr<MessageBoxRecorder> boxes_;
};

TEST_F(PanelService, ReadsWhatThePagesShowAndActsThroughTheTrayProcedures) {
  CWcPanelDlg dlg;
  CPanelService service(dlg);
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(8000);
    wc::ipc::PanelState s = service.State();
    EXPECT_EQ(s.linkState, "connected");
    EXPECT_EQ(s.card, d.Selection().selected->m_strFriendlyName);
    EXPECT_EQ(s.driver, "simulated");
    EXPECT_EQ(s.network, "velmor-home");
    EXPECT_EQ(s.accessPoint, d.m_pageStatus.m_strBssid);
    EXPECT_EQ(s.channel, 6);
    EXPECT_EQ(s.signal, d.m_pageStatus.m_iSignal);
    EXPECT_FALSE(s.rate.empty());
    EXPECT_TRUE(s.radio);

    // The Site Survey's rows, without its window ever made.
    std::vector<wc::ipc::PanelRow> rows;
    ASSERT_TRUE(service.Networks(&rows).ok());
    const WLAN_BSSID_LIST records = d.m_pageSurvey.ReadNetworks();
    ASSERT_EQ(rows.size(), records.size());
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const wc::pages::SurveyRow texts = wc::pages::SurveyRowOf(records[i]);
      ASSERT_EQ(rows[i].size(), texts.size());
      for (std::size_t c = 0; c < texts.size(); ++c) EXPECT_EQ(rows[i][c].second, texts[c]) << rows[i][c].first;
    }

    StoreOpen(d, "Linksys", "linksys");
    EXPECT_EQ(service.Profiles(), std::vector<std::string>{"Linksys"});
    EXPECT_EQ(service.Connect("Nowhere").name, wc::ipc::kErrorNoSuchProfile);

    // While a box waits for the user, nothing acts (the box runs the loop, so the
    // call arrives inside it); reads still answer.
    wc::ipc::PanelError during;
    std::string stateDuring;
    boxes_->WhileOpen([&](const MessageBoxRequest&) {
      uiLoop().post([&] {
        during = service.Connect("Linksys");
        stateDuring = service.State().linkState;
      });
      loop_.runWhileOpen(10);
    });
    AfxMessageBox("a question", MB_YESNO);
    boxes_->WhileOpen(nullptr);
    EXPECT_EQ(during.name, wc::ipc::kErrorBusy);
    EXPECT_EQ(stateDuring, "connected");
    EXPECT_EQ(sim().cards().at(0).ssid, "velmor-home") << "nothing applied under the box";

    ASSERT_TRUE(service.Connect("Linksys").ok());
    EXPECT_EQ(service.State().linkState, "connecting");
    EXPECT_EQ(service.State().profile, "Linksys");
    EXPECT_EQ(d.TrayProfileName() ? *d.TrayProfileName() : "", "Linksys") << "the tray menu's procedure";
    loop_.advance(12000);
    EXPECT_EQ(sim().cards().at(0).ssid, "linksys");
    EXPECT_EQ(service.State().linkState, "connected");
    EXPECT_EQ(service.State().network, "linksys");

    // The radio, as the menu switches it.
    ASSERT_TRUE(service.SetRadio(false).ok());
    EXPECT_FALSE(d.Radio().on);
    EXPECT_EQ(service.State().linkState, "radio off");
    EXPECT_EQ(service.Connect("Linksys").name, wc::ipc::kErrorRadioOff);
    bool rescanned = false;
    service.Rescan([&](const wc::ipc::PanelError& e) {
      rescanned = true;
      EXPECT_EQ(e.name, wc::ipc::kErrorRadioOff);
    });
    EXPECT_TRUE(rescanned);
    ASSERT_TRUE(service.SetRadio(true).ok());
    EXPECT_TRUE(d.Radio().on);

    // A rescan answers after the scan, not before.
    wc::ipc::PanelError rescan{"pending", ""};
    service.Rescan([&](const wc::ipc::PanelError& e) { rescan = e; });
    loop_.advance(CPanelService::kScanWaitMs - 100);
    EXPECT_EQ(rescan.name, "pending");
    loop_.advance(200);
    EXPECT_TRUE(rescan.ok());

    ASSERT_TRUE(sim().unplug("card0"));
    loop_.runPending();
    EXPECT_EQ(service.State().linkState, "no card");
    EXPECT_EQ(service.State().card, "");
    EXPECT_EQ(service.Connect("Linksys").name, wc::ipc::kErrorNoCard);
    EXPECT_EQ(service.SetRadio(true).name, wc::ipc::kErrorNoCard);
    EXPECT_EQ(service.Networks(&rows).name, wc::ipc::kErrorNoCard);
  });
  EXPECT_EQ(boxes_->texts(), std::vector<std::string>{"a question"});
}

// A request the card does not answer is the caller's error, not a box: a Rescan
// whose scan request fails answers at once, and the next one scans.
TEST_F(PanelService, ARescanTheCardDoesNotTakeAnswersTheError) {
  CWcPanelDlg dlg;
  CPanelService service(dlg);
  Run(dlg, [&](CWcPanelDlg&) {
    loop_.advance(8000);
    wc::sim::FaultSpec f;
    f.kind = wc::sim::CallKind::Set;
    f.oid = OID_WLAN_BSSID_LIST_SCAN;
    sim().injectFault(f);
    wc::ipc::PanelError rescan{"pending", ""};
    service.Rescan([&](const wc::ipc::PanelError& e) { rescan = e; });
    EXPECT_EQ(rescan.name, wc::ipc::kErrorNotTaken);
    rescan = {"pending", ""};
    service.Rescan([&](const wc::ipc::PanelError& e) { rescan = e; });
    loop_.advance(CPanelService::kScanWaitMs + 100);
    EXPECT_TRUE(rescan.ok()) << rescan.name;
  });
  EXPECT_TRUE(boxes_->texts().empty());
}

}  // namespace
