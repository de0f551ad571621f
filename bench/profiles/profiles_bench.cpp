// Profile benchmarks: saving one profile (23 values) durably, and applying a WEP
// access-point profile to an 802.11g card of the in-process simulated driver,
// every driver-parameter write durable (the stores run with synchronous=FULL).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "platform/base/manualloop.h"
#include "platform/registry/registry.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileStore.h"
#include "sim/SimDriver.h"

namespace {

namespace fs = std::filesystem;

// Both hives in a fresh folder on the build machine's disk for one benchmark.
struct Stores {
  Stores() : dir(fs::temp_directory_path() / ("wc-bench-profiles-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir / "hklm.db").string());
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir / "hkcu.db").string());
  }
  ~Stores() {
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, "");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

CWlanProfile WepAccessPoint() {
  CWlanProfile p("Office AP");
  p.m_strSsid = "office-ap";
  p.m_iNetworkType = 2;
  p.m_iChannel = 6;
  p.m_iBand = 3;
  p.m_iPreamble = 2;
  p.m_iFragThreshold = 2346;
  p.m_iRtsThreshold = 2347;
  p.m_iRcvAnt = 2;
  p.m_iPowerLimit = 4;
  p.m_iEncryption = 1;
  p.m_iDurationLimit = 500;
  p.m_strKey[0] = "00112233445566778899aabbccddeeff";
  return p;
}

void BM_SaveProfile(benchmark::State& state) {
  Stores stores;
  CWlanProfile p = WepAccessPoint();
  for (auto _ : state) benchmark::DoNotOptimize(wc::profiles::SaveProfile(p, ChipFamily::DualBand));
}
BENCHMARK(BM_SaveProfile)->Unit(benchmark::kMillisecond);

void BM_LoadProfile(benchmark::State& state) {
  Stores stores;
  wc::profiles::SaveProfile(WepAccessPoint(), ChipFamily::DualBand);
  for (auto _ : state) {
    CWlanProfile p("Office AP");
    wc::profiles::LoadProfile(&p, ChipFamily::DualBand);
    benchmark::DoNotOptimize(p.m_iChannel);
  }
}
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMillisecond);

// One ApplyToAdapter of a stored WEP access-point profile, as the tray menu applies
// it: every request to the simulated card and every driver parameter it writes.
void BM_ApplyWepAccessPoint(benchmark::State& state) {
  Stores stores;
  wc::ManualLoop loop;
  wc::setCurrentLoop(&loop);
  auto sim = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(
      R"({"seed": 3, "cards": [{"family": 2, "parameters": {"Ssid": "home", "BssType": "1"}}], "networks": [
          {"bssid": "00-0F-66-00-00-01", "ssid": "home", "channel": 6, "signal": -50}]})",
      "bench.json"));
  wc::ndis::installDriver(sim);
  auto card = sim->cards().at(0);
  {
    auto adapter = CreateWlanAdapter(card.family, card.deviceName);
    adapter->SetDriverKey(card.driverKey);
    adapter->SetOsKind(10000);
    CWlanProfile p = WepAccessPoint();
    adapter->EncodeKey("0a1b2c3d4e", 5, &p.m_strKey[0]);
    CConfigurationDlg dlg(adapter.get(), 1, 14);
    dlg.SetProfile(p);
    for (auto _ : state) {
      dlg.ApplyToAdapter();
      // The next apply starts from the stored key again, as a fresh tray apply does.
      dlg.m_pPageWep->m_strStoredKey[0] = p.m_strKey[0];
    }
  }
  wc::ndis::installDriver(nullptr);
  wc::setCurrentLoop(nullptr);
}
BENCHMARK(BM_ApplyWepAccessPoint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
