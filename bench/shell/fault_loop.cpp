// The whole fault loop (tests/shell/faults/FaultLoop.h): every N from 1 to the
// number of driver calls of the scripted run, with fail, cut and delay, once and
// from then on. Prints each run that fails a check, then the totals: runs,
// recovered, cards lost and found again, the time to recover (median, worst).
//   bench_fault_loop [FIRST_N [LAST_N]]        (WC_FAULT_LOOP_VERBOSE=1: every run)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/shell/faults/FaultLoop.h"

int main(int argc, char** argv) {
  using wc::faultloop::Fault;
  using wc::faultloop::Harness;
  Harness harness;
  const auto clean = harness.Run(Fault{});
  std::printf("clean run: %llu driver calls, %s\n", static_cast<unsigned long long>(clean.calls),
              clean.ok ? "every check passed" : "FAILED");
  for (const auto& f : clean.failures) std::printf("  %s\n", f.c_str());
  std::uint64_t first = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  std::uint64_t last = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : clean.calls;
  if (first < 1) first = 1;
  const bool verbose = std::getenv("WC_FAULT_LOOP_VERBOSE") != nullptr;
  int runs = 0, passed = 0, lost = 0, found = 0, hit = 0;
  std::vector<std::int64_t> recover;
  const auto t0 = std::chrono::steady_clock::now();
  for (std::uint64_t n = first; n <= last; ++n) {
    for (const Fault& f : Harness::ModesAt(n, n % 2 == 0)) {
      const auto r = harness.Run(f);
      ++runs;
      if (r.hits) ++hit;
      if (r.ok) ++passed;
      if (r.cardLost) {
        ++lost;
        if (r.recoverMs >= 0) {
          ++found;
          recover.push_back(r.recoverMs);
        }
      }
      if (!r.ok || verbose) {
        std::printf("%s %s: lost %d, back after %lld ms\n", r.ok ? "ok  " : "FAIL", Harness::Describe(f).c_str(),
                    r.cardLost ? 1 : 0, static_cast<long long>(r.recoverMs));
        for (const auto& line : r.failures) std::printf("    %s\n", line.c_str());
        std::fflush(stdout);
      }
    }
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::sort(recover.begin(), recover.end());
  std::printf("runs %d (faults hit in %d), every check passed in %d; card lost in %d, found again in %d", runs, hit,
              passed, lost, found);
  if (!recover.empty())
    std::printf("; time to recover median %lld ms, worst %lld ms", static_cast<long long>(recover[recover.size() / 2]),
                static_cast<long long>(recover.back()));
  std::printf("; %.1f s\n", secs);
  return passed == runs ? 0 : 1;
}
