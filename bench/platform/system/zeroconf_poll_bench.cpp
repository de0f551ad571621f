// What the Zero Configuration poll repeats every 3 s: load the optional library,
// ask it whether the service is active and whether it manages the card, release
// it; and the program's own reads of the machine store's keys.
//
//   bench_zeroconf_poll                   Google Benchmark figures
//   bench_zeroconf_poll --polls=N         exactly N polls, for strace -c
//   bench_zeroconf_poll --key-reads=N     exactly N key open/query/close rounds
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "platform/system/dynlib.h"
#include "platform/system/zeroconf.h"

namespace {

constexpr const char* kGuid = "4F2A0C11-7B3D-4E55-9A10-2C3D4E5F6071";
using ActiveFn = int (*)(int);
using CheckFn = int (*)(const char*);

// A machine hive of its own, found through the environment by the program and by
// the library's own copy of the registry alike; the service active and managing
// the card, so that each poll makes both calls.
class MachineStore {
 public:
  MachineStore() {
    char tmpl[] = "/var/tmp/wczc-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("WCPANEL_HKLM", (dir_ + "/hklm.db").c_str(), 1);
    wc::sys::SetZeroConfigActive(true);
    wc::sys::SetZeroConfigManaged(kGuid, true);
  }
  ~MachineStore() {
    wc::reg::ReopenHives();
    std::filesystem::remove_all(dir_);
  }

 private:
  std::string dir_;
};

// One poll, as CWcPanelDlg::ZeroConfigPoll makes it.
int Poll() {
  wc::sys::ScopedLibrary lib("KldCstm.dll");
  if (!lib) return -1;
  auto active = lib.proc<ActiveFn>("ActiveWzcsvc");
  auto check = lib.proc<CheckFn>("CheckZeroConfig");
  int a = active ? active(2) : 0;
  return a == 1 && check ? check(kGuid) : 0;
}

// The program's own read of a machine key: open, query, close.
int KeyRead() {
  using namespace wc::reg;
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, wc::sys::kZeroConfKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
  DWORD v = 0, size = sizeof v, type = 0;
  LONG rc = RegQueryValueEx(k, wc::sys::kZeroConfActiveValue, &type, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? static_cast<int>(v) : -1;
}

void BM_ZeroConfigPoll(benchmark::State& state) {
  MachineStore store;
  for (auto _ : state) benchmark::DoNotOptimize(Poll());
}
BENCHMARK(BM_ZeroConfigPoll);

void BM_MachineKeyRead(benchmark::State& state) {
  MachineStore store;
  for (auto _ : state) benchmark::DoNotOptimize(KeyRead());
}
BENCHMARK(BM_MachineKeyRead);

}  // namespace

int main(int argc, char** argv) {
  for (const char* mode : {"--polls=", "--key-reads="}) {
    if (argc == 2 && std::strncmp(argv[1], mode, std::strlen(mode)) == 0) {
      const int n = std::atoi(argv[1] + std::strlen(mode));
      MachineStore store;
      int (*round)() = mode[2] == 'p' ? Poll : KeyRead;
      int expect = round();  // the first round opens what later ones reuse
      for (int i = 0; i < n; ++i) {
        if (round() != expect) {
          std::fprintf(stderr, "round %d answered differently\n", i);
          return 1;
        }
      }
      std::printf("%d rounds, answer %d\n", n, expect);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
