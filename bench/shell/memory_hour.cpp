// Memory of the running main window over simulated time: the program as it runs
// (card selected, Status page polling, link watch, Zero Configuration poll) on the
// virtual clock against the default scenario. Each simulated second Qt's own
// events are processed too (painting, deferred deletion, the tray icon's updates),
// with the window shown; on an X display with a tray the notification icon exists
// and is updated as on a desktop (bench/desktop/desktop_memory.sh starts one).
// Reports resident memory and the heap in use (mallinfo2: allocated blocks plus
// mapped chunks) after one minute and after WC_MEMORY_HOURS (default 10) hours.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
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

long HeapKb() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

// One simulated second: the program's timers and messages, then Qt's events.
void RunSecond(VirtualLoop& loop) {
  loop.advance(1000);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_MainWindowHoursOfSimulatedTime(benchmark::State& state) {
  EnsureQtApplication();
  auto dir = std::filesystem::temp_directory_path() / ("wcpanel-memory-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir / "hkcu.db").string());
  wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir / "hklm.db").string());
  setenv("WCPANEL_HKLM", (dir / "hklm.db").c_str(), 1);
  wc::res::InstallResources();
  const char* hoursText = std::getenv("WC_MEMORY_HOURS");
  const int hours = hoursText && std::atoi(hoursText) > 0 ? std::atoi(hoursText) : 10;
  long minuteKb = 0, endKb = 0, minuteHeapKb = 0, endHeapKb = 0;
  bool trayShown = false;
  for (auto _ : state) {
    VirtualLoop loop;
    InstallLoop(&loop);
    wc::ndis::installDriver(wc::sim::CreateSimDriver());
    {
      CWcPanelDlg dlg;
      loop.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
        auto& main = static_cast<CWcPanelDlg&>(d);
        RunSecond(loop);
        main.ShowMainWindow();
        for (int s = 1; s < 60; ++s) RunSecond(loop);
        trayShown = CurrentTrayIcon(main.m_hWnd, CWcPanelDlg::kTrayIconId).shown;
        minuteKb = RssKb();
        minuteHeapKb = HeapKb();
        std::printf("after 1 min: resident %ld KiB, heap in use %ld KiB\n", minuteKb, minuteHeapKb);
        for (int s = 60; s < hours * 3600; ++s) {
          RunSecond(loop);
          if ((s + 1) % 3600 == 0)
            std::printf("after %d h: resident %ld KiB, heap in use %ld KiB\n", (s + 1) / 3600, RssKb(), HeapKb());
        }
        endKb = RssKb();
        endHeapKb = HeapKb();
        d.EndDialog(0);
      });
      dlg.DoModal();
    }
    wc::ndis::installDriver(nullptr);
    InstallLoop(nullptr);
  }
  state.counters["hours"] = hours;
  state.counters["tray_icon_shown"] = trayShown ? 1 : 0;
  state.counters["rss_1min_kb"] = static_cast<double>(minuteKb);
  state.counters["rss_end_kb"] = static_cast<double>(endKb);
  state.counters["rss_growth_pct"] = minuteKb > 0 ? 100.0 * static_cast<double>(endKb - minuteKb) / minuteKb : 0;
  state.counters["heap_1min_kb"] = static_cast<double>(minuteHeapKb);
  state.counters["heap_end_kb"] = static_cast<double>(endHeapKb);
  state.counters["heap_growth_pct"] =
      minuteHeapKb > 0 ? 100.0 * static_cast<double>(endHeapKb - minuteHeapKb) / minuteHeapKb : 0;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_MainWindowHoursOfSimulatedTime)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
