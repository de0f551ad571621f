// The Configuration dialog under test: the sandbox of SandboxFixture with the
// Windows-path root in its temporary folder too, resources registered, and a
// simulated card from a small scenario.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/toolkit.h"
#include "profiles/ConfigurationDlg.h"
#include "res/resources.h"
#include "sim/SimDriver.h"
#include "tests/SandboxFixture.h"

namespace wc::test {

// The networks every scenario of these tests has around the card.
inline constexpr const char* kNetworks = R"([
  {"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "distance": 6,
   "dhcp": {"address": "192.168.1.23", "mask": "255.255.255.0", "gateway": "192.168.1.1", "dns": ["192.168.1.1"]}},
  {"bssid": "00-0F-66-A1-10-02", "ssid": "velmor-home", "channel": 11, "distance": 25},
  {"bssid": "00-90-4C-0E-55-31", "ssid": "kestrel-office", "channel": 11, "distance": 18,
   "wep": {"keys": ["0A1B2C3D4E"], "defaultKey": 0, "auth": "both"},
   "dhcp": {"address": "172.16.4.50", "mask": "255.255.255.0", "gateway": "172.16.4.1", "dns": ["172.16.4.1"]}},
  {"bssid": "00-90-4C-0E-55-32", "ssid": "kestrel-secure", "channel": 3, "distance": 20,
   "wep": {"keys": ["1F2E3D4C5B6A79880A1B2C3D4E"], "defaultKey": 0, "auth": "shared"}},
  {"bssid": "00-90-4C-0E-55-40", "ssid": "ascii-lab", "channel": 1, "distance": 15,
   "wep": {"keys": ["6162636465"], "defaultKey": 0, "auth": "open"}},
  {"bssid": "00-13-10-77-42-09", "ssid": "linksys", "channel": 6, "distance": 40},
  {"bssid": "00-0F-66-7D-50-01", "ssid": "atlas-5g", "channel": 36, "distance": 5},
  {"bssid": "02-1D-9C-5E-00-01", "ssid": "lan-party", "channel": 9, "mode": "adhoc", "distance": 12}
])";

// A scenario of one card: family, driver parameters (JSON members) and further
// card fields.
inline std::string OneCard(int family, const std::string& params, const std::string& extra = "") {
  return R"({"seed": 99, "cards": [{"id": "card0", "family": )" + std::to_string(family) +
         R"(, "regDomain": 16, "ip": {"dhcp": true}, "parameters": {)" + params + "}" +
         (extra.empty() ? "" : ", " + extra) + R"(}], "networks": )" + kNetworks + "}";
}

// What the user does with the controls, and what they see.
inline void Choose(CWnd* page, int id, int index) {
  auto* box = static_cast<CComboBox*>(page->GetDlgItem(id));
  box->SetCurSel(index);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), static_cast<LPARAM>(box->GetSafeHwnd()));
}
inline void Type(CWnd* page, int id, const std::string& text) { page->SetDlgItemText(id, text); }
inline void Leave(CWnd* page, int id) {
  page->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), static_cast<LPARAM>(page->GetDlgItem(id)->GetSafeHwnd()));
}
inline void Click(CWnd* page, int id) { static_cast<CButton*>(page->GetDlgItem(id))->Click(); }
inline std::vector<std::string> Items(CWnd* page, int id) {
  auto* box = static_cast<CComboBox*>(page->GetDlgItem(id));
  std::vector<std::string> out;
  for (int i = 0; i < box->GetCount(); ++i) out.push_back(box->GetLBText(i));
  return out;
}
inline std::string Selected(CWnd* page, int id) {
  auto* box = static_cast<CComboBox*>(page->GetDlgItem(id));
  return box->GetCurSel() < 0 ? "<none>" : box->GetLBText(box->GetCurSel());
}
inline bool Visible(CWnd* page, int id) { return (page->GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }
inline bool Enabled(CWnd* page, int id) { return page->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
inline bool ApplyEnabled(CConfigurationDlg& d) { return d.GetDlgItem(IDC_CFG_APPLY)->IsWindowEnabled() != FALSE; }

class EditorTest : public SandboxFixture {
 protected:
  EditorTest() : SandboxFixture("wcpanel-editor") {}
  void SetUp() override {
    SandboxFixture::SetUp();
    if (HasFatalFailure()) return;
    setenv("WCPANEL_ROOT", (dir_ / "root").c_str(), 1);
    wc::res::InstallResources();
  }
  void TearDown() override {
    SandboxFixture::TearDown();
    unsetenv("WCPANEL_ROOT");
  }

  // A fresh machine with the scenario's card, which is given time to settle.
  void Start(const std::string& scenario, int osKind = 10000, std::uint64_t settleMs = 6000) {
    adapter_.reset();
    wc::ndis::installDriver(nullptr);
    sim_.reset();
    wc::reg::DeleteKeyTree(wc::reg::HKEY_LOCAL_MACHINE, "System");
    LoadSim(scenario);
    wc::ndis::installDriver(sim_);
    OpenFirstCard(osKind);
    loop_.advance(settleMs);
  }
  wc::sim::CardStatus Card() { return sim_->cards().at(0); }

  // Runs the dialog modally; body runs once it is up; the dialog is then
  // cancelled unless body ended it. Returns DoModal's result.
  INT_PTR Run(CConfigurationDlg& dlg, const std::function<void(CConfigurationDlg&)>& body) {
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& d) {
      body(static_cast<CConfigurationDlg&>(d));
      d.EndDialog(IDCANCEL);
    });
    return dlg.DoModal();
  }

  std::string Param(const std::string& name) {
    std::string v;
    adapter_->ReadDriverParam(name, &v, FALSE);
    return v;
  }
};

}  // namespace wc::test
