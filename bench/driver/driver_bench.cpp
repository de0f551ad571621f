// Driver-interface benchmarks: walking a full scan list, and one Status-page
// link-monitor tick's worth of status queries against the in-process simulated
// driver (through the request library and channel).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "driver/WlanAdapter.h"
#include "driver/WlanRecords.h"

#ifdef WC_BENCH_HAVE_SIM
#include "platform/base/manualloop.h"
#include "platform/registry/registry.h"
#include "sim/SimDriver.h"
#endif

namespace {

std::vector<BYTE> ScanList(int entries) {
  std::vector<BYTE> b(4, 0);
  wc::drv::StoreLe32(b.data(), DWORD(entries));
  for (int i = 0; i < entries; ++i) {
    std::vector<BYTE> e(120, 0);
    wc::drv::StoreLe32(e.data(), 120);
    e[4] = 0x00, e[5] = 0x0F, e[6] = 0x66, e[9] = BYTE(i);
    std::string ssid = "network-" + std::to_string(i);
    wc::drv::StoreLe32(e.data() + 12, DWORD(ssid.size()));
    std::memcpy(e.data() + 16, ssid.data(), ssid.size());
    wc::drv::StoreLe32(e.data() + 48, i & 1);
    wc::drv::StoreLe32(e.data() + 52, DWORD(-40 - i));
    wc::drv::StoreLe32(e.data() + 60, 32);
    wc::drv::StoreLe32(e.data() + 72, wc::drv::ChannelFrequency(1 + i % 11));
    wc::drv::StoreLe32(e.data() + 92, 1);
    const BYTE rates[] = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
    std::memcpy(e.data() + 96, rates, sizeof rates);
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

// Decoding and walking a 64-entry scan list as the Site Survey fill does: every
// entry's text, channel, signal and rate set.
void BM_DecodeScanList64(benchmark::State& state) {
  const std::vector<BYTE> list = ScanList(64);
  for (auto _ : state) {
    auto entries = DecodeBssidList(list.data(), list.size());
    int sum = 0;
    for (const auto& e : entries) {
      sum += e.Channel() + wc::drv::SignalPercent(e.Rssi) + int(e.Ssid.size());
      sum += int(wc::drv::RateBitsFromList(e.SupportedRates.data(), e.SupportedRates.size()));
      std::string mac = wc::drv::MacToText(e.Bssid, false);
      sum += mac[0];
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DecodeScanList64);

#ifdef WC_BENCH_HAVE_SIM


// The queries of one 1.5-second link-monitor tick while connected (an 802.11g card,
// first connected tick): family, SSID, media state, network type, link speed,
// signal, SSID, radio, BSSID, link quality, configuration and error counters.
void BM_StatusTickAgainstSim(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("wc-bench-driver-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir / "hklm.db").string());
  wc::ManualLoop loop;
  wc::setCurrentLoop(&loop);
  auto sim = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(
      R"({"seed": 3, "cards": [{"family": 2}], "networks": [
          {"bssid": "00-0F-66-00-00-01", "ssid": "home", "channel": 6, "signal": -50}]})",
      "bench.json"));
  wc::ndis::installDriver(sim);
  auto card = sim->cards().at(0);
  {
    auto a = CreateWlanAdapter(2, card.deviceName);
    a->SetDriverKey(card.driverKey);
    a->SetOsKind(10000);
    a->SetBssType(0);
    a->SetSsid("home", TRUE);
    loop.sleepMs(10000);
    int media = -1;
    a->GetMediaConnectStatus(&media);
    if (media != 0) state.SkipWithError("the simulated card did not connect");

    int family = 0, type = 0, connected = 0, percent = 0, dbm = 0, radio = 0, quality = 0, channel = 0;
    std::string ssid, speed, ssid2, bssid;
    WLAN_CONFIGURATION cfg;
    DWORD c1 = 0, c2 = 0, c3 = 0;
    for (auto _ : state) {
      loop.sleepMs(1500);  // one tick later on the simulated air's clock
      a->GetChipFamily(&family);
      a->GetSsid(&ssid);
      a->GetMediaConnectStatus(&connected);
      a->GetBssType(&type);
      a->GetLinkSpeed(&speed);
      a->GetSignalStrength(&percent, &dbm);
      a->GetSsid(&ssid2);
      a->GetRadioState(&radio);
      a->GetBssid(&bssid);
      a->GetLinkQuality(&quality);
      a->GetConfiguration(&cfg, &channel);
      a->GetErrorCounters(&c1, &c2, &c3);
      benchmark::DoNotOptimize(channel + quality + percent);
    }
  }
  wc::ndis::installDriver(nullptr);
  sim.reset();
  wc::setCurrentLoop(nullptr);
  wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StatusTickAgainstSim)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace

BENCHMARK_MAIN();
