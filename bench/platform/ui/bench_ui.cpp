// Message dispatch and timer scheduling through the real (Qt-driven) loop.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/ui/toolkit.h"

using namespace wc::ui;

namespace {

constexpr UINT kBenchDlg = 9800;
constexpr UINT MSG_PING = WM_USER + 100;

struct Env {
  Env() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureQtApplication();
    InstallLoop(&loop);
    DialogTemplate t;
    t.id = kBenchDlg;
    t.caption = "bench";
    t.cx = 50;
    t.cy = 20;
    t.style = WS_POPUP | WS_CAPTION;
    Resources::instance().addDialog(t);
    wnd.Create(kBenchDlg);
    wnd.ON_MESSAGE(MSG_PING, [this](WPARAM, LPARAM) -> LRESULT {
      ++received;
      return 0;
    });
  }
  QtLoop loop;
  CDialog wnd{kBenchDlg};
  long long received = 0;
};

Env& env() {
  static Env e;
  return e;
}

// Posts a batch of messages, then lets the loop deliver them.
void BM_PostedMessageDispatch(benchmark::State& state) {
  Env& e = env();
  const int batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    long long before = e.received;
    for (int i = 0; i < batch; ++i) e.wnd.PostMessage(MSG_PING, static_cast<WPARAM>(i));
    while (e.received - before < batch) e.loop.processReady();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostedMessageDispatch)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same through Qt's event loop: the loop runs until the last message arrives.
void BM_PostedMessageDispatchEventLoop(benchmark::State& state) {
  Env& e = env();
  const int batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    long long target = e.received + batch;
    for (int i = 0; i < batch; ++i) e.wnd.PostMessage(MSG_PING, static_cast<WPARAM>(i));
    e.loop.post([&e, target] {
      if (e.received >= target) e.loop.quit();
    });
    e.loop.run();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostedMessageDispatchEventLoop)->Arg(10000)->Unit(benchmark::kMillisecond);

// Sent messages: the window procedure and message map without the queue.
void BM_SendMessage(benchmark::State& state) {
  Env& e = env();
  for (auto _ : state) benchmark::DoNotOptimize(e.wnd.SendMessage(MSG_PING));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessage);

// Starting and killing one timer while n others run.
void BM_TimerStartKill(benchmark::State& state) {
  Env& e = env();
  const UINT_PTR n = static_cast<UINT_PTR>(state.range(0));
  for (UINT_PTR id = 1; id <= n; ++id) e.wnd.SetTimer(id, 60000 + static_cast<UINT>(id % 1000));
  UINT_PTR extra = n + 1;
  for (auto _ : state) {
    e.wnd.SetTimer(extra, 30000);
    e.wnd.KillTimer(extra);
  }
  for (UINT_PTR id = 1; id <= n; ++id) e.wnd.KillTimer(id);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimerStartKill)->Arg(10)->Arg(1000)->Arg(100000);

// Restarting a running timer (the period replacement of a second SetTimer).
void BM_TimerRestart(benchmark::State& state) {
  Env& e = env();
  const UINT_PTR n = static_cast<UINT_PTR>(state.range(0));
  for (UINT_PTR id = 1; id <= n; ++id) e.wnd.SetTimer(id, 60000);
  UINT_PTR id = 1;
  for (auto _ : state) {
    e.wnd.SetTimer(id, 45000);
    id = id % n + 1;
  }
  for (UINT_PTR k = 1; k <= n; ++k) e.wnd.KillTimer(k);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimerRestart)->Arg(10)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
