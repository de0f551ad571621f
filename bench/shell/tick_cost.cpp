// What each periodic tick of the running program costs, on the UI thread, with the
// card of the default scenario associated and the main window hidden: the Status
// page's tick (1.5 s) with the tray update it posts, the address refresh (8 s) and
// the Zero Configuration poll (3 s). With their periods this gives the idle CPU the
// program's own work sets, apart from Qt and the X server (bench/desktop measures
// the whole). Also the Status tick and one simulated minute of all timers with the
// Link History window open (which reads the statistics counters at the tick and
// redraws), and one paint of that window over an hour of history.
#include <benchmark/benchmark.h>

#include <QPixmap>
#include <QWidget>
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
#include "pages/LinkHistoryDlg.h"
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
      // The same tick with the pages handing nothing to the link history: what the
      // history's bookkeeping adds to the tick while its window is closed.
      benchmark::RegisterBenchmark("StatusTickWithoutHistory", [&](benchmark::State& st) {
        wc::history::LinkHistory* history = main.m_pageStatus.m_pHistory;
        main.m_pageStatus.m_pHistory = nullptr;
        for (auto _ : st) {
          loop.sleepMs(CConfig::kStatusPeriodMs);
          main.m_pageStatus.OnTimer(CConfig::TIMER_STATUS);
          loop.runPending();
        }
        main.m_pageStatus.m_pHistory = history;
      })->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("StatusTickHistoryClosed", [&](benchmark::State& st) {
        for (auto _ : st) {
          loop.sleepMs(CConfig::kStatusPeriodMs);
          main.m_pageStatus.OnTimer(CConfig::TIMER_STATUS);
          loop.runPending();
        }
      })->Unit(benchmark::kMicrosecond);
      // The Status tick with the Link History window open: the clock moves a tick
      // between calls, so each one also reads the statistics counters and redraws
      // the history (an hour of it, recorded first).
      benchmark::RegisterBenchmark("StatusTickHistoryOpen", [&](benchmark::State& st) {
        main.m_linkHistory.Show();
        for (auto _ : st) {
          loop.sleepMs(CConfig::kStatusPeriodMs);
          main.m_pageStatus.OnTimer(CConfig::TIMER_STATUS);
          loop.runPending();
        }
        main.m_linkHistory.Window()->OnCancel();
      })->Unit(benchmark::kMicrosecond);
      // Painting the whole window once over an hour of history (3 plots, 1 h span).
      benchmark::RegisterBenchmark("HistoryWindowPaint", [&](benchmark::State& st) {
        main.m_linkHistory.Show();
        main.m_linkHistory.Window()->SetSpan(2);
        for (auto _ : st) benchmark::DoNotOptimize(main.m_linkHistory.Window()->widget()->grab());
        main.m_linkHistory.Window()->OnCancel();
      })->Unit(benchmark::kMicrosecond);
      loop.advance(60 * 60 * 1000);  // an hour of history
      benchmark::RunSpecifiedBenchmarks();
      // All timers together, as they fall due over ten simulated minutes, with the
      // Link History window closed and then open.
      const auto minute = [&](const char* what) {
        const double before = CpuMs();
        loop.advance(10 * 60 * 1000);
        const double perMinute = (CpuMs() - before) / 10;
        std::printf("all timers, hidden, %s: %.2f ms CPU per minute (%.4f%% of one CPU)\n", what, perMinute,
                    perMinute / 600.0);
      };
      minute("history window closed");
      main.m_linkHistory.Show();
      minute("history window open");
      main.m_linkHistory.Window()->OnCancel();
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
