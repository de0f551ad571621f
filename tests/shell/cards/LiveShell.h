// A main window with a simulated driver: the scenario's cards are installed in the
// test's machine hive, every request is counted on its way to the driver, and the
// window runs modally on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "driver/WlanAdapter.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/system/version.h"
#include "platform/ui/toolkit.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"
#include "sim/SimDriver.h"
#include "sim/Scenario.h"
#include "tests/shell/main/ShellFixture.h"

// Forwards to the simulated driver and counts the requests by kind and OID.
class CountingDriver : public wc::ndis::ForwardingDriver {
 public:
  explicit CountingDriver(std::shared_ptr<wc::sim::SimDriver> inner) : ForwardingDriver(inner), sim_(std::move(inner)) {}
  wc::ndis::Status request(std::intptr_t h, wc::ndis::Request& r) override {
    ++counts_[{r.type == wc::ndis::RequestType::Set, r.oid}];
    if (r.type == wc::ndis::RequestType::Set && r.oid == OID_WLAN_SSID && r.buffer && r.length >= 4) {
      std::uint32_t n = r.buffer[0] | (r.buffer[1] << 8);
      lastSsid_.assign(reinterpret_cast<const char*>(r.buffer + 4), std::min<std::uint32_t>(n, r.length - 4));
    }
    return ForwardingDriver::request(h, r);
  }

  int sets(DWORD oid) const { return count(true, oid); }
  int queries(DWORD oid) const { return count(false, oid); }
  void reset() { counts_.clear(); }
  int total() const {
    int n = 0;
    for (const auto& [key, count] : counts_) n += count;
    return n;
  }
  const std::string& lastSsid() const { return lastSsid_; }
  wc::sim::SimDriver& sim() { return *sim_; }

 private:
  int count(bool set, DWORD oid) const {
    auto it = counts_.find({set, oid});
    return it == counts_.end() ? 0 : it->second;
  }
  std::shared_ptr<wc::sim::SimDriver> sim_;
  std::map<std::pair<bool, DWORD>, int> counts_;
  std::string lastSsid_;
};

// One card of a scenario, as JSON; the helpers below assemble a scenario text.
inline std::string Card(const std::string& id, int family, const std::string& params, const std::string& extra = "") {
  return R"({"id": ")" + id + R"(", "family": )" + std::to_string(family) + R"(, "parameters": {)" + params + "}" +
         (extra.empty() ? "" : ", " + extra) + "}";
}
inline std::string Scenario(const std::string& cards, const std::string& extra = "") {
  return R"({"seed": 7, "cards": [)" + cards +
         R"(], "networks": [{"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "distance": 6}])" +
         (extra.empty() ? "" : ", " + extra) + "}";
}

class LiveShell : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The customisation library keeps a registry copy of its own, which finds the
    // machine hive through the environment.
    setenv("WCPANEL_HKLM", (dir_ / "hklm.db").c_str(), 1);
    setenv("WCPANEL_LIBDIR", WC_TEST_PLUGIN_DIR, 1);
    wc::sys::OverrideVersion(wc::sys::kVersionXP);
  }
  void TearDown() override {
    wc::sys::OverrideVersion(std::nullopt);
    unsetenv("WCPANEL_HKLM");
    unsetenv("WCPANEL_LIBDIR");
    driver_.reset();
    ShellFixture::TearDown();
  }

  // A fresh machine: the previous scenario's driver keys (where the program's own
  // values would win over the new scenario's) and zero-configuration state go.
  void InstallScenario(const std::string& json) {
    wc::ndis::installDriver(nullptr);
    driver_.reset();
    wc::reg::DeleteKeyTree(wc::reg::HKEY_LOCAL_MACHINE, "System");
    auto sim = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(json, "test"));
    driver_ = std::make_shared<CountingDriver>(sim);
    wc::ndis::installDriver(driver_);
  }
  // The built-in default scenario: one 802.11g card that joins the home network.
  void DefaultAir() { InstallScenario(wc::sim::DefaultScenarioText()); }
  wc::sim::SimDriver& sim() { return driver_->sim(); }

  // Runs dlg modally; body runs once it is up, then the window ends.
  void Run(CWcPanelDlg& dlg, const std::function<void(CWcPanelDlg&)>& body) {
    loop_.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
      body(static_cast<CWcPanelDlg&>(d));
      if (d.IsModal()) d.EndDialog(99);
    });
    dlg.DoModal();
  }

  // On the oldest systems every device event selects a card again. Walks each way
  // such a selection opens another card, card0 selected at the start and card1
  // beside it: the selected card removed, the first card back, a card inserted
  // while none was open, and one whose own selection failed, opened by the
  // re-discovery tick. shows(card, what) checks after each; beforeClose runs
  // before the last card is taken away.
  void WalkReselections(CWcPanelDlg& d, const std::function<void(const char* card, const char* what)>& shows,
                        const std::function<void()>& beforeClose = {}) {
    auto closeTheLastCard = [&](const char* id) {
      if (beforeClose) beforeClose();
      ASSERT_TRUE(sim().unplug(id));
      loop_.runPending();
      // No card answers the selection; the Status page's tick finds the card gone.
      loop_.advance(3000);
      ASSERT_FALSE(d.CardOpen());
    };
    ASSERT_TRUE(sim().unplug("card0"));
    loop_.runPending();
    shows("card1", "the selected card removed");
    ASSERT_TRUE(sim().plug("card0"));
    loop_.runPending();
    shows("card0", "the first card back");

    ASSERT_TRUE(sim().unplug("card0"));
    loop_.runPending();
    closeTheLastCard("card1");
    ASSERT_TRUE(sim().plug("card1"));
    loop_.runPending();
    loop_.advance(CWcPanelDlg::kRediscoverMs + 100);
    shows("card1", "inserted while no card was open");

    closeTheLastCard("card1");
    // The driver does not answer the arrival's selection; the tick's finds the card.
    wc::sim::FaultSpec f;
    f.kind = wc::sim::CallKind::Query;
    f.oid = OID_INTERFACE_VERSION;
    sim().injectFault(f);
    ASSERT_TRUE(sim().plug("card0"));
    loop_.runPending();
    ASSERT_FALSE(d.CardOpen()) << "the arrival's selection found no card";
    loop_.advance(CWcPanelDlg::kRediscoverMs + 100);
    shows("card0", "selected by the re-discovery tick");
  }

  static std::string DriverParam(CWcPanelDlg& d, const std::string& name) {
    std::string v;
    wc::reg::ReadString(wc::reg::HKEY_LOCAL_MACHINE, d.Selection().driverKey, name, &v);
    return v;
  }
  // The Station List's "Add to": the address travels as the sender's text, valid for the call.
  static LRESULT AddStation(CWcPanelDlg& d, const std::string& mac) {
    return d.SendMessage(WM_ACL_ADD_STATION, reinterpret_cast<WPARAM>(&mac));
  }
  static bool MainTimer(CWcPanelDlg& d, UINT id) { return uiLoop().hasTimer(d.GetSafeHwnd(), id); }
  static TrayIconState Tray(CWcPanelDlg& d) { return CurrentTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId); }

  std::shared_ptr<CountingDriver> driver_;
};
