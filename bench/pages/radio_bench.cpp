// Radio page benchmarks on the virtual clock against the in-process simulated
// driver: one tick of timer 254 (the hardware radio query and the lamp), and
// running the Regulatory Domain Selection dialog on a card that offers all 240
// countries of the table (the list filled and sorted, the dialog shown and ended).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "pages/CountryTable.h"
#include "pages/Radio.h"
#include "pages/RegDomainDlg.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "res/dialog_191_regdomain.h"
#include "res/resources.h"
#include "sim/SimDriver.h"

namespace {

// One simulated card in private hives, its adapter, and a page host window.
class Bench {
 public:
  explicit Bench(int family) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureQtApplication();
    InstallLoop(&loop_);
    dir_ = std::filesystem::temp_directory_path() / ("wcpanel-radio-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string());
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir_ / "hkcu.db").string());
    wc::res::InstallRadioPageResources();
    wc::res::InstallRegDomainResources();
    std::string countries;
    for (const auto& e : wc::pages::CountryTable()) countries += std::string(countries.empty() ? "" : ", ") + "\"" + e.code + "\"";
    const std::string scenario = R"({"seed": 1, "cards": [{"family": )" + std::to_string(family) +
                                 R"(, "countries": [)" + countries + R"(], "parameters": {"Ssid": "home"}}],
        "networks": [{"bssid": "00-0F-66-A1-10-01", "ssid": "home", "channel": 6, "signal": -50}]})";
    sim_ = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(scenario, "bench.json"));
    wc::ndis::installDriver(sim_);
    const auto card = sim_->cards().at(0);
    adapter_ = CreateWlanAdapter(card.family, card.deviceName);
    adapter_->SetDriverKey(card.driverKey);
    page_.m_iRadioFlag = 1;
    page_.SetAdapter(adapter_.get());
    page_.Create(CRadio::IDD);
    page_.OnSetActive();
  }
  ~Bench() {
    page_.DestroyWindow();
    adapter_.reset();
    wc::ndis::installDriver(nullptr);
    InstallLoop(nullptr);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, "");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  VirtualLoop loop_;
  std::filesystem::path dir_;
  std::shared_ptr<wc::sim::SimDriver> sim_;
  std::unique_ptr<CWlanAdapter> adapter_;
  CRadio page_;
};

void BM_RadioTick(benchmark::State& state) {
  Bench b(2);
  b.page_.KillTimer(CRadio::TIMER_RADIO);
  for (auto _ : state) b.page_.SendMessage(WM_TIMER, CRadio::TIMER_RADIO, 0);
  state.counters["lamp"] = b.page_.m_iLampState;
}
BENCHMARK(BM_RadioTick)->Unit(benchmark::kMicrosecond);

void BM_OpenDomainDialog240(benchmark::State& state) {
  Bench b(7);
  int entries = 0;
  b.loop_.respondToDialog(wc::res::IDD_REG_DOMAIN, [&](CDialog& d) {
    entries = static_cast<CRegDomainDlg&>(d).m_list.GetCount();
    d.EndDialog(IDCANCEL);
  });
  for (auto _ : state) {
    CRegDomainDlg dlg(b.adapter_.get(), &b.page_);
    dlg.m_strCurrentCountry = "Japan";
    benchmark::DoNotOptimize(dlg.DoModal());
  }
  state.counters["countries"] = entries;
}
BENCHMARK(BM_OpenDomainDialog240)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
