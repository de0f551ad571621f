// Simulated driver figures: one OID query answered in-process, and the air
// with 64 networks and 128 stations advancing one second of simulated time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/base/manualloop.h"
#include "platform/base/strutil.h"
#include "platform/registry/registry.h"
#include "sim/SimDriver.h"
#include "wire/oids.h"

namespace {


// Each benchmark declares its Env before the SimDriver, so the loop and the hive file are in place
// when the driver is built and outlast it: locals are destroyed in reverse order.
struct Env {
  wc::ManualLoop loop;
  std::filesystem::path dir;
  Env() {
    // The process id in the name keeps two runs at the same time out of each other's directory,
    // which the destructor removes whole.
    dir = std::filesystem::temp_directory_path() / ("wcsim-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir / "hklm.db").string());
    wc::setCurrentLoop(&loop);
  }
  ~Env() {
    // The destructor body runs before the members go, so the global pointer is cleared while the
    // loop it points to still exists.
    wc::setCurrentLoop(nullptr);
    std::filesystem::remove_all(dir);
  }
};

std::string BigScenario() {
  std::string s = R"({"seed": 1, "cards": [{"family": 2, "parameters": {"Ssid": "net0"}},
                      {"family": 2, "parameters": {"BssType": "3", "DeviceType": "2", "Ssid": "ap"}}], "networks": [)";
  // The index spreads the networks out: i = 63 gives a BSSID ending in 3F, channel 1 + 63 % 11 = 9
  // and signal -45 - 63 % 40 = -68.
  for (int i = 0; i < 64; ++i)
    s += wc::Format("%s{\"bssid\": \"00-0F-66-00-01-%02X\", \"ssid\": \"net%d\", \"channel\": %d, \"signal\": %d}",
                    i ? "," : "", i, i, 1 + i % 11, -45 - i % 40);
  s += "], \"stations\": [";
  for (int i = 0; i < 128; ++i)
    s += wc::Format("%s{\"mac\": \"00-11-22-33-%02X-%02X\", \"type\": \"g\", \"signal\": -55, \"card\": \"card1\"}",
                    i ? "," : "", i / 256, i % 256);
  return s + "]}";
}

// The loop is never advanced here, so the figure covers the request alone, without any movement of
// the air.
void BM_OidQuery(benchmark::State& state) {
  Env env;
  wc::sim::SimDriver d(wc::sim::ParseScenario(BigScenario(), "bench"));
  std::intptr_t h = d.open(d.cards()[0].deviceName);
  std::uint8_t buf[4];
  wc::ndis::Request r;
  r.oid = OID_GEN_MEDIA_CONNECT_STATUS;
  r.buffer = buf;
  r.length = 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.request(h, r));
    benchmark::DoNotOptimize(buf[0]);
  }
}
BENCHMARK(BM_OidQuery);

void BM_SignalQueryWhileAirMoves(benchmark::State& state) {
  Env env;
  wc::sim::SimDriver d(wc::sim::ParseScenario(BigScenario(), "bench"));
  std::intptr_t h = d.open(d.cards()[0].deviceName);
  std::uint8_t buf[4];
  wc::ndis::Request r;
  r.oid = OID_WLAN_RSSI;
  r.buffer = buf;
  r.length = 4;
  for (auto _ : state) {
    env.loop.sleepMs(1);  // a request every simulated millisecond
    benchmark::DoNotOptimize(d.request(h, r));
  }
}
BENCHMARK(BM_SignalQueryWhileAirMoves);

void BM_AirOneSecond(benchmark::State& state) {
  Env env;
  wc::sim::SimDriver d(wc::sim::ParseScenario(BigScenario(), "bench"));
  // Five simulated seconds pass before the timed loop, so the first activity after start-up stays
  // out of the figure.
  env.loop.sleepMs(5000);
  d.advance();
  for (auto _ : state) {
    env.loop.sleepMs(1000);
    d.advance();
  }
  auto cards = d.cards();
  state.counters["stations"] = cards[1].stations;
  state.counters["associated"] = cards[0].associated;
}
BENCHMARK(BM_AirOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
