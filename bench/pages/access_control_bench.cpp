// The Access Control page against the in-process simulated access point, its
// lists kept by the real main window in a settings store on disk: showing the
// table (the stored list loaded, 128 rows filled) and one Apply that sends and
// stores both lists (128 Accept and 127 Deny entries; one row moves a station
// between them, so both lists go out) and writes the driver parameters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "pages/AccessControl.h"
#include "platform/base/strutil.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "shell/WcPanelDlg.h"
#include "sim/SimDriver.h"

namespace {

const char* kAir = R"({
  "seed": 4242,
  "cards": [{"id": "card0", "family": 2,
             "parameters": {"Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "ApMode": "1",
                            "RadioOn": "1", "AccEnable": "1", "AccDeny": "0"}}],
  "stations": [{"mac": "00-0C-F1-10-20-01", "type": "g", "distance": 4}]
})";

class Fixture {
 public:
  Fixture() {
    wc::ui::EnsureQtApplication();
    wc::ui::InstallLoop(&loop_);
    dir_ = std::filesystem::temp_directory_path() / ("wcpanel-bench-acl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string());
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir_ / "hkcu.db").string());
    wc::res::InstallResources();
    SeedStore();
    driver_ = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(kAir, "bench.json"));
    wc::ndis::installDriver(driver_);
    main_ = std::make_unique<CWcPanelDlg>();
    if (!main_->Create(CWcPanelDlg::IDD) || !main_->Adapter()) {
      std::fprintf(stderr, "bench_access_control: no access point\n");
      std::exit(1);
    }
    main_->KillTimer(CWcPanelDlg::TIMER_HIDE);
    page_ = std::make_unique<CAccessControl>(main_.get(), main_->Adapter());
    page_->Create(CAccessControl::IDD);
    page_->ShowWindow(SW_SHOW);
    page_->OnSetActive();
  }
  ~Fixture() {
    page_.reset();
    main_.reset();
    wc::ndis::installDriver(nullptr);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, "");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    wc::ui::InstallLoop(nullptr);
  }
  CAccessControl& page() { return *page_; }
  // 128 Deny and 127 Accept entries, "0000" on.
  static void SeedStore() {
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl");
    for (int i = 0; i < 128; ++i) {
      const std::string name = wc::Format("%04d", i);
      wc::reg::WriteString(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl\\Deny\\" + name,
                           "Mac Address", wc::Format("00904c0000%02x", i));
      if (i < 127)
        wc::reg::WriteString(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl\\Accept\\" + name,
                             "Mac Address", wc::Format("000cf10000%02x", i));
    }
  }

 private:
  wc::ui::VirtualLoop loop_;
  std::filesystem::path dir_;
  std::shared_ptr<wc::sim::SimDriver> driver_;
  std::unique_ptr<CWcPanelDlg> main_;
  std::unique_ptr<CAccessControl> page_;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// The Accept radio button's handler: the stored Deny list loaded and 128 rows shown.
void BM_ShowTable128(benchmark::State& state) {
  CAccessControl& p = Shared().page();
  for (auto _ : state) {
    p.OnDefaultAccept();
    benchmark::DoNotOptimize(p.m_list.GetItemCount());
  }
  if (p.m_list.GetItemText(127, 1).empty()) state.SkipWithError("the table was not filled");
}
BENCHMARK(BM_ShowTable128)->Unit(benchmark::kMillisecond);

// One Apply: both lists into the store and to the driver, the parameters written
// and read back, the table shown again from the store. Each run starts from the
// same store (an Apply moves the station for good).
void BM_ApplyBothLists(benchmark::State& state) {
  CAccessControl& p = Shared().page();
  for (auto _ : state) {
    state.PauseTiming();
    Fixture::SeedStore();
    p.OnDefaultAccept();
    p.m_list.SetItemText(127, 2, "Accept");  // the 128th row moves its station to the Accept list
    state.ResumeTiming();
    p.OnApply();
  }
  // The store holds both lists as sent.
  for (const auto& [list, want] : {std::pair<const char*, DWORD>{"Accept", 128}, {"Deny", 127}}) {
    wc::reg::HKEY key = nullptr;
    DWORD entries = 0;
    if (wc::reg::RegOpenKeyEx(wc::reg::HKEY_CURRENT_USER, (std::string("Software\\velmor\\wcpanel\\AccessControl\\") + list).c_str(),
                              0, wc::reg::KEY_READ, &key) == ERROR_SUCCESS) {
      wc::reg::RegQueryInfoKey(key, &entries, nullptr, nullptr, nullptr, nullptr);
      wc::reg::RegCloseKey(key);
    }
    if (entries != want) state.SkipWithError("the store does not hold what was sent");
  }
}
BENCHMARK(BM_ApplyBothLists)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
