// Profile-sized work on a real store file with durable commits.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/appprofile.h"
#include "platform/registry/registry.h"

namespace {

using namespace wc::reg;

// Times saving, loading and enumerating profiles through the registry layer, against a store file
// in a fresh temporary directory. Each benchmark builds its StoreDir first, which points
// HKEY_CURRENT_USER at that file, so that the setup and the timed work land there. Save and Load
// walk the same name tables, so a name added to a table is both written and read. Teardown moves
// the hive off the file before deleting the directory.
class StoreDir {
 public:
  StoreDir() {
    char tmpl[] = "/var/tmp/wcreg-bench-XXXXXX";
    // mkdtemp fills in the X's in place, so the template has to be a writable array.
    dir_ = mkdtemp(tmpl);
    SetHiveFile(HKEY_CURRENT_USER, dir_ + "/hkcu.db");
  }
  ~StoreDir() {
    SetHiveFile(HKEY_CURRENT_USER, "");
    std::filesystem::remove_all(dir_);
  }

 private:
  std::string dir_;
};

const char* const kGeneral[] = {"Network Type", "Channel", "Tx Rate", "Band"};
const char* const kAdvanced[] = {"PS mode", "Preamble", "Frag. Threshold", "RTS Threshold", "RcvAnt", "FreqDrift",
                                 "Power Limit"};
const char* const kEncryption[] = {"EncryptMode", "AuthenMode", "KeyIndex"};
const char* const kKeys[] = {"Key 1", "Key 2", "Key 3", "Key 4"};
const char* const kMisc[] = {"Fast Roaming", "Radio Measurement", "NonSering Channel", "Duration Limit"};

void Save(AppProfile& app, const std::string& name, int v) {
  // One transaction spans all 23 values (SSID, 4 general, 7 advanced, 3 encryption, 4 keys, 4
  // misc), so a save is timed as a single commit.
  Transaction tx(HKEY_CURRENT_USER);
  const std::string p = "Profile\\" + name + "\\";
  app.WriteProfileString(p + "General", "SSID", "office-net");
  for (const char* n : kGeneral) app.WriteProfileInt(p + "General", n, v);
  for (const char* n : kAdvanced) app.WriteProfileInt(p + "Advanced", n, v);
  for (const char* n : kEncryption) app.WriteProfileInt(p + "Encryption", n, v);
  for (const char* n : kKeys) app.WriteProfileString(p + "Encryption", n, "00112233445566778899aabbccddeeff");
  for (const char* n : kMisc) app.WriteProfileInt(p + "Misc", n, v);
  tx.Commit();
}

// Folds every value into one number so that no read can be dropped as unused. After Save with v =
// 1 the sum is 10 (SSID length) + 18 integers + 4 * 32 key characters = 156.
long Load(AppProfile& app, const std::string& name) {
  const std::string p = "Profile\\" + name + "\\";
  long sum = static_cast<long>(app.GetProfileString(p + "General", "SSID").size());
  for (const char* n : kGeneral) sum += app.GetProfileInt(p + "General", n, 0);
  for (const char* n : kAdvanced) sum += app.GetProfileInt(p + "Advanced", n, 0);
  for (const char* n : kEncryption) sum += app.GetProfileInt(p + "Encryption", n, 0);
  for (const char* n : kKeys) sum += static_cast<long>(app.GetProfileString(p + "Encryption", n).size());
  for (const char* n : kMisc) sum += app.GetProfileInt(p + "Misc", n, 0);
  return sum;
}

void BM_SaveProfile(benchmark::State& state) {
  StoreDir dir;
  AppProfile app;
  app.SetRegistryKey("velmor");
  int i = 0;
  // The rising value makes each save's integers differ from those already stored.
  for (auto _ : state) Save(app, "Office", i++);
}
BENCHMARK(BM_SaveProfile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadProfile(benchmark::State& state) {
  StoreDir dir;
  AppProfile app;
  app.SetRegistryKey("velmor");
  Save(app, "Office", 1);
  for (auto _ : state) benchmark::DoNotOptimize(Load(app, "Office"));
}
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EnumerateProfiles(benchmark::State& state) {
  StoreDir dir;
  {
    Transaction tx(HKEY_CURRENT_USER);
    for (int i = 0; i < state.range(0); ++i) {
      // Writing a value below p0, p1 and so on is what gives Profile the subkeys counted later.
      WriteDword(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Profile\\p" + std::to_string(i) + "\\General",
                 "Channel", 1);
    }
    tx.Commit();
  }
  for (auto _ : state) {
    // As the program lists its profiles: open, enumerate by index, close.
    HKEY k = nullptr;
    RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Profile", 0, KEY_ALL_ACCESS, &k);
    int n = 0;
    for (DWORD i = 0;; ++i) {
      char name[261];
      // The length is both input and output, so it is reset to the full buffer size for each call.
      DWORD len = sizeof name;
      if (RegEnumKeyEx(k, i, name, &len) != ERROR_SUCCESS) break;
      ++n;
    }
    RegCloseKey(k);
    // Guards the timing against an enumeration that stopped early, since any error ends the loop
    // above.
    if (n != state.range(0)) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_EnumerateProfiles)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
