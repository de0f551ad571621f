// What each periodic tick of the running program costs, on the UI thread, with the
// card of the default scenario associated and the main window hidden: the Status
// page's tick (1.5 s) with the tray update it posts, the address refresh (8 s) and
// the Zero Configuration poll (3 s). With their periods this gives the idle CPU the
// program's own work sets, apart from Qt and the X server (bench/desktop measures
// the whole). Also one simulated minute of all timers together.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "shell/WcPanelDlg.h"
#include "sim/SimDriver.h"

namespace {

double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  EnsureQtApplication();
  auto dir = std::filesystem::temp_directory_path() / ("wcpanel-ticks-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir / "hkcu.db").string());
  wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir / "hklm.db").string());
  setenv("WCPANEL_HKLM", (dir / "hklm.db").c_str(), 1);
  wc::res::InstallResources();
  VirtualLoop loop;
  InstallLoop(&loop);
  wc::ndis::installDriver(wc::sim::CreateSimDriver());
  {
    CWcPanelDlg dlg;
    loop.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
      auto& main = static_cast<CWcPanelDlg&>(d);
      loop.advance(30 * 1000);  // associated, hidden, every timer running
      benchmark::RegisterBenchmark("StatusTick", [&](benchmark::State& st) {
        for (auto _ : st) {
          main.m_pageStatus.OnTimer(CConfig::TIMER_STATUS);
          loop.runPending();  // the tray update it posts
        }
      })->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("AddressRefresh", [&](benchmark::State& st) {
        for (auto _ : st) main.m_pageStatus.OnTimer(CConfig::TIMER_REFRESH);
      })->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("ZeroConfigPoll", [&](benchmark::State& st) {
        for (auto _ : st) main.ZeroConfigPoll();
      })->Unit(benchmark::kMicrosecond);
      benchmark::RunSpecifiedBenchmarks();
      // All timers together, as they fall due over ten simulated minutes.
      const double before = CpuMs();
      loop.advance(10 * 60 * 1000);
      const double perMinute = (CpuMs() - before) / 10;
      std::printf("all timers, hidden: %.2f ms CPU per minute (%.4f%% of one CPU)\n", perMinute,
                  perMinute / 600.0);
      d.EndDialog(0);
    });
    dlg.DoModal();
  }
  wc::ndis::installDriver(nullptr);
  InstallLoop(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  benchmark::Shutdown();
  return 0;
}
