// Memory of the running main window over simulated time: the program as it runs
// (card selected, Status page polling, link watch, Zero Configuration poll) on the
// virtual clock against the default scenario; resident memory after one minute
// and after one hour of simulated time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "shell/WcPanelDlg.h"
#include "sim/SimDriver.h"

namespace {

long RssKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void BM_MainWindowHourOfSimulatedTime(benchmark::State& state) {
  EnsureQtApplication();
  auto dir = std::filesystem::temp_directory_path() / ("wcpanel-memory-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir / "hkcu.db").string());
  wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir / "hklm.db").string());
  setenv("WCPANEL_HKLM", (dir / "hklm.db").c_str(), 1);
  wc::res::InstallResources();
  long minuteKb = 0, hourKb = 0;
  for (auto _ : state) {
    VirtualLoop loop;
    InstallLoop(&loop);
    wc::ndis::installDriver(wc::sim::CreateSimDriver());
    {
      CWcPanelDlg dlg;
      loop.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
        loop.advance(60 * 1000);
        minuteKb = RssKb();
        for (int m = 1; m < 60; ++m) loop.advance(60 * 1000);
        hourKb = RssKb();
        d.EndDialog(0);
      });
      dlg.DoModal();
    }
    wc::ndis::installDriver(nullptr);
    InstallLoop(nullptr);
  }
  state.counters["rss_1min_kb"] = static_cast<double>(minuteKb);
  state.counters["rss_1h_kb"] = static_cast<double>(hourKb);
  state.counters["growth_pct"] = minuteKb > 0 ? 100.0 * static_cast<double>(hourKb - minuteKb) / minuteKb : 0;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_MainWindowHourOfSimulatedTime)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
