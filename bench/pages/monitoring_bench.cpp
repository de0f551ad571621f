// The monitoring pages' costs, in process, on the virtual clock (offscreen Qt):
//   - a Site Survey refresh: the size and full scan-list queries, the decode, and
//     the filled list view with its columns sized, for 1, 16, 64 and 256 networks,
//     against the simulated air and against a driver that hands over a fixed list;
//   - one Statistics tick (the counter queries, the arithmetic, the nine controls);
//   - a Station List fill of 128 stations.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "pages/ScanResult.h"
#include "pages/ScanResultApList.h"
#include "pages/Statistics.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "sim/SimDriver.h"

namespace {

namespace fs = std::filesystem;
// The one name FixedDriver opens, so an adapter meant to reach that driver has to be created with
// exactly this string.
constexpr char kDevice[] = "\\Device\\{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// A driver with one adapter that answers a few queries from fixed bytes.
class FixedDriver : public wc::ndis::Driver {
 public:
  // Maps an OID to the whole answer given for it. The benchmarks fill it before they install the
  // driver, and the contents stay the same for the run.
  std::map<std::uint32_t, std::vector<std::uint8_t>> answers;
  std::intptr_t open(const std::string& name) override { return name == kDevice ? 1 : -1; }
  void close(std::intptr_t) override {}
  // An OID without an entry is NotSupported. An answer longer than the caller's buffer copies
  // nothing and reports the full size in bytesNeeded, which is what lets a caller ask for the size
  // first and then query again with a large enough buffer.
  wc::ndis::Status request(std::intptr_t, wc::ndis::Request& r) override {
    auto it = answers.find(r.oid);
    if (it == answers.end()) return wc::ndis::Status::NotSupported;
    if (it->second.size() > r.length) {
      r.bytesNeeded = std::uint32_t(it->second.size());
      return wc::ndis::Status::BufferTooShort;
    }
    std::memcpy(r.buffer, it->second.data(), it->second.size());
    r.bytesTransferred = std::uint32_t(it->second.size());
    return wc::ndis::Status::Success;
  }
  std::string netCardRegistryPath() override { return "System"; }
  std::vector<wc::ndis::DeviceRecord> devices() override { return {}; }
  void setDeviceListener(std::function<void(const wc::ndis::DeviceEvent&)>) override {}
};

// Builds the list as a 4-byte count followed by n records of 112 bytes each, so 256 networks take
// 4 + 256 * 112 = 28676 bytes. Every record starts with its own length.
std::vector<BYTE> ScanList(int n) {
  std::vector<BYTE> b(4, 0);
  wc::drv::StoreLe32(b.data(), DWORD(n));
  for (int i = 0; i < n; ++i) {
    std::vector<BYTE> e(112, 0);
    wc::drv::StoreLe32(e.data(), 112);
    // The index is split over the last two address bytes so that addresses stay distinct beyond
    // 256 records: i = 255 gives 00 FF, and i = 256 would give 01 00.
    e[4] = 0x00, e[5] = 0x13, e[6] = 0x10, e[8] = BYTE(i >> 8), e[9] = BYTE(i);
    const std::string ssid = "network-" + std::to_string(i);
    wc::drv::StoreLe32(e.data() + 12, DWORD(ssid.size()));
    std::memcpy(e.data() + 16, ssid.data(), ssid.size());
    wc::drv::StoreLe32(e.data() + 48, i % 3 == 0);
    // The signal runs from -40 down to -89 and then repeats; the cast stores the negative number
    // as its 32-bit two's complement.
    wc::drv::StoreLe32(e.data() + 52, DWORD(-40 - i % 50));
    wc::drv::StoreLe32(e.data() + 72, wc::drv::ChannelFrequency(1 + i % 11));
    wc::drv::StoreLe32(e.data() + 92, i % 7 ? 1 : 0);
    const BYTE rates[] = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
    // The 12 rate bytes fill offsets 96 to 107, inside the 112-byte record; a longer rate table
    // needs a larger record and a larger length in its first field.
    std::memcpy(e.data() + 96, rates, sizeof rates);
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

// n networks around one card, all in range; the card's first scan has ended.
std::string Scenario(int n) {
  std::string nets;
  for (int i = 0; i < n; ++i) {
    // Holds 17 characters and the terminating zero, as in 00-13-10-00-00-FF for i = 255.
    char mac[18];
    std::snprintf(mac, sizeof mac, "00-13-10-00-%02X-%02X", (i >> 8) & 0xFF, i & 0xFF);
    // The comma goes before each network except the first, which keeps the JSON array valid.
    // Signals cycle from -40 to -84, channels from 1 to 11, and every third network, starting with
    // network-0, gets a wep key.
    nets += std::string(i ? "," : "") + R"({"bssid": ")" + mac + R"(", "ssid": "network-)" + std::to_string(i) +
            R"(", "channel": )" + std::to_string(1 + i % 11) + R"(, "signal": )" + std::to_string(-40 - i % 45) +
            (i % 3 == 0 ? R"(, "wep": {"keys": ["0A1B2C3D4E"]})" : "") + "}";
  }
  return R"({"seed": 3, "cards": [{"family": 2, "parameters": {"Ssid": "network-0", "RadioOn": "1"}}], "networks": [)" +
         nets + "]}";
}

// Offscreen Qt, the virtual clock, private settings stores, the resources.
struct Ground {
  // The platform variable has to be set before the Qt application is made, because Qt reads it
  // then. The last argument 0 keeps a value already in the environment, so the pages can still be
  // run on a real display.
  Ground() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureQtApplication();
    InstallLoop(&loop);
    // The process id keeps two runs at the same time from sharing settings stores.
    dir = fs::temp_directory_path() / ("wcpanel-bench-pages-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir / "hklm.db").string());
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir / "hkcu.db").string());
    wc::res::InstallResources();
  }
  ~Ground() {
    // The driver and the loop are taken out here, before the members are destroyed, so the global
    // loop pointer does not outlive the loop it points to.
    wc::ndis::installDriver(nullptr);
    InstallLoop(nullptr);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, "");
    std::error_code ec;
    // The error_code overload is used because an exception must not leave a destructor.
    fs::remove_all(dir, ec);
  }
  VirtualLoop loop;
  fs::path dir;
};

// Takes ownership of the adapter, which therefore outlives the page declared below and is gone
// before the caller's Ground removes the driver. Creating and showing the page stay outside the
// timed loop.
void SurveyRefresh(benchmark::State& state, std::unique_ptr<CWlanAdapter> adapter, Ground& g) {
  (void)g;
  CScanResult page;
  page.SetAdapter(adapter.get());
  if (!page.Create(CScanResult::IDD)) {
    state.SkipWithError("the page could not be made");
    return;
  }
  page.ShowWindow(SW_SHOW);
  for (auto _ : state) page.RefreshNetworkList();
  // Reports the row count after the last refresh, so the output shows whether the list really held
  // the networks asked for.
  state.counters["rows"] = double(page.m_listNetworks.GetItemCount());
  page.SetAdapter(nullptr);
}

void BM_SurveyRefreshAgainstSim(benchmark::State& state) {
  Ground g;
  const int n = int(state.range(0));
  auto sim = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(Scenario(n), "bench.json"));
  wc::ndis::installDriver(sim);
  // Moves the virtual clock 4 seconds on, which costs no such wait in real time. It has to follow
  // installDriver, since the simulated card needs that time for its first scan.
  g.loop.advance(4000);
  const wc::sim::CardStatus card = sim->cards().at(0);
  auto adapter = CreateWlanAdapter(card.family, card.deviceName);
  SurveyRefresh(state, std::move(adapter), g);
}
BENCHMARK(BM_SurveyRefreshAgainstSim)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// Runs the same refresh with the answer reduced to a lookup and a memcpy, so the difference from
// the simulated run is roughly the simulator's share.
void BM_SurveyRefreshFixedList(benchmark::State& state) {
  Ground g;
  auto driver = std::make_shared<FixedDriver>();
  driver->answers[OID_WLAN_BSSID_LIST] = ScanList(int(state.range(0)));
  wc::ndis::installDriver(driver);
  SurveyRefresh(state, CreateWlanAdapter(2, kDevice), g);
}
BENCHMARK(BM_SurveyRefreshFixedList)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// One tick with the clock still: the page's own work and the driver requests.
void BM_StatisticsTick(benchmark::State& state) {
  Ground g;
  auto sim = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(wc::sim::DefaultScenarioText(), "d.json"));
  wc::ndis::installDriver(sim);
  g.loop.advance(4000);
  const wc::sim::CardStatus card = sim->cards().at(0);
  auto adapter = CreateWlanAdapter(card.family, card.deviceName);
  CStatistics page;
  page.SetAdapter(adapter.get());
  if (!page.Create(CStatistics::IDD)) return state.SkipWithError("the page could not be made");
  page.ShowWindow(SW_SHOW);
  page.OnSetActive();
  // Argument 0 leaves the clock where it is between ticks; argument 1 lets 1000 ms of simulated
  // time pass before each tick, outside the measured time.
  const bool air = state.range(0) != 0;
  for (auto _ : state) {
    if (air) {
      // A second of simulated traffic between ticks (the air steps at the first request).
      state.PauseTiming();
      g.loop.sleepMs(1000);
      state.ResumeTiming();
    }
    page.OnTimer(CStatistics::TIMER_STATISTICS);
  }
  // The timer stops before the adapter is taken away, so no later tick finds the page without one.
  page.StopTimer();
  page.SetAdapter(nullptr);
}
BENCHMARK(BM_StatisticsTick)->Arg(0)->Arg(1)->ArgName("air")->Unit(benchmark::kMicrosecond);

void BM_StationDetails128(benchmark::State& state) {
  Ground g;
  auto driver = std::make_shared<FixedDriver>();
  // The loop writes a 4-byte count and 128 records of 28 bytes, 4 + 128 * 28 = 3588 bytes, so
  // kSize must not be smaller than that.
  std::vector<BYTE> b(WLAN_STATION_DETAILS::kSize, 0);
  wc::drv::StoreLe32(b.data(), 128);
  for (int i = 0; i < 128; ++i) {
    BYTE* e = b.data() + 4 + 28 * i;
    e[4] = 0x00, e[5] = 0x0C, e[6] = 0xF1, e[9] = BYTE(i);
    wc::drv::StoreLe32(e + 12, DWORD(i % 3));
    // A 64-bit value that differs for every station, stored low half first because StoreLe32
    // writes 32 bits at a time.
    const std::uint64_t ft = 132000000000000000ull + std::uint64_t(i) * 10000000ull;
    wc::drv::StoreLe32(e + 16, DWORD(ft));
    wc::drv::StoreLe32(e + 20, DWORD(ft >> 32));
    wc::drv::StoreLe32(e + 24, DWORD(-40 - i % 50));
  }
  driver->answers[OID_WLAN_STATION_DETAILS] = b;
  wc::ndis::installDriver(driver);
  auto adapter = CreateWlanAdapter(2, kDevice);
  CScanResultApList page;
  page.SetAdapter(adapter.get());
  if (!page.Create(CScanResultApList::IDD)) return state.SkipWithError("the page could not be made");
  page.ShowWindow(SW_SHOW);
  // Activating the page is what queries and fills the list, so each iteration repeats the whole
  // fill.
  for (auto _ : state) page.OnSetActive();
  state.counters["rows"] = double(page.m_list.GetItemCount());
  page.SetAdapter(nullptr);
}
BENCHMARK(BM_StationDetails128)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
